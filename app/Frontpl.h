#pragma once
// The front-panel window: the panels of the root designer as tabs, design and
// run mode, the tool bar and status bar, keys to element hotkeys, printing
// and the panel settings files. It is composed of its options with their
// stored forms (TPanelOptions), the binding of the sheets' components to its
// elements (TPanelBinding) and the local socket through which other programs
// select and print a panel (TPanelMessageServer).
#include "app/CommandTable.h"
#include "app/PanelBinding.h"
#include "app/PanelMessageServer.h"
#include "app/PanelOptions.h"
#include "app/WebLink.h"
#include "panel/base/PanelSettings.h"
#include "platform/Types.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QImage;
class QTabBar;
class QToolButton;
class QLabel;
class QMenu;
class QScrollArea;

namespace vk {

class TDesign;
class TFP_Element;
class THintBox;
class THotkey;
class TIniFile;
class TReader;
class TWriter;

enum class TBorderStyle { None, Single, Sizeable, ToolWindow, SizeToolWin };

struct TBorderChoice {
    TBorderStyle Style = TBorderStyle::Sizeable;
    bool MinMaxIcons = false;
};

// The border a window with these options gets. designMode: the window is in
// design mode and the program is not a stand-alone program.
TBorderChoice ChooseBorderStyle(bool designMode, bool runMode, bool runOnly, bool skalierbar,
                                bool toolTitel, bool fullScreen);

class TFrontplatte : public QWidget, private TPanelOptions, private TDesignerView, private TWebLinkHost {
public:
    explicit TFrontplatte(QWidget* parent = nullptr);
    ~TFrontplatte() override;

    // ---- designers ----
    TDesign* RootDesign() const { return root_; }
    TDesign* CurrentDesign() const { return current_; }
    void ShowDesign(TDesign* d);
    void ClearElements();
    void CheckeFrontplattenNummern();

    // ---- modes and options ----
    void SetRunMode(bool run);
    bool RunMode() const { return runMode_; }
    void ApplyWindowOptions();
    void SetDesignEditing(bool flag, TDesign* d);
    TBorderStyle BorderStyle() const { return border_.Style; }
    bool HasMinMaxIcons() const { return border_.MinMaxIcons; }
    void SetTitle(const std::string& title);
    // Colours the window with the panel colour.
    void ApplyPanelColor();
    void SetIcon(const std::string& file);
    // 0 normal, 1 minimised, 2 maximised.
    int WindowStateCode() const { return windowState_; }
    void SetWindowStateCode(int state);
    TRect NormalBounds;
    // The options and their stored forms are the window's own.
    using TPanelOptions::Opt;
    using TPanelOptions::Print;
    using TPanelOptions::Web;

    // ---- tabs ----
    QTabBar* TabControl1 = nullptr;
    std::vector<std::string> TabNames() const;
    int TabIndex() const;
    void TabControl1Change();
    void NeueFrontplatte1Click();
    void Lschen1Click();
    void Nachlinks1Click();
    void Nachrechts1Click();
    void MovePanel(int from, int to);

    // ---- tool bar (each handler does nothing while its button is hidden) ----
    QToolButton *HelpBtn, *SaveBtn, *OpenBtn, *CopyBtn, *PrintBtn, *HWBtn, *DlgBtn, *HintBtn,
        *InternalBtn;
    QWidget* NewToolPanel = nullptr;
    QWidget* Statusbar = nullptr;
    QWidget* Splitter = nullptr;
    QWidget* HiddenPanel = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QMenu* FPopup = nullptr;
    void SetupBtnClick();
    void CopyBtnClick();
    void PrintBtnClick();
    void HelpBtnClick();
    void HintBtnClick();
    void HWBtnClick();
    void InternalBtnClick();
    void SaveBtnClick();
    void OpenBtnClick();

    // ---- grid and moves in design mode ----
    void SetRaster(int step);
    void SB_CursorClick(int tag);

    // The auto-hiding tool bar, once a second: the mouse in window
    // coordinates decides whether the tool panel and status bar open.
    void ToolbarTick(QPoint mouse);

    // ---- keys: Qt key code and modifiers ----
    void FormKeyDown(int qtKey, Qt::KeyboardModifiers mods);
    void FormKeyUp(int qtKey, Qt::KeyboardModifiers mods);

    // ---- messages ----
    // 1147: select a panel (from 1) and, with 0x1000, print it at once.
    void wm_FPActivate(int32_t lParam);
    // 1040: show the text above the mouse, or hide the box for an empty text.
    void ShowHintText(const std::string& text, TPoint mouse);
    THintBox* HintBox() const { return hintBox_; }
    // Listens for the messages of other programs; false when the name is taken.
    bool StartMessageServer(const std::string& name = {});
    void StopMessageServer();
    bool MessageServerListening() const;

    // ---- project section ----
    void WriteProjectSection(TWriter& w);
    void ReadProjectSection(TReader& r, int version);

    // ---- settings files ----
    void WriteOptions(TIniFile& ini);
    void ReadOptions(TIniFile& ini);
    // Writes a settings file for the project (the file's old sections go).
    void SaveSettingsFile(const std::string& file);
    bool LoadSettingsFile(const std::string& file);
    // False when the file could not be written (and the message was shown).
    bool SaveDefaultSettings(const std::string& projectFile);
    void WriteDefaultOptions(const std::string& projectFile);
    void LoadDefaultSettings(const std::string& projectFile);
    static std::string DefaultSettingsFile(const std::string& projectFile);
    std::string ProjectFileName; // current project; empty = never saved
    std::string LastSettingsFile;

    // ---- options dialog ----
    // Fills the shared property dialog; ApplyOptionsDialog runs after OK.
    void FillOptionsDialog();
    void ApplyOptionsDialog();

    // Every button and menu item of the window, in their order.
    static std::span<const TCommand<TFrontplatte>> Commands();

    // ---- close ----
    bool FormCloseQuery();
    void FormClose();

    // ---- the main window's commands, filled by it (TForm1::CreatePanelWindow) ----
    // Esc, F9, the close of a stand-alone program's window, HW/F6 (the
    // hardware connections) and Internal (the configuration tree).
    std::function<void()> OnStop, OnStart, OnCloseApplication, OnHardware, OnConfiguration;
    // File dialogs of the settings files; an empty answer cancels. The
    // window fills them with its file dialogs; a test may answer instead.
    std::function<std::string(const std::string& proposed)> OnChooseSaveFile;
    std::function<std::string()> OnChooseOpenFile;

    // Prints the panel shown: with the preview dialog, or at once on the
    // chosen printer (preview false).
    void PrintPanel(bool preview);
    // Opens a document or help file with the desktop's viewer.
    static void OpenDocument(const std::string& file);

    // ---- the sheet's panel side ----
    // The binding of the sheets' components to the elements on the window's
    // designers; the program installs it as the sheet's panel side.
    TPanelBinding& Binding() const { return *binding_; }

    void SetPublishMode(int mode);
    // The web link to the local web-server program.
    void StartWebLink() { webLink_->StartWebLink(); }
    void StopWebLink() { webLink_->StopWebLink(); }
    TWebLink& WebLink() const { return *webLink_; }
    // A stored window size (16 bits in projects, 32 in settings files) as the
    // window may take it: at least 1 pixel and at most the screen, so that a
    // damaged file cannot make the window allocate gigabytes of pixels.
    static QRect BoundPanelGeometry(int left, int top, int width, int height, QSize screen);
    static std::string DefaultPanelCaption(int number);
    std::string DefaultPanelCaptionNext() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildCommands();
    void useFileDialogs();
    void LocalizeTexts();
    void AlignSelection(int how);
    void setButtonShown(QToolButton* b, bool on);
    bool buttonShown(QToolButton* b) const;
    void applyBorder();
    QImage capturePanel();
    QSize screenSize() const;
    // What the stored sections carry of the window, as it is now.
    TPanelFrame Frame() const;
    // The designers as the binding sees them.
    std::string PanelCaption(int panel) const override;
    TRect PlaceOnParent(TDesign& d) const override;
    void DesignerRemoving(TDesign& d) override;
    void onMessage(uint32_t msg, int32_t lParam);
    // What the web link reads of the window.
    std::string WebCaption() const override;
    std::vector<std::string> WebTabNames() const override { return TabNames(); }
    TDesign* WebRootDesign() const override { return root_; }
    const TPanelWindowOptions& WebOptions() const override { return Opt; }
    QImage WebIcon() const override;
    bool WebRunMode() const override { return runMode_; }

    TDesign* root_ = nullptr;
    TDesign* current_ = nullptr;
    TDesign* shown_ = nullptr;
    TDesign* shownParent_ = nullptr;
    TRect shownBounds_;
    THintBox* hintBox_ = nullptr;
    std::unique_ptr<TPanelBinding> binding_;
    TWebLink* webLink_ = nullptr;
    TPanelMessageServer messages_{[this](uint32_t msg, int32_t lParam) { onMessage(msg, lParam); }};
    class QTimer* toolbarTimer_ = nullptr;
    bool runMode_ = false;
    bool shownOnce_ = false;
    int windowState_ = 0;
    TBorderChoice border_;
    TCommandObjects commands_;
};

// The panel window of the program (set by its constructor).
TFrontplatte* PanelWindow();


// The element classes this area creates by name: the designer and the free
// decorations. The controls and instruments register theirs in their areas.
void RegisterPanelElementClasses();

} // namespace vk
