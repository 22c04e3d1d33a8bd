#pragma once
// The rows of the generic property dialog: each row shows a label and an
// editor and is bound to a variable of the caller. OK writes every row back
// (TProp::WriteBack); rows that edit through a sub-dialog write their variable
// as soon as that sub-dialog closes with OK.
#include "core/ui/SBEx.h"
#include "platform/Types.h"

#include <QFrame>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QFont;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

namespace vk {

class TFormat;   // number display format
class THotkey;   // key, modifier flags and function of a hotkey
class TPropScrollbox;

using TStringList = std::vector<std::string>;

// The edits that go through other units' dialogs and types. The program
// wires them at start-up; an unset hook leaves the row unchanged.
struct TPropHooks {
    // Number-format dialog: caption, the format, whether to offer "assign to
    // all channels"; true on OK (assignAll tells whether that box was checked).
    std::function<bool(const std::string& caption, TFormat& format, bool offerAssignAll,
                       bool& assignAll)> EditFormat;
    // The shown name of a format's kind. Default: "Format".
    std::function<std::string(const TFormat&)> FormatKindName;
    // Sync dialog: caption and the byte-sequence text; true on OK.
    std::function<bool(const std::string& caption, std::string& text)> EditSync;
    // Frame dialog: caption, prefix and suffix texts; true on OK.
    std::function<bool(const std::string& caption, std::string& prefix, std::string& suffix)> EditFrame;

    // Hotkey access. Ctrl, Alt and Shift as flags, the key as its key code.
    struct HotkeyFields {
        int key = 0;
        bool ctrl = false, alt = false, shift = false;
        int function = 0;
    };
    std::function<HotkeyFields(const THotkey&)> ReadHotkey;
    std::function<void(THotkey&, const HotkeyFields&)> WriteHotkey;
    std::function<TStringList()> HotkeyKeyNames;    // the shared key list
    std::function<int(int key)> HotkeyKeyToIndex;
    std::function<int(int index)> HotkeyIndexToKey;
};

TPropHooks& PropHooks();
// Back to the real editors (after a test replaced some).
void ResetPropHooks();

// A panel that reports a left click.
class TClickPanel : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> OnClick;
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    bool pressed_ = false;
};

// A raised colour swatch that can take the focus; a click (or Space) calls OnClick.
class TColorSwatch : public QFrame {
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    std::function<void()> OnClick;
protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    TColor color_ = 0;
};

// One row: label column on the left, editor panel on the right.
class TPropEditor : public QFrame {
public:
    explicit TPropEditor(QWidget* parent);
    static constexpr int MinRowWidth = 180;
    static constexpr int ControlLeft = 4;

    QFrame* NamePanel;
    QLabel* NameLabel;
    TClickPanel* PropPanel;
    QToolButton* ChangeBtn;
    // What a click on ChangeBtn does; callers may replace it.
    std::function<void()> OnChangeClick;

    int NameWidth() const { return nameWidth_; }
    void SetNameWidth(int w);
    // The link button of text rows sits at the right of the label column.
    bool ChangeBtnInLabelColumn = false;
    // The largest right edge of the visible controls on PropPanel, ChangeBtn excluded.
    virtual int ControlsRight() const;
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int nameWidth_ = 150;
};

class TProp {
public:
    virtual ~TProp();
    // Opens the row's sub-dialog (the five kinds that have one).
    virtual void Edit() {}
    // OK pressed: editor value -> variable.
    virtual void WriteBack() {}
    // The dialog is being shown: fill lists that are filled late.
    virtual void Shown() {}
    virtual bool IsCaption() const { return false; }

    std::string Label;
    TPropEditor* Editor = nullptr;
};

// ---- colour
class TColorPropEditor : public TPropEditor {
public:
    explicit TColorPropEditor(QWidget* parent);
    TColorSwatch* Swatch;
};
class TColorProp : public TProp {
public:
    explicit TColorProp(TColor& v) : Var(&v) {}
    void Edit() override;
    void WriteBack() override;
    TColor* Var;
};

// ---- font name and size
class TFontNamePropEditor : public TPropEditor {
public:
    explicit TFontNamePropEditor(QWidget* parent);
    QComboBox* FontBox;
    QComboBox* SizeBox;
};
class TFontNameProp : public TProp {
public:
    explicit TFontNameProp(QFont& v) : Var(&v) {}
    void Shown() override;
    void WriteBack() override;
    QFont* Var;
    bool filled = false;
};

// ---- font style
class TFontStylePropEditor : public TPropEditor {
public:
    explicit TFontStylePropEditor(QWidget* parent);
    QToolButton* BoldBtn;
    QToolButton* ItalicBtn;
    QToolButton* StrikeBtn;
    QToolButton* UnderBtn;
};
class TFontStyleProp : public TProp {
public:
    explicit TFontStyleProp(QFont& v) : Var(&v) {}
    void WriteBack() override;
    QFont* Var;
};

// ---- hotkey
class THotkeyPropEditor : public TPropEditor {
public:
    explicit THotkeyPropEditor(QWidget* parent);
    QComboBox* KeyBox;
    QToolButton* CtrlBtn;
    QToolButton* AltBtn;
    QToolButton* ShiftBtn;
    QComboBox* FunctionBox;
};
class THotkeyProp : public TProp {
public:
    explicit THotkeyProp(THotkey& v) : Var(&v) {}
    void Shown() override;
    void WriteBack() override;
    THotkey* Var;
    TStringList Functions;
    bool HasFunctions = false;
};

// ---- combo, image combo, edit combo
class TComboPropEditor : public TPropEditor {
public:
    explicit TComboPropEditor(QWidget* parent, bool editable = false);
    QComboBox* Combo;
};
class TComboProp : public TProp {
public:
    explicit TComboProp(int& v) : Var(&v) {}
    void WriteBack() override;
    int* Var;
};
class TImageComboPropEditor : public TComboPropEditor {
public:
    using TComboPropEditor::TComboPropEditor;
};
class TImageComboProp : public TComboProp {
public:
    using TComboProp::TComboProp;
};
class TEditComboPropEditor : public TComboPropEditor {
public:
    explicit TEditComboPropEditor(QWidget* parent) : TComboPropEditor(parent, true) {}
};
class TEditComboProp : public TProp {
public:
    explicit TEditComboProp(std::string& v) : Var(&v) {}
    void WriteBack() override;
    std::string* Var;
};

// ---- section caption
class TCaptionPropEditor : public TPropEditor {
public:
    explicit TCaptionPropEditor(QWidget* parent);
    QLabel* Caption;
    int ControlsRight() const override;
};
class TCaptionProp : public TProp {
public:
    bool IsCaption() const override { return true; }
    std::string Text() const;
    void SetText(const std::string& t);
    bool Collapsed = false;
};

// ---- text edit with link button
class TEditPropEditor : public TPropEditor {
public:
    explicit TEditPropEditor(QWidget* parent);
    QLineEdit* Edit;
    void UpdateLinkButton();
};
class TEditProp : public TProp {
public:
    explicit TEditProp(std::string& v) : Var(&v) {}
    void WriteBack() override;
    std::string* Var;
};

// ---- memo
class TMemoPropEditor : public TPropEditor {
public:
    explicit TMemoPropEditor(QWidget* parent);
    QPlainTextEdit* Memo;
};
class TMemoProp : public TProp {
public:
    explicit TMemoProp(TStringList& v) : Var(&v) {}
    void WriteBack() override;
    TStringList* Var;
};

// ---- check box
class TCheckPropEditor : public TPropEditor {
public:
    explicit TCheckPropEditor(QWidget* parent);
    QCheckBox* Check;
};
class TCheckProp : public TProp {
public:
    explicit TCheckProp(bool& v) : Var(&v) {}
    void WriteBack() override;
    bool* Var;
};

// ---- file names
class TFilePropEditor : public TPropEditor {
public:
    TFilePropEditor(QWidget* parent, bool save);
    QLineEdit* Edit;
    QToolButton* BrowseBtn;
    std::string Filter;      // "Text|*.txt|All|*.*"
    std::string DefaultExt;  // without the dot
    bool Save;
    void Browse();
};
class TSaveFilePropEditor : public TFilePropEditor {
public:
    explicit TSaveFilePropEditor(QWidget* parent) : TFilePropEditor(parent, true) {}
};
class TFileProp : public TProp {
public:
    explicit TFileProp(std::string& v) : Var(&v) {}
    void WriteBack() override;
    std::string* Var;
};
class TSaveFileProp : public TFileProp {
public:
    using TFileProp::TFileProp;
};

// ---- spin
class TSpinPropEditor : public TPropEditor {
public:
    explicit TSpinPropEditor(QWidget* parent);
    QSpinBox* Spin;
};
class TSpinProp : public TProp {
public:
    explicit TSpinProp(int& v) : Var(&v) {}
    void WriteBack() override;
    int* Var;
};

// ---- range: two texts
class TRangePropEditor : public TPropEditor {
public:
    explicit TRangePropEditor(QWidget* parent);
    QLineEdit* Edit1;
    QLineEdit* Edit2;
};
class TRangeProp : public TProp {
public:
    TRangeProp(std::string& v, std::string& v2) : Var(&v), Var2(&v2) {}
    void WriteBack() override;
    std::string* Var;
    std::string* Var2;
};

// ---- time of day (days as a 64-bit float)
class TDayTimePropEditor : public TPropEditor {
public:
    explicit TDayTimePropEditor(QWidget* parent);
    QSpinBox* HourSpin;
    QSpinBox* MinSpin;
    QSpinBox* SecSpin;
};
class TDayTimeProp : public TProp {
public:
    explicit TDayTimeProp(double& v) : Var(&v) {}
    void WriteBack() override;
    double* Var;
    // Hour, minute and second of a date-time value.
    static void DecodeTime(double v, int& h, int& m, int& s);
    static double EncodeTime(int h, int m, int s);
};

// ---- rows edited through a sub-dialog: a label and the "..." button
class TLabelPropEditor : public TPropEditor {
public:
    TLabelPropEditor(QWidget* parent, const QString& initial);
    QLabel* ValueLabel;
};
using TFormatPropEditor = TLabelPropEditor;
using TSyncPropEditor = TLabelPropEditor;

class TFormatProp : public TProp {
public:
    explicit TFormatProp(TFormat& v) : Var(&v) {}
    void Edit() override;
    TFormat* Var;
    // "Assign to all channels": called with the edited format when set.
    std::function<void(TFormat&)> AssignToAll;
};

class TSyncProp : public TProp {
public:
    explicit TSyncProp(std::string& v) : Var(&v) {}
    void Edit() override;
    std::string* Var;
};

class TFrameProp : public TProp {
public:
    TFrameProp(std::string& prefix, std::string& suffix) : Var(&prefix), Var2(&suffix) {}
    void Edit() override;
    std::string* Var;
    std::string* Var2;
};

class TDialogPropEditor : public TPropEditor {
public:
    explicit TDialogPropEditor(QWidget* parent);
    QLabel* Link;
};
class TDialogProp : public TProp {
public:
    explicit TDialogProp(int& v) : Var(&v) {}
    void Edit() override;
    int* Var;
    QDialog* Form = nullptr;
    std::function<void(TDialogProp&)> BeforeShow;
    std::function<void(TDialogProp&)> AfterShow;
};

// ---- the row list
class TPropScrollbox : public TScrollBoxEx {
public:
    explicit TPropScrollbox(QWidget* parent = nullptr);
    ~TPropScrollbox() override;

    int NextTop = 0;
    std::vector<std::unique_ptr<TProp>> Rows;
    std::function<void(TPropScrollbox*)> OnLayoutChange;

    void AddColor(const std::string& label, TColor& v);
    TFontNamePropEditor* AddFontName(const std::string& label, QFont& v);
    TFontStylePropEditor* AddFontStyle(const std::string& label, QFont& v);
    void AddHotkey(const std::string& label, THotkey& v, const TStringList* functions);
    TComboPropEditor* AddCombo(const std::string& label, int& v, const TStringList& items, int width);
    void AddImageCombo(const std::string& label, int& v, const TStringList& items, int width,
                       const QList<QPixmap>& images);
    void AddEditCombo(const std::string& label, std::string& v, const TStringList& items, int width);
    void AddCaption(const std::string& label);
    TEditPropEditor* CreateEditRow(const std::string& label, std::string& v, int maxLength, int width);
    void AddEdit(const std::string& label, std::string& v, int maxLength, int width);
    TMemoPropEditor* AddMemo(const std::string& label, TStringList& v, int width, int height);
    void AddCheck(const std::string& label, bool& v);
    void AddFile(const std::string& label, std::string& v, int maxLength, int width,
                 const std::string& filter, const std::string& defaultExt);
    void AddSaveFile(const std::string& label, std::string& v, int maxLength, int width,
                     const std::string& filter, const std::string& defaultExt);
    void AddSpin(const std::string& label, int& v, int minimum, int maximum, int width);
    void AddRange(const std::string& label, std::string& v, std::string& v2);
    void AddDayTime(const std::string& label, double& v);
    TFormatProp* AddFormat(const std::string& label, TFormat& v);
    void AddSync(const std::string& label, std::string& v);
    TDialogProp* AddDialog(const std::string& label, int& v, QDialog* form);
    void AddFrame(const std::string& label, std::string& prefix, std::string& suffix);

    void ArrangeRows();
    int AutoSizeLabels();
    int AutoSizeEditors();
    void ToggleSection(TCaptionProp* caption);
    // Frees every row (the dialog closes).
    void Clear();
    QWidget* Content() const { return content_; }
    // The row of a given kind at an index, for the dialog's callers.
    TProp* Row(size_t i) const { return i < Rows.size() ? Rows[i].get() : nullptr; }

private:
    template <class P, class E> P* AddRow(const std::string& label, std::unique_ptr<P> prop, E* editor);
    void Place(TProp* prop, int height);
    QWidget* content_;
};

// True when the text reads as a mail address: the first "@" after the first
// character, and a "." at least two characters after that "@".
bool IsMailAddress(const std::string& text);
// Whether a text row shows its link button.
bool IsLinkText(const std::string& text);
// What the link button opens; empty when the text is nothing it may open
// (executable files are never opened).
std::string LinkTarget(const std::string& text);
void OpenLink(const std::string& text);

} // namespace vk
