// Wires and macros drawn into an image offscreen, checked by their pixels.
#include "SheetTestParts.h"

#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Segment.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;
using namespace vktest;

namespace {

// White 600x600 image. Each draw opens a new QPainter on the same image, so repeated draws paint
// over what is already there.
struct SheetImage {
    QImage img{600, 600, QImage::Format_RGB32};
    SheetImage() { img.fill(Qt::white); }
    // The painter and canvas end with the call, so drawing is finished in img before any pixel is
    // read.
    template <class F> void draw(F f)
    {
        QPainter p(&img);
        TCanvas c(&p);
        f(c);
    }
    QColor at(int x, int y) const { return QColor(img.pixel(x, y)); }
};

} // namespace

TEST(SheetPaint, WireWithDotAndStubWithout)
{
    TSegment wire;
    wire.SetPoints({100, 100}, {300, 100});
    wire.DotEnd = true;
    SheetImage im;
    im.draw([&](TCanvas& c) { wire.Paint(c); });
    EXPECT_EQ(im.at(200, 100), QColor(Qt::black));
    EXPECT_EQ(im.at(300, 105), QColor(Qt::black));   // inside the dot at the end
    EXPECT_EQ(im.at(100, 105), QColor(Qt::white));   // no dot at the start

    // Repainted over the black first pass in the same image. Red at the midpoint shows the
    // selected stroke covers the earlier one.
    wire.Selected = true;
    im.draw([&](TCanvas& c) { wire.Paint(c); });
    EXPECT_EQ(im.at(200, 100), QColor(Qt::red));

    // A pin stub draws nothing.
    RegisterTestClasses();
    // The stub goes into a fresh image of its own, so no wire pixels from above can affect the
    // check.
    TPlatine sheet;
    TTestGate& g = Add<TTestGate>(sheet, 200, 200);
    SheetImage stub;
    stub.draw([&](TCanvas& c) { g.In(0).Stub->Paint(c); });
    EXPECT_EQ(stub.img.pixel(160, 240), QColor(Qt::white).rgb());
}

TEST(SheetPaint, MacroBodyHasItsNotchOnTheTopOrMirroredOnTheBottom)
{
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        auto m = MakeObject<TMakro>();
        m->X = 100;
        m->Y = 100;
        m->SetMirrored(mirrored);   // body 100..200 x 100..180
        SheetImage im;
        im.draw([&](TCanvas& c) { m->Paint(c); });
        // The notch is probed 10 units inside the edge it sits on: 110 below the top at 100, or
        // 170 above the bottom at 180 when mirrored. The opposite row must be solid.
        const int notchY = mirrored ? 170 : 110;
        const int solidY = mirrored ? 110 : 170;
        EXPECT_EQ(im.at(150, notchY), QColor(Qt::white));
        EXPECT_EQ(im.at(150, solidY), QColor(Qt::black));
        EXPECT_EQ(im.at(115, notchY), QColor(Qt::black));
        // Unconnected pin lines are silver, inputs on the left unless mirrored.
        const int inX = mirrored ? 220 : 80;
        EXPECT_EQ(im.at(inX, 140), QColor(0xC0, 0xC0, 0xC0));
    }
}

TEST(SheetPaint, MacroLiveStatesFollowTheDriversOnlyDuringARun)
{
    auto m = MakeObject<TMakro>();
    m->X = 100;
    m->Y = 100;
    m->UpdateLayout();
    TBauteilPin low(true);
    low.Value = 0;
    m->InputDrivers = {nullptr};       // unconnected input reads high
    m->OutputDrivers = {&low};
    // Each call paints into a fresh image and samples one unit right of x on row 140. That is just
    // inside the left edge for the input and just outside the right edge for the output.
    auto triangleAt = [&](int x) {
        SheetImage im;
        im.draw([&](TCanvas& c) { m->DrawLiveStates(c); });
        return im.at(x + 1, 140);
    };
    // Running is program-wide and is reset at the end, so later tests start outside a run.
    Program().Running = false;
    EXPECT_EQ(triangleAt(100), QColor(0xC0, 0xC0, 0xC0));
    Program().Running = true;
    EXPECT_EQ(triangleAt(100), QColor(0, 0xFF, 0));
    EXPECT_EQ(triangleAt(200), QColor(0xC0, 0xC0, 0xC0));
    Program().Running = false;
}
