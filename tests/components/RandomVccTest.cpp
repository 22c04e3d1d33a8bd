// The random value on a fixed sequence (analogue and digital, its every-fifth-
// step rhythm, its dialog and record) and Vcc on a running sheet.
#include "components/Library.h"
#include "components/RandomVcc.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Hands out its lists in turn and notes what it was asked.
struct FixedRandom : TRandomSource {
    // Values for Unit, handed out in turn and repeated from the start when used up.
    std::vector<double> units{0.0};
    // Values for Below, handed out the same way.
    std::vector<uint64_t> draws{0};
    size_t nextUnit = 0, nextDraw = 0;
    int seeds = 0;
    // Each bound passed to Below, in the order of the calls.
    std::vector<uint64_t> asked;

    // Counted so a test can check that the start seeds once.
    void Seed() override { ++seeds; }
    double Unit() override { return units[nextUnit++ % units.size()]; }
    uint64_t Below(uint64_t n) override
    {
        asked.push_back(n);
        return draws[nextDraw++ % draws.size()];
    }
};

std::string OutputNames(const TIOBauteil& c)
{
    // The output names joined by single blanks, such as "B2 B1 B0".
    std::string s;
    for (const auto& p : c.Outputs)
        s += (s.empty() ? "" : " ") + p->Name;
    return s;
}

// The outputs as a bit string, first output first.
std::string Bits(const TIOBauteil& c)
{
    std::string s;
    for (const auto& p : c.Outputs)
        s += p->Value >= kThreshold ? '1' : '0';
    return s;
}

// Sets the mode and range as the dialog does.
void Configure(TBTRandom& r, bool digital, int32_t min, int32_t max)
{
    // The output count depends on mode and range, so it is set after them, and only then are the
    // outputs named.
    r.Digital = digital;
    r.Minimum = min;
    r.Maximum = max;
    r.SetOutputCount(r.FittingOutputCount());
    r.NameOutputs();
}

} // namespace

TEST(RandomValue, BitCountOfTheMaximum)
{
    // The bits needed to write the maximum, at least one: 0, 1 and negative values need 1, 255
    // needs 8, 256 needs 9, and 99999 needs 17 since it lies between 65536 and 131072.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 1}, {0, 1},   {1, 1},   {2, 2},    {3, 2},
                                                 {7, 3},  {255, 8}, {256, 9}, {99999, 17}};
    for (auto [max, bits] : cases)
        EXPECT_EQ(TBTRandom::BitsOf(max), bits) << max;
}

// A new analogue value in steps 5, 10, 15..., none before; the range is
// r x |max - min| + min.
TEST(RandomValue, AnalogueEveryFifthStep)
{
    // For 10..0 with r = 0.5 the value is 0.5 x |0 - 10| + 10 = 15; for -4..4 with 0.75 it is 0.75
    // x 8 - 4 = 2; for 3..3 the width is 0, so the value is the minimum.
    struct Case {
        int32_t min, max;
        double r;
        Extended want;
    } cases[] = {{0, 1, 0.25, 0.25L}, {10, 0, 0.5, 15.0L}, {-4, 4, 0.75, 2.0L}, {3, 3, 0.9, 3.0L}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        auto rnd = MakeObject<TBTRandom>();
        FixedRandom src;
        // The second unit, 0.0, makes the draw at step 10 land on the minimum.
        src.units = {c.r, 0.0};
        rnd->Random = &src;
        Configure(*rnd, false, c.min, c.max);
        // A marker value that only a write can change.
        rnd->Out(0).Value = -7.0L;
        rnd->SimStart();
        EXPECT_EQ(src.seeds, 1);
        EXPECT_EQ(rnd->Out(0).Value, -7.0L) << "the start leaves the output alone";
        for (int step = 1; step <= 4; ++step) {
            rnd->Calculate();
            EXPECT_EQ(rnd->Out(0).Value, -7.0L) << "step " << step;
        }
        rnd->Calculate();
        EXPECT_DOUBLE_EQ(double(rnd->Out(0).Value), double(c.want)) << "step 5";
        for (int step = 6; step <= 9; ++step)
            rnd->Calculate();
        EXPECT_DOUBLE_EQ(double(rnd->Out(0).Value), double(c.want)) << "step 9";
        rnd->Calculate();
        EXPECT_DOUBLE_EQ(double(rnd->Out(0).Value), double(c.min)) << "step 10 draws again";
    }
}

TEST(RandomValue, DigitalOutputsCarryTheDrawnInteger)
{
    // The draw is asked for |max - min + 1| values and added to the minimum, and the result is
    // shown in as many bits as the maximum needs. For example, 5..6 with draw 1 gives 6, which is
    // 110 in the three bits of 6.
    struct Case {
        int32_t min, max;
        uint64_t draw;
        const char* names;
        uint64_t range;    // what the draw was asked for
        const char* bits;  // first output (the highest bit) first
    } cases[] = {
        {0, 7, 5, "B2 B1 B0", 8, "101"},
        {0, 7, 7, "B2 B1 B0", 8, "111"},
        {5, 6, 0, "B2 B1 B0", 2, "101"},        // shown in the width of the maximum
        {5, 6, 1, "B2 B1 B0", 2, "110"},
        {0, 255, 200, "B7 B6 B5 B4 B3 B2 B1 B0", 256, "11001000"},
        {9, 3, 0, "B1 B0", 5, "01"},            // |3 - 9 + 1| = 5 values from 9 on: 9 = 1001
        {-3, -1, 0, "B0", 3, "1"},              // -3 in two's complement ends in 1
        {-3, -1, 1, "B0", 3, "0"},
        {4, 2, 0, "B1 B0", 1, "00"},            // a = 1: only the minimum
        {2, 1, 0, "B0", 0, "0"},                // a = 0: the minimum; 2 shows bit 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " draw " + std::to_string(c.draw));
        auto rnd = MakeObject<TBTRandom>();
        FixedRandom src;
        src.draws = {c.draw};
        rnd->Random = &src;
        Configure(*rnd, true, c.min, c.max);
        EXPECT_EQ(OutputNames(*rnd), c.names);
        rnd->SimStart();
        // Five steps hold exactly one draw, at step 5.
        for (int step = 0; step < 5; ++step)
            rnd->Calculate();
        ASSERT_EQ(src.asked.size(), 1u);
        EXPECT_EQ(src.asked[0], c.range);
        EXPECT_EQ(Bits(*rnd), c.bits);
    }
}

// The program's own generator: uniform values inside the asked ranges.
TEST(RandomValue, ClockSeededGeneratorStaysInRange)
{
    // The shared generator: after seeding, 2000 samples must spread near both ends of [0, 1) and
    // hit each of the six values below 6.
    TRandomSource& g = ClockSeededRandom();
    g.Seed();
    double lo = 1, hi = 0;
    bool seen[6] = {};
    for (int i = 0; i < 2000; ++i) {
        const double u = g.Unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        const uint64_t k = g.Below(6);
        ASSERT_LT(k, 6u);
        seen[k] = true;
    }
    EXPECT_LT(lo, 0.05);
    EXPECT_GT(hi, 0.95);
    for (bool s : seen)
        EXPECT_TRUE(s);
    // Bounds 0 and 1 both give 0.
    EXPECT_EQ(g.Below(0), 0u);
    EXPECT_EQ(g.Below(1), 0u);
}

TEST(RandomValue, DialogSetsModeRangeAndPins)
{
    // Its destructor puts back German and empty dialog hooks, even when an assertion ends the test
    // early.
    struct LanguageGuard {
        ~LanguageGuard()
        {
            SetUiLanguage(0);
            DialogHooks() = TDialogHooks{};
        }
    } guard;
    // English captions and labels are checked below.
    SetUiLanguage(1);
    auto rnd = MakeObject<TBTRandom>();
    EXPECT_EQ(OutputNames(*rnd), "A");

    // The answers run in order, and each starts from what the one before left, so the Cancel row
    // still shows the eight bits set by the first.
    struct Answer {
        bool ok;
        int mode, min, max;
        const char* names;
    } answers[] = {
        {true, 1, 0, 255, "B7 B6 B5 B4 B3 B2 B1 B0"},
        {false, 0, -5, 5, "B7 B6 B5 B4 B3 B2 B1 B0"},  // Cancel changes nothing
        {true, 1, 0, 1, "B0"},                          // digital of one bit
        {true, 0, -5, 5, "A"},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.names);
        std::vector<std::string> labels;
        std::string caption;
        // Replaces the modal run: it reads the caption and row labels, fills the mode combo and
        // the two spin boxes, then presses OK or Cancel and returns the dialog's result.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            // Row 0 holds the mode combo, and rows 1 and 2 hold the minimum and maximum spin
            // boxes.
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor)->Combo;
            auto spin = [&](int row) {
                return dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(size_t(row))->Editor)->Spin;
            };
            EXPECT_EQ(combo->count(), 2);
            EXPECT_EQ(combo->itemText(1), "Digital");
            EXPECT_EQ(spin(1)->minimum(), -99999);
            EXPECT_EQ(spin(2)->maximum(), 99999);
            combo->setCurrentIndex(a.mode);
            spin(1)->setValue(a.min);
            spin(2)->setValue(a.max);
            (a.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        // EditProperties gives 1 after OK and 2 after Cancel.
        EXPECT_EQ(rnd->EditProperties(), a.ok ? 1 : 2);
        EXPECT_EQ(caption, "Random");
        EXPECT_EQ(labels, (std::vector<std::string>{"Output", "Range [min]", "Range [max]"})) << "no option rows";
        EXPECT_EQ(OutputNames(*rnd), a.names);
        if (a.ok) {
            EXPECT_EQ(rnd->Digital, a.mode == 1);
            EXPECT_EQ(rnd->Minimum, a.min);
            EXPECT_EQ(rnd->Maximum, a.max);
        }
    }
    // The hint shows the range as min...max after a carriage return; a digital setup ends with the
    // word digital instead.
    EXPECT_NE(rnd->GetHintText().find("\r-5...5"), std::string::npos) << rnd->GetHintText();
    Configure(*rnd, true, 0, 9);
    EXPECT_EQ(rnd->GetHintText().substr(rnd->GetHintText().size() - 8), "\rdigital");
}

// The own fields follow the common data without a version gate: Boolean
// digital, Integer minimum, Integer maximum.
TEST(RandomValue, RecordBytesAndDamagedRecords)
{
    auto rnd = MakeObject<TBTRandom>();
    // Moved to the origin, so the position written into the record is fixed.
    rnd->MoveBy(-rnd->X, -rnd->Y);
    // A maximum of 1000 needs 10 bits, so the record has ten outputs and ten inversion flags.
    Configure(*rnd, true, -300, 1000);
    rnd->SetLabel("R");
    std::vector<uint8_t> want = {2, 0, 2, 0, 2, 0, 2, 0, 2, 10, 8};
    want.insert(want.end(), 10, 8);                       // no output inverted
    want.insert(want.end(), {8, 6, 1, 'R'});              // not adjustable, label
    const std::vector<uint8_t> own = {9, 3, 0xD4, 0xFE, 3, 0xE8, 0x03};
    want.insert(want.end(), own.begin(), own.end());
    // The record written by saved must match the expected bytes exactly.
    EXPECT_EQ(saved(*rnd), want);

    auto load = [](const std::vector<uint8_t>& bytes, int version) {
        TStream s(bytes, false);
        TReader r(s);
        auto back = MakeObject<TBTRandom>();
        back->LoadFromStream(r, version);
        EXPECT_EQ(s.remaining(), 0u);
        return back;
    };
    // Read back and written again, the record gives the same bytes.
    auto back = load(want, 46);
    EXPECT_TRUE(back->Digital);
    EXPECT_EQ(back->Minimum, -300);
    EXPECT_EQ(back->Maximum, 1000);
    EXPECT_EQ(OutputNames(*back), "B9 B8 B7 B6 B5 B4 B3 B2 B1 B0");
    EXPECT_EQ(saved(*back), want);

    // the oldest layout: no inversion flags, no label; an analogue member
    std::vector<uint8_t> oldest = {2, 0, 2, 0, 2, 0, 2, 0, 2, 1, 8, 8, 2, 10, 2, 20};
    // Read as version 2, the layout without inversion flags or label.
    auto old = load(oldest, 2);
    EXPECT_FALSE(old->Digital);
    EXPECT_EQ(old->Maximum, 20);
    EXPECT_EQ(OutputNames(*old), "A");

    // output counts that do not fit mode and maximum, and a cut record
    std::vector<std::vector<uint8_t>> damaged;
    damaged.push_back({2, 0, 2, 0, 2, 0, 2, 0, 2, 2, 8, 8, 2, 10, 2, 20});         // analogue with 2
    damaged.push_back({2, 0, 2, 0, 2, 0, 2, 0, 2, 3, 8, 9, 2, 0, 2, 20});          // 20 needs 5 bits
    damaged.push_back({2, 0, 2, 0, 2, 0, 2, 0, 2, 18, 8, 9, 2, 0, 4, 0, 0, 4, 0}); // 18 outputs
    damaged.push_back({2, 0, 2, 0, 2, 0, 2, 1, 2, 1, 8, 8, 2, 10, 2, 20});         // an input
    damaged.push_back(std::vector<uint8_t>(oldest.begin(), oldest.end() - 1));      // cut short
    // Each damaged record must make the load throw StreamError rather than build a component.
    for (const auto& bytes : damaged) {
        TStream s(bytes, false);
        TReader r(s);
        EXPECT_THROW(MakeObject<TBTRandom>()->LoadFromStream(r, 2), StreamError) << bytes.size();
    }
}

TEST(Vcc, HighFromTheStartToAfterTheEnd)
{
    // Registration lets the class be made from its name.
    RegisterComponentClasses();
    auto made = CreateObjectByName("TBTVcc");
    auto& vcc = dynamic_cast<TIOBauteil&>(*made);
    EXPECT_EQ(vcc.Prefix, "");
    EXPECT_EQ(vcc.GetDefaultName(), "Vcc (+5V)");
    EXPECT_EQ(vcc.InputCount, 0);
    ASSERT_EQ(vcc.OutputCount, 1);
    EXPECT_EQ(vcc.Out(0).Name, "");
    EXPECT_FALSE(vcc.HasDialog);
    EXPECT_EQ(vcc.HelpContext, 18530);

    // on a sheet, wired to a probe, and with an inverted output
    TPlatine sheet;
    // Placed at (1000, 1000) before it joins the sheet.
    made->MoveBy(1000 - made->X, 1000 - made->Y);
    auto& v = static_cast<TIOBauteil&>(sheet.AddObject(std::move(made)));
    // placed before it joins the sheet, which fixes the pins' wiring points
    auto p = MakeObject<TTestProbe>();
    p->MoveBy(v.Out(0).X + 400 - p->In(0).X, v.Out(0).Y - p->In(0).Y);
    auto& probe = static_cast<TTestProbe&>(sheet.AddObject(std::move(p)));
    sheet.AddWire(WiringPoint(v.Out(0)), WiringPoint(probe.In(0)));
    // Clears the selection before the simulation is prepared.
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    EXPECT_EQ(v.Out(0).Value, kHigh) << "high from the start, before the first step";
    // Three steps are enough for the wire to carry high to the probe.
    for (int i = 0; i < 3; ++i)
        sheet.SimStep();
    EXPECT_TRUE(probe.High);
    EXPECT_EQ(probe.Value, kHigh);
    sheet.SimStopAll();
    EXPECT_EQ(v.Out(0).Value, kHigh) << "and after the end";

    // An inverted output makes the start write low instead of high.
    v.Out(0).Inverted = true;
    v.SimStart();
    EXPECT_EQ(v.Out(0).Value, kLow);
}
