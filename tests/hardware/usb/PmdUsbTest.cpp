// The PMD USB modules against the simulated Universal Library: the calls each
// step has the library's worker make in their order with their 2 ms rests, the input modes and ranges through the page and the pin editor,
// the stored mode, the first-step writes of a run and a refused call.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "hardware/usb/io_PMD_USB.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "CbwSimSupport.h"
#include "support/TempDir.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <chrono>
#include <cstring>
#include <thread>

using namespace vk;
using cardtest::Call;
using cardtest::Count;
using cardtest::Step;
using cardtest::TCbwSim;
using cardtest::TCbwPage;

namespace {

// Tests the PMD USB modules against TCbwSim, a simulated Universal Library whose journals, whole
// or per board, record the calls that the library's worker makes. Each test sets pins or answers
// the page and the pin editor, starts modules on the rig, runs steps, and compares the journal
// with calls built by Call or counted by Count. What a step reads shows on the pins only in a
// later step. Pin dialogs are answered by a modal runner, which TearDown clears. SetUp and
// TearDown unload the library, so each test loads it fresh.
class PmdUsb : public ::testing::Test {
protected:
    cardtest::TRig rig;
    void SetUp() override { UnloadCbw32DLL(); }
    void TearDown() override
    {
        SetModalRunner({});
        UnloadCbw32DLL();
    }
};

// The entries of a journal in order, one a line, without their arguments.
std::string Entries(const std::string& log)
{
    // Keeps the first word of each line, so "cbDIn 0 13" becomes "cbDIn". A last line without a
    // newline still counts, and an empty journal gives an empty string.
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        out += line.substr(0, line.find(' ')) + '\n';
        at = end + 1;
    }
    return out;
}

// Answers the next pin dialog: item `index` of its first drop-down, then OK.
void AnswerFirstCombo(int index)
{
    // The runner assumes that row 0 is a combo box. A dialog with no rows gets 2 without being
    // touched.
    SetModalRunner([index](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        if (!p || p->RowCount() < 1)
            return 2;
        qobject_cast<QComboBox*>(p->RowEditor(0))->setCurrentIndex(index);
        p->OkClick();
        return d.result();
    });
}

std::string Repeat(const char* entry, int n)
{
    // For example, Repeat("cbAIn", 3) is "cbAIn\ncbAIn\ncbAIn\n".
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(entry) + '\n';
    return s;
}

// The last line of a journal starts with entry.
bool EndsWith(const std::string& log, const char* entry)
{
    // Each journal ends in '\n', so the search starts at size - 2 to skip the final newline. For
    // "a 1\ncbAIn 0\n" (size 12) it finds index 3, and the compare starts at 4. With a single line
    // or a log shorter than 2, the compare starts at 0.
    const size_t last = log.size() < 2 ? std::string::npos : log.rfind('\n', log.size() - 2);
    return log.compare(last == std::string::npos ? 0 : last + 1, std::strlen(entry), entry) == 0;
}

} // namespace

// A step asks for its ports' calls in their order, with the 2 ms rest the
// module wants after each single-channel call; the worker makes one
// module's calls before the next module's.
TEST_F(PmdUsb, Pmd1008StepAsksForItsPortsCallsInOrderWithARestAfterEachAndModulesTakeTurns)
{
    TCbwSim sim;
    sim.Name(1, "PMD-1008");
    TPMD1008 a, b;
    // Module b works on board 1, which the simulation names "PMD-1008".
    b.BaseAddress = 1;
    rig.Start(a);
    rig.Start(b);
    // The boards' journals from here on.
    const size_t from0 = sim.BoardLog(0).size(), from1 = sim.BoardLog(1).size();
    sim.Clear();
    a.MachEsJetzt();
    b.MachEsJetzt();
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    const std::string step = sim.BoardLog(0).substr(from0);
    // 4 bit configurations, 4 port reads, 4 bit writes, 2 analog writes, 1 counter read, 8 analog
    // reads and 4 bit reads: 27 entries in all.
    EXPECT_EQ(Entries(step), Repeat("cbDConfigBit", 4) + "cbDIn\ncbDIn\ncbDIn\ncbDIn\n" +
                                            Repeat("cbDBitOut", 4) + Repeat("cbAOut", 2) + "cbCIn32\n" +
                                            Repeat("cbAIn", 8) + Repeat("cbDBitIn", 4));
    EXPECT_NE(step.find(Call("cbDIn", {0, 13}) + Call("cbDIn", {0, 12})), std::string::npos);
    // The whole journal is board 0's step followed by board 1's, with nothing interleaved.
    EXPECT_EQ(sim.Take(), step + sim.BoardLog(1).substr(from1)) << "module 1's calls after module 0's";
    int calls = 0, rested = 0;
    const TCbwBatch& batch = a.Batch();
    for (int i = 0; i < batch.Count; ++i) {
        const TCbwCall& c = batch.Calls[i];
        // Pauses and port reads are left out, which leaves the 27 - 4 = 23 single-channel calls. A
        // call counts as rested only if the entry right after it is a Pause of 2.
        if (c.Kind == TCbwCall::Pause || c.Kind == TCbwCall::DIn || c.Kind == TCbwCall::DInNibbles)
            continue;
        ++calls;
        if (i + 1 < batch.Count && batch.Calls[i + 1].Kind == TCbwCall::Pause && batch.Calls[i + 1].A == 2)
            ++rested;
    }
    EXPECT_EQ(calls, 23);
    EXPECT_EQ(rested, 23) << "2 ms after each of the 23 single-channel calls";
    a.SimStop();
    b.SimStop();
}

TEST_F(PmdUsb, Pmd1008DifferentialGivesFourRangedPinsAndReadsEachWithItsRangesCode)
{
    TCbwSim sim;
    TPMD1008 pmd;
    {
        TCbwPage page(pmd);
        // Mode item 1 switches the open page to four pins at once and sends cbSetConfig before Ok.
        page.Combo("Mode")->setCurrentIndex(1);
        ASSERT_EQ(pmd.AnalogIn().Pins.size(), 4u) << "the open page's pins follow the mode at once";
        EXPECT_NE(sim.Log().find(Call("cbSetConfig", {2, 0, 0, 7, 4})), std::string::npos);
        for (auto& p : pmd.AnalogIn().Pins) {
            EXPECT_TRUE(p->Configurable);
            EXPECT_EQ(pmdusb::RangeIndex(*p), 1);
            EXPECT_EQ(p->Max, 10.0L);
        }
        TPinEdit* edit = PinPortDialog()->PinEdit;
        TPin* ch2 = pmd.AnalogIn().Pins[2].get();
        edit->ShowPin(ch2);
        // Item 3 of the range list gives ch2 ±4 V.
        AnswerFirstCombo(3); // "+/- 4.00 V"
        edit->ConfigureClick();
        EXPECT_EQ(ch2->Min, -4.0L);
        EXPECT_EQ(ch2->Max, 4.0L);
        EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
        page.Ok();
    }
    EXPECT_TRUE(pmd.Differential);

    // Stored and read back: the four pins and the range come back.
    auto copy = cardtest::RoundTrip(pmd);
    ASSERT_EQ(copy->AnalogIn().Pins.size(), 4u);
    EXPECT_TRUE(copy->Differential);
    EXPECT_EQ(pmdusb::RangeIndex(*copy->AnalogIn().Pins[2]), 3);

    sim.Set(0, "ai", 2, 4095);
    rig.Start(pmd);
    sim.Clear();
    Step(pmd);
    const std::string log = sim.Take();
    // Each channel is read with its own range's code: 16 for ch2 with ±4 V, and 1 for ch1, still
    // at the default.
    EXPECT_NE(log.find(Call("cbAIn", {0, 2, 16})), std::string::npos);
    EXPECT_NE(log.find(Call("cbAIn", {0, 1, 1})), std::string::npos);
    Step(pmd);
    EXPECT_EQ(pmd.AnalogIn().Pins[2]->GetValue(), 4.0L) << "count 4095 is the top of +-4 V";
    pmd.SimStop();

    {
        TCbwPage page(pmd);
        // Back in mode 0, the eight pins return fixed at ±10 V and are no longer configurable.
        page.Combo("Mode")->setCurrentIndex(0);
        page.Ok();
    }
    ASSERT_EQ(pmd.AnalogIn().Pins.size(), 8u);
    for (auto& p : pmd.AnalogIn().Pins) {
        EXPECT_FALSE(p->Configurable);
        EXPECT_EQ(p->Min, -10.0L);
    }
}

TEST_F(PmdUsb, Pmd1008ResHeldLowClearsNothingAndTheNextFallClearsTheCounter)
{
    TCbwSim sim;
    TPMD1008 pmd;
    TPin& res = *pmd.Ports[TPMD1008::Control]->Pins[0];
    // RES is held at 0 from the start, so the first steps see no fall and load nothing.
    res.SetValue(0);
    rig.Start(pmd);
    sim.Clear();
    Step(pmd);
    Step(pmd);
    EXPECT_EQ(Count(sim.Take(), "cbCLoad32"), 0u);
    res.SetValue(5);
    Step(pmd);
    // The fall from 5 to 0 loads the counter once. The following step at 0 adds no load.
    res.SetValue(0);
    Step(pmd);
    Step(pmd);
    const std::string log = sim.Take();
    EXPECT_EQ(Count(log, "cbCLoad32"), 1u);
    EXPECT_NE(log.find(Call("cbCLoad32", {0, 1, 0})), std::string::npos);
    pmd.SimStop();
}

TEST_F(PmdUsb, Pmd1008WritesCountsAndSendsDirectionsAndPortsInTheFirstStepOfEveryRun)
{
    TCbwSim sim;
    TPMD1008 pmd;
    // 2.5 V on output 1 is count 512, as the table in the next test shows.
    pmd.Ports[TPMD1008::AOut]->Pins[1]->SetValue(2.5);
    pmd.Ports[TPMD1008::PortA]->SetInputPort(false);
    for (auto& p : pmd.Ports[TPMD1008::DR]->Pins)
        p->SetValue(5); // every line an input, held from the start
    // The pins are restored at the end of each pass, so the second run starts from the same values
    // and must send them again in its first step.
    for (int run = 0; run < 2; ++run) {
        rig.Start(pmd);
        // Port A's direction goes out at every start.
        EXPECT_NE(sim.Log().find(Call("cbDConfigPort", {0, 10, 1})), std::string::npos) << "port A as output";
        sim.Clear();
        Step(pmd);
        std::string log = sim.Take();
        EXPECT_NE(log.find(Call("cbAOut", {0, 1, 101, 512})), std::string::npos);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(log.find(Call("cbDConfigBit", {0, 1, i, 2})), std::string::npos)
                << "run " << run << ": line " << i << " held high from the start goes out as an input";
        EXPECT_NE(log.find(Call("cbDOut", {0, 10, 0})), std::string::npos) << "port A held at 0 is written";
        Step(pmd);
        log = sim.Take();
        EXPECT_EQ(Count(log, "cbDConfigBit"), 0u);
        EXPECT_EQ(Count(log, "cbDOut"), 0u) << "unchanged: not written again";
        EXPECT_EQ(Count(log, "cbAOut"), 2u) << "analog outputs every step";
        pmd.Ports[TPMD1008::PortA]->Pins[1]->SetValue(5);
        pmd.Ports[TPMD1008::DR]->Pins[3]->SetValue(0);
        Step(pmd);
        log = sim.Take();
        EXPECT_NE(log.find(Call("cbDOut", {0, 10, 2})), std::string::npos);
        EXPECT_EQ(Count(log, "cbDConfigBit"), 1u);
        EXPECT_NE(log.find(Call("cbDConfigBit", {0, 1, 3, 1})), std::string::npos);
        pmd.SimStop();
        pmd.Ports[TPMD1008::PortA]->Pins[1]->SetValue(0);
        pmd.Ports[TPMD1008::DR]->Pins[3]->SetValue(5);
    }
}

// The analog outputs span 0 .. 5 V in 1023 counts: 5 V is the top count,
// and a value beyond the range is held there.
TEST_F(PmdUsb, Pmd1008AnalogOutputCountsSpanZeroToTenTwentyThree)
{
    TCbwSim sim;
    TPMD1008 pmd;
    rig.Start(pmd);
    const struct {
        long double volts;
        int count;
    } cases[] = {{0, 0}, {1, 205}, {2.5L, 512}, {4, 818}, {4.995L, 1022}, {5, 1023}, {7, 1023}, {-1, 0}};
    for (const auto& c : cases) {
        pmd.Ports[TPMD1008::AOut]->Pins[0]->SetValue(c.volts);
        sim.Clear();
        Step(pmd);
        EXPECT_NE(sim.Log().find(Call("cbAOut", {0, 0, 101, c.count})), std::string::npos)
            << double(c.volts) << " V:\n" << sim.Log();
    }
    pmd.SimStop();
}

TEST_F(PmdUsb, Pmd1208FamilyWritesItsOutputCodeAndReadsVoltsThroughTheLibrary)
{
    TCbwSim sim;
    TPMD1208LS ls;
    TPMD1208FS fs;
    TPMD1408FS fs14;
    const struct {
        TPMDModeInterface* itf;
        int32_t code;
        const char* prefix;
    } cases[] = {{&ls, 101, "1208LS-"}, {&fs, 114, "1208FS-"}, {&fs14, 114, "1408FS-"}};
    sim.Set(0, "ai", 0, 65535);
    for (const auto& c : cases) {
        EXPECT_EQ(c.itf->Praefix(), c.prefix);
        c.itf->Ports[TPMD1208LS::AOut]->Pins[0]->SetValue(2);
        rig.Start(*c.itf);
        sim.Clear();
        Step(*c.itf);
        const std::string log = sim.Take();
        // The 2 V on the pin reaches cbFromEngUnits as 2000, and the module's code goes to the
        // single cbAOut.
        EXPECT_NE(log.find(Call("cbFromEngUnits", {0, c.code, 2000})), std::string::npos) << c.prefix;
        EXPECT_EQ(Count(log, "cbAOut 0 0 " + std::to_string(c.code) + " "), 1u) << c.prefix;
        // The input is read with code 1, and the library converts the count. 65535 shows as about
        // 10 V.
        EXPECT_NE(log.find(Call("cbAIn", {0, 0, 1}) + Call("cbToEngUnits", {0, 1, 65535})), std::string::npos);
        Step(*c.itf);
        EXPECT_NEAR(double(c.itf->AnalogIn().Pins[0]->GetValue()), 10.0, 1e-4) << "the library's volts";
        c.itf->SimStop();
    }
}

TEST_F(PmdUsb, Pmd1208RefusedInputModeIsReportedAndTheDirectionsStillGoOut)
{
    TCbwSim sim;
    TPMD1208FS pmd;
    pmd.Ports[TPMD1208LS::PortB]->SetInputPort(false);
    // The simulation refuses cbSetConfig with error 5. The start reports it in StatusText and
    // still sends port B's direction.
    sim.Fail("cbSetConfig", 5);
    rig.Start(pmd);
    EXPECT_NE(pmd.StatusText().find("cbSetConfig: 5"), std::string::npos) << pmd.StatusText();
    EXPECT_NE(sim.Log().find(Call("cbDConfigPort", {0, 11, 1})), std::string::npos);
    sim.Clear();
    Step(pmd);
    EXPECT_NE(sim.Take(), "") << "the run goes on";
    pmd.SimStop();
    // With the refusal lifted, the next start clears the old status.
    sim.Fail("cbSetConfig", 0);
    rig.Start(pmd);
    EXPECT_EQ(pmd.StatusText(), "") << "a new run starts without the error";
    pmd.SimStop();
}

TEST_F(PmdUsb, Pmd1608RangesMapSixteenBitCountsAndALineTurnedOutputIsWrittenEveryStep)
{
    TCbwSim sim;
    TPMD1608 pmd;
    {
        TCbwPage page(pmd);
        TPinEdit* edit = PinPortDialog()->PinEdit;
        TPin* ch5 = pmd.Ports[TPMD1608::AIn]->Pins[5].get();
        edit->ShowPin(ch5);
        // Item 2 of the range list gives ch5 ±2 V.
        AnswerFirstCombo(2); // "+/- 2 V"
        edit->ConfigureClick();
        EXPECT_EQ(ch5->Min, -2.0L);
        EXPECT_EQ(ch5->Max, 2.0L);
        TPin* dio6 = pmd.Ports[TPMD1608::DIO]->Pins[6].get();
        edit->ShowPin(dio6);
        // Item 1 turns DIO6 into an output line, and Ok configures the bit at once.
        AnswerFirstCombo(1); // output
        edit->ConfigureClick();
        EXPECT_EQ(dio6->IsOutput, 1);
        page.Ok();
    }
    EXPECT_NE(sim.Log().find(Call("cbDConfigBit", {0, 1, 6, 1})), std::string::npos) << "configured on OK";
    // The line is now an input of the component: listed with the outputs first.
    bool listed = false;
    for (int i = 0; i < pmd.OutputPinCount; ++i)
        listed = listed || pmd.OutputPinShortName(i) == "DIO6";
    EXPECT_TRUE(listed);
    sim.Set(0, "ai", 5, 65535);
    rig.Start(pmd);
    sim.Clear();
    Step(pmd);
    Step(pmd);
    const std::string log = sim.Take();
    // Range code 14 goes with each of the two reads of ch5. 65535 is the top of ±2 V, so the pin
    // shows 2.0.
    EXPECT_EQ(Count(log, Call("cbAIn", {0, 5, 14})), 2u);
    EXPECT_EQ(pmd.Ports[TPMD1608::AIn]->Pins[5]->GetValue(), 2.0L);
    EXPECT_EQ(Count(log, Call("cbDBitOut", {0, 1, 6, 0})), 2u) << "written every step";
    // The other lines are read: 14 bit reads over the two steps, seven a step.
    EXPECT_EQ(Count(log, "cbDBitIn"), 14u);
    pmd.SimStop();
}

TEST_F(PmdUsb, Pmd1024PageShowsTheDirectionsAndOkSendsThemToTheNewBoard)
{
    TCbwSim sim;
    sim.Name(3, "PMD-1024");
    TPMD1024 pmd;
    pmd.Ports[TPMD1024::PortB]->SetInputPort(false);
    {
        TCbwPage page(pmd);
        EXPECT_EQ(page.Combo("PortA")->currentIndex(), 0);
        EXPECT_EQ(page.Combo("PortB")->currentIndex(), 1);
        // Choosing board 3 before Ok sends all four port directions to board 3: port A with code 2
        // and ports B, C and D with code 1.
        page.Combo("Board")->setCurrentIndex(3);
        page.Combo("PortC")->setCurrentIndex(1);
        sim.Clear();
        page.Ok();
    }
    EXPECT_EQ(sim.BoardLog(3), Call("cbDConfigPort", {3, 10, 2}) + Call("cbDConfigPort", {3, 11, 1}) +
                                   Call("cbDConfigPort", {3, 12, 1}) + Call("cbDConfigPort", {3, 13, 1}));
    test::TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    pmd.SaveSettings(ini, "1.1024-1");
    // The board number is stored with four digits.
    EXPECT_EQ(ini.ReadString("1.1024-1", "Device", ""), "0003");
}

// A module that takes its time holds the library's worker, never the step:
// steps go on while a read is held, and the value comes in a later step. A
// stop waits for the call under way and lets the batch start no further call.
TEST_F(PmdUsb, StepsGoOnWhileACallIsHeldAndAStopWaitsForIt)
{
    TCbwSim sim;
    TPMD1608 pmd;
    TPin& ch5 = *pmd.Ports[TPMD1608::AIn]->Pins[5];
    sim.Set(0, "ai", 5, 65535);
    rig.Start(pmd);
    sim.Clear();
    sim.Hold("cbAIn");
    pmd.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // These 50 steps return while the worker is held in one read. Holding stays at 1, and ch5
    // keeps 0.
    for (int i = 0; i < 50; ++i)
        pmd.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the read is held";
    EXPECT_EQ(ch5.GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    // The steps made during the hold queued no further batch, so exactly the eight reads of one
    // batch appear.
    EXPECT_EQ(Count(sim.Take(), "cbAIn"), 8u) << "one batch while it was held";
    Step(pmd);
    EXPECT_EQ(ch5.GetValue(), 10.0L);

    sim.Clear();
    sim.Hold("cbAIn");
    pmd.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // Passes only when SimStop waits until the held call is released.
    EXPECT_TRUE(vk::test::StopWhileHeld(CbwWorker(), [&] { pmd.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    const std::string log = sim.Take();
    // The journal holds the held read and nothing after it, and no two library calls overlapped.
    EXPECT_EQ(Count(log, "cbAIn"), 1u) << log;
    EXPECT_TRUE(EndsWith(log, "cbAIn")) << "no call after the held one: " << log;
    EXPECT_EQ(sim.Overlaps(), 0);
}
