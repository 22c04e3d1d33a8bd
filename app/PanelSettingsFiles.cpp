// The front-panel window's settings files (the elements' states and the
// window's options, saved and loaded by the user or beside the project) and
// its options dialog.
#include "app/Frontpl.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

namespace vk {

namespace {

const char* const kSection = kPanelSettingsSection;
// This prefix is handed to the root element's SaveState, LoadState and IsNamed to name its
// sections.
const char* const kStatePrefix = "MainModul";

std::string ProjectBase(const std::string& file)
{
    return TDesign::ProjectBaseName(file);
}

// "Einstellungen (*.EST)|*.EST" and its translations, as a file-dialog filter.
QString SettingsFilter()
{
    return QString::fromUtf8(ByLanguage("Einstellungen (*.EST)", "Settings (*.EST)", "Réglages (*.EST)"));
}

} // namespace

void TFrontplatte::useFileDialogs()
{
    // Opens at the proposed name and adds the EST suffix when none is typed. A cancelled dialog
    // gives an empty string, which SaveBtnClick treats as no choice.
    OnChooseSaveFile = [this](const std::string& proposed) {
        QFileDialog dlg(this, QString(), QString::fromStdString(ToLocalPath(proposed)), SettingsFilter());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("EST");
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            return dlg.selectedFiles().front().toStdString();
        return std::string();
    };
    // Cancelling returns an empty path, which OpenBtnClick ignores.
    OnChooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), SettingsFilter()).toStdString();
    };
}

// ---------------------------------------------------------------------------
// Settings files

std::string TFrontplatte::DefaultSettingsFile(const std::string& projectFile)
{
    // The default file lies beside the project and takes the project's base name plus
    // _Default.set. With no project, the name is derived from UNSAVED.PRJ in the data folder.
    const std::string prj = projectFile.empty() ? DataFolder() + "UNSAVED.PRJ" : projectFile;
    return ExtractFilePath(prj) + ProjectBase(prj) + "_Default.set";
}

void TFrontplatte::WriteOptions(TIniFile& ini)
{
    WriteSettings(ini, Frame());
}

void TFrontplatte::ReadOptions(TIniFile& ini)
{
    // Works on a copy of the frame. From it, only the colour and (unless the geometry is kept) the
    // place and state reach the window.
    TPanelFrame f = Frame();
    // When the panel geometry is kept, the place, the window state and the FullScreen option are
    // not read at all.
    ReadSettings(ini, f, !KeepPanelGeometry());
    SetIcon(Opt.IconFile);
    PanelGlobals().PanelColor = f.Color;
    ApplyPanelColor();
    HintBtn->setChecked(Opt.ShowHint);
    if (!KeepPanelGeometry()) {
        // The stored place is bounded against the screen size before it is used, so a place saved
        // on a larger screen is clipped by BoundPanelGeometry.
        const QRect g = BoundPanelGeometry(f.Left, f.Top, f.Width, f.Height, screenSize());
        const int l = g.left(), t = g.top(), w = g.width(), h = g.height();
        const int state = f.WindowState;
        // In full screen, NormalBounds keeps its previous value.
        if (!Opt.FullScreen)
            NormalBounds = {l, t, l + w, t + h};
        // The window is set to state 0 first so that resize and move act on the normal window; the
        // saved state is restored afterwards.
        SetWindowStateCode(0);
        // Left and Top are the frame's place (as x() and y() give them back),
        // so the title bar stays where it was saved.
        resize(w, h);
        move(l, t);
        SetWindowStateCode(state);
    }
    // Called with the current mode once every option has been set.
    SetRunMode(runMode_);
}

void TFrontplatte::SaveSettingsFile(const std::string& file)
{
    {
        TIniFile ini(file);
        // Every section is erased first, so the file ends up holding only the Project key, the
        // options and the current element states.
        for (const auto& s : ini.ReadSections())
            ini.EraseSection(s);
        // LoadSettingsFile accepts only files that contain this key.
        ini.WriteString(kSection, "Project", ProjectBase(ProjectFileName));
        WriteOptions(ini);
        root_->SaveState(ini, kStatePrefix);
        try {
            // A write failure is shown to the user and goes no further.
            ini.UpdateFile();
        } catch (const std::exception& e) {
            MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
        }
    }
}

void TFrontplatte::SaveBtnClick()
{
    // F2 in run mode also comes here, so a hidden button disables the key as well.
    if (!buttonShown(SaveBtn))
        return;
    // The proposal is the last file opened; otherwise it is the project's base name, or a
    // translated new-project name, with .EST added.
    std::string proposed = LastSettingsFile;
    if (proposed.empty())
        proposed = (ProjectFileName.empty() ? std::string(ByLanguage("Neues_Projekt", "New_project", "Nouveau_projet"))
                                            : ProjectBase(ProjectFileName)) +
                   ".EST";
    const std::string file = OnChooseSaveFile(proposed);
    if (!file.empty())
        SaveSettingsFile(file);
}

void TFrontplatte::OpenBtnClick()
{
    if (!buttonShown(OpenBtn))
        return;
    const std::string file = OnChooseOpenFile();
    if (file.empty())
        return;
    // Remembered as the proposed name for the next save.
    LastSettingsFile = file;
    LoadSettingsFile(file);
}

bool TFrontplatte::LoadSettingsFile(const std::string& file)
{
    TIniFile ini(file);
    // A file that failed to load, or that lacks the Project key (which then reads as the marker
    // ERROR), is rejected with a warning before anything changes.
    if (!ini.LoadError().empty() || ini.ReadString(kSection, "Project", "ERROR") == "ERROR") {
        MessageBox(ByLanguage("Diese Datei enthält keine gültigen Einstellungen!", "No valid setting found in this file!",
                      "Aucun réglage valide trouvé dans ce fichier !"),
                   windowTitle().toStdString(), MB_OK, MB_ICONWARNING);
        return false;
    }
    bool match = true;
    // Every section other than ours (compared case-insensitively) must carry the name of one of
    // the root's elements. A single foreign section counts as a mismatch.
    for (const auto& s : ini.ReadSections()) {
        if (QString::fromStdString(s).compare(kSection, Qt::CaseInsensitive) == 0)
            continue;
        if (!root_->IsNamed(kStatePrefix, s)) {
            match = false;
            break;
        }
    }
    if (match)
        match = root_->LoadState(ini, kStatePrefix, true);
    bool asked = false;
    if (!match) {
        const int answer = MessageBox(
            ByLanguage("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\rDas Laden kann zu unerwarteten "
               "Einstellungen führen.\r\rMöchten Sie die Einstellung trotzdem laden?",
               "The setting in this file does not match the project.\rUnexpected settings can occur.\r\rLoad "
               "setting file anyway?",
               "Les réglages de ce fichier ne correspondent pas à ce fichier.\rDes réglages inappropriés peuvent "
               "survenir.\r\rCharger tout de même les réglages ?"),
            ByLanguage("Warnung", "Warning", "Warning"), MB_YESNO, MB_ICONWARNING);
        // Declining returns before any options are read.
        if (answer != IDYES)
            return false;
        asked = true;
    }
    // The options are applied first, then the element states.
    ReadOptions(ini);
    root_->LoadState(ini, kStatePrefix, false);
    // Shown only after a load the user confirmed despite the mismatch.
    if (asked)
        MessageBox(ByLanguage("Bitte überprüfen Sie die Einstellungen und\rspeichern Sie die Einstellungsdatei neu ab.",
                      "Please verify all settings and \rsave the setting file again.",
                      "Vérifiez s´il vous plait tous les réglages et \rsauvegardez à nouveau le fichier des "
                      "réglages."),
                   ByLanguage("Hinweis", "Information", "Information"), MB_OK, MB_ICONINFORMATION);
    return true;
}

bool TFrontplatte::SaveDefaultSettings(const std::string& projectFile)
{
    // Unlike SaveSettingsFile, this keeps the existing sections; only the keys written here
    // change.
    TIniFile ini(DefaultSettingsFile(projectFile));
    WriteOptions(ini);
    root_->SaveState(ini, kStatePrefix);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

void TFrontplatte::WriteDefaultOptions(const std::string& projectFile)
{
    // Only the options are written; any element states already in the file remain.
    TIniFile ini(DefaultSettingsFile(projectFile));
    WriteOptions(ini);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
    }
}

void TFrontplatte::LoadDefaultSettings(const std::string& projectFile)
{
    TIniFile ini(DefaultSettingsFile(projectFile));
    // Without our section (no file yet, or a file of component states only)
    // the panel keeps the options of its project instead of falling back to
    // the defaults of missing keys.
    if (ini.SectionExists(kSection))
        ReadOptions(ini);
    // Element states are loaded even when the file has no options section.
    root_->LoadState(ini, kStatePrefix, false);
}

// ---------------------------------------------------------------------------
// Options dialog

namespace {

// Working values for the fields whose application needs more than an assignment;
// ApplyOptionsDialog moves them back.
struct OptionsCopies {
    std::string TabName;
    bool ShowHint = true;
    int ToolbarMode = 0;
    int PublishMode = 0;
};
// FillOptionsDialog and ApplyOptionsDialog share this, so each Apply must follow the Fill of the
// same dialog.
OptionsCopies g_copies;

} // namespace

void TFrontplatte::FillOptionsDialog()
{
    auto& dlg = Default_Dlg();
    auto* box = dlg.PropScrollbox;
    box->Clear();
    dlg.SetCaption(Opt.Title);
    dlg.HelpContext = 5400;
    // With no tab selected (index below 0) the name field starts empty, and Apply leaves the tab
    // texts alone.
    g_copies.TabName = TabIndex() >= 0 ? TabControl1->tabText(TabIndex()).toStdString() : std::string();
    g_copies.ShowHint = Opt.ShowHint;
    g_copies.ToolbarMode = Opt.ToolbarMode;
    g_copies.PublishMode = Web.PublishMode;
    box->AddCaption(Translate("Optionen"));
    box->AddEdit(Translate("Titel"), Opt.Title, 0, 180);
    box->AddEdit(Translate("Name"), g_copies.TabName, 0, 180);
    box->AddColor(Translate("Farbe"), PanelGlobals().PanelColor);
    box->AddFile("Icon", Opt.IconFile, 0, 180, "Icons (*.ico)|*.ico", ".ICO");
    box->AddCheck(Translate("Letzte Einstellung merken"), Opt.AutoSave);
    box->AddCheck(Translate("Kleine Titelzeile"), Opt.ToolTitel);
    box->AddCheck(Translate("Hinweistexte anzeigen"), g_copies.ShowHint);
    box->AddCaption(Translate("Laufzeit-Optionen"));
    box->AddCombo(Translate("Werkzeugleiste"), g_copies.ToolbarMode,
                  {Translate("Offen"), "Auto", Translate("Geschlossen")}, 180);
    box->AddCheck(Translate("Einstellungen laden"), Opt.OpenBtn);
    box->AddCheck(Translate("Einstellungen speichern"), Opt.SaveBtn);
    const std::string cfg = Translate("Konfiguration") + ": ";
    // The panel-configuration button option is offered only in design mode, and not in run-only
    // programs.
    if (!runMode_ && !Program().RunOnly)
        box->AddCheck(cfg + Translate("Frontplatte"), Opt.DlgBtn);
    box->AddCheck(cfg + Translate("Anwendung"), Opt.InternalBtn);
    box->AddCheck(cfg + Translate("Hardware"), Opt.HWBtn);
    box->AddCheck(Translate("Hinweistexte ein-/ausschaltbar"), Opt.HintBtn);
    box->AddCheck(Translate("Drucken"), Opt.PrintBtn);
    box->AddCheck(Translate("Zwischenablage"), Opt.CopyBtn);
    box->AddCheck(Translate("Hilfe"), Opt.HelpBtn);
    box->AddFile(Translate("Datei") + " [" + Translate("Hilfe") + "]", Opt.HelpFile, 0, 180,
                 ByLanguage("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
                    "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|Acrobat-Dateien (*.PDF)|*.PDF|Alle "
                    "Dateien (*.*)|*.*",
                    "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|Word documents "
                    "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|Acrobat files (*.PDF)|*.PDF|All files "
                    "(*.*)|*.*",
                    "Fichiers d´aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|Documents "
                    "Word (*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|Fichiers Acrobat "
                    "(*.PDF)|*.PDF|Tous fichiers (*.*)|*.*"),
                 "");
    box->AddCheck(Translate("Grösse einstellbar"), Opt.Skalierbar);
    box->AddCheck(Translate("Vollbild"), Opt.FullScreen);
    box->AddCaption("WebServer");
    box->AddCombo(Translate("Veröffentlichen"), g_copies.PublishMode,
                  {Translate("Niemals"), Translate("Nur zur Laufzeit"), Translate("Jederzeit")}, 200);
    // The refresh interval is limited to 0 to 3600 seconds.
    box->AddSpin("Refresh [s]", Web.RefreshInterval, 0, 3600, 40);
}

void TFrontplatte::ApplyOptionsDialog()
{
    // The copies are put back before WriteDefaultOptions stores the options in the project's
    // default file.
    Opt.ToolbarMode = g_copies.ToolbarMode;
    ApplyPanelColor();
    if (TabIndex() >= 0)
        TabControl1->setTabText(TabIndex(), QString::fromStdString(g_copies.TabName));
    Opt.ShowHint = g_copies.ShowHint;
    SetIcon(Opt.IconFile);
    SetTitle(Opt.Title);
    setWindowTitle(QString::fromStdString(Opt.Title));
    WriteDefaultOptions(ProjectFileName);
    SetRunMode(runMode_);
    root_->RefreshTransparency();
    ShowDesign(current_);
    // Without AutoSave, closing the dialog in design mode returns the elements to their default
    // state.
    if (!Opt.AutoSave && !runMode_)
        root_->ApplyDefaultState();
    // The publish mode is applied last, through SetPublishMode rather than a direct assignment to
    // Web.
    SetPublishMode(g_copies.PublishMode);
}

} // namespace vk
