/*
 * Builds the LCD configuration dialog and its number-format form over a TLcdConfigModel. The
 * widgets only pass user edits on to the model, and RefreshView then redraws every widget and the
 * preview from the model. While widgets are being set from code, filling_ is true, so their change
 * signals do not write back into the model. Prepare opens an edit with BeginEdit, and done()
 * cancels it on any result other than Accepted. The preview paints whatever cells the model
 * supplies.
 */
#include "hardware/ports/Dlg_LCD.h"

#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/Codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vk {

namespace {

// The explicit length keeps any embedded zero bytes in the UTF-8 text.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// The monospace hint gives a fixed-pitch fallback when Courier New is absent. A height of 0 keeps
// the default size.
QFont CourierNew(int pixelHeight = 0)
{
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    if (pixelHeight > 0)
        f.setPixelSize(pixelHeight);
    return f;
}

// Returns the widget so that creating and naming it fit in one expression.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

// ---- preview ----------------------------------------------------------------------

TLcdPreview::TLcdPreview(TLcdConfigModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName("PaintBox1");
}

void TLcdPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(194, 253, 130));
    QFont regular = CourierNew(13);
    QFont bold = regular;
    bold.setBold(true);
    for (const TLcdPreviewCell& c : model_.PreviewCells()) {
        // Each cell is 8 x 16 pixels at the position the model gives it. The same 8 x 16 size is
        // the basis of the group's minimum size and the row and column ranges.
        const QRect cell(c.X, c.Y, 8, 16);
        // Code 255 is the display's full block.
        if (static_cast<unsigned char>(c.Char) == 0xFF) {
            p.fillRect(cell.adjusted(1, 1, -1, -1), Qt::black);
            continue;
        }
        p.setFont(c.Bold ? bold : regular);
        // Codes are mapped through code page 1252, so codes above 127 show as their Windows-1252
        // characters.
        p.drawText(cell, Qt::AlignCenter, QString(QChar(char16_t(Cp1252ToUnicode(static_cast<unsigned char>(c.Char))))));
    }
}

// ---- format form --------------------------------------------------------------------

TLCDFormatDLG::TLCDFormatDLG(QWidget* parent) : QDialog(parent)
{
    setObjectName("LCDFormatDLG");
    auto* grid = new QGridLayout(this);
    StellenLabel = new QLabel(Q(ByLanguage("Stellen:", "Digits", "Chiffres")), this);
    StellenEdit = Named(new QSpinBox(this), "StellenEdit");
    StellenEdit->setRange(1, 8);
    NachkommaLabel = new QLabel(Q(ByLanguage("Nachkomma:", "Decimal places", "Positions d\u00E9cimales")), this);
    NachkommaEdit = Named(new QSpinBox(this), "NachkommaEdit");
    NachkommaEdit->setRange(1, 8);
    HighLabel = new QLabel("High:", this);
    HTextEdit = Named(new QLineEdit(this), "HTextEdit");
    HTextEdit->setMaxLength(40);
    LowLabel = new QLabel("Low:", this);
    LTextEdit = Named(new QLineEdit(this), "LTextEdit");
    LTextEdit->setMaxLength(40);
    cbVorzeichen = Named(new QCheckBox(Q(ByLanguage("&Vorzeichen anzeigen", "&Sign indication",
                                                    "Indication de &signe")), this), "cbVorzeichen");
    cbNullen = Named(new QCheckBox(Q(ByLanguage("F\u00FChrende &Nullen unterdr\u00FCcken", "No leading &zero",
                                                "Aucun &z\u00E9ro principal")), this), "cbNullen");
    cbRechtsbuendig = Named(new QCheckBox(Q(ByLanguage("&Rechtsb\u00FCndig", "Flush &right", "\u00C1 &droite")), this),
                            "cbRechtsbuendig");
    OKBtn = Named(new QPushButton("&OK", this), "OKBtn");
    CancelBtn = Named(new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this), "CancelBtn");
    OKBtn->setDefault(true);
    int row = 0;
    grid->addWidget(StellenLabel, row, 0);
    grid->addWidget(StellenEdit, row++, 1);
    grid->addWidget(NachkommaLabel, row, 0);
    grid->addWidget(NachkommaEdit, row++, 1);
    grid->addWidget(HighLabel, row, 0);
    grid->addWidget(HTextEdit, row++, 1);
    grid->addWidget(LowLabel, row, 0);
    grid->addWidget(LTextEdit, row++, 1);
    grid->addWidget(cbVorzeichen, row++, 0, 1, 2);
    grid->addWidget(cbNullen, row++, 0, 1, 2);
    grid->addWidget(cbRechtsbuendig, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TLCDFormatDLG::Load(const TLcdFormatFields& f)
{
    // The whole record is kept so that Fields() returns the parts this form does not edit
    // unchanged.
    loaded_ = f;
    setWindowTitle(Q(f.Caption));
    // The maximum is set before the value because the spin box clamps a value to its current
    // range. A MaxDigits below 1 is raised to 1.
    StellenEdit->setMaximum(std::max(1, f.MaxDigits));
    StellenEdit->setValue(f.Digits);
    NachkommaEdit->setValue(f.Decimals);
    cbVorzeichen->setChecked(f.ShowSign);
    cbNullen->setChecked(f.NoLeadingZeros);
    cbRechtsbuendig->setChecked(f.RightAlign);
    HTextEdit->setText(Q(f.HighText));
    LTextEdit->setText(Q(f.LowText));
    StellenLabel->setEnabled(f.DigitsEnabled);
    StellenEdit->setEnabled(f.DigitsEnabled);
    NachkommaLabel->setEnabled(f.DecimalsEnabled);
    NachkommaEdit->setEnabled(f.DecimalsEnabled);
    for (QWidget* w : {static_cast<QWidget*>(HighLabel), static_cast<QWidget*>(HTextEdit),
                       static_cast<QWidget*>(LowLabel), static_cast<QWidget*>(LTextEdit)})
        w->setEnabled(f.HighLowEnabled);
    cbVorzeichen->setEnabled(f.SignEnabled);
    cbNullen->setEnabled(f.ZerosEnabled);
    cbRechtsbuendig->setEnabled(f.RightEnabled);
}

TLcdFormatFields TLCDFormatDLG::Fields() const
{
    // Starts from the loaded record, then overwrites only what the widgets edit; the texts come
    // back as UTF-8.
    TLcdFormatFields f = loaded_;
    f.Digits = StellenEdit->value();
    f.Decimals = NachkommaEdit->value();
    f.ShowSign = cbVorzeichen->isChecked();
    f.NoLeadingZeros = cbNullen->isChecked();
    f.RightAlign = cbRechtsbuendig->isChecked();
    f.HighText = HTextEdit->text().toStdString();
    f.LowText = LTextEdit->text().toStdString();
    return f;
}

// ---- configuration form -------------------------------------------------------------

TLCDDlg::TLCDDlg(std::shared_ptr<TLcdConfigModel> model, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), Model(*model_)
{
    setObjectName("LCDDlg");
    const int lang = UiLanguage();
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);

    gbLCD = Named(new QGroupBox("LCD", this), "gbLCD");
    TypeCombo = Named(new QComboBox(gbLCD), "TypeCombo");
    for (int t = 0; t < kLcdTypeCount; ++t)
        TypeCombo->addItem(Q(LCDTypeName(t)));
    (new QVBoxLayout(gbLCD))->addWidget(TypeCombo);
    left->addWidget(gbLCD);

    gb_Screen = Named(new QGroupBox(Q(ByLanguage("Schirmauswahl", "Schirmauswahl", "\u00C9cran choisi")), this),
                      "gb_Screen");
    cbScreen = Named(new QComboBox(gb_Screen), "cbScreen");
    // One entry per screen 0..255, so the combo index is the screen number.
    for (int s = 0; s < 256; ++s)
        cbScreen->addItem(Q(TLcdConfigModel::ScreenItemText(s, lang)));
    (new QVBoxLayout(gb_Screen))->addWidget(cbScreen);
    left->addWidget(gb_Screen);

    cb_clearOnStop = Named(new QCheckBox(Q(ByLanguage("Anzeige bei Stop l\u00F6schen", "Clear display on stop",
                                                      "Affichage clair sur l\u00B4arr\u00EAt")), this),
                           "cb_clearOnStop");
    left->addWidget(cb_clearOnStop);
    left->addStretch();

    gbDisplay = Named(new QGroupBox(Q(ByLanguage("Display", "Display", "Affichage")), this), "gbDisplay");
    // Room for 40 columns of 8 px and 4 rows of 16 px plus margins: 352 x 100.
    gbDisplay->setMinimumSize(40 * 8 + 8 + 24, 4 * 16 + 4 + 32);
    Display = Named(new QFrame(gbDisplay), "Display");
    Display->setFrameShape(QFrame::Box);
    PaintBox1 = new TLcdPreview(Model, Display);
    right->addWidget(gbDisplay);

    gbProgramm = Named(new QGroupBox(Q(ByLanguage("Programm", "Program", "Programme")), this), "gbProgramm");
    auto* pg = new QGridLayout(gbProgramm);
    lbInsertType = Named(new QListWidget(gbProgramm), "lbInsertType");
    lbInsertType->setFont(CourierNew());
    for (int k = 0; k < kLcdInsertKindCount; ++k)
        lbInsertType->addItem(Q(LcdInsertKindName(k)));
    AddBtn = Named(new QPushButton(">", gbProgramm), "AddBtn");
    DelBtn = Named(new QPushButton("<", gbProgramm), "DelBtn");
    lbProgramm = Named(new QListWidget(gbProgramm), "lbProgramm");
    lbProgramm->setFont(CourierNew());
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(AddBtn);
    arrows->addWidget(DelBtn);
    arrows->addStretch();
    pg->addWidget(lbInsertType, 0, 0, 4, 1);
    pg->addLayout(arrows, 0, 1, 4, 1);
    pg->addWidget(lbProgramm, 0, 2, 4, 1);
    ZeileLabel = Named(new QLabel(Q(ByLanguage("Zeile:", "Row", "Ligne")), gbProgramm), "ZeileLabel");
    seZeile = Named(new QSpinBox(gbProgramm), "seZeile");
    seZeile->setRange(1, 4);
    SpalteLabel = Named(new QLabel(Q(ByLanguage("Spalte:", "Column", "Colonne")), gbProgramm), "SpalteLabel");
    seSpalte = Named(new QSpinBox(gbProgramm), "seSpalte");
    seSpalte->setRange(1, 40);
    ParamLabel = Named(new QLabel(Q(ByLanguage("Parameter", "Parameter", "Param\u00E8tre")), gbProgramm), "ParamLabel");
    TextEdit = Named(new QLineEdit(gbProgramm), "TextEdit");
    TextEdit->setMaxLength(40);
    cbKanal = Named(new QComboBox(gbProgramm), "cbKanal");
    // Channels 0..7, matching the range LoadEditors accepts.
    for (int c = 0; c < 8; ++c)
        cbKanal->addItem(Q(ByLanguage("Eingang ", "Input ", "Entr\u00E9e ")) + QString::number(c));
    FormatBtn = Named(new QPushButton("Format...", gbProgramm), "FormatBtn");
    pg->addWidget(ZeileLabel, 0, 3);
    pg->addWidget(seZeile, 0, 4);
    pg->addWidget(SpalteLabel, 1, 3);
    pg->addWidget(seSpalte, 1, 4);
    pg->addWidget(ParamLabel, 2, 3);
    auto* param = new QHBoxLayout;
    param->addWidget(TextEdit);
    param->addWidget(cbKanal);
    pg->addLayout(param, 2, 4);
    pg->addWidget(FormatBtn, 3, 4);
    right->addWidget(gbProgramm, 1);

    OKBtn = Named(new QPushButton("&OK", this), "OKBtn");
    Button2 = Named(new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this), "Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button2);
    right->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Each guarded handler ignores the changes RefreshView and LoadEditors make themselves;
    // otherwise every refresh would write back into the model and refresh again.
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        Model.PreviewType = i;
        RefreshView();
    });
    connect(cbScreen, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        Model.ScreenIndex = i;
        RefreshView();
    });
    connect(lbInsertType, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_)
            return;
        Model.KindIndex = row;
        RefreshView();
    });
    connect(lbInsertType, &QListWidget::itemDoubleClicked, this, [this] { AddClicked(); });
    connect(lbProgramm, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_)
            return;
        Model.Line = row;
        RefreshView();
    });
    connect(lbProgramm, &QListWidget::itemDoubleClicked, this, [this] { FormatClicked(); });
    // One handler serves both spin boxes and always passes the row and column together.
    auto rowColumn = [this] {
        if (filling_)
            return;
        Model.SetRowColumn(seZeile->value(), seSpalte->value());
        RefreshView();
    };
    connect(seZeile, &QSpinBox::valueChanged, this, rowColumn);
    connect(seSpalte, &QSpinBox::valueChanged, this, rowColumn);
    // No filling_ check is needed: textEdited and activated fire only on user actions, not on
    // setText or setCurrentIndex.
    connect(TextEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        Model.SetText(t.toStdString());
        RefreshView();
    });
    connect(cbKanal, &QComboBox::activated, this, [this](int i) {
        Model.SetChannel(i);
        RefreshView();
    });
    // The option changes nothing in the preview, so no refresh follows.
    connect(cb_clearOnStop, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            Model.ClearOnStop = on;
    });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    connect(FormatBtn, &QPushButton::clicked, this, [this] { FormatClicked(); });
}

// BeginEdit pairs with the CancelEdit in done(). A Line of -1 means no program line is selected.
void TLCDDlg::Prepare()
{
    Model.BeginEdit();
    Model.KindIndex = 0;
    Model.Line = -1;
    Model.Refresh();
    RefreshView();
}

void TLCDDlg::RefreshView()
{
    // The model recomputes its derived values before any widget reads them.
    Model.Refresh();
    filling_ = true;
    // A type outside the list clears the combo's selection instead of picking a wrong entry.
    TypeCombo->setCurrentIndex(Model.PreviewType >= 0 && Model.PreviewType < kLcdTypeCount ? Model.PreviewType : -1);
    cbScreen->setCurrentIndex(Model.ScreenIndex);
    cb_clearOnStop->setChecked(Model.ClearOnStop);
    lbInsertType->setCurrentRow(Model.KindIndex);
    AddBtn->setEnabled(Model.CanAdd());
    Display->setFixedSize(Model.PreviewWidth(), Model.PreviewHeight());
    // The display frame is centred in its group each time, since its size follows the LCD type.
    Display->move((gbDisplay->width() - Display->width()) / 2, (gbDisplay->height() - Display->height()) / 2 + 6);
    // The paint box sits 2 px inside the frame's border on every side.
    PaintBox1->setGeometry(2, 2, Model.PreviewWidth() - 4, Model.PreviewHeight() - 4);
    PaintBox1->update();
    // The list is rebuilt from the model every time; a Line of -1 leaves no row selected.
    lbProgramm->clear();
    for (const std::string& line : Model.ProgramLines())
        lbProgramm->addItem(Q(line));
    lbProgramm->setCurrentRow(Model.Line);
    // filling_ is cleared here because LoadEditors sets and clears its own guard.
    filling_ = false;
    LoadEditors();
}

void TLCDDlg::LoadEditors()
{
    const TLcdInsertEditors e = Model.Editors();
    // any is true only when a program line is selected. The channel combo shows only for a
    // selected entry with a channel, and the text edit shows otherwise, so exactly one of the two
    // is visible.
    const bool any = Model.Selected() != nullptr;
    filling_ = true;
    TextEdit->setText(Q(e.Text));
    seZeile->setValue(e.Row);
    seSpalte->setValue(e.Column);
    // A channel outside 0..7 leaves the combo blank.
    cbKanal->setCurrentIndex(e.Channel >= 0 && e.Channel <= 7 ? e.Channel : -1);
    filling_ = false;
    cbKanal->setVisible(any && e.ChannelShown);
    TextEdit->setVisible(!any || !e.ChannelShown);
    FormatBtn->setEnabled(any && e.FormatEnabled);
    DelBtn->setEnabled(any);
}

void TLCDDlg::AddClicked()
{
    // A double-click in the insert list arrives here even while the Add button is disabled, so the
    // check is repeated.
    if (!Model.CanAdd())
        return;
    Model.Add();
    RefreshView();
}

void TLCDDlg::DeleteClicked()
{
    Model.Delete();
    RefreshView();
}

void TLCDDlg::FormatClicked()
{
    // A double-click on the program list arrives here even while Format is disabled.
    if (!Model.Selected())
        return;
    TLCDFormatDLG form(this);
    form.Load(Model.FormatFields());
    if (DlgRunModal(form) == QDialog::Accepted)
        Model.ApplyFormat(form.Fields());
    // The view is refreshed even after Cancel, so it stays in step with the model.
    RefreshView();
}

void TLCDDlg::done(int r)
{
    // Cancel, Escape or the close box: the edits made since the form opened go.
    if (r != QDialog::Accepted)
        Model.CancelEdit();
    // Called last, so the model is already restored when the dialog's result reaches the caller.
    QDialog::done(r);
}

} // namespace vk
