// The system FTDI backend on a simulated USB bus: which devices its list
// shows (every chip of the maker's vendor id, the ELV modules under product
// ids of their own among them), how it opens them, and how long a write or a
// request made from a step may wait for a stalled chip.
#include "FtdiUsbSim.h"
#include "hardware/usb/UsbSimSupport.h"
#include "hardware/usb/io_ELV_FTDI.h"
#include "platform/Clock.h"

#include "hardware/framework/HwTestEnv.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <chrono>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// The ELV modules' own product ids, as the kernel's serial driver lists them.
constexpr uint16_t kCsi8 = 0xE0F0, kUio88 = 0xFB5F, kUad8 = 0xF068, kUda7 = 0xF069;

// A bus with a hub, a mouse, a module on the maker's default id and the
// four ELV modules on theirs.
std::unique_ptr<TSimFtdiUsb> Bus()
{
    auto usb = std::make_unique<TSimFtdiUsb>();
    usb->Add(0x1D6B, 0x0002, "xHCI Host Controller", "0000:00:14.0");
    usb->Add(kFtdiVendorId, 0x6001, "TCTEC USB RELAY", "A1");
    usb->Add(0x046D, 0xC077, "USB Optical Mouse", "");
    usb->Add(kFtdiVendorId, kCsi8, "ELV CSI 8", "C1");
    usb->Add(kFtdiVendorId, kUio88, "ELV USB-I/O-Interface", "U1");
    usb->Add(kFtdiVendorId, kUad8, "ELV USB-AD-Wandler", "D1");
    usb->Add(kFtdiVendorId, kUda7, "ELV USB-DA-Wandler", "E1");
    return usb;
}

} // namespace

TEST(FtdiBackend, ListsEveryChipOfTheMakersVendorIdWhateverItsProductIdAndOpensIt)
{
    auto usb = Bus();
    TSimFtdiUsb& bus = *usb;
    auto backend = MakeFtdiBackend(std::move(usb));
    std::vector<TFtdiDeviceEntry> list;
    ASSERT_EQ(backend->List(list), kFtOk);
    std::vector<std::string> names;
    for (const TFtdiDeviceEntry& e : list)
        names.push_back(e.Description + "/" + e.Serial);
    EXPECT_EQ(names, (std::vector<std::string>{"TCTEC USB RELAY/A1", "ELV CSI 8/C1", "ELV USB-I/O-Interface/U1",
                                               "ELV USB-AD-Wandler/D1", "ELV USB-DA-Wandler/E1"}));

    // A place in that list and a serial number open the chip behind them.
    struct Case {
        int place;
        const char* serial;
        size_t device; // on the bus
    } const cases[] = {{1, nullptr, 3}, {-1, "U1", 4}, {3, nullptr, 5}, {-1, "E1", 6}, {0, nullptr, 1}};
    for (const Case& c : cases) {
        uint32_t h = 0;
        const int st = c.serial ? backend->OpenBySerial(c.serial, h) : backend->OpenByIndex(c.place, h);
        ASSERT_EQ(st, kFtOk) << c.device;
        EXPECT_NE(h, 0u);
        EXPECT_EQ(bus.Devices[c.device]->Opens, 1) << c.device;
        EXPECT_EQ(backend->Close(h), kFtOk);
        EXPECT_EQ(bus.Devices[c.device]->Closes, 1) << c.device;
    }
    uint32_t h = 0;
    EXPECT_EQ(backend->OpenByIndex(5, h), kFtDeviceNotFound) << "the mouse is no chip";
    EXPECT_EQ(backend->OpenBySerial("", h), kFtDeviceNotFound);
    EXPECT_EQ(bus.Devices[0]->Opens + bus.Devices[2]->Opens, 0);

    // A chip whose strings the user may not read is listed without them and
    // keeps the others' places.
    bus.Devices[3]->Readable = false;
    ASSERT_EQ(backend->List(list), kFtOk);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].Description, "");
    EXPECT_EQ(list[2].Serial, "U1");
}

TEST(FtdiBackend, WritesAndRequestsWaitNoLongerThanAStepMay)
{
    auto usb = Bus();
    TSimUsbDevice& chip = *usb->Devices[1];
    auto backend = MakeFtdiBackend(std::move(usb));
    uint32_t h = 0;
    ASSERT_EQ(backend->OpenBySerial("A1", h), kFtOk);
    const uint8_t frame[3] = {0x02, 'I', 0x03};
    uint32_t written = 0;
    // Before any time-out is set, and with the drivers' own: the UIO88's 0
    // (none of its own), the CSI 8's 100 ms, the TOP16's 150 ms, and a short one.
    constexpr uint32_t kNoneSet = ~0u;
    for (uint32_t asked : {kNoneSet, 0u, 100u, 150u, 5u}) {
        SCOPED_TRACE(asked == kNoneSet ? std::string("no time-out set") : "write time-out " + std::to_string(asked));
        if (asked != kNoneSet)
            ASSERT_EQ(backend->SetTimeouts(h, 1, asked), kFtOk);
        ASSERT_EQ(backend->Write(h, frame, sizeof frame, written), kFtOk);
        EXPECT_EQ(written, 3u);
        ASSERT_EQ(backend->Purge(h, kFtPurgeRx | kFtPurgeTx), kFtOk);
        ASSERT_EQ(backend->SetBitMode(h, 0xFF, kFtBitModeAsyncBitbang), kFtOk);
        ASSERT_EQ(backend->ResetDevice(h), kFtOk);
        ASSERT_EQ(backend->SetBaudRate(h, 9600), kFtOk);
        const std::vector<int> timeouts = chip.Timeouts();
        ASSERT_EQ(timeouts.size(), 6u);
        for (int t : timeouts) {
            EXPECT_GT(t, 0);
            EXPECT_LE(t, 20) << "a stalled chip would hold the step";
        }
        if (asked == 5u)
            EXPECT_EQ(timeouts[0], 5) << "a shorter time-out is kept";
        chip.ClearTimeouts();
    }
    EXPECT_EQ(backend->Close(h), kFtOk);
}

TEST(FtdiBackend, AnElvModuleUnderItsOwnProductIdIsListedOnItsPageAndRunsWithTheDriver)
{
    HwTestEnv env;
    env.CollectMessages();
    FakeClock clock;
    ScopedClock scoped(clock);
    auto usb = Bus();
    std::shared_ptr<TSimUsbDevice> uio = usb->Devices[4];
    uio->Responder = [](TSimUsbDevice& d, const std::string& f) {
        if (f == std::string("\x02I\x03", 3))
            d.Answer(std::string("\x02\x49\x05\x13\x03", 5));
    };
    SetFtdiBackend(MakeFtdiBackend(std::move(usb)));
    {
        TUIO88 u;
        for (auto& p : u.Ports)
            p->OnWait = [&clock] { clock.AdvanceMs(1); };
        {
            usbsim::TPage page(u);
            QComboBox* devices = page.Combo("DeviceChoice");
            ASSERT_NE(devices, nullptr);
            ASSERT_EQ(devices->count(), 2);
            EXPECT_EQ(devices->itemText(1).toStdString(), "ELV - UIO88 #1");
            devices->setCurrentIndex(1);
            page.Ok();
        }
        EXPECT_EQ(u.BaseAddress, 1);
        EXPECT_EQ(u.PreferredSerialNo, "U1");
        u.SimStart();
        ASSERT_TRUE(u.Running);
        EXPECT_EQ(uio->Opens, 1);
        // The inputs it answers reach the pins (its reader thread hands them over).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (u.GetInputValue(0) < 2.5L && std::chrono::steady_clock::now() < end) {
            clock.AdvanceMs(1);
            u.MachEsJetzt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(u.GetInputValue(0), 5);
        EXPECT_EQ(u.GetInputValue(2), 0);
        EXPECT_NE(uio->Sent().find(std::string("\x02I\x03", 3)), std::string::npos);
        u.SimStop();
        EXPECT_EQ(uio->Closes, 1);
    }
    SetFtdiBackend(nullptr);
    EXPECT_TRUE(env.messages.empty()) << env.messages.front();
}
