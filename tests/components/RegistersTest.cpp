// Registers, latches and shift registers: step tables, retained state through
// a state file across two runs, and their records.
#include "components/Library.h"
#include "components/Registers.h"
#include "components/ShiftRegisters.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "LogicBench.h"
#include "support/AllocCounter.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// The word on "Q0".."Q<n-1>", read by pin name.
uint32_t Shown(TIOBauteil& c, int bits)
{
    uint32_t v = 0;
    for (int k = 0; k < bits; ++k)
        if (LogicBench::high(c, "Q" + std::to_string(k)))
            v |= 1u << k;
    return v;
}

} // namespace

// Pin order as the symbols show them: fixed inputs first, data inputs from
// D0 down, outputs Q0 at the top, which is the end of the output list.
TEST(Registers, PinsNamesAndCaptions)
{
    LanguageGuard guard;
    RegisterComponentClasses();
    struct Case {
        const char* stored;
        int lang;
        const char* prefix;
        const char* name;
        const char* caption;
        std::vector<std::string> inputs, outputs;
    } cases[] = {
        {"TBTREG2", 1, "2REG", "Register (2 bit)", "Regist.(2)", {"/RST", "|CK", "D0", "D1"}, {"Q1", "Q0"}},
        {"TBTREG8", 2, "8REG", "Registre 8 bits", "Registre (8)",
         {"/RST", "|CK", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"},
         {"Q7", "Q6", "Q5", "Q4", "Q3", "Q2", "Q1", "Q0"}},
        {"TBTREG4_T", 2, "4LAT", "Latch 4 bits", "Latch (4)", {"/RST", "CK", "D0", "D1", "D2", "D3"},
         {"Q3", "Q2", "Q1", "Q0"}},
        {"TBTSREG", 0, "SR-", "Schieberegister\r(4 bit)", "Shift (4)", {"|CK", "/RST", "L/R", "DL", "DR"},
         {"Q3", "Q2", "Q1", "Q0"}},
        {"TBTSREGL", 1, "SRL-", "Shift register\rwith load (4 bit)", "Shift (4)",
         {"|CK", "/RST", "L/R", "DL", "DR", "/LD", "D0", "D1", "D2", "D3"}, {"Q3", "Q2", "Q1", "Q0"}},
        {"TBTSREGL16", 0, "SRL16-", "Schieberegister\r(16 Bit, ladbar)", "Shift (16)",
         {"|CK", "/RST", "L/R", "DL", "DR", "/LD", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8",
          "D9", "D10", "D11", "D12", "D13", "D14", "D15"},
         {"Q15", "Q14", "Q13", "Q12", "Q11", "Q10", "Q9", "Q8", "Q7", "Q6", "Q5", "Q4", "Q3", "Q2", "Q1",
          "Q0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetUiLanguage(c.lang);
        auto made = CreateObjectByName(c.stored);
        auto& b = dynamic_cast<TBoxedBlock&>(*made);
        EXPECT_EQ(b.Prefix, c.prefix);
        EXPECT_EQ(b.GetDefaultName(), c.name);
        EXPECT_EQ(b.Caption(), c.caption);
        EXPECT_FALSE(b.HasDialog);
        EXPECT_EQ(names(b.Inputs), c.inputs);
        EXPECT_EQ(names(b.Outputs), c.outputs);
    }
}

// One register step after another: rst and ck are levels (-1 unconnected),
// data the word on D0..D3; shown and internal what follows the step.
TEST(Registers, MasterSlaveStepTable)
{
    auto r = MakeObject<TBTREG4>();
    r->SimStart();
    LogicBench b;
    struct Step {
        int rst, ck;
        unsigned data;
        uint32_t shown;
        int32_t internal;
        const char* why;
    } steps[] = {
        {-1, 0, 5, 0, 0, "an unconnected /RST reads high: the register runs"},
        {-1, 1, 5, 0, 5, "the rising edge takes the data into the internal stage only"},
        {-1, 1, 9, 0, 5, "data changing while the clock is high does not get in"},
        {-1, 0, 9, 5, 5, "the falling edge shows the internal stage"},
        {1, 0, 3, 5, 5, "a low clock holds"},
        {0, 1, 3, 0, 5, "reset clears the outputs at once; the rising edge under it is not taken"},
        {1, 1, 3, 0, 5, "no edge: the clock was already high under the reset"},
        {1, 0, 3, 5, 5, "the next fall shows the word taken before the reset"},
        {1, 1, 12, 5, 12, "a new word goes in"},
        {0, 0, 12, 0, 12, "a fall under reset shows nothing"},
        {1, 0, 12, 0, 12, "and no edge is left after it"},
        {1, 1, 15, 0, 15, ""},
        {1, 0, 15, 15, 15, ""},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + ": " + s.why);
        b.set(*r, "/RST", s.rst);
        b.set(*r, "|CK", s.ck);
        b.word(*r, "D", 4, s.data);
        r->Calculate();
        EXPECT_EQ(Shown(*r, 4), s.shown);
        EXPECT_EQ(r->State, int32_t(s.shown));
        EXPECT_EQ(r->Internal, s.internal);
    }
    // the stop repeats the start: outputs low, both stages cleared, the clock
    // level kept
    r->SimStop();
    EXPECT_EQ(Shown(*r, 4), 0u);
    EXPECT_EQ(r->Internal, 0);
    EXPECT_FALSE(r->Clock.Last);
}

TEST(Registers, TransparentLatchStepTable)
{
    auto l = MakeObject<TBTREG4_T>();
    l->SimStart();
    LogicBench b;
    struct Step {
        int rst, ck;
        unsigned data;
        uint32_t shown;
    } steps[] = {
        {1, 0, 5, 0},   // enable low: holds the start value
        {1, 1, 5, 5},   // enable high: the data in the same step
        {1, 1, 6, 6},   // and follows them
        {1, 0, 9, 6},   // enable low: holds
        {0, 1, 9, 0},   // reset wins over the enable
        {1, 1, 9, 9},
        {-1, -1, 3, 3}, // unconnected /RST and CK read high: transparent
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        b.set(*l, "/RST", s.rst);
        b.set(*l, "CK", s.ck);
        b.word(*l, "D", 4, s.data);
        l->Calculate();
        EXPECT_EQ(Shown(*l, 4), s.shown);
    }
}

// Outputs are written only when the word changes: a value put on an output
// from outside stays until the word moves.
TEST(Registers, OutputsAreWrittenOnlyOnAChange)
{
    auto l = MakeObject<TBTREG2_T>();
    l->SimStart();
    LogicBench b;
    b.set(*l, "CK", 1);
    b.word(*l, "D", 2, 1);
    l->Calculate();
    ASSERT_TRUE(LogicBench::high(*l, "Q0"));
    PinNamed(l->Outputs, "Q0").Value = 1.0L;
    l->Calculate();
    EXPECT_EQ(LogicBench::out(*l, "Q0"), 1.0L);
    b.word(*l, "D", 2, 3);
    l->Calculate();
    EXPECT_EQ(LogicBench::out(*l, "Q0"), kHigh);
    EXPECT_EQ(LogicBench::out(*l, "Q1"), kHigh);
}

TEST(ShiftRegisters, ShiftLeftAndRight)
{
    struct Case {
        int lr, dl, dr;
        std::vector<uint32_t> states;
    } cases[] = {
        {1, 1, 0, {1, 3, 7, 15, 15}},    // DL fills from Q0 upwards
        {0, 0, 1, {8, 12, 14, 15, 15}},  // DR fills from Q3 downwards
        {1, 0, 1, {0, 0, 0, 0, 0}},      // a left shift ignores DR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("L/R " + std::to_string(c.lr));
        auto s = MakeObject<TBTSREG>();
        s->SimStart();
        LogicBench b;
        b.set(*s, "/RST", 1);
        b.set(*s, "L/R", c.lr);
        b.set(*s, "DL", c.dl);
        b.set(*s, "DR", c.dr);
        for (uint32_t want : c.states) {
            b.set(*s, "|CK", 1);
            s->Calculate();
            b.set(*s, "|CK", 0);
            s->Calculate();
            EXPECT_EQ(Shown(*s, 4), want);
        }
    }

    // the bit that leaves the word is lost, on both ends
    auto s = MakeObject<TBTSREG>();
    s->SimStart();
    LogicBench b;
    b.set(*s, "DL", 0);
    b.set(*s, "DR", 0);
    const struct { int lr; uint32_t before, after; } moves[] = {{1, 0b1001, 0b0010}, {0, 0b1001, 0b0100}};
    for (const auto& m : moves) {
        s->State = int32_t(m.before);
        b.set(*s, "L/R", m.lr);
        b.set(*s, "|CK", 1);
        s->Calculate();
        b.set(*s, "|CK", 0);
        s->Calculate();
        EXPECT_EQ(Shown(*s, 4), m.after);
    }
}

// The data shifted in is the level of the step before the edge.
TEST(ShiftRegisters, DataIsSampledTheStepBeforeTheEdge)
{
    struct Case {
        int before, atEdge;
        uint32_t shown;
    } cases[] = {{1, 0, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        auto s = MakeObject<TBTSREG8>();
        s->SimStart();
        LogicBench b;
        b.set(*s, "L/R", 1);
        b.set(*s, "|CK", 1);
        b.set(*s, "DL", c.before);
        s->Calculate();
        b.set(*s, "|CK", 0);
        b.set(*s, "DL", c.atEdge);
        s->Calculate();
        EXPECT_EQ(Shown(*s, 8), c.shown) << "DL " << c.before << " then " << c.atEdge;
    }
}

TEST(ShiftRegisters, ResetAndParallelLoad)
{
    auto s = MakeObject<TBTSREGL>();
    s->SimStart();
    LogicBench b;
    // only the clock wired: /RST and /LD read high, L/R and DL too, so it
    // shifts 1s in from the left and never loads
    b.set(*s, "|CK", 1);
    b.word(*s, "D", 4, 0b1010);
    s->Calculate();
    b.set(*s, "|CK", 0);
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 1u);

    // reset clears at once, with the clock high and without an edge
    b.set(*s, "|CK", 1);
    s->Calculate();
    b.set(*s, "/RST", 0);
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 0u);

    // under reset the load word is not refreshed, and a low /LD still loads
    // the word sampled before it
    b.word(*s, "D", 4, 0b0101);
    s->Calculate();
    b.set(*s, "/LD", 0);
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 0b1010u);

    // out of reset the load follows the inputs of the step before, and wins
    // over a falling edge
    b.set(*s, "/RST", 1);
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 0b0101u);
    b.word(*s, "D", 4, 0b0011);
    b.set(*s, "|CK", 0);
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 0b0101u) << "the edge step samples nothing and the load keeps the old word";
    s->Calculate();
    EXPECT_EQ(Shown(*s, 4), 0b0011u);

    // stop: outputs low, samples and load word cleared
    s->SimStop();
    EXPECT_EQ(Shown(*s, 4), 0u);
    EXPECT_EQ(s->LoadWord, 0);
    EXPECT_FALSE(s->SampledLeft);
}

TEST(Registers, LoadStateShowsTheStoredWord)
{
    RegisterComponentClasses();
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    struct Case {
        const char* stored;
        int bits;
        int32_t state;
        uint32_t shown;
    } cases[] = {
        {"TBTREG16", 16, 32768, 0x8000},  // only Q15
        {"TBTREG2_T", 2, 1, 1},
        {"TBTSREGL16", 16, 0x8001, 0x8001},
        {"TBTREG4", 4, 0x35, 0x5},        // bits past the width are dropped
        {"TBTSREG", 4, -1, 0xF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto made = CreateObjectByName(c.stored);
        auto& part = dynamic_cast<TIOBauteil&>(*made);
        part.SetNumber(3);
        ini.WriteInteger("MAIN." + part.Name(), "State", c.state);
        part.SimStart();
        part.LoadState(ini, "MAIN", 0);
        EXPECT_EQ(Shown(part, c.bits), c.shown);
        // a missing key is 0
        part.LoadState(ini, "OTHER", 0);
        EXPECT_EQ(Shown(part, c.bits), 0u);
    }

    // a register also keeps its internal stage
    auto r = MakeObject<TBTREG8>();
    r->SetNumber(1);
    r->State = 0x0F;
    r->Internal = 0xA5;
    r->SaveState(ini, "MAIN");
    EXPECT_EQ(ini.ReadInteger("MAIN.8REG1", "State", -1), 0x0F);
    EXPECT_EQ(ini.ReadInteger("MAIN.8REG1", "StateInternal", -1), 0xA5);
    auto back = MakeObject<TBTREG8>();
    back->SetNumber(1);
    back->LoadState(ini, "MAIN", 0);
    EXPECT_EQ(back->Internal, 0xA5);
    EXPECT_EQ(Shown(*back, 8), 0x0Fu);
}

// A register and a shift register on a sheet, clocked from a source, across
// two runs with the state file between them, as a stop and a start do.
TEST(Registers, WordSurvivesAStopAndRestartThroughTheStateFile)
{
    RegisterComponentClasses();
    TempDir dir;
    const std::string file = dir.file("DEMO_Default.set");
    TPlatine sheet;
    auto place = [&](const char* stored, int32_t y) -> TIOBauteil& {
        auto made = CreateObjectByName(stored);
        made->MoveBy(1000 - made->X, y - made->Y);
        return static_cast<TIOBauteil&>(sheet.AddObject(std::move(made)));
    };
    // a source left of the pin, wired with one bend
    auto clockFor = [&](TBauteilPin& ck) -> TTestSource& {
        auto& src = Place(sheet, MakeObject<TTestSource>(), 200, ck.Y - 40);
        const TPoint a = WiringPoint(src.Out(0)), b = WiringPoint(ck);
        sheet.AddWire(a, {a.x + 40, a.y});
        sheet.AddWire({a.x + 40, a.y}, {a.x + 40, b.y});
        sheet.AddWire({a.x + 40, b.y}, b);
        return src;
    };
    TIOBauteil& reg = place("TBTREG4", 1000);
    TIOBauteil& shift = place("TBTSREG", 5000);
    TTestSource& clockReg = clockFor(PinNamed(reg.Inputs, "|CK"));
    TTestSource& clockShift = clockFor(PinNamed(shift.Inputs, "|CK"));
    // D1 and D3 unconnected and inverted read low, D0 and D2 high: the word 5
    PinNamed(reg.Inputs, "D1").Inverted = true;
    PinNamed(reg.Inputs, "D3").Inverted = true;
    // the clocks first in the step, so each step sees the level set before it
    sheet.SelectAll(false);
    sheet.SelectObject(&clockReg, true);
    sheet.SelectObject(&clockShift, true);
    sheet.SendToBack();
    sheet.SelectAll(false);

    auto pulse = [&] {
        clockReg.SetHigh(true);
        clockShift.SetHigh(true);
        sheet.SimStep();
        clockReg.SetHigh(false);
        clockShift.SetHigh(false);
        sheet.SimStep();
    };
    auto run = [&](int pulses) {
        sheet.PrepareSimulation();
        {
            TIniFile ini(file);
            sheet.LoadStates(ini);
        }
        for (int i = 0; i < pulses; ++i)
            pulse();
    };
    auto stop = [&] {
        {
            TIniFile ini(file);
            sheet.SaveStates(ini);
            ini.UpdateFile();
        }
        sheet.SimStopAll();
    };

    run(3);
    EXPECT_EQ(Shown(reg, 4), 5u);
    EXPECT_EQ(Shown(shift, 4), 7u);
    stop();
    EXPECT_EQ(Shown(reg, 4), 0u) << "the stop leaves the outputs low";
    EXPECT_EQ(Shown(shift, 4), 0u);

    run(0);
    EXPECT_EQ(Shown(reg, 4), 5u) << "restored from the state file, not the start value";
    EXPECT_EQ(Shown(shift, 4), 7u);
    pulse();
    EXPECT_EQ(Shown(shift, 4), 15u) << "and shifting goes on from there";
    stop();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("MAIN." + reg.Name(), "StateInternal", -1), 5);
    EXPECT_EQ(ini.ReadInteger("MAIN." + shift.Name(), "State", -1), 15);
}

// The record is the common component data and nothing more, at the current
// version and in the oldest layout (before pin inversions and labels).
TEST(Registers, RecordBytes)
{
    RegisterComponentClasses();
    struct Case {
        const char* stored;
        uint8_t inputs, outputs;
        const char* label;
    } cases[] = {
        {"TBTREG4", 6, 4, "4-bit Register"},
        {"TBTREG16_T", 18, 16, "16-bit Latch"},
        {"TBTSREG", 5, 4, "Schieberegister (4 bit)"},
        {"TBTSREGL16", 22, 16, "Schieberegister (16 Bit, ladbar)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto made = CreateObjectByName(c.stored);
        auto& part = static_cast<TIOBauteil&>(*made);
        part.MoveBy(100 - part.X, 200 - part.Y);
        part.In(0).Inverted = true;
        std::vector<uint8_t> record = {2, 0,                 // class data version
                                       2, 100,               // X
                                       3, 200, 0,            // Y
                                       2, c.inputs, 2, c.outputs,
                                       8};                   // not mirrored
        record.push_back(9);                                 // the first input inverted
        record.insert(record.end(), size_t(c.inputs + c.outputs - 1), 8);
        record.push_back(8);                                 // not adjustable in a run
        record.push_back(6);
        record.push_back(uint8_t(std::string(c.label).size()));
        record.insert(record.end(), c.label, c.label + std::string(c.label).size());
        EXPECT_EQ(saved(part), record);

        TStream s(record, false);
        TReader rd(s);
        auto back = CreateObjectByName(c.stored);
        back->LoadFromStream(rd, 46);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(saved(*back), record);

        const std::vector<uint8_t> oldest = {2, 0, 2, 100, 3, 200, 0, 2, c.inputs, 2, c.outputs, 9};
        TStream os(oldest, false);
        TReader ord(os);
        auto old = CreateObjectByName(c.stored);
        old->LoadFromStream(ord, 2);
        EXPECT_EQ(os.remaining(), 0u);
        auto& o = static_cast<TIOBauteil&>(*old);
        EXPECT_TRUE(o.Mirrored);
        EXPECT_FALSE(o.In(0).Inverted);
        EXPECT_EQ(o.Y, 200);
        EXPECT_EQ(o.Label, c.label);

        // the pin counts of another member are a damaged record
        for (const char* other : {"TBTREG8", "TBTSREG"}) {
            if (std::string(other) == c.stored)
                continue;
            TStream bad(record, false);
            TReader br(bad);
            EXPECT_THROW(CreateObjectByName(other)->LoadFromStream(br, 46), StreamError) << other;
        }
    }
}

// Registers and shift registers draw the clock mark at their "|CK" input,
// latches, whose "CK" is a level, draw none.
TEST(Registers, ClockMarkOnEdgeKindsOnly)
{
    auto markAtClock = [](TIOBauteil& p, const char* clockName) {
        QImage img(500, 900, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas canvas(&painter);
        p.MoveBy(100 - p.X, 100 - p.Y);
        p.Paint(canvas);
        const int y = PinNamed(p.Inputs, clockName).Y;
        const int tip = p.Body.left + 18;
        bool dark = false;
        for (int dy = -2; dy <= 2; ++dy)
            dark = dark || qGray(img.pixel(tip, y + dy)) < 100;
        return dark;
    };
    auto reg = MakeObject<TBTREG2>();
    EXPECT_TRUE(markAtClock(*reg, "|CK"));
    auto shift = MakeObject<TBTSREG>();
    EXPECT_TRUE(markAtClock(*shift, "|CK"));
    auto latch = MakeObject<TBTREG2_T>();
    EXPECT_FALSE(markAtClock(*latch, "CK"));
}

// A step of any of these classes allocates nothing.
TEST(Registers, StepsAllocateNothing)
{
    VK_REQUIRE_ALLOC_COUNTING();
    RegisterComponentClasses();
    for (const char* stored : {"TBTREG16", "TBTREG16_T", "TBTSREGL16", "TBTSREG8", "TBTBCDDekoder",
                               "TBTSeg7Decoder", "TBTRandom", "TBTVcc"}) {
        SCOPED_TRACE(stored);
        auto made = CreateObjectByName(stored);
        auto& c = static_cast<TIOBauteil&>(*made);
        LogicBench b;
        for (const auto& in : c.Inputs)
            b.set(c, in->Name, 1);
        c.SimStart();
        AllocCounter count;
        for (int i = 0; i < 40; ++i) {
            if (!b.sources.empty())   // toggles the first input: clocks move
                b.sources.begin()->second->Out(0).Value = i % 2 ? kHigh : kLow;
            c.Calculate();
        }
        EXPECT_EQ(count.Stop(), 0);
    }
}
