#pragma once
// The palette panel at the left of the main window: the category button with
// its menu, the palette of the shown library (or of the macro files), the
// macro folder edit, and at the foot the text-only, quick-search, previous
// and next buttons; the quick search lists every part of every category.
#include <string>
#include <vector>

#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class QToolButton;

namespace vk {

class TBibo;
class TBauteil;
class TDesign;
class TMakro;
class TPlatine;
class TSheetView;

// What the palette needs of the window it serves.
class TPaletteHost {
public:
    virtual TPlatine* CurrentSheet() const = 0;
    virtual TDesign* CurrentDesign() const = 0;
    virtual TDesign* RootDesign() const = 0;
    virtual TPlatine& RootSheet() const = 0;
    // The editor view, which follows a part dragged from the palette.
    virtual TSheetView* EditorView() const = 0;
    virtual std::string PaletteLibraryFolder() const = 0;
    virtual std::string MacroFolderPath() const = 0;
    virtual void SetMacroFolder(const std::string& folder) = 0;
    virtual void SetTextOnly(bool on) = 0;
    // A part was put on the current sheet.
    virtual void PartPlaced() = 0;
    // The selection is cut and pasted again, so it hangs at the mouse.
    virtual void HangSelectionAtMouse() = 0;
    virtual TMakro* ImportMacroFile(const std::string& file, bool placeAtMouse) = 0;
    // A sheet of the palette's own, whose elements live on the panel
    // window's designers, and a macro file read onto it (null after a message).
    virtual void AttachToPanel(TPlatine& sheet) = 0;
    virtual TMakro* ReadMacroFile(const std::string& file, TPlatine& sheet) = 0;

protected:
    ~TPaletteHost() = default;
};

class TPalettePanel : public QWidget {
public:
    TPalettePanel(TPaletteHost& form, QWidget* parent);
    ~TPalettePanel() override;

    // Fills the category menu in the UI language (the window's start-up).
    void BuildPaletteCategories();
    // Texts of the buttons and menus in the UI language.
    void TranslateTexts();
    // Shows a category (-1: the start category); loads its library file.
    void SelectPaletteCategory(int index = -1);
    // The category shown, -1 while the macro palette is shown.
    int ShownCategory() const { return shown_; }
    void SB_BiboPlusClick();
    void SB_BiboMinusClick();
    // The macro palette: every ".mak" file of the macro folder as a part.
    void MakroClick();
    // The macro files behind the macro palette's parts, in palette order.
    const std::vector<std::string>& MacroFiles() const { return macroFiles_; }

    // The palette's text-only mode.
    void SetTextOnly(bool on);
    bool TextOnly() const;

    // ---- quick search ----
    void BuildSearchLists();
    const std::vector<std::string>& SearchCaptionList() const { return captions_; }
    const std::vector<std::string>& SearchClassList() const { return classes_; }
    void SearchBtnClick();
    void SearchEditChange();
    // Adds the selected search result to the current sheet, hanging at the
    // mouse until placed. False when nothing is selected or it cannot be made.
    bool SearchAddClick();

    // ---- macro deletion ----
    // The palette menu as it opens: offers to delete the macro picked last.
    void PopupBiboPopup();
    void Del1Click();
    void MakroPathEditChange();

    // Locks the editing controls during a run.
    void SetEditingEnabled(bool on);

    TBibo* Bibo = nullptr;
    QToolButton* BiboButton = nullptr;
    QMenu* PopupBibo = nullptr;
    QAction* Makros = nullptr;
    QAction* Del1 = nullptr;
    QLineEdit* MakroPathEdit = nullptr;
    QScrollArea* SB_Bibliothek = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton *CB_NurText = nullptr, *SearchBtn = nullptr, *SB_BiboMinus = nullptr, *SB_BiboPlus = nullptr;
    QWidget* SearchPanel = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QListWidget* SearchResultListbox = nullptr;
    QMenu* SearchPopup = nullptr;
    QAction* SearchAdd = nullptr;
    QMenu* GroupMenus[5] = {};

private:
    void partPicked();
    void macroPartPicked();
    // Puts a new object on the current sheet so that it hangs at the mouse.
    void placeAtMouse(TBauteil& object);
    void setButtonGlyph(int group);
    void loadLibrary(const std::string& file);

    TPaletteHost& form_;
    int shown_ = -1;
    std::vector<std::string> captions_, classes_;
    std::vector<std::string> macroFiles_;
    TMakro* macroToDelete_ = nullptr;
    std::string macroToDeleteName_;
};

} // namespace vk
