// The Kolter A/D cards' conversion cycles against the simulated port space:
// the AD12LC with its 8255 digital port and the ADGVT's serial read-out.
#include "hardware/cards/KolterAD.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/PortSimBus.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

using Texts = std::vector<std::string>;

// Sets the card's base address and copies it to its ports; the port numbers in the expected traces
// below depend on the ports carrying that copy.
template <class I> void Place(I& itf, int base)
{
    itf.BaseAddress = base;
    itf.CopyAddressToPorts();
}

} // namespace

class KolterAD : public PortSimTest {};

TEST_F(KolterAD, Ad12SelectsStartsAndReadsOneChannelOverThreeSteps)
{
    for (int port : {0x302, 0x304, 0x306, 0x307})
        sim.AddInputRegister(uint16_t(port));
    sim.SetInput(0x306, 0x80);
    sim.SetInput(0x307, 0x00);
    struct Case {
        bool unipolar;
        double volts;
    } const cases[] = {{true, 2048.0 * 5 / 4095}, {false, 2048.0 * 5 / 4095 - 2.5}};
    for (const Case& c : cases) {
        TAD12LC card;
        Place(card, 0x300);
        card.Analog().SetPolarity(c.unipolar);
        sim.ClearTrace();
        card.SimStart();
        // Starting the run writes only the mode word 0x98 to B+3; nothing else reaches the port
        // before the first step.
        EXPECT_EQ(sim.Writes(), Texts{"W 303=98"});
        sim.ClearTrace();
        // Each step tests B+2 first: the first step then selects the channel at B+1, the second
        // reads B+4, and the third reads the two data bytes at B+6 and B+7.
        for (int s = 0; s < 3; ++s)
            card.Ports[0]->MachEsJetzt();
        // The first channel after creation is 1.
        EXPECT_EQ(sim.Trace(), (Texts{"R 302", "W 301=01", "R 302", "R 304", "R 302", "R 306", "R 307"}));
        // The conversion lands in input 1 because channel 1 was the one selected.
        EXPECT_NEAR(double(card.GetInputValue(1)), c.volts, 1e-9);
        card.SimStop();
    }

    // Busy (bit 7) holds the cycle; channel 0 follows 15.
    TAD12LC card;
    Place(card, 0x300);
    // With the current channel at 15, the next selection wraps round and writes 00 to B+1.
    card.Analog().CurrentChannel = 15;
    card.SimStart();
    // Setting bit 7 of B+2 before the steps makes every status test see the card busy.
    sim.SetInput(0x302, 0x80);
    sim.ClearTrace();
    for (int s = 0; s < 4; ++s)
        card.Ports[0]->MachEsJetzt();
    EXPECT_EQ(sim.Writes(), Texts{"W 301=00"});
    EXPECT_EQ(sim.TraceCount(), 4 + 1 + 1) << "four busy tests, the selection and the start";
    card.SimStop();
}

TEST_F(KolterAD, Ad12DigitalPortDirectionSetsTheModeWord)
{
    // Simulates the 8255 registers at B+0..B+3, so the digital port's reads and writes have
    // somewhere to go.
    sim.Add8255(0x300);
    TAD12LC card;
    Place(card, 0x300);
    // 16 analog inputs come first and the 8 digital pins follow, so P1 is pin 16.
    EXPECT_EQ(card.InputCount(), 24);
    EXPECT_EQ(card.Pins[16]->ShortName, "P1");

    // As input: the byte at B + 0 sets pins P1..P8.
    card.SimStart();
    sim.SetInput(0x300, 0xA5);
    card.Ports[1]->MachEsJetzt();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(card.GetInputValue(16 + i), (0xA5 >> i) & 1 ? 5.0L : 0.0L) << i;

    // "Ausgang" during the run: the mode word goes out at once.
    std::unique_ptr<QDialog> dlg(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    // The page's editors are filled from the card here; the combo box can only be read after this.
    card.getKonfigData();
    auto* digital = qobject_cast<QComboBox*>(card.SettingsEditor("Digital"));
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(digital->currentIndex(), 0);
    digital->setCurrentIndex(1);
    // OK takes the combo's new index into the card; ApplyConfig then writes the new mode word
    // straight away, because the card is still running.
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    sim.ClearTrace();
    card.ApplyConfig();
    card.ConfigDialog = nullptr;
    // The mode word written at start, 0x98, is replaced by 0x88.
    EXPECT_EQ(sim.Writes(), Texts{"W 303=88"});
    EXPECT_EQ(card.ControlWord, 0x88);
    EXPECT_EQ(card.OutputPinCount, 8);
    EXPECT_EQ(card.OutputPinShortName(7), "P8");
    // Outputs 0 and 7 are P1 and P8, so the next step writes bits 0 and 7 to B+0: 0x81.
    card.SetValue(0, 5);
    card.SetValue(7, 5);
    sim.ClearTrace();
    card.Ports[1]->MachEsJetzt();
    EXPECT_EQ(sim.Writes(), Texts{"W 300=81"});
    card.SimStop();

    // The mode word and the direction are stored.
    TStream s;
    TWriter w(s);
    // Writing and reading back must keep the mode word and the port direction, which a fresh card
    // would not otherwise have.
    card.writeToStream(s, w);
    TAD12LC back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.ControlWord, 0x88);
    EXPECT_FALSE(back.Digital().IsInputPort);
    EXPECT_EQ(back.Digital().Name, "IO-Port");
}

TEST_F(KolterAD, AdgvtShiftsSixteenBitsOutAndScalesByRange)
{
    struct Case {
        uint16_t result;
        double volts;
    } const cases[] = {{0, -10.0}, {65535, 10.0}, {32768, 20.0 * 32768 / 65535 - 10}, {0x8001, 20.0 * 0x8001 / 65535 - 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        sim.Reset();
        sim.AddSerialConverter(0x300, c.result);
        TADGVT card;
        // The card is never placed, so it runs at its default base 0x300, the address the serial
        // converter was added at.
        card.SimStart();
        sim.ClearTrace();
        for (int s = 0; s < 3; ++s)
            card.MachEsJetzt();
        EXPECT_NEAR(double(card.GetInputValue(1)), c.volts, 1e-9);
        card.SimStop();
    }

    // Every write goes six times; the start is 0, 2, 0 on the control lines.
    sim.Reset();
    sim.AddSerialConverter(0x300, 0);
    TADGVT card;
    card.SimStart();
    sim.ClearTrace();
    // These two steps write the 24 lines checked below, each value six times.
    card.MachEsJetzt();
    card.MachEsJetzt();
    Texts expected(6, "W 300=01");
    for (const char* v : {"W 301=00", "W 301=02", "W 301=00"})
        expected.insert(expected.end(), 6, v);
    EXPECT_EQ(sim.Writes(), expected);
    card.SimStop();
}

TEST_F(KolterAD, AdgvtAsksOnlyForPortsAtCardAddresses)
{
    TADGVT card;
    EXPECT_EQ(RequestedPorts(card), PortRange(0x300, 0x301));
    // At base 0x80 the card asks for no ports, and a request for direct access returns nonzero.
    Place(card, 0x80);
    EXPECT_TRUE(RequestedPorts(card).empty());
    EXPECT_NE(card.RequestPortAccess(), 0) << "direct access stays off";
    TAD12LC ad12;
    Place(ad12, 0x300);
    EXPECT_EQ(RequestedPorts(ad12), PortRange(0x300, 0x307));
}
