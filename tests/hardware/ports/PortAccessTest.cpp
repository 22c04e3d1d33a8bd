// Port access: the permission map of the port-access driver, the port
// routines with and without the port library, and the parallel port against
// the simulated port library, loaded through the same file-name logic as in a
// real run.
#include "hardware/ports/LPTInterface.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/PortIO.h"
#include "hardware/framework/VendorLib.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/Filer.h"
#include "hardware/ports/PortSimBus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vk;

namespace {

// Each test starts with no library found, no port permission and a fresh driver.
class PortAccess : public test::PortDriverTest {
protected:
    void SetUp() override
    {
        PortDriverTest::SetUp();
        UseFolder("/nonexistent");
    }
    void UseFolder(const std::string& folder) { SetProgramFolder(folder); }
    std::vector<std::string>& messages = env.messages;
};

const std::string kSimFolder = VK_BINARY_DIR "/vendor-sim";

} // namespace

TEST(PortDriverMap, SetPortAccessReadsAndWritesEachMapByteOnce)
{
    struct Case {
        uint16_t first, last;
        std::vector<int> bytes;
        std::vector<uint8_t> after;
    } cases[] = {
        {0x378, 0x37A, {0x6F}, {0xF8}},
        {0x3F6, 0x3F9, {0x7E, 0x7F}, {0x3F, 0xFC}},
        {0x300, 0x30F, {0x60, 0x61}, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        TNT40 drv;
        auto dev = std::make_unique<test::TMapOnlyDevice>();
        test::TMapOnlyDevice* rec = dev.get();
        drv.SetDevice(std::move(dev));
        ASSERT_EQ(drv.OpenDevice(), 0);
        EXPECT_EQ(drv.SetPortAccess(c.first, c.last, true), 0);
        std::vector<test::TMapOnlyDevice::Call> expected;
        ASSERT_EQ(rec->calls.size(), c.bytes.size() * 2) << std::hex << c.first;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(rec->calls[2 * i].code, 0xF1002448u);
            EXPECT_EQ(rec->calls[2 * i].index, c.bytes[i]);
            EXPECT_EQ(rec->calls[2 * i + 1].code, 0xF1002444u);
            EXPECT_EQ(rec->calls[2 * i + 1].index, c.bytes[i]);
            EXPECT_EQ(rec->map[size_t(c.bytes[i])], c.after[i]);
        }
        // Revoking closes the same bits again and touches nothing else.
        EXPECT_EQ(drv.SetPortAccess(c.first, c.last, false), 0);
        for (int b : c.bytes)
            EXPECT_EQ(rec->map[size_t(b)], 0xFF);
    }
}

TEST(PortDriverMap, EmptyRangeAndClosedDevice)
{
    TNT40 drv;
    auto dev = std::make_unique<test::TMapOnlyDevice>();
    test::TMapOnlyDevice* rec = dev.get();
    drv.SetDevice(std::move(dev));
    EXPECT_EQ(drv.SetPortAccess(0x378, 0x37A, true), TNT40::kDeviceNotOpen);
    EXPECT_EQ(drv.ActivateMap(), 9997);
    drv.OpenDevice();
    EXPECT_EQ(drv.SetPortAccess(0x37A, 0x378, true), 0);
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(drv.ActivateMap(), 0);
    EXPECT_EQ(rec->calls.back().code, 0xF1002480u);

    // The service calls succeed without a service to manage.
    EXPECT_EQ(drv.OpenSCM(), 0);
    EXPECT_EQ(drv.RemoveDriver(), 0);
    EXPECT_EQ(drv.InstallDriver(), 0);
    EXPECT_EQ(drv.StartDriver(), 0);
    EXPECT_EQ(drv.CloseSCM(), 0);
    EXPECT_EQ(drv.DriverPath.substr(drv.DriverPath.size() - 11), "/gwiopm.sys");
    EXPECT_EQ(drv.StartDriver(), TNT40::kNoServiceManager);
}

TEST_F(PortAccess, WithoutAnyAccessReadsGiveThreeAndOneMessagePerRun)
{
    EXPECT_EQ(ReadPortByte(0x379), 3);
    EXPECT_EQ(ReadPortWord(0x300), 3);
    WritePortByte(0x378, 0xFF); // dropped

    TLPTInterface a, b;
    a.Name = "LPT first";
    a.BaseAddress = 0x378;
    b.BaseAddress = 0x278;
    a.CopyAddressToPorts();
    b.CopyAddressToPorts();
    for (int run = 0; run < 2; ++run) {
        messages.clear();
        a.SimStart();
        b.SimStart();
        EXPECT_FALSE(a.DirectIO);
        ASSERT_EQ(messages.size(), 1u) << "run " << run;
        EXPECT_EQ(messages[0], "LPT first: Port access failed!");
        // The run goes on: steps do nothing harmful, inputs read the idle value.
        a.MachEsJetzt();
        EXPECT_EQ(a.GetInputValue(4), 5.0L); // BUSY from status 3: bit 7 clear
        a.SimStop();
        b.SimStop();
    }

    // A port at base 0 takes no port action at all.
    messages.clear();
    TLPTInterface idle;
    idle.SimStart();
    idle.SimStop();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(PortLibraryLoaded);
}

TEST_F(PortAccess, KolterCardsAlsoOpenTheMakersHelpPage)
{
    std::vector<std::string> urls;
    HardwareHooks().OpenUrl = [&](const std::string& u) { urls.push_back(u); };
    KolterPortHelpUrl = "https://example.invalid/port-access";
    struct TCard : TKolterPortInterface {
        int RequestPortAccess() override
        {
            return PortDriver().SetPortAccess(uint16_t(BaseAddress), uint16_t(BaseAddress + 3), true);
        }
    } card;
    card.BaseAddress = 0x300;
    card.SimStart();
    card.SimStop();
    KolterPortHelpUrl.clear();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(urls, std::vector<std::string>{"https://example.invalid/port-access"});
}

TEST_F(PortAccess, LibraryFileNamesFollowTheProgramFolder)
{
    EXPECT_EQ(VendorLibraryFileName("TVicPort.dll"), "TVicPort.so");
    EXPECT_EQ(VendorLibraryFileName("K8055D.DLL"), "K8055D.so");
    EXPECT_EQ(LoadVendorLibrary("../TVicPort.dll"), nullptr);
    EXPECT_FALSE(LoadPortLibrary());
    UseFolder(kSimFolder);
    ASSERT_TRUE(LoadPortLibrary());
    EXPECT_EQ(PortLibraryName(), "TVicPort");
}

TEST_F(PortAccess, ParallelPortDataControlAndStatusThroughTheLibrary)
{
    UseFolder(kSimFolder);
    ASSERT_TRUE(LoadPortLibrary());
    test::TPortSim sim(PortLibraryHandle());
    sim.Reset();
    sim.AddParallelPort(0x378);
    sim.SetRegister(0x37A, 0xE5);

    TLPTInterface lpt;
    lpt.BaseAddress = 0x378;
    lpt.CopyAddressToPorts();
    lpt.SimStart();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(sim.OpenCount(), 1);

    // D0 and D7 high, AF, IT and SLI low.
    for (int i = 0; i < 11; ++i)
        lpt.SetValue(i, (i == 0 || i == 7) ? 5.0L : 0.0L);
    sim.ClearTrace();
    lpt.MachEsJetzt();
    EXPECT_EQ(sim.Writes(), (std::vector<std::string>{"W 378=81", "W 37A=EA"}));

    // AF high clears bit 1, IT high sets bit 2, SLI high clears bit 3.
    lpt.SetValue(8, 5);
    lpt.SetValue(9, 5);
    lpt.SetValue(10, 5);
    sim.ClearTrace();
    lpt.MachEsJetzt();
    EXPECT_EQ(sim.Writes(), (std::vector<std::string>{"W 378=81", "W 37A=E4"}));

    // Status lines: merged inputs are ERR, SLT, PE, ACK, BSY.
    struct Case {
        uint8_t status;
        Extended err, slt, pe, ack, bsy;
    } cases[] = {{0x78, 5, 5, 5, 5, 5}, {0x80, 0, 0, 0, 0, 0}, {0x08, 5, 0, 0, 0, 5}, {0x40, 0, 0, 0, 5, 5}};
    for (const Case& c : cases) {
        sim.SetInput(0x379, c.status);
        lpt.MachEsJetzt();
        EXPECT_EQ(lpt.GetInputValue(0), c.err) << int(c.status);
        EXPECT_EQ(lpt.GetInputValue(1), c.slt) << int(c.status);
        EXPECT_EQ(lpt.GetInputValue(2), c.pe) << int(c.status);
        EXPECT_EQ(lpt.GetInputValue(3), c.ack) << int(c.status);
        EXPECT_EQ(lpt.GetInputValue(4), c.bsy) << int(c.status);
    }

    lpt.SimStop();
    EXPECT_EQ(sim.IsOpen(), 0);

    // Below 255 a step touches no port and the pins keep their values.
    lpt.BaseAddress = 0xFE;
    lpt.CopyAddressToPorts();
    lpt.SetInputUsed(3, true); // wired pins keep their value at the start
    lpt.SimStart();
    sim.ClearTrace();
    sim.SetInput(0x379, 0x80);
    lpt.MachEsJetzt();
    EXPECT_EQ(sim.TraceCount(), 0);
    EXPECT_EQ(lpt.GetInputValue(3), 5.0L);
    lpt.SimStop();
}

TEST_F(PortAccess, SecondLibraryServesWhenTheFirstIsMissing)
{
    UseFolder(kSimFolder + "/klib");
    ASSERT_TRUE(LoadPortLibrary());
    EXPECT_EQ(PortLibraryName(), "KlibDrv");
    test::TPortSim sim(PortLibraryHandle());
    sim.Reset();
    sim.AddParallelPort(0x278);
    EXPECT_EQ(ReadPortByte(0x279), 3); // its device is not open yet

    TLPTInterface lpt;
    lpt.BaseAddress = 0x278;
    lpt.CopyAddressToPorts();
    lpt.SimStart();
    lpt.SetValue(3, 5);
    sim.SetInput(0x279, 0x10);
    lpt.MachEsJetzt();
    EXPECT_EQ(sim.GetRegister(0x278), 0x08);
    EXPECT_EQ(lpt.GetInputValue(1), 5.0L); // SELECT
    WritePortWord(0x300, 0xBEEF);
    EXPECT_EQ(ReadPortWord(0x300), 0xBEEF);
    lpt.SimStop();
    EXPECT_EQ(sim.IsOpen(), 0);
}

TEST_F(PortAccess, InterfaceAttributesAndStoredStrobePin)
{
    TLPTInterface lpt;
    EXPECT_EQ(lpt.Name, "LPT-Port");
    EXPECT_TRUE(lpt.Legacy);
    EXPECT_EQ(lpt.HelpContext, 18750);
    EXPECT_EQ(lpt.OutputPinCount, 11);
    EXPECT_EQ(lpt.Praefix(), "LPT");
    EXPECT_EQ(lpt.OutputPinName(0), "Pin 2  - DATA 0");
    EXPECT_EQ(lpt.OutputPinName(7), "Pin 9  - DATA 7");
    EXPECT_EQ(lpt.InputPinShortName(4), "BSY");

    for (auto [base, line] : {std::pair{0x378, "LPT-Port: LPT 1"}, {0x278, "LPT-Port: LPT 2"},
                              {0x10, "LPT-Port: keine"}}) {
        lpt.BaseAddress = base;
        lpt.BuildInfoLines();
        ASSERT_EQ(lpt.InfoLines.size(), 1u);
        EXPECT_EQ(lpt.InfoLines[0], line);
    }
    lpt.BaseAddress = 0x3BC;
    lpt.BuildInfoLines();
    EXPECT_TRUE(lpt.InfoLines.empty());

    // An older record whose output port still holds a strobe pin.
    lpt.Ports[0]->AddPin("Pin 1  - STROBE", "STR", 0, 5, false);
    lpt.Ports[0]->SetInputPort(false);
    TStream s;
    TWriter w(s);
    lpt.writeToStream(s, w);
    TLPTInterface back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.Ports[0]->PinCount(), 11);
    EXPECT_EQ(back.InputCount(), 5);
    EXPECT_EQ(back.OutputPinCount, 11);
    EXPECT_EQ(back.OutputPinShortName(10), "SLI");
}

namespace {

// A driver that opens: the ports its map opens become directly reachable,
// and IN/OUT land in a register file of its own.
class TGrantingDevice : public test::TMapOnlyDevice {
public:
    int Control(uint32_t code, const int32_t in[3], int32_t out[3]) override
    {
        int r = test::TMapOnlyDevice::Control(code, in, out);
        if (code == TNT40::ControlCode(TNT40::kActivateMap))
            active = map;
        return r;
    }
    bool Granted(uint16_t port) const override { return !((active[port >> 3] >> (port & 7)) & 1); }
    uint8_t In8(uint16_t port) override { return reg[port]; }
    void Out8(uint16_t port, uint8_t v) override { reg[port] = v; }
    std::vector<uint8_t> active = std::vector<uint8_t>(8192, 0xFF);
    std::vector<uint8_t> reg = std::vector<uint8_t>(65536, 0);
};

} // namespace

TEST_F(PortAccess, GrantedRangeGoesDirectAndOnlyForThatRange)
{
    auto dev = std::make_unique<TGrantingDevice>();
    TGrantingDevice* d = dev.get();
    PortDriver().SetDevice(std::move(dev));
    UseFolder(kSimFolder); // a library is there, but not needed

    TLPTInterface lpt;
    lpt.BaseAddress = 0x378;
    lpt.CopyAddressToPorts();
    lpt.SimStart();
    EXPECT_TRUE(lpt.DirectIO);
    EXPECT_FALSE(PortLibraryLoaded);
    EXPECT_TRUE(messages.empty());

    // An interface without port I/O started afterwards changes nothing for the card.
    TIOInterface plain;
    plain.SimStart();
    lpt.SetValue(0, 5);
    d->reg[0x379] = 0x80;
    lpt.MachEsJetzt();
    EXPECT_EQ(d->reg[0x378], 0x01);
    EXPECT_EQ(lpt.GetInputValue(4), 0.0L); // BUSY
    // Ports outside the granted range never go direct.
    EXPECT_EQ(ReadPortByte(0x380), 3);
    WritePortByte(0x380, 0x55);
    EXPECT_EQ(d->reg[0x380], 0);
    plain.SimStop();
    lpt.SimStop();
}

TEST_F(PortAccess, EachPortLibraryLoadsOnlyWithTheEntriesTheRoutinesCall)
{
    struct Case {
        std::string folder;
        const char* loadedName; // empty: none loads
        std::vector<std::string> errorParts;
    } const cases[] = {
        {kSimFolder, "TVicPort", {}},
        {kSimFolder + "/klib", "KlibDrv", {}},
        // The first library lacks a word write and the second is not there.
        {kSimFolder + "/tvicport-incomplete", "", {"TVicPort.so lacks WritePortW", "KlibDrv.so not found"}},
        {"/nonexistent", "", {"TVicPort.so not found", "KlibDrv.so not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        UnloadPortDLL();
        UseFolder(c.folder);
        const bool expectLoaded = *c.loadedName != 0;
        EXPECT_EQ(LoadPortLibrary(), expectLoaded);
        EXPECT_EQ(PortLibraryLoaded, expectLoaded);
        EXPECT_EQ(PortLibraryName(), c.loadedName);
        EXPECT_EQ(PortLibraryHandle() != nullptr, expectLoaded);
        for (const std::string& part : c.errorParts)
            EXPECT_NE(PortLibraryError().find(part), std::string::npos) << PortLibraryError();
        if (expectLoaded) {
            EXPECT_TRUE(PortLibraryError().empty());
            continue;
        }
        // No routine reaches a refused library: reads give 3, the run is told once.
        EXPECT_EQ(ReadPortByte(0x378), 3);
        EXPECT_EQ(ReadPortWord(0x378), 3);
        WritePortWord(0x378, 0x1234);
        messages.clear();
        TLPTInterface lpt;
        lpt.Name = "LPT";
        lpt.BaseAddress = 0x378;
        lpt.CopyAddressToPorts();
        lpt.SimStart();
        EXPECT_EQ(messages, std::vector<std::string>{"LPT: Port access failed!"});
        lpt.SimStop();
    }
    UnloadPortDLL();
    EXPECT_FALSE(PortLibraryLoaded);
    EXPECT_EQ(PortLibraryHandle(), nullptr);
}

TEST_F(PortAccess, ProgramEndClosesTheSecondLibrarysDeviceBeforeFreeingIt)
{
    UseFolder(kSimFolder + "/klib");
    ASSERT_TRUE(LoadPortLibrary());
    // A reference of the test's own keeps the simulation readable after the unload.
    void* own = dlopen((kSimFolder + "/klib/KlibDrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(own, nullptr);
    test::TPortSim sim(own);
    sim.Reset();
    TLPTInterface lpt;
    lpt.BaseAddress = 0x278;
    lpt.CopyAddressToPorts();
    lpt.SimStart();
    ASSERT_EQ(sim.IsOpen(), 1);

    UnloadVendorLibraries();
    EXPECT_EQ(sim.IsOpen(), 0);
    EXPECT_FALSE(PortLibraryLoaded);
    EXPECT_EQ(ReadPortByte(0x279), 3);
    dlclose(own);
}
