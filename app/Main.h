#pragma once
// The main window: the shell of the schematic editor. It owns the top circuit
// sheet and the front-panel window and composes the parts that keep their own
// state: the recent-files list (RecentFiles.h), the sheet tabs (SheetTabs.h),
// the palette (PalettePanel.h) and the editing commands with the internal
// clipboard (EditCommands.h), each through the narrow host it declares. Its
// start-up and close are in LifeCycle.cpp, its commands in MainCommands.cpp.
//
// It links every area: it registers their classes, owns the serial-port
// table and the net links, installs the port driver, runs the project files
// and the run driver, and offers the vendor information of a hardware part.
#include "app/CommandTable.h"
#include "app/EditCommands.h"
#include "app/PalettePanel.h"
#include "app/RecentFiles.h"
#include "app/SheetTabs.h"
#include "platform/Filer.h"
#include "platform/Types.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace vk {

class TDesign;
class TFrontplatte;
class THintBox;
class TIniFile;
class TIOBauteil;
class TMakro;
class TNetLinks;
class TPalettePanel;
class TPlatine;
class TProjectFiles;
class TRunDriver;
class TRunTimer;
class TSerialPortTable;
class TSheetTabs;
class TSheetView;
class TSList;
class TCompiler;
class TIUpdater;
class TInfoDlg;

// The command line: all parameters joined by single blanks; the first
// " /RUN" (any case) is removed and asks for a run after the load.
struct TCommandLine {
    std::string Project;
    bool StartAfterLoad = false;
};

// The window is what its parts ask for through their hosts (MainParts.cpp).
class TForm1 : public QMainWindow, private TEditHost, private TSheetTabsHost, private TPaletteHost {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- life cycle ----
    // programFile: the path of the program file (decides run-only mode).
    void FormCreate(const std::string& programFile);
    // The front-panel window, created after the main window, with the
    // project files and the run driver on both.
    void CreatePanelWindow();
    TProjectFiles* Files() const { return files_.get(); }
    TRunDriver* Run() const { return run_.get(); }
    // Makes the run driver's timers (1, 50 and 1000 ms): precise Qt timers
    // (MakeRunTimer) unless a test hands in timers it fires by hand before
    // CreatePanelWindow.
    std::function<std::unique_ptr<TRunTimer>(int intervalMs)> TimerFactory;
    // params: the command-line parameters without the program itself.
    void FormShow(const std::vector<std::string>& params);
    // Asked by every close; true when the window may close.
    bool FormCloseQuery();
    void FormDestroy();
    void CloseTimerTimer();
    bool ClosePending() const;
    // A close requested from outside (a terminate signal): no save question.
    void RequestQuietClose();
    // Runs once the window has closed; the program (TProgram) ends its
    // event loop here.
    std::function<void()> OnClosed;

    static bool IsRunOnlyName(std::string_view programFile);
    static TCommandLine ParseCommandLine(const std::vector<std::string>& params);
    // The macro folder when the settings name none.
    static std::string DefaultMacroFolder(const std::string& programFolder);

    // The program file this program was started as.
    std::string ProgramFile;

    // ---- stand-alone compilation ----
    void CompilierenClick();
    // Asks before compiling into an existing folder; creates a new one.
    bool CheckTargetFolder(const std::string& folder);
    // The compiler dialog's build (start: also run the built program).
    void Compile(TCompiler& dlg, bool start);

    // ---- settings ----
    TIniFile* Settings() const { return settings_.get(); }
    std::string MacroFolder;
    std::string LibraryFolder;
    bool UpdateInfo = false;
    bool TextOnly = false;
    bool HintsOn = true;              // tool tips of the window
    void SetHints(bool on);
    bool RootGrid = false;            // the root sheet's grid flag counts for all sheets
    bool StartMaximized = true;
    uint8_t Edition = 2;
    bool CompModLoaded = false;       // run-only: "comp.mod" was read whole

    // ---- recent files ----
    TRecentFiles& Recent() { return recent_; }
    void ReadHistory();
    void ShowHistory();
    void AddToHistory(const std::string& file);
    void HistoryClick(int tag);

    // ---- sheets and tabs ----
    TPlatine& RootSheet() const override { return *root_; }
    TPlatine* CurrentSheet() const override;
    const std::vector<TPlatine*>& OpenSheets() const;
    TDesign* RootDesign() const override { return rootDesign_; }
    TDesign* CurrentDesign() const override;
    TFrontplatte* PanelWindow() const { return panel_.get(); }
    TSerialPortTable* SerialPorts() const { return serial_.get(); }
    // The net links live from FormCreate to the close.
    TNetLinks* NetLinks() const { return links_.get(); }
    TStream& Clipboard() override { return edit_.Clipboard(); }
    QTabBar* TabSet = nullptr;
    // The editor view; it shows the current sheet.
    TSheetView* PlatineScrollbox = nullptr;

    // Wires a new sheet to the window (root sheet, every macro's sheet).
    void CreateRootSheet(TPlatine& sheet) override;
    void OpenMacroSheet(TMakro& m) override;
    void ShowSheet(int index);
    void TabSetChange(int index);
    void naechstes1Click();
    void Makrofensterschliessen1Click();
    // A macro's sheet leaves the tabs (its macro is deleted).
    void CloseSheetTab(TPlatine* sheet);
    std::string TabText(int index) const;

    // ---- tool modes ----
    // tag 1 "Standard" (select), 2 "Zoom", 3 "Verbindungen" (wire).
    void SpeedBtnClick(int tag);
    void SyncToolButtons();
    int PressedToolTag() const;

    // ---- editing commands ----
    void Lschen1Click();
    void Ausschneiden1Click();
    void Kopieren1Click();
    void Einfgen1Click();
    void Duplizieren1Click();
    void Allesauswhlen1Click();
    void Aufrumen1Click();
    void NachVornClick();
    void NachHintenClick();
    void EigenschaftenClick();
    void TauschenClick();
    void Bearbeiten2Click();
    void Hilfe2Click();
    void HerstellerDatenblattVertrieb1Click();
    void SB_RasterClick();
    void tb_ZoomPlusClick();
    void tb_ZoomMinusClick();
    void tb_ZoomAllClick();
    void tb_ZoomObjectsClick();
    void tb_ZoomMarkedClick();
    // Enabled states when the menus open, and of the tool buttons.
    void Bearbeiten1Click();
    void Fenster1Click();
    void UpdateEditButtons();
    // The component context menu: enabling and the help caption. pop: show it.
    void ShowComponentMenu(bool pop = true);
    static std::string HelpCaption(const std::string& defaultName, int language);
    void LockEditing(bool lock);
    // The hardware connections of every hardware component as a settings
    // text to edit (the panel window's HW button, F6); true after OK.
    bool HardwareConnections();
    // The tree of all components and their elements (Internal button).
    void ConfigurationTree();
    // The pin whose stub lies at the sheet point (within tolerance sheet
    // units), or null: the pin shown under the mouse during a run.
    static class TBauteilPin* PinAt(TPlatine& sheet, TPoint p, int tolerance);
    // Keeps the front-panel window on the screen (a negative left or top
    // becomes 0, an edge beyond the screen moves it back).
    static QRect FitPanelWindow(QRect window, QSize screen);
    // Windows beyond the screen's right or bottom come to (50, 50), then
    // (70, 70) and so on; the others keep their place.
    static std::vector<QPoint> BringFormsOnScreen(const std::vector<QRect>& windows, QSize screen);
    // Delete acts only while the main window is the active window (by
    // default the window system's answer; a headless test says so here).
    std::function<bool()> IsActiveWindow;

    // ---- commands and texts ----
    // Every menu, item, key and button of the window, in their order.
    static std::span<const TCommand<TForm1>> Commands();
    void TranslateMenus();
    // The UI language the user chose (0..2): written to "SPRACHE.INI", in
    // effect from the next start (texts are set once, at the start).
    void ChooseLanguage(int index);

    // ---- palette ----
    TPalettePanel* P_Bibo = nullptr;
    QSplitter* Splitter1 = nullptr;
    // Shows or hides the palette panel ("<<<" / ">>>").
    void CloseBiboClick();
    // The text tool: the next click on the sheet places a text label.
    void SB_TextClick();
    // The standard libraries (from the class registry) in the library
    // folder; a folder that cannot be written falls back to the data folder.
    void InstallLibraries();

    // ---- file, panel, configuration and help commands ----
    void Beispiele1Click();
    // Fills the components list of the current sheet and shows it.
    void SB_SListClick();
    TSList* SList = nullptr;
    void Makroimportieren1Click();
    void MakroSpeichern1Click();
    // Imports a macro file into the current sheet; placeAtMouse: it hangs
    // at the mouse until placed. Null after a message.
    TMakro* ImportMacroFile(const std::string& file, bool placeAtMouse) override;
    // A macro's name changed: its tabs and its panel follow.
    void MacroNameChanged(TMakro& m);
    void Datei1Click();
    void Frontplatte1Click();
    void NeueFrontplatteerzeugen1Click();
    void IndexClick();
    void UntersttzeHardware1Click();
    void InternetForum1Click();
    void InfoClick();
    // The updater dialog; at start only when an update is newer.
    void InternetUpdate1Click();
    void CheckForUpdate();
    // The updater and compiler dialogs as the commands show them.
    std::unique_ptr<TIUpdater> MakeUpdater();
    std::unique_ptr<TCompiler> MakeCompiler();
    // Whether the 10 s timer restarts the web link: the panel window exists,
    // its link is down, publishing is not "never" and not "only while
    // running" outside a run, and the server has acknowledged before.
    static bool WebLinkRestartDue(bool panelWindow, bool connected, int publishMode, bool running, int ackCounter);
    // The file chooser of the examples, macro import and macro save; a test
    // may answer instead (save: true for a save dialog).
    std::function<std::string(const std::string& title, const std::string& folder, const std::string& filter, bool save)>
        ChooseFile;

    // Menu items, tool buttons and the context menu (object names as the
    // commands are called).
    QMenu *Datei1 = nullptr, *Bearbeiten1 = nullptr, *Option = nullptr, *Fenster1 = nullptr,
          *Hilfe1 = nullptr, *BauteilMenu = nullptr;
    QAction *DateiNeuBtn, *ffnen2, *Speichern1, *Speichernals1, *Beenden1;
    QAction *Ausschneiden1, *Kopieren1, *Einfgen1, *Duplizieren1, *Allesauswhlen1, *Aufrumen1,
        *Lschen1, *Nachvornesetzen1, *Nachhintensetzen1;
    QAction *Raster, *Hinweistexte;
    QMenu *Frontplatte1 = nullptr, *Konfiguration1 = nullptr, *Sprache1 = nullptr;
    QAction *Beispiele1, *Makroimportieren1, *MakroSpeichern1, *Drucken1, *Compilieren, *Stueckliste;
    QAction *Eigenschaften1, *NeueFrontplatteerzeugen1, *Lschen3, *FPAnzeigen, *Drucken2, *Zwischenablage1;
    QAction *Anwendung1, *Hardware2, *Index, *UntersttzeHardware1, *InternetUpdate1, *InternetForum1, *Info;
    QAction* SpracheItems[3] = {};
    QAction *naechstes1, *Makrofensterschliessen1;
    // Context menu items.
    QAction *Eigenschaften2, *Hilfe2, *HerstellerDatenblattVertrieb1, *Ausschneiden2, *Kopieren2,
        *Einfgen2, *Duplizieren2, *Lschen2, *NachVorn, *NachHinten, *Tauschen, *Bearbeiten2;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *ToolButton6, *ToolButton7, *ToolButton8, *ToolButton12, *ToolButton9, *SB_Raster,
        *tb_ZoomPlus, *tb_ZoomMinus, *tb_ZoomAll, *tb_ZoomObjects, *tb_ZoomMarked, *ToolButton3;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton4, *ToolButton15, *ToolButton17, *tb_Frontplatte, *tb_Config,
        *tb_ConfigHW, *tb_Compile, *CloseBibo;
    QToolButton *SB_Start, *SB_Stop, *SB_HILO, *StandardBtn, *LineBtn, *ZoomBtn, *SB_Front, *SB_Status, *HintBtn;
    QComboBox* cbSpeed = nullptr;
    QLabel* Status = nullptr;
    THintBox* HintBox = nullptr;


protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // ---- what the editing commands, the sheet tabs and the palette ask ----
    bool EditorActive() const override;
    void HideSheetHint() override;
    void WireMacros(TPlatine& sheet) override { wireMacros(sheet); }
    bool LiveStatesShown() const override;
    void SheetObjectsChanged() override;
    void EnableCommand(std::string_view name, bool on) override;
    void ShowCommand(std::string_view name, bool on) override;
    void SetCommandText(std::string_view name, const std::string& text) override;
    void PopUpMenu(std::string_view name) override;
    QWidget* DialogOwner() override { return this; }
    void EditingMacroSheet(TPlatine* sheet) override;
    void SheetShown(TPlatine& sheet, TDesign* design) override;
    void SheetOpened(TPlatine& sheet) override;
    void TabsChanged() override { setSaveEnabled(); }
    TSheetView* EditorView() const override { return PlatineScrollbox; }
    std::string PaletteLibraryFolder() const override { return LibraryFolder; }
    std::string MacroFolderPath() const override { return MacroFolder; }
    void SetMacroFolder(const std::string& folder) override;
    void SetTextOnly(bool on) override { TextOnly = on; }
    void PartPlaced() override;
    void HangSelectionAtMouse() override;
    void AttachToPanel(TPlatine& sheet) override;
    TMakro* ReadMacroFile(const std::string& file, TPlatine& sheet) override;

    void buildCommands();
    void wireMacros(TPlatine& sheet);
    void setSaveEnabled();
    void pressToolButton(int tag);
    void forgetSheets(TPlatine& sheet);
    void settleUnmodified();
    // The editor view acts on a sheet only while it shows it.
    void viewZoomObjects(TPlatine& sheet, bool selectedOnly);
    void viewToolMode(TPlatine& sheet, int mode);

    std::unique_ptr<TPlatine> root_;
    TDesign* rootDesign_ = nullptr;
    TRecentFiles recent_;
    TEditCommands edit_{*this};
    std::unique_ptr<TSheetTabs> tabs_;
    // ---- start-up and close (LifeCycle.cpp) ----
    void applyOptions();
    void applyPlacement();
    void writeSettings();
    void closeNow();
    void projectReplaced();
    // A settings or module write that failed: said, and the program goes on.
    void reportWriteError(const std::string& text);
    // Compares the project with its last save once the input is handled.
    void scheduleModifiedCheck();
    // Qt's own dialogs and buttons speak the UI language.
    void installQtTranslations(int language);
    std::unique_ptr<TIniFile> settings_;
    std::unique_ptr<TInfoDlg> splash_;
    bool quietClose_ = false;
    bool modifiedCheckPending_ = false;
    bool closed_ = false;
    bool created_ = false;
    int fpGrid_ = 16;
    std::unique_ptr<TFrontplatte> panel_;
    std::unique_ptr<TProjectFiles> files_;
    std::unique_ptr<TRunDriver> run_;
    std::unique_ptr<TSerialPortTable> serial_;
    std::unique_ptr<TNetLinks> links_;
    bool editingLocked_ = false;
    TCommandObjects commands_;
};

// The main window of the program while it lives; null otherwise.
TForm1* MainWindow();

} // namespace vk
