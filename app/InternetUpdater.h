#pragma once
// The program updater: compares the program file's date with the date of
// the update offered in the update folder of an FTP server, shows both and
// the update's size, and on request downloads the update. The server, its
// login and the folder are settings (section "UPDATE" of the settings file).
// A downloaded update is started only when it matches the SHA-256 checksum
// published beside it ("<name>.sha256"); otherwise it is left where it was
// saved for the user to judge.
#include "platform/Types.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vk {

class TIniFile;

// The update's line in the server's listing: the date (month-day-year in
// fixed columns, or the usual Unix form) and the size in bytes.
struct TUpdateEntry {
    QDate Date;
    int64_t Size = 0;
};
// The first line that names the file (in any letter case). Empty when no
// line does; std::invalid_argument when that line has another form.
std::optional<TUpdateEntry> FindUpdateInListing(const std::vector<std::string>& lines, const std::string& fileName,
                                                int currentYear);

// Bytes as whole kilobytes, halves to the even one: 1536 and 2560 give "2 kB".
std::string UpdateSizeText(int64_t bytes);

struct TUpdateStatus {
    std::string Text;
    TColor Colour;   // 0x00BBGGRR
};
// An update of the program's own day counts as not later.
TUpdateStatus UpdateStatusOf(bool found, QDate update, const QDateTime& program, int language);

struct TUpdateServer {
    std::string Host;                   // empty: no update server is set up
    int Port = 21;
    std::string User = "Software-Update";
    std::string Password = "GRAVEL59";
    std::string Folder = "UPDATE";
};
TUpdateServer ReadUpdateServer(TIniFile& settings);

// One FTP session (libcurl); the connection is kept between requests.
class TFtpSession {
public:
    explicit TFtpSession(TUpdateServer server);
    ~TFtpSession();
    TFtpSession(const TFtpSession&) = delete;
    TFtpSession& operator=(const TFtpSession&) = delete;

    bool Passive = true;
    // The detailed listing of the update folder; false with Error set.
    bool List(std::vector<std::string>& lines);
    // Fetches a file of the update folder into target (overwritten).
    // progress(bytes so far) is called while it runs; it returns false to
    // cancel. False with Error set (also when cancelled).
    bool Fetch(const std::string& name, const std::string& target, const std::function<bool(int64_t)>& progress);
    std::string Error;

private:
    std::string url(const std::string& name) const;
    void* curl_ = nullptr;
    TUpdateServer server_;
};

class TIUpdater : public QDialog {
public:
    explicit TIUpdater(TUpdateServer server, QWidget* parent = nullptr);
    ~TIUpdater() override;

    void FormCreate();
    // The program file whose date is compared (the running program by default).
    void SetProgramFile(const std::string& file);
    std::string UpdateFileName = "Velmarok-Tessar40(Update).exe";

    bool ConnectToServer(bool quiet = false);
    bool SearchUpdate(bool quiet = false);
    bool IsUpdateNewer();
    void B_SucheUpdatesClick();
    void B_DownloadClick();
    void B_DownloadAbbruchClick();

    QDate UpdateDate;
    int64_t UpdateSize = 0;
    QDateTime ProgramDate;
    bool Cancelled = false;
    // Where the last download was saved (a private folder of its own).
    std::string DownloadedFile;
    // Starts a verified update: the main window closes itself first and
    // starts the update only when it did close.
    std::function<void(const std::string& file)> OnStartUpdate;
    // Whether Ctrl is held (the search then uses active mode).
    std::function<bool()> ControlHeld;

    QLabel *Label1, *Label2, *Label3, *L_PrgDatum, *L_UpdateDatum, *L_Size, *L_Status;
    QPushButton *B_SucheUpdates, *B_Download, *B_DownloadAbbruch, *B_Beenden;
    QCheckBox* cb_Auto;
    QFrame* SH_Control;
    QProgressBar* ProgressBar;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showDates(bool found);
    void setStatus(const TUpdateStatus& s);
    bool verifyDownload(const std::string& file, std::string& why);
    TUpdateServer server_;
    std::unique_ptr<TFtpSession> ftp_;
    bool connected_ = false;
    std::string downloadDir_;
};

} // namespace vk
