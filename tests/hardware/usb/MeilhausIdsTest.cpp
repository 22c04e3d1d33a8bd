// The ME-iDS interface against the simulated library: the page's lists and
// rows by subdevice, the configuration at the start of a run (not on
// reading a project), the single I/O calls on PCI and USB and the counter,
// made on the library's worker while the steps go on.
#include "hardware/usb/DLL_meIDS.h"
#include "hardware/usb/io_Meilhaus_IDS.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "platform/vendor/meIDSmain/meIDSmain_sim.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <chrono>
#include <memory>
#include <thread>

using namespace vk;
using cardtest::Call;
using namespace vk::meids;

namespace {

struct TMeilhausIdsPage {
    // The page's dialog is the interface's ConfigDialog for the page's life; unless Ok applied the
    // choices, the destructor calls RestoreConfig before detaching it.
    explicit TMeilhausIdsPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TMeilhausIdsPage()
    {
        if (!applied)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    THwPropDialog& Dlg() const { return *static_cast<THwPropDialog*>(dlg.get()); }
    // The row of setting id, or null.
    TProp* Row(const char* id) const
    {
        // A row matches when its editor is the setting's editor or contains it; a missing editor
        // matches nothing.
        QWidget* e = itf.SettingsEditor(id);
        for (auto& r : Dlg().PropScrollbox->Rows)
            if (e && (r->Editor == e || r->Editor->isAncestorOf(e)))
                return r.get();
        return nullptr;
    }
    // False also when there is no such row; Label has no such check and needs one.
    bool Shown(const char* id) const { return Row(id) && !Row(id)->Editor->isHidden(); }
    std::string Label(const char* id) const { return Row(id)->Editor->NameLabel->text().toStdString(); }
    void Choose(int device, int subdevice) const
    {
        // Device index 0 is "NONE", so device numbers here are one above the fixture's d.
        Combo("Device")->setCurrentIndex(device);
        Combo("Subdevice")->setCurrentIndex(subdevice);
    }
    void Ok()
    {
        // OK first, then the apply, marking the page so its destructor leaves the result alone.
        Dlg().OkClick();
        itf.ApplyConfig();
        applied = true;
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool applied = false;
};

size_t MeilhausIdsCount(const std::string& log, const std::string& what)
{
    size_t n = 0;
    // Searching from one past each find counts overlapping matches; with "meIOSingle " the
    // trailing space keeps meIOSingleConfig out.
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

class MeilhausIds : public ::testing::Test {
protected:
    cardtest::TRig rig;
    cardtest::TSim sim{"meIDSmain"};
    void SetUp() override
    {
        // Unloading first makes the interface load the simulated library afresh.
        MeIDSLibrary().Unload();
        ASSERT_NE(sim.h, nullptr) << dlerror();
    }
    void TearDown() override { MeIDSLibrary().Unload(); }
    // An interface on device d (0 PCI, 1 USB), subdevice s, chosen on its page.
    void Choose(TIDSInterface& ids, int d, int s)
    {
        TMeilhausIdsPage page(ids);
        // Ok applies the choice before the page's destructor runs.
        page.Choose(d + 1, s);
        page.Ok();
    }
    void BusType(int d, int32_t bus) { sim.fn<decltype(&Sim_SetBusType)>("Sim_SetBusType")(d, bus); }
    // The calls the steps asked for have been made.
    static void Settle() { ASSERT_TRUE(MeIDSWorker().WaitIdle(kIdsBoundMs)); }
    void Hold(const char* entry) const { sim.fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    bool Held() const { return sim.fn<decltype(&Sim_Held)>("Sim_Held")(kIdsBoundMs) != 0; }
    int Holding() const { return sim.fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    void Release() const { sim.fn<decltype(&Sim_Release)>("Sim_Release")(); }
    int Overlaps() const { return sim.fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
    // Generous: a bound, not a measure.
    static constexpr int kIdsBoundMs = 10000;
};

TPin& MeilhausIdsPin(TIDSInterface& ids, int i) { return *ids.DevicePort().Pins[size_t(i)]; }

} // namespace

TEST_F(MeilhausIds, PageListsDevicesAndSubdevicesAndNamesThePort)
{
    TIDSInterface ids;
    TMeilhausIdsPage page(ids);
    ASSERT_NE(page.Combo("Device"), nullptr);
    // NONE and two devices: the ME-4680 at index 1 and the USB device at 2.
    EXPECT_EQ(page.Combo("Device")->count(), 3);
    EXPECT_EQ(page.Combo("Device")->itemText(0).toStdString(), "NONE");
    EXPECT_EQ(page.Combo("Device")->itemText(1).toStdString(), "DEVICE 0: ME-4680");
    page.Combo("Device")->setCurrentIndex(1);
    EXPECT_EQ(page.Combo("Subdevice")->count(), 7);
    EXPECT_EQ(page.Combo("Subdevice")->itemText(1).toStdString(), "SUBDEVICE 1: ADC IN; CHANNELS: 8");
    EXPECT_EQ(page.Combo("Subdevice")->itemText(6).toStdString(), "SUBDEVICE 6; IRQ; CHANNELS: 1");
    // Switching subdevices back and forth rebuilds the port each time; the last choice, DAC OUT,
    // gives its name and its four pins.
    page.Combo("Subdevice")->setCurrentIndex(0);
    page.Combo("Subdevice")->setCurrentIndex(1);
    page.Combo("Subdevice")->setCurrentIndex(0);
    EXPECT_EQ(ids.DevicePort().Name, "SUBDEVICE 0: DAC OUT");
    ASSERT_EQ(ids.DevicePort().PinCount(), 4);
    EXPECT_EQ(MeilhausIdsPin(ids, 3).ShortName, "AO3");
    EXPECT_EQ(MeilhausIdsPin(ids, 3).Min, -10.0L) << "range 0 of the subdevice";
    EXPECT_EQ(MeilhausIdsPin(ids, 3).IsOutput, 1);
    page.Ok();
    // DeviceNo keeps the combo index, so the first device reads 1.
    EXPECT_EQ(ids.DeviceNo, 1);
    EXPECT_EQ(ids.SubdeviceNo, 0);
}

TEST_F(MeilhausIds, ByteGranularityShowsOneDirectionRowAByteAndAppliesIt)
{
    TIDSInterface ids;
    {
        TMeilhausIdsPage page(ids);
        page.Choose(1, 2); // digital I/O, 24 channels, byte granularity
        EXPECT_TRUE(page.Shown("Dir0"));
        EXPECT_TRUE(page.Shown("Dir1"));
        EXPECT_TRUE(page.Shown("Dir2"));
        EXPECT_FALSE(page.Shown("Dir3"));
        EXPECT_FALSE(page.Shown("OutputMode"));
        EXPECT_FALSE(page.Shown("CounterMode"));
        EXPECT_EQ(page.Label("Dir0"), "DIR  0..7");
        EXPECT_EQ(page.Label("Dir1"), "DIR  8..15");
        EXPECT_EQ(page.Label("Dir2"), "DIR 16..23");
        page.Combo("Dir1")->setCurrentIndex(1);
        page.Ok();
    }
    ASSERT_EQ(ids.DevicePort().PinCount(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(MeilhausIdsPin(ids, i).IsOutput, i >= 8 && i < 16 ? 1 : 0) << i;
    // Cleared before the start, so the log holds only the start's configuration.
    sim.Clear();
    rig.Start(ids);
    const std::string log = sim.Take();
    // The two calls differ in their third and fourth values, for the byte chosen as output and a
    // byte left as input.
    EXPECT_NE(log.find(Call("meIOSingleConfig", {0, 2, 1, 0xD0002, 0, 0, 0, 0, 0})), std::string::npos) << log;
    EXPECT_NE(log.find(Call("meIOSingleConfig", {0, 2, 2, 0xD0001, 0, 0, 0, 0, 0})), std::string::npos);
    ids.SimStop();
}

TEST_F(MeilhausIds, OutputModeAndCounterRowsFollowTheSubdevicesCapabilities)
{
    TIDSInterface ids;
    TMeilhausIdsPage page(ids);
    page.Choose(1, 3); // digital output with sink/source
    EXPECT_TRUE(page.Shown("OutputMode"));
    EXPECT_FALSE(page.Shown("Dir0"));
    page.Combo("Subdevice")->setCurrentIndex(5); // 8254 counter
    EXPECT_TRUE(page.Shown("CounterMode"));
    EXPECT_TRUE(page.Shown("Clock"));
    EXPECT_FALSE(page.Shown("OutputMode"));
    EXPECT_EQ(page.Combo("Clock")->count(), 4);
    EXPECT_EQ(page.Combo("Clock")->itemText(1).toStdString(), "INTERNAL 1MHz");
    // The clock choice reaches ClockRef at once, before any Ok.
    page.Combo("Clock")->setCurrentIndex(1);
    EXPECT_EQ(ids.ClockRef, kClock1MHz);
    ASSERT_EQ(ids.DevicePort().PinCount(), 4);
    EXPECT_EQ(MeilhausIdsPin(ids, 3).ShortName, "|RST");
    // Index 2 is the USB device: its two subdevices replace the list and the port becomes its
    // first.
    page.Combo("Device")->setCurrentIndex(2); // the USB device: its subdevices
    EXPECT_EQ(page.Combo("Subdevice")->count(), 2);
    // No Ok here, so the page's destructor restores the interface.
    EXPECT_EQ(ids.DevicePort().Name, "SUBDEVICE 0: ADC IN");
}

TEST_F(MeilhausIds, ReadingAProjectConfiguresNothingAndTheStartConfiguresEveryChannel)
{
    TIDSInterface ids;
    Choose(ids, 0, 1); // 8 analog inputs
    // Pin 1 asks differential with range 3; pin 5 asks the same from the second half.
    ids::InputMode(MeilhausIdsPin(ids, 1)) = 1;
    ids::RangeIndex(MeilhausIdsPin(ids, 1)) = 3;
    ids::InputMode(MeilhausIdsPin(ids, 5)) = 1; // second half: no differential
    ids::RangeIndex(MeilhausIdsPin(ids, 5)) = 3;
    TStream s;
    TWriter w(s);
    ids.writeToStream(s, w);
    // Cleared before reading, so any configuration the read made would show.
    sim.Clear();
    TIDSInterface back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.DeviceNo, 1);
    EXPECT_EQ(back.SubdeviceNo, 1);
    EXPECT_EQ(sim.Take().find("meIOSingleConfig"), std::string::npos) << "opening a project leaves the board alone";

    rig.Start(back);
    const std::string log = sim.Take();
    // One configuration call per channel, eight in all.
    EXPECT_EQ(MeilhausIdsCount(log, "meIOSingleConfig"), 8u);
    EXPECT_NE(log.find(Call("meIOSingleConfig", {0, 1, 0, 0, 0x50001, 0x70001, 0x80001, 0, 0})), std::string::npos);
    EXPECT_NE(log.find(Call("meIOSingleConfig", {0, 1, 1, 2, 0x50002, 0x70001, 0x80001, 0, 0})), std::string::npos)
        << "differential in the first half: reference 2 and range 3 as 2";
    EXPECT_NE(log.find(Call("meIOSingleConfig", {0, 1, 5, 3, 0x50001, 0x70001, 0x80001, 0, 0})), std::string::npos);
    EXPECT_EQ(ids::RangeIndex(MeilhausIdsPin(back, 1)), 3) << "the stored choice stays";
    back.SimStop();
}

TEST_F(MeilhausIds, PciExchangesAllChannelsInOneCallUsbOneCallAChannel)
{
    TIDSInterface pci;
    Choose(pci, 0, 1);
    sim.Set(0, "in", 32 + 2, 49152); // subdevice 1, channel 2: 3/4 of -10..10
    rig.Start(pci);
    // Cleared after the start, so only the step's calls are counted.
    sim.Clear();
    pci.MachEsJetzt();
    Settle();
    std::string log = sim.Take();
    // PCI: one meIOSingle call carrying every channel, its log line starting as shown.
    EXPECT_EQ(MeilhausIdsCount(log, "meIOSingle "), 1u);
    EXPECT_EQ(log.rfind("meIOSingle 8 0 0 1 0 983041 0 0 0 1 1 983041 0 0", 0), 0u) << log;
    // The next step takes what the exchange read.
    pci.MachEsJetzt();
    // 49152 / 65536 is 0.75, and -10 + 0.75 × 20 gives the 5 V checked here.
    EXPECT_NEAR(double(MeilhausIdsPin(pci, 2).GetValue()), 5.0, 1e-3);
    pci.SimStop();

    TIDSInterface usb;
    Choose(usb, 1, 0);
    rig.Start(usb);
    sim.Clear();
    // nestedSteps counts steps that waited inside a step; it must not grow.
    const int before = rig.nestedSteps;
    usb.MachEsJetzt();
    Settle();
    log = sim.Take();
    // USB: one call for each of the eight channels.
    EXPECT_EQ(MeilhausIdsCount(log, "meIOSingle "), 8u);
    EXPECT_NE(log.find(Call("meIOSingle", {1, 0, 1, 0, 7, 0xF0001, 0, 0})), std::string::npos) << log;
    EXPECT_EQ(rig.nestedSteps, before) << "the step waits for nothing";
    usb.SimStop();

    BusType(0, 0x1A0009); // a bus the driver does not know: nothing
    rig.Start(pci);
    sim.Clear();
    pci.MachEsJetzt();
    Settle();
    EXPECT_EQ(sim.Take(), "");
    pci.SimStop();
}

TEST_F(MeilhausIds, OutputsGoOutConvertedAndDigitalLinesAsBits)
{
    TIDSInterface ao;
    Choose(ao, 0, 0);
    rig.Start(ao);
    MeilhausIdsPin(ao, 0).SetValue(5);
    sim.Clear();
    ao.MachEsJetzt();
    Settle();
    // 5 V on the -10..10 range sits three quarters of the way up, and 0.75 × 65535 = 49151.25,
    // which reaches the simulated output as 49151.
    EXPECT_EQ(sim.Get(0, "out", 0), 49151u) << sim.Log();

    TIDSInterface dout;
    Choose(dout, 0, 3);
    rig.Start(dout);
    // Pin 2 at 5 goes out alone as bit 2 with value 1, stored at 3 × 32 + 2 for subdevice 3.
    MeilhausIdsPin(dout, 2).SetValue(5);
    sim.Clear();
    dout.MachEsJetzt();
    Settle();
    const std::string log = sim.Take();
    EXPECT_NE(log.find(" 0 3 2 983042 1 1"), std::string::npos) << "bit-wise entry, value 1: " << log;
    EXPECT_EQ(sim.Get(0, "out", 3 * 32 + 2), 1u);
    ao.SimStop();
    dout.SimStop();
}

TEST_F(MeilhausIds, CounterResetsOnAFallOfResetLoadsOnAFallOfLoadAndReadsOtherwise)
{
    TIDSInterface ids;
    Choose(ids, 0, 5);
    // Subdevice 5, channel 0 of the simulated inputs holds 1234.
    sim.Set(0, "in", 5 * 32, 1234);
    sim.Clear();
    rig.Start(ids);
    EXPECT_NE(sim.Take().find(Call("meIOSingleConfig", {0, 5, 0, 0xE0001, 0x40004, 0x70001, 0, 0, 0})),
              std::string::npos);
    ids.MachEsJetzt();
    Settle();
    // A plain step reads the counter with one call and nothing else.
    EXPECT_EQ(sim.Take(), Call("meIOSingle", {1, 0, 0, 5, 0, 0xF0001, 0, 0}));
    ids.MachEsJetzt();
    EXPECT_EQ(MeilhausIdsPin(ids, 1).GetValue(), 1234.0L) << "the read reaches CR in the next step";
    Settle();
    // The log is cleared after the rise of RST, so only the fall's calls remain.
    MeilhausIdsPin(ids, 3).SetValue(5);
    ids.MachEsJetzt();
    Settle();
    sim.Clear();
    MeilhausIdsPin(ids, 3).SetValue(0);
    ids.MachEsJetzt();
    Settle();
    // The fall resets the subdevice, then writes 65535.
    EXPECT_EQ(sim.Take(), Call("meIOResetSubdevice", {0, 5, 0}) + Call("meIOSingle", {1, 0, 0, 5, 0, 0xF0002, 65535, 0}));
    // Pin 0 holds the value to load; the fall of the load line writes it, 300, and nothing else.
    MeilhausIdsPin(ids, 0).SetValue(300);
    MeilhausIdsPin(ids, 2).SetValue(5);
    ids.MachEsJetzt();
    Settle();
    sim.Clear();
    MeilhausIdsPin(ids, 2).SetValue(0);
    ids.MachEsJetzt();
    Settle();
    EXPECT_EQ(sim.Take(), Call("meIOSingle", {1, 0, 0, 5, 0, 0xF0002, 300, 0}));
    ids.SimStop();
}

// The library's result codes are its own: one that answers 1 to every call
// it served still lists its devices, gives its ranges and is read.
TEST_F(MeilhausIds, ResultCodesAreNotReadTheQueriesAndTheCounterWorkWithALibraryThatAnswersOne)
{
    // From here each call the simulated library serves answers 1.
    sim.fn<decltype(&Sim_SetSuccessResult)>("Sim_SetSuccessResult")(1);
    TIDSInterface ids;
    {
        TMeilhausIdsPage page(ids);
        ASSERT_NE(page.Combo("Device"), nullptr);
        EXPECT_EQ(page.Combo("Device")->count(), 3);
        page.Combo("Device")->setCurrentIndex(1);
        ASSERT_EQ(page.Combo("Subdevice")->count(), 7);
        EXPECT_EQ(page.Combo("Subdevice")->itemText(1).toStdString(), "SUBDEVICE 1: ADC IN; CHANNELS: 8");
        page.Combo("Subdevice")->setCurrentIndex(1);
        page.Combo("Subdevice")->setCurrentIndex(0);
        ASSERT_EQ(ids.DevicePort().PinCount(), 4);
        EXPECT_EQ(MeilhausIdsPin(ids, 0).Min, -10.0L) << "range 0 of the subdevice";
        page.Ok();
    }
    TIDSInterface counter;
    Choose(counter, 0, 5);
    ASSERT_EQ(counter.DevicePort().PinCount(), 4);
    sim.Set(0, "in", 5 * 32, 1234);
    rig.Start(counter);
    // The first step reads on the worker, the second brings 1234 to CR.
    counter.MachEsJetzt();
    Settle();
    counter.MachEsJetzt();
    EXPECT_EQ(MeilhausIdsPin(counter, 1).GetValue(), 1234.0L);
    counter.SimStop();
}

TEST_F(MeilhausIds, AUsbCallTheDeviceHoldsLeavesTheStepsFreeAndItsValueReachesThePinInALaterStep)
{
    TIDSInterface usb;
    Choose(usb, 1, 0); // 8 analog inputs on USB
    // Channel 3 of the USB device holds 49152, 5 V once converted.
    sim.Set(1, "in", 3, 49152); // channel 3: 3/4 of -10..10
    rig.Start(usb);
    Hold("meIOSingle");
    usb.MachEsJetzt();
    ASSERT_TRUE(Held());
    // These steps return while the call stays held, and the pin keeps 0 until the release.
    for (int i = 0; i < 5; ++i)
        usb.MachEsJetzt();
    EXPECT_EQ(Holding(), 1) << "the steps went on while the device held the call";
    EXPECT_EQ(MeilhausIdsPin(usb, 3).GetValue(), 0.0L);
    Release();
    Settle();
    // After the release and Settle one step brings 5 V, and no step waited.
    usb.MachEsJetzt();
    EXPECT_NEAR(double(MeilhausIdsPin(usb, 3).GetValue()), 5.0, 1e-3);
    EXPECT_EQ(rig.nestedSteps, 0);
    Settle();
    EXPECT_EQ(Overlaps(), 0) << "one call at a time in the library";
    usb.SimStop();
}

TEST_F(MeilhausIds, AStopWaitsOnlyForTheUsbCallInsideTheLibrary)
{
    TIDSInterface usb;
    Choose(usb, 1, 0);
    rig.Start(usb);
    sim.Clear();
    Hold("meIOSingle");
    usb.MachEsJetzt();
    ASSERT_TRUE(Held());
    // The gate opens once the stop waits for the worker.
    std::thread opener([this] {
        // The release comes only once the worker is stopping, so SimStop meets the held call and
        // must wait for it; the polling gives up after about kIdsBoundMs milliseconds.
        for (int i = 0; i < kIdsBoundMs && !MeIDSWorker().Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Release();
    });
    usb.SimStop();
    opener.join();
    // Of the eight channel calls only the held one was made.
    EXPECT_EQ(MeilhausIdsCount(sim.Take(), "meIOSingle "), 1u) << "no channel after the one the stop found";
}

TEST_F(MeilhausIds, NoDeviceMeansNoIoAndNoLibraryKeepsThePageClosed)
{
    TIDSInterface ids;
    rig.Start(ids);
    sim.Clear();
    // With no device chosen a step makes no library call.
    ids.MachEsJetzt();
    EXPECT_EQ(sim.Take(), "");
    ids.SimStop();

    MeIDSLibrary().Unload();
    test::TempDir empty;
    // An empty program folder makes the library load fail.
    SetProgramFolder(empty.path());
    int dialogs = 0;
    // Counts any dialog shown; none may be.
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    TIDSInterface none;
    {
        TMeilhausIdsPage page(none);
        EXPECT_EQ(page.Combo("Device"), nullptr) << "the page stays empty";
        // With no library, running the dialog returns 2 without showing one.
        EXPECT_EQ(none.RunConfigDialog(), 2);
    }
    EXPECT_EQ(dialogs, 0);
    rig.Start(none);
    // The start gives two messages, the first naming the library.
    ASSERT_EQ(rig.env.messages.size(), 2u);
    EXPECT_EQ(rig.env.messages[0].rfind("Meilhaus IDS (meIDSmain.dll): ", 0), 0u) << rig.env.messages[0];
    // A step and a stop still run with no library.
    none.MachEsJetzt();
    none.SimStop();
}

TEST_F(MeilhausIds, PinEditorSetsRangeAndModeOfAnInputAndDirectionOfALine)
{
    TIDSInterface ids;
    Choose(ids, 0, 1);
    TMeilhausIdsPage page(ids);
    TPinEdit* edit = PinPortDialog()->PinEdit;
    ASSERT_TRUE(edit->OnConfigurePin);
    TPin* pin = &MeilhausIdsPin(ids, 0);
    edit->ShowPin(pin);
    std::vector<std::string> items;
    // Answers only a two-row pin dialog: lists the range choices, takes range 2 and mode 1 and
    // presses OK; any other dialog gets 2.
    SetModalRunner([&](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        if (!p || p->RowCount() != 2)
            return 2;
        auto* range = qobject_cast<QComboBox*>(p->RowEditor(0));
        for (int i = 0; i < range->count(); ++i)
            items.push_back(range->itemText(i).toStdString());
        range->setCurrentIndex(2);
        qobject_cast<QComboBox*>(p->RowEditor(1))->setCurrentIndex(1);
        p->OkClick();
        return d.result();
    });
    edit->ConfigureClick();
    // Dropped at once, since this fixture's TearDown does not clear the runner.
    SetModalRunner({});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "-10.00V ... 10.00V");
    EXPECT_EQ(ids::RangeIndex(*pin), 2);
    EXPECT_EQ(ids::InputMode(*pin), 1);
    // Range 2's upper end, 2.5, becomes the pin's Max.
    EXPECT_EQ(pin->Max, 2.5L);
    EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
    page.Ok();
}
