// The Kolter A/D cards' conversion cycles against the simulated port space:
// the AD12LC with its 8255 digital port and the ADGVT's serial read-out.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/ports/KolterAD.h"
#include "hardware/ports/PortSimBus.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

using KolterADTexts = std::vector<std::string>;

} // namespace

// Fixture providing the simulated port space sim, used by every Kolter A/D test below.
class KolterAD : public PortSimTest {};

TEST_F(KolterAD, Ad12SelectsStartsAndReadsOneChannelOverThreeSteps)
{
    // Registers whose reads return values set with SetInput: the status at 0x302, the start at
    // 0x304 and the result bytes at 0x306 and 0x307.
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
        EXPECT_EQ(sim.Writes(), KolterADTexts{"W 303=98"});
        sim.ClearTrace();
        // Each step first reads the status at 0x302. Step one selects the channel at 0x301, step
        // two reads 0x304, and step three reads the result at 0x306 and 0x307.
        for (int s = 0; s < 3; ++s)
            card.Ports[0]->MachEsJetzt();
        // The first channel after creation is 1.
        EXPECT_EQ(sim.Trace(), (KolterADTexts{"R 302", "W 301=01", "R 302", "R 304", "R 302", "R 306", "R 307"}));
        EXPECT_NEAR(double(card.GetInputValue(1)), c.volts, 1e-9);
        card.SimStop();
    }

    // Busy (bit 7) holds the cycle; channel 0 follows 15.
    TAD12LC card;
    Place(card, 0x300);
    // With channel 15 current, the next cycle wraps around to channel 0.
    card.Analog().CurrentChannel = 15;
    card.SimStart();
    sim.SetInput(0x302, 0x80);
    sim.ClearTrace();
    // The selection and the start pass in the first two steps. The read-out then waits for two
    // more steps, reading only the status, because bit 7 stays set.
    for (int s = 0; s < 4; ++s)
        card.Ports[0]->MachEsJetzt();
    EXPECT_EQ(sim.Writes(), KolterADTexts{"W 301=00"});
    EXPECT_EQ(sim.TraceCount(), 4 + 1 + 1) << "four busy tests, the selection and the start";
    card.SimStop();
}

TEST_F(KolterAD, Ad12DigitalPortDirectionSetsTheModeWord)
{
    sim.Add8255(0x300);
    TAD12LC card;
    Place(card, 0x300);
    // 16 analogue inputs plus the 8 digital lines P1..P8, which start at pin 16.
    EXPECT_EQ(card.InputCount(), 24);
    EXPECT_EQ(card.Pins[16]->ShortName, "P1");

    // As input: the byte at B + 0 sets pins P1..P8.
    card.SimStart();
    // 0xA5 has bits 0, 2, 5 and 7 set, so P1, P3, P6 and P8 read 5 V and the others 0 V.
    sim.SetInput(0x300, 0xA5);
    card.Ports[1]->MachEsJetzt();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(card.GetInputValue(16 + i), (0xA5 >> i) & 1 ? 5.0L : 0.0L) << i;

    // "Ausgang" during the run: the mode word goes out at once.
    std::unique_ptr<QDialog> dlg(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    card.getKonfigData();
    auto* digital = qobject_cast<QComboBox*>(card.SettingsEditor("Digital"));
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(digital->currentIndex(), 0);
    // Index 1 is the output direction; index 0, the default, is input.
    digital->setCurrentIndex(1);
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    sim.ClearTrace();
    // ApplyConfig while running writes the new mode word to 0x303 at once, without waiting for a
    // step.
    card.ApplyConfig();
    card.ConfigDialog = nullptr;
    EXPECT_EQ(sim.Writes(), KolterADTexts{"W 303=88"});
    EXPECT_EQ(card.ControlWord, 0x88);
    EXPECT_EQ(card.OutputPinCount, 8);
    EXPECT_EQ(card.OutputPinShortName(7), "P8");
    // P1 and P8 high give bits 0 and 7 on the port byte: 0x81.
    card.SetValue(0, 5);
    card.SetValue(7, 5);
    sim.ClearTrace();
    card.Ports[1]->MachEsJetzt();
    EXPECT_EQ(sim.Writes(), KolterADTexts{"W 300=81"});
    card.SimStop();

    // The mode word and the direction are stored.
    TStream s;
    TWriter w(s);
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
        // Reset removes the previous case's converter before the new one is added with its result.
        sim.Reset();
        sim.AddSerialConverter(0x300, c.result);
        TADGVT card;
        card.SimStart();
        sim.ClearTrace();
        // No Place here, so the card works at its default base 0x300; a reading takes three steps.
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
    card.MachEsJetzt();
    card.MachEsJetzt();
    // The first step writes 0x01 to 0x300, and the second writes 0, 2 and 0 to 0x301, each write
    // six times.
    KolterADTexts expected(6, "W 300=01");
    for (const char* v : {"W 301=00", "W 301=02", "W 301=00"})
        expected.insert(expected.end(), 6, v);
    EXPECT_EQ(sim.Writes(), expected);
    card.SimStop();
}

TEST_F(KolterAD, AdgvtAsksOnlyForPortsAtCardAddresses)
{
    TADGVT card;
    EXPECT_EQ(RequestedPorts(card), PortRange(0x300, 0x301));
    // At base 0x80 the card asks for no ports, and RequestPortAccess then returns non-zero.
    Place(card, 0x80);
    EXPECT_TRUE(RequestedPorts(card).empty());
    EXPECT_NE(card.RequestPortAccess(), 0) << "direct access stays off";
    TAD12LC ad12;
    Place(ad12, 0x300);
    EXPECT_EQ(RequestedPorts(ad12), PortRange(0x300, 0x307));
}

// ---- PCI analog card ------------------------------------------------------------------------

namespace {

// Class names of the interface's ports in order, so a port layout can be compared as a list.
KolterADTexts KolterADPortClasses(TIOInterface& itf)
{
    KolterADTexts t;
    for (auto& p : itf.Ports)
        t.push_back(p->ClassName());
    return t;
}

} // namespace

TEST_F(KolterAD, PciAnalogOutputsWriteLowAndHighBytesThenTakeOver)
{
    TPCIAnalogkarte card;
    Place(card, 0x300);
    // Four analogue outputs plus one digital output.
    ASSERT_EQ(card.OutputPinCount, 5);
    card.SimStart();
    card.SetValue(0, 10);
    card.SetValue(1, -10);
    card.SetValue(2, 10);
    card.SetValue(3, -10);
    card.SetValue(4, 5); // the digital output
    sim.ClearTrace();
    card.Ports[1]->MachEsJetzt();
    card.Ports[2]->MachEsJetzt();
    // +10 V makes 0x0FFF, sent as low byte 0xFF then high byte 0x0F; -10 V makes 0. Each output
    // uses two registers 4 apart, from 0x320. The digital port then reads 0x31D and writes 0x310.
    EXPECT_EQ(sim.Trace(), (KolterADTexts{"W 320=FF", "W 324=0F", "W 328=00", "W 32C=00", "W 330=FF", "W 334=0F", "W 338=00",
                                  "W 33C=00", "R 31D", "W 310=01"}));
    card.SimStop();
}

TEST_F(KolterAD, PciAnalogInputCycleReadsHighThenLowByteByCode)
{
    sim.AddInputRegister(0x301);
    sim.AddInputRegister(0x311);
    sim.SetCodeAnswer(0x300, 1, 0x12);
    sim.SetCodeAnswer(0x300, 3, 0x34);
    // Bit 0 at 0x301 signals ready; bit 1 at 0x311 is the digital input.
    sim.SetInput(0x301, 0x01); // ready
    sim.SetInput(0x311, 0x02); // digital input high
    TPCIAnalogkarte card;
    Place(card, 0x300);
    card.SimStart();
    sim.ClearTrace();
    for (int s = 0; s < 3; ++s)
        card.Ports[0]->MachEsJetzt();
    // Step one starts at 0x304. Step two pulses 0x300. Step three writes code 1 to 0x300 and reads
    // the high byte, then writes code 3 and reads the low byte.
    EXPECT_EQ(sim.Trace(), (KolterADTexts{"R 301", "W 304=01", "R 301", "W 300=01", "W 300=00", "R 301", "W 300=01",
                                  "R 300", "W 300=03", "R 300"}));
    // High byte 0x12 and low byte 0x34 give 0x1234 = 4660, and 20 * 4660 / 65535 - 10 is about
    // -8.578 V.
    EXPECT_NEAR(double(card.GetInputValue(1)), 20.0 * 0x1234 / 65535 - 10, 1e-9);
    card.Ports[3]->MachEsJetzt();
    EXPECT_EQ(card.GetInputValue(16), 5.0L);
    card.SimStop();

    // "0 .. 25 mA (Shunt)": full scale reads 25.
    card.Range = 5;
    card.Inputs()->SetRange(5);
    // Range 5 scales the full raw 65535 to 25.
    card.Inputs()->Pins[4]->SetRaw(65535);
    EXPECT_EQ(card.Inputs()->Pins[4]->GetValue(), 25.0L);
}

TEST_F(KolterAD, PciAnalogTypeDecidesThePortsAndLeadsTheRecord)
{
    struct Case {
        int type;
        KolterADTexts ports;
        int outputs;
    } const cases[] = {
        {0, {"TADInPort", "TDigitalOutPort", "TDigitalInPort"}, 1},
        {1, {"TADInPort", "TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}, 5},
        {2, {"TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}, 5},
        {3, {"TADInPort"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TPCIAnalogkarte card;
        // Range 3 sets 5 V full scale, checked on the inputs after reading back.
        card.Range = 3;
        card.CardType = uint8_t(c.type);
        card.BuildPorts(c.type);
        Place(card, 0x2E0);
        TStream s;
        TWriter w(s);
        card.writeToStream(s, w);
        TPCIAnalogkarte back;
        s.seek(0);
        TReader r(s);
        back.readFromStream(s, r);
        // The port list is rebuilt from the stored type on reading, and so is the output count:
        // four analogue plus one digital where there is a D/A port.
        EXPECT_EQ(KolterADPortClasses(back), c.ports);
        EXPECT_EQ(back.OutputPinCount, c.outputs);
        EXPECT_EQ(back.Range, 3);
        EXPECT_EQ(back.Ports[0]->BaseAddress, 0x2E0);
        if (TADInPort* in = back.Inputs()) {
            EXPECT_EQ(in->Pins[0]->Max, 5.0L);
            // The input-only type 3 waits 0.3 s to settle; the others wait 0.05 s.
            EXPECT_EQ(in->SettleTime, c.type == 3 ? 0.3 : 0.05);
        }
    }

    // A stored type outside the family is refused.
    TStream s;
    TWriter w(s);
    // A record whose leading type is 7 must throw on reading.
    w.WriteInteger(7);
    w.WriteInteger(0);
    s.seek(0);
    TReader r(s);
    TPCIAnalogkarte bad;
    EXPECT_ANY_THROW(bad.readFromStream(s, r));
}

TEST_F(KolterAD, PciAnalogTypeRowActsAtOnceAndCancelRestores)
{
    TPCIAnalogkarte card;
    std::unique_ptr<QDialog> dlg(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    card.getKonfigData();
    auto* type = qobject_cast<QComboBox*>(card.SettingsEditor("Type"));
    auto* range = qobject_cast<QComboBox*>(card.SettingsEditor("Range"));
    ASSERT_TRUE(type && range);
    // Type 2, output only, rebuilds the ports at once and disables the range row.
    type->setCurrentIndex(2);
    EXPECT_FALSE(range->isEnabled()) << "the output-only card has no input range";
    EXPECT_EQ(KolterADPortClasses(card), (KolterADTexts{"TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}));
    type->setCurrentIndex(0);
    EXPECT_TRUE(range->isEnabled());
    // Range index 4 gives 2.5 V full scale at once.
    range->setCurrentIndex(4);
    EXPECT_EQ(card.Inputs()->Pins[0]->Max, 2.5L);
    // RestoreConfig brings back the ports of the card's original type, range 0 and 10 V full
    // scale.
    card.RestoreConfig();
    card.ConfigDialog = nullptr;
    EXPECT_EQ(KolterADPortClasses(card), (KolterADTexts{"TADInPort", "TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}));
    EXPECT_EQ(card.Range, 0);
    EXPECT_EQ(card.Inputs()->Pins[0]->Max, 10.0L);

    // While a run is on the type stays; the range still changes.
    card.IsRunning = true;
    dlg.reset(card.CreateConfigDialog());
    card.ConfigDialog = dlg.get();
    card.getKonfigData();
    EXPECT_EQ(card.SettingsEditor("Type"), nullptr);
    qobject_cast<QComboBox*>(card.SettingsEditor("Range"))->setCurrentIndex(1);
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    card.ApplyConfig();
    card.ConfigDialog = nullptr;
    EXPECT_EQ(card.CardType, 1);
    EXPECT_EQ(card.Range, 1);
    // Range 1 starts at 0 V.
    EXPECT_EQ(card.Inputs()->Pins[0]->Min, 0.0L);
}
