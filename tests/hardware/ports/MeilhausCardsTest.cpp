// The Meilhaus card drivers against the simulated card libraries: the calls
// each step makes (as the simulations journal them), the pages, the stored
// records, a missing library, a board the library does not reach and a
// library whose result codes are not 0.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/ports/IO_Meilhaus_8254_Counter.h"
#include "hardware/ports/IO_Meilhaus_ME4600.h"
#include "hardware/ports/IO_Meilhaus_ME9x.h"
#include "hardware/ports/IO_Meilhaus_Ports.h"
#include "hardware/ports/MeilhausDLL.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <functional>
#include <memory>

using namespace vk;
using cardtest::Call;

namespace {

// Unloads every card library the drivers use, so each test starts and ends with none loaded and no
// test finds a library an earlier one loaded.
void MeilhausCardsUnloadAll()
{
    for (TVendorLibrary* l : {&ME630Library(), &ME9xLibrary(), &ME1400Library(), &ME8100Library(),
                              &ME1000Library(), &ME4000Library()})
        l->Unload();
}

// An interface's settings page while it is open.
struct TMeilhausCardsPage {
    // Opens an interface's settings dialog, registers it as the interface's ConfigDialog and loads
    // the interface's settings into it.
    explicit TMeilhausCardsPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    // Leaving without Ok restores the settings the interface had when the page opened, so editors
    // changed but not confirmed do not stay; ConfigDialog is cleared before dlg is destroyed.
    ~TMeilhausCardsPage()
    {
        if (!applied)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    // A named editor of the page as a combo box, null if there is none or it is another kind of
    // widget.
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    // OkClick takes the dialog's values, ApplyConfig commits them to the interface, and applied
    // keeps the destructor from restoring.
    void Ok()
    {
        // The cast takes it that CreateConfigDialog made a THwPropDialog.
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        applied = true;
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool applied = false;
};

// Writes an interface, reads the record into a new interface of the same type, checks that the
// read used every byte, and returns the copy for field checks.
template <class I> std::unique_ptr<I> MeilhausRoundTrip(I& itf)
{
    TStream s;
    TWriter w(s);
    itf.writeToStream(s, w);
    auto back = std::make_unique<I>();
    s.seek(0);
    TReader r(s);
    back->readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    return back;
}

// A pin by port and pin index, with no range check.
TPin& MeilhausCardsPortPin(TIOInterface& itf, int port, int pin) { return *itf.Ports[size_t(port)]->Pins[size_t(pin)]; }

// Counts occurrences, overlapping ones too, since each search restarts one character after the
// last find.
size_t MeilhausCardsOccurrences(const std::string& log, const std::string& what)
{
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

class MeilhausCards : public ::testing::Test {
protected:
    // The rig starts runs and gathers the messages a run gives, in rig.env.messages.
    cardtest::TRig rig;
    void SetUp() override { MeilhausCardsUnloadAll(); }
    void TearDown() override { MeilhausCardsUnloadAll(); }
};

} // namespace

// ---- ME-630 and ME-94/95/96 --------------------------------------------------------------------

TEST_F(MeilhausCards, Me96WritesPortAAndReadsPortsBAndCOnTheBoardTheListChose)
{
    // Loads the simulated library by name; a null handle means the load failed and dlerror says
    // why.
    cardtest::TSim sim("ME9x_32");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TME96 me;
    ASSERT_EQ(me.Ports.size(), 3u);
    EXPECT_EQ(me.OutputPinCount, 8);
    // Eighteen pins with eight outputs leave ten inputs, spread over ports B and C.
    EXPECT_EQ(me.PinCount(), 18);
    EXPECT_EQ(MeilhausCardsPortPin(me, 2, 1).ShortName, "C4");
    {
        TMeilhausCardsPage page(me);
        ASSERT_NE(page.Combo("Board"), nullptr);
        // Thirty-two boards are listed; choosing the third entry stores board number 2.
        EXPECT_EQ(page.Combo("Board")->count(), 32);
        EXPECT_EQ(page.Combo("Board")->itemText(2).toStdString(), "Karte #3");
        page.Combo("Board")->setCurrentIndex(2);
        page.Ok();
    }
    EXPECT_EQ(me.BaseAddress, 2);
    // Simulated inputs on board 2: port B reads 0xA5 and port C reads 0x10.
    sim.Set(2, "in", 1, 0xA5);
    sim.Set(2, "in", 2, 0x10);
    // Clear drops what was journaled so far, so Take returns only the calls made from here on.
    sim.Clear();
    rig.Start(me);
    // Starting the run only disables the board's interrupt.
    EXPECT_EQ(sim.Take(), Call("me96DisableInt", {2}));
    // Pin A3 at 5 sets bit 3, the byte 8.
    MeilhausCardsPortPin(me, 0, 3).SetValue(5);
    me.MachEsJetzt();
    // One step writes port A, then reads port B and port C, in that order.
    EXPECT_EQ(sim.Take(), Call("me96DOSetByte", {2, 0, 8}) + Call("me96DIGetByte", {2, 1}) +
                              Call("me96DIGetByte", {2, 2}));
    EXPECT_EQ(me.Ports[1]->GetBits16(), 0xA5);
    EXPECT_EQ(MeilhausCardsPortPin(me, 2, 0).GetValue(), 0.0L) << "C2 is bit 2 (0x04)";
    EXPECT_EQ(MeilhausCardsPortPin(me, 2, 1).GetValue(), 5.0L) << "C4 is bit 4 (0x10)";
    me.MachEsJetzt();
    // The second step reads again but does not write an unchanged byte.
    EXPECT_EQ(sim.Take().find("me96DOSetByte"), std::string::npos) << "an unchanged byte is not written again";
    me.SimStop();
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(MeilhausCards, Me95HasSixteenOutputsAndMe94OnlyInputs)
{
    TME95 me95;
    EXPECT_EQ(me95.PinCount(), 16);
    EXPECT_EQ(me95.OutputPinCount, 16);
    EXPECT_EQ(me95.BiboName(), "Meilhaus\rME-95");
    TME94 me94;
    EXPECT_EQ(me94.OutputPinCount, 0);
    EXPECT_EQ(me94.PinCount(), 18);
    EXPECT_EQ(me94.Praefix(), "ME94-");
}

// REL15 gives the relay word 0x8000, which is written once; a relay changed behind the driver's
// back is switched back in a later step.
TEST_F(MeilhausCards, Me630WritesARelayWordOnceAndSwitchesBackWhatSomethingElseChanged)
{
    cardtest::TSim sim("ME630");
    TME630 me;
    me.BaseAddress = 5;
    // Setting BaseAddress directly, without the page, needs CopyAddressToPorts to hand the board
    // number to the ports.
    me.CopyAddressToPorts();
    EXPECT_EQ(me.OutputPinCount, 16);
    EXPECT_EQ(MeilhausCardsPortPin(me, 0, 15).ShortName, "REL15");
    rig.Start(me);
    MeilhausCardsPortPin(me, 0, 15).SetValue(5);
    sim.Set(5, "ttl", 0, 0x81);
    for (int i = 0; i < 3; ++i)
        me.MachEsJetzt();
    // Take hands back the journal of all three steps at once.
    const std::string log = sim.Take();
    const std::string set = Call("_me630DOSetRelayWord", {5, 0x8000});
    EXPECT_NE(log.find(set), std::string::npos) << log;
    // Equal first and last positions mean the word appears in the log exactly once.
    EXPECT_EQ(log.find(set), log.rfind(set)) << "written once while the card reports 0x8000";
    EXPECT_EQ(me.Ports[1]->GetBits16(), 0x81);
    // nestedSteps above zero shows that the circuit was stepped during the relays' wait.
    EXPECT_GT(rig.nestedSteps, 0) << "the relays' wait lets the circuit step on";
    // The card now reports relay 0 instead of relay 15, as if another program had switched it, so
    // the next step writes 0x8000 again.
    sim.Set(5, "relay", 0, 0x0001);
    me.MachEsJetzt();
    EXPECT_NE(sim.Take().find(set), std::string::npos) << "a relay switched elsewhere is switched back";
    EXPECT_EQ(sim.Get(5, "relay", 0), 0x8000u);
    me.SimStop();
}

// The board number is a spin box ranging up to 31; it is stored as BaseAddress, passed to the
// ports and kept through a round trip.
TEST_F(MeilhausCards, Me630BoardNumberIsTheStoredBaseAddress)
{
    TME630 me;
    {
        TMeilhausCardsPage page(me);
        auto* spin = qobject_cast<QSpinBox*>(me.SettingsEditor("Board"));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->maximum(), 31);
        spin->setValue(7);
        page.Ok();
    }
    EXPECT_EQ(me.BaseAddress, 7);
    EXPECT_EQ(me.Ports[2]->BaseAddress, 7);
    EXPECT_EQ(MeilhausRoundTrip(me)->BaseAddress, 7);
}

// With an empty program folder neither library can be found.
TEST_F(MeilhausCards, AMissingLibraryShowsTheBoxKeepsThePageClosedAndLeavesTheRunIdle)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    int dialogs = 0;
    // The runner counts the dialogs shown; none may appear.
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    TME630 me630;
    TME96 me96;
    for (TIOInterface* itf : {static_cast<TIOInterface*>(&me630), static_cast<TIOInterface*>(&me96)}) {
        TMeilhausCardsPage page(*itf);
        // RunConfigDialog returns 2 and shows no dialog when the library is missing.
        EXPECT_EQ(itf->RunConfigDialog(), 2);
    }
    EXPECT_EQ(dialogs, 0) << "no page without the library";
    rig.Start(me630);
    rig.Start(me96);
    MeilhausCardsPortPin(me630, 0, 0).SetValue(5);
    me630.MachEsJetzt();
    me96.MachEsJetzt();
    // Four messages; each prefix names the interface that gave it.
    ASSERT_EQ(rig.env.messages.size(), 4u);
    EXPECT_EQ(rig.env.messages[0].rfind("ME630: ", 0), 0u) << rig.env.messages[0];
    EXPECT_EQ(rig.env.messages[1].rfind("Meilhaus ME-96: ", 0), 0u) << rig.env.messages[1];
    EXPECT_EQ(rig.env.messages[2].rfind("ME630: ", 0), 0u);
    // The library stays unloaded after the failed attempts.
    EXPECT_FALSE(ME630Loaded);
    // The library installed between two runs is found at the next start.
    SetProgramFolder(cardtest::SimFolder());
    cardtest::TSim sim("ME630");
    me630.SimStop();
    rig.Start(me630);
    EXPECT_TRUE(ME630Loaded);
    me630.MachEsJetzt();
    // Pin 0 at 5 on board 0 gives relay word 1.
    EXPECT_NE(sim.Take().find(Call("_me630DOSetRelayWord", {0, 1})), std::string::npos);
    me630.SimStop();
    me96.SimStop();
}

// The libraries' result codes are their own: a library that answers 1 to
// every call it took (as a Windows library may) leaves every card working.
TEST_F(MeilhausCards, ResultCodesAreNotReadEveryCardWorksWithALibraryThatAnswersOne)
{
    using TMake = std::function<std::unique_ptr<TIOInterface>()>;
    using TDo = std::function<void(TIOInterface&, const cardtest::TSim&)>;
    // Per card: its library, a factory, arrange setting pins and simulated inputs before the
    // start, and check reading outputs and inputs after three steps.
    const struct {
        const char* lib;
        TMake make;
        TDo arrange, check;
    } cases[] = {
        {"ME630", [] { return std::make_unique<TME630>(); },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             MeilhausCardsPortPin(me, 0, 15).SetValue(5);
             sim.Set(0, "ttl", 0, 0x81);
         },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             EXPECT_EQ(sim.Get(0, "relay", 0), 0x8000u);
             EXPECT_EQ(me.Ports[1]->GetBits16(), 0x81);
         }},
        {"ME9x_32", [] { return std::make_unique<TME96>(); },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             MeilhausCardsPortPin(me, 0, 3).SetValue(5);
             sim.Set(0, "in", 1, 0xA5);
         },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             EXPECT_EQ(sim.Get(0, "out", 0), 8u);
             EXPECT_EQ(me.Ports[1]->GetBits16(), 0xA5);
         }},
        {"ME1400", [] { return std::make_unique<TME1400>(); },
         [](TIOInterface& me, const cardtest::TSim&) { MeilhausCardsPortPin(me, 0, 1).SetValue(5); },
         [](TIOInterface&, const cardtest::TSim& sim) {
             EXPECT_EQ(sim.Get(0, "dir", 0), 1u);
             EXPECT_EQ(sim.Get(0, "out", 0), 2u);
         }},
        {"ME8100", [] { return std::make_unique<TME8100>(); },
         [](TIOInterface& me, const cardtest::TSim&) {
             MeilhausCardsPortPin(me, 0, 0).SetValue(5);
             MeilhausCardsPortPin(me, 0, 16).SetValue(5); // output enable
         },
         [](TIOInterface&, const cardtest::TSim& sim) {
             EXPECT_EQ(sim.Get(0, "out", 0), 1u);
             EXPECT_EQ(sim.Get(0, "tristate", 0), 0u) << "the outputs are driven";
         }},
        {"ME1000", [] { return std::make_unique<TME1000>(); },
         [](TIOInterface& me, const cardtest::TSim&) { MeilhausCardsPortPin(me, 0, 31).SetValue(5); },
         [](TIOInterface&, const cardtest::TSim& sim) { EXPECT_EQ(sim.Get(0, "out", 0), 0x80000000u); }},
        {"ME4000", [] { return std::make_unique<TME4600>(); },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             sim.Set(0, "ai", 0, 0x8000);
             sim.Set(0, "din", 0, 0x5A);
             MeilhausCardsPortPin(me, 1, 2).SetValue(5);
         },
         [](TIOInterface& me, const cardtest::TSim& sim) {
             EXPECT_EQ(MeilhausCardsPortPin(me, 0, 0).GetValue(), 1.25L) << "half of 0 .. 2.5 V";
             EXPECT_EQ(me.Ports[2]->GetBits16(), 0x5A);
             EXPECT_NE(sim.Get(0, "ao", 2), 0u);
         }},
        {"ME1400", [] { return std::make_unique<TME8254>(); },
         [](TIOInterface&, const cardtest::TSim& sim) { sim.Set(0, "count", 0, 77); },
         [](TIOInterface& me, const cardtest::TSim&) { EXPECT_EQ(MeilhausCardsPortPin(me, 1, 0).GetValue(), 77.0L); }},
    };
    for (const auto& c : cases) {
        auto me = c.make();
        SCOPED_TRACE(me->Name);
        cardtest::TSim sim(c.lib);
        // From here every call into this simulated library returns 1 instead of 0.
        sim.fn<decltype(&Sim_SetSuccessResult)>("Sim_SetSuccessResult")(1);
        c.arrange(*me, sim);
        rig.Start(*me);
        for (int i = 0; i < 3; ++i)
            me->MachEsJetzt();
        c.check(*me, sim);
        me->SimStop();
    }
    EXPECT_TRUE(rig.env.messages.empty()) << rig.env.messages[0];
}

// A board the library does not reach (it answers 1 and writes nothing): the
// run goes on calling, says nothing of a code whose meaning is the
// library's, and the inputs stay as they were.
TEST_F(MeilhausCards, ABoardTheLibraryDoesNotReachLeavesTheRunCallingAndTheInputsAsTheyWere)
{
    cardtest::TSim sim("ME630");
    // Board 3 is marked absent, so calls for it return 1 and write nothing back.
    sim.SetPresent(3, false);
    TME630 me;
    me.BaseAddress = 3;
    me.CopyAddressToPorts();
    rig.Start(me);
    MeilhausCardsPortPin(me, 0, 2).SetValue(5);
    // Input bit 0x10, as if an earlier read had set it.
    MeilhausCardsPortPin(me, 1, 4).SetValue(5); // as an earlier read left it
    for (int i = 0; i < 3; ++i)
        me.MachEsJetzt();
    const std::string log = sim.Take();
    // Each of the three steps reads the relays, writes relay word 4 (pin 2) on board 3 and reads
    // the TTL byte, with no message about the result codes.
    EXPECT_EQ(MeilhausCardsOccurrences(log, "_me630DIGetRelayWord"), 3u) << log;
    EXPECT_EQ(MeilhausCardsOccurrences(log, "_me630DOSetRelayWord 3 4"), 3u)
        << "a read that gave nothing leaves the relays to be written";
    EXPECT_EQ(MeilhausCardsOccurrences(log, "_me630DIGetTTLByte"), 3u);
    EXPECT_EQ(me.Ports[1]->GetBits16(), 0x10) << "the inputs as they were";
    EXPECT_TRUE(rig.env.messages.empty()) << rig.env.messages[0];
    me.SimStop();
}

// ---- ME-1400, ME-8100, ME-1000 ----------------------------------------------------------------

TEST_F(MeilhausCards, Me1400PortDAsInputReadsPortNumberEight)
{
    // The single port starts as port A with eight outputs; the page switches it to port D as
    // input, and the pin names follow before Ok.
    cardtest::TSim sim("ME1400");
    TME1400 me;
    ASSERT_EQ(me.Ports.size(), 1u);
    EXPECT_EQ(me.Ports[0]->Name, "ME-1400 Port A");
    EXPECT_EQ(me.OutputPinCount, 8);
    EXPECT_EQ(me.PinCount(), 8);
    {
        TMeilhausCardsPage page(me);
        ASSERT_NE(page.Combo("Port"), nullptr);
        // Six ports to choose from; index 3 is port D and Direction index 0 is input.
        EXPECT_EQ(page.Combo("Port")->count(), 6);
        page.Combo("Port")->setCurrentIndex(3);
        page.Combo("Direction")->setCurrentIndex(0);
        EXPECT_EQ(me.Ports[0]->Pins[0]->ShortName, "D0") << "the pin editor follows the page at once";
        page.Ok();
    }
    EXPECT_EQ(me.OutputPinCount, 0);
    EXPECT_EQ(me.Ports[0]->Pins[7]->Name, "Port D Bit 7");
    sim.Set(0, "in", 8, 0x3C);
    rig.Start(me);
    me.MachEsJetzt();
    // Port D is number 8 in the library's calls; the first step sets its direction to 0 and then
    // reads it.
    EXPECT_EQ(sim.Take(), Call("me1400DIOSetPortDirection", {0, 8, 0}) + Call("me1400DIGetByte", {0, 8}));
    EXPECT_EQ(me.Ports[0]->GetBits16(), 0x3C);
    me.SimStop();
    auto back = MeilhausRoundTrip(me);
    // The port letter and the input direction survive the round trip.
    EXPECT_EQ(static_cast<TMELetterPort&>(*back->Ports[0]).Letter, 'D');
    EXPECT_TRUE(back->Ports[0]->IsInputPort);
}

// Port index 1 and mode index 1 give SinkSource 1; the port gains a seventeenth pin, OE, the
// output enable.
TEST_F(MeilhausCards, Me8100OutputEnableGoesOffBeforeDataAndOnAfterItAndIsSentInTheFirstStep)
{
    cardtest::TSim sim("ME8100");
    TME8100 me;
    auto& port = static_cast<TME8100DIOPort&>(*me.Ports[0]);
    {
        TMeilhausCardsPage page(me);
        page.Combo("Port")->setCurrentIndex(1);
        page.Combo("Mode")->setCurrentIndex(1);
        page.Ok();
    }
    ASSERT_EQ(port.PinCount(), 17);
    EXPECT_EQ(port.Pins[16]->ShortName, "OE");
    EXPECT_EQ(port.SinkSource, 1);
    // The card's outputs were left driven by an earlier run.
    sim.Set(0, "tristate", 1, 0);
    rig.Start(me);
    // Starting the run sends only the sink/source mode.
    EXPECT_EQ(sim.Take(), Call("me8100SetSinkSourceMode", {0, 1, 1}));
    port.Pins[0]->SetValue(5);
    me.MachEsJetzt();
    EXPECT_EQ(sim.Take(), Call("me8100DIOSetTristateON", {0, 1}) + Call("me8100DOSetWord", {0, 1, 1}))
        << "an output enable held low switches the outputs off in the first step";
    EXPECT_EQ(sim.Get(0, "tristate", 1), 1u);
    me.MachEsJetzt();
    // Nothing has changed, so the step makes no call.
    EXPECT_EQ(sim.Take(), "");
    port.Pins[1]->SetValue(5);
    port.Pins[16]->SetValue(5);
    me.MachEsJetzt();
    // Raising OE writes the data first and only then drives the outputs.
    EXPECT_EQ(sim.Take(), Call("me8100DOSetWord", {0, 1, 3}) + Call("me8100DIOSetTristateOFF", {0, 1}));
    port.Pins[16]->SetValue(0);
    port.Pins[0]->SetValue(0);
    me.MachEsJetzt();
    // Dropping OE stops driving the outputs first and then writes the data.
    EXPECT_EQ(sim.Take(), Call("me8100DIOSetTristateON", {0, 1}) + Call("me8100DOSetWord", {0, 1, 2}));
    me.SimStop();
    // Between the runs another program drives the outputs again; the next
    // run's enable line is still low and says so in its first step.
    sim.Set(0, "tristate", 1, 0);
    rig.Start(me);
    // Cleared after the start here, so the journal no longer holds the mode call made at the
    // start.
    sim.Clear();
    me.MachEsJetzt();
    EXPECT_EQ(sim.Take(), Call("me8100DIOSetTristateON", {0, 1}) + Call("me8100DOSetWord", {0, 1, 2}));
    EXPECT_EQ(sim.Get(0, "tristate", 1), 1u);
    me.SimStop();
}

// As input the port drops the OE pin, leaving sixteen pins and no outputs, and the sink/source
// editor is disabled.
TEST_F(MeilhausCards, Me8100InputDropsTheEnableLineAndReadsALibraryThatWritesSixteenBits)
{
    cardtest::TSim sim("ME8100");
    TME8100 me;
    {
        TMeilhausCardsPage page(me);
        page.Combo("Direction")->setCurrentIndex(0);
        EXPECT_FALSE(me.SettingsEditor("Mode")->isEnabled()) << "sink or source is for outputs";
        page.Ok();
    }
    EXPECT_EQ(me.PinCount(), 16);
    EXPECT_EQ(me.OutputPinCount, 0);
    // width16 makes the simulated library write sixteen bits into the read's variable.
    sim.Set(0, "width16", 0, 1);
    sim.Set(0, "in", 0, 0x8001);
    rig.Start(me);
    me.MachEsJetzt();
    EXPECT_EQ(sim.Get(0, "seen", 0), 0u) << "the variable is cleared before the call";
    EXPECT_EQ(me.Ports[0]->GetBits16(), 0x8001);
    sim.Set(0, "in", 0, 0x0002);
    me.MachEsJetzt();
    EXPECT_EQ(me.Ports[0]->GetBits16(), 0x0002);
    me.SimStop();
}

// Port index 2 with all 32 outputs at 5: in each of two runs the first step sets the direction and
// writes every bit, and the second step sends nothing.
TEST_F(MeilhausCards, Me1000WritesAllOutputsInTheFirstStepOfEveryRun)
{
    cardtest::TSim sim("ME1000");
    TME1000 me;
    {
        TMeilhausCardsPage page(me);
        page.Combo("Port")->setCurrentIndex(2);
        page.Ok();
    }
    ASSERT_EQ(me.OutputPinCount, 32);
    for (int i = 0; i < 32; ++i)
        me.Ports[0]->Pins[size_t(i)]->SetValue(5);
    for (int run = 0; run < 2; ++run) {
        rig.Start(me);
        me.MachEsJetzt();
        me.MachEsJetzt();
        EXPECT_EQ(sim.Take(), Call("me1000DIOSetPortDirection", {0, 2, 1}) + Call("me1000DOSetLong", {0, 2, 0xFFFFFFFFll}))
            << "run " << run << ": the card may have been reset between runs";
        me.SimStop();
    }
    EXPECT_EQ(sim.Get(0, "out", 2), 0xFFFFFFFFu);
}

// The board is kept under Device as four hex digits, 0x1A as "001A", and read back into the port.
TEST_F(MeilhausCards, Me1000KeepsItsBoardUnderDeviceInTheSettingsFile)
{
    test::TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    TME1000 me;
    me.BaseAddress = 0x1A;
    me.SaveSettings(ini, "1.ME1000-1");
    EXPECT_EQ(ini.ReadString("1.ME1000-1", "Device", ""), "001A");
    EXPECT_EQ(ini.ReadString("1.ME1000-1", "Name", ""), "Meilhaus ME-1000 Port");
    TME1000 back;
    back.LoadSettings(ini, "1.ME1000-1");
    EXPECT_EQ(back.Ports[0]->BaseAddress, 0x1A);
}

// A stored port letter the card lacks is read without an error; the first step gives one message
// naming the port and calls nothing in the library.
TEST_F(MeilhausCards, AStoredPortTheCardLacksIsSaidAtTheStartAndNothingIsSent)
{
    cardtest::TSim sim("ME1400");
    TME1400 me;
    TStream damaged;
    TWriter w(damaged);
    me.writeToStream(damaged, w);
    // The record ends with the letter, a string of one character.
    ASSERT_EQ(damaged.bytes().back(), 'A');
    // Changing the last byte from 'A' to 'Q' leaves a record that is well formed but names a port
    // the card does not have.
    damaged.bytes().back() = 'Q';
    damaged.seek(0);
    TReader r(damaged);
    TME1400 back;
    back.readFromStream(damaged, r);
    rig.Start(back);
    back.MachEsJetzt();
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_NE(rig.env.messages[0].find("Port \"Q\""), std::string::npos) << rig.env.messages[0];
    EXPECT_EQ(sim.Take(), "");
    back.SimStop();
}

// ---- ME-4600 ------------------------------------------------------------------------------------

TEST_F(MeilhausCards, Me4600ConvertsEachInputWithItsPinsRangeAndMode)
{
    // Six ports, the first of them four analog inputs; channel 1 gets range, polarity and mode 1,
    // while channel 0 keeps the defaults.
    cardtest::TSim sim("ME4000");
    TME4600 me;
    ASSERT_EQ(me.Ports.size(), 6u);
    EXPECT_EQ(me.Inputs().PinCount(), 4);
    sim.Set(0, "ai", 0, 32768);
    TPin& ch1 = *me.Inputs().Pins[1];
    me4600::RangeIndex(ch1) = 1;
    me4600::Polarity(ch1) = 1;
    me4600::InputMode(ch1) = 1;
    sim.Set(0, "ai", 1, 49152);
    rig.Start(me);
    sim.Clear();
    me.Inputs().MachEsJetzt();
    const std::string log = sim.Take();
    // The first line of the step's journal is channel 0's conversion; channel 1's conversion
    // follows later with its own mode words.
    EXPECT_EQ(log.substr(0, log.find('\n') + 1), Call("me4000AISingle", {0, 0, 0x20204, 0x20301, 0x20401, 0, 0}));
    EXPECT_NE(log.find(Call("me4000AISingle", {0, 1, 0x20201, 0x20302, 0x20401, 0, 0})), std::string::npos) << log;
    // 32768 in channel 0's default range gives 1.25 and 49152 in channel 1's range gives 5.0.
    EXPECT_DOUBLE_EQ(double(me.Inputs().Pins[0]->GetValue()), 1.25);
    EXPECT_DOUBLE_EQ(double(ch1.GetValue()), 5.0);
    EXPECT_EQ(me4600::Describe(ch1), "10 Volt, bipolar, differential");
    me.SimStop();
}

// The first step writes each of the four outputs with 32768; an asked value beyond 10 V is held at
// 10 and written once, and one below the range writes 0.
TEST_F(MeilhausCards, Me4600HoldsAnOutputBeyondTenVoltsAtTheLimitAndWritesItOnce)
{
    cardtest::TSim sim("ME4000");
    TME4600 me;
    rig.Start(me);
    sim.Clear();
    me.Outputs().MachEsJetzt();
    const std::string first = sim.Take();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NE(first.find(Call("me4000AOSingle", {0, ch, 0x30101, 0, 0, 32768})), std::string::npos)
            << "every output is written in the first step: " << first;
    TPin& da0 = *me.Outputs().Pins[0];
    for (int step = 0; step < 3; ++step) {
        // The pin is set to 12.5 again before each step, yet reads 10 after each, and the journal
        // of all three steps holds one conversion and one write.
        da0.SetValue(12.5); // the circuit keeps asking for more
        me.Outputs().MachEsJetzt();
        EXPECT_EQ(double(da0.GetValue()), 10.0);
    }
    EXPECT_EQ(sim.Take(), Call("me4000AOVoltToDigit", {10000}) + Call("me4000AOSingle", {0, 0, 0x30101, 0, 0, 65535}))
        << "the limited value is written once";
    da0.SetValue(-12);
    me.Outputs().MachEsJetzt();
    EXPECT_EQ(sim.Get(0, "ao", 0), 0u);
    me.SimStop();
}

// Port C made an output is renamed at once, and the channel count of 6 resizes the inputs at once;
// both are kept through the round trip.
TEST_F(MeilhausCards, Me4600DigitalPortsAreConfiguredAndWrittenInTheFirstStep)
{
    cardtest::TSim sim("ME4000");
    TME4600 me;
    {
        TMeilhausCardsPage page(me);
        ASSERT_NE(page.Combo("PortC"), nullptr);
        page.Combo("PortC")->setCurrentIndex(1);
        EXPECT_EQ(me.Digital(2).Name, "Port C (Ausgang)") << "the pin editor follows the page at once";
        auto* spin = qobject_cast<QSpinBox*>(me.SettingsEditor("Channels"));
        ASSERT_NE(spin, nullptr);
        spin->setValue(6);
        EXPECT_EQ(me.Inputs().PinCount(), 6);
        page.Ok();
    }
    // Four analog outputs plus port C's eight bits.
    EXPECT_EQ(me.OutputPinCount, 4 + 8);
    sim.Set(0, "dout", 2, 0xFF); // left by an earlier program
    rig.Start(me);
    // Log reads the journal without clearing it, so the start's configuration calls can be
    // searched before Clear.
    EXPECT_NE(sim.Log().find(Call("me4000DIOConfig", {0, 2, 0x40202})), std::string::npos);
    EXPECT_NE(sim.Log().find(Call("me4000DIOConfig", {0, 0, 0x40201})), std::string::npos);
    sim.Clear();
    me.Digital(2).MachEsJetzt();
    // The card still holds 0xFF from before, so the first step writes 0 though the circuit never
    // changed the pins.
    EXPECT_EQ(sim.Take(), Call("me4000DIOSetByte", {0, 2, 0})) << "an output the circuit holds at 0 is written too";
    me.Digital(2).MachEsJetzt();
    EXPECT_EQ(sim.Take(), "");
    me.SimStop();
    auto back = MeilhausRoundTrip(me);
    EXPECT_EQ(back->Digital(2).Direction, 1);
    EXPECT_EQ(back->Inputs().PinCount(), 6);
}

// Typed channel counts are kept within 1..32: 40 becomes 32, 0 becomes 1 and 7 stays; the last pin
// is named AD and its index.
TEST_F(MeilhausCards, Me4600ChannelCountStaysWithinOneToThirtyTwo)
{
    TME4600 me;
    const TSettingRow* row = me.Settings().Find("Channels");
    ASSERT_NE(row, nullptr);
    for (auto [typed, kept] : {std::pair{40, 32}, {0, 1}, {7, 7}}) {
        AcceptSetting(*row, me, typed, true);
        // SetChannelCount with the stored count resizes the input pins to it.
        me.SetChannelCount(me.ChannelCount);
        EXPECT_EQ(me.Inputs().PinCount(), kept) << typed;
        EXPECT_EQ(me.Inputs().Pins.back()->ShortName, "AD" + std::to_string(kept - 1));
    }
}

// While the page is open the pin editor has OnConfigurePin set; configuring a pin opens a
// three-row dialog whose choices change its range, polarity, mode and label.
TEST_F(MeilhausCards, Me4600PinEditorConfiguresAndDescribesAnalogInputs)
{
    TME4600 me;
    TMeilhausCardsPage page(me);
    TPinEdit* edit = PinPortDialog()->PinEdit;
    ASSERT_TRUE(edit->OnConfigurePin);
    edit->ShowPort(0);
    TPin* pin = me.Inputs().Pins[2].get();
    edit->ShowPin(pin);
    EXPECT_EQ(edit->RangeLabel()->text().toStdString(), "2.5 Volt, unipolar, single-ended");
    SetModalRunner([](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        EXPECT_NE(p, nullptr);
        // A dialog that is not the expected three-row page is left with result 2, so the pin keeps
        // its settings and the checks below fail.
        if (!p || p->RowCount() != 3)
            return 2;
        for (int i = 0; i < 3; ++i)
            qobject_cast<QComboBox*>(p->RowEditor(i))->setCurrentIndex(1);
        p->OkClick();
        return d.result();
    });
    edit->ConfigureClick();
    // Clears the runner, so later dialogs do not run this one's edits.
    SetModalRunner({});
    EXPECT_EQ(me4600::RangeIndex(*pin), 1);
    EXPECT_EQ(me4600::Polarity(*pin), 1);
    EXPECT_EQ(me4600::InputMode(*pin), 1);
    EXPECT_EQ(edit->RangeLabel()->text().toStdString(), "10 Volt, bipolar, differential");
    EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
    page.Ok();
}

// ---- 8254 counter -------------------------------------------------------------------------------

TEST(Me8254, StartValueIsLimitedAndRoundedHalvesToEven)
{
    // StartValue clamps to 0..65535 and rounds halves to even: 70000 gives 65535, -3 gives 0, 2.5
    // gives 2 and 3.5 gives 4.
    const struct {
        double in;
        int out;
    } cases[] = {{70000, 65535}, {-3, 0}, {2.5, 2}, {3.5, 4}, {65535.4, 65535}, {12.49, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(me8254::StartValue(c.in), c.out) << c.in;
    // The mode word depends on the card kind; with the ME8100 and ME1400 kinds it is the mode
    // number itself.
    EXPECT_EQ(me8254::ModeWord(me8254::ME4600, 3), 0x50104);
    EXPECT_EQ(me8254::ModeWord(me8254::ME8100, 3), 3);
    EXPECT_EQ(me8254::ModeWord(me8254::ME1400, 5), 5);
}

TEST_F(MeilhausCards, Me8254LoadsOnAFallingEdgeOfLadenAndReadsEveryStep)
{
    // Each card kind is set up through the page as board 1, counter 2, mode 3 and clock source 2,
    // then loaded, read and stored.
    const struct {
        int kind;
        const char* lib;
        const char* write;
        const char* read;
        long long mode;
    } cases[] = {{me8254::ME4600, "ME4000", "me4000CntWrite", "me4000CntRead", 0x50104},
                 {me8254::ME8100, "ME8100", "me8100CntWrite", "me8100CntRead", 3},
                 {me8254::ME1400, "ME1400", "me1400CntWrite", "me1400CntRead", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lib);
        cardtest::TSim sim(c.lib);
        TME8254 me;
        {
            TMeilhausCardsPage page(me);
            page.Combo("Type")->setCurrentIndex(c.kind);
            page.Combo("Board")->setCurrentIndex(1);
            page.Combo("Counter")->setCurrentIndex(2);
            page.Combo("Mode")->setCurrentIndex(3);
            page.Combo("Source")->setCurrentIndex(2);
            page.Ok();
        }
        TPin& start = MeilhausCardsPortPin(me, 0, 0);
        TPin& load = MeilhausCardsPortPin(me, 0, 1);
        start.SetValue(70000);
        // Pin 1, held high when the run starts, is only noted; only a later fall to low loads the
        // start value.
        load.SetValue(5); // high at the first start: only recorded
        rig.Start(me);
        // Only the ME1400 kind sets the clock source at the start.
        EXPECT_EQ(sim.Take(), c.kind == me8254::ME1400 ? Call("me1400CntInitSrc", {1, 2, 2}) : "");
        me.Ports[0]->MachEsJetzt();
        EXPECT_EQ(sim.Take(), "");
        load.SetValue(0);
        me.Ports[0]->MachEsJetzt();
        // The fall to low loads 70000 clamped to 65535.
        EXPECT_EQ(sim.Take(), Call(c.write, {1, 2, c.mode, 65535}));
        load.SetValue(5);
        start.SetValue(3.5);
        me.Ports[0]->MachEsJetzt();
        EXPECT_EQ(sim.Take(), "") << "a rising edge loads nothing";
        load.SetValue(0);
        me.Ports[0]->MachEsJetzt();
        // The next fall loads 3.5 rounded to 4.
        EXPECT_EQ(sim.Take(), Call(c.write, {1, 2, c.mode, 4}));
        sim.Set(1, "count", 2, 1234);
        // The second port's step reads the counter into its pin each time.
        me.Ports[1]->MachEsJetzt();
        EXPECT_EQ(sim.Take(), Call(c.read, {1, 2}));
        EXPECT_EQ(MeilhausCardsPortPin(me, 1, 0).GetValue(), 1234.0L);
        me.SimStop();
        auto back = MeilhausRoundTrip(me);
        EXPECT_EQ(back->CardKind, c.kind);
        EXPECT_EQ(back->CounterNo, 2);
        EXPECT_EQ(back->CounterMode, 3);
        EXPECT_EQ(back->ClockSource, 2);
    }
    EXPECT_TRUE(rig.env.messages.empty());
}

// Without its library the counter's page still opens and nothing is said; the first step of a run
// gives one message.
TEST_F(MeilhausCards, Me8254WithoutItsCardsLibrarySaysSoAtTheStartButOpensItsPage)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    int dialogs = 0;
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        // Returning 2 closes the page without Ok.
        return 2;
    });
    TME8254 me;
    {
        TMeilhausCardsPage page(me);
        me.RunConfigDialog();
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(rig.env.messages.empty());
    rig.Start(me);
    me.MachEsJetzt();
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_EQ(rig.env.messages[0].rfind("Meilhaus 8254-Z\u00E4hler: ", 0), 0u) << rig.env.messages[0];
    me.SimStop();
}
