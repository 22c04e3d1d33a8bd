// The ELV port cards against the simulated port space: the converter cards'
// channel cycles and the PIO-32's words and bytes.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/ports/ElvCards.h"
#include "hardware/ports/PortSimBus.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <cstdio>
#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

using ElvCardsTexts = std::vector<std::string>;

// Formats an operation as the simulator's trace writes it: the port in three hex digits and the
// value in two, so ("W", 0x303, 0x53) gives "W 303=53".
std::string PortOp(const char* op, int port, int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %03X=%02X", op, port, value);
    return buf;
}

} // namespace

// The fixture supplies sim, the simulated port space whose traces the tests compare.
class ElvCards : public PortSimTest {};

TEST_F(ElvCards, Ada8StrobesOneOutputChannelPerTwoStepsAndReadsAllInputs)
{
    sim.AddInputRegister(0x300);
    // 200 on the input register reads as 2.00 V on each input channel, at 0.01 V per count.
    sim.SetInput(0x300, 200);
    TADA8 ada;
    ada.SimStart();
    // 1.28 V at 0.01 V per count is 128, the 0x80 later written to 302.
    ada.SetValue(3, 1.28L);
    // Channels 0, 1 and 2 take two steps each.
    for (int s = 0; s < 6; ++s)
        ada.MachEsJetzt();
    EXPECT_EQ(ada.ControlShadow & 0x47, 0x02);

    sim.ClearTrace();
    ada.MachEsJetzt();
    // The output port first: strobe on, then the channel, then the data.
    // (Bits 3..5 still hold input channel 7 from the previous step.)
    ElvCardsTexts expected{"W 303=7A", "W 303=7B", "W 302=80"};
    // The input port changes only its own bits, so the strobe and the new
    // output channel ride along; the inputs go on where the last step ended
    // (eight a step, so channel 0 again).
    for (int ch = 0; ch < 8; ++ch) {
        // For channel 2 this is 0x43 | 0x10 = 0x53.
        expected.push_back(PortOp("W", 0x303, 0x43 | (ch << 3)));
        expected.push_back("W 300=00");
    }
    EXPECT_EQ(sim.Writes(), expected);
    // Every channel read the same 200 counts, hence 2.00 V each.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(double(ada.GetInputValue(i)), 2.00, 1e-9) << i;

    sim.ClearTrace();
    ada.MachEsJetzt();
    ASSERT_GE(sim.Writes().size(), 1u);
    EXPECT_EQ(sim.Writes()[0], "W 303=3B") << "strobe off, channel bits kept";
    ada.SimStop();
}

TEST_F(ElvCards, Ada8ClampsOutputsToTheByteAndTwoCardsKeepTheirOwnChannels)
{
    struct Case {
        Extended volts;
        int data;
    } const cases[] = {{2.55L, 255}, {3.0L, 255}, {-1.0L, 0}, {0.5L, 50}};
    for (const Case& c : cases) {
        TADA8 ada;
        ada.SimStart();
        ada.SetValue(0, c.volts);
        sim.ClearTrace();
        ada.Ports[0]->MachEsJetzt();
        EXPECT_EQ(sim.Writes().back(), PortOp("W", 0x302, c.data)) << double(c.volts);
        ada.SimStop();
    }

    TADA8 first, second;
    // The second card sits at 0x310, so its writes go to 313 and 312.
    Place(second, 0x310);
    first.SimStart();
    second.SimStart();
    // Three steps at two steps a channel bring the first card to channel 1, which its later write
    // to 303 still carries.
    for (int s = 0; s < 3; ++s)
        first.Ports[0]->MachEsJetzt(); // the first card strobes channel 1
    sim.ClearTrace();
    second.Ports[0]->MachEsJetzt();
    first.Ports[0]->MachEsJetzt();
    EXPECT_EQ(sim.Writes(), (ElvCardsTexts{"W 313=40", "W 313=40", "W 312=00", "W 303=01"}))
        << "each card keeps its own channel bits";
    first.SimStop();
    second.SimStop();
}

TEST_F(ElvCards, Ada162OutputsTwelveBitsOnePerStep)
{
    TADA162 ada;
    ada.SimStart();
    // Over -2 to 2 V the twelve-bit codes are 0x000, 0xFFF and 0x800.
    ada.SetValue(0, -2);
    ada.SetValue(1, 2);
    ada.SetValue(2, 0);
    sim.ClearTrace();
    ada.Ports[0]->MachEsJetzt();
    ada.Ports[0]->MachEsJetzt();
    ada.Ports[0]->MachEsJetzt();
    // Each step writes one channel. First comes 302, with the channel in its upper nibble and the
    // code's top four bits in the lower one, then 301 with the low byte. So channel 1's 0xFFF
    // becomes 1F and FF, and channel 2's 0x800 becomes 28 and 00.
    EXPECT_EQ(sim.Writes(), (ElvCardsTexts{"W 302=00", "W 301=00", "W 302=1F", "W 301=FF", "W 302=28", "W 301=00"}));
    ada.SimStop();
}

TEST_F(ElvCards, Ada162ConvertsWithStatusSignAndOverrange)
{
    struct Case {
        uint8_t status;
        Extended volts;
    } const cases[] = {{0x05, 2.0L}, {0x01, -2.0L}, {0x07, 2.0L}, {0x03, -2.0L}};
    for (int port : {0x300, 0x301, 0x302})
        sim.AddInputRegister(uint16_t(port));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        TADA162 ada;
        // Index 4 selects 12 bits, so a full-scale 0xFFF reads as 2 V.
        ada.Inputs().SetResolution(4); // 12 bits
        ada.SimStart();
        // Overrange ignores the data registers.
        sim.SetInput(0x300, (c.status & 2) ? 0x00 : 0xFF);
        sim.SetInput(0x301, (c.status & 2) ? 0x00 : 0x0F);
        sim.SetInput(0x302, c.status);
        sim.ClearTrace();
        ada.Ports[1]->MachEsJetzt(); // selects channel 0 and starts it
        ada.Ports[1]->MachEsJetzt(); // done: reads, selects channel 1
        // On overrange, 301 and 300 are not read; otherwise both data bytes are read before
        // channel 1 is selected.
        const ElvCardsTexts expected = (c.status & 2) ? ElvCardsTexts{"W 300=40", "R 302", "W 300=41"}
                                              : ElvCardsTexts{"W 300=40", "R 302", "R 301", "R 300", "W 300=41"};
        EXPECT_EQ(sim.Trace(), expected);
        EXPECT_EQ(ada.GetInputValue(0), c.volts);
        ada.SimStop();
    }

    // Not done yet: the next step polls again on the same channel.
    TADA162 ada;
    ada.SimStart();
    // Status 0 has the done bit clear.
    sim.SetInput(0x302, 0x00);
    ada.Ports[1]->MachEsJetzt();
    sim.ClearTrace();
    ada.Ports[1]->MachEsJetzt();
    ada.Ports[1]->MachEsJetzt();
    // Each step only re-reads the status, and the channel does not advance.
    EXPECT_EQ(sim.Trace(), (ElvCardsTexts{"R 302", "R 302"}));
    ada.SimStop();
}

TEST_F(ElvCards, Ada162ResolutionIsChosenAndStored)
{
    TADA162 ada;
    std::unique_ptr<QDialog> dlg(ada.CreateConfigDialog());
    ada.ConfigDialog = dlg.get();
    // The steps run in order: the dialog is set on the card and filled, edited, confirmed with
    // OkClick, and only then applied.
    ada.getKonfigData();
    auto* res = qobject_cast<QComboBox*>(ada.SettingsEditor("Resolution"));
    ASSERT_NE(res, nullptr);
    // Eight entries. Index 7 is 9 bits, so each input's RawMax becomes 2^9 - 1 = 511.
    EXPECT_EQ(res->count(), 8);
    EXPECT_EQ(res->itemText(7).toStdString(), "  9 Bit");
    res->setCurrentIndex(7);
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    ada.ApplyConfig();
    // Cleared before the unique_ptr frees the dialog, so the card holds no dangling pointer.
    ada.ConfigDialog = nullptr;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ada.Inputs().Pins[size_t(i)]->RawMax, 511);

    TStream s;
    TWriter w(s);
    ada.writeToStream(s, w);
    TADA162 back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    // The stored index 7 comes back, and with it RawMax 511.
    EXPECT_EQ(back.Inputs().Resolution, 7);
    EXPECT_EQ(back.Inputs().Pins[7]->RawMax, 511);
}

TEST_F(ElvCards, Pio32WordsOutBytesInAndInfoLines)
{
    for (int port = 0x300; port < 0x304; ++port)
        sim.AddInputRegister(uint16_t(port));
    TPIO32 pio;
    Place(pio, 0x300);
    EXPECT_EQ(pio.OutputPinName(16), "Bu 2 - Pin 2");
    EXPECT_EQ(pio.OutputPinShortName(31), "3A9");
    pio.SimStart();
    pio.SetValue(16, 5);
    // 0x80 on the fourth input byte is bit 7 of byte 3, which is input 3 * 8 + 7 = 31.
    sim.SetInput(0x303, 0x80);
    sim.ClearTrace();
    pio.MachEsJetzt();
    // Output 16 is bit 0 of the second 16-bit word, so 302 gets 0001. The trailing w marks a word
    // write.
    EXPECT_EQ(sim.Writes(), (ElvCardsTexts{"W 300=0000w", "W 302=0001w"}));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(pio.GetInputValue(i), i == 31 ? 5.0L : 0.0L) << i;
    pio.BuildPinList();
    // BuildPinList puts the 32 outputs first, so input 31 is pin 63.
    EXPECT_EQ(pio.Pins[32 + 31]->Name, "Bu 3 - Pin 22");
    pio.SimStop();

    pio.BuildInfoLines();
    // One info line per register, from 0x300 to 0x303.
    EXPECT_EQ(pio.InfoLines, (ElvCardsTexts{"ELV-PIO32-Karte: $0300", "ELV-PIO32-Karte: $0301", "ELV-PIO32-Karte: $0302",
                                    "ELV-PIO32-Karte: $0303"}));
    Place(pio, 0xFE);
    pio.BuildInfoLines();
    // At 0xFE the card lists a single line with no address.
    EXPECT_EQ(pio.InfoLines, ElvCardsTexts{"ELV-PIO32-Karte: keine"});
}

TEST_F(ElvCards, EachCardAsksForItsRegisterRange)
{
    TADA8 ada8;
    TADA162 ada16;
    TPIO32 pio;
    Place(pio, 0x300);
    // At their default base both converter cards ask for 0x300 to 0x306 and the PIO-32 at 0x300
    // asks for 0x300 to 0x304. A PIO-32 at base 0 asks for nothing.
    EXPECT_EQ(RequestedPorts(ada8), PortRange(0x300, 0x306));
    EXPECT_EQ(RequestedPorts(ada16), PortRange(0x300, 0x306));
    EXPECT_EQ(RequestedPorts(pio), PortRange(0x300, 0x304));
    Place(pio, 0);
    EXPECT_TRUE(RequestedPorts(pio).empty());
}
