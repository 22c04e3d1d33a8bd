/*
 * Runs the generic property dialog: a scroll box of property rows above a fixed 47-pixel button
 * panel. Changes to the row layout call AutoSize, which arranges the rows, sizes labels and
 * editors and fits the window to them up to maxHeight_. A show started by the program runs
 * PrepareShow. OK writes every row back and closes with 1; Cancel, Escape and the close box close
 * with 2, and done clears the scroll box on every close. Default_Dlg keeps one shared instance,
 * while NewConfigDialog gives the caller one of its own.
 */
#include "core/ui/Default_Dlg.h"

#include "core/ui/DialogHooks.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QWhatsThis>

namespace vk {

TDefault_Dlg::TDefault_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("Default_Dlg");
    setWindowTitle("Default_Dlg");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinMaxButtonsHint);
    QFont f("Tahoma");
    f.setPixelSize(12);
    setFont(f);

    PropScrollbox = new TPropScrollbox(this);
    PropScrollbox->setObjectName("PropScrollbox");
    // AutoSize runs twice; the second pass starts from the size the first one set.
    PropScrollbox->OnLayoutChange = [this](TPropScrollbox*) {
        AutoSize();
        AutoSize();
    };

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    PinBtn = new QToolButton(Panel1);
    PinBtn->setObjectName("PinBtn");
    PinBtn->setGeometry(5, 19, 24, 24);
    PinBtn->setToolTip(QString::fromUtf8("Anschlüsse..."));
    PinBtn->hide();
    OKBtn = new QPushButton("&OK", Panel1);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Abbrechen", Panel1);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    // Without a ShowPinPortDlg hook the button does nothing.
    connect(PinBtn, &QToolButton::clicked, this, [this] {
        if (auto& show = DialogHooks().ShowPinPortDlg)
            show(Caption());
    });

    SetLanguageCaptions();
    setMinimumWidth(192);
    setMaximumHeight(maxHeight_);
    resize(192, 231);
    Relayout();
}

TDefault_Dlg::~TDefault_Dlg()
{
    if (auto& clear = DialogHooks().ClearPinPortCallbacks)
        clear();
}

// Only English (1) and French (2) replace captions; 0 and any other value keep the German texts
// from the constructor.
void TDefault_Dlg::SetLanguageCaptions()
{
    switch (DlgLanguage()) {
    case 1:
        CancelBtn->setText("&Cancel");
        PinBtn->setToolTip("Pins connections...");
        break;
    case 2:
        CancelBtn->setText("&Annuler");
        PinBtn->setToolTip("Raccordements...");
        break;
    default:
        break;
    }
}

void TDefault_Dlg::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(TitleText(caption)));
}

std::string TDefault_Dlg::Caption() const { return windowTitle().toStdString(); }

void TDefault_Dlg::ShowPinBtn(bool on) { PinBtn->setVisible(on); }

void TDefault_Dlg::Relayout()
{
    // The button panel takes the bottom 47 pixels and the scroll box the rest, never a negative
    // height. At width 300 the buttons sit at x 143 and 221, ending 4 pixels from the right edge,
    // as they do at width 192 (x 35 and 113).
    const int w = width(), h = height();
    PropScrollbox->setGeometry(0, 0, w, std::max(0, h - ButtonPanelHeight));
    Panel1->setGeometry(0, h - ButtonPanelHeight, w, ButtonPanelHeight);
    // Both buttons keep their distance to the right edge of the 192 px form.
    OKBtn->setGeometry(w - 192 + 35, 18, 75, 25);
    CancelBtn->setGeometry(w - 192 + 113, 18, 75, 25);
}

void TDefault_Dlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Relayout();
}

void TDefault_Dlg::AutoSize()
{
    TPropScrollbox* box = PropScrollbox;
    box->ArrangeRows();
    box->AutoSizeLabels();
    box->AutoSizeEditors();
    int w = width();
    if (!box->Rows.empty())
        w = box->Rows.front()->Editor->width();
    // Rows ending at 500 with a limit of 400 give a height of 400 and 18 extra pixels of width.
    const int wanted = box->NextTop + ButtonPanelHeight;
    const int h = std::min(wanted, maxHeight_);
    // The height was limited: room for the vertical scroll bar.
    if (h < wanted)
        w += ScrollBarExtra;
    // The minimum never exceeds 192 but follows narrower content, so the window can shrink below
    // 192.
    setMinimumWidth(std::min(192, w));
    resize(w, h);
    Relayout();
}

void TDefault_Dlg::PrepareShow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const int sh = screen->geometry().height();
        // Three quarters of the screen height, so 1080 pixels give 810; without a primary screen
        // the previous limit stays.
        maxHeight_ = sh - sh / 4;
        setMaximumHeight(maxHeight_);
    }
    // A title set around SetCaption has one line too.
    const std::string caption = windowTitle().toStdString();
    if (caption.find_first_of("\r\n") != std::string::npos)
        setWindowTitle(QString::fromStdString(TitleText(caption)));
    AutoSize();
    for (auto& row : PropScrollbox->Rows)
        row->Shown();
    FocusFirstEditor();
}

void TDefault_Dlg::FocusFirstEditor()
{
    // Rows are searched in order, and within each row the children of the editor panel. The change
    // button is skipped, as is anything unfocusable, disabled or hidden. The first match takes
    // focus; if there is none, focus stays where it was.
    for (auto& row : PropScrollbox->Rows) {
        for (QWidget* w : row->Editor->PropPanel->findChildren<QWidget*>()) {
            if (w != row->Editor->ChangeBtn && w->focusPolicy() != Qt::NoFocus && w->isEnabled()
                && !w->isHidden()) {
                w->setFocus();
                return;
            }
        }
    }
}

void TDefault_Dlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and they do not redo the layout.
    if (!e->spontaneous())
        PrepareShow();
}

bool TDefault_Dlg::event(QEvent* e)
{
    // The title-bar help button enters What's This mode; the mode is left at once and the help
    // page of HelpContext opens instead.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        DlgShowHelp(HelpContext);
        return true;
    }
    return QDialog::event(e);
}

void TDefault_Dlg::UpdateHelpButton()
{
    // Help only with a help context, and not in a stand-alone program.
    setWindowFlag(Qt::WindowContextHelpButtonHint, HelpContext != 0 && !DlgRunOnly());
}

int TDefault_Dlg::ShowModal()
{
    // The help-button flag is set before the dialog is shown, since changing window flags hides a
    // visible window.
    UpdateHelpButton();
    return DlgRunModal(*this);
}

void TDefault_Dlg::OKClick()
{
    // Rows write their values back before done, because done frees them.
    for (auto& row : PropScrollbox->Rows)
        row->WriteBack();
    done(1);
}

// Escape and the close box give 2, not the 0 of a plain QDialog.
void TDefault_Dlg::reject() { done(2); }

void TDefault_Dlg::done(int r)
{
    // Clearing here frees the rows and hides the pin button on every close, so the next user of
    // the shared dialog starts empty.
    PropScrollbox->Clear();
    PinBtn->hide();
    QDialog::done(r);
}

namespace {
// QPointer becomes null if the dialog is deleted elsewhere, and Default_Dlg then creates a new
// one.
QPointer<TDefault_Dlg> gShared;
void FreeShared() { delete gShared.data(); }
} // namespace

TDefault_Dlg& Default_Dlg()
{
    if (!gShared) {
        gShared = new TDefault_Dlg;
        qAddPostRoutine(FreeShared);
    }
    return *gShared;
}

TDefault_Dlg& PropertyDialog(const std::string& caption, int32_t helpContext)
{
    // The caption and help context replace those of the previous user of the shared dialog.
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(caption);
    dlg.HelpContext = helpContext;
    return dlg;
}

std::unique_ptr<TDefault_Dlg> NewConfigDialog(const std::string& caption, QWidget* parent)
{
    auto dlg = std::make_unique<TDefault_Dlg>(parent);
    dlg->HelpContext = 0;
    dlg->SetCaption(caption);
    // The pin button stays visible only until the first close, because done hides it.
    dlg->ShowPinBtn(true);
    return dlg;
}

} // namespace vk
