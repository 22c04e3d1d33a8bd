// Gradient rectangles and colour scaling, checked on pixels.
#include "core/Gradient_Fill.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;

namespace {

TEST(ScaleColor, ChannelsScaleRoundAndClip)
{
    const std::tuple<TColor, double, TColor> cases[] = {
        {0xFFFAFA, 0.91, 0xE8E4E4},  // 250 x 0.91 lies just above 227.5
        {0x0000C8, 2.0, 0x0000FF},   // 200 x 2 clips at 255
        {0x00C800, 2.0, 0x00FF00},
        {0x808080, 1.8, 0xE6E6E6},   // 128 x 1.8 = 230.4
        {0x030201, 0.5, 0x020100},   // 0.5 -> 0, 1.5 -> 2: halves go to even
        {0x102030, 0.0, 0x000000},
        {0x102030, -1.0, 0x000000},  // never spills into other channels
    };
    for (auto [c, f, want] : cases)
        EXPECT_EQ(ScaleColor(c, f), want) << std::hex << c << " x " << f;
}

TEST(ScaleColor, TopByteIsCleared) { EXPECT_EQ(ScaleColor(0x80FFFFFF, 1.0), 0x00FFFFFFu); }

class Gradient : public ::testing::Test {
protected:
    Gradient() : img(40, 30, QImage::Format_RGB32) { img.fill(Qt::black); }
    QRgb At(int x, int y) const { return img.pixel(x, y) & 0xFFFFFF; }
    QImage img;
};

TEST_F(Gradient, OffPaintsOneSolidColourWhateverTheSecond)
{
    {
        QPainter p(&img);
        EXPECT_TRUE(GradientRect(p, TRect{5, 5, 25, 20}, 0x0000FF, false, true, 0xFF0000));
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 25 && y >= 5 && y < 20;
            ASSERT_EQ(At(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;  // QRgb is 0xRRGGBB
        }
}

TEST_F(Gradient, HorizontalRunsFromTheFirstColourAtTheLeft)
{
    {
        QPainter p(&img);
        // c1 = black, c2 = red 200 (TColor 0x0000C8), 20 columns from x = 10.
        GradientRect(p, TRect{10, 0, 30, 10}, 0x000000, true, true, 0x0000C8);
    }
    for (int i = 0; i < 20; ++i) {
        const unsigned red = unsigned(200 * i / 20);
        EXPECT_EQ(At(10 + i, 3), red << 16) << i;
        EXPECT_EQ(At(10 + i, 9), red << 16) << i;  // every row alike
    }
    EXPECT_EQ(At(9, 3), 0u);
    EXPECT_EQ(At(30, 3), 0u);
    EXPECT_EQ(At(15, 10), 0u);
}

TEST_F(Gradient, VerticalRunsFromTheTopAndFallsBackDownward)
{
    {
        QPainter p(&img);
        // Blue 250 at the top down to blue 50 over 10 rows; green stays 100.
        GradientRect(p, TRect{0, 10, 40, 20}, 0xFA6400, true, false, 0x326400);
    }
    for (int i = 0; i < 10; ++i) {
        const int blue = (250 * 256 + (50 - 250) * 256 * i / 10) >> 8;
        EXPECT_EQ(At(0, 10 + i), (100u << 8) | unsigned(blue)) << i;
        EXPECT_EQ(At(39, 10 + i), (100u << 8) | unsigned(blue)) << i;
    }
}

TEST_F(Gradient, FollowsTheCanvasScaleInDevicePixels)
{
    {
        QPainter p(&img);
        p.scale(2, 2);
        GradientRect(p, TRect{0, 0, 10, 5}, 0x000000, true, true, 0x0000FF);
    }
    // 10 logical columns are 20 device columns, each with its own step.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(At(i, 5), unsigned(255 * i / 20) << 16) << i;
    EXPECT_EQ(At(20, 5), 0u);
}

TEST(ColorConversion, WindowsLayoutRoundTrips)
{
    EXPECT_EQ(ToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(FromQColor(QColor(0x11, 0x22, 0x33)), 0x332211u);
}

} // namespace
