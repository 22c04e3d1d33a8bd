// The digital blocks created by class name, wired on a sheet and stepped as
// a run does, and their symbols.
#include "components/Adder.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "support/CircuitParts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

// Each test first registers the core and the component classes, so that the class names used below
// can be created by name.
class DigitalBlockCircuits : public ::testing::Test {
protected:
    void SetUp() override { RegisterCoreClasses(); RegisterComponentClasses(); }
};

TEST_F(DigitalBlockCircuits, EveryClassIsCreatedByName)
{
    // Each name must give an object whose ClassName() returns that same name, so a name stored in
    // a file leads back to the same class.
    for (const char* name : {"TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16", "TBTDMUX2", "TBTDMUX4", "TBTDMUX8",
                             "TBTDMUX16", "TBTBustreiber", "TBTAdressdekoder", "TBTADD2", "TBTADD4", "TBTADD8",
                             "TBTVGL4", "TBTVGL8"}) {
        auto o = CreateObjectByName(name);
        ASSERT_TRUE(o) << name;
        EXPECT_EQ(o->ClassName(), name);
    }
}

// A 4-channel demultiplexer whose select inputs come from two level sources
// over wires; a probe on "Q2".
TEST_F(DigitalBlockCircuits, DemultiplexerThroughWires)
{
    TPlatine sheet;
    auto obj = CreateObjectByName("TBTDMUX4");
    auto* d = static_cast<TIOBauteil*>(obj.get());
    // MoveBy takes an offset, so subtracting the current position puts the block's origin at
    // (1000, 1000), to the right of the sources placed at x 400.
    d->MoveBy(1000 - d->X, 1000 - d->Y);
    std::vector<TTestSource*> sel;
    std::vector<std::pair<TPoint, TPoint>> wires;
    for (const char* name : {"EN", "S0", "S1"}) {
        TBauteilPin& in = PinNamed(d->Inputs, name);
        auto& s = Place(sheet, MakeObject<TTestSource>(), 400, in.Y - 40);
        // The wire ends are taken from the pins after placing, and each wire runs from a source's
        // output to the enable or select input it drives.
        wires.push_back({WiringPoint(s.Out(0)), WiringPoint(in)});
        sel.push_back(&s);
    }
    // After the move obj is empty, so the block is reached from here on through d and the pin
    // references.
    sheet.AddObject(std::move(obj));
    TBauteilPin& q2 = PinNamed(d->Outputs, "Q2");
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), q2.X + 200, q2.Y - 40);
    wires.push_back({WiringPoint(q2), WiringPoint(probe.In(0))});
    for (auto [a, b] : wires)
        sheet.AddWire(a, b);
    sheet.SelectAll(false);
    sheet.PrepareSimulation();

    // EN high with S0 low and S1 high selects channel 2, so Q2 is high. S0 high makes code 3 and
    // Q2 goes low. EN low keeps Q2 low even for code 2. The last row returns to code 2 to show
    // that Q2 rises again.
    struct Case { bool en, s0, s1, q2; } cases[] = {
        {true, false, true, true}, {true, true, true, false}, {false, false, true, false}, {true, false, true, true},
    };
    for (auto c : cases) {
        sel[0]->SetHigh(c.en);
        sel[1]->SetHigh(c.s0);
        sel[2]->SetHigh(c.s1);
        sheet.SimStep();
        sheet.SimStep();   // the probe sits after the block in drawing order
        EXPECT_EQ(probe.High, c.q2) << c.en << c.s0 << c.s1;
    }
    // Stopping the run is checked on the block's own pin: Q2 reads low afterwards.
    sheet.SimStopAll();
    EXPECT_EQ(q2.Value, kLow);
}

namespace {

// Dark pixels inside the body, away from the pin labels.
int darkInBody(TIOBauteil& c)
{
    // The image is white, 600 by 900. The block is moved to (150, 100) before painting so its body
    // lies inside the image.
    QImage img(600, 900, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        TCanvas canvas(&painter);
        c.MoveBy(150 - c.X, 100 - c.Y);
        c.Paint(canvas);
    }
    // Only a column 25 pixels wide around the body's horizontal centre, 20 units in from its top
    // and bottom, is counted. Pixels with a gray value under 100 count as dark.
    const int cx = (c.Body.left + c.Body.right) / 2;
    int n = 0;
    for (int y = c.Body.top + 20; y < c.Body.bottom - 20; ++y)
        for (int x = cx - 12; x <= cx + 12; ++x)
            n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

} // namespace

// Under language 0 something dark is drawn in the body's centre column, and under language 3 the
// test expects nothing there. EXPECT does not abort, so language 0 is restored even when a check
// fails.
TEST_F(DigitalBlockCircuits, CaptionFollowsTheLanguageWhenPainted)
{
    auto a = MakeObject<TBTADD8>();
    EXPECT_GT(darkInBody(*a), 0);
    SetUiLanguage(3);
    EXPECT_EQ(darkInBody(*a), 0);
    SetUiLanguage(0);
}
