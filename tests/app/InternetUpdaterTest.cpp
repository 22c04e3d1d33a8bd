// The updater: the listing line, the size and status texts, and the whole
// search and download against a local FTP server, with the checksum that
// decides whether a download may start, cancelling, and a refused login.
#include "app/InternetUpdater.h"
#include "core/Translation.h"
#include "platform/MessageBox.h"
#include "support/EnvVar.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace vk {
namespace {

// The published name in its stored case. The first listing below writes it in other letter cases
// with a trailing CR and still matches.
const std::string kName = "Velmarok-Tessar40(Update).exe";

TEST(UpdateListing, FindsTheUpdatesLineInEitherForm)
{
    // DOS-style lines: month-day-year, 12-hour time, size in bytes, then the name. The readme line
    // does not match the name and is passed over.
    const std::vector<std::string> lines = {
        "12-01-20  08:00AM                  512 readme.txt",
        "03-15-21  10:22AM                 1536 velmarok-tessar40(update).EXE\r",
    };
    // The last argument is the year used when a Unix line shows a time instead of a year. Nov 02
    // 14:05 becomes 2026-11-02, while "Jan 31  2019" keeps 2019.
    auto e = FindUpdateInListing(lines, kName, 2026);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Date, QDate(2021, 3, 15));
    EXPECT_EQ(e->Size, 1536);

    e = FindUpdateInListing({"-rw-r--r--    1 ftp      ftp       2560 Nov 02 14:05 " + kName}, kName, 2026);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Date, QDate(2026, 11, 2));
    EXPECT_EQ(e->Size, 2560);
    e = FindUpdateInListing({"-rw-r--r--    1 ftp      ftp       99 Jan 31  2019 " + kName}, kName, 2026);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Date, QDate(2019, 1, 31));

    // No matching line, or no lines at all, gives an empty result. A matching line that cannot be
    // parsed throws instead: a bad month, a non-digit in the size, 30 February, or the bare name
    // with no fields.
    EXPECT_FALSE(FindUpdateInListing({"03-15-21  10:22AM   1536 other.exe"}, kName, 2026));
    EXPECT_FALSE(FindUpdateInListing({}, kName, 2026));
    for (const std::string& bad : {"xx-15-21  10:22AM    1536 " + kName, "03-15-21  10:22AM   15x6 " + kName,
                                   "02-30-21  10:22AM    1536 " + kName, kName})
        EXPECT_THROW(FindUpdateInListing({bad}, kName, 2026), std::invalid_argument) << bad;
}

TEST(UpdateListing, SizesAndStatus)
{
    // Sizes in kB round halves to even. 1536 is 1.5 and gives 2, 2560 is 2.5 and gives 2, 3584 is
    // 3.5 and gives 4, 1023 gives 1, and 10485760 / 1024 gives 10240.
    const struct {
        int64_t bytes;
        const char* text;
    } sizes[] = {{1536, "2 kB"}, {2560, "2 kB"}, {3584, "4 kB"}, {0, "0 kB"}, {1023, "1 kB"}, {10485760, "10240 kB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(UpdateSizeText(s.bytes), s.text) << s.bytes;

    // The arguments are whether an update was found, its date, the program's time and the
    // language. An update dated the program's own day or earlier counts as up to date, and one a
    // day later recommends updating. Language 1 gives English, 0 German and 2 French text.
    const QDateTime program(QDate(2026, 5, 4), QTime(17, 30));
    const TUpdateStatus same = UpdateStatusOf(true, QDate(2026, 5, 4), program, 1);
    EXPECT_EQ(same.Text, "+++ up-to-date +++");
    EXPECT_EQ(same.Colour, 0xB3FFB3u);
    const TUpdateStatus later = UpdateStatusOf(true, QDate(2026, 5, 5), program, 0);
    EXPECT_EQ(later.Text, "Aktualisierung empfohlen!");
    EXPECT_EQ(later.Colour, 0x8080FFu);
    EXPECT_EQ(UpdateStatusOf(true, QDate(2025, 1, 1), program, 2).Text, "+++ à jour +++");
    EXPECT_EQ(UpdateStatusOf(false, QDate(), program, 0).Text, "- kein Update verfügbar-");
}

class UpdaterTest : public ::testing::Test {
protected:
    // TMPDIR is held in an optional so TearDown can end the override explicitly. The srv/UPDATE
    // folder is the tree the FTP server serves.
    void SetUp() override
    {
        // Downloads go below the test's own folder.
        tmp.emplace("TMPDIR", dir.path().c_str());
        ::mkdir(dir.file("srv").c_str(), 0755);
        ::mkdir(dir.file("srv/UPDATE").c_str(), 0755);
        // Records the text of every message box and answers with the current answer, so a test
        // both counts questions and picks OK or Cancel.
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        tmp.reset();
    }

    // Writes the update file and, with withSum, a .sha256 file in "hex  name" form. The hex is the
    // real SHA-256 of the bytes unless sum supplies another text.
    void publish(const std::string& bytes, bool withSum, const std::string& sum = {})
    {
        dir.write("srv/UPDATE/" + kName, bytes);
        if (withSum) {
            const std::string hex = sum.empty() ? QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                                                         QCryptographicHash::Sha256)
                                                      .toHex()
                                                      .toStdString()
                                                : sum;
            dir.write("srv/UPDATE/" + kName + ".sha256", hex + "  " + kName + "\n");
        }
    }
    // Serves the srv folder through the Python FTP script with a user name and password. Extra
    // arguments follow, such as the rate limit in the cancel test.
    void startServer(const QStringList& extra = {})
    {
        ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/ftp_update_server.py",
                                 QStringList{QString::fromStdString(dir.file("srv")), "Software-Update", "GRAVEL59"} +
                                     extra))
            << server.Error();
    }
    // Builds an updater against the running server. Passing a password other than the server's
    // gives the refused-login case.
    std::unique_ptr<TIUpdater> updater(const std::string& password = "GRAVEL59")
    {
        TUpdateServer s;
        s.Host = "127.0.0.1";
        s.Port = server.Port();
        s.Password = password;
        auto u = std::make_unique<TIUpdater>(s);
        // Both hooks read fixture state, so a test switches active mode through ctrl and sees each
        // started file in started.
        u->ControlHeld = [this] { return ctrl; };
        u->OnStartUpdate = [this](const std::string& f) { started.push_back(f); };
        // A program file from before the update.
        dir.write("prog", "x");
        // The program file is dated 2020, so any update the server lists today counts as newer.
        u->SetProgramFile(dir.file("prog"));
        u->ProgramDate = QDateTime(QDate(2020, 1, 1), QTime(12, 0));
        return u;
    }

    test::TempDir dir;
    std::optional<test::EnvVar> tmp;
    test::PythonPeer server;
    std::vector<std::string> boxes, started;
    // Message boxes are cancelled unless a test sets answer.
    int answer = IDCANCEL;
    bool ctrl = false;
};

TEST_F(UpdaterTest, SearchShowsTheUpdateAndAVerifiedDownloadStartsOnlyOnOK)
{
    const std::string program(3000, 'u');
    publish(program, true);
    startServer();
    auto u = updater();
    EXPECT_EQ(u->L_UpdateDatum->text(), "???");
    EXPECT_FALSE(u->B_Download->isEnabled());
    u->B_SucheUpdatesClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(u->L_Size->text(), "3 kB");
    // publish wrote the file just now, so the update's date is today.
    EXPECT_EQ(u->UpdateDate, QDate::currentDate());
    // The expected text comes from the same status function in the current UI language, so this
    // check holds in any language.
    EXPECT_EQ(u->L_Status->text().toStdString(),
              UpdateStatusOf(true, QDate::currentDate(), u->ProgramDate, UiLanguage()).Text);
    EXPECT_TRUE(u->B_Download->isEnabled());

    // Cancel at the question: nothing starts, the file stays for the user.
    u->B_DownloadClick();
    // Cancelling the question shows exactly one box and starts nothing. The downloaded file keeps
    // all 3000 bytes, and the progress bar ends at that byte count.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(test::TempDir::read(u->DownloadedFile), program);
    EXPECT_EQ(u->ProgressBar->value(), 3000);
    struct stat st = {};
    // The download folder is DownloadedFile up to its last slash, and its mode must be exactly
    // 0700.
    ASSERT_EQ(::stat(u->DownloadedFile.substr(0, u->DownloadedFile.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder nobody else can write into";

    // With OK the started path is the downloaded file. Afterwards search, download and exit are
    // enabled again and only cancel is off.
    answer = IDOK;
    u->B_DownloadClick();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], u->DownloadedFile);
    EXPECT_TRUE(u->B_SucheUpdates->isEnabled() && u->B_Download->isEnabled() && u->B_Beenden->isEnabled());
    EXPECT_FALSE(u->B_DownloadAbbruch->isEnabled());
}

TEST_F(UpdaterTest, AnUncheckedOrAlteredDownloadIsNeverStarted)
{
    // Without a checksum file, the download happens even with OK pressed, but nothing is started.
    // The single message contains the file's path.
    publish("payload", false);
    startServer();
    auto u = updater();
    answer = IDOK;
    u->B_SucheUpdatesClick();
    u->B_DownloadClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u->DownloadedFile), std::string::npos) << "the message says where it lies";
    EXPECT_EQ(test::TempDir::read(u->DownloadedFile), "payload");
    EXPECT_TRUE(started.empty());

    // A 64-character checksum that cannot match these bytes. The updater reports once, starts
    // nothing, deletes the file and clears DownloadedFile.
    publish("payload", true, std::string(64, 'a'));
    boxes.clear();
    u->B_DownloadClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(u->DownloadedFile.empty()) << "the altered file was deleted";
}

TEST_F(UpdaterTest, CancelStopsTheDownloadWithoutTheQuestion)
{
    // 400000 bytes at 20000 bytes per second take about 20 s, so a cancel after 300 ms lands
    // mid-transfer.
    publish(std::string(400000, 'z'), true);
    startServer({"20000"});   // 20 kB/s: the transfer takes long
    auto u = updater();
    answer = IDOK;
    u->B_SucheUpdatesClick();
    bool cancelWasEnabled = false;
    // This timer can only fire if B_DownloadClick processes events while it transfers. At that
    // moment cancel must be enabled and exit disabled, then the download is cancelled.
    QTimer::singleShot(300, [&] {
        cancelWasEnabled = u->B_DownloadAbbruch->isEnabled() && !u->B_Beenden->isEnabled();
        u->B_DownloadAbbruchClick();
    });
    u->B_DownloadClick();
    EXPECT_TRUE(cancelWasEnabled);
    EXPECT_TRUE(boxes.empty()) << "no question, no error";
    EXPECT_TRUE(started.empty());
    // After a cancel the progress bar is back at 0 and exit is enabled again.
    EXPECT_EQ(u->ProgressBar->value(), 0);
    EXPECT_TRUE(u->B_Beenden->isEnabled());
}

TEST_F(UpdaterTest, RefusedLoginAndActiveModeAndNoServer)
{
    publish("x", true);
    startServer();
    auto refused = updater("wrong");
    refused->B_SucheUpdatesClick();
    ASSERT_EQ(boxes.size(), 1u);
    // ByLanguage picks the German, English or French text for the current UI language.
    EXPECT_EQ(boxes[0], ByLanguage("Es kann keine Verbindung zum Server aufgebaut werden.", "Can´t connect to the server.",
                                   "Can´t connect to the server."));
    // A refused login leaves the date unknown and Download off, but Search stays enabled for
    // another attempt.
    EXPECT_EQ(refused->L_UpdateDatum->text(), "???");
    EXPECT_FALSE(refused->B_Download->isEnabled());
    EXPECT_TRUE(refused->B_SucheUpdates->isEnabled());

    ctrl = true;   // Ctrl held: active mode
    boxes.clear();
    auto active = updater();
    active->B_SucheUpdatesClick();
    EXPECT_TRUE(boxes.empty());
    // In active mode the search still lists the file. The 1-byte "x" is 1/1024 kB and rounds to "0
    // kB".
    EXPECT_EQ(active->L_Size->text(), "0 kB");

    boxes.clear();
    // A default-constructed server setting: IsUpdateNewer reports nothing newer and shows no box.
    TIUpdater none{TUpdateServer{}};
    EXPECT_FALSE(none.IsUpdateNewer()) << "no server set up: nothing newer, no message at start";
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace vk
