// The pen plotter pair: ranges from offset and scale, colour, width and fade
// from their inputs, lines only between valid points, clearing on a falling
// reset and on a range change, fading, and the JPEG and BMP files.
#include "ClockRig.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Stiftplotter.h"
#include "panel/instruments/FP_Stiftplotter.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

// Input numbers in the order the rig wires them. ClockRig gives each one its own level source, set
// through Set.
enum { inX, inY, inOX, inOY, inRX, inRY, inDU, inPW, inR, inG, inB, inFAD, inCRS, inRST };

// All fourteen inputs are wired and start at 0, except the two scales at 1 and inRST held high.
// Holding inRST high means only a later fall resets. The element's picture is 200 x 200 pixels.
struct Plotter : ClockRig<TBTStiftplotter, TStiftplotter> {
    Plotter() : ClockRig({inX, inY, inOX, inOY, inRX, inRY, inDU, inPW, inR, inG, inB, inFAD, inCRS, inRST})
    {
        element.resize(200, 200);
        for (int i : {inX, inY, inOX, inOY, inDU, inPW, inR, inG, inB, inFAD, inCRS})
            Set(i, 0);
        Set(inRX, 1);
        Set(inRY, 1);
        Set(inRST, 5);
        Start();
    }
    // Reads the element's picture, not the widget on screen.
    QColor At(int x, int y) const { return element.Picture.pixelColor(x, y); }
    // Both coordinates change before the single step, so the plotter sees them together.
    void MoveTo(Extended x, Extended y)
    {
        Set(inX, x);
        Set(inY, y);
        Step();
    }
};

// XMin = -10 rx - ox and XMax = 10 rx - ox. For example, ox = -1 and rx = 0.5 give -4..6. A scale
// of 0 gives the same range as 1.
TEST(PenPlotter, RangesFromOffsetAndScale)
{
    const struct {
        Extended ox, rx;
        double min, max;
    } rows[] = {{0, 1, -10, 10}, {5, 1, -15, 5}, {0, 0, -10, 10}, {0, 2, -20, 20}, {-1, 0.5, -4, 6}};
    Plotter p;
    for (const auto& r : rows) {
        p.Set(inOX, r.ox);
        p.Set(inRX, r.rx);
        p.Step();
        EXPECT_DOUBLE_EQ(double(p.element.XMin), r.min) << double(r.ox) << " " << double(r.rx);
        EXPECT_DOUBLE_EQ(double(p.element.XMax), r.max);
    }
    // The labels carry the last range with a V unit. Y was never changed, so its maximum still
    // reads 10V.
    EXPECT_EQ(p.element.XMinLabel, "-4V");
    EXPECT_EQ(p.element.YMaxLabel, "10V");
}

// Colour volts map to v * 255 / 5, rounded and held in 0..255, so 2.5 V gives 128. Fade takes the
// same form but stops at 254. PenWidth gives 3 for 3.4 V and is capped at 50.
TEST(PenPlotter, ColourFadeAndWidthFromVolts)
{
    const struct {
        Extended r, fad, pw;
        int red, fade, width;
    } rows[] = {{0, 0, 0, 0, 0, 0},        {2.5, 5, 3.4, 128, 254, 3},  {5, 2.5, 60, 255, 128, 50},
                {-1, -1, -2, 0, 0, 0},     {7, 9, 50.5, 255, 254, 50}};
    Plotter p;
    for (const auto& r : rows) {
        p.Set(inR, r.r);
        p.Set(inFAD, r.fad);
        p.Set(inPW, r.pw);
        p.Step();
        EXPECT_EQ(p.element.Red, r.red) << double(r.r);
        EXPECT_EQ(p.element.Fade, r.fade) << double(r.fad);
        EXPECT_EQ(p.element.PenWidth, r.width) << double(r.pw);
    }
}

TEST(PenPlotter, DrawsOnlyBetweenValidPointsWithThePenDown)
{
    Plotter p;
    p.Set(inR, 5);   // red pen
    p.Set(inPW, 1);
    p.MoveTo(-5, 0);   // pen up: moves only
    p.Set(inDU, 5);
    p.MoveTo(5, 0);
    // Pixel columns 50..150 at row 100 carry the red line.
    EXPECT_EQ(p.element.Px, 150);
    EXPECT_EQ(p.element.Py, 100);
    const QColor mid = p.At(120, 100);
    EXPECT_GT(mid.red(), 200);
    EXPECT_LT(mid.green(), 60);
    // A point outside the range breaks the line.
    p.MoveTo(5, 50);
    EXPECT_FALSE(p.element.LastPointValid);
    p.MoveTo(5, -5);   // first point after the break (150, 150): moves only
    // Pixel (150, 165) lies between (150, 150) and (150, 180), so it turns red only once that
    // segment is drawn.
    EXPECT_EQ(p.At(150, 165).red(), 255);
    EXPECT_EQ(p.At(150, 165).green(), 255);   // still background
    p.MoveTo(5, -8);   // (150, 180)
    EXPECT_EQ(p.At(150, 165).red(), 255);
    EXPECT_LT(p.At(150, 165).green(), 60);
}

TEST(PenPlotter, ResetAndRangeChangesClear)
{
    Plotter p;
    p.Set(inB, 5);
    p.Set(inPW, 2);
    p.Set(inDU, 5);
    p.MoveTo(-5, 5);
    p.MoveTo(5, 5);
    // The blue pen on the white picture lowers red along y = 5, which maps to row 50.
    auto drawn = [&] { return p.At(120, 50).red() < 100; };
    ASSERT_TRUE(drawn());
    p.Set(inRST, 5);   // rising: nothing
    p.Step();
    ASSERT_TRUE(drawn());
    p.Set(inRST, 0);   // falling: clear
    p.Step();
    EXPECT_FALSE(drawn());
    p.Set(inRST, 5);

    p.MoveTo(-5, 5);
    p.MoveTo(5, 5);
    ASSERT_TRUE(drawn());
    p.Set(inFAD, 0.02);   // fades slowly: a range change keeps the drawing
    // A step of only 0.001 in an offset already counts as a range change.
    p.Set(inOY, 0.001);
    p.Step();
    EXPECT_TRUE(drawn());
    p.Set(inFAD, 0);
    p.Set(inOY, 0.002);   // no fading: a range change clears
    p.Step();
    EXPECT_FALSE(drawn());
}

TEST(PenPlotter, FadeMovesPixelsTowardTheBackground)
{
    Plotter p;
    p.element.Picture.setPixelColor(33, 73, QColor(0, 0, 0));
    p.element.Fade = 128;
    p.sheet.TimerTickAll();
    // 0 + 255 x 128 / 255 = 128, within one step of rounding.
    EXPECT_NEAR(p.At(33, 73).red(), 128, 1);
    // With Fade 254, one tick takes a 128 pixel to about 128 + 127 * 254 / 255 ≈ 254.5.
    p.element.Fade = 254;
    p.sheet.TimerTickAll();
    EXPECT_GE(p.At(33, 73).red(), 254);
    // Fade 0 leaves pixels as they are.
    p.element.Fade = 0;
    p.element.Picture.setPixelColor(33, 73, QColor(0, 0, 0));
    p.sheet.TimerTickAll();
    EXPECT_EQ(p.At(33, 73).red(), 0);
}

TEST(PenPlotter, JpegAndBmpFilesReadBackWithTheirSize)
{
    QTemporaryDir dir;
    Plotter p;
    p.element.resize(240, 160);
    p.Set(inDU, 5);
    p.MoveTo(-5, -5);
    p.MoveTo(5, 5);
    for (int format : {0, 1}) {
        // Format 0 writes a file QImageReader reads as jpeg, and 1 one it reads as bmp. Both keep
        // the element's 240 x 160 size.
        p.element.ExportFormat = uint8_t(format);
        const std::string name = dir.filePath(format ? "p.BMP" : "p.JPG").toStdString();
        p.element.SaveToFile(name);
        QImageReader reader(QString::fromStdString(name));
        EXPECT_EQ(reader.format(), format ? "bmp" : "jpeg");
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(240, 160)) << name;
    }
    // Saving into a missing folder throws.
    EXPECT_THROW(p.element.SaveToFile(dir.filePath("missing/p.JPG").toStdString()), std::runtime_error);

    // "Save as..." of the pop-up menu writes the chosen file; a failure is a message.
    const std::string chosen = dir.filePath("menu.BMP").toStdString();
    // ChooseSaveFile supplies the path. With BMP export it receives the filter "Bitmap (*.BMP)".
    p.element.ChooseSaveFile = [&](const std::string& filter, const std::string&) {
        EXPECT_EQ(filter, "Bitmap (*.BMP)");
        return chosen;
    };
    // Menu item 3 saves. When the save fails, the failure shows as one message box instead of an
    // exception.
    p.element.MenuClick(3);
    EXPECT_EQ(QImage(QString::fromStdString(chosen)).size(), QSize(240, 160));
    p.element.ChooseSaveFile = [&](const std::string&, const std::string&) {
        return dir.filePath("missing/x.BMP").toStdString();
    };
    int boxes = 0;
    SetMessageBoxHandler([&](const MessageRequest&) { ++boxes; return IDOK; });
    p.element.MenuClick(3);
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 1);
}

TEST(PenPlotter, PrintoutCarriesThePicture)
{
    Plotter p;
    p.Set(inG, 5);
    p.Set(inPW, 6);
    p.Set(inDU, 5);
    p.MoveTo(-8, 0);
    p.MoveTo(8, 0);
    p.element.Headline = "Kopf";
    QImage page(800, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        TCanvas canvas(&painter);
        p.element.DrawTo(canvas, false, false, page.width(), page.height(), nullptr);
    }
    int green = 0;
    // Every second row and column is sampled, and strongly green pixels show the pen's line
    // reached the page.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const QColor c = page.pixelColor(x, y);
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_GT(green, 50);
}

TEST(PenPlotter, DataFolderNamesStayInTheFolder)
{
    SetUiLanguage(LangGerman);
    Locale().ShortDateFormat = "dd.MM.yyyy";
    Locale().LongTimeFormat = "HH:mm:ss";
    QTemporaryDir dir;
    // The program folder is the temporary folder, so Data lies under it. It is reset at the end of
    // the test.
    SetProgramFolder(dir.path().toStdString() + "/");
    QDir(dir.path()).mkdir("Data");
    const TDateTime t = EncodeDateTime(2026, 12, 11, 10, 15, 30);
    const struct {
        const char* hint;
        int format;
        const char* file;
    } rows[] = {
        {"Plot", 0, "Plot 11.12.2026 10_15_30.JPG"},
        {"Plot:1", 1, "Plot.1 11.12.2026 10_15_30.BMP"},
        {"../../etc/x", 0, "____etc_x 11.12.2026 10_15_30.JPG"},
        {"..\\up", 0, "__up 11.12.2026 10_15_30.JPG"},
    };
    // A colon in the hint turns into a point. Path parts such as "../" or "..\" do not survive, so
    // every name lands directly in Data.
    for (const auto& r : rows) {
        const std::string path = TStiftplotter::DataFolderFileName(r.hint, t, r.format);
        EXPECT_EQ(path, dir.path().toStdString() + "/Data/" + r.file);
    }
    // The hotkey writes there.
    Plotter p;
    p.element.SetHint("Bild");
    p.element.ExportFormat = 1;
    p.clock.SetNow(t);
    // Hotkey 2 saves into Data under the hint and the clock's current time.
    p.element.HotkeyDown(2);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Data/Bild 11.12.2026 10_15_30.BMP"));
    // A folder that cannot be written gives a message, not a crash.
    QDir(dir.path() + "/Data").removeRecursively();
    int boxes = 0;
    SetMessageBoxHandler([&](const MessageRequest&) { ++boxes; return IDOK; });
    // With Data removed, the save returns an empty path and shows exactly one message.
    EXPECT_EQ(p.element.SaveToDataFolder(), "");
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 1);
    SetProgramFolder("");
}

TEST(PenPlotter, StreamRoundTripAndLook)
{
    TStiftplotter e;
    e.resize(150, 120);
    e.UnitX = "mm";
    e.GridStyle = 2;
    e.ExportFormat = 1;
    e.Comments = {"a", "b"};
    e.Headline = "Kopf";
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    s.seek(0);
    TReader r(s);
    TStiftplotter copy;
    // Read with version 46. remaining() 0 shows that exactly what WriteData wrote was read, and
    // Picture takes the element's size.
    copy.ReadData(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(copy.size(), QSize(150, 120));
    EXPECT_EQ(copy.UnitX, "mm");
    EXPECT_EQ(copy.GridStyle, 2);
    EXPECT_EQ(copy.ExportFormat, 1);
    EXPECT_EQ(copy.Comments, e.Comments);
    EXPECT_EQ(copy.Headline, "Kopf");
    EXPECT_EQ(copy.Picture.size(), QSize(150, 120));

    Plotter p;
    p.Set(inG, 5);
    p.Set(inPW, 3);
    p.Set(inCRS, 5);
    p.Set(inDU, 5);
    // 41 points on a circle of radius 8 V. 8 V lies 80 pixels from the centre at 100, so (180,
    // 100) is on the green ring.
    for (int i = 0; i <= 40; ++i)
        p.MoveTo(8 * std::cos(i / 40.0 * 6.283), 8 * std::sin(i / 40.0 * 6.283));
    QImage img(p.element.size(), QImage::Format_RGB32);
    p.element.render(&img);
    // The image is kept in the build folder for viewing; no check reads it.
    img.save(QStringLiteral(VK_BINARY_DIR "/pen-plotter.png"));
    const QColor ring = img.pixelColor(100 + 80, 100);
    EXPECT_GT(ring.green(), 200);
    EXPECT_LT(ring.red(), 60);
    EXPECT_EQ(img.pixelColor(100, 100), QColor(0xC0, 0xC0, 0xC0));   // centre lines cross in the grid colour
}

} // namespace
