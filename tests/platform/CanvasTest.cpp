#include "platform/Canvas.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using namespace vk;

namespace {

// A white image to paint on, read back as TColor pixels.
struct Surface {
    QImage img;
    explicit Surface(int w = 60, int h = 60) : img(w, h, QImage::Format_RGB32) { img.fill(Qt::white); }
    TColor at(int x, int y) const { return QColorToTColor(img.pixelColor(x, y)); }
    bool ink(int x, int y) const { return at(x, y) != clWhite; }
    // Bounding box of every non-white pixel, or nothing.
    std::optional<QRect> inkBounds() const
    {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (ink(x, y))
                    r |= QRect(x, y, 1, 1);
        return r.isNull() ? std::nullopt : std::optional<QRect>(r);
    }
};

} // namespace

TEST(Canvas, ColoursUseTheWindowsByteOrder)
{
    EXPECT_EQ(TColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(TColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(QColorToTColor(QColor(0x12, 0x34, 0x56)), 0x00563412u);
    EXPECT_EQ(QColorToTColor(TColorToQColor(0x00ABCDEF)), 0x00ABCDEFu);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x00D8E9ECu);   // system colours by index
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(TColorToQColor(clNone).alpha(), 0);
}

TEST(Canvas, RectangleExcludesRightAndBottomEdges)
{
    Surface s;
    {
        QPainter p(&s.img);
        TCanvas c(&p);
        c.Pen.Color = clBlack;
        c.Brush.Color = clRed;
        c.Rectangle(2, 2, 10, 8);

        c.Pen.Style = psClear;   // no outline: one pixel smaller each way
        c.Brush.Color = clBlue;
        c.Rectangle(20, 2, 28, 8);

        c.Pen.Style = psSolid;   // outline only
        c.Brush.Style = bsClear;
        c.Rectangle(40, 2, 48, 8);
    }
    // corners of the outline, and the excluded edges
    for (auto [x, y] : {std::pair{2, 2}, {9, 2}, {2, 7}, {9, 7}, {9, 5}, {5, 7}})
        EXPECT_EQ(s.at(x, y), clBlack) << x << "," << y;
    EXPECT_EQ(s.at(10, 5), clWhite);
    EXPECT_EQ(s.at(5, 8), clWhite);
    EXPECT_EQ(s.at(3, 3), clRed);
    EXPECT_EQ(s.at(8, 6), clRed);

    EXPECT_EQ(s.at(20, 2), clBlue);
    EXPECT_EQ(s.at(26, 6), clBlue);
    EXPECT_EQ(s.at(27, 6), clWhite);
    EXPECT_EQ(s.at(26, 7), clWhite);

    EXPECT_EQ(s.at(40, 2), clBlack);
    EXPECT_EQ(s.at(44, 5), clWhite);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    Surface s;
    QPainter p(&s.img);
    TCanvas c(&p);
    c.MoveTo(1, 1);
    c.LineTo(5, 1);
    c.LineTo(5, 6);
    EXPECT_EQ(c.PenPos(), (TPoint{5, 6}));
    for (int x = 1; x <= 5; ++x)
        EXPECT_TRUE(s.ink(x, 1)) << x;
    EXPECT_FALSE(s.ink(6, 1));
    EXPECT_TRUE(s.ink(5, 5));
    EXPECT_FALSE(s.ink(5, 6));

    TPoint zig[] = {{10, 10}, {20, 10}, {20, 20}};
    c.Polyline(zig);
    EXPECT_TRUE(s.ink(19, 10));
    EXPECT_TRUE(s.ink(20, 19));
    EXPECT_FALSE(s.ink(20, 20));
    EXPECT_EQ(c.PenPos(), (TPoint{5, 6}));   // a polyline keeps the pen position

    c.Pen.Width = 3;   // wide pens draw solid and thick
    c.Pen.Style = psDash;
    c.MoveTo(10, 40);
    c.LineTo(50, 40);
    for (int x = 12; x < 48; ++x)
        ASSERT_TRUE(s.ink(x, 39) && s.ink(x, 40) && s.ink(x, 41)) << x;

    c.Pen.Width = 1;   // a one-pixel dash leaves gaps
    c.MoveTo(0, 50);
    c.LineTo(60, 50);
    int gaps = 0;
    for (int x = 0; x < 59; ++x)
        gaps += !s.ink(x, 50);
    EXPECT_GT(gaps, 5);
    EXPECT_LT(gaps, 30);
}

TEST(Canvas, MappingModesScaleMoveAndFlip)
{
    Surface s(100, 100);
    QPainter p(&s.img);
    TCanvas c(&p);
    c.SetWindowExt(1000, 1000);   // ignored in MM_TEXT
    EXPECT_EQ(c.LPtoDP(TPoint{7, 9}), (TPoint{7, 9}));

    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(1000, 1000);
    c.SetViewportExt(100, 100);
    c.MoveTo(100, 200);
    c.LineTo(900, 200);   // device (10,20) .. (90,20)
    EXPECT_EQ(c.LPtoDP(TPoint{900, 200}), (TPoint{90, 20}));
    EXPECT_FALSE(s.ink(9, 20));
    EXPECT_TRUE(s.ink(10, 20));
    EXPECT_TRUE(s.ink(89, 20));
    EXPECT_FALSE(s.ink(90, 20));
    EXPECT_FALSE(s.ink(50, 19));
    EXPECT_FALSE(s.ink(50, 21));

    // Logical origin at the bottom-left, y upwards.
    c.SetWindowOrg(0, 0);
    c.SetViewportOrg(0, 100);
    c.SetViewportExt(100, -100);
    EXPECT_EQ(c.LPtoDP(TPoint{0, 0}), (TPoint{0, 100}));
    EXPECT_EQ(c.LPtoDP(TPoint{500, 300}), (TPoint{50, 70}));
    EXPECT_EQ(c.DPtoLP(TPoint{50, 70}), (TPoint{500, 300}));
    EXPECT_EQ(c.DPtoLP(c.LPtoDP(TRect{100, 100, 300, 400})), (TRect{100, 100, 300, 400}));
    c.Brush.Color = clBlue;
    c.Pen.Style = psClear;
    c.FillRect(TRect{0, 0, 100, 100});   // device (0,90) .. (10,100)
    EXPECT_EQ(s.at(0, 99), clBlue);
    EXPECT_EQ(s.at(9, 90), clBlue);
    EXPECT_EQ(s.at(9, 89), clWhite);
    EXPECT_EQ(s.at(10, 95), clWhite);

    // Isotropic: the smaller scale serves both axes.
    c.SetMapMode(MM_ISOTROPIC);
    c.SetViewportOrg(0, 0);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(200, 50);
    EXPECT_DOUBLE_EQ(c.ScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(c.ScaleY(), 0.5);
    EXPECT_EQ(c.GetViewportExt(), (TPoint{50, 50}));
    EXPECT_EQ(c.LPtoDP(TPoint{100, 60}), (TPoint{50, 30}));

    // The same mapping for direct painter use.
    QTransform t = c.LogicalTransform();
    EXPECT_EQ(t.map(QPointF(100, 60)), QPointF(50, 30));
}

TEST(Canvas, ShapesFillAndOutline)
{
    Surface s(100, 100);
    {
        QPainter p(&s.img);
        TCanvas c(&p);
        c.Brush.Color = clLime;
        c.Ellipse(0, 0, 41, 41);
        TPoint tri[] = {{60, 10}, {90, 10}, {60, 40}};
        c.Polygon(tri);
        c.Brush.Color = clRed;
        c.FrameRect(TRect{50, 50, 60, 60});
        c.SetPixel(80, 80, clBlue);
        EXPECT_EQ(c.GetPixel(80, 80), clBlue);
        EXPECT_EQ(c.GetPixel(500, 500), clNone);
    }
    EXPECT_EQ(s.at(20, 20), clLime);   // centre filled
    EXPECT_EQ(s.at(20, 0), clBlack);   // top of the outline
    EXPECT_EQ(s.at(2, 2), clWhite);    // outside the circle, inside its box
    EXPECT_EQ(s.at(65, 15), clLime);
    EXPECT_EQ(s.at(85, 35), clWhite);
    EXPECT_EQ(s.at(50, 50), clRed);
    EXPECT_EQ(s.at(59, 59), clRed);
    EXPECT_EQ(s.at(55, 55), clWhite);
    EXPECT_EQ(s.at(60, 55), clWhite);
}

TEST(Canvas, PieFollowsTheRaysCounterclockwise)
{
    Surface s(210, 110);
    QPainter p(&s.img);
    TCanvas c(&p);
    c.Pen.Style = psClear;
    c.Brush.Color = clRed;
    // Wide ellipse, centre (100,50): from the ray through the top-right corner
    // (26.6 degrees) to the ray through the top-left corner (153.4 degrees).
    c.Pie(0, 0, 201, 101, 200, 0, 0, 0);
    auto onRay = [&](double deg, double frac) {
        double r = frac / std::hypot(std::cos(deg * std::numbers::pi / 180) / 100, std::sin(deg * std::numbers::pi / 180) / 50);
        return QPoint(int(std::lround(100 + r * std::cos(deg * std::numbers::pi / 180))),
                      int(std::lround(50 - r * std::sin(deg * std::numbers::pi / 180))));
    };
    for (double deg : {32.0, 90.0, 148.0}) {
        QPoint q = onRay(deg, 0.8);
        EXPECT_EQ(s.at(q.x(), q.y()), clRed) << deg;
    }
    for (double deg : {21.0, 159.0, 270.0}) {
        QPoint q = onRay(deg, 0.8);
        EXPECT_EQ(s.at(q.x(), q.y()), clWhite) << deg;
    }
}

TEST(Canvas, FontNamesAndSizes)
{
    EXPECT_EQ(TCanvas::MapFontName("ARIAL"), "Liberation Sans");
    EXPECT_EQ(TCanvas::MapFontName("arial"), "Liberation Sans");
    EXPECT_EQ(TCanvas::MapFontName("Courier New"), "Liberation Mono");
    EXPECT_EQ(TCanvas::MapFontName("DejaVu Sans"), "DejaVu Sans");
    QFont f(QString::fromStdString(TCanvas::MapFontName("ARIAL")));
    EXPECT_EQ(QFontInfo(f).family(), "Liberation Sans");   // fonts-liberation is installed

    struct Case { int size, height; } cases[] = {{8, -11}, {10, -13}, {12, -16}, {9, -12}, {24, -32}};
    for (const auto& k : cases) {
        TFont font;
        font.SetSize(k.size);
        EXPECT_EQ(font.Height, k.height) << k.size;
        EXPECT_EQ(font.Size(), k.size) << k.size;
    }
}

TEST(Canvas, TextIsMeasuredInLogicalUnits)
{
    TCanvas c(nullptr);
    c.Font.Name = "ARIAL";
    c.Font.Height = -32;
    int w1 = c.TextWidth("A"), w5 = c.TextWidth("AAAAA"), wHello = c.TextWidth("Hello");
    EXPECT_GT(w1, 10);
    EXPECT_GT(w5, 4 * w1);
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_NEAR(wHello, 73, 2);                 // Arial's advance widths
    EXPECT_EQ(c.TextHeight("x"), 36);           // cell: ascent 29 + descent 7
    c.Font.Height = 36;                         // given as cell height
    EXPECT_NEAR(c.TextHeight("x"), 36, 1);
    c.Font.Style = fsBold;
    c.Font.Height = -32;
    EXPECT_GT(c.TextWidth("Hello"), wHello);

    // Zoomed out to a half: the same text keeps about the same logical size.
    c.Font.Style = 0;
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(2, 2);
    c.SetViewportExt(1, 1);
    EXPECT_NEAR(c.TextWidth("Hello"), wHello, 4);
    EXPECT_NEAR(c.TextHeight("Hello"), 36, 2);
}

// One canvas keeps what it measured per font; switching among more fonts
// than it keeps, between mappings and between texts, every width and height
// is what a fresh canvas measures.
TEST(Canvas, MeasuresKeptAcrossFontsAgreeWithAFreshCanvas)
{
    struct Font { const char* name; int height; uint8_t style; };
    const Font fonts[] = {{"ARIAL", -32, 0}, {"ARIAL", 48, 0}, {"Courier New", -13, 0},
                          {"ARIAL", -32, fsBold}, {"Times New Roman", -20, fsItalic}, {"ARIAL", -12, 0}};
    const char* texts[] = {"1", "&", "INV12", "Hello", "=1", "W", "", "INV13", "abcdefghij", "1"};
    auto apply = [](TCanvas& c, const Font& f, int zoom) {
        c.Font.Name = f.name;
        c.Font.Height = f.height;
        c.Font.Style = f.style;
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetWindowExt(zoom, zoom);
        c.SetViewportExt(1, 1);
    };
    Surface s(50, 50);
    QPainter p(&s.img);
    TCanvas kept(&p);
    for (int round = 0; round < 3; ++round)
        for (int zoom : {1, 3})
            for (size_t f = 0; f < std::size(fonts); ++f)
                for (size_t t = 0; t < std::size(texts); t += 1 + (f + round) % 3) {
                    apply(kept, fonts[f], zoom);
                    TCanvas fresh(nullptr);
                    apply(fresh, fonts[f], zoom);
                    fresh.SetMapMode(MM_ANISOTROPIC);
                    EXPECT_EQ(kept.TextExtent(texts[t]), fresh.TextExtent(texts[t]))
                        << fonts[f].name << " " << fonts[f].height << " zoom " << zoom << " \"" << texts[t] << "\"";
                }
}

TEST(Canvas, TextOutAnchorsTopLeftAndFillsWithTheBrush)
{
    Surface s(200, 100);
    int w, h;
    {
        QPainter p(&s.img);
        TCanvas c(&p);
        c.Font.Name = "Arial";
        c.Font.Height = -20;
        c.Font.Color = clBlue;
        c.Brush.Color = clYellow;
        w = c.TextWidth("Hg");
        h = c.TextHeight("Hg");
        c.TextOut(10, 10, "Hg");
        EXPECT_EQ(c.PenPos(), (TPoint{10 + w, 10}));

        c.Brush.Style = bsClear;
        c.TextOut(100, 10, "Hg");
    }
    // opaque: the whole cell is yellow where there is no glyph
    EXPECT_EQ(s.at(10, 10), clYellow);
    EXPECT_EQ(s.at(10 + w - 1, 10 + h - 1), clYellow);
    EXPECT_EQ(s.at(10 + w, 10 + h), clWhite);
    EXPECT_EQ(s.at(9, 10), clWhite);
    // transparent: only glyph pixels, starting at the anchor, none yellow
    QRect right;
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) {
            if (s.ink(x, y))
                right |= QRect(x, y, 1, 1);
            ASSERT_NE(s.at(x, y), clYellow);
        }
    ASSERT_FALSE(right.isNull());
    EXPECT_GE(right.left(), 100);
    EXPECT_LE(right.left(), 103);
    EXPECT_GE(right.top(), 10);
    EXPECT_LE(right.top(), 16);                 // the cap height is below the cell top
    EXPECT_LE(right.bottom(), 10 + h);
    EXPECT_GT(right.bottom(), 10 + h - 8);      // the descender of g
}

TEST(Canvas, RotatedTextRunsUpwardsFromItsAnchor)
{
    Surface s(100, 200);
    int w, h;
    {
        QPainter p(&s.img);
        TCanvas c(&p);
        c.Font.Name = "ARIAL";
        c.Font.Height = -24;
        c.Font.Orientation = 900;
        c.Brush.Style = bsClear;
        w = c.TextWidth("Velmarok");
        h = c.TextHeight("Velmarok");
        c.TextOut(40, 150, "Velmarok");
    }
    auto b = s.inkBounds();
    ASSERT_TRUE(b);
    EXPECT_GT(b->height(), 2 * b->width());    // taller than wide
    EXPECT_GE(b->left(), 40);                   // the cell lies right of x ...
    EXPECT_LE(b->right(), 40 + h);
    EXPECT_LE(b->bottom(), 150);                // ... and above y
    EXPECT_GE(b->top(), 150 - w - 1);
    EXPECT_NEAR(b->height(), w, 6);
}

TEST(Canvas, ClippingAndPainterStateAreRestored)
{
    Surface s(50, 50);
    QPainter p(&s.img);
    p.setPen(QColor(Qt::green));
    p.translate(5, 5);
    {
        TCanvas c(&p);
        EXPECT_EQ(c.ClipRect(), (TRect{-5, -5, 45, 45}));   // the device in the painter's coordinates
        c.IntersectClipRect(TRect{0, 0, 10, 10});
        EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 10, 10}));
        c.Brush.Color = clRed;
        c.FillRect(TRect{0, 0, 40, 40});
        c.Pen.Color = clBlue;
        c.MoveTo(0, 0);
        c.LineTo(1, 1);
    }
    EXPECT_EQ(s.at(5, 5), clBlue);    // the painter's own offset applies
    EXPECT_EQ(s.at(14, 14), clRed);
    EXPECT_EQ(s.at(15, 14), clWhite);  // clipped
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(p.worldTransform(), QTransform::fromTranslate(5, 5));
    EXPECT_FALSE(p.hasClipping());
}

TEST(Canvas, TextStaysUprightInAFlippedMapping)
{
    Surface s(100, 100);
    {
        QPainter p(&s.img);
        TCanvas c(&p);
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetWindowExt(1000, 1000);
        c.SetViewportExt(100, -100);   // y upwards
        c.SetViewportOrg(0, 100);
        c.Font.Height = -200;          // 20 device pixels
        c.Font.Name = "Arial";
        c.Brush.Style = bsClear;
        EXPECT_NEAR(c.TextHeight("L"), 230, 10);
        c.TextOut(100, 900, "L");      // device (10, 10)
    }
    auto b = s.inkBounds();
    ASSERT_TRUE(b);
    // The glyph hangs below its anchor as usual, about 14 pixels of cap height.
    EXPECT_GE(b->top(), 10);
    EXPECT_LE(b->top(), 16);
    EXPECT_NEAR(b->height(), 14, 2);
    EXPECT_GE(b->left(), 10);
    // Upright "L": the bar is at the bottom, not mirrored to the top.
    int top = 0, bottom = 0;
    for (int x = b->left(); x <= b->right(); ++x) {
        top += s.ink(x, b->top());
        bottom += s.ink(x, b->bottom());
    }
    EXPECT_LT(top, b->width() / 2);
    EXPECT_GT(bottom, b->width() * 3 / 4);
}

// Texts are drawn from glyphs laid out once per font and kept. What they
// paint must be exactly what the painter's own drawText paints: at every
// size and style, in other scripts and with fallback fonts, opaque or not,
// with the same text in several fonts one after the other (each from its
// own font's glyphs) and with text that one laid-out line does not hold.
TEST(Canvas, KeptGlyphsPaintWhatThePainterWouldPaint)
{
    const char* texts[] = {"INV123", "E0", "1", "&", "Hg", "\u00b5A \u00b0C \u03a9", "fi fl", "AV To",
                           "\u00e4\u00f6\u00fc\u00df", "\u0416\u4e2d", "\u05e9\u05dc\u05d5\u05dd abc", "a\tb",
                           "x\u0301", " lead", "INV123"};
    struct Font {
        int pixels;
        uint8_t style;
    };
    std::vector<Font> fonts;
    for (int px : {1, 2, 3, 5, 8, 13, 21, 34})
        for (uint8_t style : {uint8_t(0), uint8_t(fsItalic), uint8_t(fsBold), uint8_t(fsBold | fsItalic)})
            fonts.push_back({px, style});
    const TColor colours[] = {clBlack, clRed, clSilver, clMaroon};
    constexpr int kCellW = 170, kCellH = 48, kColumns = 12;
    const int cells = int(std::size(texts) * fonts.size());
    const int width = kColumns * kCellW, height = (cells + kColumns - 1) / kColumns * kCellH;
    Surface mine(width, height), theirs(width, height);
    {
        QPainter pm(&mine.img);
        QPainter pt(&theirs.img);
        pm.translate(3, 2);   // the painter's own offset, as a widget's
        pt.translate(3, 2);
        TCanvas c(&pm);
        int cell = 0;
        for (const char* text : texts)
            for (const Font& font : fonts) {
                const int x = cell % kColumns * kCellW, y = cell / kColumns * kCellH;
                const TColor colour = colours[cell % std::size(colours)];
                const bool opaque = cell % 3 == 0;
                ++cell;
                c.Font.Name = "ARIAL";
                c.Font.Height = -font.pixels;
                c.Font.Style = font.style;
                c.Font.Color = colour;
                c.Brush.Style = opaque ? bsSolid : bsClear;
                c.Brush.Color = clYellow;
                c.TextOut(x, y, text);

                QFont f("Liberation Sans");
                f.setPixelSize(font.pixels);
                f.setBold(font.style & fsBold);
                f.setItalic(font.style & fsItalic);
                f.setKerning(false);
                const QFontMetricsF fm(f, &theirs.img);
                const QString s = QString::fromUtf8(text);
                const double ascent = std::round(fm.ascent());
                pt.save();
                pt.translate(x, y);
                if (opaque)
                    pt.fillRect(QRectF(0, 0, std::round(fm.horizontalAdvance(s)), ascent + std::round(fm.descent())),
                                TColorToQColor(clYellow));
                pt.setFont(f);
                pt.setPen(TColorToQColor(colour));
                pt.drawText(QPointF(0, ascent), s);
                pt.restore();
            }
    }
    int differing = 0;
    QRect where;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mine.img.pixel(x, y) != theirs.img.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(differing, 0) << "first cell " << where.top() / kCellH * kColumns + where.left() / kCellW;
    EXPECT_TRUE(mine.inkBounds());
}
