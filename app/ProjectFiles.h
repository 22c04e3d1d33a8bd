#pragma once
// The documents of the main window: project files, macro files, the run
// backup and the stand-alone module. All share one layout: the header, the
// circuit's object stream, the designer section and the panel window's
// section. Saving goes through a temporary file renamed over the old one;
// a file that cannot be read leaves the project as it was and says why in
// the UI language.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk {

class TFrontplatte;
class TMakro;
class TPlatine;
class TReader;
class TWriter;

// A document that could not be read or written; the text is for the user.
class ProjectFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts of the window title and of the empty project.
constexpr const char* kEditionTitle = "Velmarok Tessar 4.0";
constexpr const char* kBackupFileName = "Backup.prj";
constexpr const char* kCompModFileName = "comp.mod";

// True when the extension, upper-cased, is ".MAK".
bool IsMacroFileName(const std::string& file);

// The retained states of every component in the project's state file
// (StateFileName: UNSAVED_Default.set in the data folder without a name).
void SaveComponentStates(TPlatine& root, const std::string& projectFile);
// The panel's settings (where the panel keeps them) and the retained states
// of a project, which share one file: a write that fails is said once, and
// the program goes on.
void SavePanelSettingsAndStates(TFrontplatte* panel, TPlatine& root, const std::string& projectFile);
void LoadComponentStates(TPlatine& root, const std::string& projectFile);

class TProjectFiles {
public:
    // root: the top sheet; panel: the front-panel window. Both outlive this.
    TProjectFiles(TPlatine& root, TFrontplatte& panel);

    // ---- state ----
    const std::string& ProjectFileName() const { return projectFile_; }
    // Version of the last header read; valid for every reader of that file.
    int FileVersion;
    // Set around writing and reading the stand-alone module.
    bool CompModMode = false;
    // Folder of the macro files (the save and import dialogs start there).
    std::string MacroFolder;
    // The sheet shown in the editor; the root sheet when null.
    TPlatine* CurrentSheet = nullptr;

    // ---- the main window's side (each may stay empty) ----
    // The window title changed (edition title, " - [file]").
    std::function<void(const std::string& title)> OnTitleChanged;
    // A saved or loaded ".prj" name for the recent-file list.
    std::function<void(const std::string& file)> OnRecentFile;
    // A macro was saved: the macro folder changed, rebuild the macro menu.
    std::function<void()> OnMacroFolderChanged;
    // The project was emptied or replaced: sheet tabs, tool buttons, zoom.
    std::function<void()> OnProjectReplaced;
    // Save as: the file name the user chose, empty on Cancel.
    std::function<std::string()> OnChooseSaveFile;

    // ---- header ----
    // In CompModMode the 59 random integers, then the 5 header bytes.
    void WriteHeader(TWriter& w) const;
    // In CompModMode skips 59 integers; FileVersion := byte 3. Throws
    // ProjectFileError for a format this program does not know.
    int ReadHeader(TReader& r);

    // ---- documents ----
    // Writes the whole document of the file's kind (macro: the current
    // sheet and its designer) after the header. Leaves the project name.
    void WriteDocument(TWriter& w, bool macroFile);
    // Saves a project or macro file and makes it the project name (a macro
    // file does not replace the project's name). Throws ProjectFileError;
    // an existing file stays whole when the save fails.
    void SaveProject(const std::string& file);
    // Replaces the project by the file, asking first to save (askSave).
    // False when cancelled or when the file could not be read: then a
    // message was shown and the previous project is back.
    bool LoadProject(const std::string& file, bool askSave = true);
    // Reads a document into the (cleared) project; throws ProjectFileError.
    // LoadProject wraps this with the restore on failure.
    void ReadDocument(TReader& r, const std::string& file);
    // Saves to the data folder's "Backup.prj" (DataFolder()); the project name, the
    // recent-file list and the title stay. False after a message.
    bool SaveBackup();
    // The stand-alone module: "comp.mod" with the 59 integers in front.
    void SaveCompMod(const std::string& file);
    bool LoadCompMod(const std::string& file);

    // ---- changes ----
    // Compares the project with what was last loaded, saved or cleared and
    // keeps the answer (the title shows it); a changed answer re-titles.
    bool CheckModified();
    bool IsModified() const { return modified_; }
    // The project as it is now counts as unchanged.
    void MarkUnmodified();

    // ---- commands ----
    // Asks whether to save, only when something changed; false only for Cancel.
    bool QuerySave();
    // Save: to the project name, or Save as without one. False when not
    // saved; refused during a run (the run changes what would be written).
    bool Save();
    bool SaveAs();
    void ClearProject();
    void SetProjectName(const std::string& file);
    std::string WindowTitle() const;
    // Save as macro: refused with a message (false) when the current sheet
    // has no macro pin or the project has more than one panel.
    bool SaveAsMacro(const std::string& file, const std::string& tabText);
    // Reads a macro file into a new macro appended to the sheet and returns
    // it; nullptr after a message, with the sheet as it was.
    TMakro* ImportMacroFile(const std::string& file, TPlatine& sheet);

private:
    TPlatine& currentSheet() const;
    void readMacroContent(TMakro& m, TReader& r, int version, TPlatine& parent);
    void writeFile(const std::string& file, bool macroFile);
    void restoreAfterFailure(const std::vector<uint8_t>& snapshot, const std::string& name,
                             const std::string& projectsFolder, const std::string& cwd);

    // A digest of what a save writes, the panel window's place left out.
    uint64_t contentDigest();

    TPlatine& root_;
    TFrontplatte& panel_;
    std::string projectFile_;
    uint64_t savedDigest_ = 0;
    bool modified_ = false;
};

} // namespace vk
