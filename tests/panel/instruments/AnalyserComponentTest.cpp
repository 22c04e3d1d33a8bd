// The logic analyser component in a stepped circuit: trigger sources and
// slopes, the three clocks, sweeps of 100 patterns, and its record.
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/ElementRegistry.h"
#include "panel/instruments/BT_Logikanalyser.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Logikanalyser.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using namespace vk;

namespace {

// Ten levels, one per analyser input: D0..D7, Trg, Ext.
class TAnalyserLevels : public TIOBauteil {
    VK_CLASS(TAnalyserLevels)
public:
    // Ten outputs, one for each analyser input, in the same order as the analyser's pins.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(10);
        Prefix = "LV";
    }
    // Each step drives output i with 5 when High[i] is set and 0 otherwise.
    void Calculate() override
    {
        for (int i = 0; i < 10; ++i)
            SetOutputValue(i, High[i] ? 5 : 0);
    }
    bool High[10] = {};
};

// Places an analyser at (1000, 1000) with a level source wired to all ten inputs. It links the
// front element, prepares the simulation and calls SimStart, so each test begins with a clean run.
struct AnalyserCircuit {
    TPlatine sheet;
    // Points at the analyser that the sheet owns.
    TBT_Analyser* an = nullptr;
    TFP_Analyser element;
    TAnalyserLevels* src = nullptr;

    AnalyserCircuit()
    {
        auto c = MakeObject<TBT_Analyser>();
        c->MoveBy(1000 - c->X, 1000 - c->Y);
        auto o = MakeObject<TAnalyserLevels>();
        // The source sits at x 300, level with the analyser's first input.
        o->MoveBy(300 - o->X, c->In(0).Y - o->Y);
        auto& s = static_cast<TAnalyserLevels&>(sheet.AddObject(std::move(o)));
        an = static_cast<TBT_Analyser*>(&sheet.AddObject(std::move(c)));
        for (int i = 0; i < 10; ++i)
            sheet.AddWire({s.Out(i).X, s.Out(i).Y}, {an->In(i).X, an->In(i).Y});
        src = &s;
        // Linking gives the analyser a window whose parent is element; win() relies on this.
        LinkFrontElement(*an, element);
        sheet.PrepareSimulation();
        an->SimStart();
    }
    // Dereferences the window without a check, so it is usable only after LinkFrontElement.
    TMyAnalyser& win() { return *an->Window(); }
    // One step with the data pattern and the trigger and clock levels.
    void step(uint8_t data, bool trg = false, bool ext = false)
    {
        // Bit i of data drives input Di; for example, 0x08 sets only D3 high.
        for (int i = 0; i < 8; ++i)
            src->High[i] = (data >> i) & 1;
        src->High[8] = trg;
        src->High[9] = ext;
        sheet.SimStep();
    }
    uint8_t sample(int i)
    {
        uint8_t p = 0;
        for (int k = 0; k < 8; ++k)
            p |= uint8_t(win().Traces[k]->Samples[i] << k);
        return p;
    }
};

// Serializes the whole component record: its common part followed by the analyser's own data.
std::vector<uint8_t> AnalyserComponentRecord(const TBauteil& c)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    return s.bytes();
}

class AnalyserComponent : public ::testing::Test {
protected:
    // The level source class and the instrument classes must be registered before MakeObject and
    // CreateObjectByName are used.
    void SetUp() override
    {
        SetUiLanguage(0);
        RegisterClass<TAnalyserLevels>();
        RegisterInstrumentClasses();
    }
    // The UI language is global, so language 0 is restored after each test.
    void TearDown() override { SetUiLanguage(0); }
};

} // namespace

TEST_F(AnalyserComponent, PinsNamesAndWindow)
{
    AnalyserCircuit c;
    TBT_Analyser& a = *c.an;
    ASSERT_EQ(a.InputCount, 10);
    EXPECT_EQ(a.OutputCount, 0);
    EXPECT_EQ(a.In(0).Name, "D0");
    EXPECT_EQ(a.In(7).Name, "D7");
    EXPECT_EQ(a.In(8).Name, "|Trg");
    EXPECT_EQ(a.In(9).Name, "|Ext");
    EXPECT_EQ(a.FrontElementClass, "TFP_Analyser");
    EXPECT_EQ(a.Prefix, "AN");
    EXPECT_EQ(a.HelpContext, 18080);
    EXPECT_FALSE(a.HasDialog);
    EXPECT_TRUE(a.WantsTicks);
    ASSERT_NE(a.Window(), nullptr);
    EXPECT_EQ(c.element.Window(), a.Window());
    EXPECT_EQ(a.Window()->parentWidget(), &c.element);
    // The window caption is the default name followed by the component number in brackets.
    EXPECT_EQ(a.Window()->Caption(), "8-Kanal-Analyser [" + std::to_string(a.Number) + "]");
    EXPECT_TRUE(IsElementClassRegistered("TFP_Analyser"));
    EXPECT_NE(CreateObjectByName("TBT_Analyser"), nullptr);

    // Default names per language; language 2 has a line break, which appears as a space in the
    // caption below.
    const std::pair<int, const char*> names[] = {
        {0, "8-Kanal-Analyser"}, {1, "Logic analyser"}, {2, "Analyseur\rlogique"}};
    for (auto [lang, name] : names) {
        SetUiLanguage(lang);
        EXPECT_EQ(a.GetDefaultName(), name);
    }
    SetUiLanguage(2);
    a.SetWindowCaption();
    EXPECT_EQ(a.Window()->Caption(), "Analyseur logique [" + std::to_string(a.Number) + "]");
    // Renumbering the analysers retitles the window.
    a.Number = 9;
    a.SetWindowCaption();
    // The only analyser is renumbered to 1, and its caption follows without another
    // SetWindowCaption call.
    c.sheet.RenumberClass("TBT_Analyser");
    EXPECT_EQ(a.Number, 1);
    EXPECT_EQ(a.Window()->Caption(), "Analyseur logique [1]");
}

// Each row: trigger entry, slope, the steps as (data, trg) and whether each
// step starts a sweep. The sweep is ended after every step so every step
// decides.
TEST_F(AnalyserComponent, TriggerDecisions)
{
    struct Case {
        const char* what;
        int trigger;
        bool rising;
        std::vector<std::pair<uint8_t, bool>> steps;
        std::vector<bool> fires;
    };
    // Trigger entries: 0 manual, 1 loop, 2 the Trg input, and 3 and up channels from D0 (6 is D3).
    // For D3 rising, the first 0x08 fires because the level before it was low; 0xF8 fires again
    // after the fall to 0x00.
    const Case cases[] = {
        {"loop", 1, true, {{0, false}, {0, false}}, {true, true}},
        {"manual without request", 0, true, {{0xFF, true}}, {false}},
        {"external rising", 2, true, {{0, false}, {0, true}, {0, true}, {0, false}, {0, true}},
         {false, true, false, false, true}},
        {"external falling", 2, false, {{0, true}, {0, false}, {0, false}, {0, true}},
         {false, true, false, false}},
        {"channel D3 rising, same-step bits", 6, true, {{0x08, false}, {0x08, false}, {0x00, false}, {0xF8, false}},
         {true, false, false, true}},
        {"channel D0 falling ignores Trg", 3, false, {{0x01, true}, {0x00, false}, {0x00, true}},
         {false, true, false}},
        {"no entry never", -1, true, {{0xFF, true}, {0, false}, {0xFF, true}}, {false, false, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AnalyserCircuit c;
        c.win().SetTriggerIndex(k.trigger);
        c.win().SetTriggerPositiv(k.rising);
        for (size_t i = 0; i < k.steps.size(); ++i) {
            c.step(k.steps[i].first, k.steps[i].second);
            EXPECT_EQ(c.win().GetAufnahme(), k.fires[i]) << "step " << i;
            // Ending the sweep here means the next step makes its own trigger decision.
            c.win().SetAufnahme(false);
        }
    }
}

TEST_F(AnalyserComponent, ManualRequestIsTakenOnceAndWaitsForTheRunningSweep)
{
    AnalyserCircuit c;
    c.win().SetTriggerIndex(0);
    c.step(0);
    EXPECT_FALSE(c.win().GetAufnahme());
    // The click only stores a request; the sweep starts at the next step, which also clears
    // ManualTrigger.
    c.win().SB_StartClick();
    c.step(1);
    EXPECT_TRUE(c.win().GetAufnahme());
    EXPECT_FALSE(c.win().ManualTrigger);
    EXPECT_EQ(c.an->SampleCounter, 1);   // Max: the trigger step is the first pattern
    // This request is held while the sweep records and is taken once the 100 patterns are full.
    c.win().SB_StartClick();             // made while the sweep records
    for (int i = 1; i < 100; ++i)
        c.step(uint8_t(i));
    EXPECT_FALSE(c.win().GetAufnahme());
    EXPECT_EQ(c.win().Progress(), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(c.sample(i), uint8_t(i == 0 ? 1 : i)) << i;
    c.step(0xAA);
    EXPECT_TRUE(c.win().GetAufnahme()) << "the request starts the next sweep right after";
    EXPECT_EQ(c.sample(0), 0xAA);
    c.step(0);
    c.win().SB_StartClick();
    c.win().RB_TimeClick();   // a clock click ends the sweep
    EXPECT_FALSE(c.win().GetAufnahme());
}

// Patterns taken per clock: the step divider, 50 ms ticks counted only while
// recording, and falling edges of Ext.
TEST_F(AnalyserComponent, Clocks)
{
    // List index 0 is Max, 1 is 1/2 and 2 is 1/4 of the step clock, as the expected counts show:
    // with 1/2 a pattern is taken every second step.
    struct Case {
        const char* what;
        int clock;       // 0 Sys, 1 Time, 2 Ext
        int listIndex;   // of the clock's list
        int steps;       // loop trigger; a pattern per step index is counted
        std::vector<int> takenAfter;   // patterns taken after step 1, 2, ...
    };
    const Case cases[] = {
        {"Sys Max every step", 0, 0, 4, {1, 2, 3, 4}},
        {"Sys 1/2 every second step", 0, 1, 6, {0, 1, 1, 2, 2, 3}},
        {"Sys 1/4 every fourth", 0, 2, 8, {0, 0, 0, 1, 1, 1, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AnalyserCircuit c;
        c.win().SetTriggerIndex(1);
        c.win().SelectClock(k.clock);
        c.win().CB_Systemtakt->setCurrentIndex(k.listIndex);
        for (int i = 0; i < k.steps; ++i) {
            c.step(uint8_t(i));
            EXPECT_EQ(c.an->SampleCounter, k.takenAfter[size_t(i)]) << "step " << i;
        }
    }

    {
        // Ticks before the sweep leave TickCounter at 0. After the trigger, the second tick makes
        // the next step take its pattern (step 7's data) as sample 0.
        SCOPED_TRACE("Time 0.1 s: two ticks a pattern, ticks count only while recording");
        AnalyserCircuit c;
        c.win().SetTriggerIndex(0);
        c.win().SelectClock(1);
        c.win().CB_TimeBase->setCurrentIndex(1);
        c.an->TimerTick();
        c.an->TimerTick();
        EXPECT_EQ(c.an->TickCounter, 0);
        c.win().SB_StartClick();
        c.step(5);
        EXPECT_TRUE(c.win().GetAufnahme());
        EXPECT_EQ(c.an->SampleCounter, 0);
        c.an->TimerTick();
        c.step(6);
        EXPECT_EQ(c.an->SampleCounter, 0);
        c.an->TimerTick();
        c.step(7);
        EXPECT_EQ(c.an->SampleCounter, 1);
        EXPECT_EQ(c.sample(0), 7);
        c.step(8);
        EXPECT_EQ(c.an->SampleCounter, 1);
    }
    {
        SCOPED_TRACE("Ext: falling edges only; a constant clock never completes");
        AnalyserCircuit c;
        c.win().SetTriggerIndex(1);
        c.win().SelectClock(2);
        // Ext falls at steps 2 and 5, so the patterns taken are 0x12 and 0x15. A clock held high
        // then takes none, and the sweep stays open.
        const bool ext[] = {true, true, false, false, true, false};
        const int taken[] = {0, 0, 1, 1, 1, 2};
        for (int i = 0; i < 6; ++i) {
            c.step(uint8_t(0x10 + i), false, ext[i]);
            EXPECT_EQ(c.an->SampleCounter, taken[i]) << i;
        }
        EXPECT_EQ(c.sample(0), 0x12);
        EXPECT_EQ(c.sample(1), 0x15);
        for (int i = 0; i < 300; ++i)
            c.step(0, false, true);
        EXPECT_TRUE(c.win().GetAufnahme());
        EXPECT_EQ(c.an->SampleCounter, 2);
    }
}

// The step counter is not reset by a trigger: with 1/4 the first pattern of
// the second sweep comes as soon as the count started in the first reaches 3.
TEST_F(AnalyserComponent, StepCounterCarriesAcrossSweeps)
{
    AnalyserCircuit c;
    c.win().SetTriggerIndex(0);
    c.win().CB_Systemtakt->setCurrentIndex(2);
    c.win().SB_StartClick();
    c.step(0);
    c.step(0);   // step counter 2, no pattern yet
    EXPECT_EQ(c.an->StepCounter, 2);
    c.win().SetAufnahme(false);
    c.win().SB_StartClick();
    c.step(0);
    c.step(0x33);   // counter reached 3 after one more step: pattern now
    EXPECT_EQ(c.an->SampleCounter, 1);
    EXPECT_EQ(c.sample(0), 0x33);
    // SimStart clears the step counter and ends the sweep.
    c.an->SimStart();
    EXPECT_EQ(c.an->StepCounter, 0);
    EXPECT_FALSE(c.win().GetAufnahme());
}

// The window-less record after the component's common part: the 260-byte
// block with "Data 0".."Data 7", Sys, both indexes 0 and 40/40, then the
// typed fields and eight lime colours.
TEST_F(AnalyserComponent, GoldenRecordWithoutWindow)
{
    auto a = MakeObject<TBT_Analyser>();
    a->SetLabel("");
    // Each name is a length byte and its characters, padded with zeros to 31 bytes, so eight names
    // take 248 bytes and the 12 rest bytes bring the block to 260.
    std::vector<uint8_t> golden;
    for (int i = 0; i < 8; ++i) {
        const uint8_t name[] = {6, 'D', 'a', 't', 'a', ' ', uint8_t('0' + i)};
        golden.insert(golden.end(), std::begin(name), std::end(name));
        golden.insert(golden.end(), 24, 0);
    }
    const uint8_t rest[] = {1, 0, 0, 0, 0, 0, 0, 0, 0x28, 0, 0x28, 0};
    golden.insert(golden.end(), std::begin(rest), std::end(rest));
    ASSERT_EQ(golden.size(), 260u);
    const std::vector<uint8_t> typed = {0x02, 0x00, 0x03, 0x90, 0x01, 0x03, 0x36, 0x01, 0x08};
    golden.insert(golden.end(), typed.begin(), typed.end());
    for (int i = 0; i < 8; ++i)
        golden.insert(golden.end(), {0x00, 0xFF, 0x00, 0x00});
    // The length up to and including the colours, the part that a version 39 record holds.
    const size_t v39Length = golden.size();
    const std::vector<uint8_t> print = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x78,
                                        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F,
                                        0x06, 0x00, 0x08, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00, 0x02, 0x00};
    golden.insert(golden.end(), print.begin(), print.end());

    const auto bytes = AnalyserComponentRecord(*a);
    ASSERT_GT(bytes.size(), golden.size());
    // The record ends with the expected block, typed fields, colours and print part; the common
    // part before them is not compared.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - long(golden.size()), bytes.end()), golden);

    auto back = MakeObject<TBT_Analyser>();
    {
        TStream s(bytes, true);
        TReader r(s);
        back->LoadFromStream(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
    }
    // Writing the loaded component again gives the same bytes, so load and save agree on every
    // field.
    EXPECT_EQ(AnalyserComponentRecord(*back), bytes);

    // Version 39 ends after the colours; its common part has no run-time
    // flag and label.
    std::vector<uint8_t> head(bytes.begin(), bytes.end() - long(golden.size()));
    // The last three bytes of the common part are checked before being removed to form the older
    // layout.
    ASSERT_EQ(std::vector<uint8_t>(head.end() - 3, head.end()), (std::vector<uint8_t>{0x08, 0x06, 0x00}));
    head.resize(head.size() - 3);
    std::vector<uint8_t> v39 = head;
    v39.insert(v39.end(), golden.begin(), golden.begin() + long(v39Length));
    v39[head.size() + 0] = 3;   // "Dat"
    // Offset 249 is 8 * 31 + 1, the second byte after the names.
    v39[head.size() + 249] = 1;                   // Time too
    v39[head.size() + 253] = 4;                   // Time index 4
    v39[head.size() + 260 + 1] = 9;               // trigger 9
    v39[head.size() + 260 + 9 + 1] = 0x80;        // D0 colour 0x008000
    auto old = MakeObject<TBT_Analyser>();
    old->Print.Headline = "stays";
    {
        TStream s(v39, true);
        TReader r(s);
        old->LoadFromStream(r, 39);
        EXPECT_EQ(s.remaining(), 0u);
    }
    EXPECT_EQ(old->Block.Names[0], "Dat");
    EXPECT_EQ(old->Block.Names[7], "Data 7");
    EXPECT_TRUE(old->Block.SysClock);
    EXPECT_TRUE(old->Block.TimeClock);
    EXPECT_EQ(old->Block.TimeIndex, 4);
    EXPECT_EQ(old->TriggerIndex, 9);
    EXPECT_EQ(old->WindowWidth, 400);
    EXPECT_EQ(old->Colours[0], 0x008000u);
    EXPECT_EQ(old->Colours[1], 0x00FF00u);
    // A version 39 record has no print part, so the headline set before loading stays.
    EXPECT_EQ(old->Print.Headline, "stays");
}

// A name whose length byte claims more than its 30 characters, a cut record
// and an absurd comment count fail with the offset, and the component keeps
// what it had.
TEST_F(AnalyserComponent, DamagedRecordsFailAndKeepTheComponent)
{
    auto a = MakeObject<TBT_Analyser>();
    a->SetLabel("");
    const auto bytes = AnalyserComponentRecord(*a);
    // The block starts this many bytes before the end: 260 block bytes, 9 typed, 32 colour and 32
    // print.
    const size_t blockAt = bytes.size() - (260 + 9 + 32 + 32);

    auto target = MakeObject<TBT_Analyser>();
    target->TriggerIndex = 7;
    target->Block.Names[2] = "kept";
    target->Print.Headline = "kept";

    std::vector<uint8_t> longName = bytes;
    // Each name takes 31 bytes, so this is the length byte of name 2, set to 31, above the 30
    // characters allowed.
    longName[blockAt + 31 * 2] = 31;
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
    std::vector<uint8_t> absurd(bytes.begin(), bytes.end() - 2);
    // The last two bytes are replaced by a count far larger than anything the record could hold.
    absurd.insert(absurd.end(), {0x04, 0xFF, 0xFF, 0xFF, 0x7F});
    for (const auto* bad : {&longName, &cut, &absurd}) {
        TStream s(*bad, true);
        TReader r(s);
        // After each failed load, the three fields keep the values set above.
        EXPECT_THROW(target->LoadFromStream(r, kCurrentVersion), StreamError);
        EXPECT_EQ(target->TriggerIndex, 7);
        EXPECT_EQ(target->Block.Names[2], "kept");
        EXPECT_EQ(target->Print.Headline, "kept");
    }
    try {
        TStream s(longName, true);
        TReader r(s);
        target->LoadFromStream(r, kCurrentVersion);
    } catch (const StreamError& e) {
        // The error text names the channel whose name was bad.
        EXPECT_NE(std::string(e.what()).find("channel name 2"), std::string::npos) << e.what();
    }
}

// Names longer than 30 characters are cut to 30. Text is stored in Windows-1252, so "Größe" has
// length 5, one byte per letter.
TEST_F(AnalyserComponent, SettingsBlockNamesAreCutTo30AndKeepTheirCodePage)
{
    TAnalyserSettingsBlock b;
    b.Names[0] = std::string(40, 'x');
    b.Names[1] = "Größe";
    b.SysIndex = -1;
    b.Left = -300;
    const auto raw = b.Encode();
    EXPECT_EQ(raw[0], 30);
    EXPECT_EQ(raw[31], 5);
    EXPECT_EQ(raw[31 + 3], 0xF6);   // "ö" as one Windows-1252 byte
    // Bytes 251 and 252 hold SysIndex as two bytes, so -1 is written as 0xFF 0xFF.
    EXPECT_EQ(raw[251], 0xFF);
    EXPECT_EQ(raw[252], 0xFF);
    const TAnalyserSettingsBlock back = TAnalyserSettingsBlock::Decode(raw.data());
    EXPECT_EQ(back.Names[0], std::string(30, 'x'));
    EXPECT_EQ(back.Names[1], "Größe");
    EXPECT_EQ(back.SysIndex, -1);
    EXPECT_EQ(back.Left, -300);
}

// With a window every setting comes from the window, and a new window gets
// them back; the slope is not stored.
TEST_F(AnalyserComponent, WindowSettingsRoundTrip)
{
    AnalyserCircuit c;
    TMyAnalyser& w = c.win();
    w.Labels[3]->SetCaption("Clock");
    w.Traces[5]->Colour = 0x0000FF;
    w.SelectClock(2);
    w.CB_Systemtakt->setCurrentIndex(4);
    w.CB_TimeBase->setCurrentIndex(6);
    w.SetTriggerIndex(6);
    w.SetTriggerPositiv(false);
    w.cb_Fill->setChecked(true);
    w.Headline = "Bus";
    w.Comments = {"one", "two"};
    w.PrinterIndex = 2;
    const auto bytes = AnalyserComponentRecord(*c.an);

    AnalyserCircuit d;
    {
        TStream s(bytes, true);
        TReader r(s);
        d.an->LoadFromStream(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
    }
    TMyAnalyser& v = d.win();
    EXPECT_EQ(v.Labels[3]->Caption(), "Clock");
    // Trigger entry 6 is D3, and its item takes the loaded label of channel 3.
    EXPECT_EQ(v.TriggerCombo->itemText(6).toStdString(), "Clock");
    EXPECT_EQ(v.Traces[5]->Colour, 0x0000FFu);
    // A label's font colour follows the loaded colour of its trace.
    EXPECT_EQ(v.Labels[5]->FontColour(), 0x0000FFu);
    EXPECT_TRUE(v.RB_Ext->isChecked());
    // With the Ext clock selected, the step clock list is disabled but keeps its index.
    EXPECT_FALSE(v.CB_Systemtakt->isEnabled());
    EXPECT_EQ(v.CB_Systemtakt->currentIndex(), 4);
    EXPECT_EQ(v.CB_TimeBase->currentIndex(), 6);
    EXPECT_EQ(v.GetTriggerIndex(), 6);
    // The falling slope set before saving is not kept; the new window shows rising.
    EXPECT_TRUE(v.GetTriggerPositiv());
    EXPECT_TRUE(v.Traces[0]->Fill);
    EXPECT_EQ(v.Headline, "Bus");
    EXPECT_EQ(v.Comments, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(v.PrinterIndex, 2);
}
