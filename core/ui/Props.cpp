/*
 * Builds the rows of a scrolling property list: each TPropScrollbox::Add* creates a TPropEditor
 * subclass (a name column and a value panel) and a TProp that points at the caller's variable,
 * then stacks the row under the previous one. Most rows copy their controls back into the variable
 * only when their WriteBack is called; font-name and hotkey rows fill their lists in Shown;
 * format, sync and frame rows write at once when their sub-dialog is confirmed. Sub-dialogs and
 * hotkey conversion go through the replaceable PropHooks table. The caller's variables must
 * outlive the rows until Clear, which detaches the handlers and schedules the editors for
 * deletion.
 */
#include "core/ui/Props.h"

#include "core/ui/ByteSequenceDlg.h"
#include "core/ui/FormatDlg.h"
#include "core/Hotkey.h"
#include "core/NumberFormat.h"

#include "core/ui/ChooseColor.h"
#include "core/ui/DialogHooks.h"
#include "core/Gradient_Fill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include <cmath>

namespace vk {

namespace {

// The rows that open the number-format, sync and frame dialogs and edit
// hotkeys use the real editors unless a test puts its own in.
TPropHooks MakeDefaultPropHooks()
{
    // Each default hook opens its editor with no parent widget and converts the std::string
    // caption to a QString.
    TPropHooks h;
    h.EditFormat = [](const std::string& caption, TFormat& f, bool offerAssignAll, bool& assignAll) {
        // The dialog gets somewhere to report "assign to all" only when offerAssignAll is set;
        // otherwise assignAll keeps the value the caller gave it.
        return EditFormat(nullptr, f, QString::fromStdString(caption), offerAssignAll ? &assignAll : nullptr);
    };
    h.FormatKindName = [](const TFormat& f) { return FormatKindName(f.Flags); };
    h.EditSync = [](const std::string& caption, std::string& text) {
        return EditSync(nullptr, text, QString::fromStdString(caption));
    };
    h.EditFrame = [](const std::string& caption, std::string& prefix, std::string& suffix) {
        return EditFrame(nullptr, prefix, suffix, QString::fromStdString(caption));
    };
    // Splits the modifier bitmask into three bools; flags holding ssCtrl and ssShift give ctrl and
    // shift true and alt false.
    h.ReadHotkey = [](const THotkey& k) {
        TPropHooks::HotkeyFields v;
        v.key = k.Key;
        v.ctrl = k.ShiftFlags & ssCtrl;
        v.alt = k.ShiftFlags & ssAlt;
        v.shift = k.ShiftFlags & ssShift;
        v.function = k.Action;
        return v;
    };
    h.WriteHotkey = [](THotkey& k, const TPropHooks::HotkeyFields& v) {
        // The key is cut to 16 bits and the flags are rebuilt from the three bools alone, so any
        // other bit in ShiftFlags is dropped.
        k.Key = uint16_t(v.key);
        k.ShiftFlags = uint8_t((v.ctrl ? ssCtrl : 0) | (v.alt ? ssAlt : 0) | (v.shift ? ssShift : 0));
        k.Action = v.function;
    };
    h.HotkeyKeyNames = [] { return HotkeyKeyNames(); };
    h.HotkeyKeyToIndex = [](int key) { return HotkeyKeyToIndex(key); };
    h.HotkeyIndexToKey = [](int index) { return int(HotkeyIndexToKey(index)); };
    return h;
}

} // namespace

// A function-local static, built on first use and shared by every row; tests may overwrite single
// members.
TPropHooks& PropHooks()
{
    static TPropHooks hooks = MakeDefaultPropHooks();
    return hooks;
}

void ResetPropHooks()
{
    // Puts back the real editors, discarding every hook a test installed.
    PropHooks() = MakeDefaultPropHooks();
}

namespace {
// fromStdString reads the bytes as UTF-8 and toStdString writes UTF-8, so the text survives the
// round trip.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The limit applies to typing: a longer stored text is shown whole and
// comes back unchanged unless the user edits it.
void SetTextAndLimit(QLineEdit* edit, const std::string& v, int maxLength)
{
    const QString text = Q(v);
    // The limit is raised to the stored length when that is longer: maxLength 10 with a
    // 14-character value gives a limit of 14. A maxLength of zero or less leaves the edit's own
    // limit.
    if (maxLength > 0)
        edit->setMaxLength(std::max<qsizetype>(maxLength, text.size()));
    edit->setText(text);
}

void SetComboItems(QComboBox* combo, const TStringList& items)
{
    // Appends after any items already in the combo.
    for (const auto& item : items)
        combo->addItem(Q(item));
}

// Checkable, flat tool button; its parent owns it.
QToolButton* ToggleButton(QWidget* parent, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// =============================================================== panels

void TClickPanel::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms the click, and the press is accepted so the release comes to this
    // panel.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TClickPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs a left press and a left release inside the panel; pressed_ is cleared either
    // way, so a drag that ends outside does nothing.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && OnClick)
        OnClick();
}

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Strong focus lets the swatch be reached with Tab, so keyPressEvent can treat Space and
    // Return as a click.
    setFocusPolicy(Qt::StrongFocus);
}

void TColorSwatch::SetColor(TColor c)
{
    color_ = c;
    update();
}

void TColorSwatch::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // The colour fills only the contents rect, and the painter is ended before QFrame paints its
    // raised border over it.
    p.fillRect(contentsRect(), ToQColor(color_));
    p.end();
    QFrame::paintEvent(e);
}

// Accepting the press keeps it from going on to the parent panel, which has its own click handler.
void TColorSwatch::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TColorSwatch::mouseReleaseEvent(QMouseEvent* e)
{
    // Unlike TClickPanel, no press is tracked: any left release inside the swatch counts as a
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

void TColorSwatch::keyPressEvent(QKeyEvent* e)
{
    // Space or Return act as a click; every other key goes to QFrame.
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && OnClick)
        OnClick();
    else
        QFrame::keyPressEvent(e);
}

// =============================================================== row base

TPropEditor::TPropEditor(QWidget* parent) : QFrame(parent)
{
    setMinimumWidth(MinRowWidth);
    setFrameStyle(QFrame::NoFrame);
    NamePanel = new QFrame(this);
    NamePanel->setAutoFillBackground(true);
    QPalette pal = NamePanel->palette();
    // The name column takes the palette's tooltip colours so it stands apart from the value panel.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    NamePanel->setPalette(pal);
    NameLabel = new QLabel(NamePanel);
    NameLabel->move(2, 4);
    PropPanel = new TClickPanel(this);
    PropPanel->setAutoFillBackground(true);
    ChangeBtn = new QToolButton(PropPanel);
    ChangeBtn->setText("...");
    ChangeBtn->hide();
    // OnChangeClick is read when the button is clicked, so AddRow or a subclass can set it later;
    // the lambda's context is the button, so the connection ends with it.
    QObject::connect(ChangeBtn, &QToolButton::clicked, ChangeBtn, [this] {
        if (OnChangeClick)
            OnChangeClick();
    });
    NamePanel->setObjectName("NamePanel");
    NameLabel->setObjectName("NameLabel");
    PropPanel->setObjectName("PropPanel");
    ChangeBtn->setObjectName("ChangeBtn");
    Relayout();
}

void TPropEditor::SetNameWidth(int w)
{
    nameWidth_ = w;
    Relayout();
}

// The right edge of the value panel's controls that are not explicitly hidden, ignoring the change
// button; AutoSizeEditors sizes the value column from it.
int TPropEditor::ControlsRight() const
{
    int right = 0;
    for (QObject* o : PropPanel->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != ChangeBtn && !w->isHidden())
            right = std::max(right, w->x() + w->width());
    }
    return right;
}

void TPropEditor::Relayout()
{
    const int h = height();
    // A hidden name panel (caption rows) hands its width to the value panel, though it keeps its
    // own geometry.
    const int nameW = NamePanel->isHidden() ? 0 : nameWidth_;
    NamePanel->setGeometry(0, 0, nameWidth_, h);
    PropPanel->setGeometry(nameW, 0, std::max(0, width() - nameW), h);
    NameLabel->adjustSize();
    // Moving the button into the name column happens once; setParent makes a widget invisible, so
    // its hidden state is saved and restored around the move.
    if (ChangeBtnInLabelColumn) {
        if (ChangeBtn->parentWidget() != NamePanel) {
            const bool hidden = ChangeBtn->isHidden();
            ChangeBtn->setParent(NamePanel);
            ChangeBtn->setHidden(hidden);
        }
        // The button is 20 pixels wide at the right edge of the name column: nameWidth_ 100 puts
        // it at x 80.
        ChangeBtn->setGeometry(nameWidth_ - 20, 0, 20, h);
    } else {
        // Otherwise it sits at the right edge of the value panel.
        ChangeBtn->setGeometry(PropPanel->width() - 20, 0, 20, h);
    }
}

void TPropEditor::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    Relayout();
}

TProp::~TProp() = default;

// =============================================================== colour

TColorPropEditor::TColorPropEditor(QWidget* parent) : TPropEditor(parent)
{
    Swatch = new TColorSwatch(PropPanel);
    Swatch->setGeometry(ControlLeft, 4, 34, 17);
}

void TColorProp::Edit()
{
    // The chooser starts from the swatch's colour and its result goes only to the swatch; the
    // variable changes in WriteBack.
    auto* ed = static_cast<TColorPropEditor*>(Editor);
    ed->Swatch->SetColor(ChooseColor(ed->Swatch->Color(), ed->window()));
}

void TColorProp::WriteBack() { *Var = static_cast<TColorPropEditor*>(Editor)->Swatch->Color(); }

// =============================================================== fonts

TFontNamePropEditor::TFontNamePropEditor(QWidget* parent) : TPropEditor(parent)
{
    FontBox = new QComboBox(PropPanel);
    FontBox->setMaxVisibleItems(40);
    FontBox->setGeometry(ControlLeft, 1, 220, FontBox->sizeHint().height());
    SizeBox = new QComboBox(PropPanel);
    SizeBox->setEditable(true);
    SizeBox->setMaxVisibleItems(20);
    // The size box sits 5 pixels right of the family box and is editable, so a size not in the
    // list can be typed.
    SizeBox->setGeometry(FontBox->x() + FontBox->width() + 5, 1, 60, SizeBox->sizeHint().height());
}

// Both lists are cleared first, so calling Shown again does not duplicate entries; the installed
// families are read on every call.
void TFontNameProp::Shown()
{
    auto* ed = static_cast<TFontNamePropEditor*>(Editor);
    ed->FontBox->clear();
    ed->FontBox->addItems(QFontDatabase::families());
    // A font that is not installed keeps its name.
    int i = ed->FontBox->findText(Var->family(), Qt::MatchFixedString);
    // Qt::MatchFixedString compares without case; a family not in the list is put first and
    // selected.
    if (i < 0) {
        ed->FontBox->insertItem(0, Var->family());
        i = 0;
    }
    ed->FontBox->setCurrentIndex(i);
    ed->SizeBox->clear();
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        ed->SizeBox->addItem(QString::number(size));
    // A font set in pixels has pointSize -1, which shows an empty size.
    ed->SizeBox->setEditText(Var->pointSize() > 0 ? QString::number(Var->pointSize()) : QString());
    // Until Shown has run the boxes hold nothing, and WriteBack then leaves the font untouched.
    filled = true;
}

void TFontNameProp::WriteBack()
{
    if (!filled)
        return;
    auto* ed = static_cast<TFontNamePropEditor*>(Editor);
    // An empty family text keeps the font's family.
    if (!ed->FontBox->currentText().isEmpty())
        Var->setFamily(ed->FontBox->currentText());
    bool ok = false;
    // The text is trimmed before parsing: " 14 " gives 14, while text that is not a number, or a
    // size of zero or less, keeps the old size.
    const int size = ed->SizeBox->currentText().trimmed().toInt(&ok);
    if (ok && size > 0)
        Var->setPointSize(size);
}

TFontStylePropEditor::TFontStylePropEditor(QWidget* parent) : TPropEditor(parent)
{
    // The buttons are twice the font's pixel height, at least 2: a 13-pixel font gives 26.
    // pixelSize() is -1 for a point-sized font, hence the QFontInfo fallback.
    const int h = 2 * std::max(1, std::abs(font().pixelSize() > 0 ? font().pixelSize()
                                                                   : QFontInfo(font()).pixelSize()));
    int x = ControlLeft;
    // Each button shows its caption in the style it toggles; buttons are 47 wide and placed 48
    // apart.
    auto make = [&](const char* caption, void (QFont::*set)(bool)) {
        QToolButton* b = ToggleButton(PropPanel, caption);
        QFont f = b->font();
        (f.*set)(true);
        b->setFont(f);
        b->setGeometry(x, 2, 47, h);
        x += 48;
        return b;
    };
    BoldBtn = make("BOLD", &QFont::setBold);
    ItalicBtn = make("ITALIC", &QFont::setItalic);
    StrikeBtn = make("STRIKE", &QFont::setStrikeOut);
    UnderBtn = make("UNDER", &QFont::setUnderline);
}

void TFontStyleProp::WriteBack()
{
    // The style buttons are checked by AddFontStyle, so this row needs no Shown step.
    auto* ed = static_cast<TFontStylePropEditor*>(Editor);
    Var->setBold(ed->BoldBtn->isChecked());
    Var->setItalic(ed->ItalicBtn->isChecked());
    Var->setStrikeOut(ed->StrikeBtn->isChecked());
    Var->setUnderline(ed->UnderBtn->isChecked());
}

// =============================================================== hotkey

THotkeyPropEditor::THotkeyPropEditor(QWidget* parent) : TPropEditor(parent)
{
    KeyBox = new QComboBox(PropPanel);
    KeyBox->setMaxVisibleItems(40);
    const int h = KeyBox->sizeHint().height();
    KeyBox->setGeometry(ControlLeft, 1, 80, h);
    int x = ControlLeft + 80 + 1;
    // Ctrl, Alt and Shift toggles, 35 wide and 36 apart, right after the 80-pixel key box.
    for (auto [btn, caption] : {std::pair{&CtrlBtn, "Ctrl"}, {&AltBtn, "Alt"}, {&ShiftBtn, "Shift"}}) {
        *btn = ToggleButton(PropPanel, caption);
        (*btn)->setGeometry(x, 1, 35, h);
        x += 36;
    }
    FunctionBox = new QComboBox(PropPanel);
    FunctionBox->setMaxVisibleItems(40);
    // The function box starts 2 pixels after the Shift button.
    FunctionBox->setGeometry(ShiftBtn->x() + 35 + 2, 1, 80, h);
}

void THotkeyProp::Shown()
{
    auto& hooks = PropHooks();
    auto* ed = static_cast<THotkeyPropEditor*>(Editor);
    // Without ReadHotkey neither list is filled. The modifier toggles are not set here; AddHotkey
    // sets them.
    if (!hooks.ReadHotkey)
        return;
    const auto f = hooks.ReadHotkey(*Var);
    ed->KeyBox->clear();
    if (hooks.HotkeyKeyNames)
        SetComboItems(ed->KeyBox, hooks.HotkeyKeyNames());
    // Without a key-to-index hook the key box shows no selection.
    ed->KeyBox->setCurrentIndex(hooks.HotkeyKeyToIndex ? hooks.HotkeyKeyToIndex(f.key) : -1);
    ed->FunctionBox->clear();
    SetComboItems(ed->FunctionBox, Functions);
    // A function index at or past the list's end shows no selection.
    ed->FunctionBox->setCurrentIndex(f.function < ed->FunctionBox->count() ? f.function : -1);
}

void THotkeyProp::WriteBack()
{
    // WriteBack needs both hooks, since it starts from the stored hotkey and changes only the
    // fields the editor can supply.
    auto& hooks = PropHooks();
    auto* ed = static_cast<THotkeyPropEditor*>(Editor);
    if (!hooks.ReadHotkey || !hooks.WriteHotkey)
        return;
    auto f = hooks.ReadHotkey(*Var);
    // Without a function list (or before the row was ever shown and filled)
    // the hotkey keeps its function.
    if (HasFunctions && ed->FunctionBox->count() > 0)
        f.function = ed->FunctionBox->currentIndex();
    // The key is written only once the key list has been filled by Shown.
    if (hooks.HotkeyIndexToKey && ed->KeyBox->count() > 0)
        f.key = hooks.HotkeyIndexToKey(ed->KeyBox->currentIndex());
    f.ctrl = ed->CtrlBtn->isChecked();
    f.alt = ed->AltBtn->isChecked();
    f.shift = ed->ShiftBtn->isChecked();
    hooks.WriteHotkey(*Var, f);
}

// =============================================================== combos

TComboPropEditor::TComboPropEditor(QWidget* parent, bool editable) : TPropEditor(parent)
{
    Combo = new QComboBox(PropPanel);
    Combo->setEditable(editable);
    Combo->setMaxVisibleItems(20);
    Combo->move(ControlLeft, 1);
}

// Stores the selected index, -1 when nothing is selected.
void TComboProp::WriteBack() { *Var = static_cast<TComboPropEditor*>(Editor)->Combo->currentIndex(); }

// The editable combo stores the typed text, not an index.
void TEditComboProp::WriteBack()
{
    *Var = S(static_cast<TComboPropEditor*>(Editor)->Combo->currentText());
}

// =============================================================== caption

TCaptionPropEditor::TCaptionPropEditor(QWidget* parent) : TPropEditor(parent)
{
    // Caption rows have no name column: a dark band with bold white text across the whole row.
    NamePanel->hide();
    QPalette pal = PropPanel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    pal.setColor(QPalette::WindowText, Qt::white);
    PropPanel->setPalette(pal);
    Caption = new QLabel(PropPanel);
    QFont f = Caption->font();
    f.setBold(true);
    Caption->setFont(f);
    Caption->setPalette(pal);
    // The label lets mouse events through, so a click anywhere on the band reaches PropPanel's
    // OnClick, which toggles the section.
    Caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    PropPanel->setCursor(Qt::PointingHandCursor);
}

// Only the text width counts here, not the label's offset.
int TCaptionPropEditor::ControlsRight() const
{
    return Caption->fontMetrics().horizontalAdvance(Caption->text());
}

std::string TCaptionProp::Text() const { return S(static_cast<TCaptionPropEditor*>(Editor)->Caption->text()); }

void TCaptionProp::SetText(const std::string& t)
{
    auto* ed = static_cast<TCaptionPropEditor*>(Editor);
    ed->Caption->setText(Q(t));
    ed->Caption->adjustSize();
    // The label is centred in the row's current height, so SetText must run again after the height
    // changes.
    ed->Caption->move(TPropEditor::ControlLeft, std::max(0, (ed->height() - ed->Caption->height()) / 2));
}

// =============================================================== text edit and link

TEditPropEditor::TEditPropEditor(QWidget* parent) : TPropEditor(parent)
{
    Edit = new QLineEdit(PropPanel);
    Edit->move(ControlLeft, 1);
    // The link button lives in the name column, and Relayout moves it there now.
    ChangeBtnInLabelColumn = true;
    Relayout();
    ChangeBtn->hide();
    // The button is shown only while the text looks like a link, checked again on every change.
    QObject::connect(Edit, &QLineEdit::textChanged, ChangeBtn, [this] { UpdateLinkButton(); });
    // Clicking the button opens whatever the current text resolves to.
    OnChangeClick = [this] { OpenLink(S(Edit->text())); };
}

void TEditPropEditor::UpdateLinkButton() { ChangeBtn->setVisible(IsLinkText(S(Edit->text()))); }

void TEditProp::WriteBack() { *Var = S(static_cast<TEditPropEditor*>(Editor)->Edit->text()); }

bool IsMailAddress(const std::string& text)
{
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0)
        return false;
    const size_t dot = text.find('.', at);
    return dot != std::string::npos && dot - at >= 2;
}

bool IsLinkText(const std::string& text)
{
    const QString t = Q(text);
    const QString up = t.toUpper();
    if (up.contains("WWW.") || up.contains("HTTP:"))
        return true;
    if (!t.isEmpty() && QFileInfo(t).isFile())
        return true;
    return IsMailAddress(text);
}

std::string LinkTarget(const std::string& text)
{
    const QString t = Q(text).trimmed();
    const QString up = t.toUpper();
    if (up.contains("WWW.") || up.contains("HTTP:")) {
        const QUrl url = QUrl::fromUserInput(t);
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == "http" || scheme == "https") ? S(url.toString()) : std::string();
    }
    const QFileInfo file(t);
    if (!t.isEmpty() && file.isFile()) {
        // A text from a project file must not start a program with one click.
        static const QStringList launchers = {"desktop", "sh", "bash", "run", "appimage", "exe", "bat",
                                              "cmd", "com", "jar", "py", "pl", "rb", "bin", "so"};
        // An executable file or one with a listed suffix gives an empty target, so nothing opens.
        if (file.isExecutable() || launchers.contains(file.suffix().toLower()))
            return {};
        // Other files open as a file URL of their absolute path.
        return S(QUrl::fromLocalFile(file.absoluteFilePath()).toString());
    }
    // A mail address opens as a mailto link of the untrimmed text.
    if (IsMailAddress(text))
        return "mailto:" + text;
    return {};
}

void OpenLink(const std::string& text)
{
    const std::string target = LinkTarget(text);
    // An empty target opens nothing.
    if (!target.empty())
        QDesktopServices::openUrl(QUrl(Q(target)));
}

// =============================================================== memo, check

TMemoPropEditor::TMemoPropEditor(QWidget* parent) : TPropEditor(parent)
{
    // No wrapping and no scroll bars; AddMemo sets the size.
    Memo = new QPlainTextEdit(PropPanel);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->move(ControlLeft, 1);
}

void TMemoProp::WriteBack()
{
    const QString text = static_cast<TMemoPropEditor*>(Editor)->Memo->toPlainText();
    // The list is replaced whole. An empty memo gives an empty list; "a\nb\n" gives ["a","b"]; a
    // lone "\n" gives one empty line.
    Var->clear();
    if (text.isEmpty())
        return;
    QStringList lines = text.split('\n');
    // A final line break ends the last line; it starts no new one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        Var->push_back(S(line));
}

TCheckPropEditor::TCheckPropEditor(QWidget* parent) : TPropEditor(parent)
{
    // The box is sized to its own hint after placing.
    Check = new QCheckBox(" ", PropPanel);
    Check->move(ControlLeft, 5);
    Check->adjustSize();
}

void TCheckProp::WriteBack() { *Var = static_cast<TCheckPropEditor*>(Editor)->Check->isChecked(); }

// =============================================================== files

TFilePropEditor::TFilePropEditor(QWidget* parent, bool save) : TPropEditor(parent), Save(save)
{
    Edit = new QLineEdit(PropPanel);
    BrowseBtn = new QToolButton(PropPanel);
    BrowseBtn->setText("...");
    BrowseBtn->setAutoRaise(true);
    QObject::connect(BrowseBtn, &QToolButton::clicked, BrowseBtn, [this] { Browse(); });
}

void TFilePropEditor::Browse()
{
    // "Text|*.txt|All|*.*" -> "Text (*.txt);;All (*.*)"
    QStringList filters;
    const QStringList parts = Q(Filter).split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    QFileDialog dlg(window(), QString(), Edit->text());
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(Q(DefaultExt));
    dlg.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a new name; opening needs an existing file.
    dlg.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The text changes only for a result of 1 with at least one selected file; the dialog starts
    // at the current text.
    if (DlgRunModal(dlg) == 1 && !dlg.selectedFiles().isEmpty())
        Edit->setText(dlg.selectedFiles().front());
}

void TFileProp::WriteBack() { *Var = S(static_cast<TFilePropEditor*>(Editor)->Edit->text()); }

// =============================================================== spin, range, time

TSpinPropEditor::TSpinPropEditor(QWidget* parent) : TPropEditor(parent)
{
    Spin = new QSpinBox(PropPanel);
    Spin->move(ControlLeft, 1);
}

void TSpinProp::WriteBack() { *Var = static_cast<TSpinPropEditor*>(Editor)->Spin->value(); }

TRangePropEditor::TRangePropEditor(QWidget* parent) : TPropEditor(parent)
{
    Edit1 = new QLineEdit(PropPanel);
    Edit2 = new QLineEdit(PropPanel);
    Edit1->setGeometry(ControlLeft, 1, 64, Edit1->sizeHint().height());
    // The second edit sits at a fixed x of 80, not at an offset from the first.
    Edit2->setGeometry(80, 1, 64, Edit2->sizeHint().height());
}

void TRangeProp::WriteBack()
{
    auto* ed = static_cast<TRangePropEditor*>(Editor);
    *Var = S(ed->Edit1->text());
    *Var2 = S(ed->Edit2->text());
}

TDayTimePropEditor::TDayTimePropEditor(QWidget* parent) : TPropEditor(parent)
{
    int x = ControlLeft;
    // Hour 0–23, minute and second 0–59, each 50 pixels wide.
    for (auto [spin, maximum, hint] : {std::tuple{&HourSpin, 23, "H"}, {&MinSpin, 59, "M"}, {&SecSpin, 59, "S"}}) {
        *spin = new QSpinBox(PropPanel);
        (*spin)->setRange(0, maximum);
        (*spin)->setToolTip(hint);
        (*spin)->setGeometry(x, 1, 50, (*spin)->sizeHint().height());
        x += 50;
    }
}

// The value is a fraction of a day; its whole-day part is dropped. 0.5 gives 12:00:00, 1.75 gives
// 151200000 ms mod 86400000 = 64800000, so 18:00:00, and -0.25 gives 06:00:00 through the absolute
// value.
void TDayTimeProp::DecodeTime(double v, int& h, int& m, int& s)
{
    constexpr long long msPerDay = 86400000;
    long long ms = 0;
    // NaN, infinities and magnitudes of 1e12 or more decode as 00:00:00.
    if (std::isfinite(v) && std::fabs(v) < 1e12)
        ms = std::llabs(RoundHalfEven(Extended(v) * msPerDay)) % msPerDay;
    h = int(ms / 3600000);
    m = int(ms / 60000 % 60);
    s = int(ms / 1000 % 60);
}

double TDayTimeProp::EncodeTime(int h, int m, int s)
{
    // The inverse, as a fraction of a day: 12, 0, 0 gives 0.5.
    return double(h * 3600000LL + m * 60000LL + s * 1000LL) / 86400000.0;
}

// Only the time is written back, so any date part the variable held is lost.
void TDayTimeProp::WriteBack()
{
    auto* ed = static_cast<TDayTimePropEditor*>(Editor);
    *Var = EncodeTime(ed->HourSpin->value(), ed->MinSpin->value(), ed->SecSpin->value());
}

// =============================================================== sub-dialog rows

TLabelPropEditor::TLabelPropEditor(QWidget* parent, const QString& initial) : TPropEditor(parent)
{
    // These rows show a value label and the change button; AddRow then wires the button and panel
    // to Edit.
    ValueLabel = new QLabel(initial, PropPanel);
    ValueLabel->move(ControlLeft, 4);
    ValueLabel->adjustSize();
    ChangeBtn->show();
}

static void SetValueLabel(TPropEditor* editor, const std::string& text)
{
    auto* ed = static_cast<TLabelPropEditor*>(editor);
    ed->ValueLabel->setText(Q(text));
    ed->ValueLabel->adjustSize();
}

static std::string FormatName(const TFormat& f)
{
    auto& hooks = PropHooks();
    // Without the hook the label reads "Format".
    return hooks.FormatKindName ? hooks.FormatKindName(f) : std::string("Format");
}

void TFormatProp::Edit()
{
    auto& hooks = PropHooks();
    if (!hooks.EditFormat)
        return;
    bool assignAll = false;
    // The format is edited in place; a missing hook or a cancelled dialog leaves the label as it
    // was.
    if (!hooks.EditFormat(Label, *Var, bool(AssignToAll), assignAll))
        return;
    SetValueLabel(Editor, FormatName(*Var));
    // AssignToAll is called with the new format only when the user asked for it and a handler
    // exists.
    if (assignAll && AssignToAll)
        AssignToAll(*Var);
}

void TSyncProp::Edit()
{
    auto& hooks = PropHooks();
    // A copy is edited, so a cancelled dialog leaves the variable unchanged.
    std::string text = *Var;
    if (!hooks.EditSync || !hooks.EditSync(Label, text))
        return;
    *Var = text;
    SetValueLabel(Editor, text);
}

void TFrameProp::Edit()
{
    auto& hooks = PropHooks();
    // Prefix and suffix are edited as copies and written together only on OK.
    std::string prefix = *Var, suffix = *Var2;
    if (!hooks.EditFrame || !hooks.EditFrame(Label, prefix, suffix))
        return;
    *Var = prefix;
    *Var2 = suffix;
    // The label shows the pair as "prefix // suffix".
    SetValueLabel(Editor, prefix + " // " + suffix);
}

TDialogPropEditor::TDialogPropEditor(QWidget* parent) : TPropEditor(parent)
{
    Link = new QLabel(Q(DlgTranslate("Bearbeiten")), PropPanel);
    QFont f = Link->font();
    f.setUnderline(true);
    f.setPixelSize(14);
    Link->setFont(f);
    QPalette pal = Link->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    Link->setPalette(pal);
    Link->setCursor(Qt::PointingHandCursor);
    Link->move(ControlLeft, 4);
    Link->adjustSize();
    ChangeBtn->show();
}

// The form's modal result goes straight into the variable. AfterShow runs even when there is no
// form.
void TDialogProp::Edit()
{
    if (Form) {
        Form->setWindowTitle(Q(Label));
        if (BeforeShow)
            BeforeShow(*this);
        *Var = DlgRunModal(*Form);
    }
    if (AfterShow)
        AfterShow(*this);
}

// =============================================================== the row list

TPropScrollbox::TPropScrollbox(QWidget* parent) : TScrollBoxEx(parent)
{
    // The content is not resized by the scroll area; Place, ArrangeRows and the auto-size methods
    // set its size.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    content_ = new QWidget;
    setWidget(content_);
}

// The props go before the content widget and its editor children are destroyed.
TPropScrollbox::~TPropScrollbox() { Rows.clear(); }

// Stacks the row at NextTop, at least as wide as the viewport and MinRowWidth, and grows the
// content to hold it.
void TPropScrollbox::Place(TProp* prop, int height)
{
    TPropEditor* ed = prop->Editor;
    ed->setGeometry(0, NextTop, std::max(viewport()->width(), int(TPropEditor::MinRowWidth)), height);
    NextTop += height;
    if (content_->width() < ed->width() || content_->height() < NextTop)
        content_->resize(std::max(content_->width(), ed->width()), NextTop);
    ed->show();
}

// Rows owns the prop; the editor is owned by content_ through its Qt parent.
template <class P, class E>
P* TPropScrollbox::AddRow(const std::string& label, std::unique_ptr<P> prop, E* editor)
{
    prop->Editor = editor;
    prop->Label = label;
    editor->NameLabel->setText(Q(label));
    editor->NameLabel->adjustSize();
    P* p = prop.get();
    Rows.push_back(std::move(prop));
    // The five kinds with a sub-dialog open it from the button and the panel.
    if (!editor->ChangeBtn->isHidden() && !editor->ChangeBtnInLabelColumn) {
        TProp* base = p;
        editor->OnChangeClick = [base] { base->Edit(); };
        editor->PropPanel->OnClick = [base] { base->Edit(); };
    }
    return p;
}

void TPropScrollbox::AddColor(const std::string& label, TColor& v)
{
    auto* ed = new TColorPropEditor(content_);
    // The swatch and the rest of the value panel both open the colour chooser.
    auto* p = AddRow(label, std::make_unique<TColorProp>(v), ed);
    ed->Swatch->SetColor(v);
    ed->Swatch->OnClick = [p] { p->Edit(); };
    ed->PropPanel->OnClick = [p] { p->Edit(); };
    Place(p, 25);
}

TFontNamePropEditor* TPropScrollbox::AddFontName(const std::string& label, QFont& v)
{
    auto* ed = new TFontNamePropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TFontNameProp>(v), ed);
    // Row height follows the size box, 1 pixel taller.
    Place(p, ed->SizeBox->height() + 1);
    return ed;
}

TFontStylePropEditor* TPropScrollbox::AddFontStyle(const std::string& label, QFont& v)
{
    auto* ed = new TFontStylePropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TFontStyleProp>(v), ed);
    ed->BoldBtn->setChecked(v.bold());
    ed->ItalicBtn->setChecked(v.italic());
    ed->StrikeBtn->setChecked(v.strikeOut());
    ed->UnderBtn->setChecked(v.underline());
    Place(p, ed->BoldBtn->height() + 1);
    return ed;
}

void TPropScrollbox::AddHotkey(const std::string& label, THotkey& v, const TStringList* functions)
{
    auto* ed = new THotkeyPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<THotkeyProp>(v), ed);
    // Without a function list the box is hidden and HasFunctions stays false, so WriteBack keeps
    // the stored function.
    if (functions) {
        p->Functions = *functions;
        p->HasFunctions = true;
    } else {
        ed->FunctionBox->hide();
    }
    // Only the modifier toggles are set now; the key and function lists wait for Shown.
    if (auto& read = PropHooks().ReadHotkey) {
        const auto f = read(v);
        ed->CtrlBtn->setChecked(f.ctrl);
        ed->AltBtn->setChecked(f.alt);
        ed->ShiftBtn->setChecked(f.shift);
    }
    Place(p, ed->KeyBox->height() + 1);
}

TComboPropEditor* TPropScrollbox::AddCombo(const std::string& label, int& v, const TStringList& items, int width)
{
    auto* ed = new TComboPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TComboProp>(v), ed);
    SetComboItems(ed->Combo, items);
    // An index outside the list shows no selection.
    ed->Combo->setCurrentIndex(v >= 0 && v < ed->Combo->count() ? v : -1);
    ed->Combo->resize(width, ed->Combo->sizeHint().height());
    Place(p, ed->Combo->height() + 1);
    return ed;
}

void TPropScrollbox::AddImageCombo(const std::string& label, int& v, const TStringList& items, int width,
                                   const QList<QPixmap>& images)
{
    auto* ed = new TImageComboPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TImageComboProp>(v), ed);
    // Icon size comes from the first image, or 16×16 when there is none; items past the image list
    // get no icon.
    const QSize imageSize = images.isEmpty() ? QSize(16, 16) : images.front().size();
    ed->Combo->setIconSize(imageSize);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i < size_t(images.size()))
            ed->Combo->addItem(QIcon(images[qsizetype(i)]), Q(items[i]));
        else
            ed->Combo->addItem(Q(items[i]));
    }
    ed->Combo->setCurrentIndex(v >= 0 && v < ed->Combo->count() ? v : -1);
    ed->Combo->resize(width, std::max(ed->Combo->sizeHint().height(), imageSize.height() + 6));
    // The row is 8 pixels taller than the icons: 16-pixel icons give a 24-pixel row.
    Place(p, imageSize.height() + 8);
}

void TPropScrollbox::AddEditCombo(const std::string& label, std::string& v, const TStringList& items, int width)
{
    auto* ed = new TEditComboPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TEditComboProp>(v), ed);
    SetComboItems(ed->Combo, items);
    // Selecting nothing before setting the edit text shows the stored text even when it is not one
    // of the items.
    ed->Combo->setCurrentIndex(-1);
    ed->Combo->setEditText(Q(v));
    ed->Combo->resize(width, ed->Combo->sizeHint().height());
    Place(p, ed->Combo->height() + 1);
}

void TPropScrollbox::AddCaption(const std::string& label)
{
    auto* ed = new TCaptionPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TCaptionProp>(), ed);
    // Caption rows are 8 pixels taller than the name label's hint.
    const int h = ed->NameLabel->sizeHint().height() + 8;
    ed->resize(ed->width(), h);
    // SetText runs before and after Place so the caption is centred for the row's height each
    // time.
    p->SetText(label);
    // Clicking the band shows or hides the rows up to the next caption.
    ed->PropPanel->OnClick = [this, p] { ToggleSection(p); };
    Place(p, h);
    p->SetText(label);
}

// Shared by AddEdit; returns the editor for callers that adjust it further.
TEditPropEditor* TPropScrollbox::CreateEditRow(const std::string& label, std::string& v, int maxLength, int width)
{
    auto* ed = new TEditPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TEditProp>(v), ed);
    SetTextAndLimit(ed->Edit, v, maxLength);
    ed->Edit->resize(width, ed->Edit->sizeHint().height());
    // setText emits no change for an empty value, so the button state is set here explicitly.
    ed->UpdateLinkButton();
    Place(p, ed->Edit->height() + 1);
    return ed;
}

void TPropScrollbox::AddEdit(const std::string& label, std::string& v, int maxLength, int width)
{
    CreateEditRow(label, v, maxLength, width);
}

TMemoPropEditor* TPropScrollbox::AddMemo(const std::string& label, TStringList& v, int width, int height)
{
    auto* ed = new TMemoPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TMemoProp>(v), ed);
    QStringList lines;
    for (const auto& line : v)
        lines << Q(line);
    ed->Memo->setPlainText(lines.join('\n'));
    ed->Memo->resize(width, height);
    // The row is 5 pixels taller than the memo.
    Place(p, height + 5);
    return ed;
}

void TPropScrollbox::AddCheck(const std::string& label, bool& v)
{
    auto* ed = new TCheckPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TCheckProp>(v), ed);
    ed->Check->setChecked(v);
    Place(p, 25);
}

static void SetupFileEditor(TFilePropEditor* ed, const std::string& v, int maxLength, int width,
                            const std::string& filter, const std::string& defaultExt)
{
    ed->Filter = filter;
    ed->DefaultExt = defaultExt;
    SetTextAndLimit(ed->Edit, v, maxLength);
    // At least 40 wide: the edit takes w - 20 and the browse button the last 20, so width 200
    // gives a 180-pixel edit.
    const int w = std::max(width, 40);
    ed->Edit->setGeometry(TPropEditor::ControlLeft, 1, w - 20, 20);
    ed->BrowseBtn->setGeometry(TPropEditor::ControlLeft + w - 20, 1, 20, 20);
}

void TPropScrollbox::AddFile(const std::string& label, std::string& v, int maxLength, int width,
                             const std::string& filter, const std::string& defaultExt)
{
    auto* ed = new TFilePropEditor(content_, false);
    auto* p = AddRow(label, std::make_unique<TFileProp>(v), ed);
    SetupFileEditor(ed, v, maxLength, width, filter, defaultExt);
    Place(p, ed->Edit->height() + 1);
}

void TPropScrollbox::AddSaveFile(const std::string& label, std::string& v, int maxLength, int width,
                                 const std::string& filter, const std::string& defaultExt)
{
    auto* ed = new TSaveFilePropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TSaveFileProp>(v), ed);
    SetupFileEditor(ed, v, maxLength, width, filter, defaultExt);
    Place(p, ed->Edit->height() + 1);
}

void TPropScrollbox::AddSpin(const std::string& label, int& v, int minimum, int maximum, int width)
{
    auto* ed = new TSpinPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TSpinProp>(v), ed);
    ed->Spin->setRange(minimum, maximum);
    ed->Spin->setValue(v);
    ed->Spin->resize(width, ed->Spin->sizeHint().height());
    Place(p, ed->Spin->height() + 1);
}

void TPropScrollbox::AddRange(const std::string& label, std::string& v, std::string& v2)
{
    auto* ed = new TRangePropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TRangeProp>(v, v2), ed);
    ed->Edit1->setText(Q(v));
    ed->Edit2->setText(Q(v2));
    Place(p, ed->Edit2->height() + 1);
}

void TPropScrollbox::AddDayTime(const std::string& label, double& v)
{
    auto* ed = new TDayTimePropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TDayTimeProp>(v), ed);
    int h = 0, m = 0, s = 0;
    TDayTimeProp::DecodeTime(v, h, m, s);
    ed->HourSpin->setValue(h);
    ed->MinSpin->setValue(m);
    ed->SecSpin->setValue(s);
    Place(p, ed->SecSpin->height() + 1);
}

TFormatProp* TPropScrollbox::AddFormat(const std::string& label, TFormat& v)
{
    // Format rows show the name of the format's kind.
    auto* ed = new TFormatPropEditor(content_, "Format");
    auto* p = AddRow(label, std::make_unique<TFormatProp>(v), ed);
    SetValueLabel(ed, FormatName(v));
    Place(p, 25);
    return p;
}

void TPropScrollbox::AddSync(const std::string& label, std::string& v)
{
    auto* ed = new TSyncPropEditor(content_, "Synchron.");
    auto* p = AddRow(label, std::make_unique<TSyncProp>(v), ed);
    SetValueLabel(ed, v);
    Place(p, 25);
}

TDialogProp* TPropScrollbox::AddDialog(const std::string& label, int& v, QDialog* form)
{
    auto* ed = new TDialogPropEditor(content_);
    auto* p = AddRow(label, std::make_unique<TDialogProp>(v), ed);
    p->Form = form;
    Place(p, 25);
    return p;
}

void TPropScrollbox::AddFrame(const std::string& label, std::string& prefix, std::string& suffix)
{
    // Frame rows reuse the sync editor with an empty initial label.
    auto* ed = new TSyncPropEditor(content_, QString());
    auto* p = AddRow(label, std::make_unique<TFrameProp>(prefix, suffix), ed);
    SetValueLabel(ed, prefix + " // " + suffix);
    Place(p, 25);
}

// =============================================================== layout

void TPropScrollbox::ArrangeRows()
{
    // Restacks every row from the top; hidden rows take no space. Each caption except the first
    // row gets "..." while collapsed and loses its trailing dots when open.
    NextTop = 0;
    int width = 0;
    for (size_t i = 0; i < Rows.size(); ++i) {
        TProp* row = Rows[i].get();
        row->Editor->move(0, NextTop);
        if (!row->Editor->isHidden())
            NextTop += row->Editor->height();
        width = std::max(width, row->Editor->width());
        if (!row->IsCaption() || i == 0)
            continue;
        auto* caption = static_cast<TCaptionProp*>(row);
        std::string text = caption->Text();
        if (caption->Collapsed) {
            // Any trailing dot counts as the mark, so "..." is added once; a caption ending in '.'
            // gets none.
            if (text.empty() || text.back() != '.')
                caption->SetText(text + "...");
        } else {
            while (!text.empty() && text.back() == '.')
                text.pop_back();
            caption->SetText(text);
        }
    }
    // The content takes the widest row's width and the stacked height.
    content_->resize(width, NextTop);
}

int TPropScrollbox::AutoSizeLabels()
{
    // The name column is the widest label text plus 10, at least 100, set on every row: a widest
    // text of 150 gives 160.
    int w = 0;
    for (const auto& row : Rows) {
        const QLabel* l = row->Editor->NameLabel;
        w = std::max(w, l->fontMetrics().horizontalAdvance(l->text()));
    }
    w = std::max(w + 10, 100);
    for (const auto& row : Rows)
        row->Editor->SetNameWidth(w);
    return w;
}

int TPropScrollbox::AutoSizeEditors()
{
    // The value column is the rightmost control plus 4, at least 100. A row whose name and value
    // columns fall short of MinRowWidth has its name column widened to make up the rest.
    int right = 0;
    for (const auto& row : Rows)
        right = std::max(right, row->Editor->ControlsRight());
    const int column = std::max(4 + right, 100);
    int width = 0;
    for (const auto& row : Rows) {
        TPropEditor* ed = row->Editor;
        if (ed->NameWidth() + column < TPropEditor::MinRowWidth)
            ed->SetNameWidth(TPropEditor::MinRowWidth - column);
        ed->resize(ed->NameWidth() + column, ed->height());
        width = std::max(width, ed->width());
    }
    content_->resize(width, NextTop);
    return column;
}

// A caption not in Rows is ignored. Otherwise each row up to the next caption has its hidden state
// flipped one by one.
void TPropScrollbox::ToggleSection(TCaptionProp* caption)
{
    auto it = std::find_if(Rows.begin(), Rows.end(), [&](const auto& r) { return r.get() == caption; });
    if (it == Rows.end())
        return;
    caption->Collapsed = !caption->Collapsed;
    std::string text = caption->Text();
    // Collapsing adds "...", opening removes the last three characters, or all of them when fewer.
    if (caption->Collapsed)
        text += "...";
    else
        text.erase(text.size() - std::min<size_t>(3, text.size()));
    caption->SetText(text);
    // When no caption follows, the list scrolls back to the top after the change.
    bool last = true;
    for (++it; it != Rows.end(); ++it) {
        if ((*it)->IsCaption()) {
            last = false;
            break;
        }
        (*it)->Editor->setHidden(!(*it)->Editor->isHidden());
    }
    ArrangeRows();
    if (OnLayoutChange)
        OnLayoutChange(this);
    if (last)
        verticalScrollBar()->setValue(0);
}

// The editors are hidden and deleted later, while the props and their variable pointers go at
// once.
void TPropScrollbox::Clear()
{
    for (auto& row : Rows) {
        // Deferred: the close may come from an event inside one of the rows.
        // The handlers point at the value holder, which goes now.
        row->Editor->OnChangeClick = nullptr;
        row->Editor->PropPanel->OnClick = nullptr;
        // The colour swatch holds its own click handler, which points at the prop.
        if (auto* colour = dynamic_cast<TColorPropEditor*>(row->Editor))
            colour->Swatch->OnClick = nullptr;
        row->Editor->hide();
        row->Editor->deleteLater();
        // The prop's editor pointer is cleared before Rows destroys the prop.
        row->Editor = nullptr;
    }
    Rows.clear();
    NextTop = 0;
    content_->resize(0, 0);
}

} // namespace vk
