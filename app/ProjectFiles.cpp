/*
 * Saves and loads whole projects: the root circuit sheet, its panel designs and the panel window's
 * project section. WriteDocument writes them behind a header, and ReadDocument reads them back in
 * the same order. Unsaved changes are tracked by hashing the serialized content and comparing the
 * hash with the digest taken at the last save, load or clear; the title callback fires when that
 * state flips. A load checks the file's header first, snapshots the current project, clears it and
 * reads the file, and restores the snapshot when reading fails. Files ending in .MAK hold only the
 * current sheet and its design, and CompModMode, set around a single call, adds a prefix of
 * integers before the header.
 */
#include "app/ProjectFiles.h"

#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "panel/base/PanelGlobals.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <algorithm>
#include <cctype>
#include <utility>

namespace vk {

namespace {

// Wraps a file name in double quotes for the message texts.
std::string Quoted(const std::string& file) { return "\"" + file + "\""; }

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Returns the suffix from the last dot, dot included, or an empty string when there is no dot or
// it lies in a folder name: "dir/x.mak" gives ".mak", "a.b/c" gives "".
std::string Extension(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return file.substr(dot);
}

// The message builders put the quoted file name after a text chosen by ByLanguage and add the
// underlying error detail in parentheses on a new line.
std::string DamagedText(const std::string& file, const std::string& detail)
{
    return std::string(ByLanguage("Die Datei ", "The file ", "Le fichier ")) + Quoted(file) +
           ByLanguage(" ist beschädigt oder unvollständig und wurde nicht geladen.",
              " is damaged or incomplete and was not loaded.",
              " est endommagé ou incomplet et n'a pas été chargé.") +
           "\n(" + detail + ")";
}

std::string CannotOpenText(const std::string& file)
{
    return std::string(ByLanguage("Die Datei ", "Cannot open the file ", "Impossible d'ouvrir le fichier ")) + Quoted(file) +
           ByLanguage(" kann nicht geöffnet werden.", ".", ".");
}

std::string CannotSaveText(const std::string& file, const std::string& detail)
{
    return std::string(ByLanguage("Die Datei ", "The file ", "Le fichier ")) + Quoted(file) +
           ByLanguage(" konnte nicht gespeichert werden.", " could not be saved.", " n'a pas pu être enregistré.") + "\n(" +
           detail + ")";
}

std::string NoMacroText(const std::string& file, const std::string& detail)
{
    return std::string(ByLanguage("Die Datei ", "The file ", "Le fichier ")) + Quoted(file) +
           ByLanguage(" ist keine gültige Makrodatei.", " is not a valid macro file.", " n'est pas un fichier macro valide.") +
           "\n(" + detail + ")";
}

// Restores the current directory of the process when a load is abandoned.
struct CurrentDirGuard {
    // Captured when the guard is built; restoreAfterFailure is given it to set the current
    // directory back.
    QString dir = QDir::currentPath();
};

} // namespace

// Case-insensitive: "x.mak" and "X.Mak" are macro files, "x.mak.bak" is not.
bool IsMacroFileName(const std::string& file) { return Upper(Extension(file)) == ".MAK"; }

// Exceptions from writing the states file propagate to the caller.
void SaveComponentStates(TPlatine& root, const std::string& projectFile)
{
    TIniFile ini(StateFileName(projectFile));
    root.SaveStates(ini);
    ini.UpdateFile();
}

void SavePanelSettingsAndStates(TFrontplatte* panel, TPlatine& root, const std::string& projectFile)
{
    std::string failed;
    // Settings are saved only when the panel's auto-save option is on; a failure only records the
    // settings file's name.
    if (panel && panel->Opt.AutoSave && !panel->SaveDefaultSettings(projectFile))
        failed = TFrontplatte::DefaultSettingsFile(projectFile);
    try {
        SaveComponentStates(root, projectFile);
    } catch (const std::exception& e) {
        // A states failure is reported only when the states file differs from the settings file
        // that already failed.
        if (StateFileName(projectFile) != failed)
            MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
    }
}

void LoadComponentStates(TPlatine& root, const std::string& projectFile)
{
    TIniFile ini(StateFileName(projectFile));
    root.LoadStates(ini, 0);
}

// The panel's binding is attached to the root sheet before the first digest, so a new project
// starts unmodified.
TProjectFiles::TProjectFiles(TPlatine& root, TFrontplatte& panel)
    : FileVersion(kCurrentVersion), root_(root), panel_(panel)
{
    panel_.Binding().AttachSheet(root_);
    savedDigest_ = contentDigest();
}

// CurrentSheet when it is set, otherwise the root sheet; macro saves write this sheet.
TPlatine& TProjectFiles::currentSheet() const { return CurrentSheet ? *CurrentSheet : root_; }

// ---- changes ----

uint64_t TProjectFiles::contentDigest()
{
    // Objects and root design go into one stream; the project section is written to a stream of
    // its own so that its leading bytes can be left out.
    TStream s(true);
    TWriter w(s);
    root_.SaveObjects(w, false);
    panel_.RootDesign()->WriteDesign(w);
    TStream section(true);
    TWriter ws(section);
    panel_.WriteProjectSection(ws);
    // The first four words are the window's place: moving it is no edit.
    const std::vector<uint8_t>& b = section.bytes();
    // A section of 8 bytes or fewer adds nothing.
    if (b.size() > 8)
        s.bytes().insert(s.bytes().end(), b.begin() + 8, b.end());
    // FNV-1a over everything.
    uint64_t h = 1469598103934665603ull;
    // Projects with equal bytes in these parts hash alike, so undoing an edit clears the modified
    // mark.
    for (uint8_t c : s.bytes()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool TProjectFiles::CheckModified()
{
    // The title callback fires only when the state flips, not on every check.
    const bool now = contentDigest() != savedDigest_;
    if (now != modified_) {
        modified_ = now;
        if (OnTitleChanged)
            OnTitleChanged(WindowTitle());
    }
    return now;
}

void TProjectFiles::MarkUnmodified()
{
    // Sets a new baseline; the title is refreshed only when the mark was showing.
    savedDigest_ = contentDigest();
    const bool was = modified_;
    modified_ = false;
    if (was && OnTitleChanged)
        OnTitleChanged(WindowTitle());
}

// ---- header ----

void TProjectFiles::WriteHeader(TWriter& w) const { WriteProjectHeader(w, CompModMode); }

int TProjectFiles::ReadHeader(TReader& r)
{
    // In comp-mod mode a fixed number of integers precede the header and are skipped unread.
    if (CompModMode)
        for (int i = 0; i < kCompModPrefixCount; ++i)
            r.ReadInteger();
    // Kept for the error text, which reports the absolute offset of the version byte.
    const size_t at = r.stream().position();
    uint8_t header[kHeaderSize];
    r.Read(header, sizeof header);
    // Only byte 3 is the version readers use; a 16-bit version of 0 or above
    // the newest format cannot come from a program whose format we know, and
    // reading it would drive the section readers with garbage.
    const int version16 = header[3] | (header[4] << 8);
    // E.g. bytes 3 and 4 both zero give 0 and the file is refused before FileVersion changes;
    // bytes 5 and 0 give 5, which is accepted whenever the newest format is 5 or later.
    if (version16 == 0 || version16 > kCurrentVersion)
        throw ProjectFileError(std::string(ByLanguage("Unbekanntes Dateiformat (Version ", "Unknown file format (version ",
                                              "Format de fichier inconnu (version ")) +
                               std::to_string(version16) + ", " + ByLanguage("Byte ", "byte ", "octet ") +
                               std::to_string(at + 3) + ")");
    // Only the low byte is kept as the version passed to the section readers.
    FileVersion = header[3];
    return FileVersion;
}

// ---- writing ----

void TProjectFiles::WriteDocument(TWriter& w, bool macroFile)
{
    // The design on screen, to show again after writing; a full project is written while the root
    // design is shown.
    TDesign* shown = panel_.CurrentDesign();
    if (!macroFile)
        panel_.ShowDesign(panel_.RootDesign());
    WriteHeader(w);
    // A macro file holds the current sheet and its own designer, a project the root sheet and root
    // design. Both renumber the elements first, and both end with the project section.
    if (macroFile) {
        TPlatine& sheet = currentSheet();
        TDesign* d = panel_.Binding().DesignerOf(sheet);
        d->RenumberElements();
        sheet.SaveObjects(w, false);
        d->WriteDesign(w);
    } else {
        panel_.RootDesign()->RenumberElements();
        root_.SaveObjects(w, false);
        panel_.RootDesign()->WriteDesign(w);
    }
    panel_.WriteProjectSection(w);
    // Restored only when writing switched the view away from it.
    if (shown && shown != panel_.CurrentDesign())
        panel_.ShowDesign(shown);
}

void TProjectFiles::writeFile(const std::string& file, bool macroFile)
{
    // The whole document is built in memory first and then written beside
    // the old file and renamed over it: a failure at any point leaves the
    // old file whole.
    TStream s(true);
    TWriter w(s);
    try {
        // Any std::exception, whether from building or from writing, becomes a ProjectFileError
        // naming the file.
        WriteDocument(w, macroFile);
        s.saveToFile(file);
    } catch (const std::exception& e) {
        throw ProjectFileError(CannotSaveText(file, e.what()));
    }
}

void TProjectFiles::SaveProject(const std::string& file)
{
    // The extension alone decides between macro format and project format.
    const bool macroFile = IsMacroFileName(file);
    writeFile(file, macroFile);
    if (macroFile) {
        // The project keeps its own name: a later Save must not write the
        // whole project into the macro file.
        MacroFolder = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString() + "/";
        if (OnMacroFolderChanged)
            OnMacroFolderChanged();
        return;
    }
    SetProjectName(file);
    // Only a save under the project's own name resets the modified mark.
    MarkUnmodified();
    // Only .PRJ names, and only outside run-only mode, enter the recent-file list.
    if (OnRecentFile && !Program().RunOnly && Upper(Extension(file)) == ".PRJ")
        OnRecentFile(file);
}

bool TProjectFiles::SaveBackup()
{
    // Not entered into the recent-file list and the project keeps its name.
    const std::string file = DataFolder() + kBackupFileName;
    // The backup is written in full project format; the modified mark stays, since this is not the
    // project's file.
    try {
        writeFile(file, false);
    } catch (const ProjectFileError& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

void TProjectFiles::SaveCompMod(const std::string& file)
{
    // The flag must be reset on every exit, because it changes how every later header is written
    // and read.
    CompModMode = true;
    try {
        writeFile(file, false);
    } catch (...) {
        CompModMode = false;
        throw;
    }
    CompModMode = false;
}

bool TProjectFiles::LoadCompMod(const std::string& file)
{
    // Loads without asking to save first and expects the comp-mod header; the flag is reset once
    // LoadProject returns.
    CompModMode = true;
    const bool ok = LoadProject(file, false);
    CompModMode = false;
    return ok;
}

// ---- reading ----

void TProjectFiles::ReadDocument(TReader& r, const std::string& file)
{
    // The name is set before the sections are read; the order header, objects, root design,
    // z-order, project section matches WriteDocument.
    const int version = ReadHeader(r);
    SetProjectName(file);
    root_.LoadObjects(r, version);
    TDesign* root = panel_.RootDesign();
    root->ReadDesign(r, version);
    root->RestoreZOrder();
    panel_.ReadProjectSection(r, version);
    // In run-only mode the application takes the loaded panel's title as its name.
    if (Program().RunOnly)
        qApp->setApplicationName(panel_.windowTitle());
    root_.SelectAll(false);
    root_.NormalizeWires();
}

bool TProjectFiles::LoadProject(const std::string& file, bool askSave)
{
    // Declining or cancelling the save question stops the load before anything changes.
    if (askSave && !QuerySave())
        return false;

    // Everything that can be checked before the project is touched is.
    TStream s(true);
    try {
        // A file that cannot be read is reported as not openable; a file with a bad header is
        // reported as damaged.
        s = TStream::fromFile(file);
    } catch (const std::exception&) {
        MessageBox(CannotOpenText(file), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    try {
        TReader probe(s);
        ReadHeader(probe);
        // The probe consumed the header, so the stream goes back to the start for the real read.
        s.seek(0);
    } catch (const std::exception& e) {
        MessageBox(DamagedText(file, e.what()), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }

    // The project as it is, to come back to when the file turns out damaged.
    std::vector<uint8_t> snapshot;
    {
        TStream snap(true);
        TWriter w(snap);
        // The snapshot is written as a plain project so that restoreAfterFailure, which reads with
        // CompModMode off, can read it.
        const bool was = CompModMode;
        CompModMode = false;
        WriteDocument(w, false);
        CompModMode = was;
        snapshot = std::move(snap.bytes());
    }
    const std::string oldName = projectFile_;
    const std::string oldProjects = Program().ProjectsFolder;
    const CurrentDirGuard oldDir;

    // Hidden while the old project is cleared and the new one is read; both the success and the
    // failure path show it again unless in run-only mode.
    panel_.hide();
    QFileInfo info(QString::fromStdString(file));
    const std::string folder = info.absolutePath().toStdString();
    // The absolute path becomes the project name, so the recent-file list gets it rather than the
    // name as given.
    const std::string full = info.absoluteFilePath().toStdString();
    // Relative data-file names of components resolve against the project.
    QDir::setCurrent(QString::fromStdString(folder));
    // Clearing also resets the modified baseline to the empty project.
    ClearProject();
    Program().ProjectsFolder = folder;
    try {
        TReader r(s);
        ReadDocument(r, full);
    } catch (const std::exception& e) {
        // The old project, its name, its projects folder and the current directory all come back
        // before the message is shown.
        restoreAfterFailure(snapshot, oldName, oldProjects, oldDir.dir.toStdString());
        if (!Program().RunOnly)
            panel_.show();
        MessageBox(DamagedText(file, e.what()), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    if (OnRecentFile && !Program().RunOnly && Upper(Extension(file)) == ".PRJ")
        OnRecentFile(projectFile_);
    if (OnProjectReplaced)
        OnProjectReplaced();
    if (!Program().RunOnly) {
        panel_.show();
        if (TDesign* d = panel_.CurrentDesign())
            d->RefreshTransparency();
    }
    // Taken once the panel shows: showing settles the colours it follows.
    MarkUnmodified();
    return true;
}

// Reads the snapshot back under the old name with CompModMode off, then restores the caller's
// mode.
void TProjectFiles::restoreAfterFailure(const std::vector<uint8_t>& snapshot, const std::string& name,
                                        const std::string& projectsFolder, const std::string& cwd)
{
    const bool was = CompModMode;
    CompModMode = false;
    ClearProject();
    try {
        TStream s(snapshot, true);
        TReader r(s);
        ReadDocument(r, name);
    } catch (const std::exception&) {
        // The program's own bytes of a moment ago; should they not read,
        // an empty project is the safe state.
        ClearProject();
    }
    CompModMode = was;
    SetProjectName(name);
    Program().ProjectsFolder = projectsFolder;
    QDir::setCurrent(QString::fromStdString(cwd));
    if (OnProjectReplaced)
        OnProjectReplaced();
    // The project is back as it was, and so is its distance from the last save.
    CheckModified();
}

// ---- names ----

void TProjectFiles::SetProjectName(const std::string& file)
{
    // Both this object and the panel window keep the name; the title callback fires even when the
    // name is unchanged.
    projectFile_ = file;
    panel_.ProjectFileName = file;
    if (OnTitleChanged)
        OnTitleChanged(WindowTitle());
}

std::string TProjectFiles::WindowTitle() const
{
    // E.g. a modified project "Demo.PRJ" gives "*", then the edition title, then " - [demo.prj]".
    // The name is lowercased for display only, and the star never shows in run-only mode.
    std::string t = kEditionTitle;
    if (!projectFile_.empty())
        t += " - [" + Lower(projectFile_) + "]";
    if (modified_ && !Program().RunOnly)
        t = "*" + t;
    return t;
}

// ---- commands ----

bool TProjectFiles::QuerySave()
{
    // Run-only mode never asks.
    if (Program().RunOnly)
        return true;
    // Panels and decorations are edits too, even without circuit objects.
    if (root_.Objects.empty() && panel_.RootDesign()->ElementList.empty())
        return true;
    // An unchanged project passes without a question.
    if (!CheckModified())
        return true;
    const int answer = MessageBox(ByLanguage("Möchten Sie die aktuelle Schaltung speichern?", "Save changes?",
                                     "Sauvegarder modifications ?"),
                                  "Velmarok", MB_YESNOCANCEL, MB_ICONQUESTION);
    // Cancel stops the caller, Yes passes on whether the save succeeded, and No goes on without
    // saving.
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return Save();
    return true;
}

bool TProjectFiles::Save()
{
    // Refused while the program is running, before any file is touched.
    if (Program().Running)
        return false;
    // A project without a name takes the Save As path, which asks for the file.
    if (projectFile_.empty())
        return SaveAs();
    try {
        SaveProject(projectFile_);
    } catch (const ProjectFileError& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

bool TProjectFiles::SaveAs()
{
    if (Program().Running)
        return false;
    // A missing chooser or an empty answer counts as cancelled.
    const std::string file = OnChooseSaveFile ? OnChooseSaveFile() : std::string();
    if (file.empty())
        return false;
    try {
        SaveProject(file);
    } catch (const ProjectFileError& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    // Updated only after a successful save.
    Program().ProjectsFolder = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
    // The project is saved; settings and retained states that cannot be
    // written are said and lost alone.
    SavePanelSettingsAndStates(&panel_, root_, file);
    return true;
}

void TProjectFiles::ClearProject()
{
    TDesign* root = panel_.RootDesign();
    // Done's destructor clears the flag on every exit, including an exception.
    PanelGlobals().Clearing = true;
    struct Done {
        ~Done() { PanelGlobals().Clearing = false; }
    } done;
    panel_.ShowDesign(root);
    // Once for all, not per element as each goes.
    root->Unselect(-1);
    // Whatever sheet was being edited is dropped, and currentSheet falls back to the root.
    CurrentSheet = nullptr;
    // One batch: each deletion hands the component to the panel window,
    // which frees its element or its macro panel. The view is drawn anew
    // once afterwards, not asked for each part's place as it is selected.
    {
        struct Quiet {
            TPlatine& sheet;
            // saved is declared after sheet, so sheet is bound before saved's initialiser takes
            // the handler out; the destructor puts the handler back and asks for one repaint.
            decltype(TPlatine::OnInvalidate) saved = std::exchange(sheet.OnInvalidate, nullptr);
            ~Quiet()
            {
                sheet.OnInvalidate = std::move(saved);
                if (sheet.OnRepaint)
                    sheet.OnRepaint(sheet);
            }
        } quiet{root_};
        // Everything goes in one batch, without selecting each part first.
        std::vector<TBauteil*> all;
        // Raw pointers are gathered for a single DeleteObjects call instead of one deletion per
        // object.
        all.reserve(root_.Objects.size());
        for (auto& o : root_.Objects)
            all.push_back(o.get());
        const bool was = root_.Destroying;
        // Destroying is set only for the batch and then restored to its earlier value.
        root_.Destroying = true;
        root_.DeleteObjects(all);
        root_.Destroying = was;
        root_.SetSheetName(root_.Name);
        root_.CreateDdeItems();
        if (root_.OnSelectionChanged)
            root_.OnSelectionChanged(root_);
    }
    // The panel's elements are cleared after the components, once the deletions have handed theirs
    // over.
    panel_.ClearElements();

    const std::string title = ByLanguage("Frontplatte", "Front panel", "Panneau de contrôle");
    TPanelWindowOptions& o = panel_.Opt;
    o.Title = title;
    root->ElementName = title;
    PanelGlobals().RootPanelName = title;
    {
        QTabBar* tabs = panel_.TabControl1;
        // Blocks the tab bar's signals while tabs are removed and the default tab is added, so no
        // handler reacts to the states in between.
        const QSignalBlocker block(tabs);
        while (tabs->count())
            tabs->removeTab(0);
        tabs->addTab(QString::fromStdString(TFrontplatte::DefaultPanelCaption(1)));
        tabs->setCurrentIndex(0);
    }
    // Defaults for a new project's window options.
    o.DlgBtn = o.OpenBtn = o.SaveBtn = true;
    o.HelpBtn = false;
    o.ToolTitel = false;
    o.Skalierbar = false;
    o.AutoSave = true;
    o.HelpFile.clear();
    panel_.SetRunMode(false);
    panel_.LastSettingsFile.clear();
    // The panel colour and the root design's colours are set to one value, and the design follows
    // the panel's colour from then on.
    PanelGlobals().PanelColor = 14215660;
    root->BorderWidth = 0;
    root->BevelWidth = 1;
    root->BevelInner = bvNone;
    root->BevelOuter = bvNone;
    root->Color = 14215660;
    root->SetHintergrundFarbe(14215660);
    root->ColorFollowsPanel = true;
    root->BackgroundFollowsPanel = true;
    root->setEnabled(true);
    panel_.ApplyPanelColor();
    if (panel_.NewToolPanel)
        panel_.NewToolPanel->setVisible(true);
    // The name is emptied before the window options are applied.
    SetProjectName({});
    panel_.ApplyWindowOptions();
    panel_.ShowDesign(root);
    panel_.SetPublishMode(0);
    panel_.Web.PublishMode = 0;
    if (OnProjectReplaced)
        OnProjectReplaced();
    // The empty project becomes the new baseline, so it counts as unmodified.
    MarkUnmodified();
}

bool TProjectFiles::SaveAsMacro(const std::string& file, const std::string& tabText)
{
    const std::string caption = std::string(ByLanguage("Als Makro speichern (", "Save as macro (", "Sauvegarder comme une macro (")) +
                                tabText + ")";
    // A macro needs macro pins on the sheet being saved.
    if (currentSheet().MacroPins().empty()) {
        MessageBox(ByLanguage("Diese Schaltung hat keine Pins für Makros definiert.\rWechseln Sie evt. in das Innenleben eines "
                      "Makros\rum dieses zu ändern und zu speichern.",
                      "Missing macro pins!\rActivate a macro circuit or add macro pins\rbefore saving as macro.",
                      "Aucune broche macro n´est présente !\rActivez un circuit macro ou ajoutez des broches "
                      "macro\ravant de sauvegarder comme une macro."),
                   caption, MB_OK, MB_ICONINFORMATION);
        return false;
    }
    const bool macroShown = panel_.CurrentDesign() != panel_.RootDesign();
    // While the root design is shown, the project may have only one front panel tab.
    if (!macroShown && panel_.TabControl1->count() >= 2) {
        MessageBox(ByLanguage("Diese Schaltung verwendet mehr als eine Frontplatte.\rDies ist für Makros nicht erlaubt. Setzen "
                      "Sie alle Bedienungs-\relemente des Makros nur auf eine Frontplatte.",
                      "This circuit contains more than one front panel.\rMove all macro controls to a single front "
                      "panel\rbefore saving as macro.",
                      "Ce circuit dispose de plusieurs panneaux de contrôle.\rDéplacez toutes les commandes de macro "
                      "sur un seul panneau de contrôle\ravant de sauvegarder comme une macro."),
                   caption, MB_OK, MB_ICONINFORMATION);
        return false;
    }
    try {
        // Written as a macro only when the name ends in .MAK; otherwise SaveProject treats it as a
        // project.
        SaveProject(file);
    } catch (const ProjectFileError& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

void TProjectFiles::readMacroContent(TMakro& m, TReader& r, int version, TPlatine& parent)
{
    // The macro gets a design under the parent's designer, placed on the root's active front
    // panel.
    TDesign* d = panel_.Binding().EnsureMacroDesign(m, &parent);
    d->SetFrontplattenNR(panel_.RootDesign()->AktiveFrontplatte);
    TPlatine& inner = m.EnsureSheet(parent);
    // Objects before design, the order in which WriteDocument writes a macro file.
    inner.LoadObjects(r, version);
    d->ReadDesign(r, version);
    const TRect b = d->ElementsBounds();
    // Sized to its elements plus 12 pixels in each direction.
    d->resize(b.width() + 12, b.height() + 12);
    d->RestoreZOrder();
    inner.NormalizeWires();
    inner.UpdateOwnerMacroPins();
    // A design holding only designers stays hidden.
    d->SetisVisible(!d->HasOnlyDesigners());
}

TMakro* TProjectFiles::ImportMacroFile(const std::string& file, TPlatine& sheet)
{
    TStream s(true);
    try {
        s = TStream::fromFile(file);
    } catch (const std::exception&) {
        MessageBox(CannotOpenText(file), "Velmarok", MB_OK, MB_ICONERROR);
        return nullptr;
    }
    TReader r(s);
    TMakro* m = nullptr;
    try {
        // Reading stops after the macro's design; the project section that ends a macro file is
        // not read.
        const int version = ReadHeader(r);
        auto obj = CreateObjectByName("TMakro");
        // A registry that cannot make a TMakro is reported the same way as a damaged file.
        if (!obj || !dynamic_cast<TMakro*>(obj.get()))
            throw ProjectFileError("TMakro");
        m = static_cast<TMakro*>(&sheet.AddObject(std::move(obj)));
        // Named after the file without its last suffix: "filter.v2.mak" gives "filter.v2".
        m->SetName(QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString());
        readMacroContent(*m, r, version, sheet);
    } catch (const std::exception& e) {
        // The half-read macro goes with its panel; the sheet is as before.
        if (m)
            sheet.DeleteObject(m);
        MessageBox(NoMacroText(file, e.what()), "Velmarok", MB_OK, MB_ICONERROR);
        return nullptr;
    }
    // Only the new macro stays selected.
    sheet.SelectAll(false);
    sheet.SelectObject(m, true);
    panel_.RootDesign()->RefreshTransparency();
    return m;
}

} // namespace vk
