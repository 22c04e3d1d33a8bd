/*
 * Tests the analog multiplexer and demultiplexer: their class values, the pins each channel type
 * creates, how the selected channel is routed, the channel dialog, the stream record and their
 * behaviour on a sheet. Both share a base whose type t gives 2^(t+1) channels with t + 1 select
 * pins; a new object has type 2, eight channels. Pins are driven through LogicBench and drive,
 * Calculate is called directly and outputs are read by pin name, while the sheet test steps a
 * prepared circuit and reads probes.
 */
#include "components/AnalogMux.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "LogicBench.h"
#include "support/ComponentKit.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

} // namespace

TEST(AnalogMux, ClassValuesAndNames)
{
    auto m = MakeObject<TBTAnalogMux>();
    auto d = MakeObject<TBTAnalogDemux>();
    EXPECT_EQ(m->Prefix, "AMUX");
    EXPECT_EQ(d->Prefix, "ADMX");
    EXPECT_EQ(m->HelpContext, 18455);
    EXPECT_EQ(d->HelpContext, 18460);
    // Both are checked through the shared base.
    for (TAnalogMuxBase* c : {static_cast<TAnalogMuxBase*>(m.get()), static_cast<TAnalogMuxBase*>(d.get())}) {
        EXPECT_TRUE(c->HasDialog);
        EXPECT_FALSE(c->WantsTicks);
        EXPECT_TRUE(c->FrontElementClass.empty());
        EXPECT_EQ(c->Type(), 2);
        EXPECT_EQ(c->Channels(), 8);
    }
    const char* mux[] = {"Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipléxeur\ranalogique"};
    const char* demux[] = {"Demultiplexer\ranalog", "Analogue\rDemultiplexer", "Démultiplexeur\ranalogique"};
    for (int lang = 0; lang < 3; ++lang) {
        SetUiLanguage(lang);
        EXPECT_EQ(m->GetDefaultName(), mux[lang]);
        EXPECT_EQ(d->GetDefaultName(), demux[lang]);
    }
    SetUiLanguage(0);
}

TEST(AnalogMux, PinsOfEveryType)
{
    using V = std::vector<std::string>;
    // Type 0 has one select and two channels, type 1 two and four, type 2 three and eight; demux
    // outputs are listed from the highest channel down.
    struct Case { int type; V muxIn; V demuxIn; V demuxOut; } cases[] = {
        {0, {"EN", "S0", "I0", "I1"}, {"EN", "IN", "S0"}, {"A1", "A0"}},
        {1, {"EN", "S0", "S1", "I0", "I1", "I2", "I3"}, {"EN", "IN", "S0", "S1"}, {"A3", "A2", "A1", "A0"}},
        {2, {"EN", "S0", "S1", "S2", "I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7"},
         {"EN", "IN", "S0", "S1", "S2"}, {"A7", "A6", "A5", "A4", "A3", "A2", "A1", "A0"}},
    };
    for (auto& c : cases) {
        auto m = MakeObject<TBTAnalogMux>();
        auto d = MakeObject<TBTAnalogDemux>();
        m->SetType(c.type);
        d->SetType(c.type);
        EXPECT_EQ(m->Type(), c.type);
        EXPECT_EQ(d->Type(), c.type);
        EXPECT_EQ(names(m->Inputs), c.muxIn);
        EXPECT_EQ(names(m->Outputs), V{"A"});
        EXPECT_EQ(names(d->Inputs), c.demuxIn);
        EXPECT_EQ(names(d->Outputs), c.demuxOut);
    }
    auto m = MakeObject<TBTAnalogMux>();
    // Type 3 means 16 channels: EN, S0..S3 and I0..I15 give 21 mux inputs, with S3 at index 4 and
    // I15 last; the demux has EN, IN and four selects, 6 inputs, with A15 first of 16 outputs.
    m->SetType(3);
    EXPECT_EQ(m->InputCount, 21);
    EXPECT_EQ(m->In(4).Name, "S3");
    EXPECT_EQ(m->In(20).Name, "I15");
    auto d = MakeObject<TBTAnalogDemux>();
    d->SetType(3);
    EXPECT_EQ(d->InputCount, 6);
    EXPECT_EQ(d->OutputCount, 16);
    EXPECT_EQ(d->Out(0).Name, "A15");
}

TEST(AnalogMux, PassesTheSelectedInput)
{
    LogicBench b;
    auto m = MakeObject<TBTAnalogMux>();
    // Channel i carries 10 + i, so the output value names the channel chosen.
    for (int i = 0; i < 8; ++i)
        drive(b, *m, "I" + std::to_string(i), 10 + i);
    // all selects and EN open: enabled, the highest channel
    m->Calculate();
    // Open selects read high, 7, so I7's 17 appears.
    EXPECT_EQ(m->Out(0).Value, 17);
    b.set(*m, "EN", 1);
    // Select word 5 routes I5, 15.
    b.word(*m, "S", 3, 5);
    m->Calculate();
    EXPECT_EQ(m->Out(0).Value, 15);
    for (unsigned s = 0; s < 8; ++s) {
        b.word(*m, "S", 3, s);
        m->Calculate();
        EXPECT_EQ(m->Out(0).Value, 10 + s);
    }
    // EN low forces the output to 0.
    b.set(*m, "EN", 0);
    m->Calculate();
    EXPECT_EQ(m->Out(0).Value, 0);
    // SimStart clears a stale output value.
    m->Out(0).Value = 3;
    m->SimStart();
    EXPECT_EQ(m->Out(0).Value, 0);
}

TEST(AnalogMux, DemuxWritesOnlyWhatChanged)
{
    LogicBench b;
    auto d = MakeObject<TBTAnalogDemux>();
    d->SetType(1);
    d->SimStart();
    // Channel -1 means no channel has been written since SimStart.
    EXPECT_EQ(d->Channel, -1);
    b.set(*d, "EN", 1);
    b.word(*d, "S", 2, 1);
    drive(b, *d, "IN", 3.3L);
    // Selecting 1 writes IN to A1 and 0 to every other output.
    d->Calculate();
    EXPECT_EQ(d->Channel, 1);
    EXPECT_EQ(LogicBench::out(*d, "A1"), 3.3L);
    for (const char* o : {"A0", "A2", "A3"})
        EXPECT_EQ(LogicBench::out(*d, o), 0) << o;

    // a new value touches only the selected output
    PinNamed(d->Outputs, "A0").Value = 9;
    drive(b, *d, "IN", 4);
    d->Calculate();
    EXPECT_EQ(LogicBench::out(*d, "A1"), 4);
    EXPECT_EQ(LogicBench::out(*d, "A0"), 9);
    // Kept follows the value written to the selected channel, here 4.
    EXPECT_EQ(d->Kept, 4);
    // same channel, same value: nothing written
    PinNamed(d->Outputs, "A1").Value = 8;
    d->Calculate();
    EXPECT_EQ(LogicBench::out(*d, "A1"), 8);

    // another channel: the new one gets the value, every other output 0
    b.word(*d, "S", 2, 3);
    d->Calculate();
    EXPECT_EQ(LogicBench::out(*d, "A3"), 4);
    for (const char* o : {"A0", "A1", "A2"})
        EXPECT_EQ(LogicBench::out(*d, o), 0) << o;

    // disabled: all 0 once, then no further writes
    b.set(*d, "EN", 0);
    d->Calculate();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, 0);
    EXPECT_EQ(d->Channel, -1);
    // An output set by hand after the disabling write stays, even when IN changes.
    d->Out(2).Value = 6;
    drive(b, *d, "IN", 5);
    d->Calculate();
    EXPECT_EQ(d->Out(2).Value, 6);

    // SimStop resets Kept and the outputs to 0.
    d->SimStop();
    EXPECT_EQ(d->Kept, 0);
    EXPECT_EQ(d->Out(2).Value, 0);
}

TEST(AnalogMux, ChannelDialog)
{
    // The combo lists four channel counts, the last "16", and starts at index 2, the default type;
    // picking an index with OK sets that type, while Cancel leaves type 2 with its 12 mux or 5
    // demux inputs.
    struct Case { bool demux; int pick; bool ok; int type; int inputs; } cases[] = {
        {false, 0, true, 0, 4}, {false, 3, true, 3, 21}, {false, 0, false, 2, 12},
        {true, 1, true, 1, 4}, {true, 0, false, 2, 5},
    };
    for (auto c : cases) {
        std::unique_ptr<TAnalogMuxBase> m;
        if (c.demux)
            m = MakeObject<TBTAnalogDemux>();
        else
            m = MakeObject<TBTAnalogMux>();
        std::string caption;
        int rows = 0;
        DialogHooks().RunModal = [&](QDialog& dlgBase) {
            auto& dlg = static_cast<TDefault_Dlg&>(dlgBase);
            caption = dlg.Caption();
            rows = int(dlg.PropScrollbox->Rows.size());
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(combo->Combo->count(), 4);
            EXPECT_EQ(combo->Combo->itemText(3), "16");
            EXPECT_EQ(combo->Combo->currentIndex(), 2);
            combo->Combo->setCurrentIndex(c.pick);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        // The caption is the class prefix, and the single row shows there is no options section.
        EXPECT_EQ(m->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(caption, c.demux ? "ADMX" : "AMUX");
        EXPECT_EQ(rows, 1);   // no options section
        EXPECT_EQ(m->Type(), c.type);
        EXPECT_EQ(m->InputCount, c.inputs);
    }
    // Hooks are reset so later tests use real dialogs.
    DialogHooks() = TDialogHooks{};
}

TEST(AnalogMux, RecordCarriesTheTypeAndRefusesForeignPinCounts)
{
    auto m = MakeObject<TBTAnalogMux>();
    m->SetType(0);
    TStream s;
    TWriter w(s);
    m->SaveToStream(w);
    // the record ends with the label: tag 6, length, the characters
    const std::string label = "Multiplexer analog";
    const auto& bytes = s.bytes();
    ASSERT_GT(bytes.size(), label.size() + 2);
    // The final label.size() + 2 bytes are tag 6, a one-byte length and the label's characters.
    const size_t tail = bytes.size() - label.size() - 2;
    EXPECT_EQ(bytes[tail], 6);
    EXPECT_EQ(bytes[tail + 1], label.size());

    s.seek(0);
    TReader r(s);
    auto copy = MakeObject<TBTAnalogMux>();
    // Read back with version 46, the record is consumed whole and restores type 0 with its four
    // inputs.
    copy->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(copy->Type(), 0);
    EXPECT_EQ(names(copy->Inputs), (std::vector<std::string>{"EN", "S0", "I0", "I1"}));

    // a multiplexer record read as a demultiplexer fits no type: refused
    s.seek(0);
    // The bytes describe 4 inputs and 1 output; no demux type has that pair (type 1 has 4 inputs
    // but 4 outputs), and loading throws StreamError.
    auto d = MakeObject<TBTAnalogDemux>();
    EXPECT_THROW(d->LoadFromStream(r, 46), StreamError);
}

// The count change on a sheet drops the wires of removed pins; the count
// survives the object stream.
TEST(AnalogMux, ChannelCountOnASheet)
{
    // Registration lets LoadObjects rebuild the objects from their class names.
    RegisterCoreClasses();
    RegisterComponentClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();
    TPlatine sheet;
    auto& m = Place(sheet, MakeObject<TBTAnalogMux>(), 1000, 1000);
    // The sources feed I7 and I1 with different values, so the output shows which channel is
    // routed.
    auto& src = Place(sheet, MakeObject<TTestSource>(), 400, PinNamed(m.Inputs, "I7").Y - 40);
    sheet.AddWire(WiringPoint(src.Out(0)), WiringPoint(PinNamed(m.Inputs, "I7")));
    auto& low = Place(sheet, MakeObject<TTestSource>(), 400, PinNamed(m.Inputs, "I1").Y - 40);
    sheet.AddWire(WiringPoint(low.Out(0)), WiringPoint(PinNamed(m.Inputs, "I1")));
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), m.Out(0).X + 200, m.Out(0).Y - 40);
    sheet.AddWire(WiringPoint(m.Out(0)), WiringPoint(probe.In(0)));
    src.Value = 2.5L;
    low.Value = 1.5L;
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    sheet.SimStep();   // the multiplexer comes first: it sees the sources a step later
    sheet.SimStep();
    EXPECT_EQ(probe.Value, 2.5L);   // selects open: channel 7
    sheet.SimStopAll();

    // Shrinking to two channels leaves 4 inputs; wires of removed pins are dropped and the
    // remaining pins take new names.
    m.SetType(0);
    EXPECT_EQ(m.InputCount, 4);
    sheet.PrepareSimulation();
    sheet.SimStep();
    sheet.SimStep();
    // channel 1 now; the pin that "I1" took over is not fed by the old wire
    EXPECT_EQ(probe.Value, 0);
    sheet.SimStopAll();
    // a new wire to the new "I1" reaches the output again
    auto& feed = Place(sheet, MakeObject<TTestSource>(), 200, PinNamed(m.Inputs, "I1").Y - 40);
    sheet.AddWire(WiringPoint(feed.Out(0)), WiringPoint(PinNamed(m.Inputs, "I1")));
    // the smaller body moved the output: a new probe at its new place
    auto& probe2 = Place(sheet, MakeObject<TTestProbe>(), m.Out(0).X + 200, m.Out(0).Y - 40);
    sheet.AddWire(WiringPoint(m.Out(0)), WiringPoint(probe2.In(0)));
    feed.Value = 4.25L;
    sheet.PrepareSimulation();
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_EQ(probe2.Value, 4.25L);
    sheet.SimStopAll();

    TStream s;
    TWriter w(s);
    // The whole sheet goes through the object stream and is read into a fresh sheet.
    sheet.SaveObjects(w, false);
    s.seek(0);
    TReader r(s);
    TPlatine copy;
    copy.LoadObjects(r, 46);
    TBTAnalogMux* read = nullptr;
    // The one multiplexer on the loaded sheet is found by its type.
    for (auto& o : copy.Objects)
        if (auto* a = dynamic_cast<TBTAnalogMux*>(o.get()))
            read = a;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Type(), 0);
    // In type 0 the fourth input is I1, after EN, S0 and I0.
    EXPECT_EQ(read->In(3).Name, "I1");
}
