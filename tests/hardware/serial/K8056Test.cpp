// The K8056 relay card on a COM port: its command frames as a device on a
// pseudo-terminal receives them, the address rules and the record.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_Velleman_K8056_Relaiskarte.h"
#include "hardware/serial/SerialRegister.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include "hardware/framework/HwTestEnv.h"

#include <gtest/gtest.h>

#include <QSpinBox>

#include <chrono>

using namespace vk;
using namespace vk::test;

namespace {

// No fake clock here: the card's pauses are timed in real time. COM 5 leads to the
// pseudo-terminal.
class K8056Line : public ::testing::Test {
protected:
    K8056Line() { map.Map(5, dev.SlavePath()); }

    // The bytes the card got since the last call.
    std::string Fresh(size_t expected)
    {
        // Waits for the expected new bytes, then pumps 20 more so that any extra bytes also arrive
        // and show up in the result.
        dev.WaitReceived(seen_ + expected, 2000);
        PumpFor(20);
        // seen_ moves to the end, so the next call returns only later bytes.
        std::string all = dev.Received();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    // Relays on (1..8) as the circuit sets them, the others off.
    static void SetRelays(TK8056& k, std::initializer_list<int> on)
    {
        // All eight go to 0 first, so relays of an earlier case do not stay on.
        for (int i = 0; i < 8; ++i)
            k.SetValue(i, 0);
        // Relay numbers are 1-based, so relay r is pin r-1, and 5 switches it on.
        for (int r : on)
            k.SetValue(r - 1, 5);
    }

    HwTestEnv env;
    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;
    size_t seen_ = 0;
};

} // namespace

TEST_F(K8056Line, FramesCarryAddressReversedRelayByteAndChecksum)
{
    TK8056 k;
    k.SetComNumber(5);
    k.SimStart();
    ASSERT_EQ(k.Ports[0]->BaseAddress, 5);
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 2400u);

    // All off on the first step after the program starts: the remembered
    // pattern is already all off, nothing goes out.
    k.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");

    // Frame: 13, address, 66, the relay byte with relay 1 as bit 7 (1 gives 128, 8 gives 1), then
    // a checksum. For address 1: 13+1+66+128 = 208, and 256-208 = 48. For 255: 589 mod 256 = 77,
    // and 256-77 = 179.
    struct Case {
        int address;
        std::initializer_list<int> relays;
        std::string frame;
    } const cases[] = {
        {1, {1}, Bytes({13, 1, 66, 128, 48})},
        {255, {1, 2, 3, 4, 5, 6, 7, 8}, Bytes({13, 255, 66, 255, 179})},
        {7, {8}, Bytes({13, 7, 66, 1, 169})},
    };
    for (const Case& c : cases) {
        k.SetKartenAdresse(c.address);
        SetRelays(k, c.relays);
        // The step must include the card's pause of at least kK8056Wait, with a 1 ms tolerance.
        const auto t0 = std::chrono::steady_clock::now();
        k.MachEsJetzt();
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(Fresh(5), c.frame) << c.address;
        // Each frame is followed by the card's pause.
        EXPECT_GE(ms, kK8056Wait - 1);
        // The five bytes sum to a multiple of 256.
        int sum = 0;
        for (char b : c.frame)
            sum += uint8_t(b);
        EXPECT_EQ(sum % 256, 0);
    }
    // Unchanged: no frame, no pause.
    k.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");

    // A new run keeps the last pattern sent: still nothing to send.
    k.SimStop();
    // The pattern sent last outlives SimStop, so the new run's first step sends nothing.
    k.SimStart();
    k.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");
    k.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

TEST_F(K8056Line, TwoCardsOnOneLineEachSendTheirOwnFrames)
{
    // Both cards share COM 5, and each frame carries its own address. Card 2 with relay 2:
    // 13+2+66+64 = 145, and 256-145 = 111.
    TK8056 a, b;
    a.SetKartenAdresse(1);
    b.SetKartenAdresse(2);
    a.SetComNumber(5);
    b.SetComNumber(5);
    a.SimStart();
    b.SimStart();
    SetRelays(a, {1});
    SetRelays(b, {2});
    a.MachEsJetzt();
    b.MachEsJetzt();
    EXPECT_EQ(Fresh(10), Bytes({13, 1, 66, 128, 48}) + Bytes({13, 2, 66, 64, 111}));
    b.SimStop();
    a.SimStop();
}

TEST_F(K8056Line, WithoutAComPortNothingIsSent)
{
    TK8056 k;
    k.SimStart();
    SetRelays(k, {3});
    const auto t0 = std::chrono::steady_clock::now();
    k.MachEsJetzt();
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // With no COM port the step takes no pause, well under 100 ms.
    EXPECT_LT(ms, 100);
    k.SimStop();
    EXPECT_EQ(dev.Received(), "");

    // A COM number with no device behind it: the run goes on without the card.
    map.Map(6, "/nonexistent/ttyK8056");
    TK8056 gone;
    gone.SetComNumber(6);
    gone.SimStart();
    SetRelays(gone, {1});
    gone.MachEsJetzt();
    gone.SimStop();
    EXPECT_EQ(dev.Received(), "");
}

TEST(K8056, PortPinsAndNamesInEachLanguage)
{
    HwTestEnv env;
    struct Case {
        int language;
        const char* port;
        const char* pin1;
        const char* bibo;
    } const cases[] = {
        {0, "Relais", "Relais 1", "Velleman K8056\rRelaiskarte"},
        {1, "Relays", "Relay 1", "Velleman K8056\rRelay card"},
        {2, "Relais", "Relais 1", "Carte relais\rVelleman K8056"},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.language);
        TK8056 k;
        ASSERT_EQ(k.Ports.size(), 1u);
        EXPECT_EQ(k.Ports[0]->Name, c.port);
        EXPECT_EQ(k.Ports[0]->Pins[0]->Name, c.pin1);
        EXPECT_EQ(k.BiboName(), c.bibo);
    }
    TK8056 k;
    EXPECT_EQ(k.Praefix(), "VREL");
    EXPECT_EQ(k.HelpContext, 37000);
    // The default card address is 1.
    EXPECT_EQ(k.KartenAdresse(), 1);
    EXPECT_EQ(k.OutputPinCount, 8);
    EXPECT_EQ(k.InputCount(), 0);
    EXPECT_EQ(k.Pins[7]->ShortName, "R8");
}

TEST(K8056, RecordKeepsAddressClampedAndComNumber)
{
    TSerialPortTable table;
    struct Case {
        int stored;
        int address;
    } const cases[] = {{0, 1}, {-4, 1}, {1, 1}, {200, 200}, {255, 255}, {300, 255}};
    // The record, as written here: the address as an integer, then the TSerialInterface part, then
    // the COM number. Reading clamps the address to 1..255: 0 and -4 give 1, and 300 gives 255.
    for (const Case& c : cases) {
        TK8056 k;
        k.SetComNumber(3);
        TStream s;
        TWriter w(s);
        // What an older or edited project may hold: any integer.
        w.WriteInteger(c.stored);
        k.TSerialInterface::writeToStream(s, w);
        w.WriteInteger(k.ComNumber());
        s.seek(0);
        TReader r(s);
        TK8056 back;
        back.readFromStream(s, r);
        EXPECT_EQ(back.KartenAdresse(), c.address) << c.stored;
        EXPECT_EQ(static_cast<TK8056OutPort&>(*back.Ports[0]).CardAddress, c.address);
        EXPECT_EQ(back.ComNumber(), 3);
        EXPECT_EQ(back.OutputPinCount, 8);
        // The read consumes the whole record.
        EXPECT_EQ(s.position(), s.size());

        // Written again, it reads back the same.
        TStream s2;
        TWriter w2(s2);
        back.writeToStream(s2, w2);
        s2.seek(0);
        TReader r2(s2);
        TK8056 again;
        again.readFromStream(s2, r2);
        EXPECT_EQ(again.KartenAdresse(), c.address);
    }
}

TEST(K8056, DialogEditsTheCardAddress)
{
    HwTestEnv env;
    TSerialPortTable table;
    // Registration lets CreateInterface find TK8056 by its class name.
    RegisterSerialInterfaceClasses();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TK8056"));
    // Runs instead of the modal dialog. It takes the first spin box among the rows, checks the
    // 1..255 range and the value 1, sets 42 and presses OK. Without a spin box it returns 2, so
    // the check on EditProperties fails.
    SetModalRunner([](QDialog& dr) {
        auto* p = qobject_cast<THwPropDialog*>(&dr);
        EXPECT_NE(p, nullptr);
        QSpinBox* spin = nullptr;
        for (int i = 0; p && i < p->RowCount() && !spin; ++i)
            spin = qobject_cast<QSpinBox*>(p->RowEditor(i));
        EXPECT_NE(spin, nullptr);
        if (!spin)
            return 2;
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), 255);
        EXPECT_EQ(spin->value(), 1);
        spin->setValue(42);
        p->OkClick();
        return dr.result();
    });
    EXPECT_EQ(dev->EditProperties(), 1);
    auto& k = static_cast<TK8056&>(*dev->Interface);
    EXPECT_EQ(k.KartenAdresse(), 42);
    EXPECT_EQ(static_cast<TK8056OutPort&>(*k.Ports[0]).CardAddress, 42);
    // The component shows eight inputs, as many as the card's eight output pins.
    EXPECT_EQ(dev->InputCount, 8);
}
