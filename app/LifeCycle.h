#pragma once
// The start-up and the close of the main window: the settings file, the
// sheets, the front-panel window, the project files and the run driver come
// up in order and go down in order; options and window places are read at
// the start and written at the close; a project is compared with its last
// save after each input.
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TForm1;
class TIniFile;
class TInfoDlg;

class TLifeCycle {
public:
    explicit TLifeCycle(TForm1& form);
    ~TLifeCycle();
    TLifeCycle(const TLifeCycle&) = delete;
    TLifeCycle& operator=(const TLifeCycle&) = delete;

    TIniFile* Settings() const { return settings_.get(); }

    void FormCreate(const std::string& programFile);
    void CreatePanelWindow();
    void FormShow(const std::vector<std::string>& params);
    bool FormCloseQuery();
    void FormDestroy();
    void CloseTimerTimer();
    bool ClosePending() const;
    void RequestQuietClose();
    // An unchanged project stays unchanged once the event loop has run.
    void settleUnmodified();

private:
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

    TForm1& form_;
    std::unique_ptr<TIniFile> settings_;
    std::unique_ptr<TInfoDlg> splash_;
    bool quietClose_ = false;
    bool modifiedCheckPending_ = false;
    bool closed_ = false;
    bool created_ = false;
    int fpGrid_ = 16;
};

} // namespace vk
