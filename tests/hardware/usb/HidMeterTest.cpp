// HID device access and the meters behind USB cables, against a simulated
// HID layer that replays report streams: enumeration and occurrence, the
// cables' feature reports, report formats, the M-3890D packet, time-outs and
// an unplugged device.
#include "hardware/usb/HidDevice.h"
#include "hardware/usb/HidMeters.h"
#include "hardware/usb/IO_HID.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/HexText.h"
#include "hardware/usb/FakeHid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using namespace vk;
using vk::test::Hex;
using vk::test::FakeHid;

namespace {

std::string HidMeterBytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size() + 1; i += 3)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct HidFixture : ::testing::Test {
    HidFixture()
    {
        auto f = std::make_unique<FakeHid>();
        hid = f.get();
        SetHidBackend(std::move(f));
    }
    ~HidFixture() override { SetHidBackend(nullptr); }

    // A started meter of the model on the device; the reader is stopped again
    // by SimStop.
    std::unique_ptr<THID_DMM> Start(const std::string& model, uint16_t vid, uint16_t pid, uint16_t occurrence = 1)
    {
        auto d = std::make_unique<THID_DMM>();
        d->Name = model;
        d->SetModelCode(d->DecoderOfModel(model));
        d->Configured.VendorId = vid;
        d->Configured.ProductId = pid;
        d->Configured.Occurrence = occurrence;
        d->DetectDevice();
        d->SimStart();
        return d;
    }
    // Waits until the reader has taken every queued report.
    void Drain(size_t device)
    {
        for (int i = 0; i < 500 && hid->Waiting(device) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FakeHid* hid = nullptr;
};

// Format A reports: report number, status F0 + count, up to 7 data bytes.
std::vector<std::string> FormatA(const std::string& data, size_t perReport = 3)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < data.size(); i += perReport) {
        const std::string part = data.substr(i, perReport);
        std::string r(9, '\0');
        r[1] = char(0xF0 | part.size());
        for (size_t k = 0; k < part.size(); ++k)
            r[2 + k] = part[k];
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST_F(HidFixture, EnumerationFiltersAndOccurrence)
{
    std::vector<TDeviceInfo> list;
    THIDInterface::EnumDevices(list);
    ASSERT_EQ(list.size(), 1u) << "the none entry, also without devices";
    EXPECT_EQ(list[0].Caption, "Kein");
    EXPECT_TRUE(list[0].Path.empty());

    hid->Add(0x1A86, 0xE008, "WCH: HID cable");
    hid->Add(0x1A86, 0xE008, "WCH: HID cable");
    hid->Add(0x0925, 0x1234, "Meter: M-3890D");
    hid->Add(0x04D8, 0x0004, "Other: product four");
    hid->Add(0x1B67, 0x000A, "Cable: ten");
    THIDInterface::EnumDevices(list);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[3].Caption, "Meter: M-3890D[3] = M-3890D USB");
    // A filter matches vendor and product: a device of another vendor with
    // a product id some cable also uses is not listed.
    hid->Add(0x1B67, 0x0004, "Cable: four");
    THIDInterface::EnumDevices(list, 0x1B67, 0x000A);
    ASSERT_EQ(list.size(), 3u) << "the Oak inclination sensor also comes as product 4";
    EXPECT_EQ(list[1].Caption, "Cable: ten");
    EXPECT_EQ(list[2].Caption, "Cable: four");
    THIDInterface::EnumDevices(list, 0x04D8, 0x000A);
    EXPECT_EQ(list.size(), 1u) << "only for that vendor";
    THIDInterface::EnumDevices(list, 0x1B67, 0x0004);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Caption, "Cable: four");
    THIDInterface::EnumDevices(list, 0x04D8, 0x0004);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Caption, "Other: product four");
    hid->Unplug(5);

    THID_DMM dmm;
    dmm.DetectDevice();
    dmm.Configured.VendorId = 0x1A86;
    dmm.Configured.ProductId = 0xE008;
    for (auto [occurrence, index] : {std::pair{1, 1}, {2, 2}, {3, 0}}) {
        dmm.Configured.Occurrence = uint16_t(occurrence);
        EXPECT_EQ(dmm.FindDeviceIndex(dmm.Configured), index) << occurrence;
    }
    // The occurrence goes to the settings file and the project.
    vk::test::TempDir dir;
    TIniFile ini(dir.file("HARDWARE.INI"));
    dmm.Configured.Occurrence = 2;
    dmm.SaveSettings(ini, "1.DMM");
    EXPECT_EQ(ini.ReadString("1.DMM", "DeviceIndex", ""), "0002");
    ini.WriteString("1.DMM", "DeviceIndex", "0003");
    dmm.LoadSettings(ini, "1.DMM");
    EXPECT_EQ(dmm.Configured.Occurrence, 3);
    TStream s;
    TWriter w(s);
    dmm.Configured.Occurrence = 2;
    dmm.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    THID_DMM back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.Configured.Occurrence, 2);
    EXPECT_EQ(back.Configured.VendorId, 0x1A86);
    EXPECT_EQ(back.Configured.ProductId, 0xE008);
}

TEST_F(HidFixture, ModelsChannelsAndStoredNames)
{
    THID_DMM dmm;
    EXPECT_EQ(dmm.Name, "Multimeter M-3890D USB");
    EXPECT_EQ(dmm.MeterPort().PinCount(), 5) << "three displays, overrange, error";
    dmm.Name = "VC830 (@USB via Voltcraft 120317)";
    dmm.SetModelCode(dmm.DecoderOfModel(dmm.Name));
    ASSERT_EQ(dmm.MeterPort().PinCount(), 3);
    EXPECT_EQ(dmm.MeterPort().Pins[0]->Name, "Kanal 1");
    EXPECT_EQ(dmm.MeterPort().Pins[1]->ShortName, "OL");
    EXPECT_EQ(dmm.MeterPort().Pins[2]->Name, "Error");
    EXPECT_EQ(dmm.MeterPort().GetInputValue(2), 5.0) << "no reading yet";

    dmm.Name = "Meter of tomorrow";
    TStream s;
    TWriter w(s);
    dmm.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    THID_DMM back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.Name, "Meter of tomorrow") << "an unknown model keeps its name";
    EXPECT_EQ(back.ModelCode, 0);
    EXPECT_EQ(back.MeterPort().PinCount(), 5);
}

TEST_F(HidFixture, VC820CableStreamGivesTheReading)
{
    hid->Add(0x1A86, 0xE008, "WCH: HID cable");
    auto dmm = Start("VC820 (@USB via Voltcraft 121598)", 0x1A86, 0xE008);
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"00 18 09 00 00 03 00 00 00"});
    THIDMultimeter& m = *dmm->Meter();
    // Some noise, then a frame in reports of up to 3 bytes, then an empty report.
    std::string noise(9, '\0');
    noise[1] = char(0xF0);
    hid->Queue(0, noise);
    for (const std::string& r : FormatA(HidMeterBytes("10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8")))
        hid->Queue(0, r);
    Drain(0);
    m.TimerTick();
    EXPECT_EQ(m.DisplayText(), "") << "the last report of a read waits for the next one";
    hid->Queue(0, noise);
    Drain(0);
    m.TimerTick();
    EXPECT_EQ(m.DisplayText(), " 01.23 mV");
    EXPECT_NEAR(double(dmm->MeterPort().GetInputValue(0)), 0.00123, 1e-12);
    m.TimerTick();
    EXPECT_EQ(dmm->MeterPort().GetInputValue(1), 0.0) << "valid: no error";
    // Silent for 20 polls: the values go to 0 and the error pin rises.
    for (int i = 0; i < 20; ++i)
        m.TimerTick();
    EXPECT_EQ(dmm->MeterPort().GetInputValue(0), 0.0);
    EXPECT_EQ(dmm->MeterPort().GetInputValue(1), 5.0);
    dmm->SimStop();
    EXPECT_EQ(hid->OpenCount(), 0);
}

// The set-up report each cable gets at the start of a run, byte for byte:
// report number 0, the bit rate as 32 bits little-endian, the cable's
// parameter byte.
TEST_F(HidFixture, EachCableGetsItsSetUpReport)
{
    const struct {
        const char* model;
        const char* feature;
    } cases[] = {
        {"VC920 (@USB via Voltcraft 121598)", "00 18 09 00 00 03 00 00 00"}, // 2328
        {"VC940 (@USB via Voltcraft 121598)", "00 18 09 00 00 03 00 00 00"},
        {"VC820 (@USB via Voltcraft 121598)", "00 18 09 00 00 03 00 00 00"},
        {"VC1008", "00 80 25 00 00 03 00 00 00"},                             // 9600
        {"UNI-T UT803", "00 00 4B 00 00 02"},                                 // 19200
        {"UNI-T UT803-V2", "00 00 4B 00 00 03"},
        {"VC830 (@USB via Voltcraft 120317)", "00 60 09 00 00 05 00 00 00"}, // 2400
        {"VC850 (@USB via Voltcraft 120317)", "00 60 09 00 00 05 00 00 00"},
        {"VC870 (@USB via Voltcraft 120317)", "00 80 25 00 00 08 00 00 00"}, // 9600
        {"UNI-T UT61E", "00 00 4B 00 00 02"},
    };
    hid->Add(0x1A86, 0xE008, "cable");
    for (const auto& c : cases) {
        auto dmm = Start(c.model, 0x1A86, 0xE008);
        EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{c.feature}) << c.model;
        dmm->SimStop();
    }
    // The M-3890D is no cable: it gets no set-up report.
    hid->Add(0x0925, 0x1234, "Meter: M-3890D");
    auto meter = Start("Multimeter M-3890D USB", 0x0925, 0x1234);
    EXPECT_TRUE(hid->TakeFeatures().empty());
    meter->SimStop();
}

// The VC 830 behind its cable: count-prefixed groups, the diode test's
// frame reads in volts as on the COM port.
TEST_F(HidFixture, VC830CableShowsTheDiodeTestInVolts)
{
    hid->Add(0x1A86, 0xE008, "cable");
    auto dmm = Start("VC830 (@USB via Voltcraft 120317)", 0x1A86, 0xE008);
    THIDMultimeter& m = *dmm->Meter();
    hid->Queue(0, HidMeterBytes("F7 2B 30 35 34 33 20 31 00"));
    hid->Queue(0, HidMeterBytes("F7 01 80 04 00 00 0D 0A 00"));
    Drain(0);
    m.TimerTick();
    EXPECT_EQ(m.DisplayText(), " 0.543 V");
    EXPECT_DOUBLE_EQ(double(dmm->MeterPort().GetInputValue(0)), 0.543);
    EXPECT_EQ(dmm->MeterPort().GetInputValue(1), 0.0) << "no overrange";
    m.TimerTick();
    EXPECT_EQ(dmm->MeterPort().GetInputValue(2), 0.0) << "valid: no error";
    dmm->SimStop();
}

TEST_F(HidFixture, CountPrefixedFormatsAndTheUT61ERetry)
{
    hid->Add(0x1A86, 0xE008, "cable");
    auto dmm = Start("UNI-T UT61E", 0x1A86, 0xE008);
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"00 00 4B 00 00 02"});
    THIDMultimeter& m = *dmm->Meter();
    // The start's own request is the first of the 30 polls.
    for (int i = 0; i < 28; ++i)
        m.TimerTick();
    EXPECT_TRUE(hid->TakeFeatures().empty());
    m.TimerTick();
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"00 00 4B 00 00 03"}) << "6 s silent: the other mode";
    for (int i = 0; i < 30; ++i)
        m.TimerTick();
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"00 00 4B 00 00 02"});
    dmm->SimStop();

    // Format B with masking: count bytes F1..F7 become 31..37, so the low
    // nibble still counts; a packet of the wrong length is not decoded.
    hid->Add(0x1A86, 0xE009, "cable 2");
    auto ut = Start("UNI-T UT803", 0x1A86, 0xE009);
    THIDMultimeter& u = *ut->Meter();
    hid->Queue(1, HidMeterBytes("F3 31 32 33 00 F2 34 35 00 00 00"));
    Drain(1);
    u.TimerTick();
    EXPECT_EQ(static_cast<THIDCableMeter&>(u).ReportText, "12345") << "no CR LF yet";
    ut->SimStop();
}

TEST_F(HidFixture, M3890DPacketDecodes)
{
    hid->Add(0x0925, 0x1234, "Meter: M-3890D");
    auto dmm = Start("Multimeter M-3890D USB", 0x0925, 0x1234);
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{"00 41 41"}) << "the request at start";
    THIDMultimeter& m = *dmm->Meter();
    // Display 1 "1.234" (both point bits), display 2 "56.78" (bit 46),
    // display 3 "-987.6" (sign and bit 87), mode 1: volts.
    const std::string first = HidMeterBytes("00 06 00 12 34 04 01 56 78");
    const std::string second = HidMeterBytes("00 03 00 98 76 00 00 00 FA");
    hid->Queue(0, second); // a lone report ending FA is no packet
    Drain(0);
    m.TimerTick();
    EXPECT_FALSE(m.Valid);
    hid->Queue(0, first);
    hid->Queue(0, second);
    Drain(0);
    m.TimerTick();
    ASSERT_TRUE(m.Valid);
    EXPECT_EQ(m.DisplayText(), "1.234 V");
    EXPECT_DOUBLE_EQ(double(m.GetValue(1)), 1.234);
    EXPECT_DOUBLE_EQ(double(m.GetValue(2)), 56.78);
    EXPECT_DOUBLE_EQ(double(m.GetValue(3)), -987.6);
    EXPECT_EQ(m.GetValue(4), 0.0);
    EXPECT_EQ(m.GetValue(5), 0.0) << "beyond the channels";
    // A digit nibble of 15 ("?") is an overrange; mode 246 gives "db" on display 2.
    hid->Queue(0, HidMeterBytes("00 06 00 1F 34 04 F6 56 78"));
    hid->Queue(0, second);
    Drain(0);
    m.TimerTick();
    EXPECT_EQ(m.GetValue(4), 5.0);
    EXPECT_DOUBLE_EQ(double(m.GetValue(2)), 56.78) << "\"db\" leaves the factor at 1";
    dmm->SimStop();
}

// The requests go out on the device's writer: a request the device holds
// leaves the poll free, and a request that failed makes the reading invalid
// at the next poll.
TEST_F(HidFixture, M3890DRequestsLeaveThePollFreeWhileTheDeviceHoldsOne)
{
    hid->Add(0x0925, 0x1234, "Meter: M-3890D");
    auto dmm = Start("Multimeter M-3890D USB", 0x0925, 0x1234);
    THIDMultimeter& m = *dmm->Meter();
    hid->Queue(0, HidMeterBytes("00 06 00 12 34 04 01 56 78"));
    hid->Queue(0, HidMeterBytes("00 03 00 98 76 00 00 00 FA"));
    Drain(0);
    hid->TakeWrites();
    hid->HoldWrites(true);
    for (int i = 0; i < 3; ++i)
        m.TimerTick();
    ASSERT_TRUE(hid->WriteHeld(5000));
    EXPECT_EQ(hid->WritesWaiting(), 1) << "the polls went on while the device held a request";
    EXPECT_TRUE(m.Valid) << "the reports read meanwhile are decoded";
    hid->HoldWrites(false);
    EXPECT_EQ(hid->TakeWrites().size(), 3u);
    hid->Unplug(0);
    m.TimerTick();
    ASSERT_TRUE(dmm->Writer.WaitIdle(5000));
    m.TimerTick();
    EXPECT_FALSE(m.Valid) << "the request that failed";
    dmm->SimStop();
}

// The meter stays plugged in (every request is taken) but answers no more:
// its last reading holds for the watchdog time of 20 polls, then the
// values go to 0 and the error pin rises; the next answer clears it.
TEST_F(HidFixture, M3890DThatStopsAnsweringRaisesTheErrorPin)
{
    hid->Add(0x0925, 0x1234, "Meter: M-3890D");
    auto dmm = Start("Multimeter M-3890D USB", 0x0925, 0x1234);
    THIDMultimeter& m = *dmm->Meter();
    const int error = dmm->MeterPort().PinCount() - 1;
    const std::string first = HidMeterBytes("00 06 00 12 34 04 01 56 78");
    const std::string second = HidMeterBytes("00 03 00 98 76 00 00 00 FA");
    hid->Queue(0, first);
    hid->Queue(0, second);
    Drain(0);
    m.TimerTick();
    ASSERT_TRUE(m.Valid);
    EXPECT_EQ(dmm->MeterPort().GetInputValue(error), 0.0);
    hid->TakeWrites();
    for (int i = 0; i < 20; ++i)
        m.TimerTick();
    EXPECT_EQ(hid->TakeWrites().size(), 20u) << "the meter takes every request";
    EXPECT_EQ(dmm->MeterPort().GetInputValue(error), 0.0) << "within the watchdog time";
    EXPECT_DOUBLE_EQ(double(dmm->MeterPort().GetInputValue(0)), 1.234);
    m.TimerTick();
    EXPECT_FALSE(m.Valid);
    EXPECT_EQ(dmm->MeterPort().GetInputValue(error), 5.0);
    for (int pin = 0; pin < 4; ++pin)
        EXPECT_EQ(dmm->MeterPort().GetInputValue(pin), 0.0) << pin;
    // It answers again.
    hid->Queue(0, first);
    hid->Queue(0, second);
    Drain(0);
    m.TimerTick();
    EXPECT_TRUE(m.Valid);
    EXPECT_EQ(dmm->MeterPort().GetInputValue(error), 0.0);
    EXPECT_DOUBLE_EQ(double(dmm->MeterPort().GetInputValue(0)), 1.234);
    dmm->SimStop();
}

TEST_F(HidFixture, UnpluggedDeviceGivesTheErrorAndTheReaderStops)
{
    hid->Add(0x1A86, 0xE008, "cable");
    auto dmm = Start("VC820 (@USB via Voltcraft 121598)", 0x1A86, 0xE008);
    THIDMultimeter& m = *dmm->Meter();
    for (const std::string& r : FormatA(HidMeterBytes("10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8 00 00 00 00")))
        hid->Queue(0, r);
    Drain(0);
    m.TimerTick();
    m.TimerTick();
    EXPECT_EQ(dmm->MeterPort().GetInputValue(1), 0.0);
    hid->Unplug(0);
    for (int i = 0; i < 200 && !m.DeviceLost(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(m.DeviceLost());
    for (int i = 0; i < 21; ++i)
        m.TimerTick();
    EXPECT_EQ(dmm->MeterPort().GetInputValue(1), 5.0);
    dmm->SimStop();

    // Without the device nothing opens and the error pin stays up.
    auto absent = Start("VC820 (@USB via Voltcraft 121598)", 0x1A86, 0xE008, 2);
    EXPECT_EQ(absent->Handle(), THIDInterface::kInvalidHandle);
    absent->Meter()->TimerTick();
    EXPECT_EQ(absent->MeterPort().GetInputValue(1), 5.0);
    absent->SimStop();
}

TEST_F(HidFixture, VC1008TextSettlesAfterARangeChangeAndShowsOverloadLate)
{
    hid->Add(0x1A86, 0xE008, "cable");
    auto dmm = Start("VC1008", 0x1A86, 0xE008);
    EXPECT_EQ(hid->TakeFeatures(), std::vector<std::string>{"00 80 25 00 00 03 00 00 00"});
    EXPECT_EQ(hid->TakeWrites(), std::vector<std::string>{"00 02 5A 00 00 00 00 00 00"});
    auto& m = static_cast<TVC1008&>(*dmm->Meter());
    // Number at position 21, unit at 27, "Z" ends the packet.
    auto packet = [&](const std::string& number, const std::string& unit) {
        m.Data = std::string(20, ' ') + number + unit + "Z";
        m.Decode();
    };
    packet("12.345", "mV ");
    EXPECT_EQ(m.DisplayText(), "") << "a new point position waits";
    for (int i = 0; i < 5; ++i)
        packet("12.345", "mV ");
    EXPECT_EQ(m.DisplayText(), "");
    packet("12.345", "u? ");
    EXPECT_EQ(m.DisplayText(), "12.345 µOhm ") << "the seventh packet is the first shown";
    EXPECT_NEAR(double(m.GetValue(1)), 12.345e-6, 1e-15);
    for (int i = 0; i < 3; ++i)
        packet("  .0L ", "mV ");
    EXPECT_EQ(m.DisplayText(), "12.345 µOhm ") << "three overload packets are held back";
    dmm->SimStop();
}
