// The module-family protocol: its texts and frames, and the check, the
// answers and the selection form against a scripted module on 127.0.0.1.
#include "DorvanSim.h"
#include "comm/Dlg_SelectDorvan.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "core/ui/DialogHooks.h"
#include "core/Translation.h"
#include "support/TempDir.h"

#include <QListWidget>
#include <QPushButton>
#include <arpa/inet.h>
#include <chrono>
#include <poll.h>
#include <thread>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vk;
using vk::test::DorvanSim;

namespace {

// Each int is cut to one char, so zeros and values above 127 go in unchanged; e.g. {'T', 0} gives
// two bytes.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(char(v));
    return s;
}

// Short waits, a private configuration folder and a broadcast that stays on
// this machine, restored afterwards.
struct ProtocolEnv {
    // The settings are copied first so the destructor can restore them; discovery then goes to
    // loopback port 9, where nothing answers.
    ProtocolEnv()
    {
        saved = DorvanNetSettings();
        DorvanNetSettings().AnswerTimeoutMs = 300;
        DorvanNetSettings().CollectWaitMs = 200;
        DorvanNetSettings().BroadcastAddress = "127.255.255.255";
        DorvanNetSettings().DiscoveryPort = 9; // discard: nothing answers
        SetConfigFolderOverride(dir.path());
    }
    // Restores the settings, clears the folder override, removes the dialog hook and sets language
    // 0, so later tests start from the same state.
    ~ProtocolEnv()
    {
        DorvanNetSettings() = saved;
        SetConfigFolderOverride("");
        DialogHooks().RunModal = nullptr;
        SetUiLanguage(0);
    }
    TDorvanNetSettings saved;
    // Declared after saved and built before the constructor body runs, so its path already exists
    // when the override is set; tests write the external device list into it.
    vk::test::TempDir dir;
};

// A UDP socket on 127.0.0.1 that plays a peer or a forger.
struct RawPeer {
    // Binding loopback with port 0 lets the system pick a free port, which getsockname then reads
    // back into port.
    RawPeer()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RawPeer() { ::close(fd); }
    void SendTo(uint16_t to, const std::string& d)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    int fd;
    uint16_t port;
};

} // namespace

TEST(DorvanTexts, TypeNamesAddressesAndHexNumbers)
{
    // Codes 0 to 5 have names and other codes read UNKNOWN, except that 0x82 is named like 2 while
    // 0x86 is not.
    struct { int code; const char* name; } types[] = {
        {0, "CLEAR"}, {1, "KALO12"}, {2, "BRENO18"}, {3, "FREQ"}, {4, "ROTAN3"},
        {5, "DURIX18"}, {6, "UNKNOWN"}, {0x82, "BRENO18"}, {0x86, "UNKNOWN"}, {255, "UNKNOWN"}};
    for (auto t : types)
        EXPECT_EQ(ModuleTypeName(t.code), t.name) << t.code;

    const uint8_t ip[4] = {192, 168, 0, 20};
    EXPECT_EQ(IPToStr(ip), "192.168.0.20");

    // The cases expect a non-hex character to be passed over ("G1" is 1), more than eight digits
    // to give 0 and eight F's to fill all 32 bits.
    struct { const char* text; uint32_t value; } hex[] = {
        {"1f", 31}, {"G1", 1}, {"123456789", 0}, {"FFFFFFFF", 0xFFFFFFFFu}, {"", 0}, {"3F05", 0x3F05}};
    for (auto h : hex)
        EXPECT_EQ(HexToInt(h.text), h.value) << h.text;
}

TEST(DorvanTexts, DataFramesCarryPayloadLengthAndZero)
{
    // A frame is "TXDATA", the payload, the length byte and a zero; e.g. 5 payload bytes with
    // length 21 give 13 bytes ending in 21, 0.
    const uint8_t rotan[5] = {0x47, 0xE8, 0x03, 0x00, 0x00};
    EXPECT_EQ(DorvanDataFrame(rotan, 5, 21),
              bytes({'T', 'X', 'D', 'A', 'T', 'A', 0x47, 0xE8, 0x03, 0, 0, 21, 0}));
    const uint8_t read[7] = {0x83, 0, 0, 0, 0, 0, 0};
    // The same layout spelled as byte values: 24 appears as 0x18.
    EXPECT_EQ(DorvanDataFrame(read, 7, 24),
              bytes({0x54, 0x58, 0x44, 0x41, 0x54, 0x41, 0x83, 0, 0, 0, 0, 0, 0, 0x18, 0}));
}

TEST(DorvanTexts, ExternalListLinesAndRecords)
{
    // Host and port are the last two comma fields, with spaces and a trailing \r dropped; a
    // missing or non-numeric port, or one above 65535, gives "invalid" and 0.
    struct { const char* line; const char* host; int port; } cases[] = {
        {"Lager,192.168.0.20,37155", "192.168.0.20", 37155},
        {"192.168.0.20,37155", "192.168.0.20", 37155},
        {"a,b,modul.local, 4000\r", "modul.local", 4000},
        {"no comma and no number", "invalid", 0},
        {"10.0.0.1,port", "invalid", 0},
        {"10.0.0.1,99999", "invalid", 0},
    };
    for (auto c : cases) {
        std::string host = "x";
        int port = -1;
        ParseExternalDeviceLine(c.line, host, port);
        EXPECT_EQ(host, c.host) << c.line;
        EXPECT_EQ(port, c.port) << c.line;
    }

    // A plain record lives where its configuration says; an external one
    // where the list says, and it is valid only once it answered GETCONFIG.
    TDorvan plain;
    // The port is stored low byte first: 0x23 + 0x91 * 256 = 0x9123 = 37155.
    plain.Config.Bytes[0] = 0x23;
    plain.Config.Bytes[1] = 0x91;
    const uint8_t ip[4] = {192, 168, 0, 20};
    // Address bytes follow the port at offsets 2 to 5.
    std::copy(ip, ip + 4, plain.Config.Bytes.begin() + 2);
    // Byte 1 of the version info is the type code, 4 here, hence ROTAN3 in the list line.
    plain.VersInfo.Bytes[1] = 4;
    const char name[] = "Lager";
    // The module name starts at offset 22 of the configuration.
    std::copy(name, name + 5, plain.Config.Bytes.begin() + 22);
    EXPECT_EQ(ModuleAddress(&plain), "192.168.0.20");
    EXPECT_EQ(ModulePort(&plain), 37155);
    EXPECT_TRUE(ModuleValid(&plain));
    EXPECT_EQ(SelectListLine(plain), "Dorva /ROTAN3: Lager (192.168.0.20 - 37155)");

    TExtDorvan ext;
    ext.Host = "modul.local";
    ext.Port = 4000;
    EXPECT_EQ(ModuleAddress(&ext), "modul.local");
    EXPECT_EQ(ModulePort(&ext), 4000);
    // An external record is invalid until it holds a configuration, and copying one in makes it
    // valid.
    EXPECT_FALSE(ModuleValid(&ext));
    ext.Config = plain.Config;
    EXPECT_TRUE(ModuleValid(&ext));
    EXPECT_FALSE(ModuleValid(nullptr));
}

TEST(DorvanProtocol, CheckReadsConfigurationAndVersion)
{
    ProtocolEnv env;
    DorvanSim sim;
    ASSERT_TRUE(sim.Ok());
    sim.Name = "Halle 3";
    // false asks for a plain record, whose address and port come from the module's configuration.
    auto m = CheckModule("127.0.0.1", sim.Port(), false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Client, nullptr) << "no reference to the freed client";
    EXPECT_EQ(ModuleAddress(m.get()), "127.0.0.1");
    EXPECT_EQ(ModulePort(m.get()), sim.Port());
    EXPECT_EQ(m->VersInfo.TypeCode(), 2);
    EXPECT_EQ(m->Config.ModuleName(), "Halle 3");
    EXPECT_EQ(SelectListLine(*m), "Dorva /BRENO18: Halle 3 (127.0.0.1 - " + std::to_string(sim.Port()) + ")");
    // The check sends exactly these three requests, in this order.
    EXPECT_EQ(sim.Received(), (std::vector<std::string>{"Dorvan?", "GETCONFIG", "VERSINFO"}));

    // A silent module: no plain record; an external one stays, unconfigured.
    sim.Silent = true;
    EXPECT_EQ(CheckModule("127.0.0.1", sim.Port(), false), nullptr);
    // With true the silent module still yields a record, but one without a configuration and with
    // type code 0.
    auto ext = CheckModule("127.0.0.1", sim.Port(), true);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->IsExternal());
    EXPECT_FALSE(ModuleValid(ext.get()));
    EXPECT_EQ(ModulePort(ext.get()), sim.Port());
    EXPECT_EQ(ext->VersInfo.TypeCode(), 0);
}

TEST(DorvanProtocol, AnswersCountOnlyWithTheirLengthAndFromThePeerAsked)
{
    ProtocolEnv env;
    RawPeer module, forger;
    TUdpClient c;
    c.Host = "127.0.0.1";
    c.Port = module.port;
    c.ReceiveTimeout = 300;
    const uint8_t payload[7] = {0x83, 0, 0, 0, 0, 0, 0};
    // The first send fixes the client's local port, which is read right after it so the peers can
    // answer to it.
    ASSERT_TRUE(SendTXDATA(c, payload, 7, 15));
    const uint16_t client = c.LocalPort();

    // An answer counts only when its size equals the expected length and it came from the port
    // that was asked; with length 255 a 3-byte answer is also accepted.
    struct Case { int length; int sent; bool fromForger; bool accepted; } cases[] = {
        {15, 15, false, true}, {15, 14, false, false}, {15, 24, false, false},
        {15, 15, true, false}, {255, 3, false, true}, {255, 3, true, false},
    };
    for (const Case& k : cases) {
        std::string d(size_t(k.sent), '\x42');
        (k.fromForger ? forger : module).SendTo(client, d);
        uint8_t buf[256] = {};
        int got = -1;
        EXPECT_EQ(ReceiveAnswer(c, buf, k.length, &got), k.accepted)
            << k.length << " " << k.sent << " " << k.fromForger;
        if (k.accepted)
            EXPECT_EQ(got, k.sent);
    }

    // A forgery ahead of the answer is passed over and the answer taken.
    forger.SendTo(client, std::string(15, '\xEE'));
    module.SendTo(client, std::string(15, '\x01'));
    uint8_t buf[15] = {};
    EXPECT_TRUE(ReceiveAnswer(c, buf, 15));
    EXPECT_EQ(buf[0], 0x01);

    // What waits before a request is drained.
    module.SendTo(client, std::string(15, '\x07'));
    ::usleep(20000);
    ASSERT_TRUE(SendTXDATA(c, payload, 7, 15));
    EXPECT_FALSE(ReceiveAnswer(c, buf, 15));
}

// No module answers on port 9 and no list file exists, so the list stays empty; language 0 shows
// the German button text.
TEST(DorvanSelection, EmptyListKeepsOkDisabledAndCancelChangesNothing)
{
    ProtocolEnv env;
    SetUiLanguage(0);
    std::string address = "10.1.1.1";
    int port = 4711;
    int shown = 0;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TSelectDorvanDlg&>(d);
        ++shown;
        EXPECT_EQ(dlg.windowTitle(), "Dorvan /BRENO18");
        EXPECT_EQ(dlg.SelectList->count(), 0);
        EXPECT_FALSE(dlg.OKBtn->isEnabled());
        EXPECT_EQ(dlg.CancelBtn->text(), "&Abbrechen");
        dlg.CancelBtn->click();
        // Returning 2 counts as cancel, and the caller's address and port stay as they were.
        return 2;
    };
    EXPECT_FALSE(SelectModule(2, address, port));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(address, "10.1.1.1");
    EXPECT_EQ(port, 4711);
}

// Three modules in the list file, each line ending in \r\n; the list shows them in file order.
TEST(DorvanSelection, ListedModulePickedWithOk)
{
    ProtocolEnv env;
    SetUiLanguage(1);
    DorvanSim breno, rotan, marked;
    rotan.TypeCode = 4;
    rotan.Name = "Tor";
    marked.TypeCode = 0x82; // named BRENO18, but only the filter 6 lets it pass
    marked.Name = "Alt";
    env.dir.write("DORVAN_CONFIG/ExternalDeviceList.csv",
                  "Lager,127.0.0.1," + std::to_string(breno.Port()) + "\r\n127.0.0.1," +
                      std::to_string(rotan.Port()) + "\r\n127.0.0.1," + std::to_string(marked.Port()) + "\r\n");
    std::string address = "0.0.0.0";
    int port = 37155;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TSelectDorvanDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Dorvan");
        EXPECT_EQ(dlg.CancelBtn->text(), "&Cancel");
        // Early return keeps the item lookups below from going past the list's end.
        EXPECT_EQ(dlg.SelectList->count(), 3);
        if (dlg.SelectList->count() < 3)
            return 2;
        EXPECT_EQ(dlg.SelectList->item(2)->text().toStdString(),
                  "Dorva /BRENO18: Alt (127.0.0.1 - " + std::to_string(marked.Port()) + ")");
        EXPECT_EQ(dlg.SelectList->item(1)->text().toStdString(),
                  "Dorva /ROTAN3: Tor (127.0.0.1 - " + std::to_string(rotan.Port()) + ")");
        // OK stays disabled until a row is selected.
        EXPECT_FALSE(dlg.OKBtn->isEnabled());
        dlg.SelectList->setCurrentRow(1);
        EXPECT_TRUE(dlg.OKBtn->isEnabled());
        dlg.OKBtn->click();
        // 1 reports acceptance; picking row 1 hands back the ROTAN3's address and port.
        return dlg.result() == QDialog::Accepted ? 1 : 2;
    };
    EXPECT_TRUE(SelectModule(kDorvanAllTypes, address, port));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, rotan.Port());

    // The type filter: only the BRENO18 passes filter 2.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TSelectDorvanDlg&>(d);
        EXPECT_EQ(dlg.SelectList->count(), 1);
        if (dlg.SelectList->count() == 1)
            EXPECT_EQ(dlg.SelectList->item(0)->text().toStdString().substr(0, 21), "Dorva /BRENO18: Lager");
        return 2;
    };
    SelectModule(2, address, port);
}

TEST(DorvanDiscovery, ForgedAnswersAreCheckedOnceEachAndWithinTheBudget)
{
    // A forger answers the discovery with addresses where no module lives
    // (loopback addresses: the checks stay on this machine).
    struct Case { int distinct; int copies; int budgetMs; int limitMs; };
    const Case cases[] = {
        {1, 6, 10000, 1400}, // one check, not six (six take 2100 ms)
        {5, 1, 300, 1400},   // the budget, not five time-outs (1800 ms)
    };
    for (const Case& c : cases) {
        ProtocolEnv env;
        DorvanNetSettings().AnswerTimeoutMs = 300;
        DorvanNetSettings().CollectWaitMs = 300;
        DorvanNetSettings().CheckBudgetMs = c.budgetMs;
        RawPeer forger;
        DorvanNetSettings().BroadcastAddress = "127.0.0.1";
        DorvanNetSettings().DiscoveryPort = forger.port;
        std::thread answer([&] {
            pollfd p{forger.fd, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0)
                return;
            char b[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ::recvfrom(forger.fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &len);
            for (int k = 0; k < c.copies; ++k)
                for (int d = 0; d < c.distinct; ++d) {
                    std::string reply = "Dorvan!" + bytes({127, 0, 0, 2 + d});
                    ::sendto(forger.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                             len);
                }
        });
        auto t0 = std::chrono::steady_clock::now();
        auto found = FindModules(kDorvanAllTypes);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                        .count();
        answer.join();
        std::printf("discovery with %d forged answers (%d addresses): %lld ms\n", c.distinct * c.copies,
                    c.distinct, (long long)took);
        EXPECT_TRUE(found.empty());
        EXPECT_LT(took, c.limitMs) << c.distinct << " x " << c.copies;
        // Per the case comments a check costs one 300 ms time-out after the 300 ms collect wait,
        // so a single check already takes about 600 ms.
        EXPECT_GE(took, 550) << "the answers came, and were checked";
    }
}
