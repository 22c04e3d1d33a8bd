// The printout's geometry: the scale of the zoom bar, the fit factor, the
// placement by drag or page centre, and the panel printout drawn onto an
// image (picture, headline above, comment lines below).
#include "app/Printing.h"
#include "platform/Canvas.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

namespace vk {
namespace {

TEST(PrintingGeometry, ZoomBarScale)
{
    const struct {
        int position;
        double scale;
    } cases[] = {{100, 1.0}, {0, 10.0}, {200, 0.1}, {120, 0.630957}, {150, 0.316228}};
    for (const auto& c : cases)
        EXPECT_NEAR(PrintScaleOf(c.position), c.scale, 1e-6) << c.position;
}

TEST(PrintingGeometry, FitFactorTakesTheTighterSide)
{
    EXPECT_DOUBLE_EQ(PrintFitFactor(400, 300, 800, 600), 0.5);
    EXPECT_DOUBLE_EQ(PrintFitFactor(400, 600, 800, 600), 0.5);
    EXPECT_DOUBLE_EQ(PrintFitFactor(800, 300, 800, 600), 0.5);
    EXPECT_DOUBLE_EQ(PrintFitFactor(400, 300, 0, 600), 0.0) << "an empty object is not divided by";
}

TEST(PrintingGeometry, PlacementByDragAndByPageCentre)
{
    // A panel window of 800 x 600 in a paint box of 400 x 300 at zoom 100:
    // s = 0.5. A picture of 780 x 560 centred lies at 10, 20.
    const double s = PrintFitFactor(400, 300, 800, 600) * PrintScaleOf(100);
    TPreviewPlacement centred = PlacePreview(99, 99, s, true, 400, 300, 0, 0, 780, 560);
    EXPECT_EQ(centred.PrintOffsetX, 10);
    EXPECT_EQ(centred.PrintOffsetY, 20);
    EXPECT_EQ(centred.PreviewOffsetX, 5);
    EXPECT_EQ(centred.PreviewOffsetY, 10);

    // Dragged: the print offsets follow the preview's at 1 / s; halves go to
    // the even integer.
    TPreviewPlacement dragged = PlacePreview(7, -9, s, false, 400, 300, 0, 0, 780, 560);
    EXPECT_EQ(dragged.PrintOffsetX, 14);
    EXPECT_EQ(dragged.PrintOffsetY, -18);
    EXPECT_EQ(dragged.PreviewOffsetX, 7);
    EXPECT_EQ(dragged.PreviewOffsetY, -9);
    TPreviewPlacement half = PlacePreview(5, 7, 2.0, false, 400, 300, 0, 0, 1, 1);
    EXPECT_EQ(half.PrintOffsetX, 2);
    EXPECT_EQ(half.PrintOffsetY, 4);

    // The circuit centres its objects' bounds, wherever they lie on the sheet.
    TPreviewPlacement sheet = PlacePreview(0, 0, 0.02, true, 400, 300, 5000, 6000, 7000, 7000);
    EXPECT_EQ(sheet.PrintOffsetX, 10000 - 6000);
    EXPECT_EQ(sheet.PrintOffsetY, 7500 - 6500);
}

// The rows of an image that hold a pixel other than white.
struct TRows {
    int first, last;
};
TRows inkedRows(const QImage& img, int fromY)
{
    int first = -1, last = -1;
    for (int y = fromY; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST(PanelPrintout, PictureHeadlineAndCommentsWhereTheyBelong)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto render = [&](const std::string& headline, const std::vector<std::string>& comments) {
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        TCanvas canvas(&p);
        RenderPanel(canvas, picture, 2.0, 50, 40, headline, comments);
        p.end();
        return page;
    };

    // Scaled by 2 at (100, 80): 200 x 100.
    const QImage bare = render("", {});
    EXPECT_EQ(bare.pixelColor(100, 80), QColor(Qt::blue));
    EXPECT_EQ(bare.pixelColor(299, 179), QColor(Qt::blue));
    EXPECT_EQ(bare.pixelColor(300, 180), QColor(Qt::white));
    EXPECT_EQ(bare.pixelColor(99, 79), QColor(Qt::white));
    EXPECT_EQ(inkedRows(bare, 181).first, -1) << "no comment lines, nothing below the picture";
    EXPECT_EQ(inkedRows(bare, 0).first, 80) << "no headline, nothing above the picture";

    const QImage full = render("Pumpe 3", {"erste Zeile", "zweite Zeile"});
    const auto above = inkedRows(full.copy(0, 0, 400, 80), 0);
    ASSERT_GE(above.first, 0) << "the headline stands above the picture";
    EXPECT_LT(above.last, 80);
    // Its ink is centred over the picture (x 100..300).
    int left = 400, right = -1;
    for (int y = above.first; y <= above.last; ++y)
        for (int x = 0; x < 400; ++x)
            if (full.pixelColor(x, y) != QColor(Qt::white)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR((left + right) / 2.0, 200.0, 6.0);
    const auto below = inkedRows(full, 181);
    ASSERT_GE(below.first, 0) << "the comment lines stand below the picture";
    EXPECT_GT(below.last - below.first, 24) << "two lines of 24 pixels each";
}

} // namespace
} // namespace vk
