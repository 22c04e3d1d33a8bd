// Symbols drawn into an image offscreen, checked by their pixels.
#include "core/BT_Jump.h"
#include "core/BT_Textlabel.h"
#include "core/Globals.h"
#include "core/GrundBT.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// Minimal symbol with chosen pin counts, placed at 100,100 so every test sees the same body
// geometry. Defaults to 2 inputs and 1 output.
class TBox : public TGrundBT {
    VK_CLASS(TBox)
public:
    // The counts are kept here until AfterConstruction applies them.
    explicit TBox(int in = 2, int out = 1) : in_(in), out_(out) {}
    void AfterConstruction() override
    {
        TGrundBT::AfterConstruction();
        SetInputCount(in_);
        SetOutputCount(out_);
        Prefix = "T";
        X = Y = 100;
        // Layout is recomputed after the origin is set, so Body and pin coordinates match 100,100.
        UpdateLayout();
    }
private:
    int in_, out_;
};

// A macro pin shows its macro's driver, low without one.
class TMacroPinLike : public TBox {
public:
    // StateTriangles never gives this pin a driver, so its input must read low even during a run.
    TMacroPinLike() : TBox(1, 0) { MacroPinStates = true; }
};

struct SymbolImage {
    QImage img{600, 600, QImage::Format_RGB32};
    SymbolImage() { img.fill(Qt::white); }
    // halve: two logical units to one pixel.
    template <class F> void draw(F f, bool halve = false)
    {
        QPainter p(&img);
        TCanvas c(&p);
        // Under MM_ANISOTROPIC with window extent 2 and viewport extent 1, logical 200 lands on
        // pixel 100.
        if (halve) {
            c.SetMapMode(MM_ANISOTROPIC);
            c.SetWindowExt(2, 2);
            c.SetViewportExt(1, 1);
        }
        f(c);
    }
    QColor at(int x, int y) const { return QColor(img.pixel(x, y)); }
    // Pixels inside the rectangle (right and bottom included) that match.
    template <class Pred> int count(TRect r, Pred pred) const
    {
        // Both bounds are inclusive: root-11 to root+11 covers 23 columns.
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
};

// The loose thresholds let antialiased edge pixels of a stroke still count.
bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool IsGreen(const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; }
// Full red also passes this test, since it needs only red above 60 with little green and blue.
bool IsMaroon(const QColor& c) { return c.red() > 60 && c.green() < 50 && c.blue() < 50; }
// Black, white and greys fail this test; any channel gap above 8 counts as colour.
bool IsColoured(const QColor& c)
{
    return std::abs(c.red() - c.green()) > 8 || std::abs(c.green() - c.blue()) > 8;
}
// TColor keeps red in the lowest byte, then green, then blue, so 0x0000FF becomes pure red here.
QColor Rgb(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Program-wide flags restored after each test.
class SymbolPaint : public ::testing::Test {
protected:
    // Running and Gradients are process-wide, so they are put back here even when a test fails.
    void TearDown() override
    {
        Program().Running = false;
        Program().Gradients = true;
    }
};

} // namespace

TEST_F(SymbolPaint, InvertedInputCircleSitsOnTheInputEdge)
{
    for (bool mirrored : {false, true}) {
        auto b = MakeObject<TBox>();
        b->SetMirrored(mirrored);
        b->In(0).Inverted = true;
        const TBauteilPin& pin = b->In(0);
        // root is the edge the inputs attach to: left normally, right when mirrored. other is the
        // opposite edge, where no ring may appear.
        const int32_t root = mirrored ? b->Body.right : b->Body.left;
        const int32_t other = mirrored ? b->Body.left : b->Body.right;
        SymbolImage im;
        im.draw([&](TCanvas& c) { b->Paint(c); });
        const int ring = im.count({root - 11, pin.Y - 11, root + 11, pin.Y + 11}, IsRed);
        EXPECT_GT(ring, 20) << "mirrored " << mirrored;
        EXPECT_EQ(im.count({other - 11, pin.Y - 11, other + 11, pin.Y + 11}, IsRed), 0) << mirrored;
        // White inside, half of it inside the body.
        EXPECT_EQ(im.at(root, pin.Y), QColor(Qt::white)) << mirrored;
        // A point 5 units toward the body's inside is still white, so the circle overlaps the body
        // rather than lying wholly outside it.
        EXPECT_EQ(im.at(root + (mirrored ? -5 : 5), pin.Y), QColor(Qt::white)) << mirrored;
        // The other input is not inverted: no circle on its row.
        const TBauteilPin& plain = b->In(1);
        // Rows ±9 instead of ±11 keep the first input's ring out of this window.
        EXPECT_EQ(im.count({root - 11, plain.Y - 9, root + 11, plain.Y + 9}, IsRed), 0) << mirrored;
    }
}

TEST_F(SymbolPaint, InvertedOutputCircleSitsOnTheOutputEdge)
{
    auto b = MakeObject<TBox>();
    b->Out(0).Inverted = true;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    EXPECT_GT(im.count({b->Body.right - 11, b->Out(0).Y - 11, b->Body.right + 11, b->Out(0).Y + 11}, IsRed), 20);
    EXPECT_EQ(im.count({b->Body.left - 11, b->Out(0).Y - 11, b->Body.left + 11, b->Out(0).Y + 11}, IsRed), 0);
}

TEST_F(SymbolPaint, SelectionColoursOutlineAndPins)
{
    auto b = MakeObject<TBox>();
    SymbolImage plain;
    plain.draw([&](TCanvas& c) { b->Paint(c); });
    const int32_t midX = (b->Body.left + b->Body.right) / 2;
    EXPECT_EQ(plain.at(midX, b->Body.top), Rgb(clGray));
    EXPECT_EQ(plain.at(b->In(0).X + 10, b->In(0).Y), Rgb(clSilver)) << "an open pin is silver";
    // Unselected, no pixel in the whole image is red.
    EXPECT_EQ(plain.count({0, 0, 599, 599}, IsRed), 0);

    // Connecting only In(1) gives one connected and one open pin to compare under selection.
    b->In(1).Connected = true;
    b->SetSelected(true);
    SymbolImage sel;
    sel.draw([&](TCanvas& c) { b->Paint(c); });
    EXPECT_TRUE(IsRed(sel.at(midX, b->Body.top)));
    EXPECT_TRUE(IsRed(sel.at(b->In(1).X + 10, b->In(1).Y))) << "a connected pin of a selected symbol is red";
    EXPECT_EQ(sel.at(b->Out(0).X - 10, b->Out(0).Y), Rgb(clSilver)) << "an open pin stays silver";
}

TEST_F(SymbolPaint, ConnectedPinIsBlackWithMaroonName)
{
    auto b = MakeObject<TBox>();
    b->In(0).Connected = true;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    EXPECT_EQ(im.at(b->In(0).X + 10, b->In(0).Y), QColor(Qt::black));
    // A band left of the body and above the pin row, stopping 2 units short of the edge; more than
    // 5 maroon pixels are required there.
    const TRect nameArea{b->Body.left - 60, b->In(0).Y - 28, b->Body.left - 2, b->In(0).Y - 2};
    EXPECT_GT(im.count(nameArea, IsMaroon), 5);
}

TEST_F(SymbolPaint, MonochromeIsBlackOnNearWhite)
{
    auto b = MakeObject<TBox>();
    b->Monochrome = true;
    // Gradients are also switched off, so the fill must be one solid colour.
    Program().Gradients = false;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    const int32_t midX = (b->Body.left + b->Body.right) / 2;
    EXPECT_EQ(im.at(midX, b->Body.top), QColor(Qt::black));
    EXPECT_EQ(im.at(b->In(0).X + 10, b->In(0).Y), QColor(Qt::black));
    // A solid body in the top colour, from top to bottom.
    EXPECT_EQ(im.at(midX, b->Body.top + 10), Rgb(b->TopColour));
    EXPECT_EQ(im.at(b->Body.left + 10, b->Body.bottom - 35), Rgb(b->TopColour));
    // Nothing anywhere may be coloured, which also rules out red pins and maroon names.
    EXPECT_EQ(im.count({0, 0, 599, 599}, IsColoured), 0);
    // The name "T0" under the body is black, not grey.
    int darkest = 255;
    // The band runs from 30 to 5 units above the bottom edge, 5 units in from each side. Its
    // darkest pixel must have value() under 40.
    for (int y = b->Body.bottom - 30; y < b->Body.bottom - 4; ++y)
        for (int x = b->Body.left + 5; x < b->Body.right - 5; ++x)
            darkest = std::min(darkest, im.at(x, y).value());
    EXPECT_LT(darkest, 40);

    // In colour the body runs from the top colour to the bottom colour.
    b->Monochrome = false;
    Program().Gradients = true;
    SymbolImage col;
    col.draw([&](TCanvas& c) { b->Paint(c); });
    // With gradients on, the fill is brighter 3 units below the top than 3 units above the bottom.
    EXPECT_GT(col.at(midX, b->Body.top + 3).value(), col.at(midX, b->Body.bottom - 3).value());
}

TEST_F(SymbolPaint, StateTriangles)
{
    struct Case {
        bool running; bool macroPin; Extended outValue; bool inputGreen; bool outputGreen;
    } cases[] = {
        {false, false, 5.0L, false, false},   // outside a run everything is silver
        {true, false, 0.0L, true, false},     // an open input reads high during a run
        {true, false, 5.0L, true, true},
        {true, true, 0.0L, false, false},     // a macro pin without driver reads low
    };
    for (const Case& k : cases) {
        Program().Running = k.running;
        // Both kinds are held as TBox so one path paints them. The macro-pin kind has no output,
        // so its output is neither set nor checked.
        std::unique_ptr<TBox> b = k.macroPin ? std::unique_ptr<TBox>(MakeObject<TMacroPinLike>())
                                             : MakeObject<TBox>();
        b->ShowLiveStates = true;
        if (!k.macroPin)
            b->Out(0).Value = k.outValue;
        SymbolImage im;
        im.draw([&](TCanvas& c) { b->Paint(c); });
        // Inputs are sampled 3 units outside the left edge, outputs 3 units inside the right edge.
        const QColor in = im.at(b->Body.left - 3, b->In(0).Y);
        EXPECT_EQ(IsGreen(in), k.inputGreen) << k.running << k.macroPin;
        // A non-green input must be exactly silver, not merely some other colour.
        if (!k.inputGreen)
            EXPECT_EQ(in, Rgb(clSilver));
        if (!k.macroPin) {
            const QColor out = im.at(b->Body.right - 3, b->Out(0).Y);
            EXPECT_EQ(IsGreen(out), k.outputGreen) << k.running;
        }
    }
}

TEST_F(SymbolPaint, MirroredTrianglePointsLeft)
{
    auto b = MakeObject<TBox>();
    b->SetMirrored(true);
    b->ShowLiveStates = true;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    const TBauteilPin& pin = b->In(0);   // on the right edge now
    // Mirrored, the wide end lies 4 units past the right edge and the narrow end 5 units inside
    // it.
    EXPECT_EQ(im.at(b->Body.right + 4, pin.Y - 4), Rgb(clSilver)) << "wide end outside the body";
    EXPECT_NE(im.at(b->Body.right - 5, pin.Y - 5), Rgb(clSilver)) << "narrow end inside";
}

TEST_F(SymbolPaint, LineStatesColourTheStubs)
{
    // A stand-alone pin at 5.0 drives In(0) through its Driver pointer.
    TBauteilPin driver(true);
    driver.Value = 5.0L;
    auto b = MakeObject<TBox>();
    b->ShowLineStates = true;
    b->In(0).Driver = &driver;
    b->Out(0).Value = 5.0L;
    SymbolImage idle;
    idle.draw([&](TCanvas& c) { b->Paint(c); });
    // Without a run, the input ignores its driver and is drawn black, while the output shows its
    // own 5.0 in red.
    EXPECT_EQ(idle.at(b->In(0).X + 10, b->In(0).Y), QColor(Qt::black)) << "no run: inputs low";
    EXPECT_TRUE(IsRed(idle.at(b->Out(0).X - 10, b->Out(0).Y))) << "outputs show their own value";

    Program().Running = true;
    SymbolImage run;
    run.draw([&](TCanvas& c) { b->Paint(c); });
    // During a run, In(0) follows the driver and In(1), which has no driver, reads high.
    EXPECT_TRUE(IsRed(run.at(b->In(0).X + 10, b->In(0).Y)));
    EXPECT_TRUE(IsRed(run.at(b->In(1).X + 10, b->In(1).Y))) << "an open input is high";
}

TEST_F(SymbolPaint, ActiveLowNameHasAnOverbarAndEndsBesideTheBody)
{
    auto b = MakeObject<TBox>();
    b->In(0).SetName("/CLR");
    b->In(0).Connected = true;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    // The bar is searched for 1 and 2 rows above y in every column left of the body; left and
    // right collect its extent.
    const int32_t y = b->In(0).Y - 26;   // top of the name
    int right = -1, left = 1000;
    for (int x = 0; x < b->Body.left; ++x)
        if (IsMaroon(im.at(x, y - 1)) || IsMaroon(im.at(x, y - 2))) {
            right = std::max(right, x);
            left = std::min(left, x);
        }
    ASSERT_GE(right, 0) << "no overbar";
    EXPECT_GT(right - left, 20) << "the bar spans the name";
    // The bar must end between 4 and 14 units short of the body's left edge.
    EXPECT_LE(right, b->Body.left - 4);
    EXPECT_GE(right, b->Body.left - 14);
    // No "/" is written: nothing dark between the text and the body.
    EXPECT_EQ(im.count({b->Body.left - 5, y, b->Body.left - 3, y + 24}, IsMaroon), 0);
}

TEST_F(SymbolPaint, EdgeInputNameHasADownArrow)
{
    auto b = MakeObject<TBox>(1, 1);
    b->Out(0).SetName("|C");
    b->Out(0).Connected = true;
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->Paint(c); });
    const int32_t y = b->Out(0).Y - 26;
    // m is 10 units right of the body's right edge. The shaft must show at least 3 maroon pixels
    // within columns m+2..m+4 and rows y+8..y+12.
    const int32_t m = b->Body.right + 6 + 4;
    // The shaft at m + 3, a few units long.
    EXPECT_GE(im.count({m + 2, y + 8, m + 4, y + 12}, IsMaroon), 3);
}

TEST_F(SymbolPaint, ClockMarkInsideTheBody)
{
    for (bool mirrored : {false, true}) {
        auto b = MakeObject<TBox>();
        b->SetMirrored(mirrored);
        SymbolImage im;
        // DrawClockMark is called alone for input 0, so only the mark is in the image.
        im.draw([&](TCanvas& c) { b->DrawClockMark(c, 0); });
        const int32_t y = b->In(0).Y;
        // The tip lies 20 units inside the input edge on the pin row. A second point, 10 units in
        // and 5 above, must also be black.
        const int32_t tip = mirrored ? b->Body.right - 20 : b->Body.left + 20;
        EXPECT_EQ(im.at(tip, y), QColor(Qt::black)) << mirrored;
        EXPECT_EQ(im.at(mirrored ? b->Body.right - 10 : b->Body.left + 10, y - 5), QColor(Qt::black)) << mirrored;
    }
}

TEST_F(SymbolPaint, HitTestUsesTheCanvasMapping)
{
    auto b = MakeObject<TBox>();   // bounds (32, 92)-(268, 228)
    ASSERT_EQ(b->GetBounds(), (TRect{32, 92, 268, 228}));
    SymbolImage im;
    im.draw([&](TCanvas& c) {
        // Points are pixels under the halving map. (16,46) is logical (32,92), the top-left
        // corner, and hits; (133,113) is (266,226) and hits. (15,60) gives x 30, left of 32, and
        // misses. (134,60) gives x 268 and (60,114) gives y 228, so the right and bottom edges are
        // excluded. (60,45) gives y 90, above the top.
        struct Case { TPoint p; bool hit; } cases[] = {
            {{16, 46}, true}, {{133, 113}, true}, {{15, 60}, false},
            {{134, 60}, false}, {{60, 114}, false}, {{60, 45}, false},
        };
        for (auto k : cases)
            EXPECT_EQ(b->HitTest(k.p, c), k.hit) << k.p.x << "," << k.p.y;
    }, true);
}

TEST_F(SymbolPaint, VerticalCaptionFitsOrIsLeftOut)
{
    // Ten inputs make the body tall enough to hold the caption.
    auto b = MakeObject<TBox>(10, 0);   // body 440 high
    SymbolImage im;
    im.draw([&](TCanvas& c) { b->DrawVerticalCaption(c, "Caption", 0x0000FF); });
    const TRect body{b->Body.left, b->Body.top, b->Body.right, b->Body.bottom};
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = body.top; y < body.bottom; ++y)
        for (int x = body.left; x < body.right; ++x)
            if (IsRed(im.at(x, y))) {
                top = std::min(top, y); bottom = std::max(bottom, y);
                left = std::min(left, x); right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0);
    // Text turned upright: the red area is more than twice as tall as it is wide.
    EXPECT_GT(bottom - top, 2 * (right - left)) << "turned text runs upwards";
    // Centred within 12 units of a point 10 units above the body's middle.
    const int32_t cy = (body.top + body.bottom) / 2 - 10;
    EXPECT_NEAR((top + bottom) / 2, cy, 12);

    SymbolImage none;
    // Eighty W's cannot fit, so nothing at all is drawn, not even a clipped caption.
    none.draw([&](TCanvas& c) { b->DrawVerticalCaption(c, std::string(80, 'W'), 0x0000FF); });
    EXPECT_EQ(none.count({0, 0, 599, 599}, IsRed), 0);
}

TEST_F(SymbolPaint, JumpArrowPointsAwayFromItsInput)
{
    for (bool mirrored : {false, true}) {
        auto j = MakeObject<TBTJump>();
        j->X = j->Y = 100;
        j->SetMirrored(mirrored);
        j->In(0).Connected = true;
        SymbolImage im;
        im.draw([&](TCanvas& c) { j->Paint(c); });
        // Body (100,100)-(200,180); the point of the arrow at the far side.
        const bool nearLeftFilled = im.at(105, 125) == QColor(Qt::black);
        const bool nearRightFilled = im.at(195, 125) == QColor(Qt::black);
        EXPECT_EQ(nearLeftFilled, !mirrored);
        EXPECT_EQ(nearRightFilled, mirrored);
        EXPECT_EQ(im.at(mirrored ? 101 : 198, 140), QColor(Qt::black)) << "tip";
        // The name is readable on the fill.
        EXPECT_GT(im.count({110, 128, 190, 152}, [](const QColor& c) { return c.value() > 200; }), 10);
    }
}

TEST_F(SymbolPaint, TextLabelMeasuresItselfAndShowsSelection)
{
    auto t = MakeObject<TText>();
    t->X = 50;
    t->Y = 60;
    t->Text = "Hello";
    SymbolImage im;
    // Width and Height are checked after painting, which measures the text.
    im.draw([&](TCanvas& c) { t->Paint(c); });
    EXPECT_GT(t->Width, 60);
    EXPECT_GT(t->Height, 15);
    EXPECT_LT(t->Height, 40);
    EXPECT_GT(im.count({t->X + 10, t->Y, t->X + t->Width, t->Y + t->Height}, [](const QColor& c) { return c.value() < 60; }), 20);
    EXPECT_EQ(im.count({0, 0, 599, 599}, IsRed), 0);

    t->SetSelected(true);
    SymbolImage sel;
    sel.draw([&](TCanvas& c) { t->Paint(c); });
    // A red pixel 2 or 3 units in from the left edge, at mid-height.
    EXPECT_TRUE(IsRed(sel.at(t->X + 2, t->Y + t->Height / 2)) || IsRed(sel.at(t->X + 3, t->Y + t->Height / 2)));
    // Inside the label, no dark pixel may be anything but red.
    EXPECT_EQ(sel.count({t->X + 10, t->Y + 3, t->X + t->Width - 5, t->Y + t->Height - 4}, [](const QColor& c) { return c.value() < 60 && !IsRed(c); }), 0)
        << "selected text is red";

    SymbolImage half;
    half.draw([&](TCanvas& c) {
        // Pixel (25,30) is logical (50,60), the label's origin, and hits. (24,30) is x 48 and
        // misses, and a pixel just past half the right edge maps beyond X+Width.
        EXPECT_TRUE(t->HitTest({25, 30}, c));
        EXPECT_FALSE(t->HitTest({24, 30}, c));
        EXPECT_FALSE(t->HitTest({(t->X + t->Width) / 2 + 1, 35}, c));
    }, true);
}
