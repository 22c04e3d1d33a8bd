// The ELV USB-BAT and the Toradex Oak sensors on a simulated HID layer: the
// reports each writes, what input reports do to the pins, the stop action,
// the reader thread's hand-over and its end, and a device that is missing,
// unplugged or sends what it should not.
#include "hardware/usb/HidDevice.h"
#include "support/HexText.h"
#include "hardware/usb/IO_ELV_BAT.h"
#include "hardware/usb/IO_Toradex_Oak_Sensors.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include "hardware/framework/HwTestEnv.h"
#include "hardware/usb/FakeHid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vk;
using vk::test::Bytes;
using vk::test::FakeHid;

namespace {

// The hex text of a report of n bytes that starts with these.
std::string Report(const std::string& start, size_t n)
{
    // Each byte takes two hex digits plus a separating space, so n bytes make 3n-1 characters. "01
    // 01 DC" for n = 64 has 8 characters and gets 61 more " 00" to reach 191. start must itself
    // hold whole bytes in that form.
    std::string s = start;
    while (s.size() < n * 3 - 1)
        s += " 00";
    return s;
}

class HidDevices : public ::testing::Test {
protected:
    HidDevices() : scoped(clock)
    {
        auto f = std::make_unique<FakeHid>();
        hid = f.get();
        SetHidBackend(std::move(f));
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~HidDevices() override { SetHidBackend(nullptr); }

    // Starts the interface as a run does; its waits move the clock on.
    void Start(TIOInterface& itf)
    {
        // The same 1 ms advance serves the interface's own waits and each port's, so a start that
        // waits finishes in fake time.
        auto nested = [this] { clock.AdvanceMs(1); };
        itf.OnWait = nested;
        for (auto& p : itf.Ports)
            p->OnWait = nested;
        itf.DetectDevice();
        itf.SimStart();
    }
    void Steps(TIOInterface& itf, int n, double ms = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(ms);
            itf.MachEsJetzt();
        }
    }
    // Steps until the condition holds (the reader thread has delivered).
    template <class F> bool StepUntil(TIOInterface& itf, F done)
    {
        // The reader thread runs in real time, not on the fake clock. This allows up to 500 real
        // sleeps of 2 ms, about a second, between steps.
        for (int i = 0; i < 500; ++i) {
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
    FakeHid* hid = nullptr;
};

// ---- ELV USB-BAT --------------------------------------------------------------------------

TEST(ElvBatReport, OnlyWholeButtonReportsChangeTheState)
{
    // Each row is a raw report with the expected decode result and state. The last two are refused
    // for their kind (byte 1 is 4, not 5) and their length (7 bytes), and leave a fresh state
    // untouched.
    const struct {
        const char* what;
        std::string report;
        bool taken, a, b, ok;
        int count, ups, downs;
    } cases[] = {
        {"buttons in byte 6", Bytes({0, 5, 0, 0, 7, 5, 2, 0}), true, false, true, true, 7, 1, 0},
        {"byte 6 zero: set bits of byte 3 press", Bytes({0, 5, 0, 7, 3, 0x80, 0, 0}), true, true, true, true, 3, 0, 1},
        {"another kind", Bytes({0, 4, 0, 7, 9, 5, 0, 0}), false, false, false, false, 0, 0, 0},
        {"short", Bytes({0, 5, 0, 7, 9, 5, 0}), false, false, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each row, so each row checks one report from zero.
        TBatInput s;
        const bool taken = DecodeBatReport(reinterpret_cast<const uint8_t*>(c.report.data()),
                                           int(c.report.size()), s);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(s.ButtonA, c.a);
        EXPECT_EQ(s.ButtonB, c.b);
        EXPECT_EQ(s.WheelOk, c.ok);
        EXPECT_EQ(s.Count, c.count);
        EXPECT_EQ(s.Ups, uint32_t(c.ups));
        EXPECT_EQ(s.Downs, uint32_t(c.downs));
    }
    // A clear bit of byte 3 leaves a pressed button pressed.
    TBatInput s;
    s.ButtonA = true;
    const std::string r = Bytes({0, 5, 0, 4, 0, 0, 0, 0});
    // With only bit 2 of byte 3 set and byte 6 zero, B becomes pressed.
    ASSERT_TRUE(DecodeBatReport(reinterpret_cast<const uint8_t*>(r.data()), 8, s));
    EXPECT_TRUE(s.ButtonA);
    EXPECT_TRUE(s.ButtonB);
}

TEST_F(HidDevices, BatReaderHandsTheButtonsAndAWheelPulseOfTenStepsToTheStep)
{
    // This is FakeHid device 0, the one that Queue(0, ...) feeds.
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    TELV_BAT bat;
    // Wheel pin 2 starts low so the test can see the pulse raise it.
    bat.WheelPin(2).SetBool(false);
    Start(bat);
    ASSERT_NE(bat.Handle(), THIDInterface::kInvalidHandle);
    EXPECT_TRUE(bat.ReaderRunning());
    // Dropped: another kind and a short one; then the real one.
    hid->Queue(0, Bytes({0, 4, 0, 0, 9, 5, 2, 0}));
    hid->Queue(0, Bytes({0, 5, 0, 0, 9, 5}));
    hid->Queue(0, Bytes({0x00, 0x05, 0x00, 0x00, 0x07, 0x05, 0x02, 0x00}));
    // The reports are taken in queue order, so the count changing means the two refused reports
    // were read first.
    ASSERT_TRUE(StepUntil(bat, [&] { return bat.WheelPin(1).GetValue() != 0; }));
    EXPECT_FALSE(bat.ButtonA().IsHigh());
    EXPECT_TRUE(bat.Ports[2]->Pins[1]->IsHigh());
    EXPECT_TRUE(bat.WheelPin(0).IsHigh());
    EXPECT_EQ(bat.WheelPin(1).GetValue(), 7.0L) << "not 9: the foreign report was dropped";
    EXPECT_TRUE(bat.WheelPin(2).IsHigh());
    EXPECT_FALSE(bat.WheelPin(3).IsHigh());
    // The ten-step pulse counts the step that delivered the turn, so eight more steps keep it high
    // and the ninth ends it.
    Steps(bat, 8);
    EXPECT_TRUE(bat.WheelPin(2).IsHigh());
    Steps(bat, 1);
    EXPECT_FALSE(bat.WheelPin(2).IsHigh()) << "low ten steps after the turn";
    bat.SimStop();
    EXPECT_FALSE(bat.ReaderRunning()) << "the stop joins the reader";
    // An open count of 0 shows the stop closed the device.
    EXPECT_EQ(hid->OpenCount(), 0);
}

TEST_F(HidDevices, BatStartsWritesItsDisplayOnceAndSendsTheStopAction)
{
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    TELV_BAT bat;
    bat.StopAction() = TELV_BAT::StopClearAndBacklightOff;
    TIOPort& lcd = *bat.Ports[1];
    // 25 characters, of which only the first 20 are sent; "abc" is padded with spaces to 20.
    lcd.Pins[1]->Text = "Twenty-five characters!!!";
    lcd.Pins[2]->Text = "abc";
    bat.Ports[0]->Pins[0]->SetValue(5);
    // The fraction is dropped: 300.4 goes out as 300, which is 0x12C.
    bat.Ports[0]->Pins[1]->SetValue(300.4);
    Start(bat);
    // The start alone sends exactly one report.
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{Report("01 01 DC", 64)});
    bat.MachEsJetzt();
    const std::vector<std::string> first = hid->TakeWrites();
    // Each of the four display lines is a select report, DB with the line number, followed by a
    // data report. The data report carries address line times 16 (00, 10, 20, 30) and 20 padded
    // characters.
    const std::vector<std::string> expected{
        Report("01 02 F3 2C", 64), // beep on, duration 300 in its low byte
        Report("01 02 F2 00", 64), // backlight low on the first step
        Report("01 00 DB 00", 64),
        Report("01 18 D8 00 00 " + vk::test::Hex(std::string("Twenty-five characte")), 64),
        Report("01 00 DB 01", 64),
        Report("01 18 D8 10 00 " + vk::test::Hex("abc" + std::string(17, ' ')), 64),
        Report("01 00 DB 02", 64),
        Report("01 18 D8 20 00 " + vk::test::Hex(std::string(20, ' ')), 64),
        Report("01 00 DB 03", 64),
        Report("01 18 D8 30 00 " + vk::test::Hex(std::string(20, ' ')), 64),
    };
    // The poll may come between them (its 100 ms pass during the waits).
    std::vector<std::string> withoutPolls;
    for (const std::string& w : first)
        if (w != Report("01 01 F5", 64))
            withoutPolls.push_back(w);
    EXPECT_EQ(withoutPolls, expected);
    // Beep held high, lines unchanged: only polls.
    Steps(bat, 5, 30);
    for (const std::string& w : hid->TakeWrites())
        EXPECT_EQ(w, Report("01 01 F5", 64));
    // Changing pin 2's text resends only that line, as its select and one data report.
    lcd.Pins[2]->Text = "x";
    bat.MachEsJetzt();
    std::vector<std::string> changed = hid->TakeWrites();
    std::erase(changed, Report("01 01 F5", 64));
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], Report("01 00 DB 01", 64));
    bat.SimStop();
    // The stop action sends D9 and then backlight F2 with 01, where the first step sent 00.
    EXPECT_EQ(hid->TakeWrites(), (std::vector<std::string>{Report("01 01 D9", 64), Report("01 02 F2 01", 64)}));
    EXPECT_FALSE(bat.ReaderRunning());
    // A normal run produces no message.
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(HidDevices, ReportsGoOutOnTheDevicesThreadInOrderSoAHeldWriteLeavesTheStepsFree)
{
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    hid->Add(0x1B67, 13, "Toradex: relays");
    TELV_BAT bat;
    TOak_Relais oak;
    Start(bat);
    Start(oak);
    Steps(bat, 1);
    hid->TakeWrites();
    hid->TakeFeatures();
    // While writes are held, FakeHid keeps the report under way from completing until it is
    // released.
    hid->HoldWrites(true);
    bat.Ports[1]->Pins[2]->Text = "held";
    oak.Ports[0]->Pins[2]->SetValue(5);
    // These steps must return while the device holds a write, which shows that reports go to the
    // device's thread rather than being written within a step.
    Steps(bat, 3);
    Steps(oak, 3);
    ASSERT_TRUE(hid->WriteHeld(5000));
    EXPECT_GE(hid->WritesWaiting(), 1) << "the steps went on while the devices held a write";
    EXPECT_EQ(hid->WriteCount(), 0u);
    hid->HoldWrites(false);
    std::vector<std::string> written = hid->TakeWrites();
    std::erase(written, Report("01 01 F5", 64));
    std::vector<std::string> bats, oaks;
    for (const std::string& w : written)
        (w.size() > 20 ? bats : oaks).push_back(w); // the unit's reports are 64 bytes long
    EXPECT_EQ(bats, (std::vector<std::string>{Report("01 00 DB 01", 64),
                                              Report("01 18 D8 10 00 " + vk::test::Hex("held" + std::string(16, ' ')), 64)}));
    EXPECT_EQ(oaks, std::vector<std::string>{"00 00 00 01 00"});
    // The stop's reports reach the device before it is closed.
    hid->HoldWrites(true);
    bat.StopAction() = TELV_BAT::StopReset;
    // SimStop blocks until its report is out, so the release has to come from another thread once
    // the write is seen held.
    std::thread letGo([this] {
        hid->WriteHeld(5000);
        hid->HoldWrites(false);
    });
    bat.SimStop();
    letGo.join();
    // StopReset sends the single report F8.
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{Report("01 01 F8", 64)});
    oak.SimStop();
}

// A device that holds a write: the writer's slots hold the report under way
// and those queued behind it, so once they are all taken a report is
// refused rather than written over one still queued; each queued report
// goes out once, in order, when the device takes again.
TEST_F(HidDevices, AWriterWhoseSlotsAreAllTakenRefusesAReportAndLosesNone)
{
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    // The writer is driven directly on a raw FakeHid handle, with no module involved.
    const int handle = hid->Open("/dev/hidraw0");
    ASSERT_GE(handle, 0);
    THidWriter writer;
    ASSERT_TRUE(writer.Open(handle));
    hid->HoldWrites(true);
    std::vector<std::string> queued;
    for (size_t i = 0; i < THidWriter::kSlots; ++i) {
        const uint8_t report[] = {1, uint8_t(i)};
        ASSERT_TRUE(writer.Put(THidWriter::TKind::Output, report, sizeof report)) << "report " << i;
        queued.push_back(vk::test::Hex(report, sizeof report));
        // Waiting until the first report is held puts it under way, so the count of puts matches
        // the slots exactly.
        if (i == 0)
            ASSERT_TRUE(hid->WriteHeld(5000)) << "the first report is under way and held";
    }
    const uint8_t extra[] = {2, 0xEE};
    EXPECT_FALSE(writer.Put(THidWriter::TKind::Output, extra, sizeof extra)) << "every slot is taken";
    // Nothing counts as written while the first report is held.
    EXPECT_EQ(hid->WriteCount(), 0u);
    hid->HoldWrites(false);
    ASSERT_TRUE(writer.WaitIdle(5000));
    EXPECT_EQ(hid->TakeWrites(), queued) << "each once, in the order queued";
    EXPECT_EQ(writer.TakeFailures(), 0u);
    // The slots are free again.
    const uint8_t again[] = {3, 1};
    // A Feature report goes to the feature log, not to the output writes.
    EXPECT_TRUE(writer.Put(THidWriter::TKind::Feature, again, sizeof again));
    ASSERT_TRUE(writer.WaitIdle(5000));
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"03 01"});
    writer.Close();
    hid->Close(handle);
}

TEST_F(HidDevices, AnUnpluggedBatStopsItsReaderAndSaysSoOnce)
{
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    TELV_BAT bat;
    Start(bat);
    ASSERT_TRUE(bat.ReaderRunning());
    hid->Unplug(0);
    // The reader notices the loss on its own thread, so this waits in real time for its message.
    ASSERT_TRUE(StepUntil(bat, [&] { return !env.messages.empty(); }));
    // Twenty more steps must not add a second message.
    Steps(bat, 20);
    ASSERT_EQ(env.messages.size(), 1u);
    // The message starts with the module's name and a colon.
    EXPECT_EQ(env.messages[0].rfind("ELV USB-BAT: ", 0), 0u) << env.messages[0];
    EXPECT_FALSE(bat.ReaderRunning());
    EXPECT_EQ(bat.Handle(), THIDInterface::kInvalidHandle);
    bat.SimStop();

    // Without the device nothing opens, no reader runs and nothing is written.
    hid->TakeWrites();
    // With device 0 unplugged, this module finds nothing to open.
    TELV_BAT absent;
    Start(absent);
    EXPECT_FALSE(absent.ReaderRunning());
    Steps(absent, 3);
    absent.SimStop();
    EXPECT_TRUE(hid->TakeWrites().empty());
}

TEST_F(HidDevices, BatKeepsItsDeviceAndStopActionInTheStream)
{
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    hid->Add(0x18EF, 0xE01A, "ELV: USB-BAT");
    TELV_BAT bat;
    bat.ListDevices();
    // Two devices give three captions: row 0 is the empty choice, as the "Kein" row in the Oak
    // test shows, so row 2 is the second device. It is kept as Occurrence 2.
    ASSERT_EQ(bat.DeviceCaptions.size(), 3u);
    bat.DeviceRow = 2;
    bat.TakeDeviceRow();
    bat.StopAction() = TELV_BAT::StopReset;
    TStream s;
    TWriter w(s);
    bat.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TELV_BAT back;
    back.readFromStream(s, r);
    // Reading takes back exactly what was written.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.Configured.Occurrence, 2);
    EXPECT_EQ(back.Configured.VendorId, 0x18EF);
    EXPECT_EQ(back.Configured.ProductId, 0xE01A);
    EXPECT_EQ(back.StopAction(), TELV_BAT::StopReset);
}

// ---- Toradex Oak --------------------------------------------------------------------------

// An Oak input report with these 16-bit channels.
std::string OakReport(std::initializer_list<int> channels)
{
    // Three zero bytes come first, then each channel low byte first: 4523 (0x11AB) becomes 0xAB,
    // 0x11.
    std::string r(3, '\0');
    for (int c : channels) {
        r.push_back(char(c & 0xFF));
        r.push_back(char((c >> 8) & 0xFF));
    }
    return r;
}

TEST_F(HidDevices, OakHumidityIsReadOncePerSecondAndReportingIsOnForTheRun)
{
    hid->Add(0x1B67, 1, "Toradex: Oak humidity");
    TOak_Feuchte oak;
    EXPECT_EQ(oak.Name, "Toradex Oak\rHumidity Sensor");
    Start(oak);
    // The start turns reporting on with one 33-byte feature report; the stop sends the same report
    // with its last byte 00.
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{Report("00 00 00 01 01 00 01", 33)});
    hid->Queue(0, OakReport({4523, 29315}));
    Steps(oak, 1);
    // Raw 4523 reads 0.4523 and raw 29315 reads 293.15, so the two channels are scaled by 1/10000
    // and 1/100. The later {3, 4} report gives 0.0003 and 0.04 the same way.
    EXPECT_NEAR(double(oak.Ports[0]->Pins[0]->GetValue()), 0.4523, 1e-9);
    EXPECT_NEAR(double(oak.Ports[0]->Pins[1]->GetValue()), 293.15, 1e-9);
    hid->Queue(0, OakReport({1, 2}));
    hid->Queue(0, OakReport({3, 4}));
    // 900 ms is under the one-second period, so both queued reports wait.
    Steps(oak, 1, 900);
    EXPECT_NEAR(double(oak.Ports[0]->Pins[0]->GetValue()), 0.4523, 1e-9) << "not before the second is over";
    // Past the second, the read takes the newest queued report, {3, 4}, not the older {1, 2}.
    Steps(oak, 1, 200);
    EXPECT_NEAR(double(oak.Ports[0]->Pins[0]->GetValue()), 0.0003, 1e-12) << "the newest report";
    EXPECT_NEAR(double(oak.Ports[0]->Pins[1]->GetValue()), 0.04, 1e-12);
    // A report too short for both channels is dropped.
    hid->Queue(0, OakReport({100}));
    // One channel makes the report 5 bytes, too short, so the old value stays.
    Steps(oak, 1, 1100);
    EXPECT_NEAR(double(oak.Ports[0]->Pins[1]->GetValue()), 0.04, 1e-12);
    oak.SimStop();
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{Report("00 00 00 01 01 00 00", 33)});
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(HidDevices, OakScalingsOfTheSignedAndUnsignedChannels)
{
    // Channel 7 of the ADC row checks that the last of its eight channels is scaled like the
    // first.
    const struct {
        uint16_t pid;
        std::function<std::unique_ptr<THID_OAK>()> make;
        int channel;
        double value;
    } cases[] = {
        {10, [] { return std::make_unique<TOak_Acc>(); }, 0, -1.0},
        {10, [] { return std::make_unique<TOak_Tilt>(); }, 0, 64.536},
        {14, [] { return std::make_unique<TOak_10V>(); }, 0, 10.0},
        {14, [] { return std::make_unique<TOak_10V>(); }, 7, 10.0},
        {2, [] { return std::make_unique<TOak_Pressure>(); }, 0, 655350.0},
    };
    hid->Add(0x1B67, 10, "Toradex: ten");
    hid->Add(0x1B67, 14, "Toradex: ADC");
    hid->Add(0x1B67, 2, "Toradex: pressure");
    for (const auto& c : cases) {
        auto oak = c.make();
        SCOPED_TRACE(oak->ClassName());
        Start(*oak);
        // Device index follows the order of Add: product 10, then 14, then 2.
        const size_t device = c.pid == 10 ? 0 : c.pid == 14 ? 1 : 2;
        // 0xFC18 is -1000 as signed 16-bit and 64536 unsigned, 0x2710 is 10000 and 0xFFFF is
        // 65535. Acceleration reads -1000/1000 = -1.0, tilt 64536/1000 = 64.536, the 10 V inputs
        // 10000/1000 = 10.0, and pressure 65535 × 10 = 655350.
        const int raw = c.pid == 14 ? 0x2710 : c.pid == 2 ? 0xFFFF : 0xFC18;
        hid->Queue(device, OakReport({raw, raw, raw, raw, raw, raw, raw, raw}));
        // 1001 ms passes the one-second read period.
        Steps(*oak, 1, 1001);
        EXPECT_NEAR(double(oak->Ports[0]->Pins[size_t(c.channel)]->GetValue()), c.value, 1e-9);
        oak->SimStop();
    }
}

TEST_F(HidDevices, OakAccelerationStoresProductTenAndListsTenOrFour)
{
    hid->Add(0x1B67, 4, "Toradex: four");
    hid->Add(0x1B67, 10, "Toradex: ten");
    hid->Add(0x1B67, 11, "Toradex: eleven");
    TOak_Acc acc;
    EXPECT_EQ(acc.ProductId, 10);
    EXPECT_EQ(acc.Configured.ProductId, 10);
    EXPECT_EQ(acc.Name, "Toradex Oak\rAcceleration Sensor");
    acc.ListDevices();
    // Products 4 and 10 are listed after the empty row; product 11 is left out.
    EXPECT_EQ(acc.DeviceCaptions,
              (std::vector<std::string>{"Kein", "Toradex: four", "Toradex: ten"}));
    // The product-4 device chosen is kept as such.
    acc.DeviceRow = 1;
    acc.TakeDeviceRow();
    EXPECT_EQ(acc.Configured.ProductId, 4);
    Start(acc);
    EXPECT_NE(acc.Handle(), THIDInterface::kInvalidHandle);
    acc.SimStop();
}

TEST_F(HidDevices, OakRelayWritesOnlyAChange)
{
    hid->Add(0x1B67, 13, "Toradex: relays");
    TOak_Relais oak;
    Start(oak);
    Steps(oak, 3);
    EXPECT_TRUE(hid->TakeWrites().empty());
    oak.Ports[0]->Pins[2]->SetValue(5);
    Steps(oak, 3);
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{"00 00 00 01 00"});
    oak.SimStop();
}

TEST_F(HidDevices, OakDigitalIoSetsDirectionsAtTheStartAndExchangesItsBytes)
{
    hid->Add(0x1B67, 16, "Toradex: DIO");
    TOak_DIO oak;
    ASSERT_EQ(oak.Ports.size(), 3u);
    EXPECT_EQ(oak.Ports[0]->Pins[4]->Name, "A4");
    oak.Ports[1]->Pins[0]->DriverInts[0] = 1;
    Start(oak);
    // Six setup feature reports go out first, then reporting is turned on with the same report the
    // humidity sensor's start sends.
    EXPECT_EQ(hid->TakeFeatures(), (std::vector<std::string>{
                                       Report("00 00 00 01 02 00 F0", 33), Report("00 00 00 01 05 00 00", 33),
                                       Report("00 00 00 01 03 00 00", 33), Report("00 00 00 01 06 00 01", 33),
                                       Report("00 00 00 01 04 00 FF", 33), Report("00 00 00 01 07 00 00", 33),
                                       Report("00 00 00 01 01 00 01", 33)}));
    oak.Ports[2]->Pins[1]->SetValue(5);
    // 0x05 sets bits 0 and 2, raising port 0's pins 0 and 2; 0x80 in the next byte raises port 1's
    // pin 7.
    hid->Queue(0, Bytes({0, 0, 0, 0x05, 0x80, 0}));
    Steps(oak, 1);
    // Port 2's pin 1 at 5 sets bit 1, so the output byte is 02.
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{"00 00 00 00 00 02 00"});
    EXPECT_TRUE(oak.Ports[0]->Pins[0]->IsHigh());
    EXPECT_FALSE(oak.Ports[0]->Pins[1]->IsHigh());
    EXPECT_TRUE(oak.Ports[0]->Pins[2]->IsHigh());
    EXPECT_TRUE(oak.Ports[1]->Pins[7]->IsHigh());
    // With no change, no report is written.
    Steps(oak, 3);
    EXPECT_TRUE(hid->TakeWrites().empty());
    oak.SimStop();
}

TEST_F(HidDevices, AMissingOakIsSaidOnceAndItsOptoInputsKeepTheirLevel)
{
    TOak_OptoIn oak;
    for (auto& p : oak.Ports[0]->Pins)
        p->Used = true; // wired: a start leaves them as they are
    oak.Ports[0]->Pins[3]->SetValue(5);
    // Two runs without the device give one message each.
    for (int run = 0; run < 2; ++run) {
        Start(oak);
        Steps(oak, 5);
        oak.SimStop();
    }
    EXPECT_TRUE(oak.Ports[0]->Pins[3]->IsHigh()) << "no report is no low input";
    ASSERT_EQ(env.messages.size(), 2u) << "once a run";
    EXPECT_EQ(env.messages[0].rfind("Toradex Oak 8 Opto Inputs: ", 0), 0u) << env.messages[0];

    // With the device, a report sets the inputs; a step without one keeps them.
    env.messages.clear();
    hid->Add(0x1B67, 15, "Toradex: opto");
    Start(oak);
    // 0x81 sets pins 0 and 7 and clears the rest, including pin 3, which was high.
    hid->Queue(0, Bytes({0, 0, 0, 0x81}));
    Steps(oak, 1);
    EXPECT_TRUE(oak.Ports[0]->Pins[0]->IsHigh());
    EXPECT_FALSE(oak.Ports[0]->Pins[3]->IsHigh());
    // Steps with no report leave pin 7 where the last report put it.
    Steps(oak, 3);
    EXPECT_TRUE(oak.Ports[0]->Pins[7]->IsHigh());
    hid->Unplug(0);
    // After the unplug the inputs keep their last level.
    Steps(oak, 3);
    EXPECT_TRUE(oak.Ports[0]->Pins[7]->IsHigh());
    ASSERT_EQ(env.messages.size(), 1u) << "an unplugged device is said once";
    oak.SimStop();
}

} // namespace
