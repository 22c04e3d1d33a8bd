// The Kolter mini USB modules and the VModul USB modules against the line
// models behind the recording line backend: the words each module shifts,
// what the first transfer of a run sends, the reset asked for in the first
// step, the byte clocks of the VModul USB twins and a port that does not
// open. The transfers run on the port's worker: a step asks, a later step
// takes what came back.
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_Kolter_USB.h"
#include "hardware/serial/io_Vmod_USB.h"
#include "platform/Filer.h"

#include "LineRig.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

using namespace vk;
using namespace vk::test;

namespace {

// The DTR level at each clock of every RTS frame in the log (a rising break
// edge for the mini modules).
std::vector<std::vector<int>> KolterUsbFrames(const std::vector<std::string>& log)
{
    std::vector<std::vector<int>> frames;
    bool rts = false, dtr = false;
    for (const std::string& e : log) {
        if (e == "RTS 1") {
            rts = true;
            frames.emplace_back();
        } else if (e == "RTS 0") {
            rts = false;
        } else if (e == "DTR 1" || e == "DTR 0") {
            dtr = e == "DTR 1";
        } else if (e == "BREAK 1" && rts) {
            frames.back().push_back(dtr ? 1 : 0);
        }
    }
    return frames;
}

std::vector<int> Bits(uint32_t w, int n)
{
    std::vector<int> b;
    for (int i = 0; i < n; ++i)
        b.push_back((w >> i) & 1);
    return b;
}

} // namespace

// A mini module behind the lines: while RTS is on, each rising break edge
// takes DTR as the next bit (least significant first) and RTS falling ends
// the frame; with RTS off, DTR falling loads the module's register (so the
// DTR pulse loads it whatever level the last data bit left), CTS shows its
// bit 0 and each rising break edge the next bit.
struct MiniModule {
    struct Frame {
        int bits;
        uint32_t value;
        bool operator==(const Frame&) const = default;
    };
    std::vector<Frame> frames;
    std::function<uint16_t(const MiniModule&)> reg = [](const MiniModule&) { return uint16_t(0); };
    bool cts = false;

    void Lines(bool dtr, bool rts, bool brk)
    {
        if (rts && !rts_)
            in_ = 0, count_ = 0;
        if (brk && !brk_) {
            if (rts) {
                if (count_ < 16)
                    in_ |= uint32_t(dtr ? 1 : 0) << count_;
                ++count_;
            } else {
                shift_ = uint16_t(shift_ >> 1);
                cts = shift_ & 1;
            }
        }
        if (!rts && rts_ && count_ > 0) {
            frames.push_back({count_, in_});
            count_ = 0;
        }
        if (!dtr && dtr_ && !rts) {
            shift_ = reg(*this);
            cts = shift_ & 1;
        }
        dtr_ = dtr, rts_ = rts, brk_ = brk;
    }
    std::vector<uint32_t> Values() const
    {
        std::vector<uint32_t> v;
        for (const Frame& f : frames)
            v.push_back(f.value);
        return v;
    }

private:
    bool dtr_ = false, rts_ = false, brk_ = false;
    uint32_t in_ = 0;
    int count_ = 0;
    uint16_t shift_ = 0;
};

class KolterMini : public LineRig {
protected:
    MiniModule& Plug(uint16_t reg = 0)
    {
        mini = std::make_shared<MiniModule>();
        mini->reg = [reg](const MiniModule&) { return reg; };
        auto m = mini;
        lines.State().Answer([m](bool dtr, bool rts, bool brk) {
            m->Lines(dtr, rts, brk);
            return m->cts ? uint32_t(MS_CTS_ON) : 0u;
        });
        return *mini;
    }
    // The steps after a start: the first resets the module, each later one
    // serves the next port in turn; each step's transfer ends before the next.
    void Steps(TIOInterface& itf, int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(1);
            Step(itf);
        }
    }
    std::shared_ptr<MiniModule> mini;
};

TEST_F(KolterMini, TheFirstStepResetsTheModule)
{
    auto& m = Plug();
    TMini_IO io;
    Start(io);
    EXPECT_EQ(nested, 0) << "the start itself waits for nothing";
    lines.State().ClearLog();
    Step(io);
    const auto log = lines.State().Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "RTS 1"), 8);
    EXPECT_EQ(std::count(log.begin(), log.end(), "BREAK 1"), 0);
    EXPECT_TRUE(m.frames.empty()) << "empty frames set nothing";
    io.SimStop();

    // The line: 256000 baud, 7N1.
    TCate* c = io.GetComm();
    EXPECT_EQ(c->BaudRate(), TBaudRate::_256000);
    EXPECT_EQ(c->Databits(), TDataBits::_7);
    EXPECT_EQ(c->Parity(), TParity::None);
    EXPECT_EQ(c->Stopbits(), TStopBits::_1);
}

TEST_F(KolterMini, CounterReadsTheLowThenTheHighWord)
{
    auto& m = Plug();
    // The module answers the word that the frame before the load asked for.
    m.reg = [](const MiniModule& mm) {
        return uint16_t(!mm.frames.empty() && mm.frames.back().value == 0x8000 ? 0x0001 : 0x1234);
    };
    TMini_Counter c;
    Start(c);
    Steps(c, 5); // reset, the reset port, the counter, the reset port, the counter's value
    EXPECT_EQ(c.GetInputValue(0), 70196.0L) << "0x0001 * 65536 + 0x1234";
    EXPECT_EQ(m.Values(), (std::vector<uint32_t>{0x0000, 0x8000, 0x0000, 0x8000})) << "a count each turn";

    // Only the falling edge of RST clears the counter.
    m.frames.clear();
    c.SetValue(0, 5);
    Steps(c, 1);
    EXPECT_TRUE(m.frames.empty()) << "a rising edge sends nothing";
    c.SetValue(0, 0);
    Steps(c, 2);
    EXPECT_EQ(m.Values(), (std::vector<uint32_t>{0x0000, 0x8000, 0x6000, 0x0000}))
        << "a count, then the two reset words";
    c.SimStop();
}

TEST_F(KolterMini, DacSendsTheInvertedCodeOncePerChange)
{
    auto& m = Plug();
    TMini_DAC d;
    struct Case {
        long double volts;
        uint32_t code;
    } const cases[] = {{0, 32767}, {10, 0}, {-10, 65535}, {0, 32767}};
    Start(d);
    Steps(d, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(double(k.volts));
        m.frames.clear();
        d.SetValue(0, k.volts);
        Steps(d, 2);
        EXPECT_EQ(m.Values(), std::vector<uint32_t>{k.code}) << "sent once";
        EXPECT_EQ(m.frames[0].bits, 16);
    }
    d.SimStop();

    // A new interface at +10 V, and a run that finds the code of the last
    // one: each run's first step sends it.
    TMini_DAC fresh;
    fresh.SetValue(0, 10);
    for (int run = 0; run < 2; ++run) {
        m.frames.clear();
        Start(fresh);
        Steps(fresh, 2);
        EXPECT_EQ(m.Values(), std::vector<uint32_t>{0}) << run;
        fresh.SimStop();
    }
}

TEST_F(KolterMini, ProtoSendsSixteenBitsInOneFrameAndReadsSixteen)
{
    auto& m = Plug(0xA5C3);
    TMini_Proto p;
    Start(p);
    p.SetValue(0, 5);
    p.SetValue(15, 5);
    lines.State().ClearLog();
    Steps(p, 2); // reset, then the inputs (the second port) are read
    lines.State().ClearLog();
    Steps(p, 1);
    const auto frames = KolterUsbFrames(lines.State().Log());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bits(0x8001, 16)) << "least significant bit first";
    EXPECT_EQ(m.Values(), std::vector<uint32_t>{0x8001});
    lines.State().ClearLog();
    Steps(p, 2); // the inputs come in, the outputs stay
    EXPECT_TRUE(KolterUsbFrames(lines.State().Log()).empty()) << "an unchanged pattern is not sent again";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.GetInputValue(i), (0xA5C3 >> i) & 1 ? 5.0L : 0.0L) << "read after a frame ending high: " << i;
    p.SimStop();

    // All sixteen high at the start go out too.
    for (int i = 0; i < 16; ++i)
        p.SetValue(i, 5);
    m.frames.clear();
    Start(p);
    Steps(p, 3);
    EXPECT_EQ(m.Values(), std::vector<uint32_t>{0xFFFF});
    p.SimStop();
}

TEST_F(KolterMini, SmallModulesShiftTheirOwnWidths)
{
    auto& m = Plug();
    TMini_IO io;
    Start(io);
    Steps(io, 1); // the reset
    lines.State().ClearLog();
    Steps(io, 2); // inputs, relays
    auto frames = KolterUsbFrames(lines.State().Log());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bits(0, 2)) << "both relays off are sent once at the start";
    m.reg = [](const MiniModule&) { return uint16_t(2); };
    io.SetValue(1, 5);
    Steps(io, 3); // inputs read, relays, inputs taken
    EXPECT_EQ(io.GetInputValue(0), 0.0L);
    EXPECT_EQ(io.GetInputValue(1), 5.0L);
    EXPECT_EQ(m.frames.back(), (MiniModule::Frame{2, 2}));
    io.SimStop();

    TOpto4Out out;
    out.SetValue(0, 5);
    out.SetValue(3, 5);
    Start(out);
    Steps(out, 2);
    EXPECT_EQ(m.frames.back(), (MiniModule::Frame{4, 9}));
    out.SimStop();

    m.reg = [](const MiniModule&) { return uint16_t(6); };
    TOpto4In in;
    Start(in);
    Steps(in, 3); // reset, read, taken
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(in.GetInputValue(i), (0x6 >> i) & 1 ? 5.0L : 0.0L) << i;
    in.SimStop();
}

TEST_F(KolterMini, NoPortOrABrokenLineIsSaidOncePerRunAndThePinsStay)
{
    TMini_Proto none;
    Attach(none);
    none.SimStart();
    none.SetValue(0, 5);
    for (int i = 0; i < 10; ++i)
        none.MachEsJetzt();
    EXPECT_EQ(Problems().size(), 1u) << "no COM port chosen";
    none.SimStop();

    TMini_Proto gone;
    gone.Ports[1]->Pins[0]->Used = true, gone.Ports[1]->Pins[0]->SetValue(5); // a wired input keeps its value
    Start(gone, 33); // nothing behind COM 33
    Steps(gone, 10);
    EXPECT_EQ(gone.Ports[1]->Pins[0]->GetValue(), 5.0L);
    EXPECT_EQ(Problems().size(), 2u) << "the port that does not open";
    gone.SimStop();

    Plug(0);
    TOpto4In in;
    in.Ports[0]->Pins[2]->Used = true, in.Ports[0]->Pins[2]->SetValue(5);
    Start(in);
    {
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().failWith = EIO;
    }
    Steps(in, 6);
    EXPECT_EQ(in.GetInputValue(2), 5.0L);
    EXPECT_EQ(Problems().size(), 3u);
    in.SimStop();
}

// With each line call as slow as the USB adapter's (1 ms), the steps make no
// line call themselves and the inputs still come a few steps later.
TEST_F(KolterMini, StepsMakeNoLineCallAndTheInputsArriveLater)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<TKolterUSBInterface>()> make;
        std::function<bool(TKolterUSBInterface&)> arrived;
    };
    const Row rows[] = {
        {"counter", [] { return std::make_unique<TMini_Counter>(); },
         [](TKolterUSBInterface& m) { return m.GetInputValue(0) == 6.0L * 65536 + 6; }},
        {"relay/opto", [] { return std::make_unique<TMini_IO>(); },
         [](TKolterUSBInterface& m) { return m.GetInputValue(1) == 5.0L && m.GetInputValue(0) == 0.0L; }},
        {"prototype", [] { return std::make_unique<TMini_Proto>(); },
         [](TKolterUSBInterface& m) { return m.GetInputValue(1) == 5.0L && m.GetInputValue(2) == 5.0L; }},
        {"opto-4 in", [] { return std::make_unique<TOpto4In>(); },
         [](TKolterUSBInterface& m) { return m.GetInputValue(2) == 5.0L && m.GetInputValue(3) == 0.0L; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Plug(6);
        auto module = row.make();
        Start(*module);
        lines.State().SetCallDelayUs(1000);
        lines.State().CountThisThread();
        bool arrived = false;
        int steps = 0;
        for (; steps < 20 && !arrived; ++steps) {
            Steps(*module, 1);
            arrived = row.arrived(*module);
        }
        EXPECT_TRUE(arrived);
        EXPECT_GE(steps, 3) << "the reset, the read, then its value";
        EXPECT_EQ(lines.State().CountedCalls(), 0) << "no line call in a step";
        module->SimStop();
        lines.State().SetCallDelayUs(0);
    }
    EXPECT_TRUE(Problems().empty());
}

TEST_F(KolterMini, NamesPinsAndTheComByte)
{
    TMini_Counter c;
    EXPECT_EQ(c.Name, "Kolter USB-Counter");
    EXPECT_EQ(c.OutputPinCount, 1);
    EXPECT_EQ(c.OutputPinShortName(0), "RST");
    EXPECT_EQ(c.InputPinShortName(0), "Z");
    TMini_Proto p;
    EXPECT_EQ(p.OutputPinShortName(15), "O15");
    EXPECT_EQ(p.InputPinShortName(0), "I0");
    EXPECT_EQ(p.Beschriftung(), "USB-PROTO");
    TMini_DAC d;
    EXPECT_EQ(d.Ports[0]->Pins[0]->Min, -10.0L);
    EXPECT_EQ(TOpto4In().OutputPinCount, 0);

    p.SetComNumber(12);
    TStream s(true);
    TWriter w(s);
    p.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TMini_Proto back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.ComNumber(), 12);
}

// ---------------------------------------------------------------------------
// VModul USB modules: the clock is a 0x00 byte on the port, which the rig
// reads from the pseudo-terminal's other side (at every line change and
// every read of CTS) and hands to the model as a break pulse at the lines'
// levels of the moment.

class VModulUsb : public LineRig {
protected:
    static constexpr int kUsbCom = 10;

    VModulUsb()
    {
        map.Map(kUsbCom, pty.SlavePath());
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
    }
    // A module whose CTS the rig inverts for the A/D twin.
    portsim::LineConverter& Plug(Kind kind, bool invertCts)
    {
        model = std::make_shared<portsim::LineConverter>(kind);
        auto m = model;
        lines.State().Answer([this, m, invertCts](bool dtr, bool rts, bool brk) {
            Clocks(*m); // bytes written before this change
            m->Lines(dtr, rts, brk);
            dtr_ = dtr, rts_ = rts;
            return (m->Cts() != invertCts) ? uint32_t(MS_CTS_ON) : 0u;
        });
        // The clocks written since the last change count before CTS is read.
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().onRead = [this, m, invertCts] {
            Clocks(*m);
            return (m->Cts() != invertCts) ? uint32_t(MS_CTS_ON) : 0u;
        };
        invert_ = invertCts;
        return *model;
    }
    void Clocks(portsim::LineConverter& m)
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(pty.Master(), buf, sizeof buf)) > 0)
            for (ssize_t i = 0; i < n; ++i) {
                bytes.push_back(buf[i]);
                if (buf[i] == 0) {
                    m.Lines(dtr_, rts_, true);
                    m.Lines(dtr_, rts_, false);
                }
            }
    }
    void StartUsb(TSerialInterface& itf)
    {
        Start(itf, kUsbCom);
        // Nested steps also take the clocks written so far.
        auto step = [this, &itf] {
            {
                std::lock_guard<std::mutex> g(lines.State().m);
                if (model) {
                    Clocks(*model);
                    lines.State().status = (model->Cts() != invert_) ? uint32_t(MS_CTS_ON) : 0u;
                }
            }
            clock.AdvanceMs(1);
            ++nested;
            itf.MachEsJetzt();
        };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
    }
    // Each step's transfer ends before the next; the clocks it wrote last
    // reach the model too.
    void Steps(TIOInterface& itf, int n, double ms = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(ms);
            Step(itf);
            std::lock_guard<std::mutex> g(lines.State().m);
            if (model) {
                Clocks(*model);
                lines.State().status = (model->Cts() != invert_) ? uint32_t(MS_CTS_ON) : 0u;
            }
        }
    }

    PtyPair pty;
    std::string bytes;
    bool dtr_ = false, rts_ = false, invert_ = false;
};

TEST_F(VModulUsb, ProtoOutputsGoOutWithAByteClockPerBit)
{
    auto& m = Plug(Kind::VModulIO, false);
    TxcomUSB x;
    StartUsb(x);
    EXPECT_EQ(x.GetComm()->BaudRate(), TBaudRate::_256000);
    EXPECT_EQ(x.GetComm()->Databits(), TDataBits::_7);
    EXPECT_EQ(x.GetComm()->FlowControl(), TFlowControl::fcNone);
    Steps(x, 1); // the reset
    EXPECT_TRUE(bytes.empty());
    m.words.clear();
    x.SetValue(0, 5);
    x.SetValue(15, 5);
    Steps(x, 1);
    EXPECT_EQ(m.relays, 0x8001);
    EXPECT_EQ(m.bits, Bits(0x8001, 16)) << "least significant bit first, DTR per bit";
    EXPECT_EQ(bytes, std::string(32, '\0')) << "one 0x00 byte a relay bit, then one an input";
    const auto log = lines.State().Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "BREAK 1"), 0) << "no break: the byte clocks";
    x.SimStop();
}

TEST_F(VModulUsb, RelayOneAloneGoesOutAtTheStartOfEveryRun)
{
    auto& m = Plug(Kind::VModulIO, false);
    TVModulUSB v;
    v.SetValue(0, 5);
    for (int run = 0; run < 2; ++run) {
        m.relays = 0;
        StartUsb(v);
        Steps(v, 2);
        EXPECT_EQ(m.relays, 0x0001) << run;
        v.SimStop();
    }
}

TEST_F(VModulUsb, InputsAreReadWithSevenMillisecondsPerInputAtMostEverySixteen)
{
    auto& m = Plug(Kind::VModulIO, false);
    m.inputs = 0x8005;
    TVModulUSB v;
    StartUsb(v);
    Steps(v, 3); // reset, read, taken
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.GetInputValue(i), (0x8005 >> i) & 1 ? 5.0L : 0.0L) << i;
    m.inputs = 0;
    const size_t calls = lines.State().Log().size();
    Steps(v, 1, 10);
    EXPECT_EQ(v.GetInputValue(0), 5.0L);
    EXPECT_EQ(lines.State().Log().size(), calls) << "11 ms after a read: none";
    const auto began = std::chrono::steady_clock::now();
    Steps(v, 2, 7);
    EXPECT_EQ(v.GetInputValue(0), 0.0L);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(16 * 7))
        << "7 ms after each input's clock";
    v.SimStop();
}

TEST_F(VModulUsb, MiniADReadsItsOneChannelInvertedOverTheRange)
{
    auto& m = Plug(Kind::VModulAD, true);
    TMini_AD a;
    ASSERT_EQ(a.PinCount(), 1);
    EXPECT_EQ(a.Inputs().Pins[0]->ShortName, "A");
    StartUsb(a);
    Steps(a, 1); // the reset
    struct Case {
        uint16_t module;
        long double volts;
    } const cases[] = {{0x0000, -10}, {0xFFFF, 10}, {0x8000, -10 + 20.0L * 0x8000 / 65535}};
    for (const Case& k : cases) {
        m.value[0] = k.module;
        m.words.clear();
        Steps(a, 4, 10); // a request, its read and its value, whatever came first
        EXPECT_NEAR(double(a.GetInputValue(0)), double(k.volts), 1e-9) << k.module;
        ASSERT_FALSE(m.words.empty());
        for (uint32_t w : m.words)
            EXPECT_EQ(w, 8u << 16 | 1) << "always control byte 1";
    }
    a.SimStop();
}

TEST_F(VModulUsb, StepsMakeNoLineCallAndTheInputsArriveLater)
{
    auto& m = Plug(Kind::VModulIO, false);
    m.inputs = 0x0102;
    TVModulUSB v;
    StartUsb(v);
    lines.State().SetCallDelayUs(1000);
    lines.State().CountThisThread();
    v.SetValue(0, 5);
    int steps = 0;
    for (; steps < 20 && !(v.GetInputValue(1) == 5.0L && v.GetInputValue(8) == 5.0L); ++steps)
        Steps(v, 1, 20);
    EXPECT_EQ(v.GetInputValue(1), 5.0L);
    EXPECT_EQ(v.GetInputValue(8), 5.0L);
    EXPECT_EQ(v.GetInputValue(0), 0.0L);
    EXPECT_GE(steps, 3) << "the reset, the read, then its value";
    EXPECT_EQ(m.relays, 0x0001);
    EXPECT_EQ(lines.State().CountedCalls(), 0) << "no line call in a step";
    v.SimStop();
    lines.State().SetCallDelayUs(0);
}

TEST_F(VModulUsb, AnADModuleWhosePortDoesNotOpenKeepsItsValue)
{
    TMini_AD a;
    a.Inputs().Pins[0]->Used = true, a.Inputs().Pins[0]->SetValue(1.5); // a wired input keeps its value
    Start(a, 33); // nothing behind COM 33
    Steps(a, 10, 10);
    EXPECT_EQ(a.GetInputValue(0), 1.5L) << "not the top of the range";
    EXPECT_EQ(Problems().size(), 1u);
    a.SimStop();
    Start(a, 33);
    Steps(a, 3, 10);
    EXPECT_EQ(Problems().size(), 2u) << "once per run";
    a.SimStop();
}

TEST_F(VModulUsb, NamesAndStoredRecords)
{
    TVModulUSB v;
    EXPECT_EQ(v.PinCount(), 32);
    EXPECT_EQ(v.Ports[0]->Name, "Relais des VModul-I/O");
    TxcomUSB x;
    EXPECT_EQ(x.OutputPinShortName(0), "O1");
    EXPECT_EQ(x.Ports[1]->Name, "TTL-Eing\u00E4nge");
    TVModulADUSB ad;
    EXPECT_EQ(ad.PinCount(), 16);
    ad.RangeCode = 3;
    ad.SetComNumber(14);
    TStream s(true);
    TWriter w(s);
    ad.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TVModulADUSB back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.RangeCode, 3);
    EXPECT_EQ(back.ComNumber(), 14);
    EXPECT_EQ(back.Inputs().Pins[0]->Max, 5.0L);
}
