// The DURIX18 channel table and texts, its frames, the interface against a
// scripted module on 127.0.0.1 and on a pseudo-terminal, and the form's model.
#include "DorvanSim.h"
#include "SerialModuleSim.h"
#include "support/HexText.h"
#include "support/NetPeers.h"
#include "comm/Dlg_DURIX18_Config.h"
#include "comm/Durix18.h"
#include "comm/IO_SORVEK_DURIX18.h"
#include "comm/UdpClient.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "core/NumberFormat.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// A number text with the system's decimal separator.
std::string sep(const std::string& text)
{
    // Only the first '.' is swapped for DecimalSeparator(), so the expected value texts match what
    // the program formats under the current locale; "T=10.0 s" stays unchanged where the separator
    // is already a point.
    std::string s = text;
    if (size_t p = s.find('.'); p != std::string::npos)
        s.replace(p, 1, DecimalSeparator());
    return s;
}

// The frame's bytes as spaced hex text, so that a whole frame can be compared in one expectation.
std::string durix18Hex(const TDurix18Frame& f) { return Hex(std::string(f.begin(), f.end())); }

// Calls step until done() holds, sleeping 1 ms between calls. The fake clock moves only when step
// advances it, so the 3 s limit is taken from the steady wall clock. On timeout the function
// returns without a failure, and the caller's next expectations report it.
void StepUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < end) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(Durix18Table, Texts)
{
    // As the expected texts show, the last argument picks the language (0 German, 1 English). A
    // mode that a channel does not offer reads "-", and mode 23, past the 23 entries, reads empty.
    EXPECT_EQ(TDURIX18::ModeText(7, 1, true, 0), "ADC-EINGANG");
    EXPECT_EQ(TDURIX18::ModeText(6, 1, true, 0), "-");
    EXPECT_EQ(TDURIX18::ModeText(13, 6, false, 1), "SERVO OUTPUT");
    EXPECT_EQ(TDURIX18::ModeText(1, 23, true, 1), "");
    EXPECT_EQ(TDURIX18::ModeText(0, 6, true, 1), "SERVO OUTPUT (PWM 50Hz; 1...2ms)") << "channel 0 allows every mode";
    // Value texts depend on the mode: the same value 0 reads "---" in mode 7 but "D=1.0 s" in mode
    // 11.
    EXPECT_EQ(TDURIX18::ValueText(8, 5), sep("T=10.0 s"));
    EXPECT_EQ(TDURIX18::ValueText(11, 0), sep("D=1.0 s"));
    EXPECT_EQ(TDURIX18::ValueText(7, 3), sep("T=0.6 s"));
    EXPECT_EQ(TDURIX18::ValueText(7, 0), "---");
    EXPECT_EQ(TDURIX18::ValueText(4, 0), "LOW");
    EXPECT_EQ(TDURIX18::ValueText(1, 200), "MSB=200");
    // Trigger code 2 in mode 9 names B1, and only the language argument changes the wording. Mode
    // 12 has no trigger text, which matches TriggerEntries(12) being empty in the form test.
    EXPECT_EQ(TDURIX18::TriggerText(9, 2, 1), "B1 falling");
    EXPECT_EQ(TDURIX18::TriggerText(9, 2, 0), "B1 fallend");
    EXPECT_EQ(TDURIX18::TriggerText(5, 3, 1), "ADC2 (C2)");
    EXPECT_EQ(TDURIX18::TriggerText(12, 1, 1), "");
    // Channel numbers run from 1: B0–B5 are 1–6, C0–C5 are 7–12 and D2–D7 are 13–18, so 13 is D2
    // and 0 has no name.
    EXPECT_EQ(TDURIX18::ChannelName(13), "D2");
    EXPECT_EQ(TDURIX18::ChannelName(0), "");
}

TEST(Durix18Table, FramesAreZeroedAndTheReferenceCode)
{
    // Every frame is 20 bytes and zero past the bytes its command uses. Modes[3] set to 9 shows up
    // at byte 5 of channel 4's table frame.
    TDURIX18 t;
    t.Modes[3] = 9;
    t.SetName(2, "Lampe");
    EXPECT_EQ(durix18Hex(TDURIX18::Request('E', 0)), "45 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(durix18Hex(t.WriteTableFrame('D', 4)), "44 04 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(durix18Hex(t.WriteNameFrame(2)).substr(0, 23), "4E 02 4C 61 6D 70 65 00");
    // The Vref frame carries the code plus one (2 goes out as 03), and the table keeps the sent
    // value 3. Reading it back through a 'W' answer subtracts one again, so answer byte 3 gives
    // code 2.
    t.VrefCode = 2;
    EXPECT_EQ(durix18Hex(t.WriteVrefFrame()).substr(0, 5), "56 03");
    EXPECT_EQ(t.VrefCode, 3);
    TDurix18Frame a{};
    a[1] = 3;
    t.TakeAnswer(TDURIX18::Request('W', 0), a);
    EXPECT_EQ(t.VrefCode, 2);
}

TEST(Durix18Table, NamesAreCutBetweenCharacters)
{
    // A name holds at most 17 bytes and is cut only between UTF-8 characters. Nine two-byte "µ"
    // make 18 bytes; the ninth would need bytes 17 and 18, so 16 bytes remain. "Temperatur
    // Kessel1" (18 bytes) loses its last byte, and "Vorlauf °C" (11 bytes) fits.
    TDURIX18 t;
    std::string micro;
    for (int i = 0; i < 9; ++i)
        micro += "µ"; // 18 bytes
    t.SetName(3, micro);
    EXPECT_EQ(t.Name(3), micro.substr(0, 16)) << "the ninth does not fit whole";
    t.SetName(3, "Temperatur Kessel1");
    EXPECT_EQ(t.Name(3), "Temperatur Kessel");
    t.SetName(3, "Vorlauf °C");
    EXPECT_EQ(t.Name(3), "Vorlauf °C");
}

TEST(Durix18Interface, StreamLayoutByteForByte)
{
    TSerialPortTable table;
    TSORVEK_DURIX18 d;
    d.Address = "m1";
    d.UdpPort = 37155;
    d.SetComNumber(5);
    d.Serial = true;
    d.RequestDelay = 250;
    d.ProhibitWrite = false;
    TStream all;
    TWriter w(all);
    // The full stream must begin with exactly what the TIOPort base and each port write, so the
    // module's own fields come only after them. In the tail, 37155 (0x9123) shows as 23 91 00 00
    // and the delay 250 as FA 00, both little-endian.
    d.writeToStream(all, w);
    TStream base;
    TWriter wb(base);
    d.TIOPort::writeToStream(base, wb);
    for (auto& p : d.Ports)
        p->writeToStream(base, wb);
    const std::string a(all.bytes().begin(), all.bytes().end()), b(base.bytes().begin(), base.bytes().end());
    ASSERT_EQ(a.substr(0, b.size()), b);
    // Address, port, COM (Integer), serial, delay, prohibit-write.
    EXPECT_EQ(Hex(a.substr(b.size())), "06 02 6D 31 04 23 91 00 00 02 05 09 03 FA 00 08");
}

TEST(Durix18Link, NoTransportAndAnUnpluggedLine)
{
    // ScopedClock installs the fake clock, so time moves only through AdvanceMs.
    FakeClock clock;
    ScopedClock use(clock);
    TDURIX18 t;
    t.SetName(1, "X");
    // With no port object at all, one Step on a queued name read ('O', channel 1) must count a
    // missing answer and leave the link idle.
    TDurix18Link link;
    link.Table = &t;
    QueueRead(link, 'O', 1);
    link.Step();
    EXPECT_EQ(t.NoResponse, 1);
    EXPECT_FALSE(link.Busy());

    TCate closed; // a port object whose line is gone
    link.Port = &closed;
    // The count is reset so that the closed-port case is measured on its own.
    t.NoResponse = 0;
    QueueRead(link, 'O', 1);
    link.Step();
    EXPECT_EQ(t.NoResponse, 1);
    EXPECT_EQ(t.Name(1), "X") << "the name is kept";
}

// ---- the interface ------------------------------------------------------------------------

TEST(Durix18Interface, PortsAndTheRequest)
{
    TSORVEK_DURIX18 d;
    ASSERT_EQ(d.Ports.size(), 6u);
    EXPECT_EQ(d.Ports[0]->Name, "READ B");
    EXPECT_EQ(d.Ports[2]->Pins[0]->Name, "READ D2");
    EXPECT_EQ(d.Ports[5]->Pins[5]->ShortName, "D7");
    EXPECT_EQ(d.Ports[3]->Pins[0]->ShortName, "B0");
    EXPECT_TRUE(d.Ports[4]->Pins[0]->DirectionSelectable);
    EXPECT_FALSE(d.Ports[5]->Pins[0]->DirectionSelectable);
    EXPECT_EQ(d.PinCount(), 36);
    EXPECT_EQ(d.OutputPinCount, 18);
    EXPECT_EQ(d.Praefix(), "DUX18");

    // Pin values are rounded and clamped to a byte: 2.5 gives 2, 300 gives 255 and -4 gives 0.
    // B0–B2 land in bytes 2–4, and D7 (77.6 rounded to 78) lands in byte 19.
    d.Ports[3]->Pins[0]->SetValue(2.5);
    d.Ports[3]->Pins[1]->SetValue(300); // beyond a byte: the nearest end, not its low 8 bits
    d.Ports[3]->Pins[2]->SetValue(-4);
    d.Ports[5]->Pins[5]->SetValue(77.6);
    const TDurix18Frame f = d.BuildRequest();
    EXPECT_EQ(f[0], 'T') << "writing prohibited by default";
    EXPECT_EQ(f[2], 2);
    EXPECT_EQ(f[3], 255);
    EXPECT_EQ(f[4], 0);
    EXPECT_EQ(f[19], 78);
}

namespace {

// Only answers of 20 bytes go to the model; any other length gets no answer. The handler runs on
// the module's thread under its lock, so Frames() reads model.Frames through WithModel. clock
// precedes use and model precedes sim in declaration order, so the clock exists when it is
// installed, and the module is destroyed before the model it calls into.
struct NetDurix : ::testing::Test {
    NetDurix() : use(clock)
    {
        sim.DataHandler = [this](const std::string& payload, int length) {
            return length == 20 ? model.Handle(payload) : std::string();
        };
        d.Address = "127.0.0.1";
        d.UdpPort = sim.Port();
        d.Client().ReceiveTimeout = 500;
    }
    void Settle()
    {
        // Steps the interface with 10 ms clock ticks until it is no longer busy, as after the
        // start-up reads.
        StepUntil([&] { d.MachEsJetzt(); clock.AdvanceMs(10); }, [&] { return !d.Busy(); });
    }
    std::vector<std::string> Frames()
    {
        return sim.WithModel([&](auto&) { return model.Frames; });
    }
    FakeClock clock;
    ScopedClock use;
    Durix18Model model;
    DorvanSim sim;
    TSORVEK_DURIX18 d;
};

} // namespace

// Model arrays are indexed by channel minus one: Modes[7] is C1 (channel 8), and Inputs[17] is D7,
// read back on READ D pin 5.
TEST_F(NetDurix, ModesAtTheStartThenRequestsNameOneTimedChannel)
{
    model.Modes[7] = 9;  // C1 pulse
    model.Modes[2] = 12; // B2 ramp
    model.Modes[8] = 9;  // C2 pulse
    model.Inputs[0] = 200;
    model.Inputs[17] = 3;
    d.ProhibitWrite = false;
    d.SimStart();
    Settle();
    ASSERT_EQ(d.Table().Modes[7], 9);
    // Each request waits the 250 ms delay, steps until the answer arrived and returns the last
    // frame the module saw.
    auto request = [&] {
        clock.AdvanceMs(250);
        d.MachEsJetzt();
        StepUntil([&] { d.MachEsJetzt(); clock.AdvanceMs(10); }, [&] { return !d.Awaiting(); });
        return Frames().back();
    };
    request();
    d.Ports[4]->Pins[1]->SetValue(1); // C1
    d.Ports[3]->Pins[2]->SetValue(1); // B2
    d.Ports[4]->Pins[2]->SetValue(1); // C2
    // Only the mode-9 channels go out in 'S' frames, one per request: first 8 (C1), then 9 (C2),
    // then 0 once none remain. B2 in mode 12 never appears there.
    std::string f = request();
    EXPECT_EQ(f[0], 'S');
    EXPECT_EQ(uint8_t(f[1]), 8) << "C1, the first timed channel in pin order";
    EXPECT_EQ(uint8_t(f[9]), 1);
    f = request();
    EXPECT_EQ(uint8_t(f[1]), 9) << "C2 kept its change for the next request";
    f = request();
    EXPECT_EQ(uint8_t(f[1]), 0);
    EXPECT_DOUBLE_EQ(double(d.Ports[0]->Pins[0]->Value), 200);
    EXPECT_DOUBLE_EQ(double(d.Ports[2]->Pins[5]->Value), 3);
    d.SimStop();
}

// With the module silent, the request times out (steps of 50 ms against the 500 ms receive
// time-out) and the interface adds a 20000 ms pause. Counted from the step that gave up, 250 +
// 20000 − 100 ms sends nothing, and the remaining 100 ms lets the next request out.
TEST_F(NetDurix, SilencePausesTheRequests)
{
    d.SimStart();
    Settle();
    sim.Silent = true;
    const size_t before = sim.Received().size();
    clock.AdvanceMs(250);
    d.MachEsJetzt();
    ASSERT_TRUE(d.Awaiting());
    // The module's thread takes the request while it is still silent.
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() > before; }));
    StepUntil([&] { d.MachEsJetzt(); clock.AdvanceMs(50); }, [&] { return !d.Awaiting(); });
    EXPECT_EQ(d.ExtraPause(), 20000);
    const size_t sent = sim.Received().size();
    clock.AdvanceMs(250 + 20000 - 100);
    d.MachEsJetzt();
    EXPECT_EQ(sim.Received().size(), sent);
    clock.AdvanceMs(100);
    sim.Silent = false;
    d.MachEsJetzt();
    EXPECT_TRUE(d.Awaiting());
    d.SimStop();
}

namespace {
// As the first base, the model is built before SerialModuleSim starts its thread and destroyed
// after that base is gone.
struct SerialDurixState {
    Durix18Model model;
};
struct SerialDurix : SerialDurixState, SerialModuleSim {
    SerialDurix() : SerialModuleSim(11, 20, [this](const std::string& r) { return model.Handle(r); }) {}
};
} // namespace

// The model is written under the module's lock because its thread reads it. The module answers on
// COM 11 with 20-byte frames.
TEST(Durix18Interface, SerialLineOnTheSharedPortObject)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialDurix module;
    module.Locked([&] {
        module.model.Modes[0] = 4;
        module.model.Inputs[6] = 1;
    });
    TSORVEK_DURIX18 d;
    d.Serial = true;
    d.SetComNumber(11);
    d.Ports[3]->Pins[0]->SetValue(1);
    d.SimStart();
    ASSERT_TRUE(d.GetComm()->IsOpen());
    // Start-up reads the table first, so Modes[0] turning 4 shows that the table read is done
    // before the data request.
    StepUntil([&] { d.MachEsJetzt(); clock.AdvanceMs(10); }, [&] { return d.Table().Modes[0] == 4; });
    clock.AdvanceMs(250);
    d.MachEsJetzt();
    StepUntil([&] { d.MachEsJetzt(); clock.AdvanceMs(10); }, [&] { return !d.Awaiting(); });
    EXPECT_DOUBLE_EQ(double(d.Ports[1]->Pins[0]->Value), 1);
    std::vector<std::string> frames;
    module.Locked([&] { frames = module.model.Frames; });
    // The second frame the module saw is the data request: 'T', because writing is prohibited by
    // default, with B0's 1 in byte 2. Inputs[6] (C0) comes back on READ C pin 0.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].substr(0, 3), std::string("T\0\x01", 3));
    d.SimStop();
}

TEST(Durix18Interface, StreamAndRows)
{
    TSerialPortTable table;
    TSORVEK_DURIX18 a;
    a.Address = "10.0.0.7";
    a.UdpPort = 4001;
    a.SetComNumber(4);
    a.Serial = true;
    a.RequestDelay = 100;
    a.ProhibitWrite = false;
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TSORVEK_DURIX18 b;
    b.readFromStream(s, r);
    // No bytes may remain, so reading consumes exactly what writing produced.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.Address, "10.0.0.7");
    EXPECT_EQ(b.UdpPort, 4001);
    EXPECT_EQ(b.ComNumber(), 4);
    EXPECT_TRUE(b.Serial);
    EXPECT_EQ(b.RequestDelay, 100);
    EXPECT_FALSE(b.ProhibitWrite);
}

// ---- the form's model ---------------------------------------------------------------------

TEST_F(NetDurix, FormModelWritesEachChangeAndOkOrCancel)
{
    model.Inputs[0] = 1;
    std::strcpy(model.Names[3], "Motor");
    TDurix18FormModel f;
    f.Address = "127.0.0.1";
    f.PortText = std::to_string(sim.Port());
    f.Connect();
    // The form model is stepped through its link with 20 ms ticks until idle. After Connect the
    // names are read, so channel 4 shows the module's Names[3].
    auto run = [&] { StepUntil([&] { f.Link.Step(); clock.AdvanceMs(20); }, [&] { return !f.Link.Busy(); }); };
    run();
    EXPECT_EQ(f.Table.NoResponse, 0);
    EXPECT_EQ(f.Table.Name(4), "Motor");

    f.SelectChannel(7); // C0
    run();
    EXPECT_EQ(f.ModeEntries().size(), 23u);
    EXPECT_EQ(f.ModeEntries()[1], "ADC INPUT");
    f.SelectChannel(1); // B0
    run();
    EXPECT_EQ(f.ModeEntries()[1], "-");
    // Choosing the "-" entry on B0 writes a 'D' frame for channel 1 with mode byte 0.
    f.ChooseMode(1);
    run();
    EXPECT_EQ(Frames().back().substr(0, 3), std::string("D\x01\0", 3)) << "mode 0 written";

    f.SelectChannel(4); // B3
    run();
    f.ChooseMode(12);
    run();
    EXPECT_EQ(f.Suggestions(12), (std::vector<std::string>{"B3", "PWM UP SWEEP", "B3: PWM UP SWEEP"}));
    // There is one value entry per byte value, and entry 0 uses the same text as ValueText(11, 0).
    const auto values = f.ValueEntries(12);
    ASSERT_EQ(values.size(), 256u);
    EXPECT_EQ(values[0], sep("D=1.0 s"));
    EXPECT_TRUE(f.TriggerEntries(12).empty());
    EXPECT_EQ(f.TriggerEntries(9), (std::vector<std::string>{"Software", "B0 falling", "B1 falling", "B2 falling",
                                                             "B3 falling", "B4 falling", "B5 falling"}));
    EXPECT_EQ(f.GridCell(4, 2), "PWM UP SWEEP");
    EXPECT_EQ(f.GridCell(4, 5), "Motor");

    const size_t before = Frames().size();
    // EnterName returns whether a frame goes out; the long name is sent cut to 17 bytes.
    EXPECT_FALSE(f.EnterName("Motor")) << "an unchanged name sends nothing";
    run();
    EXPECT_EQ(Frames().size(), before);
    EXPECT_TRUE(f.EnterName("Hauptantrieb Motor links"));
    run();
    EXPECT_EQ(f.Table.Name(4), "Hauptantrieb Moto");

    // Ok sends a 'Y' frame and Cancel an 'X' frame, each checked as the last frame the module saw.
    f.Ok();
    run();
    EXPECT_EQ(Frames().back()[0], 'Y');
    f.Cancel();
    run();
    EXPECT_EQ(Frames().back()[0], 'X');
    f.Disconnect();

    // The button shows the language to switch to: English texts come first, and after the toggle
    // the grid header reads German.
    EXPECT_EQ(f.LanguageButtonText(), "DE");
    f.ToggleLanguage();
    EXPECT_EQ(f.LanguageButtonText(), "UK");
    EXPECT_EQ(f.GridCell(0, 2), "MODUS");
}

TEST(Durix18Dialog, CancelClosesOnceTheModuleWasTold)
{
    TDurix18ConfigDlg dlg;
    dlg.show();
    dlg.Exit();
    // Exit cancels, and the dialog must close and report Rejected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 3000)) << "Cancel's result is 0, the form still closes";
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(Durix18Dialog, HintsInTheFormsLanguageAndTheBarAfterTheNames)
{
    TDurix18ConfigDlg dlg;
    struct Row {
        int language;
        QWidget* widget;
        const char* hint;
    };
    const Row rows[] = {
        {0, dlg.ChannelCombo, "Kanalauswahl"},
        {1, dlg.Grid, "channel select"},
        {0, dlg.Grid, "Kanalauswahl"},
        {0, dlg.SourceCombo, "Trigger wählen"},
        {1, dlg.SourceCombo, "trigger select"},
        {0, dlg.ParamCombo, "Wert wählen"},
        {1, dlg.ParamCombo, "value"},
        {0, dlg.NameCombo, "Benutzdefinierte Kanalname"},
        {1, dlg.NameCombo, "user-defined channel name"},
        {0, dlg.VrefCombo, "Vref (für alle ADC-Kanäle)"},
        {1, dlg.VrefCombo, "Vref (for all adc channels)"},
    };
    for (const Row& r : rows) {
        // Each row sets the model's language, reapplies it and checks the widget's hint; the grid
        // shares the channel combo's hint.
        dlg.Model.Language = r.language;
        dlg.ApplyLanguage();
        EXPECT_EQ(r.widget->toolTip().toStdString(), r.hint) << r.language;
    }

    // The dialog must install OnDone itself. Name reads move the bar by n × 100 / 17 rounded:
    // channel 9 gives 52.9, shown as 53, and channel 17 gives 100. The failed read of 18 sets it
    // back to 0.
    ASSERT_TRUE(dlg.Model.Link.OnDone);
    dlg.Model.Link.OnDone(TDURIX18::Request('O', 9), {}, true);
    EXPECT_EQ(dlg.Progress->value(), 53);
    dlg.Model.Link.OnDone(TDURIX18::Request('O', 17), {}, true);
    EXPECT_EQ(dlg.Progress->value(), 100);
    dlg.Model.Link.OnDone(TDURIX18::Request('O', 18), {}, false);
    EXPECT_EQ(dlg.Progress->value(), 0) << "all names read";
}
