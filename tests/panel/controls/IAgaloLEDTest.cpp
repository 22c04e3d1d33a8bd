// The computed lamp: sizes, accepted values, outlines, borders and pixels.
#include "panel/controls/IAgaloLED.h"

#include <gtest/gtest.h>

#include <QBitmap>

using namespace vk;

namespace {

QRgb Rgb(TColor c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

TEST(IAgaloLED, SizeFollowsLampBordersAndAngle)
{
    TIAgaloLED lamp;
    EXPECT_EQ(lamp.size(), QSize(24, 14));
    EXPECT_EQ(lamp.Margin(), 2);
    lamp.UpdateSize();
    EXPECT_EQ(lamp.size(), QSize(26, 16));
    lamp.SetAngle(900);
    EXPECT_EQ(lamp.size(), QSize(16, 26));
    lamp.SetAngle(0);
    lamp.SetGap(3);
    lamp.SetInnerBorderDepth(4);   // no effect while the inner border is off
    EXPECT_EQ(lamp.size(), QSize(32, 22));
    lamp.SetInnerBorderStyle(iablsUp);
    EXPECT_EQ(lamp.Margin(), 9);
    EXPECT_EQ(lamp.size(), QSize(40, 30));
    lamp.SetAngle(450);
    // |cos| * 40 + |sin| * 30 = 49.497 both ways
    EXPECT_EQ(lamp.size(), QSize(49, 49));

    // Only at right angles does the lamp take a size from outside.
    EXPECT_FALSE(lamp.RequestSize(80, 60));
    EXPECT_EQ(lamp.size(), QSize(49, 49));
    EXPECT_EQ(lamp.LedWidth(), 22);
    lamp.SetAngle(-900);
    EXPECT_TRUE(lamp.RequestSize(40, 60));   // turned: width and height exchanged
    EXPECT_EQ(lamp.LedWidth(), 60 - 18);
    EXPECT_EQ(lamp.LedHeight(), 40 - 18);
    EXPECT_EQ(lamp.size(), QSize(40, 60));
    EXPECT_TRUE(lamp.RequestSize(10, 10));
    EXPECT_EQ(lamp.LedWidth(), 0);
}

TEST(IAgaloLED, SettersKeepTheirRanges)
{
    TIAgaloLED lamp;
    struct Case {
        void (TIAgaloLED::*set)(int);
        int (TIAgaloLED::*get)() const;
        int refused, accepted;
    };
    for (const Case& k : {Case{&TIAgaloLED::SetLedPlasticDepth, &TIAgaloLED::LedPlasticDepth, 0, 10},
                          Case{&TIAgaloLED::SetLedPlasticDepth, &TIAgaloLED::LedPlasticDepth, 11, 1},
                          Case{&TIAgaloLED::SetGaloSize, &TIAgaloLED::GaloSize, 50, 49},
                          Case{&TIAgaloLED::SetGaloSize, &TIAgaloLED::GaloSize, -1, 0},
                          Case{&TIAgaloLED::SetGaloIntensity, &TIAgaloLED::GaloIntensity, 0, 10},
                          Case{&TIAgaloLED::SetGaloIntensity, &TIAgaloLED::GaloIntensity, 11, 1},
                          Case{&TIAgaloLED::SetGap, &TIAgaloLED::Gap, -1, 2},
                          Case{&TIAgaloLED::SetLedWidth, &TIAgaloLED::LedWidth, -1, 0}}) {
        const int before = (lamp.*k.get)();
        (lamp.*k.set)(k.refused);
        EXPECT_EQ((lamp.*k.get)(), before) << k.refused;
        (lamp.*k.set)(k.accepted);
        EXPECT_EQ((lamp.*k.get)(), k.accepted);
    }
    struct AngleCase {
        int in, out;
    };
    for (const AngleCase& k : {AngleCase{2700, -900}, AngleCase{-1800, 1800}, AngleCase{1800, 1800},
                               AngleCase{-1799, -1799}, AngleCase{7250, 50}, AngleCase{-3600, 0}}) {
        lamp.SetAngle(k.in);
        EXPECT_EQ(lamp.Angle(), k.out) << k.in;
    }
    // An unchanged value renders nothing.
    const int renders = lamp.Renders;
    lamp.SetLedPlasticColor(lamp.LedPlasticColor());
    lamp.SetLedOn(false);
    EXPECT_EQ(lamp.Renders, renders);
    lamp.SetLedPlasticColor(0x00FF00);
    EXPECT_EQ(lamp.Renders, renders + 2);   // lit and dark
}

TEST(IAgaloLED, DefaultLampPixels)
{
    TIAgaloLED lamp;
    lamp.UpdateSize();
    lamp.RenderBoth();
    const QImage on = lamp.OnImage(), off = lamp.OffImage();
    ASSERT_EQ(on.size(), QSize(26, 16));
    // The centre is at full strength whatever the grain.
    EXPECT_EQ(on.pixel(13, 8), qRgb(255, 0, 0));
    EXPECT_EQ(off.pixel(13, 8), qRgb(127, 0, 0));
    // Sunken border: dark on top and left, light at the bottom and right.
    for (const QImage& img : {on, off}) {
        EXPECT_EQ(img.pixel(13, 0), Rgb(0x606060));
        EXPECT_EQ(img.pixel(0, 8), Rgb(0x606060));
        EXPECT_EQ(img.pixel(13, 15), Rgb(0xA0A0A0));
        EXPECT_EQ(img.pixel(25, 8), Rgb(0xA0A0A0));
    }
    // Raised: the other way round.
    lamp.SetOuterBorderStyle(iablsUp);
    EXPECT_EQ(lamp.OnImage().pixel(13, 0), Rgb(0xA0A0A0));
    EXPECT_EQ(lamp.OnImage().pixel(13, 15), Rgb(0x606060));
    // Turned by 180 degrees the raised border's light side stays on top: the
    // shade follows the edge direction on the screen.
    lamp.SetAngle(1800);
    EXPECT_EQ(lamp.OnImage().pixel(13, 0), Rgb(0xA0A0A0));
    EXPECT_EQ(lamp.OnImage().pixel(13, 15), Rgb(0x606060));
}

TEST(IAgaloLED, GapRingAndMask)
{
    TIAgaloLED lamp;
    lamp.SetOuterBorderStyle(iablsNone);
    lamp.UpdateSize();
    EXPECT_EQ(lamp.size(), QSize(22, 12));
    // Without borders and gap every outline is the lamp's own.
    EXPECT_EQ(lamp.OuterOutline().Rounded, lamp.LedOutline().Rounded);
    EXPECT_EQ(lamp.mask(), QRegion(lamp.LedOutline().Rounded, Qt::OddEvenFill));
    // No gap: the corner is cap colour, dimmed toward the edge.
    const QRgb corner = lamp.OnImage().pixel(0, 0);
    EXPECT_EQ(qBlue(corner), 0);
    EXPECT_GT(qRed(corner), 140);
    EXPECT_LT(qRed(corner), 170);

    lamp.SetGap(2);
    lamp.SetGapColor(0x00400000);
    EXPECT_EQ(lamp.size(), QSize(26, 16));
    EXPECT_EQ(lamp.OnImage().pixel(13, 0), Rgb(0x00400000));
    EXPECT_EQ(lamp.OnImage().pixel(1, 8), Rgb(0x00400000));
    EXPECT_EQ(lamp.OnImage().pixel(13, 8), qRgb(255, 0, 0));
    const QPolygon outer{QVector<QPoint>{{0, 0}, {26, 0}, {26, 16}, {0, 16}}};
    EXPECT_EQ(lamp.OuterOutline().Rounded, outer);
}

TEST(IAgaloLED, OutlinesOfTheShapes)
{
    TIAgaloLED lamp;
    lamp.SetOuterBorderStyle(iablsNone);
    lamp.SetLedWidth(20);
    lamp.SetLedHeight(10);
    struct Case {
        TIALedClass shape;
        std::vector<QPoint> first;
    };
    for (const Case& k : {Case{ialcRect, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
                          Case{ialcRomb, {{10, 0}, {20, 5}, {10, 10}, {0, 5}}},
                          Case{ialcTriangle, {{10, 0}, {20, 10}, {0, 10}}},
                          Case{ialcTrapezium, {{5, 0}, {15, 0}, {20, 10}, {0, 10}}},
                          Case{ialcRound, {{10, 0}}}, Case{ialcHalfCircle, {{0, 0}}}}) {
        lamp.SetLedClass(k.shape);
        const QPolygon& p = lamp.LedOutline().Rounded;
        ASSERT_GE(p.size(), qsizetype(k.first.size()));
        for (size_t i = 0; i < k.first.size(); ++i)
            EXPECT_EQ(p[qsizetype(i)], k.first[i]) << int(k.shape) << " point " << i;
    }
    // 2 * max(W, H) points on the ellipse; the half ellipse closes on its left side.
    lamp.SetLedClass(ialcRound);
    EXPECT_EQ(lamp.LedOutline().Rounded.size(), 40);
    EXPECT_EQ(lamp.LedOutline().Rounded[10], QPoint(20, 5));
    lamp.SetLedClass(ialcHalfCircle);
    const QPolygon& h = lamp.LedOutline().Rounded;
    ASSERT_EQ(h.size(), 42);
    EXPECT_EQ(h[39], QPoint(0, 10));
    EXPECT_EQ(h[40], QPoint(0, 10));
    EXPECT_EQ(h[41], QPoint(0, 0));

    // Growing a trapezium moves its top corners by half the width, toward zero.
    lamp.SetLedClass(ialcTrapezium);
    lamp.SetOuterBorderStyle(iablsUp);
    lamp.SetOuterBorderDepth(3);
    const QPolygon& t = lamp.OuterOutline().Rounded;
    EXPECT_EQ(t[0], QPoint(3 + 5 - 1, 0));
    EXPECT_EQ(t[1], QPoint(3 + 15 + 1, 0));
    EXPECT_EQ(t[2], QPoint(26, 16));
    EXPECT_EQ(t[3], QPoint(0, 16));
}

TEST(IAgaloLED, EdgeShade)
{
    struct Case {
        QPointF a, b;
        int phi;
        bool shaded;
    };
    // Screen y points down; angles are counted with y up.
    for (const Case& k : {Case{{0, 0}, {10, 0}, 0, false}, Case{{10, 0}, {10, 10}, -900, true},
                          Case{{10, 10}, {0, 10}, 1800, true}, Case{{0, 10}, {0, 0}, 900, false},
                          Case{{0, 0}, {0.4, 10}, -900, true}, Case{{0, 0}, {0.2, 0.3}, 0, false},
                          Case{{0, 10}, {10, 0}, 450, false}, Case{{10, 0}, {0, 10}, -1350, true}}) {
        const int phi = TIAgaloLED::EdgeAngle(k.a, k.b);
        EXPECT_EQ(phi, k.phi);
        EXPECT_EQ(TIAgaloLED::IsShadedEdge(phi), k.shaded) << phi;
    }
    // The shade runs from 135 to 315 degrees.
    EXPECT_FALSE(TIAgaloLED::IsShadedEdge(1349));
    EXPECT_TRUE(TIAgaloLED::IsShadedEdge(1350));
    EXPECT_TRUE(TIAgaloLED::IsShadedEdge(3150));
    EXPECT_FALSE(TIAgaloLED::IsShadedEdge(3151));
}

TEST(IAgaloLED, ColourRoutines)
{
    EXPECT_EQ(DarkenColor32(0x00102030), 0x00000010u);
    EXPECT_EQ(LightenColor32(0x00F0E0D0), 0x00FFFFF0u);
    QImage img(2, 1, QImage::Format_RGB888);
    img.setPixel(0, 0, qRgb(10, 100, 250));
    img.setPixel(1, 0, qRgb(64, 0, 200));
    EXPECT_EQ(LightenBitmap(img, 64).pixel(0, 0), qRgb(74, 164, 255));
    EXPECT_EQ(DarkenBitmap(img, 64).pixel(1, 0), qRgb(0, 0, 136));

    // A border texture replaces the border colours with its lightened and
    // darkened copies.
    TIAgaloLED lamp;
    lamp.UpdateSize();
    QImage tex(4, 4, QImage::Format_RGB888);
    tex.fill(QColor(100, 100, 100));
    lamp.SetBorderSubstance(tex);
    EXPECT_EQ(lamp.OnImage().pixel(13, 0), qRgb(36, 36, 36));
    EXPECT_EQ(lamp.OnImage().pixel(13, 15), qRgb(164, 164, 164));
    lamp.SetBorderSubstance(QImage());
    EXPECT_EQ(lamp.OnImage().pixel(13, 0), Rgb(0x606060));
}
