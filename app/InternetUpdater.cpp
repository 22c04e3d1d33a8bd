/*
 * Finds the program's update on an FTP server, shows its date and size against the program file's,
 * and downloads it on request. Free functions read the one listing line that names the update file
 * (a fixed-column DOS form first, else the Unix form), turn sizes and dates into display text and
 * a status colour, and read the server settings. TFtpSession owns one libcurl easy handle that is
 * reused for every listing and fetch, and each request resets its options first. TIUpdater creates
 * the session on first need and keeps it, together with connected_, until the dialog closes. A
 * download runs in a fixed order: fetch into a private folder, check the SHA-256 sum, ask the
 * user, then call OnStartUpdate.
 */
#include "app/InternetUpdater.h"

#include "core/Translation.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace vk {

namespace {

std::string lower(std::string s)
{
    // Each byte goes to tolower as unsigned char, so bytes above 127 are valid arguments and are
    // never sign-extended.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    // Leading spaces and tabs are cut, and trailing spaces, tabs and carriage returns. A field of
    // blanks only gives an empty string, which digits() and bigDigits() then reject.
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Decimal digits only, as the fixed columns hold them.
bool digits(const std::string& s, int& out)
{
    // An empty field fails here instead of reading as 0, and atoi only ever sees plain digits.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    out = std::atoi(s.c_str());
    return true;
}

bool bigDigits(const std::string& s, int64_t& out)
{
    // At most 18 digits stay below the 19-digit int64 maximum, so strtoll cannot overflow.
    if (s.empty() || s.size() > 18 ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

// "03-15-21  10:22AM     1536 name": month-day-year in the first columns,
// the size from column 25 up to the name.
std::optional<TUpdateEntry> dosForm(const std::string& line, size_t nameAt)
{
    int m = 0, d = 0, y = 0;
    // The dashes must stand at columns 2 and 5, with two digits for each of month, day and year. A
    // name that starts before column 24 leaves no room for the size column, so the line is not
    // this form.
    if (line.size() < 8 || line[2] != '-' || line[5] != '-' || !digits(line.substr(0, 2), m) ||
        !digits(line.substr(3, 2), d) || !digits(line.substr(6, 2), y) || nameAt < 24)
        return std::nullopt;
    TUpdateEntry e;
    // A two-digit year yy becomes 2000 + yy. A month of 13 or a day of 32 gives an invalid QDate,
    // which the next check rejects.
    e.Date = QDate(2000 + y, m, d);
    if (!e.Date.isValid() || !bigDigits(trim(line.substr(24, nameAt - 24)), e.Size))
        return std::nullopt;
    return e;
}

// "-rw-r--r-- 1 owner group 1536 Mar 15 10:22 name" (the year stands in
// place of the time for older files).
std::optional<TUpdateEntry> unixForm(const std::string& line, size_t nameAt, int currentYear)
{
    // Only the text before the name is split, so a name containing spaces cannot shift the fields.
    // The fields are counted from the end: size, month, day, then time or year.
    std::istringstream in(line.substr(0, nameAt));
    std::vector<std::string> t;
    for (std::string w; in >> w;)
        t.push_back(w);
    // The listing needs at least permissions, link count, owner, group, size, month, day and time
    // or year, so fewer than 8 words cannot be this form.
    if (t.size() < 8)
        return std::nullopt;
    const size_t n = t.size();
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    int month = 0;
    // Month names match in any case, so "Mar" and "MAR" both give 3. An unknown word leaves month
    // at 0 and the line is rejected.
    for (int i = 0; i < 12; ++i)
        if (lower(t[n - 3]) == kMonths[i])
            month = i + 1;
    int day = 0, year = currentYear;
    TUpdateEntry e;
    if (month == 0 || !digits(t[n - 2], day) || !bigDigits(t[n - 4], e.Size))
        return std::nullopt;
    // A word with a colon is a time of day, and the year stays currentYear. Any other word must be
    // all digits and is taken as the year.
    if (t[n - 1].find(':') == std::string::npos && !digits(t[n - 1], year))
        return std::nullopt;
    e.Date = QDate(year, month, day);
    if (!e.Date.isValid())
        return std::nullopt;
    return e;
}

std::string connectFailedText()
{
    return ByLanguage("Es kann keine Verbindung zum Server aufgebaut werden.", "Can´t connect to the server.",
                      "Can´t connect to the server.");
}

size_t toLines(char* data, size_t size, size_t n, void* user)
{
    // libcurl write callback. Returning size * n tells libcurl the whole chunk was taken; any
    // other value would end the transfer with an error.
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

size_t toFile(char* data, size_t size, size_t n, void* user)
{
    // A short fwrite returns fewer bytes than libcurl delivered, and libcurl then ends the
    // transfer with a write error.
    return std::fwrite(data, size, n, static_cast<std::FILE*>(user)) * size;
}

int onProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    const auto& progress = *static_cast<const std::function<bool(int64_t)>*>(user);
    // Only the bytes received so far reach the callback; the totals are ignored. A nonzero return
    // makes libcurl abort, and an empty std::function never cancels.
    return progress && !progress(int64_t(now)) ? 1 : 0;
}

} // namespace

std::optional<TUpdateEntry> FindUpdateInListing(const std::vector<std::string>& lines, const std::string& fileName,
                                                int currentYear)
{
    // Matching is a case-insensitive substring search. Its position marks where the name begins,
    // and both parsers take that as the end of their fields.
    const std::string name = lower(fileName);
    for (const std::string& raw : lines) {
        // Trailing CR and LF are cut. A line made only of them becomes empty, because npos + 1
        // wraps to 0.
        const std::string line = raw.substr(0, raw.find_last_not_of("\r\n") + 1);
        const size_t at = lower(line).find(name);
        if (at == std::string::npos)
            continue;
        if (auto e = dosForm(line, at))
            return e;
        if (auto e = unixForm(line, at, currentYear))
            return e;
        // The first line that names the file decides the result. If neither form reads it, the
        // exception carries that line and no later line is tried.
        throw std::invalid_argument(ByLanguage("Die Zeile des Updates ist nicht lesbar: ",
                                               "The update's listing line cannot be read: ",
                                               "La ligne de la mise à jour est illisible : ") +
                                    line);
    }
    return std::nullopt;
}

std::string UpdateSizeText(int64_t bytes)
{
    // Divides by 1024 before rounding, so 3584 bytes give 3.5 and then "4 kB".
    return std::to_string(RoundHalfEven(Extended(bytes) / 1024)) + " kB";
}

TUpdateStatus UpdateStatusOf(bool found, QDate update, const QDateTime& program, int language)
{
    // Language 0 picks the German text, 2 the French, and any other value the English.
    auto pick = [language](const char* de, const char* en, const char* fr) {
        return std::string(language == 0 ? de : language == 2 ? fr : en);
    };
    if (!found)
        return {pick("- kein Update verfügbar-", "- no update available -", "- no update available -"), 0xB3FFB3};
    // The update has no time of day: it is later only from the next day on.
    if (QDateTime(update, QTime(0, 0)) > program)
        return {pick("Aktualisierung empfohlen!", "Update recommended!", "Mise à jour recommandé!"), 0x8080FF};
    return {pick("+++ aktuell +++", "+++ up-to-date +++", "+++ à jour +++"), 0xB3FFB3};
}

TUpdateServer ReadUpdateServer(TIniFile& settings)
{
    TUpdateServer s;
    // A missing key keeps the struct's default. The default Host is empty, and List and Fetch
    // treat an empty Host as no server.
    s.Host = settings.ReadString("UPDATE", "Host", s.Host);
    s.Port = settings.ReadInteger("UPDATE", "Port", s.Port);
    s.User = settings.ReadString("UPDATE", "User", s.User);
    s.Password = settings.ReadString("UPDATE", "Password", s.Password);
    s.Folder = settings.ReadString("UPDATE", "Folder", s.Folder);
    return s;
}

// ---- FTP ----

TFtpSession::TFtpSession(TUpdateServer server) : server_(std::move(server))
{
    // The function-local static runs curl_global_init once per process. If that fails, every
    // session stays without a handle and reports "no FTP client".
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (initialised)
        curl_ = curl_easy_init();
}

TFtpSession::~TFtpSession()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Only the file name is percent-encoded; Host and Folder go into the URL as they are. The default
// update name's parentheses become %28 and %29.
std::string TFtpSession::url(const std::string& name) const
{
    char* escaped = nullptr;
    std::string file;
    if (!name.empty() && curl_) {
        escaped = curl_easy_escape(static_cast<CURL*>(curl_), name.c_str(), int(name.size()));
        file = escaped ? escaped : "";
        curl_free(escaped);
    }
    // An empty name leaves a trailing "/". libcurl reads that URL as a directory and lists it,
    // which is how List gets the folder.
    return "ftp://" + server_.Host + ":" + std::to_string(server_.Port) + "/" + server_.Folder + "/" + file;
}

namespace {

void common(CURL* c, const TUpdateServer& s, bool passive)
{
    // Resetting drops the previous request's callbacks and data pointers, which pointed at locals
    // that are gone by now. Live connections are kept, so the session can reuse its login.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_USERNAME, s.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, s.Password.c_str());
    // The login goes encrypted wherever the server offers it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
    // Ten seconds without a byte end a transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 10L);
    // nullptr keeps libcurl's passive mode; "-" switches to active mode with the default local
    // address.
    curl_easy_setopt(c, CURLOPT_FTPPORT, passive ? nullptr : "-");
    // Stops libcurl from using signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
}

} // namespace

bool TFtpSession::List(std::vector<std::string>& lines)
{
    lines.clear();
    if (!curl_ || server_.Host.empty()) {
        Error = server_.Host.empty() ? "no update server" : "no FTP client";
        return false;
    }
    CURL* c = static_cast<CURL*>(curl_);
    common(c, server_, Passive);
    std::string text;
    const std::string u = url("");
    curl_easy_setopt(c, CURLOPT_URL, u.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toLines);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &text);
    // The call blocks the UI thread. A listing pumps no events, while Fetch does so only through
    // its progress callback.
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        Error = curl_easy_strerror(rc);
        return false;
    }
    std::istringstream in(text);
    // getline splits at '\n' only; a trailing '\r' stays in the line until FindUpdateInListing
    // cuts it.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

bool TFtpSession::Fetch(const std::string& name, const std::string& target,
                        const std::function<bool(int64_t)>& progress)
{
    if (!curl_ || server_.Host.empty()) {
        Error = server_.Host.empty() ? "no update server" : "no FTP client";
        return false;
    }
    // "wb" truncates the target before the transfer starts. On any failure the file is removed, so
    // no partial download is left behind.
    std::FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) {
        Error = target;
        return false;
    }
    CURL* c = static_cast<CURL*>(curl_);
    common(c, server_, Passive);
    const std::string u = url(name);
    curl_easy_setopt(c, CURLOPT_URL, u.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    // Points at the caller's std::function. That is valid because curl_easy_perform returns before
    // Fetch does.
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    const CURLcode rc = curl_easy_perform(c);
    // fclose flushes the last buffered data, so a failed close counts as a failed download.
    const bool closed = std::fclose(f) == 0;
    if (rc != CURLE_OK || !closed) {
        // A cancelled fetch gets libcurl's aborted-by-callback text here.
        Error = rc != CURLE_OK ? curl_easy_strerror(rc) : target;
        std::remove(target.c_str());
        return false;
    }
    return true;
}

// ---- the dialog ----

TIUpdater::TIUpdater(TUpdateServer server, QWidget* parent) : QDialog(parent), server_(std::move(server))
{
    setObjectName("IUpdater");
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [&](const char* name, int row, int col) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        grid->addWidget(l, row, col);
        return l;
    };
    Label2 = label("Label2", 0, 0);
    L_PrgDatum = label("L_PrgDatum", 0, 1);
    Label3 = label("Label3", 1, 0);
    L_UpdateDatum = label("L_UpdateDatum", 1, 1);
    Label1 = label("Label1", 2, 0);
    L_Size = label("L_Size", 2, 1);
    lay->addLayout(grid);
    L_Status = new QLabel(this);
    L_Status->setObjectName("L_Status");
    L_Status->setAlignment(Qt::AlignCenter);
    L_Status->setAutoFillBackground(true);
    L_Status->setMinimumHeight(24);
    lay->addWidget(L_Status);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);
    lay->addWidget(ProgressBar);
    // The red frame that shows Ctrl held around the search button.
    SH_Control = new QFrame(this);
    SH_Control->setObjectName("SH_Control");
    SH_Control->setStyleSheet("QFrame#SH_Control { border: 2px solid red; }");
    auto* frameLay = new QVBoxLayout(SH_Control);
    frameLay->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const char* name, QLayout* into) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    B_SucheUpdates = button("B_SucheUpdates", frameLay);
    // The frame is built with the red border and then cleared, so it starts unmarked.
    // keyPressEvent sets the border again while Ctrl is down.
    SH_Control->setFrameShape(QFrame::NoFrame);
    SH_Control->setStyleSheet("");
    lay->addWidget(SH_Control);
    auto* row = new QHBoxLayout;
    B_Download = button("B_Download", row);
    B_DownloadAbbruch = button("B_DownloadAbbruch", row);
    B_Beenden = button("B_Beenden", row);
    lay->addLayout(row);
    cb_Auto = new QCheckBox(this);
    cb_Auto->setObjectName("cb_Auto");
    cb_Auto->hide();
    lay->addWidget(cb_Auto);
    connect(B_SucheUpdates, &QPushButton::clicked, this, [this] { B_SucheUpdatesClick(); });
    connect(B_Download, &QPushButton::clicked, this, [this] { B_DownloadClick(); });
    connect(B_DownloadAbbruch, &QPushButton::clicked, this, [this] { B_DownloadAbbruchClick(); });
    connect(B_Beenden, &QPushButton::clicked, this, [this] { close(); });
    // By default this reads the live keyboard modifiers at the moment of the click. It is a member
    // so that another source can take its place.
    ControlHeld = [] { return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier); };
    // Must run after every widget exists, because it sets their texts and fills L_PrgDatum.
    FormCreate();
}

TIUpdater::~TIUpdater()
{
    // The private folder is removed only when no downloaded file was kept. A kept update, or one
    // without a checksum, stays on disk with its folder.
    if (!downloadDir_.empty() && DownloadedFile.empty())
        QDir(QString::fromStdString(downloadDir_)).removeRecursively();
}

void TIUpdater::FormCreate()
{
    setWindowTitle(QString::fromStdString(ByLanguage("Internet Update", "Internet Update", "Mise à jour Internet")));
    auto set = [](QWidget* w, const char* de, const char* en, const char* fr) {
        const QString t = QString::fromStdString(ByLanguage(de, en, fr));
        // QCheckBox is a QAbstractButton, so cb_Auto takes the second branch.
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(t);
    };
    set(Label2, "Aktuelle Programmversion vom:", "Current version from:", "Version courante du:");
    set(Label3, "Verfügbares Update vom:", "Available update from:", "Version disponible:");
    set(Label1, "Dateigrösse:", "Filesize:", "Taille du fichier:");
    set(B_SucheUpdates, "&Suche nach verfügbarem Update...", "&Search for update...",
        "&Recherche d´une mise à jour...");
    set(B_Download, "&Update starten...", "Start &update...", "&Début de la mise à jour...");
    set(B_DownloadAbbruch, "&Abbrechen", "C&ancel", "&Annuler");
    set(B_Beenden, "&Beenden", "&Close", "&Fermer");
    set(cb_Auto, "Au&tomatisch benachrichtigen", "Au&tomatic notification", "&Information automatique");
    B_Download->setEnabled(false);
    B_DownloadAbbruch->setEnabled(false);
    SetProgramFile(QCoreApplication::applicationFilePath().toStdString());
    showDates(false);
}

void TIUpdater::SetProgramFile(const std::string& file)
{
    ProgramDate = QFileInfo(QString::fromStdString(file)).lastModified();
    L_PrgDatum->setText(QLocale().toString(ProgramDate.date(), QLocale::ShortFormat));
}

void TIUpdater::showDates(bool found)
{
    L_UpdateDatum->setText(found ? QLocale().toString(UpdateDate, QLocale::ShortFormat) : QStringLiteral("???"));
    L_Size->setText(found ? QString::fromStdString(UpdateSizeText(UpdateSize)) : QStringLiteral("???"));
}

void TIUpdater::setStatus(const TUpdateStatus& s)
{
    L_Status->setText(QString::fromStdString(s.Text));
    QPalette p = L_Status->palette();
    // Unpacks 0x00BBGGRR with red in the low byte. For example, 0x8080FF gives red 0xFF, green
    // 0x80 and blue 0x80.
    p.setColor(QPalette::Window, QColor(int(s.Colour & 0xFF), int((s.Colour >> 8) & 0xFF), int((s.Colour >> 16) & 0xFF)));
    L_Status->setPalette(p);
}

bool TIUpdater::ConnectToServer(bool quiet)
{
    // The session is created once and kept. connected_ records only whether the last probe listing
    // worked.
    if (!ftp_)
        ftp_ = std::make_unique<TFtpSession>(server_);
    std::vector<std::string> lines;
    // The connection test is a full listing whose lines are thrown away.
    connected_ = ftp_->List(lines);
    if (!connected_ && !quiet)
        MessageBox(connectFailedText(), "Update", MB_OK, MB_ICONERROR);
    return connected_;
}

bool TIUpdater::SearchUpdate(bool quiet)
{
    if (!connected_ && !ConnectToServer(quiet))
        return false;
    std::vector<std::string> lines;
    ftp_->List(lines);   // a failed listing is an empty one
    // Can throw std::invalid_argument. SearchUpdate and ConnectToServer pass it on; IsUpdateNewer
    // and B_SucheUpdatesClick catch it.
    const auto entry = FindUpdateInListing(lines, UpdateFileName, QDate::currentDate().year());
    if (!entry)
        return false;
    // Set only on success. When nothing is found, the old values stay, and showDates(false) hides
    // them.
    UpdateDate = entry->Date;
    UpdateSize = entry->Size;
    return true;
}

bool TIUpdater::IsUpdateNewer()
{
    try {
        // Uses the same midnight rule as UpdateStatusOf. An unreadable listing line counts as no
        // newer update.
        return SearchUpdate(true) && QDateTime(UpdateDate, QTime(0, 0)) > ProgramDate;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

void TIUpdater::B_SucheUpdatesClick()
{
    // Ctrl held: active mode, for this search and a following download.
    if (!ftp_)
        ftp_ = std::make_unique<TFtpSession>(server_);
    // Set before the search because List reads it. It also stays in force for a later download
    // over the same session.
    ftp_->Passive = !(ControlHeld && ControlHeld());
    B_SucheUpdates->setEnabled(false);
    B_Download->setEnabled(false);
    bool found = false;
    try {
        found = SearchUpdate();
    } catch (const std::invalid_argument& e) {
        MessageBox(e.what(), "Update", MB_OK, MB_ICONERROR);
    }
    showDates(found);
    B_Download->setEnabled(found);
    B_SucheUpdates->setEnabled(true);
    // When nothing is found, UpdateStatusOf ignores the date, so a stale UpdateDate here does no
    // harm.
    setStatus(UpdateStatusOf(found, UpdateDate, ProgramDate, UiLanguage()));
}

bool TIUpdater::verifyDownload(const std::string& file, std::string& why)
{
    const std::string sumFile = file + ".sha256";
    // The sum is saved as "<target>.sha256" in the same private folder. An empty progress function
    // means this fetch cannot be cancelled.
    if (!ftp_->Fetch(UpdateFileName + ".sha256", sumFile, {})) {
        why = ByLanguage("Für dieses Update ist keine Prüfsumme veröffentlicht. Es wurde nicht gestartet und liegt in:\n",
                         "No checksum is published for this update. It was not started and lies in:\n",
                         "Aucune somme de contrôle n'est publiée pour cette mise à jour. Elle n'a pas été lancée et se trouve dans :\n") +
              file;
        return false;
    }
    QFile sums(QString::fromStdString(sumFile));
    QFile data(QString::fromStdString(file));
    QByteArray expected;
    if (sums.open(QIODevice::ReadOnly))
        expected = sums.readAll().trimmed().split(' ').value(0).toLower();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (data.open(QIODevice::ReadOnly))
        hash.addData(&data);
    data.close();
    // toHex gives lower-case hex, matching the lowered expected sum. A mismatch deletes the
    // update, so no file remains.
    if (expected.isEmpty() || hash.result().toHex() != expected) {
        QFile::remove(QString::fromStdString(file));
        why = ByLanguage("Das geladene Update stimmt nicht mit seiner Prüfsumme überein und wurde gelöscht.",
                         "The downloaded update does not match its checksum and was deleted.",
                         "La mise à jour téléchargée ne correspond pas à sa somme de contrôle et a été supprimée.");
        return false;
    }
    return true;
}

void TIUpdater::B_DownloadClick()
{
    // A folder of our own: nobody else can swap the file before it starts.
    if (downloadDir_.empty()) {
        std::string pattern = QDir::tempPath().toStdString() + "/velmarok-update-XXXXXX";
        // mkdtemp replaces the Xs and creates the folder for the owner only. The folder is made
        // once per dialog and reused for later downloads.
        if (char* made = ::mkdtemp(pattern.data()))
            downloadDir_ = made;
    }
    if (downloadDir_.empty()) {
        MessageBox(QDir::tempPath().toStdString(), "Update", MB_OK, MB_ICONERROR);
        return;
    }
    Cancelled = false;
    DownloadedFile.clear();
    B_SucheUpdates->setEnabled(false);
    B_Download->setEnabled(false);
    B_Beenden->setEnabled(false);
    // Only Cancel stays enabled. closeEvent takes an enabled Cancel to mean a download is running.
    B_DownloadAbbruch->setEnabled(true);
    const std::string target = downloadDir_ + "/" + UpdateFileName;
    bool ok = connected_ || ConnectToServer();
    if (ok) {
        // QProgressBar takes int, so both the range and the value are capped at INT32_MAX.
        ProgressBar->setRange(0, int(std::min<int64_t>(UpdateSize, INT32_MAX)));
        ProgressBar->setValue(0);
        ok = ftp_->Fetch(UpdateFileName, target, [this](int64_t bytes) {
            ProgressBar->setValue(int(std::min<int64_t>(bytes, ProgressBar->maximum())));
            // Pumping events here lets a Cancel click run B_DownloadAbbruchClick during the
            // transfer. The other buttons are disabled, so nothing else starts a second request.
            QCoreApplication::processEvents();
            return !Cancelled;
        });
        // A cancel shows no message, and Fetch has already removed the partial file.
        if (!ok && !Cancelled)
            MessageBox(ftp_->Error, "Update", MB_OK, MB_ICONERROR);
    }
    if (ok && !Cancelled) {
        std::string why;
        if (!verifyDownload(target, why)) {
            // The file still exists when no checksum was published, and is gone after a mismatch.
            // DownloadedFile names only a file that remains.
            if (QFile::exists(QString::fromStdString(target)))
                DownloadedFile = target;
            MessageBox(why, "Update", MB_OK, MB_ICONWARNING);
        } else {
            DownloadedFile = target;
            const std::string caption = ByLanguage("Update", "Update", "Mise à jour");
            if (MessageBox(ByLanguage("Programm beenden und Update starten?", "Exit program and start update?",
                                      "Voulez-vous quitter le programme pour effectuer la mise à jour ?"),
                           caption, MB_OKCANCEL, MB_ICONQUESTION) == IDOK &&
                OnStartUpdate)
                OnStartUpdate(target);
        }
    }
    Cancelled = false;
    B_SucheUpdates->setEnabled(true);
    // Download is enabled again even after a failure or cancel, so the user can retry without a
    // new search.
    B_Download->setEnabled(true);
    B_Beenden->setEnabled(true);
    B_DownloadAbbruch->setEnabled(false);
}

void TIUpdater::B_DownloadAbbruchClick()
{
    ProgressBar->setValue(0);
    // Only sets the flag. The next progress callback then returns false and libcurl aborts the
    // transfer.
    Cancelled = true;
}

void TIUpdater::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control)
        SH_Control->setStyleSheet("QFrame#SH_Control { border: 2px solid red; }");
    QDialog::keyPressEvent(e);
}

void TIUpdater::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control)
        SH_Control->setStyleSheet("");
    QDialog::keyReleaseEvent(e);
}

void TIUpdater::closeEvent(QCloseEvent* e)
{
    // Not while a download runs: its buttons say so.
    if (B_DownloadAbbruch->isEnabled()) {
        e->ignore();
        return;
    }
    // Dropping the session closes its connection, so the next search connects and logs in again.
    ftp_.reset();
    connected_ = false;
    QDialog::closeEvent(e);
}

} // namespace vk
