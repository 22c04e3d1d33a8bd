/*
 * Finds network modules, talks to them over UDP and lets the user pick one. Discovery broadcasts a
 * query and collects addresses from the replies. CheckModule then checks each address, asking for
 * the configuration block and the version info; modules listed in ExternalDeviceList.csv in the
 * config folder are checked too. Data goes to a module as a TXDATA frame, and its answer is read
 * either blocking with ReceiveAnswer or step by step with PollAnswer. The settings and the config
 * folder override are process-wide statics.
 */
#include "comm/NetConfig.h"

#include "comm/Dlg_SelectDorvan.h"
#include "comm/UdpClient.h"
#include "core/ui/DialogHooks.h"
#include "platform/Codepage.h"
#include "platform/Paths.h"

#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>

namespace vk {

namespace {

constexpr char kQuery[] = "Dorvan?";
constexpr char kReply[] = "Dorvan!";
// The length of the query and the reply alike, without the closing NUL.
constexpr size_t kQueryLen = 7;
// A flood of answers must not hold the discovery forever.
constexpr int kMaxDatagrams = 1000;

int64_t nowMs()
{
    using namespace std::chrono;
    // A steady clock, so the time budgets do not jump when the wall clock is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string& configOverride()
{
    // Stays empty until SetConfigFolderOverride sets it; until then ConfigFolder uses the usual
    // data folder.
    static std::string folder;
    return folder;
}

bool isReply(const uint8_t* b) { return std::memcmp(b, kReply, kQueryLen) == 0; }

// Accepts only decimal digits up to 65535, with blanks around them: " 502 " gives 502. "", "-1"
// and "70000" give false and leave port as it was.
bool parsePort(std::string text, int& port)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size())
        return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > 65535)
            return false;
    }
    port = int(v);
    return true;
}

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

TDorvanNetSettings& DorvanNetSettings()
{
    static TDorvanNetSettings s;
    return s;
}

std::string TDorvanConfigBlock::ModuleName() const
{
    std::string name;
    // The name starts at byte 22 of the block and ends at the first NUL or the end of the block;
    // it is stored in Windows-1252.
    for (size_t i = 22; i < Bytes.size() && Bytes[i] != 0; ++i)
        name.push_back(char(Bytes[i]));
    return Cp1252ToUtf8(name);
}

std::string DorvanDataFrame(const uint8_t* payload, int n, int answerLength)
{
    std::string f = "TXDATA";
    if (n > 0)
        f.append(reinterpret_cast<const char*>(payload), size_t(n));
    // The expected answer length goes as one byte after the payload, and a NUL closes the frame.
    f.push_back(char(uint8_t(answerLength)));
    f.push_back('\0');
    return f;
}

std::string ModuleTypeName(int code)
{
    // Only the low seven bits name the type: 0x85 and 5 both give DURIX18.
    switch (code & 0x7F) {
    case 0: return "CLEAR";
    case 1: return "KALO12";
    case 2: return "BRENO18";
    case 3: return "FREQ";
    case 4: return "ROTAN3";
    case 5: return "DURIX18";
    default: return "UNKNOWN";
    }
}

std::string IPToStr(const uint8_t* b)
{
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

std::string ModuleAddress(const TDorvan* m)
{
    if (!m)
        return {};
    if (m->IsExternal())
        return static_cast<const TExtDorvan*>(m)->Host;
    // A module found by discovery carries its IP address in bytes 2 to 5 of its config block.
    return IPToStr(m->Config.Bytes.data() + 2);
}

int ModulePort(const TDorvan* m)
{
    if (!m)
        return 0;
    if (m->IsExternal())
        return static_cast<const TExtDorvan*>(m)->Port;
    return m->Config.Port();
}

bool ModuleValid(const TDorvan* m)
{
    if (!m)
        return false;
    // Null is invalid; otherwise only an external module can be invalid, when its config block
    // reports port 0.
    return !(m->IsExternal() && m->Config.Port() == 0);
}

uint32_t HexToInt(const std::string& text)
{
    if (text.size() > 8)
        return 0;
    uint32_t v = 0;
    uint32_t weight = 1;
    // Digits are read from the right with weights 1, 16, 256 and so on. A character that is not
    // hex adds nothing but still takes its place, so "1G" gives 16 and "ff" gives 255.
    for (size_t k = text.size(); k-- > 0; weight <<= 4) {
        char c = text[k];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c >= '0' && c <= '9')
            v += uint32_t(c - '0') * weight;
        else if (c >= 'A' && c <= 'F')
            v += uint32_t(c - 'A' + 10) * weight;
    }
    return v;
}

// ---- transport ---------------------------------------------------------------

void DrainUDP(TUdpClient& c)
{
    // Reads and discards datagrams that are already waiting, without waiting for more, until none
    // is left or kDrainBudgetMs has passed. The small buffer is enough because the contents are
    // thrown away.
    if (!c.Open())
        return;
    uint8_t b[5];
    const int64_t end = nowMs() + kDrainBudgetMs;
    while (c.ReceiveAny(b, sizeof b, 0) > 0 && nowMs() < end) {
    }
}

bool SendTXDATA(TUdpClient& c, const uint8_t* payload, int n, int answerLength)
{
    // Drained first, so an answer left over from an earlier exchange is not read as the answer to
    // this frame.
    DrainUDP(c);
    std::string f = DorvanDataFrame(payload, n, answerLength);
    return c.Send(f.data(), f.size());
}

bool ReceiveAnswer(TUdpClient& c, uint8_t* buffer, int length, int* received)
{
    if (received)
        *received = 0;
    if (length <= 0)
        return false;
    uint8_t tmp[256];
    int n = c.ReceiveFromPeer(tmp, sizeof tmp, c.ReceiveTimeout);
    if (n <= 0)
        return false;
    // Length 255 takes any answer of up to 255 bytes. Any other length takes only a datagram of
    // exactly that size, so a 10-byte answer fails when 12 are expected.
    if (length == 255) {
        int k = n < 255 ? n : 255;
        std::memcpy(buffer, tmp, size_t(k));
        if (received)
            *received = k;
        return true;
    }
    if (n != length)
        return false;
    std::memcpy(buffer, tmp, size_t(n));
    if (received)
        *received = n;
    return true;
}

TAnswerPoll PollAnswer(TUdpClient& c, uint8_t* buffer, int length, int* received)
{
    if (received)
        *received = 0;
    if (length <= 0)
        return TAnswerPoll::Wrong;
    uint8_t tmp[256];
    // A few datagrams of other senders are looked past in one call; more of
    // them wait for the next step.
    for (int k = 0; k < 8; ++k) {
        // A changed ForeignDropped count with nothing returned means a datagram of another sender
        // was read and dropped, so the loop tries again at once.
        const int foreign = c.ForeignDropped;
        const int n = c.ReceiveFromPeer(tmp, sizeof tmp, 0);
        if (n < 0)
            return TAnswerPoll::Wrong;
        if (n == 0) {
            if (c.ForeignDropped != foreign)
                continue;
            return TAnswerPoll::None;
        }
        if (length == 255) {
            const int got = n < 255 ? n : 255;
            std::memcpy(buffer, tmp, size_t(got));
            if (received)
                *received = got;
            return TAnswerPoll::Received;
        }
        if (n != length)
            return TAnswerPoll::Wrong;
        std::memcpy(buffer, tmp, size_t(n));
        if (received)
            *received = n;
        return TAnswerPoll::Received;
    }
    return TAnswerPoll::None;
}

bool ExchangeTXDATA(TUdpClient& c, const uint8_t* payload, int n, uint8_t* buffer, int answerLength)
{
    // The answer is awaited for the client's ReceiveTimeout.
    return SendTXDATA(c, payload, n, answerLength) && ReceiveAnswer(c, buffer, answerLength);
}

bool SendCommand(TDorvan& m, const std::string& text)
{
    if (!m.Client)
        return false;
    TUdpClient& c = *m.Client;
    // The client is pointed at the module on every command, since an external module keeps its own
    // host and port while a discovered one uses its config block's.
    c.Host = ModuleAddress(&m);
    c.Port = uint16_t(ModulePort(&m));
    DrainUDP(c);
    return c.Send(text.data(), text.size());
}

namespace {
TDorvanVersionInfo readVersInfo(TDorvan& m, int timeoutMs)
{
    TDorvanVersionInfo v;
    // All 255 stands for no version info; only an answer of exactly 8 bytes replaces it.
    v.Bytes.fill(255);
    if (!SendCommand(m, "VERSINFO"))
        return v;
    uint8_t b[16];
    if (m.Client->ReceiveFromPeer(b, sizeof b, timeoutMs) == 8)
        std::memcpy(v.Bytes.data(), b, 8);
    return v;
}
} // namespace

TDorvanVersionInfo ReadVersInfo(TDorvan& m)
{
    return readVersInfo(m, DorvanNetSettings().AnswerTimeoutMs);
}

// ---- finding modules -------------------------------------------------------------

std::unique_ptr<TDorvan> CheckModule(const std::string& address, int port, bool external,
                                     int timeoutMs)
{
    TUdpClient client;
    client.Host = address;
    client.Port = uint16_t(port);
    std::unique_ptr<TDorvan> rec;
    if (external) {
        auto e = std::make_unique<TExtDorvan>();
        e->Host = address;
        e->Port = port;
        rec = std::move(e);
    } else {
        rec = std::make_unique<TDorvan>();
    }
    // readVersInfo needs the record's client, which points at this local client only until the
    // call returns.
    rec->Client = &client;
    // A negative time-out means the settings' answer time-out.
    const int timeout = timeoutMs >= 0 ? timeoutMs : DorvanNetSettings().AnswerTimeoutMs;
    client.ReceiveTimeout = timeout;

    // A failed check drops a discovered module but still returns an external one, with an empty
    // config block and version info.
    auto fail = [&]() -> std::unique_ptr<TDorvan> {
        if (!external)
            return nullptr;
        rec->Config = TDorvanConfigBlock{};
        rec->VersInfo = TDorvanVersionInfo{};
        rec->Client = nullptr;
        return std::move(rec);
    };

    DrainUDP(client);
    uint8_t b[64];
    if (!client.Send(kQuery, kQueryLen))
        return fail();
    int n = client.ReceiveFromPeer(b, sizeof b, timeout);
    // The module must answer the query with the 7-byte reply; then GETCONFIG must bring exactly 40
    // bytes, the config block.
    if (n != int(kQueryLen) || !isReply(b))
        return fail();
    static const char getConfig[] = "GETCONFIG";
    if (!client.Send(getConfig, sizeof getConfig - 1))
        return fail();
    n = client.ReceiveFromPeer(b, sizeof b, timeout);
    if (n != 40)
        return fail();
    std::memcpy(rec->Config.Bytes.data(), b, 40);
    rec->VersInfo = readVersInfo(*rec, timeout);
    // The client goes with this call; a record never points at it afterwards.
    rec->Client = nullptr;
    return rec;
}

void ParseExternalDeviceLine(const std::string& line, std::string& host, int& port)
{
    // The port is the text after the last comma and the host the field just before it.
    // "Lab,pc1,4000" and "pc1,4000" both give pc1 and 4000; a line without a comma is read as a
    // port with an empty host.
    size_t comma = line.rfind(',');
    std::string portText = comma == std::string::npos ? line : line.substr(comma + 1);
    if (!parsePort(portText, port)) {
        host = "invalid";
        port = 0;
        return;
    }
    std::string rest = comma == std::string::npos ? std::string() : line.substr(0, comma);
    size_t c2 = rest.rfind(',');
    host = trimmed(c2 == std::string::npos ? rest : rest.substr(c2 + 1));
}

std::vector<std::unique_ptr<TDorvan>> FindModules(int t)
{
    const TDorvanNetSettings& s = DorvanNetSettings();
    std::vector<std::string> addresses;
    std::set<std::string> seen;
    {
        TUdpClient client;
        DrainUDP(client);
        client.Host = s.BroadcastAddress;
        client.Port = s.DiscoveryPort;
        if (client.SetBroadcast(true)) {
            bool sent = client.Send(kQuery, kQueryLen);
            client.SetBroadcast(false);
            // Every module answers a broadcast, so any sender is taken here;
            // the check that follows asks each address on its own.
            for (int i = 0; sent && i < kMaxDatagrams; ++i) {
                uint8_t b[16];
                // Each wait lasts CollectWaitMs; collection ends at the first wait that brings
                // nothing, or after kMaxDatagrams datagrams.
                int n = client.ReceiveAny(b, sizeof b, s.CollectWaitMs);
                if (n <= 0)
                    break;
                // Each address is asked once, however often it answered.
                if (n == 11 && isReply(b) && seen.insert(IPToStr(b + 7)).second)
                    addresses.push_back(IPToStr(b + 7));
            }
        }
    }
    std::vector<std::unique_ptr<TDorvan>> found;
    auto keep = [&](std::unique_ptr<TDorvan> m) {
        // t is matched against the type code in the version info; kDorvanAllTypes keeps every
        // record a check returned.
        if (m && (m->VersInfo.TypeCode() == t || t == kDorvanAllTypes))
            found.push_back(std::move(m));
    };
    // Anyone can answer a broadcast: the checks of the answers share one
    // time budget, so that forged answers cannot hold the selection.
    const int64_t checksEnd = nowMs() + s.CheckBudgetMs;
    for (const std::string& a : addresses) {
        const int64_t left = checksEnd - nowMs();
        if (left <= 0)
            break;
        // Discovered modules are asked on kDorvanPort, not on the discovery port. Each check waits
        // at most the answer time-out and never past the shared budget: with 300 ms left and a
        // 1000 ms answer time-out it waits 300.
        keep(CheckModule(a, kDorvanPort, false, int(std::min<int64_t>(left, s.AnswerTimeoutMs))));
    }

    std::string folder = ConfigFolder();
    std::string list = FindFileNoCase(folder, "ExternalDeviceList.csv");
    if (!list.empty()) {
        std::ifstream in(list, std::ios::binary);
        std::string line;
        // Each listed line is checked with the default time-out, outside the discovery budget; a
        // line whose port does not parse is checked as host "invalid", port 0.
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string host;
            int port = 0;
            ParseExternalDeviceLine(Cp1252ToUtf8(line), host, port);
            keep(CheckModule(host, port, true));
        }
    }
    return found;
}

std::string ConfigFolder()
{
    // Uses the override, else the platform's generic data folder, else the program folder. Its
    // DORVAN_CONFIG subfolder is created when missing, so every call can create folders.
    std::string folder = configOverride();
    if (folder.empty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folder = base.isEmpty() ? ProgramFolder() : base.toStdString();
    }
    folder = IncludeTrailingPathDelimiter(folder) + "DORVAN_CONFIG/";
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    return folder;
}

void SetConfigFolderOverride(std::string folder) { configOverride() = std::move(folder); }

// ---- selection ---------------------------------------------------------------------

std::string SelectListLine(const TDorvan& m)
{
    // Rows are added in the order of the modules, which SelectModule relies on to map the chosen
    // row back to its module.
    return "Dorva /" + ModuleTypeName(m.VersInfo.TypeCode()) + ": " + m.Config.ModuleName() + " (" +
           ModuleAddress(&m) + " - " + std::to_string(ModulePort(&m)) + ")";
}

bool SelectModule(int t, std::string& address, int& port)
{
    std::vector<std::unique_ptr<TDorvan>> modules = FindModules(t);
    TSelectDorvanDlg* dlg = SelectDorvanDlg();
    dlg->setWindowTitle(QString::fromStdString(t == kDorvanAllTypes ? "Dorvan" : "Dorvan /" + ModuleTypeName(t)));
    dlg->SelectList->clear();
    for (const auto& m : modules)
        dlg->SelectList->addItem(QString::fromStdString(SelectListLine(*m)));
    // No row is chosen and OK starts disabled, so nothing is preselected for the user.
    dlg->SelectList->setCurrentRow(-1);
    dlg->OKBtn->setEnabled(false);
    dlg->SetzeSprache(); // as showing the form does
    int r = DlgRunModal(*dlg);
    int row = dlg->SelectList->currentRow();
    // Only an accepted dialog with a selected row inside the list counts; otherwise address and
    // port stay as they were.
    if (r == 1 && dlg->SelectList->currentItem() && dlg->SelectList->currentItem()->isSelected() &&
        row >= 0 && row < int(modules.size())) {
        address = ModuleAddress(modules[size_t(row)].get());
        port = ModulePort(modules[size_t(row)].get());
        return true;
    }
    return false;
}

} // namespace vk
