// The small serial modules (H-TRONIC, SLA1, DLP-IOR4, the ModulBus family,
// IR-365 RF, ChromoFlex; the page and run of the request/acknowledge modules
// too): their codings as tables, and each against a
// scripted module on a pseudo-terminal that a COM number leads to.
#include "hardware/serial/ByteModules.h"
#include "hardware/serial/ChromoFlex.h"
#include "hardware/serial/FramedModules.h"
#include "hardware/serial/IO_M232.h"
#include "hardware/serial/IO_Wetter.h"
#include "hardware/serial/io_DLP_IO8.h"
#include "hardware/serial/IR365RF.h"
#include "hardware/serial/ModulBus.h"
#include "hardware/serial/io_DLP_IOR4.h"
#include "hardware/serial/io_ELV_SLA1.h"
#include "hardware/serial/SerialReads.h"
#include "support/LineFlood.h"
#include "hardware/serial/io_HTRONIC_Bluetooth.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"
#include "PtyModule.h"

#include <QComboBox>
#include <QDialog>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

using namespace vk;
using namespace vk::test;

// ---- H-TRONIC ----

TEST(HTronic, CommandsAndChannelValues)
{
    EXPECT_EQ(Hex(THTronic_BT_Modul::OutputCommand(0x05)), "63 31 39 05 FA");
    std::string answer(17, '\0');
    answer[0] = char(0x1F); // only the low four bits count
    answer[1] = char(0xFF);
    answer[14] = 0x01;
    answer[15] = 0x02;
    EXPECT_EQ(THTronic_BT_Modul::ChannelRaw(answer, 0), 4095);
    EXPECT_EQ(THTronic_BT_Modul::ChannelRaw(answer, 7), 258);

    THTronic_HB627 hb627;
    EXPECT_EQ(hb627.PinCount(), 8);
    EXPECT_EQ(hb627.OutputPinCount, 0);
    THTronic_BT_Modul bt;
    EXPECT_EQ(bt.PinCount(), 16);
    EXPECT_EQ(bt.Ports[0]->Pins[0]->ShortName, "AIN0");
    EXPECT_EQ(bt.Ports[1]->Pins[7]->ShortName, "DO7");
}

TEST(HTronic, PollsAndSetsOutputsInTurnAndSendsTheFirstPatternWhateverWasSentBefore)
{
    FakeClock clock;
    ScopedClock use(clock);
    std::string analog(17, '\0');
    analog[2] = 0x07; // channel 1: 0x7D0 = 2000
    analog[3] = char(0xD0);
    Module module([&](std::string& pending) {
        std::string out;
        for (;;) {
            if (pending.rfind("c09", 0) == 0) {
                pending.erase(0, 3);
                out += analog;
            } else if (pending.size() >= 5 && pending.rfind("c19", 0) == 0) {
                pending.erase(0, 5);
                out += "OK1234";
            } else {
                return out;
            }
        }
    });
    THTronic_BT_Modul m;
    m.SetComNumber(9);
    m.SimStart();
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    m.MachEsJetzt(); // all outputs low: still sent in the first step
    ASSERT_TRUE(module.WaitWritten(5));
    EXPECT_EQ(Hex(module.Written()), "63 31 39 00 FF");
    StepUntil(m, [&] { return module.Written().size() >= 8; });
    // The module may already have the next request by the time the step returns.
    EXPECT_EQ(module.Written().substr(5, 3), "c09");
    StepUntil(m, [&] { return !m.Analog()->RequestPending; });
    EXPECT_NEAR(double(m.Ports[0]->Pins[1]->GetValue()), 2.0, 1e-9);

    module.Clear();
    m.Ports[1]->Pins[0]->SetValue(5);
    m.Ports[1]->Pins[2]->SetValue(5);
    StepUntil(m, [&] { return module.Written().find("c19") != std::string::npos; });
    EXPECT_NE(Hex(module.Written()).find("63 31 39 05 FA"), std::string::npos) << Hex(module.Written());
    m.SimStop();

    // The next run sends the pattern again, though it is unchanged. A poll
    // the first run wrote just before its stop may reach the module after
    // the clear; the one step of this run sends the pattern or nothing.
    module.Clear();
    m.SimStart();
    m.MachEsJetzt();
    std::string next;
    ASSERT_TRUE(PumpUntil([&] {
        next = module.Written();
        while (next.rfind("c09", 0) == 0)
            next.erase(0, 3);
        return next.size() >= 5;
    })) << Hex(module.Written());
    EXPECT_EQ(Hex(next.substr(0, 5)), "63 31 39 05 FA");
    m.SimStop();
}

TEST(HTronic, ASilentModuleIsReopenedAfterFiveSecondsAndTheStepNeverWaits)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module; // takes everything, answers nothing
    THTronic_HB627 m;
    m.SetComNumber(9);
    m.SimStart();
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(3));
    for (int i = 0; i < 10; ++i)
        m.MachEsJetzt();
    EXPECT_EQ(module.Written(), "c09") << "one request outstanding";
    clock.AdvanceMs(kHTronicAnswerMs + 1);
    m.MachEsJetzt(); // marks it lost
    m.MachEsJetzt(); // closes the port
    EXPECT_FALSE(m.GetComm()->IsOpen());
    m.MachEsJetzt();
    EXPECT_FALSE(m.GetComm()->IsOpen()) << "reopened only after the pause";
    clock.AdvanceMs(kHTronicReopenMs);
    m.MachEsJetzt(); // opens it again
    EXPECT_TRUE(m.GetComm()->IsOpen());
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(6));
    EXPECT_EQ(module.Written(), "c09c09") << "asked again after the reopen";
    m.SimStop();
}

// A Bluetooth link that stalls takes nothing: the steps go on without
// waiting the module's 3 s write time-out and keep the port, and the
// pattern they wrote reaches the module once the link takes again, with no
// step in between.
TEST(HTronic, AStalledLinkHoldsNoStepAndTheQueuedPatternGoesOutWhenItTakesAgain)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module; // answers nothing
    THTronic_BT_Modul m;
    m.SetComNumber(9);
    m.SimStart();
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    EXPECT_EQ(m.GetComm()->WriteTimeout(), 3000);
    module.dev.Pty().HoldOutput(true);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        m.MachEsJetzt();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(m.GetComm()->IsOpen()) << "no failed write made it reopen the port";
    EXPECT_EQ(module.Written(), "");
    module.dev.Pty().HoldOutput(false);
    ASSERT_TRUE(module.WaitWritten(5));
    EXPECT_EQ(Hex(module.Written()), "63 31 39 00 FF");
    m.SimStop();
}

TEST(HTronic, TheWatchdogOptionIsSentAtTheStartAndAnsweredBeforeTheFirstPoll)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module;
    THTronic_HB628 m;
    m.Watchdog = true;
    m.SetComNumber(9);
    m.SimStart();
    ASSERT_TRUE(module.WaitWritten(4));
    for (int i = 0; i < 5; ++i)
        m.MachEsJetzt();
    EXPECT_EQ(module.Written(), "c101") << "nothing more before the answer";
    module.dev.Send("OKOKOK");
    StepUntil(m, [&] { return module.Written().size() >= 4 + 3; });
    EXPECT_EQ(module.Written().substr(4), "c09") << "the first poll after the answer";

    THTronic_HB628 copy;
    m.SetComNumber(4);
    RoundTrip(m, copy);
    EXPECT_TRUE(copy.Watchdog);
    EXPECT_EQ(copy.ComNumber(), 4);
    m.SimStop();
}

// ---- SLA1 ----

TEST(Sla1, RecordsEscapesAndDamage)
{
    const struct {
        const char* What;
        std::string Wire;
        int Pin;
        double Value;
    } cases[] = {
        {"an escaped DLE in the value", Bytes({2, 0, 0, 0, 0x10, 0x10, 0x27, 0, 0, 3}), 0, 100.00},
        {"a negative value", Bytes({2, 1, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 3}), 1, -1.00},
        {"an escaped ETX is data", Bytes({2, 2, 0, 0, 0x10, 0x03, 0, 0, 0, 3}), 2, 0.03},
        {"a last data byte 0x10 still ends", Bytes({2, 0x10, 3, 0, 0, 0, 0, 0, 0x10, 0x10, 3}), 3, 2684354.56},
    };
    for (const auto& c : cases) {
        TELV_SLA1 sla;
        auto& port = static_cast<TELV_SLA1DInPort&>(*sla.Ports[0]);
        for (char b : c.Wire)
            port.Receive(uint8_t(b));
        EXPECT_NEAR(double(port.Pins[size_t(c.Pin)]->GetValue()), c.Value, 1e-9) << c.What;
        EXPECT_TRUE(port.Frame.empty()) << c.What << ": the record ended";
    }

    TELV_SLA1 sla;
    auto& port = static_cast<TELV_SLA1DInPort&>(*sla.Ports[0]);
    for (uint8_t b : {0x10, 0x10, 0x10, 0x10})
        port.Receive(b);
    EXPECT_EQ(Hex(port.Frame), "10 10") << "two escaped DLEs are two data bytes";
    port.Frame.clear();
    // Damage changes no pin: a channel past the last, a short record, no STX.
    for (const std::string& wire : {Bytes({2, 7, 0, 0, 0x10, 0x27, 0, 0, 3}), Bytes({2, 0, 3}),
                                    Bytes({5, 0, 0, 0, 0x10, 0x27, 0, 0, 3})})
        for (char b : wire)
            port.Receive(uint8_t(b));
    for (auto& p : port.Pins)
        EXPECT_EQ(double(p->GetValue()), 0.0);
    // Noise without an ETX does not pile up.
    for (int i = 0; i < 10000; ++i)
        port.Receive(0x41);
    EXPECT_LE(port.Frame.size(), TELV_SLA1DInPort::kMaxFrame);
    for (char b : Bytes({3, 2, 0, 0, 0, 0x10, 0x10, 0x27, 0, 0, 3}))
        port.Receive(uint8_t(b));
    EXPECT_NEAR(double(port.Pins[0]->GetValue()), 100.0, 1e-9) << "the next record after the noise";
}

TEST(Sla1, ReadsWhatTheModuleSendsInOneStep)
{
    Module module;
    TELV_SLA1 sla;
    sla.SetComNumber(9);
    sla.SimStart();
    ASSERT_TRUE(sla.GetComm()->IsOpen());
    // Channel 3 is an ETX byte: the module escapes it.
    module.dev.Send(Bytes({2, 0, 0, 0, 0x10, 0x10, 0x27, 0, 0, 3, 2, 0x10, 3, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 3}));
    StepUntil(sla, [&] { return sla.Ports[0]->Pins[3]->GetValue() != 0; });
    EXPECT_NEAR(double(sla.Ports[0]->Pins[0]->GetValue()), 100.0, 1e-9);
    EXPECT_NEAR(double(sla.Ports[0]->Pins[3]->GetValue()), -1.0, 1e-9);
    sla.SimStop();
}

TEST(Sla1, AFloodingLineHoldsNoStepAndTheRecordAfterItIsRead)
{
    Module module;
    TELV_SLA1 sla;
    sla.SetComNumber(9);
    sla.SimStart();
    TCate& line = *sla.GetComm();
    ASSERT_TRUE(line.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(module.dev, line, 0x41, [&] { sla.MachEsJetzt(); }));
    // No ETX ended the noise: the record that follows starts afresh at its STX.
    module.dev.Send(Bytes({2, 1, 0, 0, 0x10, 0x10, 0x27, 0, 0, 3}));
    StepUntil(sla, [&] { return sla.Ports[0]->Pins[1]->GetValue() != 0; });
    EXPECT_NEAR(double(sla.Ports[0]->Pins[1]->GetValue()), 100.0, 1e-9);
    sla.SimStop();
}

// ---- DLP-IOR4 ----

TEST(DlpIor4, OneRelayAStepEachSentAtTheStartAndThenOnlyOnChange)
{
    Module module;
    TDLP_IOR4 m;
    m.SetComNumber(9);
    ASSERT_EQ(m.PinCount(), 4);
    EXPECT_EQ(m.Ports[0]->Pins[0]->ShortName, "RL1");
    m.SimStart();
    // A relay left on by an earlier run goes off with its low pin.
    for (int i = 0; i < 4; ++i)
        m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(4));
    EXPECT_EQ(module.Written(), "QWER");
    for (int i = 0; i < 8; ++i)
        m.MachEsJetzt();
    module.Clear();
    for (auto& p : m.Ports[0]->Pins)
        p->SetValue(5);
    std::string sent;
    for (int i = 0; i < 4; ++i) {
        m.MachEsJetzt();
        ASSERT_TRUE(module.WaitWritten(size_t(i + 1)));
    }
    EXPECT_EQ(module.Written(), "1234") << "four relays over four steps";
    for (int i = 0; i < 8; ++i)
        m.MachEsJetzt();
    PumpFor(50);
    EXPECT_EQ(module.Written(), "1234") << "nothing while nothing changes";
    m.SimStop();

    TDLP_IOR4 copy;
    RoundTrip(m, copy);
    EXPECT_EQ(copy.ComNumber(), 9);
}

// ---- ModulBus ----

TEST(ModulBus, PwmBytesAndChangeBytes)
{
    const struct {
        double Value;
        int Byte;
    } pwm[] = {{300, 255}, {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {2.5, 2}, {3.5, 4}, {128, 128}};
    for (auto c : pwm)
        EXPECT_EQ(TAD210::PwmByte(c.Value), c.Byte) << c.Value;

    TRD30 rd;
    ASSERT_EQ(rd.PinCount(), 30);
    TPin& in1 = *rd.Ports[0]->Pins[0];
    rd.Apply(0x81);
    EXPECT_TRUE(in1.IsHigh());
    rd.Apply(0x80);
    rd.Apply(0x40);
    EXPECT_TRUE(in1.IsHigh()) << "input 0 does not exist";
    rd.Apply(0x41);
    EXPECT_FALSE(in1.IsHigh());
    rd.Apply(0x9F); // 31
    rd.Apply(0x9E); // 30
    EXPECT_TRUE(rd.Ports[0]->Pins[29]->IsHigh());
}

TEST(ModulBus, Ad210CyclesThroughPwmAndBothChannelsAndGoesOnWithoutAReply)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module([](std::string& pending) {
        std::string out;
        for (char c : pending)
            if (c == ':')
                out += Bytes({0x03, 0xFF});
        pending.clear();
        return out; // ';' goes unanswered
    });
    TAD210 m;
    m.SetComNumber(9);
    m.Ports[1]->Pins[0]->SetValue(300);
    m.SimStart();
    m.MachEsJetzt();
    EXPECT_EQ(module.Written(), "") << "nothing before the settle time";
    clock.AdvanceMs(TAD210::kSettleMs);
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(2));
    EXPECT_EQ(Hex(module.Written()), "40 FF");
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(3));
    StepUntil(m, [&] { return m.Command == ';'; });
    EXPECT_NEAR(double(m.Ports[0]->Pins[0]->GetValue()), 30.69, 1e-9);
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(4));
    EXPECT_EQ(module.Written().substr(2), ":;");
    for (int i = 0; i < 5; ++i)
        m.MachEsJetzt();
    EXPECT_TRUE(m.AwaitingReply);
    clock.AdvanceMs(TAD210::kReplyTimeoutMs);
    m.MachEsJetzt(); // gives the reply up
    m.MachEsJetzt(); // the PWM byte again
    ASSERT_TRUE(module.WaitWritten(6));
    EXPECT_EQ(Hex(module.Written().substr(4)), "40 FF");
    m.SimStop();
}

TEST(ModulBus, RelayModulesSendTheirFrameAtTheStartAndOnChange)
{
    Module module;
    TWR64 wr;
    wr.Device = 3;
    wr.Group = 2;
    wr.SetComNumber(9);
    wr.SimStart();
    wr.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(3));
    EXPECT_EQ(Hex(module.Written()), "03 02 00") << "all off, sent all the same";
    for (auto& p : wr.Ports[0]->Pins)
        p->SetValue(5);
    wr.MachEsJetzt();
    wr.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(6));
    PumpFor(30);
    EXPECT_EQ(Hex(module.Written()), "03 02 00 03 02 FF");
    wr.SimStop();

    TWR64 copy;
    RoundTrip(wr, copy);
    EXPECT_EQ(copy.Device, 3);
    EXPECT_EQ(copy.Group, 2);

    module.Clear();
    TRelInt rel;
    rel.Device = 7;
    rel.SetComNumber(9);
    rel.Ports[0]->Pins[0]->SetValue(5);
    rel.SimStart();
    rel.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(5));
    EXPECT_EQ(Hex(module.Written()), "1B 07 40 01 00");
    EXPECT_EQ(rel.Ports[0]->Pins[7]->Name, "REL8");
    rel.SimStop();
}

// A line that takes nothing more (the device reads nothing and the port's
// write queue is full): the relay frame is not written, and it goes out at
// the next step once the line takes it. The clock stands still, so the
// queued bytes never run out of time.
TEST(ModulBus, ARelayFrameThatWasNotWrittenGoesOutAtTheNextStep)
{
    FakeClock clock;
    ScopedClock use(clock);
    ScopedComMap map;
    PtyPair pty;
    TSerialPortTable table;
    map.Map(9, pty.SlavePath());
    TWR64 wr;
    wr.Device = 3;
    wr.Group = 2;
    wr.SetComNumber(9);
    wr.SimStart();
    TCate& line = *wr.GetComm();
    ASSERT_TRUE(line.IsOpen());
    wr.MachEsJetzt();
    EXPECT_EQ(Hex(pty.ReadMaster(3)), "03 02 00");
    size_t stuck = 0;
    const char fill = 'j';
    while (stuck < (size_t(1) << 22) && line.Write(&fill, 1) == 1)
        ++stuck;
    ASSERT_LT(stuck, size_t(1) << 22) << "the line filled up";
    for (auto& p : wr.Ports[0]->Pins)
        p->SetValue(5);
    wr.MachEsJetzt(); // not written
    // The port's thread sends the queued rest as the line takes it; it hands
    // its line events to this thread, so the events are pumped meanwhile.
    size_t drained = 0;
    ASSERT_TRUE(PumpUntil([&] {
        drained += pty.ReadMaster(stuck - drained, 10).size();
        return drained == stuck;
    }, 5000)) << drained << " of " << stuck;
    EXPECT_EQ(pty.ReadMaster(1, 50), "") << "nothing of the frame went out";
    wr.MachEsJetzt();
    EXPECT_EQ(Hex(pty.ReadMaster(3)), "03 02 FF") << "written at the next step";
    wr.SimStop();
}

TEST(ModulBus, Rd30AsksForItsInputsAfterAPauseAndTakesTheMask)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module([](std::string& pending) {
        if (pending.size() < 4)
            return std::string(); // the request comes a byte at a time
        std::string out;
        if (pending.substr(0, 4) == Bytes({0x20, 0x21, 0x22, 0x23}))
            out = Bytes({0x05, 0x00, 0x00, 0xE0}); // inputs 1, 3 and 30 (bits 6, 7 of the last byte ignored)
        pending.clear();
        return out;
    });
    TRD30 m;
    m.SetComNumber(9);
    m.SimStart();
    m.MachEsJetzt();
    PumpFor(20);
    EXPECT_EQ(module.Written(), "");
    clock.AdvanceMs(TRD30::kPauseMs);
    m.MachEsJetzt();
    ASSERT_TRUE(module.WaitWritten(4));
    StepUntil(m, [&] { return m.Ports[0]->Pins[0]->IsHigh(); });
    EXPECT_TRUE(m.Ports[0]->Pins[2]->IsHigh());
    EXPECT_TRUE(m.Ports[0]->Pins[29]->IsHigh());
    EXPECT_FALSE(m.Ports[0]->Pins[1]->IsHigh());
    module.dev.Send(Bytes({0x42, 0x81}));
    StepUntil(m, [&] { return !m.Ports[0]->Pins[1]->IsHigh() && m.Ports[0]->Pins[0]->IsHigh(); });
    module.dev.Send(Bytes({0x82}));
    StepUntil(m, [&] { return m.Ports[0]->Pins[1]->IsHigh(); });
    m.SimStop();
}

// While the RD30 reports changes a flooding line holds no step; the change
// after the flood is applied.
TEST(ModulBus, Rd30OnAFloodingLineTakesItsBoundAStepAndTheChangeAfterIt)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module;
    TRD30 m;
    m.SetComNumber(9);
    m.SimStart();
    TCate& line = *m.GetComm();
    ASSERT_TRUE(line.IsOpen());
    clock.AdvanceMs(TRD30::kPauseMs);
    m.MachEsJetzt(); // asks for the mask
    clock.AdvanceMs(TRD30::kMaskWaitMs + 1);
    m.MachEsJetzt(); // none came: changes from now on
    // Bytes of channel 0 change nothing.
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(module.dev, line, 0x00, [&] { m.MachEsJetzt(); }));
    EXPECT_FALSE(m.Ports[0]->Pins[1]->IsHigh());
    module.dev.Send(Bytes({0x82}));
    StepUntil(m, [&] { return m.Ports[0]->Pins[1]->IsHigh(); });
    m.SimStop();
}

// ---- IR-365 RF ----

TEST(Ir365, NibblesDecodeOnlyAsAWholeRecord)
{
    // Byte i carries its position in the high nibble; the last is E.
    auto record = [](std::array<int, 14> n) {
        std::string r;
        for (size_t i = 0; i < 14; ++i)
            r.push_back(char((i == 13 ? 0xE0 : int(i) << 4) | n[i]));
        return r;
    };
    TIR365RF ir;
    auto& port = static_cast<TIR365RFPort&>(*ir.Ports[0]);
    for (char b : record({0, 3, 0, 0, 1, 2, 0, 0, 0, 4, 0, 0, 0, 0}))
        port.Receive(uint8_t(b));
    EXPECT_NEAR(double(port.Pins[0]->GetValue()), 1.8, 1e-9);
    EXPECT_TRUE(port.Pins[1]->IsHigh()) << "Fahrenheit";
    EXPECT_EQ(double(port.Pins[2]->GetValue()), 3.0);
    for (char b : record({0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 0, 0, 0, 0}))
        port.Receive(uint8_t(b));
    EXPECT_NEAR(double(port.Pins[0]->GetValue()), -1.8, 1e-9);

    // An end byte after a few nibbles keeps them; the next end byte drops
    // the too long text, and the record after it is read.
    for (uint8_t b : {0x05, 0x16, 0xE7})
        port.Receive(b);
    EXPECT_EQ(port.Nibbles.size(), 3u);
    for (char b : record({0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}))
        port.Receive(uint8_t(b));
    EXPECT_NEAR(double(port.Pins[0]->GetValue()), -1.8, 1e-9) << "17 nibbles are no record";
    EXPECT_TRUE(port.Nibbles.empty());
    for (char b : record({0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}))
        port.Receive(uint8_t(b));
    EXPECT_NEAR(double(port.Pins[0]->GetValue()), 0.5, 1e-9);
    for (int i = 0; i < 1000; ++i)
        port.Receive(0x11);
    EXPECT_LE(port.Nibbles.size(), TIR365RFPort::kRecord + 1);
}

TEST(Ir365, AFloodingLineHoldsNoStepAndTheRecordAfterItIsRead)
{
    Module module;
    TIR365RF ir;
    ir.SetComNumber(9);
    ir.SimStart();
    TCate& line = *ir.GetComm();
    ASSERT_TRUE(line.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(module.dev, line, 0x11, [&] { ir.MachEsJetzt(); }));
    std::string record;
    const int nibbles[14] = {0, 3, 0, 0, 1, 2, 0, 0, 0, 4, 0, 0, 0, 0};
    for (int i = 0; i < 14; ++i)
        record.push_back(char((i == 13 ? 0xE0 : i << 4) | nibbles[i]));
    // The end of the first record also ends the noise before it, which goes
    // with it; the second one is read.
    module.dev.Send(record + record);
    StepUntil(ir, [&] { return ir.Ports[0]->Pins[2]->GetValue() == 3; });
    EXPECT_NEAR(double(ir.Ports[0]->Pins[0]->GetValue()), 1.8, 1e-9);
    ir.SimStop();
}

// ---- ChromoFlex ----

TEST(ChromoFlex, FramesStuffingAndLimits)
{
    const struct {
        double Address, Command;
        std::string Data;
        const char* Wire;
    } cases[] = {
        {0, 0, "", "CA 00 00 00 00 00 00 0C 71"},
        {202, 1, "", "CA 00 00 CB 00 00 00 01 14 8F"},
        {-5, -1, "", "CA 00 00 00 00 00 00 0C 71"}, // below 0: 0, no wrap
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(TChromoFlex::Stuff(TChromoFlex::Frame(c.Address, c.Command, c.Data))), c.Wire) << c.Address;
    const std::string big = TChromoFlex::Frame(1e9, 300, "Aé");
    EXPECT_EQ(Hex(big.substr(0, 9)), "CA FF FF FF 00 02 FF 41 E9") << "limited; the text as Windows-1252";
    EXPECT_EQ(Hex(TChromoFlex::Stuff(Bytes({0xCA, 0xCB, 0xCA}))), "CA CB 01 CB 00");
}

TEST(ChromoFlex, AFallingClockSendsOneFrame)
{
    Module module;
    TChromoFlex m;
    m.SetComNumber(9);
    TIOPort& p = *m.Ports[0];
    p.Pins[0]->SetValue(202);
    m.SimStart();
    p.Pins[3]->SetValue(5);
    m.MachEsJetzt(); // rising: nothing
    p.Pins[3]->SetValue(0);
    m.MachEsJetzt();
    m.MachEsJetzt(); // held low: nothing more
    ASSERT_TRUE(module.WaitWritten(10));
    PumpFor(30);
    EXPECT_EQ(Hex(module.Written()), "CA 00 00 CB 00 00 00 00 " +
                                         Hex(TChromoFlex::Frame(202, 0, "").substr(7)));
    m.SimStop();
}

// Each module's page as the user opens it: the COM row (and its own rows),
// taken back on OK; a run on a COM port that leads nowhere says so once and
// its steps do nothing.
TEST(SerialModules, PagesAndARunWithoutADevice)
{
    ScopedComMap map;
    map.Map(12, "/nonexistent/tty-of-no-module");
    TSerialPortTable table;
    ScopedProblemLog problems;
    std::vector<std::unique_ptr<TSerialInterface>> modules;
    modules.push_back(std::make_unique<THTronic_BT_Modul>());
    modules.push_back(std::make_unique<THTronic_HB627>());
    modules.push_back(std::make_unique<THTronic_HB628>());
    modules.push_back(std::make_unique<TELV_SLA1>());
    modules.push_back(std::make_unique<TDLP_IOR4>());
    modules.push_back(std::make_unique<TAD210>());
    modules.push_back(std::make_unique<TWR64>());
    modules.push_back(std::make_unique<TRD30>());
    modules.push_back(std::make_unique<TRelInt>());
    modules.push_back(std::make_unique<TIR365RF>());
    modules.push_back(std::make_unique<TChromoFlex>());
    modules.push_back(std::make_unique<TCompuLab>());
    modules.push_back(std::make_unique<TSios>());
    modules.push_back(std::make_unique<THTronic_USB_Modul>());
    modules.push_back(std::make_unique<TELVInterface>());
    modules.push_back(std::make_unique<TCSI7002>());
    modules.push_back(std::make_unique<TIO88>());
    modules.push_back(std::make_unique<TM232>());
    modules.push_back(std::make_unique<TWettersensor>());
    modules.push_back(std::make_unique<TDLP_IO8>());
    size_t said = 0;
    for (auto& m : modules) {
        const std::string name = m->ClassName();
        std::unique_ptr<QDialog> dlg(m->CreateConfigDialog());
        m->ConfigDialog = dlg.get();
        m->getKonfigData();
        auto* com = qobject_cast<QComboBox*>(m->SettingsEditor("COM"));
        ASSERT_NE(com, nullptr) << name;
        EXPECT_EQ(com->count(), 101) << name;
        com->setCurrentIndex(12);
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        m->ApplyConfig();
        m->ConfigDialog = nullptr;
        EXPECT_EQ(m->ComNumber(), 12) << name;

        m->SimStart();
        EXPECT_FALSE(m->GetComm()->IsOpen()) << name;
        for (int i = 0; i < 20; ++i)
            m->MachEsJetzt();
        m->SimStop();
        EXPECT_EQ(problems.Messages().size(), ++said) << name << ": said once";
    }
}
