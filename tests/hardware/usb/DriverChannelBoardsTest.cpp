// The CompuLAB USB board and the USB SERAI 8/12 on simulated device
// channels: the requests each sends, what replies do to the pins, the
// multiplexer cycle, the firmware download and its checks, the worker's
// hand-over, and boards that are missing or go away mid-run.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/usb/DeviceChannel.h"
#include "hardware/usb/IO_USB_CompuLab.h"
#include "hardware/usb/IO_USB_Serai812.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "hardware/framework/HwTestEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <array>
#include <map>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace vk;

namespace {

// One simulated board of each kind behind a device name.
struct FakeBoard {
    // Every field below is guarded by this mutex: the channel locks it in Control, and the test
    // reads through the accessors, because the SERAI worker thread calls Control while the test
    // thread looks.
    std::mutex m;
    // Once set, every Control call on this board fails, which is how a test unplugs a board
    // mid-run.
    bool gone = false;
    // CompuLAB: the register writes and the exchanged output bytes; the reply.
    std::vector<std::pair<int, int>> registers;
    std::vector<int> outputs;
    // These eight bytes are copied into the reply of every output exchange; a test sets them
    // before stepping to shape what the board reads.
    std::array<uint8_t, 8> reply{};
    // EZ-USB: the controller's memory and what was asked of it.
    std::array<uint8_t, 0x10000> memory{};
    std::vector<std::string> journal;
    // Counts successful memory reads, so a test can wait until the worker has polled a given
    // number of times.
    size_t reads = 0;

    // Returns a copy taken under the lock, so the caller can inspect it while the worker keeps
    // appending.
    std::vector<std::string> Journal()
    {
        std::lock_guard g(m);
        return journal;
    }
    size_t Reads()
    {
        std::lock_guard g(m);
        return reads;
    }
};

// Formats the low 16 bits as four uppercase hex digits: 0x7F92 gives "7F92" and 1 gives "0001".
// Journal byte entries keep only the last two digits, "01".
std::string Hex4(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

// One channel is handed out per open and shares its FakeBoard with the test. It accepts only the
// exact request shapes below and returns false for anything else, so an unexpected request shows
// up as a failed transfer.
class FakeChannel : public TDeviceChannel {
public:
    explicit FakeChannel(std::shared_ptr<FakeBoard> b) : b_(std::move(b)) {}
    bool Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) override
    {
        std::lock_guard g(b_->m);
        if (b_->gone)
            return false;
        // A register write has code 4, four input bytes starting with 0x17 and an eight-byte reply
        // buffer. Bytes 1 and 2 are logged as the (register, value) pair the tests compare, e.g.
        // {0x34, 0x80}.
        if (code == 4 && inLen == 4 && in[0] == 0x17 && outLen == 8) {
            b_->registers.emplace_back(in[1], in[2]);
            return true;
        }
        // In an output exchange, byte 1 is the output byte sent and the board's reply array comes
        // back in out. It is the one request here that both writes and reads.
        if (code == 8 && inLen == 4 && in[0] == 6 && outLen == 8) {
            b_->outputs.push_back(in[1]);
            std::copy(b_->reply.begin(), b_->reply.end(), out);
            return true;
        }
        // In a download the image travels through out, not in. The two input bytes give the start
        // address, low byte first, and outLen bytes are copied into memory there; a 250-byte image
        // at 0 is logged as "D 0000 250".
        if (code == ezusb::kAnchorDownload && inLen == 2) {
            const unsigned at = unsigned(in[0] | in[1] << 8);
            std::copy(out, out + outLen, b_->memory.begin() + at);
            b_->journal.push_back("D " + Hex4(at) + " " + std::to_string(outLen));
            return true;
        }
        if (code == ezusb::kVendorRequest && inLen == ezusb::kPackedSize) {
            const ezusb::TVendorRequest r = ezusb::Unpack(in);
            // Only memory requests with index 0 are served; every other vendor request fails.
            if (r.Request != ezusb::kMemoryRequest || r.Index != 0)
                return false;
            if (r.Direction == 1) {
                // A read must offer exactly the 41-byte reply buffer and ask for no more than
                // that. Length 16 at Value 0x0200, for example, copies memory[0x0200..0x020F].
                if (outLen != 41 || r.Length > outLen)
                    return false;
                std::copy_n(b_->memory.begin() + r.Value, r.Length, out);
                ++b_->reads;
                return true;
            }
            // A write carries its single byte inside the packed request, so any other length
            // fails. The byte lands in memory and is journaled, e.g. "W 7F92 01".
            if (r.Length != 1)
                return false;
            b_->memory[r.Value] = r.Data;
            b_->journal.push_back("W " + Hex4(r.Value) + " " + Hex4(r.Data).substr(2));
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<FakeBoard> b_;
};

// Replaces the system's channel factory. It records every name asked for and the last USB id list,
// and opens only names a test registered with Board. Any other name fails with "not connected",
// the text the SERAI message is expected to carry.
class FakeChannels : public TDeviceChannels {
public:
    std::map<std::string, std::shared_ptr<FakeBoard>> boards;
    std::vector<std::string> opened;
    std::string ids;
    std::unique_ptr<TDeviceChannel> Open(const std::string& name, const std::string& usbIds, std::string& why) override
    {
        opened.push_back(name);
        ids = usbIds;
        auto it = boards.find(name);
        if (it == boards.end()) {
            why = "not connected";
            return nullptr;
        }
        return std::make_unique<FakeChannel>(it->second);
    }
};

// Declaration order matters here: scoped is built from clock in the initializer list, and it is
// declared after clock so that clock exists first.
class DriverChannelBoards : public ::testing::Test {
protected:
    DriverChannelBoards() : scoped(clock)
    {
        // The raw pointer is kept before ownership moves into SetDeviceChannels. It points at the
        // installed factory until the destructor or a test installs other channels.
        auto c = std::make_unique<FakeChannels>();
        channels = c.get();
        SetDeviceChannels(std::move(c));
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
        SetProgramFolder(dir.path());
        SetUiLanguage(LangEnglish);
    }
    // Installing nullptr puts the system's own channels back for the next test.
    ~DriverChannelBoards() override { SetDeviceChannels(nullptr); }

    // Registers a new board under a device name. The returned pointer is the test's view of the
    // board, shared with every channel opened on that name.
    std::shared_ptr<FakeBoard> Board(const std::string& name)
    {
        auto b = std::make_shared<FakeBoard>();
        channels->boards[name] = b;
        return b;
    }
    void Start(TIOInterface& itf)
    {
        // Any wait the interface or one of its ports would make instead moves the fake clock by 1
        // ms, so a wait inside a step ends without real time passing.
        auto nested = [this] { clock.AdvanceMs(1); };
        itf.OnWait = nested;
        for (auto& p : itf.Ports)
            p->OnWait = nested;
        itf.SimStart();
    }
    void Steps(TIOInterface& itf, int n)
    {
        // Each step first moves the fake clock by 1 ms, so time-based logic sees time pass between
        // steps.
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(1);
            itf.MachEsJetzt();
        }
    }
    template <class F> bool StepUntil(TIOInterface& itf, F done)
    {
        // Used for results a worker thread produces: each try steps once and then sleeps 2 ms of
        // real time. After 1000 tries, about 2 s, it returns false if done never held.
        for (int i = 0; i < 1000; ++i) {
            itf.MachEsJetzt();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    HwTestEnv env;
    FakeClock clock;
    ScopedClock scoped;
    vk::test::TempDir dir;
    FakeChannels* channels = nullptr;
};

// ---- CompuLAB USB ---------------------------------------------------------------------------

TEST_F(DriverChannelBoards, CompuLabOpensItsDeviceAndWithDigitalGroupsWritesNoRegisterAfterTheStart)
{
    // Base address 3 opens "CompuLABusb_2", and base address 1 opens "_0" in the next tests, so
    // the device number is the base address minus one.
    auto board = Board("\\\\.\\CompuLABusb_2");
    // Reply byte 1 is the digital input byte. 0xA5 should set input pins 0, 2, 5 and 7 high, as
    // the loop below checks bit by bit.
    board->reply = {0, 0xA5, 0, 0, 0, 0, 0, 0};
    TCompulab_USB clab;
    clab.BaseAddress = 3;
    // Output pins 0 and 3 are set before the start, so the last output byte sent must be 0x09,
    // bits 0 and 3.
    clab.Ports[0]->Pins[0]->SetValue(5);
    clab.Ports[0]->Pins[3]->SetValue(3);
    Start(clab);
    ASSERT_EQ(channels->opened, std::vector<std::string>{"\\\\.\\CompuLABusb_2"});
    Steps(clab, 5);
    // With both groups digital, the only register write is the one at the start, which selects
    // 0x80 on register 0x34.
    EXPECT_EQ(board->registers, (std::vector<std::pair<int, int>>{{0x34, 0x80}}));
    ASSERT_FALSE(board->outputs.empty());
    EXPECT_EQ(board->outputs.back(), 0x09);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(clab.Ports[1]->Pins[size_t(i)]->IsHigh(), bool((0xA5 >> i) & 1)) << i;
    clab.SimStop();
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(DriverChannelBoards, CompuLabCyclesItsMultiplexerThroughTheAnalogGroups)
{
    auto board = Board("\\\\.\\CompuLABusb_0");
    // V0 = 4 x 0xFF + 3 = 1023 (5 V), V1 = 0, V2 = 4 x 0x80 = 512, V3 = 4 x 0x40 + 2 = 258.
    board->reply = {0, 0xF0, 0xFF, 0x00, 0x03, 0x80, 0x40, 0x20};
    TCompulab_USB clab;
    clab.BaseAddress = 1;
    clab.AnalogLow = true;
    Start(clab);
    // Four steps after the start give five selections: one at the start and one per step.
    Steps(clab, 4);
    std::vector<int> mux;
    for (auto [reg, v] : board->registers) {
        EXPECT_EQ(reg, 0x34);
        mux.push_back(v);
    }
    // With only the low group analog, the selection alternates between 0x80 (analog inputs) and
    // 0x00 (low group).
    EXPECT_EQ(mux, (std::vector<int>{0x80, 0x00, 0x80, 0x00, 0x80}));
    TIOPort& din = *clab.Ports[1];
    TIOPort& ain = *clab.Ports[2];
    EXPECT_NEAR(double(din.Pins[0]->GetValue()), 5.0, 1e-9);
    EXPECT_NEAR(double(din.Pins[1]->GetValue()), 0.0, 1e-9);
    EXPECT_NEAR(double(din.Pins[2]->GetValue()), 512 / 1023.0 * 5, 1e-9);
    EXPECT_NEAR(double(din.Pins[3]->GetValue()), 258 / 1023.0 * 5, 1e-9);
    // In state 0x80: A, B, C from V0, V1, V2.
    EXPECT_NEAR(double(ain.Pins[0]->GetValue()), 5.0, 1e-9);
    EXPECT_NEAR(double(ain.Pins[1]->GetValue()), 0.0, 1e-9);
    EXPECT_NEAR(double(ain.Pins[2]->GetValue()), 512 / 1023.0 * 5, 1e-9);
    // The high group stays digital: bits 4..7 of the input byte.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(din.Pins[size_t(i)]->GetValue(), 5.0L) << i;

    // Both groups analog: analog inputs, low group, high group, and again;
    // each step's reply is read as the selection sent at the end of the one before.
    board->registers.clear();
    // The interface is stopped before AnalogHigh changes and then started again, so the new start
    // sees both groups analog.
    clab.SimStop();
    clab.AnalogHigh = true;
    Start(clab);
    // Converts counts to volts on a scale of 1023 counts for 5 V, so 512 counts give about 2.502
    // V.
    auto volts = [](int v) { return v / 1023.0 * 5; };
    // 0x80: V0 = 4 x 0x10 + 1, V1 = 4 x 0x20 + 2, V2 = 4 x 0x30 + 3; V3 is dropped.
    board->reply = {0, 0xFF, 0x10, 0x20, 0x21, 0x30, 0x40, 0x03};
    Steps(clab, 1);
    EXPECT_NEAR(double(ain.Pins[0]->GetValue()), volts(65), 1e-9);
    EXPECT_NEAR(double(ain.Pins[1]->GetValue()), volts(130), 1e-9);
    EXPECT_NEAR(double(ain.Pins[2]->GetValue()), volts(195), 1e-9);
    // 0x00: DI0..DI3 := V0..V3 = 4, 9, 13, 18.
    board->reply = {0, 0xFF, 0x01, 0x02, 0x10, 0x03, 0x04, 0x21};
    Steps(clab, 1);
    const int low[4] = {4, 9, 13, 18};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(din.Pins[size_t(i)]->GetValue()), volts(low[i]), 1e-9) << i;
    // 0x40: DI4..DI7 := V0..V3 = 1023, 512, 259, 6; the rest keep theirs.
    board->reply = {0, 0xFF, 0xFF, 0x80, 0x03, 0x40, 0x01, 0x23};
    Steps(clab, 1);
    const int high[4] = {1023, 512, 259, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(double(din.Pins[size_t(4 + i)]->GetValue()), volts(high[i]), 1e-9) << 4 + i;
        EXPECT_NEAR(double(din.Pins[size_t(i)]->GetValue()), volts(low[i]), 1e-9) << i;
    }
    // An analog input pin keeps the value read in the 0x80 phase while the other groups are
    // selected.
    EXPECT_NEAR(double(ain.Pins[1]->GetValue()), volts(130), 1e-9);
    Steps(clab, 1);
    mux.clear();
    for (auto [reg, v] : board->registers)
        mux.push_back(v);
    // The cycle now runs through three selections, 0x80, 0x00 and 0x40, and wraps around.
    EXPECT_EQ(mux, (std::vector<int>{0x80, 0x00, 0x40, 0x80, 0x00}));
    clab.SimStop();
}

TEST_F(DriverChannelBoards, CompuLabConverterValuesStayWithinFiveVolts)
{
    auto board = Board("\\\\.\\CompuLABusb_0");
    TCompulab_USB clab;
    clab.BaseAddress = 1;
    Start(clab);
    struct Case {
        uint8_t upper, nibble;
        double volts;
    };
    // A nibble above 3 would read above full scale.
    for (const Case c : {Case{0xFF, 0x3, 5.0}, Case{0, 0, 0.0}, Case{0xFF, 0xF, 5.0}, Case{0x80, 0x0, 512 / 1023.0 * 5}}) {
        // Reply byte 2 is V0's upper byte and the low nibble of byte 4 holds its low bits. Case
        // {0xFF, 0xF} gives 4 x 255 + 15 = 1035 counts, which must read as 5.0 V just like 1023.
        // Case {0x80, 0} gives 512 counts.
        board->reply = {0, 0, c.upper, 0, c.nibble, 0, 0, 0};
        Steps(clab, 1);
        EXPECT_NEAR(double(clab.Ports[2]->Pins[0]->GetValue()), c.volts, 1e-9) << int(c.upper) << " " << int(c.nibble);
    }
    clab.SimStop();
}

TEST_F(DriverChannelBoards, CompuLabKeepsBothGroupsAnalogInTheStream)
{
    TCompulab_USB clab;
    clab.BaseAddress = 4;
    clab.AnalogLow = true;
    clab.AnalogHigh = true;
    TStream s;
    TWriter w(s);
    clab.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TCompulab_USB back;
    back.readFromStream(s, r);
    // An empty remainder shows that reading consumes exactly what writing produced, so later
    // fields in a project stream would not shift.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.BaseAddress, 4);
    EXPECT_TRUE(back.AnalogLow);
    EXPECT_TRUE(back.AnalogHigh);
}

TEST_F(DriverChannelBoards, CompuLabThatCannotBeReachedOrGoesAwaySaysSoOnce)
{
    // This system's channels: the board's driver does not exist here.
    SetDeviceChannels(nullptr);
    // With nullptr installed, the system's own channels are in use, and they cannot open this
    // board here. The single message must name the board with its base address and the system the
    // board needs.
    TCompulab_USB clab;
    clab.BaseAddress = 2;
    Start(clab);
    Steps(clab, 3);
    clab.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("CompuLAB USB #2"), std::string::npos) << env.messages[0];
    EXPECT_NE(env.messages[0].find("Windows"), std::string::npos) << env.messages[0];

    // Device 0: nothing at all.
    env.messages.clear();
    // Base address 0 means no board, and the steps report nothing.
    TCompulab_USB none;
    Start(none);
    Steps(none, 3);
    none.SimStop();
    EXPECT_TRUE(env.messages.empty());

    // Unplugged mid-run: said once, the board left alone.
    auto c = std::make_unique<FakeChannels>();
    // A new FakeChannels is installed, and the fixture's pointer is moved to it so that Board
    // registers on the active factory.
    channels = c.get();
    SetDeviceChannels(std::move(c));
    auto board = Board("\\\\.\\CompuLABusb_0");
    clab.BaseAddress = 1;
    Start(clab);
    Steps(clab, 2);
    board->gone = true;
    Steps(clab, 5);
    clab.SimStop();
    // Five failing steps after the unplug still produce only one message.
    EXPECT_EQ(env.messages.size(), 1u);
}

// ---- SERAI 8/12 USB --------------------------------------------------------------------------

// An Intel HEX record with its checksum.
std::string Record(unsigned address, const std::vector<uint8_t>& data, unsigned type = 0)
{
    // The record bytes are the count, the address high and low bytes, the type, the data, and a
    // checksum byte that makes all bytes sum to zero modulo 256. The end record ":00000001FF"
    // follows the same rule: 0x01 + 0xFF = 0x100.
    std::vector<uint8_t> b{uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    b.insert(b.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t x : b)
        sum += x;
    b.push_back(uint8_t(-sum));
    std::string s = ":";
    char h[3];
    for (uint8_t x : b) {
        std::snprintf(h, sizeof h, "%02X", x);
        s += h;
    }
    return s;
}

// A firmware of the board's layout: ten records of 24 bytes, one of 10 and
// the end record; record 0 sets Port C's output enable from its byte 15,
// record 10 stores through the address in its bytes 1..2.
std::vector<std::string> FirmwareLines()
{
    std::vector<std::string> lines;
    for (unsigned r = 0; r < 10; ++r) {
        std::vector<uint8_t> d(24);
        for (unsigned i = 0; i < 24; ++i)
            d[i] = uint8_t(r * 24 + i + 1);
        if (r == 0) {
            d[14] = 0x74; // MOV A,#
            d[15] = 0x00;
        }
        // The ten data records sit at 0, 24, ..., 216 and fill bytes 0 to 239.
        lines.push_back(Record(r * 24, d));
    }
    // Record 10 sits at 0xF0 (240), right after the ten 24-byte records, and its ten bytes bring
    // the image to 250.
    lines.push_back(Record(0xF0, {0x90, 0x02, 0x10, 0xF0, 0x80, 0xFE, 0, 0, 0, 0x22}));
    lines.push_back(":00000001FF");
    return lines;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    // Lines end with CRLF, so the parser is fed text with carriage returns.
    return s;
}

TEST_F(DriverChannelBoards, SeraiFirmwareLoadsTheBoardsRecordsAndSetsThemForPortCsDirection)
{
    // The same text is parsed once for Port C as input and once for Port C as output.
    TSeraiFirmware in, out;
    std::string error;
    ASSERT_TRUE(ParseSeraiFirmware(Join(FirmwareLines()), false, in, error)) << error;
    ASSERT_TRUE(ParseSeraiFirmware(Join(FirmwareLines()), true, out, error)) << error;
    EXPECT_EQ(in.Length, 250u);
    EXPECT_EQ(out.Length, 250u);
    EXPECT_EQ(in.Image[15], 0x00);
    // The output parse changes byte 15 and record 10's address bytes at 0xF1 and 0xF2. The count
    // below checks that these three bytes are the only differences.
    EXPECT_EQ(out.Image[15], 0xFF);
    EXPECT_EQ(in.Image[0xF1], 0x02);
    EXPECT_EQ(in.Image[0xF2], 0x10);
    EXPECT_EQ(out.Image[0xF1], 0x7F);
    EXPECT_EQ(out.Image[0xF2], 0x98);
    // Nothing else differs.
    size_t differ = 0;
    for (size_t i = 0; i < in.Image.size(); ++i)
        differ += in.Image[i] != out.Image[i];
    EXPECT_EQ(differ, 3u);
    EXPECT_EQ(in.Image[0], 1);
    EXPECT_EQ(in.Image[0xF0], 0x90);
}

TEST_F(DriverChannelBoards, SeraiFirmwareRefusesTextThatIsNotTheBoardsRecordsAndNamesTheLine)
{
    struct Case {
        const char* what;
        size_t line; // replaced (1-based), or 0 to drop the end record
        std::string text;
        const char* says;
        std::vector<std::string> whole = {}; // instead of the fixture, when given
    };
    // 24 zero bytes, used for a record at address 390, which lies beyond the 250-byte image.
    std::vector<uint8_t> big(24, 0);
    std::string badSum = Record(24, std::vector<uint8_t>(24, 7));
    // Flips the last hex digit of the checksum, so only the checksum is wrong.
    badSum[badSum.size() - 1] = badSum.back() == '0' ? '1' : '0';
    // The same 250 bytes cut into records of 16: a valid file, not the board's.
    TSeraiFirmware image;
    std::string why;
    ASSERT_TRUE(ParseSeraiFirmware(Join(FirmwareLines()), false, image, why)) << why;
    std::vector<std::string> recut;
    // Cuts the valid image into sixteen records: fifteen of 16 bytes and a last one of 250 - 240 =
    // 10 bytes.
    for (size_t at = 0; at < image.Length; at += 16)
        recut.push_back(Record(unsigned(at), std::vector<uint8_t>(image.Image.begin() + at,
                                                                  image.Image.begin() + std::min(at + 16, image.Length))));
    recut.push_back(":00000001FF");
    std::vector<std::string> swapped = FirmwareLines();
    std::swap(swapped[0], swapped[1]);
    std::vector<std::string> extra = FirmwareLines();
    extra.insert(extra.end() - 1, Record(0xFA, {1, 2, 3}));
    std::vector<std::string> noRecord10 = FirmwareLines();
    noRecord10.erase(noRecord10.begin() + 10);
    const Case cases[] = {
        {"checksum", 2, badSum, "line 2: wrong checksum"},
        {"record type", 3, Record(48, std::vector<uint8_t>(24, 1), 4), "line 3: unknown record type 4"},
        {"outside the image", 4, Record(390, big), "line 4: data outside"},
        {"no record", 5, "hello", "line 5: not an Intel HEX record"},
        {"count", 6, ":18007800" + std::string(10, '0'), "line 6: the byte count"},
        {"short record 10", 11, Record(0xF0, {0x90, 0x02}), "line 11: not the board's records"},
        {"record 3 moved", 4, Record(80, std::vector<uint8_t>(24, 1)), "line 4: not the board's records"},
        {"no end", 0, "", "no end record"},
        {"16-byte records", 0, "", "line 1: not the board's records", recut},
        {"records 0 and 1 swapped", 0, "", "line 1: not the board's records", swapped},
        {"a twelfth data record", 0, "", "line 12: not the board's records", extra},
        {"no record 10", 0, "", "line 11: not the board's records", noRecord10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = FirmwareLines();
        if (!c.whole.empty())
            lines = c.whole;
        else if (c.line)
            lines[c.line - 1] = c.text;
        else
            lines.pop_back();
        TSeraiFirmware fw;
        std::string error;
        EXPECT_FALSE(ParseSeraiFirmware(Join(lines), false, fw, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(DriverChannelBoards, SeraiDownloadsItsFirmwareInResetAndReadsItsChannelsAndPins)
{
    // The run loads this file from the program folder, which the fixture set to dir.
    dir.write("serai812.hex", Join(FirmwareLines()));
    auto board = Board("\\\\.\\ezusb-0");
    board->memory[0x0200] = 0xFF; // An0: 4095 counts
    board->memory[0x0201] = 0x0F;
    board->memory[0x0202] = 0x80; // An1: 2048
    board->memory[0x0203] = 0x00;
    board->memory[0x0204] = 0xFF; // An2: only the low 4 bits of the second byte count
    board->memory[0x0205] = 0xFF;
    board->memory[0x7F99] = 0x10; // PA4
    board->memory[0x7F9A] = 0xA0; // PB5, PB7
    board->memory[0x7F9B] = 0x81; // PC0, PC7
    TSerai812_USB serai;
    serai.BaseAddress = 1;
    Start(serai);
    EXPECT_EQ(channels->opened, std::vector<std::string>{"\\\\.\\ezusb-0"});
    EXPECT_EQ(channels->ids, "0547:2131");
    // Pin 0 above 4 V only comes after the download and a read by the worker, so the wait covers
    // both.
    ASSERT_TRUE(StepUntil(serai, [&] { return serai.Ports[0]->Pins[0]->GetValue() > 4; }));
    const std::vector<std::string> j = board->Journal();
    ASSERT_GE(j.size(), 3u);
    // The first three journal entries show the order: reset set (0x7F92 = 1), the whole image
    // downloaded, reset released.
    EXPECT_EQ(std::vector<std::string>(j.begin(), j.begin() + 3),
              (std::vector<std::string>{"W 7F92 01", "D 0000 250", "W 7F92 00"}));
    // With Port C as input, byte 15 keeps the 0x00 of the input parse.
    EXPECT_EQ(board->memory[15], 0x00) << "Port C as input";
    // 4095 counts read as 4.095 V and 2048 as 2.048 V, so one count is 1 mV. An2's bytes 0xFF 0xFF
    // also give 4095, because only four bits of the second byte count.
    EXPECT_NEAR(double(serai.Ports[0]->Pins[0]->GetValue()), 4.095, 1e-9);
    EXPECT_NEAR(double(serai.Ports[0]->Pins[1]->GetValue()), 2.048, 1e-9);
    EXPECT_NEAR(double(serai.Ports[0]->Pins[2]->GetValue()), 4.095, 1e-9);
    EXPECT_TRUE(serai.Ports[1]->Pins[0]->IsHigh());
    EXPECT_FALSE(serai.Ports[1]->Pins[1]->IsHigh());
    EXPECT_TRUE(serai.Ports[2]->Pins[0]->IsHigh());
    EXPECT_FALSE(serai.Ports[2]->Pins[1]->IsHigh());
    EXPECT_TRUE(serai.Ports[2]->Pins[2]->IsHigh());
    EXPECT_TRUE(serai.Ports[3]->Pins[0]->IsHigh());
    EXPECT_TRUE(serai.Ports[3]->Pins[7]->IsHigh());
    EXPECT_FALSE(serai.Ports[3]->Pins[1]->IsHigh());
    serai.SimStop();
    // After the stop the worker thread has ended, and the board was put back into reset.
    EXPECT_FALSE(serai.WorkerRunning());
    EXPECT_EQ(board->Journal().back(), "W 7F92 01") << "held in reset between runs";
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(DriverChannelBoards, SeraiWritesPortCOnlyWhenItsByteChanges)
{
    dir.write("serai812.hex", Join(FirmwareLines()));
    auto board = Board("\\\\.\\ezusb-0");
    TSerai812_USB serai;
    serai.BaseAddress = 1;
    serai.SetPortCOutput(true);
    EXPECT_EQ(serai.OutputPinCount, 8);
    EXPECT_FALSE(serai.Ports[3]->IsInputPort);
    serai.Ports[3]->Pins[1]->SetValue(5);
    Start(serai);
    auto portCWrites = [&] {
        std::vector<std::string> w;
        for (const std::string& e : board->Journal())
            if (e.rfind("W 0210", 0) == 0)
                w.push_back(e);
        return w;
    };
    // The read count taken before the start lets the wait below demand over twenty polls, enough
    // to show that an unchanged byte is not written again.
    const size_t before = board->Reads();
    ASSERT_TRUE(StepUntil(serai, [&] { return board->Reads() > before + 20; }));
    // Pin 1, set before the start, gives byte 0x02, and it is written exactly once.
    EXPECT_EQ(portCWrites(), std::vector<std::string>{"W 0210 02"});
    EXPECT_EQ(board->memory[15], 0xFF) << "Port C as output";
    EXPECT_EQ(board->memory[0xF1], 0x7F);
    serai.Ports[3]->Pins[7]->SetValue(5);
    ASSERT_TRUE(StepUntil(serai, [&] { return portCWrites().size() == 2; }));
    // Adding pin 7 gives 0x82, which is written as the second Port C write.
    EXPECT_EQ(portCWrites().back(), "W 0210 82");
    serai.SimStop();
}

TEST_F(DriverChannelBoards, SeraiWithoutAWholeFirmwareDownloadsNothingAndSaysWhy)
{
    auto board = Board("\\\\.\\ezusb-0");
    TSerai812_USB serai;
    serai.BaseAddress = 1;
    Start(serai); // no file at all
    Steps(serai, 3);
    serai.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("serai812.hex"), std::string::npos) << env.messages[0];

    std::vector<std::string> lines = FirmwareLines();
    lines[6][10] = lines[6][10] == 'F' ? '0' : 'F';
    dir.write("serai812.hex", Join(lines));
    env.messages.clear();
    Start(serai);
    Steps(serai, 3);
    serai.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("line 7: wrong checksum"), std::string::npos) << env.messages[0];
    // opened was never cleared, so its emptiness shows that neither run, with the file missing or
    // with a bad file, opened a device.
    EXPECT_TRUE(channels->opened.empty()) << "nothing is opened or downloaded";
    EXPECT_TRUE(board->Journal().empty());
}

TEST_F(DriverChannelBoards, SeraiUnpluggedMidRunIsSaidOnceAndAMissingBoardIsSaid)
{
    dir.write("serai812.hex", Join(FirmwareLines()));
    auto board = Board("\\\\.\\ezusb-0");
    TSerai812_USB serai;
    serai.BaseAddress = 1;
    Start(serai);
    ASSERT_TRUE(StepUntil(serai, [&] { return board->Reads() > 2; }));
    {
        // Taken under the board's lock because the worker thread reads gone inside Control.
        std::lock_guard g(board->m);
        board->gone = true;
    }
    ASSERT_TRUE(StepUntil(serai, [&] { return !env.messages.empty(); }));
    // Ten more steps after the first message must not add a second one.
    Steps(serai, 10);
    serai.SimStop();
    EXPECT_EQ(env.messages.size(), 1u);

    env.messages.clear();
    // Base address 2 names a device with no registered board, so Open fails with the fake's "not
    // connected".
    serai.BaseAddress = 2;
    Start(serai);
    Steps(serai, 3);
    serai.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("SERAI USB #2: not connected"), std::string::npos) << env.messages[0];
}

TEST_F(DriverChannelBoards, SeraiPortCsDirectionChosenOnThePageMakesItsPinsOutputs)
{
    dir.write("serai812.hex", Join(FirmwareLines()));
    auto board = Board("\\\\.\\ezusb-0");
    TSerai812_USB serai;
    // Chosen on the page and applied as OK does; then back to input.
    for (const int choice : {1, 0}) {
        std::unique_ptr<QDialog> dlg(serai.CreateConfigDialog());
        serai.ConfigDialog = dlg.get();
        serai.getKonfigData();
        auto* portC = qobject_cast<QComboBox*>(serai.SettingsEditor("PortC"));
        auto* device = qobject_cast<QComboBox*>(serai.SettingsEditor("Board"));
        ASSERT_NE(portC, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(portC->count(), 2);
        // On the first pass Port C is still input (index 0); on the second it is output from the
        // first pass. So the page shows the current direction.
        EXPECT_EQ(portC->currentIndex(), 1 - choice);
        portC->setCurrentIndex(choice);
        device->setCurrentIndex(1);
        // OkClick and then ApplyConfig, in the order OK follows. ConfigDialog is cleared before
        // the unique_ptr destroys the dialog at the end of the pass.
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        serai.ApplyConfig();
        serai.ConfigDialog = nullptr;
        EXPECT_EQ(serai.PortCOutput(), choice == 1);
        EXPECT_EQ(serai.OutputPinCount, choice == 1 ? 8 : 0);
        EXPECT_EQ(serai.Ports[3]->IsInputPort, choice == 0);
        if (choice == 1) {
            // The run downloads the firmware set for an output.
            Start(serai);
            ASSERT_TRUE(StepUntil(serai, [&] { return board->Reads() > 0; }));
            serai.SimStop();
            EXPECT_EQ(board->memory[15], 0xFF);
            EXPECT_EQ(board->memory[0xF1], 0x7F);
            EXPECT_EQ(board->memory[0xF2], 0x98);
        }
    }
}

TEST_F(DriverChannelBoards, SeraiKeepsPortCsDirectionInTheStreamAndItsIdsInTheSettings)
{
    TSerai812_USB serai;
    serai.BaseAddress = 5;
    serai.SetPortCOutput(true);
    TStream s;
    TWriter w(s);
    serai.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TSerai812_USB back;
    back.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.BaseAddress, 5);
    EXPECT_TRUE(back.PortCOutput());
    EXPECT_EQ(back.OutputPinCount, 8);
    EXPECT_FALSE(back.Ports[3]->IsInputPort);

    // The settings file: the device as 4 hex digits, the USB ids a user may change.
    {
        TIniFile ini(dir.file("hw.ini"));
        serai.SaveSettings(ini, "SER1");
        EXPECT_EQ(ini.ReadString("SER1", "Device", ""), "0005");
        // Without a stored id list, the saved USB-ID is the default "0547:2131" that Open was
        // given in the download test.
        EXPECT_EQ(ini.ReadString("SER1", "USB-ID", ""), "0547:2131");
        ini.WriteString("SER1", "USB-ID", "04B4:8613");
        ini.WriteString("SER1", "Device", "0003");
        // LoadSettings picks up the edited entries, so a device number and USB ids changed in the
        // file take effect.
        back.LoadSettings(ini, "SER1");
    }
    EXPECT_EQ(back.BaseAddress, 3);
    EXPECT_EQ(back.UsbIds, "04B4:8613");
}

TEST(DeviceChannels, UsbIdListsAndTheSystemsAnswerForBoardsItCannotReach)
{
    uint32_t ids[4];
    size_t n = 0;
    // Each id is vendor:product in hex, packed with the vendor in the high 16 bits, so 0547:2131
    // gives 0x05472131.
    EXPECT_TRUE(ParseUsbIds("0547:2131", ids, 4, n));
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(ids[0], 0x05472131u);
    // A comma followed by a space separates ids, and lowercase hex is accepted.
    EXPECT_TRUE(ParseUsbIds("0547:2131, 04b4:8613", ids, 4, n));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(ids[1], 0x04B48613u);
    // Refused are empty text, a dash as separator, a three-digit product, a trailing comma and a
    // non-hex digit.
    for (const char* bad : {"", "0547-2131", "0547:213", "0547:2131,", "g547:2131"})
        EXPECT_FALSE(ParseUsbIds(bad, ids, 4, n)) << bad;

    std::string why;
    // No test fixture installs a factory here, so these are the system's own channels; the
    // CompuLAB name gets an answer that mentions Windows.
    EXPECT_EQ(DeviceChannels().Open("\\\\.\\CompuLABusb_0", "", why), nullptr);
    EXPECT_NE(why.find("Windows"), std::string::npos);
    why.clear();
    // Ids that parse but match no device still leave a reason.
    EXPECT_EQ(DeviceChannels().Open("\\\\.\\ezusb-0", "FFFF:FFFE", why), nullptr);
    EXPECT_FALSE(why.empty());
    why.clear();
    // Ids that do not parse are quoted in the reason.
    EXPECT_EQ(DeviceChannels().Open("\\\\.\\ezusb-0", "nonsense", why), nullptr);
    EXPECT_NE(why.find("nonsense"), std::string::npos);

    // Names no driver gives, in the user's language.
    const uint8_t language = UiLanguage();
    SetUiLanguage(LangGerman);
    // None of these names has the form ezusb- followed by a number: a letter, no number, or
    // another prefix.
    for (const char* name : {"\\\\.\\ezusb-x", "\\\\.\\ezusb-", "\\\\.\\other-0"}) {
        why.clear();
        EXPECT_EQ(DeviceChannels().Open(name, "0547:2131", why), nullptr) << name;
        EXPECT_EQ(why, "kein solches Ger\u00E4t") << name;
    }
    SetUiLanguage(language);
}

// The control transfers the system's EZ-USB channel makes, as libusb would get them.
struct UsbTransfers {
    struct Transfer {
        // first is the first data byte moved, or -1 for a transfer without data.
        int type, request, value, index, length, first;
        bool operator==(const Transfer&) const = default;
    };
    std::vector<Transfer> log;
    int failAt = -1; // this transfer moves one byte short
    std::array<uint8_t, 0x10000> memory{};
};

class RecordingUsb : public TUsbControl {
public:
    explicit RecordingUsb(std::shared_ptr<UsbTransfers> t) : t_(std::move(t)) {}
    int Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                 uint16_t length) override
    {
        // Bit 0x80 of the request type marks device-to-host, as in the USB standard. Only then is
        // memory copied into data before logging, so first shows the byte read.
        const bool in = requestType & 0x80;
        if (in)
            std::copy_n(t_->memory.begin() + value, length, data);
        // data[0] is touched only when length is nonzero.
        t_->log.push_back({requestType, request, value, index, length, length ? data[0] : -1});
        // The transfer at index failAt reports one byte fewer than asked, and the channel must
        // treat that as a failure.
        return int(t_->log.size()) - 1 == t_->failAt ? length - 1 : length;
    }

private:
    std::shared_ptr<UsbTransfers> t_;
};

TEST(DeviceChannels, EzUsbRequestsBecomeTheControllersVendorRequests)
{
    auto usb = std::make_shared<UsbTransfers>();
    std::unique_ptr<TDeviceChannel> channel = MakeEzUsbChannel(std::make_unique<RecordingUsb>(usb));
    using T = UsbTransfers::Transfer;

    // A download of 250 bytes from 0: pieces of 64 at their addresses.
    std::vector<uint8_t> image(250);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i + 1);
    const uint8_t start[2] = {0, 0};
    // The 250 bytes go out as 64-byte pieces at 0x00, 0x40, 0x80 and 0xC0, and the last piece is
    // 250 - 192 = 58 bytes. Type 0x40 is a vendor host-to-device request, and each piece's first
    // byte is its offset plus one.
    ASSERT_TRUE(channel->Control(ezusb::kAnchorDownload, start, 2, image.data(), image.size()));
    EXPECT_EQ(usb->log, (std::vector<T>{{0x40, 0xA0, 0x00, 0, 64, 1},
                                        {0x40, 0xA0, 0x40, 0, 64, 0x41},
                                        {0x40, 0xA0, 0x80, 0, 64, 0x81},
                                        {0x40, 0xA0, 0xC0, 0, 58, 0xC1}}));

    // A piece the device takes short ends the download there.
    usb->log.clear();
    usb->failAt = 1;
    // With failAt 1 the second piece comes back short, so the download stops with two transfers
    // logged and returns false.
    EXPECT_FALSE(channel->Control(ezusb::kAnchorDownload, start, 2, image.data(), image.size()));
    EXPECT_EQ(usb->log.size(), 2u);
    usb->failAt = -1;

    // Memory read and write through the packed request.
    usb->log.clear();
    usb->memory[0x0200] = 0x5A;
    uint8_t packed[ezusb::kPackedSize];
    uint8_t reply[41] = {};
    // A 16-byte read at 0x0200 becomes a vendor device-to-host transfer, type 0xC0, and fills the
    // reply.
    ezusb::Pack({.Request = 0xA0, .Value = 0x0200, .Length = 16, .Direction = 1}, packed);
    ASSERT_TRUE(channel->Control(ezusb::kVendorRequest, packed, sizeof packed, reply, sizeof reply));
    EXPECT_EQ(reply[0], 0x5A);
    ezusb::Pack({.Request = 0xA0, .Value = 0x7F92, .Length = 1, .Direction = 0, .Data = 1}, packed);
    // A one-byte write becomes a host-to-device transfer whose data is the byte carried in the
    // packed request.
    ASSERT_TRUE(channel->Control(ezusb::kVendorRequest, packed, sizeof packed, nullptr, 0));
    EXPECT_EQ(usb->log, (std::vector<T>{{0xC0, 0xA0, 0x0200, 0, 16, 0x5A}, {0x40, 0xA0, 0x7F92, 0, 1, 1}}));

    // Refused without a transfer: a read longer than the reply, a write of
    // more than the one byte the packed request carries.
    usb->log.clear();
    // Length 42 is one more than the 41-byte reply, so the request fails before any transfer.
    ezusb::Pack({.Request = 0xA0, .Value = 0x0200, .Length = 42, .Direction = 1}, packed);
    EXPECT_FALSE(channel->Control(ezusb::kVendorRequest, packed, sizeof packed, reply, sizeof reply));
    ezusb::Pack({.Request = 0xA0, .Value = 0x0210, .Length = 2, .Direction = 0, .Data = 7}, packed);
    EXPECT_FALSE(channel->Control(ezusb::kVendorRequest, packed, sizeof packed, nullptr, 0));
    EXPECT_TRUE(usb->log.empty());
}

} // namespace
