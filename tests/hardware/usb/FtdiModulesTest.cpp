// The modules behind an FTDI chip on a simulated FTDI layer: the choice of
// the chip by description and number, the status texts, each module's frames
// as the chip receives them, its answers as the pins show them, and what a
// missing, unplugged or confused module does to a run.
#include "FtdiSim.h"
#include "support/HexText.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/usb/UsbRegister.h"
#include "hardware/usb/io_ELV_FTDI.h"
#include "hardware/usb/io_TCTEC.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "hardware/framework/HwTestEnv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

// Fixture for the FTDI module tests: each test gets a fake clock installed through ScopedClock, a
// simulated FTDI layer in sim, and the messages a driver shows collected in env.messages, which
// the tests count and search.
class FtdiModules : public ::testing::Test {
protected:
    // scoped is built from clock in the initializer list, which works only because clock is
    // declared before scoped; message collection starts before any test body runs.
    FtdiModules() : scoped(clock) { env.CollectMessages(); }

    // One step of the interface after ms of time.
    void Step(TIOInterface& itf, double ms = 11)
    {
        // The clock moves before the step, so the interface's timers in MachEsJetzt see the full
        // ms elapsed; with the default 11 ms, 80 steps make 880 ms.
        clock.AdvanceMs(ms);
        itf.MachEsJetzt();
    }
    // n steps of ms each, so time advances n times ms in all; Steps(s, 3, 6) covers 18 ms.
    void Steps(TIOInterface& itf, int n, double ms = 11)
    {
        for (int i = 0; i < n; ++i)
            Step(itf, ms);
    }

    // Declaration order also sets teardown: sim goes first, then scoped, and only then the clock
    // it was built from.
    HwTestEnv env;
    FakeClock clock;
    ScopedClock scoped;
    ScopedSimFtdi sim;
};

} // namespace

// ---- the chip's choice and the status texts -----------------------------------------

TEST_F(FtdiModules, MatchingChipsAreListedAndNumbersOpenThemInIndexOrder)
{
    // Three chips, the middle one with another description: the dialog must list only the two
    // relays, numbered by their own order as #1 and #2.
    TSimChip& first = sim->Add("TCTEC USB RELAY");
    TSimChip& foreign = sim->Add("TCTEC TOP16DIO");
    TSimChip& second = sim->Add("TCTEC USB RELAY");
    RegisterUsbInterfaceClasses();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TSuper4Rel"));
    TIOInterface* itf = dev->Interface.get();
    // The lambda given to SetModalRunner receives the dialog, checks its title and device choice,
    // picks the second relay and returns the dialog's result; a failed cast returns 2, so
    // EditProperties cannot report 1.
    SetModalRunner([itf](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return 2;
        EXPECT_EQ(p->windowTitle().toStdString(), "TCTEC USB RELAY");
        auto* combo = qobject_cast<QComboBox*>(itf->SettingsEditor("Device"));
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return 2;
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        // "Kein" is the entry for no device at index 0, so index 2 is the second relay.
        EXPECT_EQ(items, (std::vector<std::string>{"Kein", "TCTEC USB RELAY #1", "TCTEC USB RELAY #2"}));
        combo->setCurrentIndex(2);
        p->OkClick();
        return d.result();
    });
    ASSERT_EQ(dev->EditProperties(), 1);
    auto& s = static_cast<TSuper4Rel&>(*dev->Interface);
    EXPECT_EQ(s.BaseAddress, 2);

    // Choosing "#2" set BaseAddress 2, and the start opens the third chip on the bus, the second
    // relay, while the first relay and the TOP16 stay closed.
    s.SimStart();
    EXPECT_TRUE(s.Running);
    EXPECT_EQ(second.Opens, 1);
    EXPECT_EQ(first.Opens + foreign.Opens, 0);
    s.SimStop();
    EXPECT_EQ(second.Closes, 1);
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(FtdiModules, ANumberWithoutItsChipShowsNoneAndStartsNothing)
{
    // One relay but BaseAddress 3: the combo holds only "Kein" and that relay, and having no entry
    // for 3 it shows index 0.
    sim->Add("TCTEC USB RELAY");
    TSuper4Rel s;
    s.BaseAddress = 3;
    // The dialog is built and read by hand here, then deleted and ConfigDialog reset to null, so
    // no freed dialog stays reachable through the interface.
    s.ConfigDialog = s.CreateConfigDialog();
    s.getKonfigData();
    auto* combo = qobject_cast<QComboBox*>(s.SettingsEditor("Device"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    s.RestoreConfig();
    delete s.ConfigDialog;
    s.ConfigDialog = nullptr;

    // With no chip for the number the start opens nothing, leaves Running false and shows exactly
    // one message naming the module as "TCTEC USB RELAY #3".
    s.SimStart();
    EXPECT_FALSE(s.Running);
    EXPECT_EQ(sim->OpenCount(), 0u);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("TCTEC USB RELAY #3 - Device not found..."), std::string::npos);
}

TEST_F(FtdiModules, StatusTextsFollowTheLibraryNumbersAndAnUnknownOneSaysItsNumber)
{
    // Each case pairs a library status with its expected text; 8 has no " - " before it, and
    // numbers from 18 up have no text of their own, so 18 and 255 both come out as "Unknown error"
    // with the number.
    struct Case {
        int status;
        const char* text;
    } cases[] = {
        {1, " - Invalid handle..."},       {2, " - Device not found..."},
        {8, " Device not opened for erase..."}, {17, " - Other error ..."},
        {18, " - Unknown error 18..."},    {255, " - Unknown error 255..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtStatusText(c.status), c.text) << c.status;

    // A failing list call (status 2 here) yields one message that names the call, and an empty
    // description list.
    sim->ListStatus = 2;
    EXPECT_EQ(GetFTDeviceCount(), 2);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0], ": GetFTDeviceCount - Device not found...");
    EXPECT_TRUE(FTDeviceDescriptions().empty());
}

TEST_F(FtdiModules, AChipExchangedForAnotherBetweenRunsIsNotOpenedByItsOldIndex)
{
    // The first run opens the relay once as device 1 and stops it again.
    TSimChip& relay = sim->Add("TCTEC USB RELAY");
    TSuper4Rel s;
    s.BaseAddress = 1;
    s.SimStart();
    s.SimStop();
    EXPECT_EQ(relay.Opens, 1);
    // Same number of chips, but the relay module is now a TOP16.
    relay.Present = false;
    // With the relay absent and a TOP16 added, one chip is present again, so the old index would
    // now reach the TOP16; the expectations require it stays closed and the run does not start.
    TSimChip& top = sim->Add("TCTEC TOP16DIO");
    s.SimStart();
    EXPECT_FALSE(s.Running);
    EXPECT_EQ(top.Opens, 0);
}

// ---- Super-4 ----------------------------------------------------------------------

TEST_F(FtdiModules, Super4WritesTheRelayByteInBitBangModeAfterASecond)
{
    TSimChip& chip = sim->Add("TCTEC USB RELAY");
    TSuper4Rel s;
    s.BaseAddress = 1;
    // Starting resets the chip once, before any value is written.
    s.SimStart();
    EXPECT_EQ(chip.Resets, 1);
    s.SetValue(0, 5);
    s.SetValue(2, 5);
    // However the pins are set, nothing is written before a second has passed; the next 200 ms
    // step, at 1080 ms, writes the first byte.
    Steps(s, 80); // 880 ms
    EXPECT_EQ(chip.Sent, "");
    Step(s, 200);
    // The byte is the complement of the pins that are on: pins 0 and 2 make 0x05, written as 0xFA;
    // once pin 2 is off, 0x01 is written as 0xFE.
    EXPECT_EQ(chip.Fresh(), Bytes({0xFA}));
    EXPECT_EQ(chip.BitMode, kFtBitModeAsyncBitbang);
    EXPECT_EQ(chip.BitMask, 0xFF);
    // Three 6 ms steps with unchanged pins write nothing, while a change is written at the very
    // next 6 ms step.
    Steps(s, 3, 6);
    EXPECT_EQ(chip.Fresh(), "") << "unchanged: nothing written";
    s.SetValue(2, 0);
    Step(s, 6);
    EXPECT_EQ(chip.Fresh(), Bytes({0xFE}));
    s.SimStop();
}

TEST_F(FtdiModules, Super4SendsItsOutputsAtTheFirstWriteOfEveryRun)
{
    // All off on a new interface, and the same pattern as last run: both go
    // out, since the module may have been off in between.
    TSimChip& chip = sim->Add("TCTEC USB RELAY");
    // The same interface runs twice; each run's first write, at 1001 ms, sends 0xFF with all pins
    // off, even though the second run's pattern equals the first's.
    TSuper4Rel s;
    s.BaseAddress = 1;
    for (int run = 0; run < 2; ++run) {
        s.SimStart();
        Step(s, 1001);
        EXPECT_EQ(chip.Fresh(), Bytes({0xFF})) << "run " << run;
        s.SimStop();
    }
}

TEST_F(FtdiModules, AModuleUnpluggedMidRunIsReportedOnceAndTheRunGoesOn)
{
    TSimChip& chip = sim->Add("TCTEC USB RELAY");
    TSuper4Rel s;
    s.BaseAddress = 1;
    s.SimStart();
    Step(s, 1001);
    // The chip disappears after the first write; the next change's write fails, which five steps
    // report in exactly one message while Running stays true.
    chip.Present = false;
    s.SetValue(1, 5);
    Steps(s, 5, 6);
    EXPECT_TRUE(s.Running);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("FT_Write - General IO error..."), std::string::npos);
    EXPECT_EQ(s.GetValue(1), 5) << "the pins keep their values";
    s.SimStop();
}

// ---- TOP16 ------------------------------------------------------------------------

namespace {

// A TOP16 that answers every command with six bytes (four for PWM), the
// digits given by the test's script, or stays silent.
struct Top16Answers {
    // Scripted digit strings, used front first, one per command that is not PWM.
    std::deque<std::string> digits;
    // When set, no command gets an answer at all, PWM included.
    bool silent = false;
    void Attach(TSimChip& chip)
    {
        chip.Responder = [this](TSimChip& c, const std::string& cmd) {
            // Commands shorter than two characters are ignored; a 'P' as second character marks
            // PWM, which is answered with "#OK\r" only.
            if (silent || cmd.size() < 2)
                return;
            if (cmd[1] == 'P') {
                c.Answer("#OK\r");
                return;
            }
            // Scripted digits, else the command's own (a digital output
            // reads back what it was set to).
            std::string d = cmd.size() == 6 ? cmd.substr(1, 4) : "0000";
            // A script entry, when there is one, replaces the echo; a command whose length is not
            // six echoes "0000" when the script is empty.
            if (!digits.empty()) {
                d = digits.front();
                digits.pop_front();
            }
            c.Answer("#" + d + "\r");
        };
    }
};

} // namespace

TEST_F(FtdiModules, Top16CommandsByModeAndChannel)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    Top16Answers answers;
    answers.Attach(chip);
    TTop16 t;
    t.BaseAddress = 1;
    t.Channel = 3;
    // BuildPins rebuilds the pins for a mode; DigitalOut on channel 3 gives one output pin named
    // "DO3".
    t.BuildPins(TTop16::DigitalOut);
    ASSERT_EQ(t.OutputPinCount, 1);
    EXPECT_EQ(t.Ports[0]->Pins[0]->ShortName, "DO3");
    t.SimStart();
    // Opening the module sets 115200 baud.
    EXPECT_EQ(chip.Baud, 115200u);
    t.SetValue(0, 5);
    Step(t, 150);
    EXPECT_EQ(chip.Fresh(), "") << "the first exchange comes after 200 ms";
    // Two 60 ms steps bring the time to 270 ms, past the first exchange at 200 ms.
    Steps(t, 2, 60);
    EXPECT_EQ(chip.Fresh(), "#0404\r");
    // Four 11 ms steps with the pin unchanged send nothing, and setting it to 0 sends a new
    // command within two steps.
    Steps(t, 4);
    EXPECT_EQ(chip.Fresh(), "") << "unchanged: nothing sent";
    t.SetValue(0, 0);
    Steps(t, 2);
    EXPECT_EQ(chip.Fresh(), "#0004\r");
    t.SimStop();

    // Each case rebuilds the pins for a mode and channel, sets the output only where the mode has
    // one, and expects the first command 201 ms after the start; analog input sends X for an
    // output value of 2 and T for 9.
    struct Case {
        int mode, channel;
        Extended out;
        const char* cmd;
    } cases[] = {
        {TTop16::AnalogIn, 5, 2, "#X5\r"}, {TTop16::AnalogIn, 5, 9, "#T5\r"}, {TTop16::PwmOut, 1, 128, "#P180\r"},
        {TTop16::CounterIn, 2, 5, "#I2\r"}, {TTop16::DigitalIn, 4, 0, "#0000\r"},
    };
    for (const Case& c : cases) {
        t.Channel = c.channel;
        t.BuildPins(c.mode);
        t.SimStart();
        if (t.OutputPinCount > 0)
            t.SetValue(0, c.out);
        Step(t, 201);
        EXPECT_EQ(chip.Fresh(), c.cmd) << c.mode;
        t.SimStop();
    }
}

TEST_F(FtdiModules, Top16PwmIsSentAgainOnlyWhenNotAcknowledged)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    Top16Answers answers;
    answers.Attach(chip);
    TTop16 t;
    t.BaseAddress = 1;
    t.BuildPins(TTop16::PwmOut);
    t.SimStart();
    // In ten 25 ms steps only one "#P180\r" goes out, since it is acknowledged; 128 appears as its
    // hex digits 80.
    t.SetValue(0, 128);
    Steps(t, 10, 25);
    EXPECT_EQ(chip.Fresh(), "#P180\r");
    // From here nothing is acknowledged: 129 goes out once as "#P181\r", and the same command is
    // sent again only after 200 ms pass without "#OK".
    answers.silent = true;
    t.SetValue(0, 129);
    Steps(t, 2, 25);
    EXPECT_EQ(chip.Fresh(), "#P181\r");
    Steps(t, 8, 25); // 200 ms without an acknowledgement
    EXPECT_EQ(chip.Fresh(), "#P181\r");
    t.SimStop();
}

TEST_F(FtdiModules, Top16CounterAddsItsAnswersAndResetsOnTheFallingEdge)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    Top16Answers answers;
    // The four answers are used in order: 0005 and 0003 add to 8, the third arrives after the
    // reset pin's falling edge and the count reads 0, the fourth gives 2.
    answers.digits = {"0005", "0003", "0004", "0002"};
    answers.Attach(chip);
    TTop16 t;
    t.BaseAddress = 1;
    t.BuildPins(TTop16::CounterIn);
    ASSERT_EQ(t.InputCount(), 1);
    t.SimStart();
    Step(t, 201); // request
    Step(t);      // answer 0005
    Step(t);      // request
    Step(t);      // answer 0003
    EXPECT_EQ(t.GetInputValue(0), 8);
    t.SetValue(0, 5); // RESET high, then low
    Step(t);          // request
    t.SetValue(0, 0);
    Step(t); // answer 0004 after the falling edge
    EXPECT_EQ(t.GetInputValue(0), 0);
    Steps(t, 2);
    EXPECT_EQ(t.GetInputValue(0), 2);
    t.SimStop();
}

TEST_F(FtdiModules, Top16AnswerThatIsNoNumberKeepsThePinAndIsReportedOnce)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    Top16Answers answers;
    // Two answers that are no numbers sit between 0005 and 0001: the pin keeps 5 through both and
    // then adds 1 to reach 6.
    answers.digits = {"0005", "00X3", "0Z03", "0001"};
    answers.Attach(chip);
    TTop16 t;
    t.BaseAddress = 1;
    t.BuildPins(TTop16::CounterIn);
    t.SimStart();
    Steps(t, 2, 201);
    Steps(t, 4);
    EXPECT_EQ(t.GetInputValue(0), 5);
    Steps(t, 2);
    EXPECT_EQ(t.GetInputValue(0), 6);
    EXPECT_TRUE(t.Running);
    // One message for two bad answers; it carries the first bad answer's bytes as hex text, and
    // the run goes on.
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("23 30 30 58 33 0D"), std::string::npos) << env.messages[0];
    t.SimStop();
}

TEST_F(FtdiModules, Top16sOnOneModuleShareItsHandleOneOwnerClosesItOnce)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    Top16Answers answers;
    answers.Attach(chip);
    TTop16 a, b;
    a.BaseAddress = b.BaseAddress = 1;
    b.Channel = 2;
    a.BuildPins(TTop16::DigitalIn);
    b.BuildPins(TTop16::DigitalIn);
    a.SimStart();
    b.SimStart();
    // Both TOP16s use module 1: the first started owns the handle, the second shares that same
    // handle, so the chip is opened only once.
    EXPECT_TRUE(a.OwnsHandle());
    EXPECT_FALSE(b.OwnsHandle());
    EXPECT_EQ(a.FTHandle, b.FTHandle);
    EXPECT_EQ(chip.Opens, 1);
    clock.AdvanceMs(201);
    a.MachEsJetzt();
    b.MachEsJetzt();
    // Stepped together at 201 ms, the two channels write only one request between them.
    EXPECT_EQ(chip.Writes.size(), 1u) << "one request outstanding per module";
    // Stopped in either order: the module is closed once.
    b.SimStop();
    a.SimStop();
    // A single close, and sim->StaleCloses stays 0 whichever of the two stops first.
    EXPECT_EQ(chip.Closes, 1);
    EXPECT_EQ(sim->StaleCloses, 0);

    // The next run cannot open the module: nobody uses the closed handle.
    chip.Present = false;
    a.SimStart();
    b.SimStart();
    // Three 201 ms steps each: neither runs, and sim->StaleCalls stays 0.
    Steps(a, 3, 201);
    Steps(b, 3, 201);
    EXPECT_FALSE(a.Running);
    EXPECT_FALSE(b.Running);
    EXPECT_EQ(sim->StaleCalls, 0);
    a.SimStop();
    b.SimStop();
    EXPECT_EQ(sim->StaleCloses, 0);
}

// Two channels of one module: the analog one gives up its answer, which
// comes late; the digital one's request after it gets its own answer.
TEST_F(FtdiModules, Top16ALateAnswerIsNotTakenForTheNextRequest)
{
    TSimChip& chip = sim->Add("TCTEC TOP16DIO");
    int analogAsked = 0;
    // Channel 1's analog request "#Z1\r" goes unanswered the first time and gets 0x456 from the
    // second time on; the digital request always gets "#0202\r".
    chip.Responder = [&](TSimChip& c, const std::string& cmd) {
        if (cmd == "#0000\r")
            c.Answer("#0202\r");
        else if (cmd == "#Z1\r" && ++analogAsked > 1)
            c.Answer("#0456\r");
    };
    TTop16 a, b;
    a.BaseAddress = b.BaseAddress = 1;
    b.Channel = 2;
    a.BuildPins(TTop16::AnalogIn);
    b.BuildPins(TTop16::DigitalIn);
    a.SimStart();
    b.SimStart();
    Step(a, 201);
    ASSERT_TRUE(a.Pending());
    // 151 ms later the analog request is no longer pending: it was given up without an answer.
    Step(a, 151);
    ASSERT_FALSE(a.Pending()) << "given up";
    // The late analog answer is queued before b asks, so b's exchange must pass over it and take
    // its own "#0202\r".
    chip.Answer("#0123\r"); // the analog answer, late
    b.MachEsJetzt();
    ASSERT_TRUE(b.Pending());
    Step(b);
    ASSERT_FALSE(b.Pending());
    EXPECT_EQ(b.GetInputValue(0), 5.0) << "its own answer, not the late one";
    // The analog channel asks again at its next step and takes the second "#Z1\r" answer, 0x456,
    // which is 1110.
    Step(a);
    ASSERT_TRUE(a.Pending());
    Step(a);
    EXPECT_EQ(a.GetInputValue(0), 0x456) << "and the analog channel its own";
    a.SimStop();
    b.SimStop();
}

TEST_F(FtdiModules, Top16StreamKeepsChannelAndMode)
{
    TTop16 t;
    t.Channel = 6;
    t.BaseAddress = 2;
    t.BuildPins(TTop16::AnalogIn);
    TStream s;
    TWriter w(s);
    // Read back into a fresh TTop16: channel, mode and address return, the pins are rebuilt for
    // the mode with the channel in the name, and the reader consumes every byte written.
    t.writeToStream(s, w);
    TTop16 r;
    s.seek(0);
    TReader rd(s);
    r.readFromStream(s, rd);
    EXPECT_EQ(r.Channel, 6);
    EXPECT_EQ(r.Mode, TTop16::AnalogIn);
    EXPECT_EQ(r.BaseAddress, 2);
    ASSERT_EQ(r.Ports[0]->Pins.size(), 2u);
    EXPECT_EQ(r.Ports[0]->Pins[1]->Name, "Gain Select6");
    EXPECT_EQ(s.position(), s.size());
}

// ---- CSI 8 ------------------------------------------------------------------------

TEST_F(FtdiModules, Csi8FramesEscapeAndChecksum)
{
    TSimChip& chip = sim->Add("ELV CSI 8");
    // Frames with 0x41 as second byte get a one-byte answer, every other frame the four-byte input
    // answer.
    chip.Responder = [](TSimChip& c, const std::string& frame) {
        if (frame.size() > 1 && frame[1] == 0x41)
            c.Answer(Bytes({0x04}));
        else
            c.Answer(Bytes({0x10, 0x14, 0x55, 0x04}));
    };
    TELV_CSI8 k;
    k.BaseAddress = 1;
    k.SimStart();
    // At the start the chip is set to 38400 baud, two stop bits and odd parity.
    EXPECT_EQ(chip.Baud, 38400u);
    EXPECT_EQ(chip.StopBits, kFtStopBits2);
    EXPECT_EQ(chip.Parity, kFtParityOdd);
    k.SetValue(0, 5);
    k.SetValue(2, 5);
    Step(k);
    EXPECT_EQ(chip.Fresh(), Bytes({0x01, 0x44, 0x45, 0x04})) << "inputs first";
    Steps(k, 4); // the answer, byte by byte
    EXPECT_EQ(k.GetInputValue(2), 5) << "10 14 is input byte 0x04";
    EXPECT_EQ(k.GetInputValue(0) + k.GetInputValue(1) + k.GetInputValue(3), 0);
    Step(k);
    EXPECT_EQ(chip.Fresh(), Bytes({0x01, 0x41, 0x05, 0x45, 0x04}));

    struct Case {
        uint8_t pattern;
        std::string frame;
    } cases[] = {
        {0x44, Bytes({0x01, 0x41, 0x44, 0x10, 0x14, 0x04})},
        {0x01, Bytes({0x01, 0x41, 0x10, 0x11, 0x41, 0x04})},
        {0x50, Bytes({0x01, 0x41, 0x50, 0x10, 0x20, 0x04})},
    };
    // For each pattern the eight outputs are set bit by bit, then up to 12 steps look for the next
    // frame with 0x41 as second byte, passing over input requests.
    for (const Case& c : cases) {
        for (int i = 0; i < 8; ++i)
            k.SetValue(i, (c.pattern >> i) & 1 ? 5 : 0);
        std::string out;
        for (int i = 0; i < 12 && out.find(char(0x41)) == std::string::npos; ++i) {
            Step(k);
            const std::string f = chip.Fresh();
            if (f.size() > 1 && f[1] == 0x41)
                out = f;
        }
        EXPECT_EQ(out, c.frame) << int(c.pattern);
    }
    k.SimStop();
}

TEST_F(FtdiModules, Csi8SendsItsOutputsAtTheFirstExchangeOfARun)
{
    TSimChip& chip = sim->Add("ELV CSI 8");
    // Every frame gets the same three-byte answer, so the exchanges keep going and the output
    // frame must turn up within six steps.
    chip.Responder = [](TSimChip& c, const std::string&) { c.Answer(Bytes({0x00, 0x40, 0x04})); };
    TELV_CSI8 k;
    k.BaseAddress = 1;
    k.SimStart();
    Steps(k, 6);
    std::string all = chip.Fresh();
    EXPECT_NE(all.find(Bytes({0x01, 0x41, 0x00, 0x40, 0x04})), std::string::npos)
        << "all outputs low on a new interface still go out";
    k.SimStop();
}

TEST_F(FtdiModules, ASilentCsi8IsAskedAgainInsteadOfHoldingTheSteps)
{
    // No responder is set, so the chip never answers.
    TSimChip& chip = sim->Add("ELV CSI 8");
    TELV_CSI8 k;
    k.BaseAddress = 1;
    k.SimStart();
    Steps(k, 30); // 330 ms of silence
    const std::string sent = chip.Fresh();
    size_t requests = 0;
    // Counts each start of an input request, 0x01 0x44, searching on from one byte past the last
    // find; two or more in 330 ms means the request was sent again.
    for (size_t at = sent.find(Bytes({0x01, 0x44})); at != std::string::npos; at = sent.find(Bytes({0x01, 0x44}), at + 1))
        ++requests;
    EXPECT_GE(requests, 2u);
    EXPECT_NE(sent.find(Bytes({0x01, 0x41})), std::string::npos) << "the outputs get their turn";
    EXPECT_TRUE(k.Running);
    k.SimStop();
}

// ---- UIO88 ------------------------------------------------------------------------

namespace {

// Holds a TUIO88 whose ports advance the fixture's fake clock by 1 ms each time they wait, so
// waiting in a port passes time on the same clock the steps drive.
struct Uio88Rig {
    explicit Uio88Rig(FakeClock& clock)
    {
        for (auto& p : u.Ports)
            p->OnWait = [&clock] { clock.AdvanceMs(1); };
    }
    TUIO88 u;
};

} // namespace

TEST_F(FtdiModules, Uio88FramesAndInputs)
{
    TSimChip& chip = sim->Add("ELV USB-I/O-Interface", "UIO-A");
    // Only the input request 0x02 'I' 0x03 gets an answer; output frames go unanswered.
    chip.Responder = [](TSimChip& c, const std::string& f) {
        if (f == Bytes({0x02, 'I', 0x03}))
            c.Answer(Bytes({0x02, 0x49, 0x05, 0x13, 0x03}));
    };
    Uio88Rig rig(clock);
    TUIO88& u = rig.u;
    u.BaseAddress = 1;
    u.SimStart();
    ASSERT_TRUE(u.Running);
    // The serial of the chip opened by number is kept as PreferredSerialNo.
    EXPECT_EQ(u.PreferredSerialNo, "UIO-A");
    EXPECT_EQ(chip.Baud, 9600u);
    // The chip runs at 9600 baud with even parity.
    EXPECT_EQ(chip.Parity, kFtParityEven);

    // Each output frame has 'o' (0x6F) as second byte; 0x05 and 0x02 go out as two data bytes,
    // 0x81 as one.
    struct Case {
        int pattern;
        std::string frame;
    } cases[] = {
        {0x05, Bytes({0x02, 0x6F, 0x05, 0x15, 0x03})},
        {0x81, Bytes({0x02, 0x6F, 0x81, 0x03})},
        {0x02, Bytes({0x02, 0x6F, 0x05, 0x12, 0x03})},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 8; ++i)
            u.SetValue(i, (c.pattern >> i) & 1 ? 5 : 0);
        std::string out;
        // Up to 12 one-ms steps, stopping at the first output frame.
        for (int i = 0; i < 12 && out.empty(); ++i) {
            Step(u, 1);
            const std::string f = chip.Fresh();
            if (f.size() > 1 && f[1] == 'o')
                out = f;
        }
        EXPECT_EQ(out, c.frame) << c.pattern;
    }
    // Twelve more steps let the input answer reach the pins: inputs 0 and 1 read 5, input 2 reads
    // 0.
    Steps(u, 12, 1);
    EXPECT_EQ(u.GetInputValue(0), 5);
    EXPECT_EQ(u.GetInputValue(1), 5);
    EXPECT_EQ(u.GetInputValue(2), 0);
    u.SimStop();
    EXPECT_EQ(chip.Closes, 1);
}

TEST_F(FtdiModules, Uio88OpensItsPreferredSerialWhereverItIsListed)
{
    TSimChip& a = sim->Add("ELV USB-I/O-Interface", "A");
    TSimChip& b = sim->Add("ELV USB-I/O-Interface", "B");
    Uio88Rig rig(clock);
    TUIO88& u = rig.u;
    u.BaseAddress = 1;
    // Serial B is opened although A is listed first.
    u.PreferredSerialNo = "B";
    u.SimStart();
    EXPECT_EQ(b.Opens, 1);
    EXPECT_EQ(a.Opens, 0);
    u.SimStop();
    // B is gone: the first listed module is opened and becomes the preferred one.
    b.Present = false;
    u.SimStart();
    EXPECT_EQ(a.Opens, 1);
    EXPECT_EQ(u.PreferredSerialNo, "A");
    u.SimStop();
    // Falling back to the first listed module shows no message.
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(FtdiModules, Uio88WithoutItsModuleSaysSoOnceAndDoesNotRun)
{
    Uio88Rig rig(clock);
    TUIO88& u = rig.u;
    u.BaseAddress = 1;
    // No chip is present at all, so the start fails.
    u.PreferredSerialNo = "gone";
    u.SimStart();
    EXPECT_FALSE(u.Running);
    // Three more steps add no message: the failed start says so once.
    Steps(u, 3, 1);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("ELV - UIO88 #1 - Device not found..."), std::string::npos);
    EXPECT_EQ(sim->StaleCalls, 0);
    u.SimStop();

    // Device number 0 is no module at all: nothing said, nothing done.
    env.messages.clear();
    // BaseAddress 0 is the "none" choice, so the start says nothing.
    u.BaseAddress = 0;
    u.SimStart();
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(FtdiModules, Uio88KeepsItsPreferredSerialInTheSettingsFileAndTheStream)
{
    QTemporaryDir dir;
    TUIO88 u;
    u.BaseAddress = 2;
    u.PreferredSerialNo = "XY12";
    {
        TIniFile ini((dir.path() + "/hw.ini").toStdString());
        // UpdateFile writes the section to disk before a second TIniFile reads the file anew.
        u.SaveSettings(ini, "HW1");
        ini.UpdateFile();
    }
    TIniFile ini((dir.path() + "/hw.ini").toStdString());
    // The key is spelled "Prefered_SerialNo" as stored, and the address is written as four digits,
    // "0002".
    EXPECT_EQ(ini.ReadString("HW1", "Prefered_SerialNo", ""), "XY12");
    EXPECT_EQ(ini.ReadString("HW1", "Device", ""), "0002");
    TUIO88 r;
    r.LoadSettings(ini, "HW1");
    EXPECT_EQ(r.PreferredSerialNo, "XY12");
    EXPECT_EQ(r.BaseAddress, 2);

    // The stream round trip carries the serial too and leaves no byte unread.
    TStream s;
    TWriter w(s);
    u.writeToStream(s, w);
    TUIO88 q;
    s.seek(0);
    TReader rd(s);
    q.readFromStream(s, rd);
    EXPECT_EQ(q.PreferredSerialNo, "XY12");
    EXPECT_EQ(s.position(), s.size());
}

// ---- UAD 8 / UDA 7 ----------------------------------------------------------------

TEST_F(FtdiModules, Uad8ReadsMillivoltsChannelByChannel)
{
    TSimChip& chip = sim->Add("ELV USB-AD-Wandler");
    // Readings for channels 1 to 8 as four digits in millivolts; "12a4" for channel 4 is not a
    // number.
    const char* const readings[] = {"0100", "0200", "1234", "12a4", "0500", "0600", "0700", "0800"};
    // Answers only three-byte requests whose middle byte is '1' to '8', with that channel's
    // reading framed by 0x02 and 0x03.
    chip.Responder = [&](TSimChip& c, const std::string& f) {
        if (f.size() == 3 && f[1] >= '1' && f[1] <= '8')
            c.Answer("\x02" + std::string(readings[f[1] - '1']) + "\x03");
    };
    TUAD8 u;
    u.BaseAddress = 1;
    u.SimStart();
    // At the start the first frame sent is 0x02 'k' '/' 0x03, and the chip runs at 38400 baud.
    EXPECT_EQ(chip.Fresh(), Bytes({0x02, 'k', '/', 0x03}));
    EXPECT_EQ(chip.Baud, 38400u);
    u.SetValue(3, 2.0); // AD3 holds a value the bad answer must leave alone
    // Sixteen steps cover all eight channels: 0100 reads 0.1, 1234 reads 1.234, and the bad
    // channel keeps 2.0 and yields one message with the bad answer's bytes.
    Steps(u, 16);
    EXPECT_DOUBLE_EQ(double(u.GetInputValue(0)), 0.1);
    EXPECT_DOUBLE_EQ(double(u.GetInputValue(2)), 1.234);
    EXPECT_DOUBLE_EQ(double(u.GetInputValue(3)), 2.0);
    EXPECT_DOUBLE_EQ(double(u.GetInputValue(7)), 0.8);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("02 31 32 61 34 03"), std::string::npos) << env.messages[0];
    u.SimStop();
}

TEST_F(FtdiModules, ConvertersAreListedByTheirPlaceAndOpenedByTheirNumber)
{
    // Four chips with the converters second and fourth: the choice lists them as "#2" and "#4", by
    // place among all chips.
    sim->Add("other");
    sim->Add("ELV USB-AD-Wandler");
    sim->Add("other");
    TSimChip& fourth = sim->Add("ELV USB-AD-Wandler");
    TUAD8 u;
    u.ConfigDialog = u.CreateConfigDialog();
    u.getKonfigData();
    auto* combo = qobject_cast<QComboBox*>(u.SettingsEditor("DeviceChoice"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1).toStdString(), "ELV-UAD 8 #2");
    EXPECT_EQ(combo->itemText(2).toStdString(), "ELV-UAD 8 #4");
    // Item 2 is the second converter; it is stored as BaseAddress 2, which still opens the fourth
    // chip.
    combo->setCurrentIndex(2);
    qobject_cast<THwPropDialog*>(u.ConfigDialog)->OkClick();
    // OkClick and ApplyConfig store the choice before the dialog is deleted and cleared.
    u.ApplyConfig();
    delete u.ConfigDialog;
    u.ConfigDialog = nullptr;
    EXPECT_EQ(u.BaseAddress, 2);
    u.SimStart();
    EXPECT_EQ(fourth.Opens, 1);
    u.SimStop();
}

TEST_F(FtdiModules, Uda7WritesEachChangedChannelInItsTurn)
{
    TSimChip& chip = sim->Add("ELV USB-DA-Wandler");
    TUDA7 d;
    d.BaseAddress = 1;
    d.SimStart();
    // The converter runs at 19200 baud.
    EXPECT_EQ(chip.Baud, 19200u);
    // Eight steps send each of the eight channels once, one frame per step, the last one 0x02 0x31
    // 0x00 0x03.
    Steps(d, 8);
    EXPECT_EQ(chip.Writes.size(), 8u) << "every channel once at the start";
    EXPECT_EQ(chip.Writes.back(), Bytes({0x02, 0x31, 0x00, 0x03}));
    // Fresh drops what was sent so far, so the following checks see only new frames.
    chip.Fresh();
    Steps(d, 8);
    EXPECT_EQ(chip.Fresh(), "") << "unchanged values are not sent again";

    // A changed channel is written once within the next eight steps: 1.5 gives 150 (0x96), 3.0 is
    // capped at 0xFF, -1.0 at 0x00, and 0.05 gives the two data bytes 0x05 0x15.
    struct Case {
        Extended v;
        std::string frame;
    } cases[] = {
        {0.05L, Bytes({0x02, 0x31, 0x05, 0x15, 0x03})},
        {1.5L, Bytes({0x02, 0x31, 0x96, 0x03})},
        {3.0L, Bytes({0x02, 0x31, 0xFF, 0x03})},
        {-1.0L, Bytes({0x02, 0x31, 0x00, 0x03})},
    };
    for (const Case& c : cases) {
        d.SetValue(0, c.v);
        Steps(d, 8);
        EXPECT_EQ(chip.Fresh(), c.frame) << double(c.v);
    }
    d.SimStop();
}

TEST_F(FtdiModules, WithoutTheUsbLibraryEachModuleSaysSoOnceAtItsStart)
{
    // With the library unusable, each of three module types starts, steps three times and stops
    // without ever running.
    sim->Usable = false;
    TSuper4Rel s;
    TUIO88 u;
    TUDA7 d;
    for (TIOInterface* itf : std::initializer_list<TIOInterface*>{&s, &u, &d}) {
        itf->BaseAddress = 1;
        itf->SimStart();
        Steps(*itf, 3);
        itf->SimStop();
        EXPECT_FALSE(itf->Running);
    }
    ASSERT_EQ(env.messages.size(), 3u) << "one box each, none at the stop";
    // rfind from position 0 can only match at the start, so this checks that the UIO88's message
    // begins with "ELV-UIO88: ".
    EXPECT_EQ(env.messages[1].rfind("ELV-UIO88: ", 0), 0u) << env.messages[1];
    EXPECT_EQ(sim->StaleCalls, 0);
}
