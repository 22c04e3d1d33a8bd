#pragma once
// The components list (bill of materials): the parts of a circuit sheet
// counted by palette part, optionally under category headings and with the
// contents of macros broken down, shown in a window where the text can be
// edited, loaded, saved and printed.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPrinter;
class QToolButton;

namespace vk {

class TPlatine;

// A palette part as the list counts it: by class and, for a hardware
// component, by interface class.
struct TListedPart {
    std::string ClassName;
    std::string InterfaceClass;   // empty unless a hardware component
    std::string Caption;
};
struct TListedCategory {
    std::string Caption;
    std::vector<TListedPart> Parts;
};

// The palette's categories whose library file lies in the folder, in
// category order, captions in the language. A library that two categories
// share is read for the first only, so that its parts are counted once.
std::vector<TListedCategory> ReadPaletteLibraries(const std::string& folder, int language);

struct TComponentsListOptions {
    bool Macros = false;   // list the contents of every macro
    bool Groups = false;   // category and macro headings
    int Language = 0;
};

// The lines of one sheet at an indent of `indent` blanks.
void FillComponentsList(std::vector<std::string>& lines, const TPlatine& sheet, int indent,
                        const std::vector<TListedCategory>& libraries, const TComponentsListOptions& options);
// The whole list: the title, an empty line and the sheet's lines.
std::vector<std::string> ComponentsListLines(const TPlatine& sheet, const std::vector<TListedCategory>& libraries,
                                             const TComponentsListOptions& options);

class TSList : public QWidget {
public:
    explicit TSList(QWidget* parent = nullptr);
    void TranslateCaptions();

    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
    TComponentsListOptions Options() const;

    void CB_GruppenClick();
    void CB_MakrosClick();
    // Load and save through the chooser (empty: cancelled); errors give a
    // message and leave the text as it was.
    void SB_LoadClick();
    void SB_SaveClick();
    void SB_PrintClick();
    // Prints the lines: the font at the printer's dots per inch / 7, three
    // empty lines, then each line after a tab.
    static void PrintLines(QPrinter& printer, const std::vector<std::string>& lines);

    // Builds the list again (the main window's fill command).
    std::function<void()> OnRefill;
    // The file chooser (title, folder, filter, save); empty when cancelled.
    std::function<std::string(const std::string&, const std::string&, const std::string&, bool)> ChooseFile;

    QPlainTextEdit* Memo;
    QCheckBox *CB_Makros, *CB_Gruppen;
    QToolButton *SB_Load, *SB_Save, *SB_Print;

protected:
    bool event(QEvent* e) override;
};

} // namespace vk
