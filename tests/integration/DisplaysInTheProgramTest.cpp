// The display components in the running program: picked from the displays
// palette, placed on the sheet with their elements on the front panel, run
// unwired, and the panel rendered.
#include "EndToEndParts.h"

#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "app/RunDriver.h"
#include "core/ui/Bibo.h"
#include "panel/controls/FP_7Segment.h"
#include "panel/controls/FP_ASCII_Display.h"
#include "panel/controls/FP_COUNTER.h"
#include "panel/controls/FP_HEX_Display.h"
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_Zeigerinstrument.h"

#include <QImage>
#include <QScrollArea>

#include <numbers>

namespace vk {
namespace {

// Adds to the end-to-end fixture a way to pick a part from the shown palette with the mouse, as a
// user would.
class DisplaysInTheProgram : public e2e::EndToEnd {
protected:
    TPalettePanel& Palette() const { return *Main().P_Bibo; }
    TBibo& Bibo() const { return *Palette().Bibo; }

    // A linear search by class name over the palette's parts; it returns -1 when the shown
    // category does not offer the class.
    int PartIndex(std::string_view cls) const
    {
        for (size_t i = 0; i < Bibo().Parts.size(); ++i)
            if (Bibo().Parts[i]->ClassName() == cls)
                return int(i);
        return -1;
    }
    QPoint PartPixel(int i) const
    {
        // PartBottoms holds each part's lower edge in palette units, and part i spans from the
        // previous part's bottom, or 0 for the first part. For example, with bottoms 400 and 900,
        // part 1 is aimed at unit 650. The x offset is half the width plus 10 pixels.
        const int32_t bottom = Bibo().PartBottoms[size_t(i)];
        const int32_t top = i == 0 ? 0 : Bibo().PartBottoms[size_t(i - 1)];
        return QPoint(Bibo().width() / 2 + 10, Bibo().UnitsToPixels((top + bottom) / 2));
    }
    // Picks a part with the mouse and places it with a click at `where`.
    TIOBauteil* Place(std::string_view cls, TPoint where)
    {
        const int i = PartIndex(cls);
        if (i < 0)
            return nullptr;
        // The palette scrolls, so the part is brought into view first; otherwise the press would
        // land on a different part or outside the palette.
        Palette().SB_Bibliothek->ensureVisible(PartPixel(i).x(), PartPixel(i).y());
        QTest::mousePress(&Bibo(), Qt::LeftButton, {}, PartPixel(i));
        QTest::mouseRelease(&Bibo(), Qt::LeftButton, {}, PartPixel(i));
        // A press on a part switches the sheet view into place mode; any other mode means nothing
        // was picked.
        if (View().ToolMode() != TSheetView::tmPlace)
            return nullptr;
        // The pointer is moved before the click, so the placement follows it to the target point.
        Move(At(where));
        Click(At(where));
        auto& objects = Main().RootSheet().Objects;
        // The newest component is the one just placed; if the newest one is of another class, the
        // placement failed and null is returned.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (auto* c = dynamic_cast<TIOBauteil*>(it->get()))
                return c->ClassName() == cls ? c : nullptr;
        return nullptr;
    }
};

TEST_F(DisplaysInTheProgram, PlacedFromThePaletteAndRunUnwired)
{
    Launch({});
    Main().resize(1400, 900);
    QTest::qWait(20);
    ASSERT_EQ(Palette().ShownCategory(), kStartCategory) << "the displays";
    const char* const classes[] = {"TBTZeiger", "TBTLedBar",    "TBTLeuchtbalken", "TBTCounter",
                                   "TBT7Segment", "TBTHexDisplay", "TBTASCII_Display"};
    // The seven parts sit 1200 units apart on one row, and the shown area reaches 600 units beyond
    // the last one.
    const TPoint first{1000, 1000}, last{1000 + 6 * 1200, 1000};
    ShowPoints({first, TPoint{last.x + 600, last.y + 600}});
    std::map<std::string, TIOBauteil*> placed;
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(classes[n]);
        TIOBauteil* c = Place(classes[n], TPoint{first.x + n * 1200, first.y});
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->FrontElement, nullptr) << "its element is on the panel";
        EXPECT_EQ(c->FrontElement->ClassName(), c->FrontElementClass);
        placed[classes[n]] = c;
    }
    auto* meter = dynamic_cast<TMeter*>(placed["TBTZeiger"]->FrontElement);
    auto* ledBar = dynamic_cast<TLEDBAR*>(placed["TBTLedBar"]->FrontElement);
    auto* counter = dynamic_cast<TCounter*>(placed["TBTCounter"]->FrontElement);
    auto* seg = dynamic_cast<T7Segment*>(placed["TBT7Segment"]->FrontElement);
    auto* hex = dynamic_cast<THexDisplay*>(placed["TBTHexDisplay"]->FrontElement);
    ASSERT_TRUE(meter && ledBar && counter && seg && hex);
    // Any message that comes up during the start is answered OK, so the run is not held up by it.
    answer = IDOK;
    Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    // Side by side on the panel for the picture (a run unselects them).
    int x = 10;
    for (TFP_Element* e : {static_cast<TFP_Element*>(meter), placed["TBTLedBar"]->FrontElement,
                           placed["TBTLeuchtbalken"]->FrontElement, static_cast<TFP_Element*>(counter),
                           static_cast<TFP_Element*>(seg), static_cast<TFP_Element*>(hex),
                           placed["TBTASCII_Display"]->FrontElement}) {
        // Each element is placed 10 pixels to the right of the previous one's right edge, all at
        // the same height.
        e->move(x, 10);
        x += e->width() + 10;
    }

    // Unwired logic inputs read high: an 8, an F, and a counter held by no reset.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seg->Painter->SegmentPattern() == 0x7F; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hex->ShownChar() == 'F'; }, 3000));
    EXPECT_NEAR(meter->Movement->TargetAngle, 5 * std::numbers::pi / 4, 1e-12) << "an open input reads 0";
    EXPECT_EQ(ledBar->LEDProzent(), 0);
    QImage panel(Panel().size(), QImage::Format_RGB32);
    Panel().render(&panel);
    panel.save(QStringLiteral(VK_BINARY_DIR "/program-panel-displays.png"));
    // The lit 8 of the digit shows in the picture.
    const QPoint segAt = seg->mapTo(&Panel(), QPoint(seg->width() / 2, 4));
    EXPECT_EQ(panel.pixelColor(segAt), TColorToQColor(seg->Painter->LightOnColor()));
    Main().Run()->StopRun();
    EXPECT_FALSE(Program().Running);
    // Stopping the run clears the display's state: the segment pattern returns to 0, and the hex
    // display shows '0'.
    EXPECT_EQ(seg->Painter->SegmentPattern(), 0) << "dark after the run";
    EXPECT_EQ(hex->ShownChar(), '0');
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

} // namespace
} // namespace vk
