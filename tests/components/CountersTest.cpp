/*
 * Checks the family of binary and decade counters, with and without parallel load. The checks
 * cover names per language, falling-edge counting with wrap-around, the enables, reset and load
 * priority, the ripple-carry timing, unconnected inputs, the clock level kept across runs, the
 * count retained in an ini file, the painted symbol and a counter on a wired sheet. CountersBench
 * wires every input to a free output of its own. Its set, data, step and pulse change those
 * outputs and call Calculate. shown and rco read the results back from the output pins.
 */
#include "components/Counters.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives a counter's inputs from free outputs, as wires would after a run's
// preparation. Every input starts high (driven), the clock low.
struct CountersBench {
    // Each source sits behind a unique_ptr, so the Driver pointers into its outputs stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    // The bench holds a reference to the counter, so it must not outlive it.
    TCounterBase& c;

    explicit CountersBench(TCounterBase& counter) : c(counter)
    {
        for (int i = 0; i < c.InputCount; ++i) {
            // The loop fills sources in input order, so sources[i] drives input i.
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            c.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
            set(i, i != TCounterBase::kCK);
        }
    }
    void set(int i, bool high) { sources[size_t(i)]->Out(0).Value = high ? kHigh : kLow; }
    // With no Driver the input counts as unconnected. The tests show an unconnected clock reads
    // high.
    void open(int i) { c.In(i).Driver = nullptr; }
    void data(uint32_t v)
    {
        // Bit k of v goes to input kD0 + k. Example: 0x81 sets D0 and D7.
        for (int i = TCounterBase::kD0; i < c.InputCount; ++i)
            set(i, (v >> (i - TCounterBase::kD0)) & 1);
    }
    void step() { c.Calculate(); }
    // A clock pulse: high for one step, then low (the count moves on the fall).
    void pulse()
    {
        set(TCounterBase::kCK, true);
        step();
        set(TCounterBase::kCK, false);
        step();
    }
    // The number on the "Q" outputs.
    int32_t shown() const
    {
        int32_t v = 0;
        // Output 0 is /RCO and is skipped. Outputs 1.. are Q(n-1) down to Q0, so output i carries
        // bit OutputCount-1-i. Example: a 4-bit counter has 5 outputs, Out(1) is bit 3 and Out(4)
        // is bit 0.
        for (int i = 1; i < c.OutputCount; ++i)
            if (c.Out(i).Value == kHigh)
                v |= int32_t(1) << (c.OutputCount - 1 - i);
        return v;
    }
    // Reads the level of output 0, the pin named /RCO.
    bool rco() const { return c.Out(0).Value == kHigh; }
};

// A plain function template, so each case table can hold a pointer to it for a different counter
// type.
template <class T>
std::unique_ptr<TCounterBase> make() { return MakeObject<T>(); }

} // namespace

TEST(Counters, ClassValuesByLanguage)
{
    LanguageGuard guard;
    struct Case {
        std::unique_ptr<TCounterBase> (*make)();
        const char* prefix;
        int inputs, outputs;
        const char* name[3];
        const char* caption[3];
    } cases[] = {
        {make<TBTCNT4>, "ZBIN", 5, 5, {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"},
         {"Zähler (4)", "Counter (4)", "Compteur (4)"}},
        {make<TBTCNT8>, "Z8BIN", 5, 9, {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"},
         {"Zähler (8)", "Counter (8)", "Compteur (8)"}},
        {make<TBTCNT16>, "Z16BIN", 5, 17, {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"},
         {"Zähler (16)", "Counter (16)", "Compteur (16)"}},
        {make<TBTCNT4D>, "ZDEK", 5, 5,
         {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"},
         {"Zähler (Dez)", "D-counter", "Compteur-D"}},
        {make<TBTCNTLD>, "ZDEKL", 10, 5,
         {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load", "Compteur décade\ravec chargement"},
         {"Zähler, ladbar (Dez)", "Decade counter", "Compteur décade"}},
        {make<TBTCNTL>, "ZBINL", 10, 5,
         {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
         {"Zähler, ladbar (4)", "Counter (4)", "Compteur (4)"}},
        {make<TBTCNTL8>, "Z8BINL", 14, 9,
         {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
         {"Zähler, ladbar (8)", "Counter (8)", "Compteur (8)"}},
        {make<TBTCNTL16>, "Z16BINL", 22, 17,
         {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"},
         {"Zähler, ladbar (16)", "Counter (16)", "Compteur (16)"}},
    };
    // The first six inputs have fixed names and the data inputs from index 6 are D0 upward.
    // Example: the loadable 8-bit counter has 6 + 8 = 14 inputs. Counters without load have only 5
    // inputs, so only the first 5 fixed names apply.
    const char* fixed[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
    for (auto& c : cases) {
        for (int lang = 0; lang < 4; ++lang) {
            SetUiLanguage(lang);
            auto z = c.make();
            SCOPED_TRACE(std::string(z->ClassName()) + " language " + std::to_string(lang));
            EXPECT_EQ(z->Prefix, c.prefix);
            // For language 3 the default name falls back to the German entry while the caption is
            // empty.
            EXPECT_EQ(z->GetDefaultName(), c.name[lang < 3 ? lang : 0]);
            EXPECT_EQ(z->Caption(), lang < 3 ? c.caption[lang] : "");
            EXPECT_EQ(z->HelpContext, 24000);
            EXPECT_FALSE(z->HasDialog);
            EXPECT_FALSE(z->WantsTicks);
            ASSERT_EQ(z->InputCount, c.inputs);
            ASSERT_EQ(z->OutputCount, c.outputs);
            for (int i = 0; i < z->InputCount; ++i)
                EXPECT_EQ(z->In(i).Name, i < 6 ? std::string(fixed[i]) : "D" + std::to_string(i - 6));
            EXPECT_EQ(z->Out(0).Name, "/RCO");
            // Out(1) holds the top bit. Example: 5 outputs give Q3.
            EXPECT_EQ(z->Out(1).Name, "Q" + std::to_string(c.outputs - 2));
            EXPECT_EQ(z->Out(c.outputs - 1).Name, "Q0");
        }
    }
}

TEST(Counters, CountOnFallingEdgeAndWrap)
{
    struct Case {
        std::unique_ptr<TCounterBase> (*make)();
        int32_t max;
    } cases[] = {{make<TBTCNT4>, 15}, {make<TBTCNT4D>, 9}, {make<TBTCNT8>, 255}, {make<TBTCNTL16>, 65535}};
    for (auto& c : cases) {
        auto z = c.make();
        SCOPED_TRACE(std::string(z->ClassName()));
        z->SimStart();
        // The bench is built after SimStart and sets every input but the clock high, so the
        // counter is enabled, not reset and counting up.
        CountersBench b(*z);
        b.set(TCounterBase::kCK, true);
        b.step();
        EXPECT_EQ(z->Count, 0);   // the rise does nothing
        b.set(TCounterBase::kCK, false);
        b.step();
        EXPECT_EQ(b.shown(), 1);  // the fall counts
        b.step();
        EXPECT_EQ(b.shown(), 1);  // a low clock does not count again
        // down: 1, 0, then the top of the range
        b.set(TCounterBase::kUD, false);
        b.pulse();
        EXPECT_EQ(b.shown(), 0);
        b.pulse();
        EXPECT_EQ(b.shown(), c.max);
        EXPECT_EQ(z->Count, c.max);
        // up from the top wraps to 0
        b.set(TCounterBase::kUD, true);
        b.pulse();
        EXPECT_EQ(b.shown(), 0);
    }
}

TEST(Counters, EnablesAndReset)
{
    auto z = MakeObject<TBTCNT4>();
    z->SimStart();
    CountersBench b(*z);
    b.pulse();
    b.pulse();
    ASSERT_EQ(b.shown(), 2);
    for (int enable : {TCounterBase::kENT, TCounterBase::kENP}) {
        // Both /ENT and /ENP are tried in turn, and each is set high again before the next one.
        b.set(enable, false);   // counting needs both enables high
        b.pulse();
        EXPECT_EQ(b.shown(), 2);
        b.set(enable, true);
    }
    // reset acts at once, without a clock, and blocks counting
    b.set(TCounterBase::kRST, false);
    b.set(TCounterBase::kCK, true);
    b.step();
    EXPECT_EQ(b.shown(), 0);
    b.set(TCounterBase::kCK, false);
    b.step();
    EXPECT_EQ(b.shown(), 0);
    b.set(TCounterBase::kRST, true);
    b.pulse();
    EXPECT_EQ(b.shown(), 1);
}

TEST(Counters, RippleCarryFollowsOneStepLate)
{
    auto z = MakeObject<TBTCNT4>();
    z->SimStart();
    CountersBench b(*z);
    // Fourteen pulses bring the count to 14, so the next fall reaches 15.
    for (int i = 0; i < 14; ++i)
        b.pulse();
    EXPECT_FALSE(b.rco());
    b.set(TCounterBase::kCK, true);
    b.step();
    b.set(TCounterBase::kCK, false);
    b.step();                  // reaches 15
    EXPECT_EQ(b.shown(), 15);
    EXPECT_FALSE(b.rco());
    b.set(TCounterBase::kCK, true);
    b.step();                  // one step later
    // The carry shows 15 one step after the count reached it, and it stays high for one step after
    // the count has left 15.
    EXPECT_TRUE(b.rco());
    b.set(TCounterBase::kCK, false);
    b.step();                  // leaves 15
    EXPECT_EQ(b.shown(), 0);
    EXPECT_TRUE(b.rco());
    b.step();
    EXPECT_FALSE(b.rco());

    // counting down the carry marks 0; "/ENP" takes no part, "/ENT" does
    b.set(TCounterBase::kUD, false);
    // At count 0 and counting down, the carry is high again even with /ENP low. Taking /ENT low
    // clears it.
    b.set(TCounterBase::kENP, false);
    b.step();
    b.step();
    EXPECT_TRUE(b.rco());
    b.set(TCounterBase::kENT, false);
    b.step();
    b.step();
    EXPECT_FALSE(b.rco());
}

TEST(Counters, ParallelLoad)
{
    auto z = MakeObject<TBTCNTL8>();
    z->SimStart();
    CountersBench b(*z);
    b.data(0x81);   // D7 and D0
    b.set(TCounterBase::kLD, false);
    // The load takes effect with the clock low, rising and falling, and shows 0x81 = 129 each
    // time.
    for (bool clock : {false, true, false}) {
        b.set(TCounterBase::kCK, clock);
        b.step();
        EXPECT_EQ(b.shown(), 129);   // at once, whatever the clock does
    }
    b.set(TCounterBase::kRST, false);
    b.step();
    EXPECT_EQ(b.shown(), 0);         // reset wins over load
    b.set(TCounterBase::kRST, true);
    b.step();
    EXPECT_EQ(b.shown(), 129);
    b.set(TCounterBase::kLD, true);
    b.pulse();
    // With load released, one pulse counts up from the loaded 129.
    EXPECT_EQ(b.shown(), 130);

    // a decade counter takes 12 unchecked; up from it gives 0, down 11
    for (bool up : {true, false}) {
        // A new counter for each direction so both start from the loaded 12. Above 9, up wraps to
        // 0 and down gives 12 - 1 = 11.
        auto d = MakeObject<TBTCNTLD>();
        d->SimStart();
        CountersBench db(*d);
        db.data(12);
        db.set(TCounterBase::kLD, false);
        db.step();
        EXPECT_EQ(db.shown(), 12);
        db.set(TCounterBase::kLD, true);
        db.set(TCounterBase::kUD, up);
        db.pulse();
        EXPECT_EQ(db.shown(), up ? 0 : 11);
    }
}

TEST(Counters, UnconnectedInputsAndClockAcrossRuns)
{
    auto z = MakeObject<TBTCNT4>();
    z->SimStart();
    CountersBench b(*z);
    // Every input is opened. They all read high, so the clock never falls and nothing counts.
    for (int i = 0; i < z->InputCount; ++i)
        b.open(i);
    for (int i = 0; i < 4; ++i)
        b.step();
    EXPECT_EQ(z->Count, 0);   // a clock that is always high never falls

    // the clock level of the last step of a run is kept over the restart
    z->In(TCounterBase::kCK).Driver = &b.sources[0]->Out(0);
    b.set(TCounterBase::kCK, true);
    b.step();
    // The clock is high when the run stops. After the restart the clock falls in the first step,
    // and that fall counts to 1.
    z->SimStop();
    EXPECT_FALSE(b.rco());
    z->SimStart();
    b.set(TCounterBase::kCK, false);
    b.step();
    EXPECT_EQ(b.shown(), 1);
}

TEST(Counters, SimStartClearsOutputs)
{
    auto z = MakeObject<TBTCNT8>();
    for (int i = 0; i < z->OutputCount; ++i)
        z->Out(i).Value = kHigh;
    // Outputs, count and carry are set by hand so SimStart's clearing shows on each of them.
    z->Count = 7;
    z->Carry = true;
    z->SimStart();
    for (int i = 0; i < z->OutputCount; ++i)
        EXPECT_EQ(z->Out(i).Value, kLow) << i;
    EXPECT_EQ(z->Count, 0);
    EXPECT_FALSE(z->Carry);
}

TEST(Counters, RetainedCount)
{
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    auto z = MakeObject<TBTCNT16>();
    z->SetNumber(2);
    z->Count = 40000;
    z->SaveState(ini, "Main");
    // The state goes into the section named from the given section, the prefix and the number
    // (Main.Z16BIN2), under the key Z.
    EXPECT_EQ(ini.ReadInteger("Main.Z16BIN2", "Z", -1), 40000);

    auto back = MakeObject<TBTCNT16>();
    back->SetNumber(2);
    back->SimStart();
    back->LoadState(ini, "Main", 0);
    // The bench is built after LoadState and does not touch the counter's outputs, so shown reads
    // what LoadState wrote.
    CountersBench b(*back);
    EXPECT_EQ(back->Count, 40000);
    EXPECT_EQ(b.shown(), 40000);   // the outputs at once
    EXPECT_FALSE(b.rco());         // the carry is not restored
    b.pulse();
    EXPECT_EQ(b.shown(), 40001);

    // the loadable 4-bit counter keeps nothing
    auto l = MakeObject<TBTCNTL>();
    l->SetNumber(1);
    l->Count = 5;
    l->SaveState(ini, "Main");
    // SaveState writes no section for this class, and a value written by hand is ignored on load.
    EXPECT_TRUE(ini.ReadSection("Main.ZBINL1").empty());
    ini.WriteInteger("Main.ZBINL1", "Z", 9);
    l->SimStart();
    l->LoadState(ini, "Main", 0);
    EXPECT_EQ(l->Count, 0);

    // a stored count the outputs cannot show starts at 0; 10..15 are valid for a decade
    struct Case { int32_t stored, count; } cases[] = {{12, 12}, {15, 15}, {16, 0}, {-1, 0}, {1000000, 0}};
    for (auto c : cases) {
        ini.WriteInteger("Main.ZDEK1", "Z", c.stored);
        auto d = MakeObject<TBTCNT4D>();
        d->SetNumber(1);
        d->SimStart();
        d->LoadState(ini, "Main", 0);
        EXPECT_EQ(d->Count, c.count) << c.stored;
        // A temporary bench, used only to read the outputs.
        EXPECT_EQ(CountersBench(*d).shown(), c.count) << c.stored;
    }
}

TEST(Counters, SymbolWithoutCaptionOutsideTheLanguages)
{
    LanguageGuard guard;
    auto paint = [](TIOBauteil& p) {
        QImage img(400, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas canvas(&painter);
        p.MoveBy(100 - p.X, 100 - p.Y);
        p.Paint(canvas);
        return img;
    };
    auto z = MakeObject<TBTCNT4>();
    const QImage with = paint(*z);
    SetUiLanguage(3);
    const QImage without = paint(*z);
    // Without a caption in language 3 the symbol differs but still draws the clock mark, checked
    // in the body's column 18 within 2 units of the clock pin's height.
    EXPECT_NE(with, without);
    // the clock mark's tip inside the body at the clock pin
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        dark = dark || qGray(without.pixel(z->Body.left + 18, z->In(0).Y + dy)) < 100;
    EXPECT_TRUE(dark);
}

// A 16-bit counter created by name on a sheet, clocked by a source.
TEST(Counters, CircuitCountsByName)
{
    // The classes are registered so CreateObjectByName can build them.
    RegisterComponentClasses();
    TPlatine sheet;
    auto& clock = Place(sheet, MakeObject<TTestSource>(), 400, 1000);
    std::unique_ptr<TBauteil> obj = CreateObjectByName("TBTCNT16");
    ASSERT_TRUE(obj);
    auto* z = static_cast<TCounterBase*>(obj.get());
    z->MoveBy(1000 - z->X, 1000 - z->Y);
    // The wiring points are read while obj still owns the counter, and z stays valid after the
    // move because the object itself is not moved.
    const TPoint ck = WiringPoint(z->In(TCounterBase::kCK));
    const TPoint q0 = WiringPoint(PinNamed(z->Outputs, "Q0"));
    sheet.AddObject(std::move(obj));
    auto& lamp = Place(sheet, MakeObject<TTestProbe>(), q0.x + 200, q0.y - 40);
    sheet.AddWire(WiringPoint(clock.Out(0)), ck);
    sheet.AddWire(q0, WiringPoint(lamp.In(0)));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    std::vector<bool> seen;
    // Each pass is one full clock pulse, so Q0 toggles on every fall: 1, 0, 1, 0, ending at count
    // 4.
    for (int i = 0; i < 4; ++i) {
        clock.SetHigh(true);
        sheet.SimStep();
        clock.SetHigh(false);
        sheet.SimStep();
        seen.push_back(lamp.High);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(z->Count, 4);
    // The other counter classes and an RS flip-flop can also be created by name.
    for (const char* cls : {"TBTRSFF", "TBTCNT4", "TBTCNTLD", "TBTCNTL16"})
        EXPECT_TRUE(CreateObjectByName(cls)) << cls;
}
