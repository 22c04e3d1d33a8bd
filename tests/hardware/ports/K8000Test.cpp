// K8000 cards on a printer port: the interfaces drive the cards' I2C chips
// through the port routines, here against the cards modelled in the
// simulated port library's port space, with a clock the test moves.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/DLL_Velleman_K8D.h"
#include "hardware/ports/PortIO.h"
#include "hardware/ports/io_Velleman_K8000.h"
#include "hardware/ports/PortsRegister.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/vendor/TVicPort/TVicPort_sim.h"

#include "hardware/framework/HwTestEnv.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

using namespace vk;

namespace {

// Folder holding the simulated port library TVicPort.so; SetUp also makes it the program folder,
// so the interfaces load the same library that TPortSpace drives.
const std::string kK8000SimFolder = VK_BINARY_DIR "/vendor-sim";

// A port-access driver that records the ports asked for but refuses every
// change of its map: the ports are reached through the port library.
class TMapDevice : public TPortDriverDevice {
public:
    bool Open() override { return true; }
    void Close() override {}
    // Control answers only the two map codes: kSetMapByte stores in[1] at map byte in[0] and
    // returns 1, kGetMapByte returns that byte in out[1], and any other code gets zeroed outputs
    // and 0. Granted refuses every port, so all port traffic goes through the port library, and
    // the map only records what was asked for.
    int Control(uint32_t code, const int32_t in[3], int32_t out[3]) override
    {
        out[0] = out[1] = out[2] = 0;
        if (code == TNT40::ControlCode(TNT40::kSetMapByte)) {
            map[size_t(in[0])] = uint8_t(in[1]);
            return 1;
        }
        if (code == TNT40::ControlCode(TNT40::kGetMapByte))
            out[1] = map[size_t(in[0])];
        return 0;
    }
    bool Granted(uint16_t) const override { return false; }
    uint8_t In8(uint16_t) override { return 0; }
    uint16_t In16(uint16_t) override { return 0; }
    void Out8(uint16_t, uint8_t) override {}
    void Out16(uint16_t, uint16_t) override {}
    // Whether port p was asked for.
    bool Allowed(uint16_t p) const { return !(map[p >> 3] >> (p & 7) & 1); }
    // 8192 bytes of 8 bits cover all 65536 ports. Every bit starts set, which marks no port as
    // asked for; a cleared bit marks an asked-for port.
    std::vector<uint8_t> map = std::vector<uint8_t>(8192, 0xFF);
};

// Looks up the function by its own name in the loaded library and casts it to the type of the
// declaration from TVicPort_sim.h, so each call is checked against that prototype.
#define PORTSIM(name) fn<decltype(&name)>(#name)
struct TPortSpace {
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so its functions are reached
    // only through fn. RTLD_NOW resolves them all at load.
    TPortSpace() : h(dlopen((kK8000SimFolder + "/TVicPort.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        // Reset the simulated port space, so each fixture starts from the library's reset state
        // rather than what an earlier test left in it.
        if (h)
            PORTSIM(PortSim_Reset)();
    }
    // Unloads the library only if it was loaded; SetUp stops the test first when it was not.
    ~TPortSpace()
    {
        if (h)
            dlclose(h);
    }
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    // cards is a bit mask with one bit per card number: 0b1001 places cards 0 and 3 at that
    // printer port.
    void AddCards(uint16_t base, int cards) const { PORTSIM(PortSim_AddK8000)(base, cards); }
    void SetIOInputs(uint16_t base, int chip, int lines) const
    {
        PORTSIM(PortSim_K8000SetIOInputs)(base, chip, uint8_t(lines));
    }
    void SetAD(uint16_t base, int card, int input, int v) const
    {
        PORTSIM(PortSim_K8000SetAD)(base, card, input, uint8_t(v));
    }
    int IO(uint16_t base, int chip) const { return PORTSIM(PortSim_K8000GetIO)(base, chip); }
    int DAC(uint16_t base, int card, int out) const { return PORTSIM(PortSim_K8000GetDAC)(base, card, out); }
    int DA(uint16_t base, int card) const { return PORTSIM(PortSim_K8000GetDA)(base, card); }
    int Writes(uint16_t base, int address) const { return PORTSIM(PortSim_K8000Writes)(base, address); }
    void ClearWrites(uint16_t base) const { PORTSIM(PortSim_K8000ClearWrites)(base); }
    // Counts the port accesses traced since the last ClearTrace; the tests use it to prove that a
    // step touched no port.
    int Accesses() const { return PORTSIM(PortSim_TraceCount)(); }
    void ClearTrace() const { PORTSIM(PortSim_ClearTrace)(); }
    void* h;
};
#undef PORTSIM

// Interface output pins and input pins of a K8000, by merged index.
enum { IO1 = 0, DAC1 = 16, DA1 = 24 };
// Input pin indices: the digital lines DI1..DI16 come first, then the A/D inputs from index 16.
// The outputs above add up to 25: 16 I/O lines, 8 DACs and one D/A.
enum { k8000DI1 = 0, k8000AD1 = 16 };

struct K8000Cards : ::testing::Test {
    HwTestEnv env;
    FakeClock clock;
    // Members are built in declaration order, so clock exists before useClock installs it and
    // outlives it on teardown.
    ScopedClock useClock{clock};
    // The port library is loaded here, in the constructor, so SetUp can refuse to run when dlopen
    // failed.
    TPortSpace space;
    // Non-owning: PortDriver owns the device after SetDevice, and this pointer is valid until
    // TearDown swaps the device out.
    TMapDevice* device = nullptr;

    void SetUp() override
    {
        // ASSERT ends SetUp on a missing library; dlerror gives the loader's reason.
        ASSERT_NE(space.h, nullptr) << dlerror();
        // Unloads the port library, so the next start loads it again from the program folder set
        // below.
        UnloadPortDLL();
        // Clears the flag so that a failure shown in an earlier test cannot hold back a message in
        // this one.
        TTVicInterface::FailureShown = false;
        auto d = std::make_unique<TMapDevice>();
        device = d.get();
        PortDriver().SetDevice(std::move(d));
        SetProgramFolder(kK8000SimFolder);
        // From here on, the interfaces' messages land in env.messages for the tests to check.
        env.CollectMessages();
    }
    void TearDown() override
    {
        UnloadPortDLL();
        // Puts the ioperm-based device back, so code that runs after this fixture does not see
        // TMapDevice.
        PortDriver().SetDevice(MakeIopermDevice());
        TTVicInterface::FailureShown = false;
    }
    // One poll of the cards: the interval passes, then a step.
    static void Poll(TIOInterface& k, FakeClock& c)
    {
        // Advancing by exactly kK8000Interval makes the next MachEsJetzt see that a poll is due.
        c.AdvanceMs(kK8000Interval);
        k.MachEsJetzt();
    }
};

} // namespace

TEST(K8000, PortsPinsAndNames)
{
    HwTestEnv env;
    // The interface is built while UI language 1 is set. The name checks below are made after
    // language 0 is restored.
    SetUiLanguage(1);
    TK8000 k;
    SetUiLanguage(0);
    std::string names;
    for (auto& p : k.Pins)
        names += p->ShortName + " ";
    std::string expected;
    // Builds the expected short names IO1..IO16, DAC1..DAC8, DA1, IO1..IO16, AD1..AD4: 16+8+1+16+4
    // = 45 pins, the count TK8000N reports below.
    for (const char* stem : {"IO", "DAC", "DA", "IO", "AD"}) {
        // The count per stem is 16 for IO, 8 for DAC, 4 for AD, and 1 for anything else, which
        // here is only DA.
        const int n = std::string(stem) == "IO" ? 16 : std::string(stem) == "DAC" ? 8 : std::string(stem) == "AD" ? 4 : 1;
        for (int i = 1; i <= n; ++i)
            expected += stem + std::to_string(i) + " ";
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(k.OutputPinCount, 25);
    EXPECT_EQ(k.Ports[2]->Name, "Analogue inputs");
    EXPECT_EQ(k.Ports[3]->Pins[0]->Name, "DAC 1");
    // The DACs take raw values 0..63, while pin 8 of the same port, the D/A, runs 0..255 for
    // 0..2.55.
    EXPECT_EQ(k.Ports[3]->Pins[0]->RawMax, 63);
    EXPECT_EQ(k.Ports[3]->Pins[8]->Max, 2.55L);
    EXPECT_EQ(k.Ports[3]->Pins[8]->RawMax, 255);
    EXPECT_TRUE(k.Legacy);
    EXPECT_EQ(k.Praefix(), "K8000-");
    EXPECT_EQ(k.BiboName(), "Velleman K8000\rInterface");
    TK8000N n;
    EXPECT_EQ(n.PinCount(), 45);
    EXPECT_TRUE(n.Legacy);
}

TEST_F(K8000Cards, SecondPortCardThreeSelectsItsPortAndWritesItsChips)
{
    space.AddCards(0x278, 0b1001); // cards 0 and 3
    TK8000 k;
    // The high hex digit is the card and the low digit picks the printer port: as this test and
    // the settings test show, 1 gives 0x278 and 2 gives 0x3BC.
    k.BaseAddress = 0x31; // LPT 2, card 3
    k.CopyAddressToPorts();
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("hw.ini").toStdString());
    k.SaveSettings(ini, "1.K8000-1");
    // The combined address is stored as two hex digits under "Device".
    EXPECT_EQ(ini.ReadString("1.K8000-1", "Device", ""), "31");

    k.SetValue(IO1 + 0, 5);
    k.SetValue(IO1 + 15, 5);
    k.SetValue(DAC1 + 2, 10);
    k.SetValue(DA1, 1.0);
    k.SimStart();
    // Each of the eight ports from 0x276 to 0x27D is checked: only the four from 0x278 to 0x27B
    // are asked for, and one neighbour on each side stays unasked.
    EXPECT_EQ(k8d::PortAddress(), 0x278);
    for (uint16_t p = 0x276; p <= 0x27D; ++p)
        EXPECT_EQ(device->Allowed(p), p >= 0x278 && p <= 0x27B) << std::hex << p;
    // Every I/O line was made an output, low.
    EXPECT_EQ(space.IO(0x278, 6), 0);

    // Nothing for the first 500 ms.
    space.ClearTrace();
    // Ticks 1000, 1250 and 1499 all fall before the first poll is due, so these steps must not
    // touch a port.
    for (int ms : {0, 250, 499}) {
        clock.SetTickCountMs(1000 + uint32_t(ms));
        k.MachEsJetzt();
    }
    EXPECT_EQ(space.Accesses(), 0);

    // Inputs are set on card 3, the one addressed. Card 0's 200 must not show up in k's values.
    space.SetAD(0x278, 3, 0, 51);
    space.SetAD(0x278, 3, 3, 255);
    space.SetAD(0x278, 0, 0, 200); // another card's input
    space.SetIOInputs(0x278, 7, 0x7F); // line 16 held low outside
    // Back at 1000 ms, Poll then moves the clock one interval on, so exactly one poll is due.
    clock.SetTickCountMs(1000);
    Poll(k, clock);
    // Card 3's I/O chips are chips 6 and 7. IO1 sets bit 0 of chip 6, and IO16 sets bit 7 of chip
    // 7 even though the line is held low from outside.
    EXPECT_EQ(space.IO(0x278, 6), 0x01);
    EXPECT_EQ(space.IO(0x278, 7), 0x80);
    EXPECT_EQ(space.DAC(0x278, 3, 2), 63);
    // 1.0 V of 2.55 V full scale on a 255 step output: 1.0 / 2.55 * 255 = 100.
    EXPECT_EQ(space.DA(0x278, 3), 100); // 1.0 of 2.55
    EXPECT_EQ(space.DAC(0x278, 0, 2), 0);
    // DI1 reads back the high output IO1. DI16 reads 0 because the outside hold wins over the
    // output. DI2 reads 0 because its output is low.
    EXPECT_EQ(k.GetInputValue(k8000DI1 + 0), 5.0L);
    EXPECT_EQ(k.GetInputValue(k8000DI1 + 15), 0.0L);
    EXPECT_EQ(k.GetInputValue(k8000DI1 + 1), 0.0L);
    // A raw 51 of 255 on a 5 V scale gives 1.0 V, and 255 gives the full 5.0 V.
    EXPECT_DOUBLE_EQ(double(k.GetInputValue(k8000AD1 + 0)), 51 * 5.0 / 255);
    EXPECT_DOUBLE_EQ(double(k.GetInputValue(k8000AD1 + 3)), 5.0);
    k.SimStop();
}

TEST_F(K8000Cards, OnlyChangedBytesAndValuesAreWritten)
{
    // A single card, 0, at 0x378; k keeps its default address, which polls this card.
    space.AddCards(0x378, 0b0001);
    TK8000 k;
    k.SimStart();
    clock.AdvanceMs(1);
    space.ClearWrites(0x378);
    Poll(k, clock);
    // The first poll writes both I/O bytes, all eight DACs and the D/A output.
    EXPECT_EQ(space.Writes(0x378, 0x38), 1);
    EXPECT_EQ(space.Writes(0x378, 0x39), 1);
    EXPECT_EQ(space.Writes(0x378, 0x20), 8);

    // Each case sets one pin (or none when pin is -1) and gives the writes expected per chip in
    // the next poll.
    struct Case {
        int pin;
        Extended value;
        int chip0, chip1, dacs, adc;
    } const cases[] = {
        {-1, 0, 0, 0, 0, 4},           // nothing changed: the A/D reads only
        {IO1 + 9, 5, 0, 1, 0, 4},      // line 10: the second chip only
        {IO1 + 2, 5, 1, 0, 0, 4},      // line 3: the first chip only
        {DAC1 + 5, 6, 0, 0, 1, 4},     // one DAC
        {DAC1 + 5, 6.05L, 0, 0, 0, 4}, // less than one step of 10/63 V
        {DA1, 2.0L, 0, 0, 0, 5},       // the D/A output goes to the A/D chip
    };
    // Writes are cleared per case, so each row counts only that poll. The A/D chip gets 4 writes
    // on every poll, and 5 when the D/A value changed.
    for (const Case& c : cases) {
        if (c.pin >= 0)
            k.SetValue(c.pin, c.value);
        space.ClearWrites(0x378);
        Poll(k, clock);
        EXPECT_EQ(space.Writes(0x378, 0x38), c.chip0) << c.pin;
        EXPECT_EQ(space.Writes(0x378, 0x39), c.chip1) << c.pin;
        EXPECT_EQ(space.Writes(0x378, 0x20), c.dacs) << c.pin;
        EXPECT_EQ(space.Writes(0x378, 0x48), c.adc) << c.pin;
    }
    EXPECT_EQ(space.IO(0x378, 1), 0x02);
    // 6 V of 10 V on the 63 step DAC: 6 * 63 / 10 = 37.8, which gives 38. The value 6.05 gives
    // 38.1, also 38, so that case wrote nothing.
    EXPECT_EQ(space.DAC(0x378, 0, 5), 38);

    // A new run writes everything again, unchanged or not.
    k.SimStop();
    // The restart forgets what was last written, so the next poll writes the second I/O byte and
    // all eight DACs again.
    k.SimStart();
    space.ClearWrites(0x378);
    Poll(k, clock);
    EXPECT_EQ(space.Writes(0x378, 0x39), 1);
    EXPECT_EQ(space.Writes(0x378, 0x20), 8);
    k.SimStop();
}

TEST_F(K8000Cards, BaseAddressVariantKeepsItsCardWithTheProject)
{
    // Card 2 is the only card at 0x3BC (mask 0b0100).
    space.AddCards(0x3BC, 0b0100);
    TK8000N k;
    k.BaseAddress = 0x3BC;
    // TK8000N keeps the printer port and the card number apart, rather than in one combined
    // address.
    k.SetCardNumber(2);
    TStream s;
    TWriter w(s);
    k.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TK8000N back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.BaseAddress, 0x3BC);
    EXPECT_EQ(back.CardNumber(), 2);
    // After reading back, the card number has also reached the port objects, not only the
    // interface.
    EXPECT_EQ(static_cast<TK8000Port&>(*back.Ports[3]).Card, 2);

    QTemporaryDir dir;
    TIniFile ini(dir.filePath("hw.ini").toStdString());
    back.SaveSettings(ini, "2.K8000-1");
    // This variant stores its port as four hex digits under "Basisadresse" and writes no "Device"
    // key.
    EXPECT_EQ(ini.ReadString("2.K8000-1", "Basisadresse", ""), "03BC");
    EXPECT_FALSE(ini.ValueExists("2.K8000-1", "Device"));

    back.SetValue(IO1 + 4, 5);
    back.SimStart();
    // The four ports from 0x3BC up are asked for, and 0x3C0 is not.
    EXPECT_TRUE(device->Allowed(0x3BF));
    EXPECT_FALSE(device->Allowed(0x3C0));
    Poll(back, clock);
    // Card 2 drives chips 4 and 5; IO5 is bit 4 of chip 4, giving 0x10.
    EXPECT_EQ(space.IO(0x3BC, 4), 0x10);
    back.SimStop();
}

TEST_F(K8000Cards, MissingCardOrBusLeavesTheRunGoingWithoutAMessage)
{
    space.AddCards(0x378, 0b0001);
    TK8000 k;
    // Card 2 at 0x378, where only card 0 exists.
    k.BaseAddress = 0x20; // card 2, not there
    k.CopyAddressToPorts();
    k.SetValue(IO1, 5);
    k.SimStart();
    // Card 0's input must not be read by an interface addressed to card 2.
    space.SetAD(0x378, 0, 0, 99);
    for (int i = 0; i < 3; ++i)
        Poll(k, clock);
    EXPECT_EQ(k.GetInputValue(k8000AD1), 0.0L);
    EXPECT_EQ(space.IO(0x378, 0), 0);
    // The missing card shows only as a rising NACK count in the port library, not as a message.
    EXPECT_GT(k8d::NackCount(), 0);
    k.SimStop();
    EXPECT_TRUE(env.messages.empty());

    // A port with no card at all: nothing holds SDA up, the bus is left
    // alone for the run.
    TK8000N n;
    // No card was added at 0x278, so this port has nothing on its bus.
    n.BaseAddress = 0x278;
    n.SetValue(IO1, 5);
    n.SimStart();
    EXPECT_FALSE(k8d::BusReady());
    space.ClearTrace();
    Poll(n, clock);
    // Once the bus was found not ready at start, polls leave the port untouched.
    EXPECT_EQ(space.Accesses(), 0);
    EXPECT_EQ(n.GetInputValue(k8000DI1), 0.0L);
    n.SimStop();
    EXPECT_TRUE(env.messages.empty());
}

TEST(K8000Settings, PageEditsPortAndCard)
{
    HwTestEnv env;
    // Registers the port interface classes so CreateInterface can make "TK8000" by name.
    RegisterPortInterfaceClasses();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TK8000"));
    // Stands in for the modal dialog: it finds the combo box rows, edits them and returns the
    // dialog's result as EditProperties's answer.
    SetModalRunner([](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        std::vector<QComboBox*> combos;
        for (int i = 0; p && i < p->RowCount(); ++i)
            if (auto* c = qobject_cast<QComboBox*>(p->RowEditor(i)))
                combos.push_back(c);
        EXPECT_EQ(combos.size(), 2u);
        // Returning 2 makes EditProperties differ from 1, so the check below fails too rather than
        // reading wrong combos.
        if (combos.size() != 2)
            return 2;
        EXPECT_EQ(combos[0]->itemText(2).toStdString(), "LPT 3 ($3BC)");
        EXPECT_EQ(combos[1]->itemText(3).toStdString(), "Karte #3");
        // Port index 1 selects 0x278. Card item 3 is "Karte #3", so the combined address becomes
        // 0x31.
        combos[0]->setCurrentIndex(1);
        combos[1]->setCurrentIndex(3);
        p->OkClick();
        return d.result();
    });
    EXPECT_EQ(dev->EditProperties(), 1);
    auto& k = static_cast<TK8000&>(*dev->Interface);
    EXPECT_EQ(k.BaseAddress, 0x31);
    EXPECT_EQ(k.PrinterPort(), 0x278);
    EXPECT_EQ(static_cast<TK8000Port&>(*k.Ports[2]).Card, 3);

    QTemporaryDir dir;
    TIniFile ini(dir.filePath("hw.ini").toStdString());
    // Device "12" reads back as card 1 on the port at index 2, 0x3BC.
    ini.WriteString("3.K8000-1", "Device", "12");
    TK8000 r;
    r.LoadSettings(ini, "3.K8000-1");
    EXPECT_EQ(r.CardNumber(), 1);
    EXPECT_EQ(r.PrinterPort(), 0x3BC);
}
