/*
 * Checks the two-position controller, the backlash and the dead zone. It covers class values and
 * names in three languages, each transfer characteristic traced step by step, and that the
 * controller and the backlash write their output only when their state moves. It also covers how
 * their state is kept in a settings file and across a stop, that the controller's stream record is
 * just the common component record, and that each symbol paints its sketch. Inputs are set with
 * drive on a LogicBench before each Calculate, and outputs are compared exactly.
 */
#include "components/NonLinear.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "LogicBench.h"

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives the input named `name` with the value v.

} // namespace

TEST(NonLinear, ClassValuesPinsAndNames)
{
    // One row per class: expected prefix, help context, input names in pin order, the single
    // output's name, and the default name for languages 0, 1 and 2 (German, English, French).
    struct Case {
        std::unique_ptr<TIOBauteil> c;
        const char* prefix;
        int help;
        std::vector<std::string> ins;
        const char* out;
        const char* de;
        const char* en;
        const char* fr;
    } cases[] = {
        {MakeObject<TBT_2_Punkt_Regler>(), "2HYS-", 18856, {"X+", "X-", "HYS"}, "ON", "2-Punkt-Regler",
         "Two-position\rcontroller", "Contrôleur\rdeux-positions"},
        {MakeObject<TBT_Spiel>(), "HYS-", 18428, {"X", "HYS"}, "Y", "Spiel", "Play", "Lecture"},
        {MakeObject<TBT_Totzone>(), "DZN-", 18429, {"X", "XL", "XH"}, "Y", "Totzone", "Dead zone", "Zone morte"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(c.c->Prefix, c.prefix);
        EXPECT_EQ(c.c->HelpContext, c.help);
        EXPECT_FALSE(c.c->HasDialog);
        EXPECT_FALSE(c.c->WantsTicks);
        EXPECT_TRUE(c.c->FrontElementClass.empty());
        ASSERT_EQ(c.c->InputCount, int(c.ins.size()));
        for (size_t i = 0; i < c.ins.size(); ++i)
            EXPECT_EQ(c.c->In(int(i)).Name, c.ins[i]);
        ASSERT_EQ(c.c->OutputCount, 1);
        EXPECT_EQ(c.c->Out(0).Name, c.out);
        const char* names[] = {c.de, c.en, c.fr};
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(c.c->GetDefaultName(), names[lang]);
        }
        // Back to German, so later tests start from the default language.
        SetUiLanguage(0);
    }
}

TEST(NonLinear, TwoPositionSwitchesOutsideTheBand)
{
    struct Step { Extended x; bool on; };
    // X+ is the set point w, HYS the band width h and X- the measured value. The output switches
    // on only when x falls below w - h/2 and off only when x rises above w + h/2. For w = 10 and h
    // = 2 the band is 9..11: 9.5 stays off, 8.9 switches on, 10.9 stays on and 11.1 switches off.
    struct Case { Extended w, h; std::vector<Step> steps; } cases[] = {
        {10, 2, {{9.5L, false}, {8.9L, true}, {10.9L, true}, {11.1L, false}, {9.1L, false}, {8.99L, true}}},
        // without hysteresis it switches at the set point itself
        {10, 0, {{10, false}, {9.999L, true}, {10, true}, {10.001L, false}}},
    };
    // A fresh bench and controller per case, so each run begins switched off; with h = 0, an x
    // equal to the set point changes nothing.
    for (auto& c : cases) {
        LogicBench b;
        auto r = MakeObject<TBT_2_Punkt_Regler>();
        drive(b, *r, "X+", c.w);
        drive(b, *r, "HYS", c.h);
        for (auto s : c.steps) {
            drive(b, *r, "X-", s.x);
            r->Calculate();
            EXPECT_EQ(r->On, s.on) << "h=" << double(c.h) << " x=" << double(s.x);
            EXPECT_EQ(r->Out(0).Value, s.on ? kHigh : kLow) << double(s.x);
        }
    }
}

TEST(NonLinear, TwoPositionWritesOnlyOnChange)
{
    LogicBench b;
    auto r = MakeObject<TBT_2_Punkt_Regler>();
    // nothing connected: x = w = h = 0, no switching and no write
    r->Out(0).Value = 1.25L;
    r->Calculate();
    EXPECT_FALSE(r->On);
    EXPECT_EQ(r->Out(0).Value, 1.25L);
    // x = -1 lies below w - h/2 = 0, so the controller switches on and writes high.
    drive(b, *r, "X-", -1);
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, kHigh);
    r->Out(0).Value = 1.25L;   // staying on writes nothing
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, 1.25L);
    // a stop keeps the state for the next run
    r->SimStop();
    r->SimStart();
    EXPECT_TRUE(r->On);
}

TEST(NonLinear, BacklashDragsTheBand)
{
    // HYS is the width w of a band that x drags along, and the output is the band's middle. For w
    // = 2, x = 3 pushes the upper edge to 3 (band 1..3, output 2), and x = 2 and 1 stay inside.
    // Then x = 0 pushes the lower edge (band 0..2, output 1), and x = 2.5 pushes the upper edge
    // again (band 0.5..2.5, output 1.5). With w = 0 the output simply follows x.
    struct Case { Extended w; std::vector<std::pair<Extended, Extended>> steps; } cases[] = {
        {2, {{3, 2}, {2, 2}, {1, 2}, {0, 1}, {1.5L, 1}, {2.5L, 1.5L}}},
        {0, {{3, 3}, {-2, -2}, {0.25L, 0.25L}}},
    };
    for (auto& c : cases) {
        LogicBench b;
        auto s = MakeObject<TBT_Spiel>();
        drive(b, *s, "HYS", c.w);
        for (auto [x, y] : c.steps) {
            drive(b, *s, "X", x);
            s->Calculate();
            EXPECT_EQ(s->Out(0).Value, y) << "w=" << double(c.w) << " x=" << double(x);
            // Value holds the same middle the pin receives, and it is what SaveState stores as
            // Output.
            EXPECT_EQ(s->Value, y);
        }
    }
}

TEST(NonLinear, BacklashWidthChangeActsAtOnceAndInsideWritesNothing)
{
    LogicBench b;
    auto s = MakeObject<TBT_Spiel>();
    drive(b, *s, "HYS", 2);
    drive(b, *s, "X", 3);
    s->Calculate();   // band 1..3, output 2
    EXPECT_EQ(s->L, 1);
    EXPECT_EQ(s->H, 3);
    // A planted 7 shows whether the next step writes.
    s->Out(0).Value = 7;
    drive(b, *s, "X", 2);
    s->Calculate();
    EXPECT_EQ(s->Out(0).Value, 7);   // inside the band: not written
    // narrowing the play re-centres the band on 2: 1.5..2.5, x = 3 pushes it
    drive(b, *s, "HYS", 1);
    drive(b, *s, "X", 3);
    s->Calculate();
    EXPECT_EQ(s->Out(0).Value, 2.5L);
    EXPECT_EQ(s->L, 2);
    EXPECT_EQ(s->H, 3);
}

TEST(NonLinear, DeadZoneCharacteristic)
{
    // Inside XL..XH, edges included, Y is 0; above it Y = X - XH, and below it Y = X - XL. For
    // example, -1..1 gives 2 for x = 3 and -2 for x = -3, and 1..1 gives -1 for x = 0.
    struct Case { Extended lo, hi, x, y; } cases[] = {
        {-1, 1, 0.5L, 0}, {-1, 1, 1, 0}, {-1, 1, 3, 2}, {-1, 1, -3, -2}, {-1, 1, -1, 0},
        {1, 1, 5, 4}, {1, 1, 0, -1}, {1, 1, 1, 0},
        {2, -2, 0, -2},   // an inverted range acts as an empty one at XL
    };
    // One bench and one component serve all rows, so each row sets all three inputs again before
    // its step.
    LogicBench b;
    auto d = MakeObject<TBT_Totzone>();
    for (auto c : cases) {
        drive(b, *d, "X", c.x);
        drive(b, *d, "XL", c.lo);
        drive(b, *d, "XH", c.hi);
        d->Calculate();
        EXPECT_EQ(d->Out(0).Value, c.y) << double(c.lo) << ".." << double(c.hi) << " x=" << double(c.x);
    }
    // unconnected: lo = hi = 0, so Y = X
    auto open = MakeObject<TBT_Totzone>();
    open->Calculate();
    EXPECT_EQ(open->Out(0).Value, 0);
}

TEST(NonLinear, RetainedState)
{
    TempDir dir;
    TIniFile ini(dir.file("s.set"));
    auto r = MakeObject<TBT_2_Punkt_Regler>();
    r->Number = 3;
    r->On = true;
    // The state lands under the key Status in a section named from the given section, the prefix
    // and the number, here Main.2HYS-3.
    r->SaveState(ini, "Main");
    EXPECT_TRUE(ini.ReadBool("Main.2HYS-3", "Status", false));
    auto r2 = MakeObject<TBT_2_Punkt_Regler>();
    r2->Number = 3;
    // Loading the state also writes the output, high for a controller that was on.
    r2->LoadState(ini, "Main", 0);
    EXPECT_TRUE(r2->On);
    EXPECT_EQ(r2->Out(0).Value, kHigh);
    // missing section: off, and the output is written low
    r2->Number = 4;
    r2->Out(0).Value = 1.25L;
    r2->LoadState(ini, "Main", 0);
    EXPECT_FALSE(r2->On);
    EXPECT_EQ(r2->Out(0).Value, kLow);

    // The backlash keeps its output and both band edges, under Output, HLimit and LLimit.
    auto s = MakeObject<TBT_Spiel>();
    s->Number = 1;
    s->H = 4.5L;
    s->L = 2.5L;
    s->Value = 3.5L;
    s->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadFloat("Main.HYS-1", "Output", 0), 3.5);
    EXPECT_EQ(ini.ReadFloat("Main.HYS-1", "HLimit", 0), 4.5);
    EXPECT_EQ(ini.ReadFloat("Main.HYS-1", "LLimit", 0), 2.5);
    auto s2 = MakeObject<TBT_Spiel>();
    s2->Number = 1;
    s2->LoadState(ini, "Main", 0);
    EXPECT_EQ(s2->H, 4.5L);
    EXPECT_EQ(s2->L, 2.5L);
    EXPECT_EQ(s2->Out(0).Value, 3.5L);
    // the band continues: x = 5 pushes the upper edge
    LogicBench b;
    // The loaded band 2.5..4.5 carries on: x = 5 lies above it, so the upper edge moves to 5, the
    // lower edge to 3, and the output to their middle, 4.
    drive(b, *s2, "HYS", 2);
    drive(b, *s2, "X", 5);
    s2->Calculate();
    EXPECT_EQ(s2->Out(0).Value, 4);
}

TEST(NonLinear, StreamIsTheComponentRecordAlone)
{
    // a controller's record reads back into a plain component record of the
    // same length: nothing of its own follows
    auto r = MakeObject<TBT_2_Punkt_Regler>();
    // On is set so the copy below shows it is not part of the record.
    r->On = true;
    TStream s;
    TWriter w(s);
    r->SaveToStream(w);
    // A plain component with the same pin counts and label is written for comparison; equal bytes
    // mean the controller adds nothing of its own.
    auto base = MakeObject<TGrundBT>();
    TStream s2;
    TWriter w2(s2);
    base->SetInputCount(3);
    base->SetOutputCount(1);
    base->Label = r->Label;
    base->SaveToStream(w2);
    EXPECT_EQ(s.bytes(), s2.bytes());
    s.seek(0);
    TReader rd(s);
    auto copy = MakeObject<TBT_2_Punkt_Regler>();
    copy->LoadFromStream(rd, 46);
    EXPECT_EQ(s.remaining(), 0u);
    // The state comes from the record alone, so the copy starts off, while its pin names come from
    // its class.
    EXPECT_FALSE(copy->On);
    EXPECT_EQ(copy->In(2).Name, "HYS");
}

TEST(NonLinear, SymbolsDrawTheirSketch)
{
    // the controller and the dead zone draw red, the backlash only black
    struct Case { std::unique_ptr<TGrundBT> c; bool red; } cases[] = {
        {MakeObject<TBT_2_Punkt_Regler>(), true}, {MakeObject<TBT_Spiel>(), false}, {MakeObject<TBT_Totzone>(), true}};
    for (auto& k : cases) {
        TGrundBT& c = *k.c;
        // Each symbol is painted at (100, 100) on a white 400 by 400 image, and the painter closes
        // at the end of the inner block before any pixels are read.
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            c.MoveBy(100 - c.X, 100 - c.Y);
            c.Paint(canvas);
        }
        int red = 0, dark = 0;
        const int cx = c.Body.left + (c.Body.right - c.Body.left) / 2;
        const int cy = c.Body.top + (c.Body.bottom - c.Body.top) / 2;
        // Counts strongly red and near-black pixels in an 81 by 81 window around the body's
        // centre, reaching further up than down; more than 30 of a kind counts as drawn.
        for (int y = cy - 54; y <= cy + 26; ++y)
            for (int x = cx - 40; x <= cx + 40; ++x) {
                QRgb p = img.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
                dark += qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        EXPECT_EQ(red > 30, k.red) << c.ClassName();
        EXPECT_GT(dark, 30) << c.ClassName();
    }
}
