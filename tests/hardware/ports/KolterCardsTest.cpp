// The Kolter port cards against the simulated port space: register traces,
// type-dependent ports, their dialogs and stored records.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/ports/KolterCards.h"
#include "hardware/ports/PortSimBus.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <memory>
#include <stdexcept>

using namespace vk;
using namespace vk::test;

namespace {

using KolterCardsTexts = std::vector<std::string>;

// Class names of the ports in order, for comparing port layouts by type.
KolterCardsTexts KolterCardsPortClasses(TIOInterface& itf)
{
    KolterCardsTexts t;
    for (auto& p : itf.Ports)
        t.push_back(p->ClassName());
    return t;
}

} // namespace

// Fixture providing the simulated port space sim, used by every card test below.
class KolterCards : public PortSimTest {};

TEST_F(KolterCards, Dac4WritesTwelveBitWordsThenTakesThemOver)
{
    TDAC4 dac;
    EXPECT_EQ(dac.BaseAddress, 0x300);
    EXPECT_EQ(dac.OutputPinCount, 4);
    dac.SimStart();
    // The start sets every output to 0 V: mid-scale.
    sim.ClearTrace();
    dac.MachEsJetzt();
    // The start leaves each output at 0x800 of 0x0FFF, which is 0 V. The step writes the four 16
    // bit words (suffix w) to 0x300..0x306, then reads 0x300.
    EXPECT_EQ(sim.Trace(), (KolterCardsTexts{"W 300=0800w", "W 302=0800w", "W 304=0800w", "W 306=0800w", "R 300"}));

    // -10 V and +10 V map to 0x000 and 0xFFF. -12 V and 11 V lie outside the range and give those
    // same ends.
    const Extended volts[4] = {-10, 10, -12, 11};
    for (int i = 0; i < 4; ++i)
        dac.SetValue(i, volts[i]);
    sim.ClearTrace();
    dac.MachEsJetzt();
    EXPECT_EQ(sim.Trace(), (KolterCardsTexts{"W 300=0000w", "W 302=0FFFw", "W 304=0000w", "W 306=0FFFw", "R 300"}));
    dac.SimStop();
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(KolterCards, Dac4SettingsShowOnlyTheDescriptionAndCountAsAccepted)
{
    TDAC4 dac;
    // The description in the message below names $300, yet the port keeps 0x310 after ApplyConfig.
    dac.BaseAddress = 0x310; // as the settings file may set it
    std::unique_ptr<QDialog> dlg(dac.CreateConfigDialog());
    dac.ConfigDialog = dlg.get();
    dac.getKonfigData();
    // The dialog holds no editor; running it counts as accepted, returning 1.
    ASSERT_EQ(dac.RunConfigDialog(), 1);
    dac.ApplyConfig();
    dac.ConfigDialog = nullptr;
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0], "Kolter DAC-4: 4 Analogausg\u00E4nge\rAusgangsspannung: -10V..+10V\r"
                               "Aufl\u00F6sung: 12 Bit\rBasisadresse:   $300 (fest)");
    EXPECT_EQ(dac.Ports[0]->BaseAddress, 0x310);
}

TEST_F(KolterCards, PciDacScalesByRangeAndModeAndSetsTheDigitalByte)
{
    struct Case {
        int range;
        bool unipolar;
        Extended volts;
        const char* word;
    } const cases[] = {
        {1, true, 0, "0000"},  {1, true, 5, "FFFF"},  {1, true, -1, "0000"},
        {1, false, -5, "0000"}, {1, false, 5, "FFFF"}, {0, false, 2.5L, "FFFF"},
        {2, false, -10, "0000"}, {2, true, 10, "FFFF"}, {2, true, 20, "FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + (c.unipolar ? " uni " : " bi ") + std::to_string(double(c.volts)));
        TDAC416 dac;
        Place(dac, 0x340);
        dac.Outputs().Unipolar = c.unipolar;
        dac.Outputs().SetRange(c.range);
        dac.BuildPinList();
        dac.SimStart();
        for (int i = 0; i < 4; ++i)
            dac.SetValue(i, c.volts);
        dac.SetValue(4, 3.0L);
        dac.SetValue(5, 2.5L); // exactly 2.5 is low
        sim.ClearTrace();
        dac.MachEsJetzt();
        const std::string w = std::string("=") + c.word + "w";
        EXPECT_EQ(sim.Writes(),
                  (KolterCardsTexts{"W 340" + w, "W 344" + w, "W 348" + w, "W 34C" + w, "W 378=00", "W 37C=01"}));
        dac.SimStop();
    }
    // Base 0 (as created): nothing is written.
    TDAC416 idle;
    idle.SimStart();
    sim.ClearTrace();
    idle.MachEsJetzt();
    EXPECT_EQ(sim.TraceCount(), 0);
    idle.SimStop();
}

TEST_F(KolterCards, PciDacRangeRowActsAtOnceCancelRestoresAndTheRangeIsStored)
{
    TDAC416 dac;
    std::unique_ptr<QDialog> dlg(dac.CreateConfigDialog());
    dac.ConfigDialog = dlg.get();
    dac.getKonfigData();
    auto* range = qobject_cast<QComboBox*>(dac.SettingsEditor("Range"));
    auto* mode = qobject_cast<QComboBox*>(dac.SettingsEditor("Mode"));
    ASSERT_TRUE(range && mode);
    // Range index 2 with mode 0 gives 0..10 V on the pins before OK.
    range->setCurrentIndex(2);
    mode->setCurrentIndex(0);
    EXPECT_EQ(dac.Pins[0]->Max, 10.0L) << "the pins follow before OK";
    EXPECT_EQ(dac.Pins[0]->Min, 0.0L);
    dac.RestoreConfig();
    dac.ConfigDialog = nullptr;
    // RestoreConfig brings back the card's first setting, -2.5..2.5 V.
    EXPECT_EQ(dac.Pins[0]->Max, 2.5L);
    EXPECT_EQ(dac.Pins[0]->Min, -2.5L);

    dlg.reset(dac.CreateConfigDialog());
    dac.ConfigDialog = dlg.get();
    dac.getKonfigData();
    qobject_cast<QComboBox*>(dac.SettingsEditor("Range"))->setCurrentIndex(1);
    qobject_cast<QComboBox*>(dac.SettingsEditor("Mode"))->setCurrentIndex(0);
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    dac.ApplyConfig();
    dac.ConfigDialog = nullptr;
    // Range 1 with mode 0 is kept through the stored record as unipolar 0..5 V.
    auto back = RoundTrip(dac);
    EXPECT_EQ(back->Outputs().Range, 1);
    EXPECT_TRUE(back->Outputs().Unipolar);
    EXPECT_EQ(back->Pins[3]->Max, 5.0L);
    EXPECT_EQ(back->Pins[3]->Min, 0.0L);
}

TEST_F(KolterCards, PciDigitalOutputWordsAndInputBytesByType)
{
    for (int port : {0x304, 0x305})
        sim.AddInputRegister(uint16_t(port));

    TPCIDigitalkarte card;
    Place(card, 0x300);
    // Type 0 has 16 outputs written as one word to 0x300; outputs 0 and 7 high make 0x0081.
    card.BuildPorts(0);
    card.CopyAddressToPorts();
    card.SimStart();
    card.SetValue(0, 5);
    card.SetValue(7, 5);
    sim.ClearTrace();
    card.MachEsJetzt();
    EXPECT_EQ(sim.Trace(), (KolterCardsTexts{"W 300=0081w"}));

    card.BuildPorts(1);
    card.CopyAddressToPorts();
    for (int i = 0; i < 16; ++i)
        card.SetValue(i, 5);
    // An output at exactly 2.5 counts as low, so bit 15 drops: 0x7FFF.
    card.SetValue(15, 2.5L);
    sim.ClearTrace();
    card.MachEsJetzt();
    EXPECT_EQ(sim.Trace(), (KolterCardsTexts{"W 300=7FFFw"}));

    // Inputs come first in the two types with inputs and outputs.
    struct Case {
        int type;
        uint8_t low, high;
        uint32_t expectedHigh; // bit i: input i reads 5.0
    } const cases[] = {{4, 0xFE, 0xFF, 0x0001}, {3, 0x00, 0x80, 0x8000}, {2, 0x0F, 0xF0, 0x0FF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        card.BuildPorts(c.type);
        card.CopyAddressToPorts();
        sim.SetInput(0x304, c.low);
        sim.SetInput(0x305, c.high);
        card.MachEsJetzt();
        ASSERT_EQ(card.InputCount(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(card.GetInputValue(i), (c.expectedHigh >> i) & 1 ? 5.0L : 0.0L) << i;
    }
    card.SimStop();
}

TEST_F(KolterCards, PciDigitalTypeRowRebuildsPortsAndTheTypeLeadsTheRecord)
{
    TPCIDigitalkarte card;
    Place(card, 0x300);
    // A newly built card has a 16 bit input port followed by a 16 bit output port.
    EXPECT_EQ(KolterCardsPortClasses(card), (KolterCardsTexts{"TOpto16InPort", "TOpto16OutPort"}));
    std::unique_ptr<QDialog> dlg(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    card.getKonfigData();
    auto* type = qobject_cast<QComboBox*>(card.SettingsEditor("Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->itemText(3).toStdString(), "16 IN  / 16 OUT (TTL)");
    type->setCurrentIndex(2);
    EXPECT_EQ(KolterCardsPortClasses(card), (KolterCardsTexts{"TRel16Port", "TOpto16InPort"})) << "shown at once";
    // The type change rebuilds the ports at once, but the base reaches them only on OK.
    EXPECT_EQ(card.Ports[0]->BaseAddress, 0) << "B reaches the ports on OK";
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    card.ApplyConfig();
    card.ConfigDialog = nullptr;
    EXPECT_EQ(card.Ports[1]->BaseAddress, 0x300);
    EXPECT_EQ(card.OutputPinCount, 16);

    auto back = RoundTrip(card);
    EXPECT_EQ(back->CardType, 2);
    EXPECT_EQ(KolterCardsPortClasses(*back), (KolterCardsTexts{"TRel16Port", "TOpto16InPort"}));
    EXPECT_EQ(back->Ports[0]->Name, "16 Relaisausg\u00E4nge");

    // Cancel brings the stored type back.
    dlg.reset(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    card.getKonfigData();
    // Switching to type 0 and cancelling restores the stored type 2 ports.
    qobject_cast<QComboBox*>(card.SettingsEditor("Type"))->setCurrentIndex(0);
    card.RestoreConfig();
    card.ConfigDialog = nullptr;
    EXPECT_EQ(KolterCardsPortClasses(card), (KolterCardsTexts{"TRel16Port", "TOpto16InPort"}));

    // A type the card family does not have is refused.
    TStream s;
    TWriter w(s);
    // A type written as 9 must throw when read back.
    card.CardType = 9;
    card.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TPCIDigitalkarte bad;
    EXPECT_ANY_THROW(bad.readFromStream(s, r));
}

TEST_F(KolterCards, Opto3DisablesTheLatchBeforeEveryAccessAndInputsAreActiveLow)
{
    sim.AddInputRegister(0x300);
    sim.AddInputRegister(0x301);
    TOpto3 card;
    Place(card, 0x300);
    card.SimStart();
    card.SetValue(0, 5);
    card.SetValue(15, 5);
    sim.SetInput(0x300, 0xFF);
    sim.SetInput(0x301, 0x00);
    sim.ClearTrace();
    card.MachEsJetzt();
    // 0x304 gets 0 before the output word and again before the two input reads. Outputs 0 and 15
    // make 0x8001.
    EXPECT_EQ(sim.Trace(), (KolterCardsTexts{"W 304=00", "W 302=8001w", "W 304=00", "R 300", "R 301"}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(card.GetInputValue(i), i < 8 ? 0.0L : 5.0L) << i;
    card.SimStop();
}

TEST_F(KolterCards, CounterStartSelectsTheOscillatorAndCountsCarryTheirSign)
{
    struct Start {
        uint8_t oscillator;
        const char* select;
    } const starts[] = {{2, "W C0F8=03"}, {0, "W C0F8=01"}};
    for (const Start& st : starts) {
        TCounter1 cnt;
        cnt.Oscillator = st.oscillator;
        sim.ClearTrace();
        cnt.SimStart();
        // Oscillator 2 writes 3 and oscillator 0 writes 1 to 0xC0F8. The start then zeroes the
        // three counters, which lie 32 apart from 0xC000.
        EXPECT_EQ(sim.Writes(), (KolterCardsTexts{st.select, "W C000=00", "W C020=00", "W C040=00"}));
        cnt.SimStop();
    }

    TCounter1 cnt;
    cnt.SimStart();
    const uint8_t bytes[3] = {0x10, 0x27, 0x00};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            sim.SetRegister(uint16_t(0xC000 + 32 * i + 4 + 4 * k), bytes[k]);
    // A non-zero byte at +16 makes the second counter, input 1, read negative.
    sim.SetRegister(0xC020 + 16, 1); // counter 2 negative
    cnt.SetValue(0, 5);
    cnt.SetValue(2, 5);
    sim.ClearTrace();
    cnt.MachEsJetzt();
    // Outputs 0 and 2 high set bits 0 and 2: 0x05 to 0xC0FC.
    EXPECT_EQ(sim.Writes(), (KolterCardsTexts{"W C0FC=05"}));
    EXPECT_EQ(cnt.GetInputValue(0), 10000.0L);
    EXPECT_EQ(cnt.GetInputValue(1), -10000.0L);
    EXPECT_EQ(cnt.GetInputValue(2), 10000.0L);
    cnt.SimStop();

    // The oscillator is stored after the card's data.
    cnt.Oscillator = 1;
    EXPECT_EQ(RoundTrip(cnt)->Oscillator, 1);

    // Below 255 a start writes nothing.
    TCounter1 low;
    // A base below 255 writes nothing on start or step.
    Place(low, 0xF0);
    PortLibraryOpen(); // a stray access would show in the trace
    sim.ClearTrace();
    low.SimStart();
    low.MachEsJetzt();
    EXPECT_EQ(sim.TraceCount(), 0);
    low.SimStop();
}

TEST_F(KolterCards, EachCardAsksForItsRegisterRange)
{
    TDAC4 dac4;
    TDAC416 dac416;
    TPCIDigitalkarte digital;
    TOpto3 opto;
    TCounter1 counter;
    Place(dac416, 0x300);
    Place(digital, 0x300);
    Place(opto, 0x300);
    EXPECT_EQ(RequestedPorts(dac4), PortRange(0x300, 0x308));
    // The PCI DAC asks for 80 ports from its base, up to 0x350.
    EXPECT_EQ(RequestedPorts(dac416), PortRange(0x300, 0x300 + 80));
    EXPECT_EQ(RequestedPorts(digital), PortRange(0x300, 0x305));
    EXPECT_EQ(RequestedPorts(opto), PortRange(0x300, 0x306));
    EXPECT_EQ(RequestedPorts(counter), PortRange(0xC000, 0xC0FF));
}

TEST_F(KolterCards, WithoutPortAccessOneMessageAndTheHelpPagePerRun)
{
    // Unloading the port library and pointing the program folder at a missing path makes every
    // start fail to get port access.
    UnloadPortDLL();
    SetProgramFolder("/nonexistent");
    std::vector<std::string> urls;
    HardwareHooks().OpenUrl = [&](const std::string& u) { urls.push_back(u); };
    KolterPortHelpUrl = "https://example.invalid/ports";
    TCounter1 a;
    TOpto3 b;
    Place(b, 0x310);
    for (int run = 0; run < 2; ++run) {
        env.messages.clear();
        a.SimStart();
        b.SimStart();
        // Two cards fail in each run, yet only one message appears, and one help page opens per
        // run: two URLs after two runs.
        EXPECT_EQ(env.messages, KolterCardsTexts{"Kolter PCI-COUNTER: Port access failed!"}) << run;
        a.MachEsJetzt();
        // Every register reads 3: a count of 197379 with a set sign byte.
        EXPECT_EQ(a.GetInputValue(0), -197379.0L);
        a.SimStop();
        b.SimStop();
    }
    KolterPortHelpUrl.clear();
    EXPECT_EQ(urls.size(), 2u);
}
