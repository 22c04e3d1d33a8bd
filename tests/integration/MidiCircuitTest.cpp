// MIDI interfaces as the program registers them, on hardware components in
// a stepped circuit: a control change from an input device reaches the
// component's outputs with its clock pulse, and a value from the circuit goes
// out to an output device when it changes.
#include "app/main/Program.h"
#include "comm/FakeMidi.h"
#include "comm/IO_MIDI.h"
#include "comm/Midi_Port.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "support/CircuitParts.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Builds a hardware component around a newly created MIDI interface of class `cls`, sets its
// message type, puts the device number into BaseAddress, switches the channel filter off and the
// data filter as asked, and places it with its origin at x 2000 and the given y; the pin list is
// built only after these settings.
TBTHardware& AddMidi(TPlatine& sheet, const char* cls, int type, int device, int y, bool dataFilter = false)
{
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    auto itf = CreateInterface(cls);
    auto& midi = static_cast<TMIDIInterface&>(*itf);
    midi.SetMessageType(type);
    midi.BaseAddress = device;
    midi.Port()->SetChannelFilter(false);
    midi.Port()->SetDataFilter(dataFilter);
    midi.BuildPinList();
    dev->SetInterface(std::move(itf));
    // MoveBy takes a distance, so subtracting the current position puts the origin exactly at
    // (2000, y).
    dev->MoveBy(2000 - dev->X, y - dev->Y);
    // The sheet takes the component over; the returned reference is to the object the sheet now
    // holds, since `dev` has been moved from.
    return static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
}

// Places a probe 200 units to the right of the named output and wires the output to it, so the
// probe reads that pin while the circuit steps.
TTestProbe& ProbeAt(TPlatine& sheet, TBTHardware& hw, const char* name)
{
    TBauteilPin& out = PinNamed(hw.Outputs, name);
    auto p = MakeObject<TTestProbe>();
    TPoint to{out.X + 200, out.Y};
    // Moving by the gap between the target and the probe's own input pin lands that pin on `to`,
    // where the wire ends.
    p->MoveBy(to.x - p->In(0).X, to.y - p->In(0).Y);
    auto& probe = static_cast<TTestProbe&>(sheet.AddObject(std::move(p)));
    sheet.AddWire(WiringPoint(out), to);
    return probe;
}

// The mirror of ProbeAt: a source 200 units left of the named input, its output 0 wired to that
// input.
TTestSource& SourceAt(TPlatine& sheet, TBTHardware& hw, const char* name)
{
    TBauteilPin& in = PinNamed(hw.Inputs, name);
    auto s = MakeObject<TTestSource>();
    TPoint from{in.X - 200, in.Y};
    s->MoveBy(from.x - s->Out(0).X, from.y - s->Out(0).Y);
    auto& source = static_cast<TTestSource&>(sheet.AddObject(std::move(s)));
    sheet.AddWire(from, WiringPoint(in));
    return source;
}

} // namespace

TEST(MidiCircuit, MessagesFromAndToDevicesThroughHardwareComponents)
{
    // Messages the program would show are collected so the last check can require that none came.
    HwTestEnv env;
    env.CollectMessages();
    RegisterAllClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();
    FakeMidiScope fake;

    TPlatine sheet;
    // Control change from "Keys B", the controller taken from the circuit.
    TBTHardware& rx = AddMidi(sheet, "TMIDIReceiveInterface", 2, 2, 1000, true);
    // CTL chooses which controller the receiver passes on; it is set to 7 below.
    TTestSource& ctl = SourceAt(sheet, rx, "CTL");
    TTestProbe& val = ProbeAt(sheet, rx, "VAL");
    TTestProbe& chn = ProbeAt(sheet, rx, "CHN");
    TTestProbe& clk = ProbeAt(sheet, rx, "|CLK");
    // Control change to "Synth A".
    TBTHardware& tx = AddMidi(sheet, "TMIDIInterface", 2, 1, 3000);
    TTestSource& out = SourceAt(sheet, tx, "VAL");
    TTestSource& outClock = SourceAt(sheet, tx, "|CLK");
    sheet.SelectAll(false);

    // Controller 7 is asked for; the played input below first sends controller 8, which the data
    // filter must hold back.
    ctl.Value = 7;
    outClock.SetHigh(true);
    out.Value = 20;
    sheet.PrepareSimulation();
    // Preparing the run opens the receiver's input on the fake; Play below uses the same input
    // index 1.
    EXPECT_TRUE(fake->IsInputOpen(1));
    for (int i = 0; i < 3; ++i)
        sheet.SimStep();
    // Status 0xB4 is a control change on channel 4 in standard MIDI, which is why CHN must read 4;
    // the first message is controller 8 with 99, the second controller 7 with 64.
    fake->Play(1, {{0xB4, 8, 99}, {0xB4, 7, 64}});
    int steps = 0;
    // At most 20 steps, so a message that never arrives fails the checks instead of hanging the
    // test.
    while (val.Value != 64 && steps < 20) {
        sheet.SimStep();
        ++steps;
    }
    EXPECT_EQ(val.Value, 64) << "the controller the circuit asks for";
    EXPECT_EQ(chn.Value, 4);
    EXPECT_LT(clk.Value, 2.5) << "announced by the clock";

    // TakeSent hands over what was sent so far and empties the list, so the second call sees only
    // the new message.
    const auto sent = fake->TakeSent();
    ASSERT_FALSE(sent.empty());
    // CHN and CTL are open inputs, which read high (5).
    EXPECT_EQ(sent.back(), (FakeMidi::Sent{0, PackShortMessage(0xB5, 5, 20)}));
    // 21.4 goes out as 21; one new message proves a changed value is sent, and the single entry
    // proves the unchanged 20 is not sent again.
    out.Value = 21.4L;
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_EQ(fake->TakeSent(), (std::vector<FakeMidi::Sent>{{0, PackShortMessage(0xB5, 5, 21)}}));

    // Stopping closes the receiver's input and every output the sender opened.
    sheet.SimStopAll();
    EXPECT_FALSE(fake->IsInputOpen(1));
    EXPECT_EQ(fake->OpenOutputs(), 0u);
    EXPECT_TRUE(env.messages.empty()) << env.messages.front();
}
