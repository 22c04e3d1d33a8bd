// The ELV modules on the parallel port against the simulated port space: the
// CSI 7001's relays and serially shifted inputs, the analyser adapter's
// latches, selector codes and alternating steps.
#include "hardware/ports/ElvLptModules.h"
#include "hardware/ports/PortSimBus.h"
#include "platform/Filer.h"

#include <cstdio>

using namespace vk;
using namespace vk::test;

namespace {

using ElvLptModulesTexts = std::vector<std::string>;

std::string W(int port, int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "W %03X=%02X", port, value);
    return buf;
}

} // namespace

class ElvLptModules : public PortSimTest {};

TEST_F(ElvLptModules, Csi7001RelaysOnTheDataLinesAndInputsShiftedIn)
{
    sim.AddParallelPort(0x378);
    sim.SetRegister(0x37A, 0xFC); // bits 2, 3 and the upper bits set
    TCSI7001 csi;
    Place(csi, 0x378);
    EXPECT_EQ(csi.OutputPinCount, 8);
    EXPECT_EQ(csi.InputCount(), 8);
    csi.SimStart();
    csi.SetValue(0, 5);
    csi.SetValue(7, 5);

    struct Case {
        uint8_t pattern; // first bit shifted out in bit 7
        uint32_t inputsOn;
    } const cases[] = {{0xFF, 0xFF}, {0x80, 0x80}, {0x01, 0x01}, {0x00, 0x00}, {0xA0, 0xA0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pattern));
        sim.SetParallelShiftInput(0x378, c.pattern);
        sim.ClearTrace();
        csi.MachEsJetzt();
        const ElvLptModulesTexts writes = sim.Writes();
        ASSERT_EQ(writes.size(), 1u + 2 + 16);
        EXPECT_EQ(writes[0], "W 378=81");
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(csi.GetInputValue(i), (c.inputsOn >> i) & 1 ? 5.0L : 0.0L) << "input " << i + 1;
        // Bits 2 and 3 stay through the pulses, bits 4..7 end cleared.
        EXPECT_EQ(sim.GetRegister(0x37A), 0x0C);
    }
    csi.SimStop();
}

TEST_F(ElvLptModules, Csi7001DropsAStoredStrobePin)
{
    TCSI7001 csi;
    csi.Ports[0]->AddPin("Pin 1  - STROBE", "STR", 0, 5, false);
    csi.Ports[0]->SetInputPort(false);
    TStream s;
    TWriter w(s);
    csi.writeToStream(s, w);
    TCSI7001 back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.Ports[0]->PinCount(), 8);
    EXPECT_EQ(back.OutputPinShortName(7), "R8");
}

TEST_F(ElvLptModules, AnalyserAlternatesInputsAndOutputsThroughLatchesAndSelector)
{
    sim.AddParallelPort(0x378);
    TELVAnalyser an;
    Place(an, 0x378);
    sim.ClearTrace();
    an.SimStart();
    // The start clears both latches.
    EXPECT_EQ(sim.Writes(), (ElvLptModulesTexts{"W 378=00", "W 37A=00", "W 37A=06", "W 378=00", "W 37A=05", "W 37A=06",
                                   "W 378=00"}));

    an.SetValue(0, 5);
    an.SetValue(11, 5);
    sim.SetInput(0x379, 0x00); // every selected line low: on
    sim.ClearTrace();
    an.MachEsJetzt(); // the first step reads
    ElvLptModulesTexts expected;
    for (int n = 11; n >= 0; --n) {
        expected.push_back(W(0x378, n < 8 ? 0x80 + n : 0x08 + (n - 8) * 16));
        expected.insert(expected.end(), {"W 37A=00", "W 37A=06", "W 378=00"});
    }
    EXPECT_EQ(sim.Writes(), expected);
    EXPECT_EQ(expected[0], "W 378=38") << "input 12";
    EXPECT_EQ(expected[4 * 3], "W 378=08") << "input 9";
    EXPECT_EQ(expected[4 * 4], "W 378=87") << "input 8";
    EXPECT_EQ(expected[4 * 11], "W 378=80") << "input 1";
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(an.GetInputValue(i), 5.0L) << i;

    sim.ClearTrace();
    an.MachEsJetzt(); // the second writes w = 0x801
    EXPECT_EQ(sim.Writes(), (ElvLptModulesTexts{"W 378=01", "W 37A=00", "W 37A=06", "W 378=08", "W 37A=05", "W 37A=06",
                                   "W 378=00"}));

    sim.SetInput(0x379, 0x40);
    an.MachEsJetzt();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(an.GetInputValue(i), 0.0L) << i;

    sim.ClearTrace();
    an.SimStop();
    EXPECT_EQ(sim.Writes(), ElvLptModulesTexts{"W 37A=04"});
    an.SimStop(); // not running: nothing more
    EXPECT_EQ(sim.TraceCount(), 1);
}

TEST_F(ElvLptModules, BelowTheCardRangeNothingIsTouched)
{
    TCSI7001 csi;
    TELVAnalyser an;
    Place(csi, 0xFE);
    Place(an, 0xFE);
    sim.ClearTrace();
    for (TLPTInterface* m : {static_cast<TLPTInterface*>(&csi), static_cast<TLPTInterface*>(&an)}) {
        PortLibraryOpen(); // a stray access would show in the trace
        m->SimStart();
        m->SetValue(0, 5);
        m->MachEsJetzt();
        m->MachEsJetzt();
        m->SimStop();
    }
    EXPECT_EQ(sim.TraceCount(), 0);
    EXPECT_EQ(RequestedPorts(csi), std::set<int>{});
    Place(csi, 0x278);
    EXPECT_EQ(RequestedPorts(csi), PortRange(0x278, 0x27B));
}
