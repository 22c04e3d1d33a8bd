// The Open Layers subsystem interfaces against the simulated library: the
// board list and the board chosen by name, the setup calls of each
// subsystem, the single-value transfers of a step (made on the library's
// worker while the steps go on), a board that is gone and a missing library.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_DataTranslation.h"
#include "hardware/usb/io_DT_OpenLayer.h"
#include "platform/Filer.h"
#include "platform/vendor/Oldaapi32/Oldaapi32_sim.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <chrono>
#include <memory>
#include <thread>

using namespace vk;
using cardtest::Call;

namespace {

// Tests the Open Layers interfaces against a simulated library that TOlSim loads by name and
// drives through its exported functions, including holding one library entry so that the worker
// stays inside it. Each test picks board 0 on the configuration page, starts the interface on the
// rig, and compares the simulation's journal with the sequence built by Call. Take returns the
// journal and Clear empties it. Transfers run on the library's worker, so a step only asks for
// them: Exchange waits until the worker is idle, and what was read reaches the pins one step
// later, which is the step Collect makes. The fixture unloads the library before and after each
// test, so every test loads it fresh.
struct TOpenLayersPage {
    // ConfigDialog is set before getKonfigData, so the interface fills this page. Editor later
    // reaches the page's widgets through SettingsEditor.
    explicit TOpenLayersPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    // A page closed without Ok restores the interface's configuration, so a test that only looks
    // at the page leaves the settings as they were. The pointer is cleared here because dlg is
    // destroyed only after this body runs.
    ~TOpenLayersPage()
    {
        if (!applied)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    // Gives null when the id has no editor or the editor is another widget type, because
    // qobject_cast returns null on a mismatch.
    template <class W> W* Editor(const char* id) const { return qobject_cast<W*>(itf.SettingsEditor(id)); }
    // The dialog's own OK handler runs before ApplyConfig. Setting applied keeps the destructor
    // from restoring the old configuration.
    void Ok()
    {
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        applied = true;
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool applied = false;
};

// Each helper looks up a function of the loaded simulation by name and calls it with the type
// declared in the simulation's header. Board(b, nullptr) removes board b from the list. Held waits
// up to ms for the held entry to be entered. Overlaps reports library calls that ran at the same
// time.
struct TOlSim : cardtest::TSim {
    TOlSim() : TSim("Oldaapi32") {}
    void Board(int b, const char* name) const { fn<decltype(&Sim_SetBoardName)>("Sim_SetBoardName")(b, name); }
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    bool Held(int ms) const { return fn<decltype(&Sim_Held)>("Sim_Held")(ms) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
};

// Generous: a bound, not a measure.
constexpr int kOlBoundMs = 10000;

// Subsystem handles of board 0 as the simulation gives them.
constexpr long long Sub(int type, int element = 0) { return 0x10000 + type * 16 + element; }
// The device handle that olDaGetDASS and olDaTerminate receive for board 0.
constexpr long long kDevice = 256;

// Searching again from at + 1 counts every occurrence, including ones that are prefixes of longer
// entries. For example, "olDaGetSingleValue" counts once per read line.
size_t OpenLayersCount(const std::string& log, const std::string& what)
{
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

class OpenLayers : public ::testing::Test {
protected:
    // sim loads the simulation when the fixture is built, so sim.h is checked in SetUp and dlerror
    // tells why the load failed.
    cardtest::TRig rig;
    TOlSim sim;
    void SetUp() override
    {
        // The interfaces' library is unloaded first, so state left over from an earlier test
        // cannot carry into this one.
        OldaLibrary().Unload();
        ASSERT_NE(sim.h, nullptr) << dlerror();
    }
    void TearDown() override { OldaLibrary().Unload(); }
    // The interface on board 0 ("DT9800(00)", item 1 of the list).
    template <class I> void OnBoard(I& itf)
    {
        TOpenLayersPage page(itf);
        // The list holds "Kein" at index 0 and board 0 at index 1, which is why index 1 is chosen.
        ASSERT_EQ(page.Editor<QComboBox>("Device")->count(), 2);
        page.Editor<QComboBox>("Device")->setCurrentIndex(1);
        page.Ok();
        ASSERT_EQ(itf.BoardName, "DT9800(00)");
    }
    // One exchange of the interface's port: the step that asks for it and
    // the worker's calls. What it read reaches the pins in the next step.
    static void Exchange(TOpenLayerDevice& d)
    {
        // The step only queues the port's transfers on the worker. WaitIdle bounds the wait
        // instead of measuring it.
        d.DevicePort().MachEsJetzt();
        ASSERT_TRUE(OldaWorker().WaitIdle(kOlBoundMs));
    }
    // The step that takes what the last exchange read, and the exchange it asks for.
    void Collect(TOpenLayerDevice& d)
    {
        Exchange(d);
        // The journal of the new request this step made is dropped, so the next Take sees only
        // later calls.
        sim.Clear();
    }
};

TPin& OpenLayersPin(TOpenLayerDevice& d, int i) { return *d.DevicePort().Pins[size_t(i)]; }

} // namespace

TEST_F(OpenLayers, WithNoBoardTheListHoldsOnlyNoneAndAStoredIndexBecomesNone)
{
    // With no board listed, the stored address 3 and name cannot be matched. The page falls back
    // to "Kein", and Ok writes address 0 and an empty name.
    sim.Board(0, nullptr);
    TOpenLayer_DIN din;
    din.BaseAddress = 3;
    din.BoardName = "DT9800(00)";
    {
        TOpenLayersPage page(din);
        auto* list = page.Editor<QComboBox>("Device");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->itemText(0).toStdString(), "Kein");
        EXPECT_EQ(list->currentIndex(), 0);
        page.Ok();
    }
    EXPECT_EQ(din.BaseAddress, 0);
    EXPECT_EQ(din.BoardName, "");
    sim.Clear();
    rig.Start(din);
    din.MachEsJetzt();
    // A run without a board makes no library call on a step, its pins stay at 0, and it reports
    // nothing.
    EXPECT_EQ(sim.Take().find("olDaInitialize"), std::string::npos) << "no board, nothing opened";
    EXPECT_EQ(OpenLayersPin(din, 0).GetValue(), 0.0L);
    din.SimStop();
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(OpenLayers, ChannelCountRemovesAndAddsPinsFromTheTemplate)
{
    TOpenLayer_AD ad;
    ASSERT_EQ(ad.DevicePort().PinCount(), 8);
    {
        TOpenLayersPage page(ad);
        // Going from 8 to 5 channels removes pins. Going back up to 10 adds pins 8 and 9, built
        // from the same template as the others (±10 V, configurable, inputs).
        page.Editor<QSpinBox>("Channels")->setValue(5);
        page.Ok();
    }
    EXPECT_EQ(ad.DevicePort().PinCount(), 5);
    EXPECT_EQ(ad.PinCount(), 5);
    {
        TOpenLayersPage page(ad);
        page.Editor<QSpinBox>("Channels")->setValue(10);
        page.Ok();
    }
    ASSERT_EQ(ad.DevicePort().PinCount(), 10);
    EXPECT_EQ(OpenLayersPin(ad, 8).Name, "Analog IN 8");
    EXPECT_EQ(OpenLayersPin(ad, 9).ShortName, "AI9");
    EXPECT_EQ(OpenLayersPin(ad, 9).Min, -10.0L);
    EXPECT_EQ(OpenLayersPin(ad, 9).Max, 10.0L);
    EXPECT_TRUE(OpenLayersPin(ad, 9).Configurable);
    EXPECT_EQ(OpenLayersPin(ad, 9).IsOutput, 0);
    // The analog output starts with two output pins.
    TOpenLayer_DA da;
    EXPECT_EQ(da.DevicePort().PinCount(), 2);
    EXPECT_EQ(OpenLayersPin(da, 1).ShortName, "AO1");
    EXPECT_EQ(OpenLayersPin(da, 1).IsOutput, 1);
}

TEST_F(OpenLayers, AnalogInputConvertsTwosComplementAndDividesByTheGain)
{
    TOpenLayer_AD ad;
    OnBoard(ad);
    // enc 201 makes the simulation code samples in two's complement. With the default resolution,
    // -1 (0xFFFFFFFF) becomes raw 2047, one below the 2048 of 0 V.
    sim.Set(0, "enc", 0, 201);
    sim.Set(0, "ai", 0, 0xFFFFFFFFu); // -1 in two's complement
    sim.Clear();
    rig.Start(ad);
    const std::string setup = sim.Take();
    // The setup enumerates boards, opens the board by name, gets subsystem 0, and sets its data
    // flow and configuration before it asks for the resolution.
    EXPECT_EQ(setup.substr(0, setup.find("olDaGetResolution")),
              "olDaEnumBoards\nolDaInitialize DT9800(00)\n" + Call("olDaGetDASS", {kDevice, 0, 0}) +
                  Call("olDaSetDataFlow", {Sub(0), 801}) + Call("olDaConfig", {Sub(0)}));
    EXPECT_NE(setup.find(Call("olDaSetChannelType", {Sub(0), 100})), std::string::npos);
    // One channel range is set for each of the eight pins.
    EXPECT_EQ(OpenLayersCount(setup, "olDaSetChannelRange"), 8u);
    Exchange(ad);
    EXPECT_EQ(OpenLayersCount(sim.Take(), "olDaGetSingleValue"), 8u);
    Collect(ad);
    EXPECT_EQ(OpenLayersPin(ad, 0).GetRaw(), 2047) << "-1 is the middle of the range";
    ad.SimStop();
    // A stop releases the subsystem before it closes the device.
    EXPECT_EQ(sim.Take(), Call("olDaReleaseDASS", {Sub(0)}) + Call("olDaTerminate", {kDevice}));

    // 16 bits straight binary over 0..6.5535 V: 50000 is 5 V, a gain of 10 shows 0.5.
    sim.Set(0, "enc", 0, 200);
    // 16-bit straight binary over 0 to 6.5535 V gives 0.1 mV a count, so 50000 counts are 5 V.
    // Factor 10 divides this to the 0.5 checked below.
    sim.Set(0, "res", 0, 16);
    sim.Set(0, "ai", 1, 50000);
    OpenLayersPin(ad, 1).Min = 0;
    OpenLayersPin(ad, 1).Max = 6.5535L;
    OpenLayersPin(ad, 1).Factor = 10;
    rig.Start(ad);
    // Clearing after the start leaves only the exchange's reads in the journal.
    sim.Clear();
    Exchange(ad);
    // With Factor 10 the read carries 10000 as its third argument, where reads of unconfigured
    // pins carry 1000.
    EXPECT_NE(sim.Take().find(Call("olDaGetSingleValue", {Sub(0), 1, 10000})), std::string::npos)
        << "the gain goes to the library";
    Collect(ad);
    EXPECT_NEAR(double(OpenLayersPin(ad, 1).GetValue()), 0.5, 1e-9);
    ad.SimStop();
}

TEST_F(OpenLayers, AnalogOutputWritesEveryChannelInTheFirstStepThenOnlyChanges)
{
    TOpenLayer_DA da;
    OnBoard(da);
    rig.Start(da);
    // Over the ±10 V range of 12 bits, 0 V is count 2048, and 20 V is held at the top count 4095.
    OpenLayersPin(da, 1).SetValue(20); // beyond the range: the raw range's end
    sim.Clear();
    Exchange(da);
    EXPECT_EQ(sim.Take(), Call("olDaPutSingleValue", {Sub(1), 2048, 0, 1000}) +
                              Call("olDaPutSingleValue", {Sub(1), 4095, 1, 1000}))
        << "an output held at 0 is written too";
    // Nothing changed since the first step, so nothing is written.
    Exchange(da);
    EXPECT_EQ(sim.Take(), "");
    // -10 V is count 0, and only the channel that changed is written.
    OpenLayersPin(da, 0).SetValue(-10);
    Exchange(da);
    EXPECT_EQ(sim.Take(), Call("olDaPutSingleValue", {Sub(1), 0, 0, 1000}));
    da.SimStop();
}

TEST_F(OpenLayers, DigitalOutputSendsTheMaskOnceAndDigitalInputSetsOnlyItsPins)
{
    TOpenLayer_DOUT dout;
    OnBoard(dout);
    // The mask goes to port 2. Pins 0 and 2 high give 0b101 = 5, written once over two exchanges.
    dout.PortIndex = 2;
    rig.Start(dout);
    OpenLayersPin(dout, 0).SetValue(5);
    OpenLayersPin(dout, 2).SetValue(5);
    sim.Clear();
    Exchange(dout);
    Exchange(dout);
    EXPECT_EQ(sim.Take(), Call("olDaPutSingleValue", {Sub(3), 5, 2, 1000}));
    EXPECT_EQ(sim.Get(0, "dout", 2), 5u);
    dout.SimStop();
    // A new run writes again, whatever the last one left.
    rig.Start(dout);
    sim.Clear();
    Exchange(dout);
    EXPECT_EQ(sim.Take(), Call("olDaPutSingleValue", {Sub(3), 0, 2, 1000})) << "pins are 0 at a start";
    dout.SimStop();
    // Sixteen lines all high at the end of a run: the next run's zeros still go out.
    {
        TOpenLayersPage page(dout);
        page.Editor<QSpinBox>("Channels")->setValue(16);
        page.Ok();
    }
    // Sixteen lines at 5 make the mask 0xFFFF, yet the next run still writes its 0.
    rig.Start(dout);
    for (auto& p : dout.DevicePort().Pins)
        p->SetValue(5);
    Exchange(dout);
    dout.SimStop();
    rig.Start(dout);
    sim.Clear();
    Exchange(dout);
    EXPECT_EQ(sim.Take(), Call("olDaPutSingleValue", {Sub(3), 0, 2, 1000}));
    dout.SimStop();

    TOpenLayer_DIN din;
    OnBoard(din);
    {
        TOpenLayersPage page(din);
        page.Editor<QSpinBox>("Channels")->setValue(4);
        page.Ok();
    }
    // 0x3A is 0b111010. Four channels keep only the low bits 0b1010 = 0x0A.
    sim.Set(0, "din", 0, 0x3A);
    rig.Start(din);
    Exchange(din);
    Collect(din);
    ASSERT_EQ(din.DevicePort().PinCount(), 4);
    EXPECT_EQ(din.DevicePort().GetBits16(), 0x0A);
    din.SimStop();
}

TEST_F(OpenLayers, CounterStartsWithTheListCodesAndRestartsOnlyWhenFrequencyChanges)
{
    TOpenLayer_CT ct;
    OnBoard(ct);
    // The top bit is set, so a signed read would give a negative count.
    sim.Set(0, "events", 0, 0x80000001u);
    sim.Clear();
    rig.Start(ct);
    const std::string setup = sim.Take();
    const long long h = Sub(5);
    // The counter is configured in one run of calls and then started, all before the first step.
    EXPECT_NE(setup.find(Call("olDaSetCTMode", {h, 700}) + Call("olDaSetClockSource", {h, 400}) +
                         Call("olDaSetGateType", {h, 500}) + Call("olDaSetCascadeMode", {h, 900}) +
                         Call("olDaSetPulseType", {h, 600}) + Call("olDaSetMeasureStartEdge", {h, 750}) +
                         Call("olDaSetMeasureStopEdge", {h, 750}) + Call("olDaConfig", {h}) + Call("olDaStart", {h})),
              std::string::npos)
        << setup;
    Exchange(ct);
    std::string log = sim.Take();
    // The first exchange sends the clock frequency and pulse width even at 0.
    EXPECT_NE(log.find(Call("olDaSetClockFrequency", {h, 0})), std::string::npos) << "the first step sets 0 too";
    EXPECT_NE(log.find(Call("olDaSetPulseWidth", {h, 0})), std::string::npos);
    Collect(ct);
    EXPECT_EQ(OpenLayersPin(ct, 2).GetValue(), Extended(0x80000001u)) << "unsigned 32 bits";
    // A new frequency stops, reconfigures and restarts the counter before the read. The 1000 on
    // pin 0 goes out as 1000000.
    OpenLayersPin(ct, 0).SetValue(1000);
    Exchange(ct);
    EXPECT_EQ(sim.Take(), Call("olDaStop", {h}) + Call("olDaSetClockFrequency", {h, 1000000}) +
                              Call("olDaConfig", {h}) + Call("olDaStart", {h}) + Call("olDaReadEvents", {h}));
    Exchange(ct);
    // The frequency is unchanged, so the exchange only reads events.
    EXPECT_EQ(sim.Take(), Call("olDaReadEvents", {h}));
    ct.SimStop();
    EXPECT_EQ(sim.Take(), Call("olDaStop", {h}) + Call("olDaReleaseDASS", {h}) + Call("olDaTerminate", {kDevice}));

    ct.Mode = 3;
    ct.StopEdge = 2;
    // The counter's settings are written and read back. remaining() at 0 shows that the reader
    // takes exactly what the writer wrote. BaseAddress 1 comes from the board chosen as item 1 by
    // OnBoard.
    TStream s;
    TWriter w(s);
    ct.writeToStream(s, w);
    TOpenLayer_CT back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.Mode, 3);
    EXPECT_EQ(back.StopEdge, 2);
    EXPECT_EQ(back.BoardName, "DT9800(00)");
    EXPECT_EQ(back.BaseAddress, 1);
}

TEST_F(OpenLayers, ATransferTheModuleHoldsLeavesTheStepsFreeAndItsValueReachesThePinInALaterStep)
{
    TOpenLayer_AD ad;
    OnBoard(ad);
    sim.Set(0, "enc", 0, 200);
    // The 12-bit count 3072 is -10 + 3072 / 4096 × 20 = 5 V. With 4095 steps it would be 5.004 V,
    // so the check allows 0.01.
    sim.Set(0, "ai", 0, 3072); // 12 bits straight binary over -10..10: 5 V
    rig.Start(ad);
    sim.Hold("olDaGetSingleValue");
    ad.MachEsJetzt();
    ASSERT_TRUE(sim.Held(kOlBoundMs));
    // These steps return while the worker is blocked in the held read. Holding stays at 1, and pin
    // 0 keeps 0.
    for (int i = 0; i < 5; ++i)
        ad.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1) << "the steps went on while the module held the transfer";
    EXPECT_EQ(OpenLayersPin(ad, 0).GetValue(), 0.0L);
    EXPECT_EQ(rig.nestedSteps, 0);
    sim.Release();
    ASSERT_TRUE(OldaWorker().WaitIdle(kOlBoundMs));
    // Only after the release and an idle worker does one more step bring the 5 V to the pin.
    ad.MachEsJetzt();
    EXPECT_NEAR(double(OpenLayersPin(ad, 0).GetValue()), 5.0, 0.01);
    ASSERT_TRUE(OldaWorker().WaitIdle(kOlBoundMs));
    EXPECT_EQ(sim.Overlaps(), 0) << "one call at a time in the library";
    ad.SimStop();
}

TEST_F(OpenLayers, AStopWaitsOnlyForTheTransferInsideTheLibrary)
{
    TOpenLayer_AD ad;
    OnBoard(ad);
    rig.Start(ad);
    sim.Clear();
    sim.Hold("olDaGetSingleValue");
    ad.MachEsJetzt();
    ASSERT_TRUE(sim.Held(kOlBoundMs));
    // The gate opens once the stop waits for the worker.
    std::thread opener([this] {
        for (int i = 0; i < kOlBoundMs && !OldaWorker().Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim.Release();
    });
    ad.SimStop();
    opener.join();
    // Only channel 0's held read appears, followed by the release and the terminate, so the stop
    // lets no later channel start.
    EXPECT_EQ(sim.Take(), Call("olDaGetSingleValue", {Sub(0), 0, 1000}) + Call("olDaReleaseDASS", {Sub(0)}) +
                              Call("olDaTerminate", {kDevice}))
        << "no channel after the one the stop found inside the library";
}

TEST_F(OpenLayers, ABoardThatIsGoneOrASubsystemItLacksIsSaidAndLeftAlone)
{
    TOpenLayer_DOUT dout;
    OnBoard(dout);
    // The stored board "DT9800(00)" is no longer listed, and the only board has another name, so
    // the lookup by name fails.
    sim.Board(0, nullptr);
    sim.Board(1, "DT9801(01)");
    sim.Clear();
    rig.Start(dout);
    OpenLayersPin(dout, 0).SetValue(5);
    dout.MachEsJetzt();
    // One message names the missing board, and nothing but the enumeration reaches the library.
    EXPECT_EQ(sim.Take(), "olDaEnumBoards\n") << "a board that is gone is not opened";
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_NE(rig.env.messages[0].find("DT9800(00)"), std::string::npos) << rig.env.messages[0];
    dout.SimStop();
    {
        TOpenLayersPage page(dout);
        EXPECT_EQ(page.Editor<QComboBox>("Device")->currentIndex(), 0) << "the page shows no board";
    }

    sim.Board(0, "DT9800(00)");
    sim.Board(1, nullptr);
    TOpenLayer_AD ad;
    OnBoard(ad);
    // The board lacks subsystem 3. The run reports it with "#3" and makes no read.
    ad.SubsystemNumber = 3;
    rig.env.messages.clear();
    sim.Clear();
    rig.Start(ad);
    ad.MachEsJetzt();
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_NE(rig.env.messages[0].find("#3"), std::string::npos) << rig.env.messages[0];
    EXPECT_EQ(sim.Take().find("olDaGetSingleValue"), std::string::npos);
    ad.SimStop();
    // No subsystem was obtained, so the stop only closes the device.
    EXPECT_EQ(sim.Take(), Call("olDaTerminate", {kDevice})) << "the board opened is closed again";
}

TEST_F(OpenLayers, WithoutTheLibraryThePageSaysSoAndTheRunLeavesTheInterfaceStopped)
{
    test::TempDir empty;
    // An empty program folder holds no library, so loading it fails.
    SetProgramFolder(empty.path());
    TOpenLayer_CT ct;
    {
        TOpenLayersPage page(ct);
        ASSERT_EQ(rig.env.messages.size(), 1u);
        // The page reports the failure once, with the "Data Translation: " prefix, and lists only
        // "Kein".
        EXPECT_EQ(rig.env.messages[0].rfind("Data Translation: ", 0), 0u) << rig.env.messages[0];
        EXPECT_EQ(page.Editor<QComboBox>("Device")->count(), 1);
    }
    rig.Start(ct);
    // The start adds a second message and leaves the interface not running.
    EXPECT_FALSE(ct.Running);
    EXPECT_EQ(rig.env.messages.size(), 2u);
    ct.MachEsJetzt();
    ct.SimStop();
}

TEST_F(OpenLayers, PinEditorSetsRangeAndGainAndKeepsThemOnTextThatIsNoNumber)
{
    TOpenLayer_DA da;
    TOpenLayersPage page(da);
    TPinEdit* edit = PinPortDialog()->PinEdit;
    ASSERT_TRUE(edit->OnConfigurePin);
    TPin* pin = &OpenLayersPin(da, 1);
    edit->ShowPin(pin);
    // The runner fills row 0's two line edits with the range and row 1 with the gain, then presses
    // OK. A dialog laid out otherwise gets 2 without being touched.
    auto answer = [](const char* lo, const char* hi, const char* gain) {
        SetModalRunner([=](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            if (!p || p->RowCount() != 2)
                return 2;
            auto edits = p->RowEditor(0)->findChildren<QLineEdit*>();
            if (edits.size() != 2)
                return 2;
            edits[0]->setText(lo);
            edits[1]->setText(hi);
            qobject_cast<QLineEdit*>(p->RowEditor(1))->setText(gain);
            p->OkClick();
            return d.result();
        });
    };
    // "5,5" is taken as 5.5, so a comma works as the decimal mark.
    answer("-5", "5,5", "2");
    edit->ConfigureClick();
    EXPECT_EQ(pin->Min, -5.0L);
    EXPECT_EQ(pin->Max, 5.5L);
    EXPECT_EQ(pin->Factor, 2.0L);
    EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
    // "abc" is no number, so the page is refused as a whole: neither the valid -1 nor the gain 3
    // is taken.
    answer("-1", "abc", "3");
    edit->ConfigureClick();
    // The runner is cleared so that no later dialog is answered.
    SetModalRunner({});
    EXPECT_EQ(pin->Min, -5.0L) << "nothing taken from a page with a bad number";
    EXPECT_EQ(pin->Max, 5.5L);
    EXPECT_EQ(pin->Factor, 2.0L);
    page.Ok();
}
