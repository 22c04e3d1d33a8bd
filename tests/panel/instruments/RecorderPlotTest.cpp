// The recorder plot as a widget: ranges, zoom, axis drags, inscriptions,
// and its printout drawn into images and a PDF file.
#include "core/ui/DialogHooks.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Kommentar.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Kurve.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Canvas.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QMouseEvent>

#include <memory>

using namespace vk;

namespace {

// A snapshot of both scales' ends, in the high, low order that SetRange takes its arguments.
struct Ranges {
    double yh, yl, xh, xl;
};

Ranges scaleRanges(const TGraf& g)
{
    return {g.YScale->YHigh, g.YScale->YLow, g.XScale->XHigh, g.XScale->XLow};
}

// Mouse input as the widgets receive it.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b = Qt::LeftButton,
           Qt::KeyboardModifiers mods = {})
{
    // Qt reports no held buttons on a release and no triggering button on a move, so the widgets
    // see the state a real mouse gives.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : b,
                  held, mods);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint p) { mouse(w, QEvent::MouseButtonPress, p); }
void move(QWidget* w, QPoint p) { mouse(w, QEvent::MouseMove, p); }
void release(QWidget* w, QPoint p) { mouse(w, QEvent::MouseButtonRelease, p); }
// Only one move lies between press and release, so the widget sees just the end point of the drag.
void drag(QWidget* w, QPoint a, QPoint b)
{
    press(w, a);
    move(w, b);
    release(w, b);
}
// Spins the event loop rather than sleeping, so timers owned by the widgets can fire in the
// meantime.
void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class RecorderPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own 430 by 300 plot; PrinterScale's narrow-page case depends on that
        // width.
        g = std::make_unique<TGraf>();
        g->resize(430, 300);
        g->SetFrameWidth(0);   // lays the parts out
    }
    void TearDown() override { DialogHooks().RunModal = nullptr; }
    std::unique_ptr<TGraf> g;
};

} // namespace

// SetRange takes y high, y low, x high, x low, and fires OnZoomChanged once for each range it
// accepts.
TEST_F(RecorderPlot, SetRangeClampsOrdersWidensAndRefuses)
{
    int fired = 0;
    g->OnZoomChanged = [&] { ++fired; };
    TKurve* k = g->AddCurve();

    g->SetRange(10, 0, 5, -5);
    EXPECT_EQ(fired, 1);
    const Ranges before = scaleRanges(*g);

    // A degenerate range changes nothing and fires nothing.
    g->SetRange(5, 5, 10, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(scaleRanges(*g).yh, before.yh);

    // A narrow range widens: by 1/10000 of its low end on the scales and
    // curves, by 1/1000 on the raster.
    g->SetRange(1, 1.00001, 10, 0);
    EXPECT_EQ(fired, 2);
    // Only the high end moves: 1 + 1/10000 = 1.0001 on the scale and curve, 1 + 1/1000 = 1.001 on
    // the raster.
    EXPECT_DOUBLE_EQ(g->YScale->YLow, 1);
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, 1.0001);
    EXPECT_DOUBLE_EQ(k->YHigh, 1.0001);
    EXPECT_DOUBLE_EQ(double(g->Raster->YHigh), 1.001);

    // Swapped ends are ordered; the limits clamp.
    g->YUpperLimit = 100;
    // 500 lies above YUpperLimit 100 and is cut to it, while 50 is kept as the low end.
    g->SetRange(500, 50, 10, 0);
    EXPECT_DOUBLE_EQ(g->YScale->YLow, 50);
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, 100);
    EXPECT_DOUBLE_EQ(g->XScale->XLow, 0);
    EXPECT_DOUBLE_EQ(g->XScale->XHigh, 10);
    // A range wider than 1e15 is refused.
    g->SetRange(1e18, -1e18, 10, 0);
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, 100);
}

TEST_F(RecorderPlot, ZoomButtonsAndAxisDragLocks)
{
    g->SetRange(10, -10, 10, 0);
    // Zooming in halves the span about its centre, so -10 .. 10 becomes -5 .. 5. Zooming out
    // multiplies the span by 1.5, giving 7.5 as the high end. The x range 0 .. 10 becomes 2.5 ..
    // 7.5.
    g->ZoomYIn();
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, 5);
    EXPECT_DOUBLE_EQ(g->YScale->YLow, -5);
    g->ZoomYOut();
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, 7.5);
    g->ZoomXIn();
    EXPECT_DOUBLE_EQ(g->XScale->XLow, 2.5);
    EXPECT_DOUBLE_EQ(g->XScale->XHigh, 7.5);

    // While the owner records, the x axis cannot be dragged; the y axis can
    // unless auto zoom is on.
    g->SetRange(10, -10, 10, 0);
    g->AxesLocked = true;
    drag(g->XScale, {100, 5}, {150, 5});
    EXPECT_DOUBLE_EQ(g->XScale->XLow, 0);
    drag(g->YScale, {5, 50}, {5, 50 + g->Raster->height() / 2});
    // The span is 20, so a drag of half the raster height shifts the values by 10, and YHigh goes
    // from 10 to 20.
    EXPECT_NEAR(g->YScale->YHigh, 20, 0.2);   // the values follow the mouse down by half the range
    g->AutoZoom = true;
    const double yh = g->YScale->YHigh;
    drag(g->YScale, {5, 50}, {5, 120});
    // With AutoZoom on as well, a locked y axis ignores the drag.
    EXPECT_DOUBLE_EQ(g->YScale->YHigh, yh);

    // Unlocked, an x drag moves the range against the mouse.
    g->AxesLocked = false;
    g->SetRange(10, -10, 10, 0);
    const int w = g->Raster->width();
    drag(g->XScale, {w / 2, 5}, {w / 2 + w / 10, 5});
    // Dragging right by a tenth of the raster width moves the range left by a tenth of its span of
    // 10, so XLow goes from 0 to about -1.
    EXPECT_NEAR(g->XScale->XLow, -1, 0.01);
}

TEST_F(RecorderPlot, RubberBandZoomsOnlyWhenAllowed)
{
    g->show();
    g->SetRange(10, 0, 10, 0);
    TRaster* r = g->Raster;
    // The band runs from value (2, 8) to (6, 4), turned into pixels by the raster itself, so the
    // expected zoom is that value box within pixel rounding.
    auto band = [&] { drag(r, {r->ValueToX(2), r->ValueToY(8)}, {r->ValueToX(6), r->ValueToY(4)}); };
    r->ReadOnly = true;
    band();
    EXPECT_DOUBLE_EQ(g->XScale->XLow, 0);
    r->ReadOnly = false;
    r->ZoomLock = true;
    band();
    EXPECT_DOUBLE_EQ(g->XScale->XLow, 0);
    r->ZoomLock = false;
    band();
    EXPECT_NEAR(g->XScale->XLow, 2, 0.1);
    EXPECT_NEAR(g->XScale->XHigh, 6, 0.1);
    EXPECT_NEAR(g->YScale->YLow, 4, 0.1);
    EXPECT_NEAR(g->YScale->YHigh, 8, 0.1);
    // A plain click is a degenerate range: nothing changes.
    const double lo = g->XScale->XLow;
    press(r, {20, 20});
    release(r, {20, 20});
    EXPECT_DOUBLE_EQ(g->XScale->XLow, lo);
    // The read-out follows the mouse.
    std::string shown;
    // OnReadout fires on a mouse move, and in the default mode the x read-out begins with "t = ".
    r->OnReadout = [&] { shown = r->XReadout + " | " + r->YReadout; };
    move(r, {r->ValueToX(3), r->ValueToY(5)});
    EXPECT_EQ(shown.substr(0, 4), "t = ");
    EXPECT_NE(shown.find("y = "), std::string::npos);
}

TEST_F(RecorderPlot, InscriptionsAreEditedAndFreedOneTickLater)
{
    g->SetRange(10, 0, 10, 0);
    g->SetTimeMode(tmNone);
    TRaster* r = g->Raster;
    // AddInscription takes pixel coordinates and starts the text with the point's values.
    TKommentar* k = r->AddInscription(r->ValueToX(5), r->ValueToY(5));
    ASSERT_EQ(r->Inscriptions.size(), 1u);
    EXPECT_EQ(k->Text().substr(0, 2), "x=");
    EXPECT_NE(k->Text().find(" ; y="), std::string::npos);
    EXPECT_NEAR(double(k->PointX), 5, 0.1);

    // OK takes the dialog's text and point; a field without a number keeps
    // the dialog open and changes nothing.
    int calls = 0;
    // The first call enters a non-number and then the comma decimal 7,5, which PointX later shows
    // as 7.5. The second call asks for deletion.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TKommentarDlg&>(d);
        ++calls;
        if (calls == 1) {
            dlg.xEdit->setText("abc");
            dlg.Button1->click();
            EXPECT_FALSE(dlg.result() == 1);
            dlg.xEdit->setText("7,5");
            dlg.KommentarEdit->setText("Peak");
            dlg.Button1->click();
            return dlg.result();
        }
        dlg.BitBtn1->click();   // delete
        return dlg.result();
    };
    k->EditInscription();
    EXPECT_EQ(k->Text(), "Peak");
    EXPECT_DOUBLE_EQ(double(k->PointX), 7.5);

    // Delete: marked now, freed by the timer.
    k->EditInscription();
    EXPECT_TRUE(k->MarkedForDeletion);
    // The marked inscription stays in the list until the raster's timer removes it; the timer then
    // stops.
    EXPECT_EQ(r->Inscriptions.size(), 1u);
    EXPECT_TRUE(r->DeletionTimer()->isActive());
    // 150 ms is expected to cover the deletion timer's interval.
    waitMs(150);
    EXPECT_TRUE(r->Inscriptions.empty());
    EXPECT_FALSE(r->DeletionTimer()->isActive());
}

TEST_F(RecorderPlot, DrawLastNeedsMorePointsThanSegments)
{
    TKurve* k = g->AddCurve();
    // Points holds pointers into this vector, so the vector must stay unchanged and alive while
    // the curve draws.
    std::vector<TPlotPoint> pts = {{0, 0}, {5, 5}, {10, 10}};
    for (const auto& p : pts)
        k->Points.push_back(&p);
    k->SetRange(10, 0, 10, 0);
    auto drawn = [&](int n) {
        QImage img(k->width(), k->height(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas c(&p);
            // Three points make two segments. Asking for the last three draws nothing, while one
            // draws less than two.
            k->DrawLast(c, n);
        }
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                red += img.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    };
    EXPECT_EQ(drawn(3), 0);
    EXPECT_GT(drawn(2), 0);
    EXPECT_LT(drawn(1), drawn(2));
}

namespace {

// Counts pixels that are neither white nor black, and non-white ones.
struct Census {
    int coloured = 0, dark = 0;
};
Census census(const QImage& img)
{
    Census c;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Any non-white pixel is dark, and one whose channels differ is also coloured, so
            // greys from antialiasing count only as dark.
            if (p == qRgb(255, 255, 255))
                continue;
            ++c.dark;
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                ++c.coloured;
        }
    return c;
}

} // namespace

TEST_F(RecorderPlot, BitmapShowsCurvesAndInscriptionsBlackAndWhiteHasNoColour)
{
    // A white plot background lets census skip the unpainted plot area.
    g->SetPlotColor(0xFFFFFF);
    g->SetRange(10, -10, 10, 0);
    TKurve* k = g->AddCurve();
    k->Color = 0x0000FF;
    std::vector<TPlotPoint> pts;
    // 101 points of a sine with amplitude 8, inside the y range -10 .. 10.
    for (int i = 0; i <= 100; ++i)
        pts.push_back({i / 10.0, 8 * std::sin(i / 10.0)});
    // The vector is complete before its addresses are taken, so no reallocation can leave the
    // curve with dangling pointers.
    for (const auto& p : pts)
        k->Points.push_back(&p);
    g->Headline = "Sine";
    g->Comments = {"first line"};
    TKommentar* ins = g->Raster->AddInscription(g->Raster->ValueToX(3), g->Raster->ValueToY(5));
    ins->SetText("here");

    const QImage colour = g->RenderBitmap();
    EXPECT_EQ(colour.size(), g->size());
    EXPECT_GT(census(colour).coloured, 50);
    // Stored once for a look by eye when this test is run by hand.
    if (const char* out = std::getenv("VK_PLOT_IMAGE"))
        colour.save(out);

    QImage bw(g->size(), QImage::Format_RGB32);
    bw.fill(Qt::white);
    {
        QPainter p(&bw);
        TCanvas c(&p);
        g->DrawTo(c, TDrawTarget::Bitmap, bw.width(), bw.height(), true, true);
    }
    // Antialiasing may grey an edge, but nothing is coloured or filled.
    EXPECT_EQ(census(bw).coloured, 0);
    EXPECT_GT(census(bw).dark, 50);
}

TEST_F(RecorderPlot, InscriptionOnTheRangeBorderIsNotPrinted)
{
    g->SetPlotColor(0xFFFFFF);
    g->SetRange(10, 0, 10, 0);
    TKommentar* k = g->Raster->AddInscription(10, 10);
    k->SetText("XXXXXXXXXXXX");
    auto inked = [&] {
        const QImage img = g->RenderBitmap();
        return census(img).dark;
    };
    // The same text first at the centre, then on the right border, so only its position differs
    // between the two counts.
    k->PointX = 5;
    k->PointY = 5;
    const int inside = inked();
    k->PointX = 10;   // on the border: screen yes, printout no
    const int border = inked();
    EXPECT_GT(inside, border + 20);
}

TEST_F(RecorderPlot, PrinterScaleAndZoomFactor)
{
    // The expected values fit 10 ^ ((100 − pos) / 100): 0 gives 10, 200 gives 0.1, and 120 gives
    // 10 ^ −0.2 ≈ 0.631.
    EXPECT_DOUBLE_EQ(TGraf::ZoomFactorOf(100), 1.0);
    EXPECT_DOUBLE_EQ(TGraf::ZoomFactorOf(0), 10.0);
    EXPECT_DOUBLE_EQ(TGraf::ZoomFactorOf(200), 0.1);
    EXPECT_NEAR(TGraf::ZoomFactorOf(120), 0.631, 0.001);

    g->PrintZoom = 1;
    const int fh = g->YUnitLabel->font().pixelSize();
    // A page relatively wider than the plot: height decides, with the text lines.
    const double s0 = g->PrinterScale(4000, 1000);
    // With no comments, the plot height plus one line of the unit label's font height must fit the
    // page height of 1000.
    EXPECT_DOUBLE_EQ(s0, 1000.0 / (fh + g->height()));
    g->Comments = {"a", "b", "c"};
    // Each comment line adds two thirds of the font height; in integer arithmetic, 3 · fh · 2 / 3
    // is exactly 2 · fh.
    EXPECT_DOUBLE_EQ(g->PrinterScale(4000, 1000), 1000.0 / (3 * fh * 2 / 3 + fh + g->height()));
    // A narrow page: the width decides.
    EXPECT_DOUBLE_EQ(g->PrinterScale(860, 4000), 2.0);
}

TEST_F(RecorderPlot, PrintsToTheSelectedPrinterOrTheDefault)
{
    test::TempDir dir;
    std::vector<int> asked;
    // The print hooks are global, so the previous ones are saved here and put back before the
    // checks.
    TPrintServices saved = PrintServices();
    PrintServices().PrinterNames = [] { return std::vector<std::string>{"A", "B"}; };
    PrintServices().MakePrinter = [&](int index) {
        asked.push_back(index);
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(dir.file("plot.pdf")));
        return p;
    };
    g->PrinterIndex = 1;
    g->Print();
    g->PrinterIndex = 2;    // beyond the installed printers
    g->Print();
    g->PrinterIndex = -7;   // damaged
    g->Print();
    PrintServices() = saved;
    // Index 1 names printer B and is passed on. Index 2 lies past the two names and -7 is
    // negative, so both fall back to -1.
    EXPECT_EQ(asked, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(test::TempDir::read(dir.file("plot.pdf")).substr(0, 4), "%PDF");
}

TEST_F(RecorderPlot, PreviewStoresOnOkAndPrintKeepsOnCancel)
{
    test::TempDir dir;
    TPrintServices saved = PrintServices();
    int printed = 0;
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().MakePrinter = [&](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        // Each printer made writes to its own numbered file, so the counter tells how many
        // printers were made and which file a print would fill.
        p->setOutputFileName(QString::fromStdString(dir.file("p" + std::to_string(printed++) + ".pdf")));
        return p;
    };
    g->Headline = "old";
    g->ZoomScrollerPos = 100;
    struct Answer {
        int result;
        bool dragged;
    };
    Answer answer{2, false};
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TPreviewDlg&>(d);
        dlg.resize(600, 500);
        dlg.FormResize();
        EXPECT_EQ(dlg.CB_Mitte->isChecked(), g->CenterOnPage);
        dlg.TextDlg->HeadlineEdit->setText(QString(50, 'H'));   // at most 40 are taken
        dlg.ZoomScroller->setValue(120);
        if (answer.dragged) {
            dlg.PaintBoxMouseDown({10, 10});
            dlg.PaintBoxMouseMove({40, 30});
            dlg.PaintBoxMouseUp({40, 30});
            EXPECT_FALSE(dlg.CB_Mitte->isChecked());
        }
        // Draw once as the paint box would.
        QImage img(dlg.pvPaintBox->size(), QImage::Format_RGB32);
        QPainter p(&img);
        TCanvas c(&p);
        dlg.OnPaintPreview(c);
        if (dlg.OnTextChange)
            dlg.OnTextChange();
        return answer.result;
    };
    g->ShowPrintPreview();
    // Cancel keeps the headline, zoom position and print zoom, even though the headline edit and
    // the zoom scroller were changed.
    EXPECT_EQ(g->Headline, "old");
    EXPECT_EQ(g->ZoomScrollerPos, 100);
    EXPECT_DOUBLE_EQ(g->PrintZoom, 1.0);
    EXPECT_EQ(printed, 1);   // the printer was made for the preview, nothing printed

    answer = {1, true};
    g->ShowPrintPreview();
    // OK stores the headline cut to the edit's 40 characters, the scroller position, and the
    // drag's (30, 20) as offsets, with centering off.
    EXPECT_EQ(g->Headline, std::string(40, 'H'));
    EXPECT_EQ(g->ZoomScrollerPos, 120);
    EXPECT_FALSE(g->CenterOnPage);
    EXPECT_EQ(g->PreviewOffsetX, 30);
    EXPECT_EQ(g->PreviewOffsetY, 20);
    // OK prints nothing: the second preview's printer, numbered 1, was made but never wrote its
    // file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("p1.pdf"))));

    answer = {TPreviewDlg::mrPrint, false};
    g->ShowPrintPreview();
    // Printing makes one more printer after the preview's own, so the third preview's print lands
    // in the file numbered 3.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("p3.pdf"))));
    PrintServices() = saved;
}
