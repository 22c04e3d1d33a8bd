// The stand-alone compilation: the project becomes a program folder that
// runs it without the editor (a copy of the program under a new name, which
// starts it in run-only mode, "comp.mod", the settings files, the hardware
// assignment and every file the components and panel elements name).
#include "app/Dlg_Compiler.h"
#include "app/StandAloneLibraries.h"
#include "app/Frontpl.h"
#include "app/HardwareSettings.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/WebLink.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "hardware/ports/IO_Meilhaus_8254_Counter.h"
#include "hardware/framework/BT_Hardware.h"
#include "panel/base/FP_Designer.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

namespace vk {

namespace {

// Returns a lowercased copy. Each char goes through unsigned char first, because std::tolower on a
// negative char value is undefined. The status lines use it for target file names.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Ensures exactly one trailing '/' is present. "out" becomes "out/", "out/" stays as is, and an
// empty string becomes "/".
std::string withSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// Accepts both '/' and '\\' as separators, so "a\\b/c.txt" yields "c.txt". A path with no
// separator is returned whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// On this system "NAME.DLL" is "NAME.so" beside the program. Kernel drivers,
// the Windows helpers and the files of devices reached otherwise here (the
// UIO88 through the USB layer, the K8000 through port access, the Wasco
// library's 64-bit twin) are left out: a copy of a file no driver loads
// would only fail the build.
const std::map<std::string, std::vector<const char*>>& StandAloneLibraries()
{
    // Function-local static, built once on first use and shared by every later call. Keys are
    // interface class names as ClassName() returns them; values are library base names, and many
    // interfaces share one library.
    static const std::map<std::string, std::vector<const char*>> files = {
        {"TRoboInterface", {"FTLib"}},
        {"TK8055", {"K8055D"}},
        {"TDEDITEC_ReadDI", {"delib"}}, {"TDEDITEC_WriteDO", {"delib"}}, {"TDEDITEC_WriteDA", {"delib"}},
        {"TDEDITEC_ReadAD", {"delib"}}, {"TDEDITEC_Timeout", {"delib"}}, {"TDEDITEC_SpecialCmd", {"delib"}},
        {"TDEDITEC_GetCounter", {"delib"}}, {"TQuancom_USBREL8", {"QLIB32"}}, {"TQuancom_ReadDI", {"QLIB32"}},
        {"TQuancom_WriteDO", {"QLIB32"}}, {"TQuancom_WriteDA", {"QLIB32"}}, {"TQuancom_ReadAD", {"QLIB32"}},
        {"TQuancom_SpecialFunc", {"QLIB32"}},
        {"TK8061", {"K8061"}},
        {"TEasyBus", {"B32E.drv"}},
        {"TETDL_ReadDI", {"ETDL"}}, {"TETDL_WriteDO", {"ETDL"}}, {"TETDL_ReadAI", {"ETDL"}},
        {"THT_USB_32In32Out", {"USB32IO"}},
        {"THT_USB_8841", {"USB8IOADD"}},
        {"TWarrior", {"iowkit"}},
        {"TWarrior56", {"iowkit"}},
        {"THT_USB_REL", {"USB8IO"}},
        {"TWasco", {"Wasco"}},
        {"TME630", {"ME630"}},
        {"TME94", {"ME9x_32"}},
        {"TME95", {"ME9x_32"}},
        {"TME96", {"ME9x_32"}},
        {"TME1400", {"ME1400"}},
        {"TME8100", {"ME8100"}},
        {"TME1000", {"ME1000"}},
        {"TME4600", {"ME4000"}},
        {"TBMC_LIBADX", {"LIBADX"}},
        {"TBMC_AD25A", {"LIBADX"}},
        {"TBMCMEMPIO", {"MEMPIO"}},
        {"TBMCUSBPIO", {"MEMPIO"}},
        {"TBMCMEMADFO", {"MEMADFO"}},
        {"TBMCMEMADDA", {"MEMADDA"}},
        {"TBMC_USB_AD12", {"MEMADDA"}},
        {"TBMC_PC20", {"PC20"}},
        {"TAD16f", {"LIBADX"}},
        {"TVoltcraft_AD_USB3", {"ADUSB3"}},
        {"TVoltcraft_AD_USB4", {"ADUSB4"}},
        {"TLabJack_U12", {"LJACKUWX"}},
        {"TPhidgets_IFK", {"phidget21"}},
        {"TPhidgets_TEMP", {"phidget21"}},
        {"TPhidgets_ACCEL", {"phidget21"}},
        {"TPhidgets_Encoder", {"phidget21"}},
        {"TPhidgets_Servo", {"phidget21"}},
        {"TPhidgets_AdvancedServo", {"phidget21"}},
        {"TPhidgets_Spatial", {"phidget21"}},
        {"TPhidgets_Motor", {"phidget21"}},
        {"TPMD_31xx", {"cbw32"}},
        {"TULInterface", {"cbw32"}},
        {"TPMD1008", {"cbw32"}},
        {"TPMD1208LS", {"cbw32"}},
        {"TPMD1208FS", {"cbw32"}},
        {"TPMD1408FS", {"cbw32"}},
        {"TPMD1608", {"cbw32"}},
        {"TPMD1024", {"cbw32"}},
        {"TPMD_Temp", {"cbw32"}},
        {"TPMD_RL5201", {"cbw32"}},
        {"TPMD_RL5203", {"cbw32"}},
        {"TPMD_RLTempAI", {"cbw32"}},
        {"TLabJack_UE9", {"LabJackUD"}},
        {"TLabJack_UE9_Timer_Counter", {"LabJackUD"}},
        {"TLabJack_U3", {"LabJackUD"}},
        {"TLabJack_U6", {"LabJackUD"}},
        {"TOpenLayer_AD", {"Oldaapi32"}},
        {"TOpenLayer_DA", {"Oldaapi32"}},
        {"TOpenLayer_DIN", {"Oldaapi32"}},
        {"TOpenLayer_DOUT", {"Oldaapi32"}},
        {"TOpenLayer_CT", {"Oldaapi32"}},
        {"TIDSInterface", {"meIDSmain"}},
        {"TCH341A", {"CH341DLL"}},
        {"TUSBKAP9", {"UKAP9DLL"}},
        {"TSORVEK_DAC", {"CH341DLL"}},
        {"TSORVEK_ADC", {"CH341DLL"}},
        {"TSORVEK_ADC_PT100", {"CH341DLL"}},
        {"TSORVEK_TQB", {"CH341DLL"}},
    };
    // Returns a reference to the static, so callers never copy the table.
    return files;
}

namespace {

// The vendor libraries of one interface: an 8254 counter's come with its card.
std::vector<const char*> vendorFilesOf(const TIOInterface& itf)
{
    // An 8254 counter is matched before the name lookup because its library depends on CardKind.
    // For example, CardKind 1 gives "ME4000"; any value outside 0..2 gives no file at all.
    if (auto* counter = dynamic_cast<const TME8254*>(&itf)) {
        static const char* const kCardLibrary[] = {"ME1400", "ME4000", "ME8100"};
        if (counter->CardKind >= 0 && counter->CardKind < 3)
            return {kCardLibrary[counter->CardKind]};
        return {};
    }
    // Class names absent from the table yield an empty list, so those interfaces add nothing to
    // the build.
    const auto it = StandAloneLibraries().find(std::string(itf.ClassName()));
    return it != StandAloneLibraries().end() ? it->second : std::vector<const char*>{};
}

// The local web server's program file, where a program looks for it.
constexpr const char* kWebServerFileName = "VKWebServer";

// Adds execute bits for owner, group and others on top of the existing permissions. The result of
// setPermissions is not checked.
void makeExecutable(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// The marker appended to a status line when a step fails, in the current language.
std::string errorText()
{
    return ByLanguage("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***");
}

// Strips only the last extension and uppercases the rest. "/p/My.Proj.vkp" gives "MY.PROJ". A name
// whose only dot is its first character keeps that dot, and an empty path gives an empty name.
std::string projectBaseName(const std::string& projectFile)
{
    if (projectFile.empty())
        return {};
    std::string name = fileNameOf(projectFile);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

} // namespace

// ---- the build, with its status lines ----

class TStandAloneBuild {
public:
    // Holds references only, so the form and dialog must outlive the build object.
    TStandAloneBuild(TForm1& form, TCompiler& dlg) : form_(form), dlg_(dlg) {}

    // The status line is written before the copy, and processEvents lets it appear while a long
    // copy runs on the UI thread. Every outcome, including a refused name clash, sets failed_ and
    // ends the line with the error marker.
    bool CopyFileLogged(const std::string& source, const std::string& target)
    {
        dlg_.AddStatus(lower(fileNameOf(target)) + " ... ");
        QCoreApplication::processEvents();
        bool ok = false;
        // One target name, two different files: the second must not
        // overwrite the first.
        const auto taken = copied_.find(target);
        // Comparing canonical paths lets two spellings of one source (via "..", or a symlink)
        // count as the same file. Copying it again to the same target is then allowed.
        const std::string canonical = QFileInfo(QString::fromStdString(source)).canonicalFilePath().toStdString();
        // The target was already written from a different source. It is refused and reported, and
        // the first file stays in place.
        if (taken != copied_.end() && taken->second != canonical) {
            ok = false;
        } else if (!source.empty() && QFileInfo(QString::fromStdString(source)).isFile()) {
            std::error_code ec;
            // overwrite_existing replaces files left by an earlier compilation into the same
            // folder, which CheckTargetFolder warned about.
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
            ok = !ec;
            if (ok) {
                // Stamps the copy with the current time. The result was already taken from the
                // copy, so this step does not change ok.
                std::filesystem::last_write_time(target, std::filesystem::file_time_type::clock::now(), ec);
                // Only successful copies are recorded, so a failed attempt does not block a later
                // copy to that name.
                copied_[target] = canonical;
            }
        }
        dlg_.AppendStatus(ok ? "OK" : errorText());
        // Sticky: once any step fails, Failed() stays true for the whole build.
        failed_ |= !ok;
        return ok;
    }

    // A macro adds no files of its own. Its inner sheet is walked recursively instead, and every
    // file from any depth lands flat in the one folder under its bare file name.
    void CopyComponentFiles(const TPlatine& sheet, const std::string& folder)
    {
        for (const auto& o : sheet.Objects) {
            if (auto* m = dynamic_cast<const TMakro*>(o.get())) {
                if (m->OwnSheet())
                    CopyComponentFiles(*m->OwnSheet(), folder);
                continue;
            }
            std::vector<std::string> files;
            o->StandAloneFiles(files);
            for (const std::string& f : files)
                CopyFileLogged(f, folder + fileNameOf(f));
            if (auto* hw = dynamic_cast<const TBTHardware*>(o.get()); hw && hw->Interface)
                for (const char* lib : vendorFilesOf(*hw->Interface)) {
                    // A name with its own extension ("B32E.drv") is the file's name.
                    const std::string file = std::string(lib) + (std::strchr(lib, '.') ? "" : ".so");
                    // Vendor libraries are taken from the running program's folder. "delib"
                    // becomes "delib.so", while "B32E.drv" is copied unchanged.
                    CopyFileLogged(ProgramFolder() + file, folder + file);
                }
        }
    }

    // Nested designs are only recursed into; StandAloneFiles is asked only of the non-design
    // elements.
    void CopyDesignFiles(const TDesign& design, const std::string& folder)
    {
        for (const auto& e : design.ElementList) {
            if (auto* d = dynamic_cast<const TDesign*>(e.get())) {
                CopyDesignFiles(*d, folder);
                continue;
            }
            std::vector<std::string> files;
            e->StandAloneFiles(files);
            for (const std::string& f : files)
                CopyFileLogged(f, folder + fileNameOf(f));
        }
    }

    // Returns false when the program could not be made at all.
    bool Build(const std::string& programPath)
    {
        // The folder is everything up to and including the last '/'. Compile always passes a path
        // with a slash, so this is its target folder.
        const std::string folder = programPath.substr(0, programPath.find_last_of('/') + 1);
        // The running program itself is copied under the chosen name. A failure here later makes
        // Build return false, so nothing is started.
        const bool programOk = CopyFileLogged(form_.ProgramFile, programPath);
        if (programOk)
            makeExecutable(programPath);
        // The language file beside the program, the colour and speed files
        // where the program keeps its settings; each when it exists.
        const std::string language = FindFileNoCase(ProgramFolder(), "Sprache.ini");
        // The language file is optional; a missing one is skipped without a status line.
        if (!language.empty())
            CopyFileLogged(language, folder + "Sprache.ini");
        // Each settings file is looked up, case-insensitively, in the folder SettingsFile gives
        // for it. It lands in the Settings subfolder that Compile created.
        for (const char* f : {"Settings/Colors.dat", "Settings/Speed.ini"}) {
            const std::string settings = SettingsFile(f);
            const std::string found =
                FindFileNoCase(settings.substr(0, settings.find_last_of('/') + 1), fileNameOf(f));
            if (!found.empty())
                CopyFileLogged(found, folder + f);
        }

        // An exception from SaveCompMod is shown, marks the step failed, and lets the build go on
        // so the remaining files are still copied.
        bool moduleOk = false;
        dlg_.AddStatus(std::string(kCompModFileName) + " ... ");
        try {
            if (TProjectFiles* files = form_.Files())
                files->SaveCompMod(folder + kCompModFileName);
            moduleOk = true;
        } catch (const std::exception& e) {
            MessageBox(e.what(), "Compiler", MB_OK, MB_ICONERROR);
        }
        dlg_.AppendStatus(moduleOk ? "OK" : errorText());
        failed_ |= !moduleOk;

        // Component files come first, then panel design files, then the panel's help and icon
        // files.
        CopyComponentFiles(form_.RootSheet(), folder);
        TFrontplatte* panel = form_.PanelWindow();
        if (form_.RootDesign())
            CopyDesignFiles(*form_.RootDesign(), folder);
        if (panel) {
            // Help and icon files that are unset or missing are skipped silently rather than
            // logged as errors.
            for (const std::string& f : {panel->Opt.HelpFile, panel->Opt.IconFile})
                if (!f.empty() && QFileInfo(QString::fromStdString(f)).isFile())
                    CopyFileLogged(f, folder + fileNameOf(f));
            // A panel that publishes to browsers needs the local web server,
            // which a program starts from its own folder only.
            if (panel->Web.PublishMode != 0 &&
                CopyFileLogged(panel->WebLink().ServerProgram, folder + kWebServerFileName))
                makeExecutable(folder + kWebServerFileName);
        }

        // The status text is lowercase while the file written is "Settings/HARDWARE.INI".
        dlg_.AddStatus("settings/hardware.ini ... ");
        bool iniOk = false;
        try {
            // Any earlier file is removed first, so the new one starts empty before
            // WriteHardwareSettings fills it. UpdateFile then writes it to disk.
            const std::string ini = folder + "Settings/HARDWARE.INI";
            std::error_code ec;
            std::filesystem::remove(ini, ec);
            TIniFile file(ini);
            WriteHardwareSettings(form_.RootSheet(), file);
            file.UpdateFile();
            iniOk = true;
        } catch (const std::exception& e) {
            MessageBox(e.what(), "Compiler", MB_OK, MB_ICONERROR);
        }
        dlg_.AppendStatus(iniOk ? "OK" : errorText());
        failed_ |= !iniOk;

        // This runs after SaveCompMod has written comp.mod, and that file is its target. The panel
        // is put in run mode only for the save, and the design shown before is restored
        // afterwards.
        if (panel && panel->Opt.AutoSave) {
            TDesign* shown = panel->CurrentDesign();
            panel->SetRunMode(true);
            panel->SaveDefaultSettings(folder + kCompModFileName);
            panel->SetRunMode(false);
            panel->ShowDesign(shown);
        }
        // Only the program copy and comp.mod decide the result. Other failures show up through
        // Failed() alone, so a program can still be started after them.
        return programOk && moduleOk;
    }

    bool Failed() const { return failed_; }

private:
    TForm1& form_;
    TCompiler& dlg_;
    // Maps each target path written in this build to the canonical path of its source.
    std::map<std::string, std::string> copied_;
    // True once any logged step has failed.
    bool failed_ = false;
};

// ---- the main window's side ----

bool TForm1::CheckTargetFolder(const std::string& folder)
{
    // An existing folder needs a yes from the user before its files are overwritten. A missing
    // folder is created along with any missing parents, and a failure is reported with false
    // returned.
    const QString dir = QString::fromStdString(folder);
    if (QFileInfo(dir).isDir())
        return MessageBox(ByLanguage("Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden "
                                     "überschrieben.\rMöchten Sie das Projekt trotzdem compilieren?",
                                     "The destination directory already exists! Existing files will be "
                                     "overwritten.\rContinue compilation?",
                                     "Le dossier de destination existe déjà ! Les fichiers existants seront "
                                     "écrasés.\rContinuer la compilation?"),
                          "Compiler", MB_YESNO, MB_ICONQUESTION) == IDYES;
    if (QDir().mkpath(dir))
        return true;
    MessageBox(ByLanguage("Zielverzeichnis konnte nicht angelegt werden.", "Error in creation of destination directory.",
                          "Erreur dans la création du dossier de destination."),
               ByLanguage("Compiler", "Compiler", "Compilateur"), MB_OK, MB_ICONERROR);
    return false;
}

void TForm1::Compile(TCompiler& dlg, bool start)
{
    // Each run starts with an empty status list, so the lines shown belong to this compilation
    // only.
    dlg.StatusLines->clear();
    // withSlash ensures the typed folder ends in '/', so the subfolder and file names below can be
    // appended directly.
    const std::string path = withSlash(dlg.CompilePath->text().toStdString());
    if (!CheckTargetFolder(path)) {
        dlg.AddStatus(path + ByLanguage(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***",
                                        " ... *** NON CREE ***"));
        return;
    }
    dlg.AddStatus(path + " ... OK");
    // Results are not checked. A missing Settings folder would surface later as failed copies or a
    // failed hardware.ini step.
    QDir().mkpath(QString::fromStdString(path + "Settings"));
    QDir().mkpath(QString::fromStdString(path + "Data"));
    // The program path is the folder plus the name typed in FileEdit, used as entered.
    const std::string program = path + dlg.FileEdit->text().toStdString();

    // The build runs on the UI thread, so the wait cursor and an explicit repaint are the only
    // feedback besides the status lines.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Status->setText("Compilation...");
    Status->repaint();
    TStandAloneBuild build(*this, dlg);
    const bool made = build.Build(program);
    Status->setText("---");
    QApplication::restoreOverrideCursor();
    dlg.AddStatus("");
    // A build with a failed step says so instead of claiming completion.
    dlg.AddStatus(build.Failed() ? errorText() : ByLanguage("Fertig.", "Completed.", "Terminé."));
    // The program starts detached, with no arguments and the target folder as its working
    // directory. It runs only if the program copy and comp.mod succeeded.
    if (start && made)
        QProcess::startDetached(QString::fromStdString(program), {}, QString::fromStdString(path));
}

std::unique_ptr<TCompiler> TForm1::MakeCompiler()
{
    // The unique_ptr owns the dialog; the lambda below refers to it by reference, so it is valid
    // only while this object lives.
    auto made = std::make_unique<TCompiler>(this);
    TCompiler& dlg = *made;
    // Without project files the base name is empty. The folder then ends in "Compilation_" and the
    // file name defaults to "compilation".
    const std::string base = projectBaseName(files_ ? files_->ProjectFileName() : std::string());
    dlg.FolderSuffix = "Compilation_" + base;
    // An unset projects folder is replaced permanently with the program folder, not just for this
    // dialog.
    if (Program().ProjectsFolder.empty())
        Program().ProjectsFolder = ProgramFolder();
    // The whole path is lowercased, including the projects folder. For example, project "Test.vkp"
    // gives ".../compilation_test/" and file name "test".
    dlg.CompilePath->setText(
        QString::fromStdString(withSlash(Program().ProjectsFolder) + dlg.FolderSuffix + "/").toLower());
    dlg.FileEdit->setText(base.empty() ? QStringLiteral("compilation") : QString::fromStdString(base).toLower());
    dlg.OnCompile = [this, &dlg](bool start) { Compile(dlg, start); };
    return made;
}

// Does nothing in run-only mode or while editing is locked. Otherwise the dialog lives only until
// its modal run returns.
void TForm1::CompilierenClick()
{
    if (Program().RunOnly || editingLocked_)
        return;
    std::unique_ptr<TCompiler> dlg = MakeCompiler();
    DlgRunModal(*dlg);
}

} // namespace vk
