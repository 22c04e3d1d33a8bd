// The sheet editor view driven by synthetic mouse and key events, offscreen.
#include "core/SheetTestParts.h"

#include "core/SheetUi.h"
#include "core/ui/SheetView.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BT_Textlabel.h"
#include "core/ui/DialogHooks.h"
#include "core/BtPin.h"
#include "core/Makro.h"
#include "core/Globals.h"
#include "core/Segment.h"
#include "platform/Filer.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vk;
using namespace vktest;

namespace {

// Shows an 800×600 view on a single sheet. The view is declared after the sheet and reset first in
// TearDown, so it never outlives the sheet it shows.
class SheetViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the classes that Add<> and the paste tests create.
        RegisterTestClasses();
        RegisterComponentClasses();
        view = std::make_unique<TSheetView>(&sheet);
        view->resize(800, 600);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        // Restores the hint setting that HintOfTheComponentUnderTheMouse switches off.
        Program().ComponentHints = true;
    }

    QWidget* vp() const { return view->viewport(); }
    // Converts sheet units to viewport pixels with the view's current zoom and scroll. A distance
    // in pixels is px(d) − px(0, 0).
    QPoint px(TPoint p) const { return view->SheetToScreen(p); }
    QPoint px(const TBauteilPin& pin) const { return px(TPoint{pin.X, pin.Y}); }
    QPoint centre(const TIOBauteil& c) const
    {
        // Integer midpoint of the component's body, used as a click point that hits the body and
        // not a pin.
        return px(TPoint{(c.Body.left + c.Body.right) / 2, (c.Body.top + c.Body.bottom) / 2});
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sets the buttons reported as held: none on a release, the ones from the last press on a
        // move, and the event's own button on a press or double-click. This makes moves between a
        // press and its release arrive as a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove       ? heldButtons
                                                                        : Qt::MouseButtons(button);
        // Sends the viewport-local point and its global equivalent, as a real window system would.
        QMouseEvent e(type, QPointF(pos), vp()->mapToGlobal(QPointF(pos)), button, held, mods);
        QApplication::sendEvent(vp(), &e);
        // Remembered so that the next move reports the same buttons.
        heldButtons = held;
    }
    void press(QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pos, b, m);
    }
    void release(QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonRelease, pos, b, m);
    }
    void move(QPoint pos, Qt::KeyboardModifiers m = Qt::NoModifier) { mouse(QEvent::MouseMove, pos, Qt::NoButton, m); }
    void click(QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(pos, b, m);
        release(pos, b, m);
    }
    // A drag in a few steps, as a hand would make it.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(from, Qt::LeftButton, m);
        for (int k = 1; k <= 4; ++k)
            move(from + (to - from) * k / 4, m);
        release(to, Qt::LeftButton, m);
    }

    TPlatine sheet;
    std::unique_ptr<TSheetView> view;
    Qt::MouseButtons heldButtons;
};

// Returns the Number of each test gate, in the order All<> yields them.
std::vector<int32_t> numbersOf(const TPlatine& sheet)
{
    std::vector<int32_t> out;
    for (TTestGate* g : All<TTestGate>(sheet))
        out.push_back(g->Number);
    return out;
}

} // namespace

TEST_F(SheetViewTest, WireDrawnFromAnOutputToAnInputJoinsTheNet)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);   // output at (340, 260)
    TTestLamp& b = Add<TTestLamp>(sheet, 600, 400);   // input at (560, 440)
    QSignalSpy modes(view.get(), &TSheetView::ToolModeChanged);

    // A press on the output's wiring point switches to wire drawing and starts there.
    press(px(a.Out(0)));
    release(px(a.Out(0)));
    EXPECT_EQ(view->ToolMode(), TSheetView::tmWire);
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).toInt(), TSheetView::tmWire);

    // The piece ends orthogonally: the mouse is a bit below the corner.
    move(px(TPoint{500, 275}));
    // The click at y 268 ends the piece horizontally at y 260, the output's height, as the first
    // expected wire shows.
    click(px(TPoint{560, 268}));
    click(px(b.In(0)));
    click(px(b.In(0)), Qt::RightButton);   // ends this wire, stays in wire mode
    EXPECT_EQ(view->ToolMode(), TSheetView::tmWire);
    EXPECT_FALSE(view->IsDragging());
    click(px(TPoint{900, 900}), Qt::RightButton);   // no wire in progress: back to select
    EXPECT_EQ(view->ToolMode(), TSheetView::tmSelect);
    EXPECT_EQ(modes.count(), 2);

    std::vector<TSegment*> wires;
    // Skips the stubs that belong to the pins, leaving only the two drawn pieces.
    for (TSegment* s : All<TSegment>(sheet))
        if (!s->IsStub())
            wires.push_back(s);
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[0]->Start(), (TPoint{340, 260}));
    EXPECT_EQ(wires[0]->End(), (TPoint{560, 260}));
    EXPECT_EQ(wires[1]->Start(), (TPoint{560, 260}));
    EXPECT_EQ(wires[1]->End(), (TPoint{560, 440}));

    // Resolves the nets, after which the lamp's input is driven by the gate's output.
    sheet.PrepareSimulation();
    EXPECT_EQ(b.In(0).Driver, &a.Out(0));
    EXPECT_TRUE(b.In(0).Connected);
}

TEST_F(SheetViewTest, MovedComponentKeepsItsWireThroughTheRubberBandLine)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);   // output at (340, 260)
    TTestLamp& b = Add<TTestLamp>(sheet, 600, 220);   // input at (560, 260)
    sheet.AddWire({340, 260}, {560, 260});

    const QPoint from = centre(b);
    // The press selects b and sets up one rubber band for the wire that ends at its input.
    press(from);
    EXPECT_TRUE(b.GetSelected());
    ASSERT_EQ(view->RubberBands().size(), 1u);
    move(from + QPoint(0, 20));
    // Moves down by the pixel length of 200 sheet units, whatever the current zoom.
    move(from + px(TPoint{0, 200}) - px(TPoint{0, 0}));
    // During the drag one red line runs from the joint to the moved input.
    ASSERT_EQ(view->RubberBands().size(), 1u);
    const TGummibandPoint g = view->RubberBands()[0];
    EXPECT_EQ((TPoint{g.StartX, g.StartY}), (TPoint{560, 260}));
    EXPECT_EQ((TPoint{g.EndX, g.EndY}), (TPoint{560, 460}));
    const QImage shot = vp()->grab().toImage();
    // (560, 360) is halfway along the band from (560, 260) to (560, 460), so the band must be
    // drawn in red there.
    EXPECT_EQ(QColor(shot.pixel(px(TPoint{560, 360}))), QColor(Qt::red));
    release(from + px(TPoint{0, 200}) - px(TPoint{0, 0}));

    // Y goes from 220 to 420 and the input from 260 to 460, so the wire end followed the drag
    // exactly.
    EXPECT_EQ(b.Y, 420);
    EXPECT_EQ(b.In(0).Y, 460);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(view->RubberBands().empty());
    sheet.PrepareSimulation();
    EXPECT_EQ(b.In(0).Driver, &a.Out(0));
}

TEST_F(SheetViewTest, DiagonalMoveLeavesTheWireBehind)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    TTestLamp& b = Add<TTestLamp>(sheet, 600, 220);
    sheet.AddWire({340, 260}, {560, 260});
    // Drags 200 units right and 200 units down at once. The wire, still at y 260, no longer meets
    // the input.
    drag(centre(b), centre(b) + px(TPoint{200, 200}) - px(TPoint{0, 0}));
    EXPECT_EQ(b.X, 800);
    sheet.PrepareSimulation();
    EXPECT_EQ(b.In(0).Driver, nullptr);
    EXPECT_EQ(a.Out(0).Connected, true);   // the wire still ends at the output
}

TEST_F(SheetViewTest, MoveStopsAtTheSheetBorder)
{
    TTestLamp& b = Add<TTestLamp>(sheet, 100, 100);   // bounds reach x = 32
    // A drag of 200 units to the left leaves X at 100, as the next check shows.
    drag(centre(b), centre(b) - (px(TPoint{200, 0}) - px(TPoint{0, 0})));
    EXPECT_EQ(b.X, 100);
    drag(centre(b), centre(b) - (px(TPoint{60, 0}) - px(TPoint{0, 0})));
    // The bounds start at X − 68, so they reach 12 at X = 80, and would reach −8 one 20-unit step
    // further left.
    EXPECT_EQ(b.X, 80);   // 20 to the left; the next step would cross x = 0
}

TEST_F(SheetViewTest, RubberBandSelectsWhatItTouches)
{
    struct Case {
        const char* name;
        TPoint from, to;
        Qt::KeyboardModifiers mods;
        std::vector<bool> selected;
    };
    // Gates at x 200, 600, 1000 (bounds 132..348, 532..748, 932..1148), y 200..320.
    const Case cases[] = {
        {"first two", {100, 100}, {700, 400}, Qt::NoModifier, {true, true, false}},
        {"touching the edge of the third", {700, 100}, {940, 150 + 60}, Qt::NoModifier, {false, true, true}},
        {"empty", {100, 600}, {1200, 800}, Qt::NoModifier, {false, false, false}},
        // From the centre: the band also reaches back to x 400 - 300 = 100.
        {"from centre", {400, 260}, {700, 280}, Qt::ControlModifier, {true, true, false}},
        // Square: the flat band grows down the diagonal to y 150 + 600 over the first two.
        {"flat", {100, 150}, {700, 160}, Qt::NoModifier, {false, false, false}},
        {"square", {100, 150}, {700, 160}, Qt::ShiftModifier, {true, true, false}},
    };
    std::vector<TTestGate*> gates{&Add<TTestGate>(sheet, 200, 200), &Add<TTestGate>(sheet, 600, 200),
                                  &Add<TTestGate>(sheet, 1000, 200)};
    for (const Case& c : cases) {
        // Each case starts from an empty selection, and its name appears in any failure.
        SCOPED_TRACE(c.name);
        sheet.SelectAll(false);
        press(px(c.from));
        // A press on empty sheet starts a band rather than selecting anything.
        EXPECT_TRUE(view->RubberBandActive());
        // The modifiers come with the moves: Ctrl grows the band from its centre and Shift makes
        // it square.
        move(px(TPoint{(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2}), c.mods);
        move(px(c.to), c.mods);
        release(px(c.to));
        EXPECT_FALSE(view->RubberBandActive());
        for (size_t i = 0; i < gates.size(); ++i)
            EXPECT_EQ(gates[i]->GetSelected(), c.selected[i]) << i;
    }
}

TEST_F(SheetViewTest, ClickAndShiftClickSelection)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    TTestGate& b = Add<TTestGate>(sheet, 600, 200);
    QSignalSpy changed(view.get(), &TSheetView::SelectionChanged);
    // A plain click replaces the selection, while Shift toggles one object without touching the
    // rest.
    click(centre(a));
    EXPECT_TRUE(a.GetSelected());
    click(centre(b));
    EXPECT_FALSE(a.GetSelected());
    EXPECT_TRUE(b.GetSelected());
    click(centre(a), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(a.GetSelected());
    EXPECT_TRUE(b.GetSelected());
    click(centre(b), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(b.GetSelected());
    // At least one SelectionChanged for each of the four clicks.
    EXPECT_GE(changed.count(), 4);
    // A click on empty sheet clears the whole selection.
    click(px(TPoint{2000, 2000}));
    EXPECT_FALSE(a.GetSelected());
}

TEST_F(SheetViewTest, ShiftClickOnOverlappingObjectsTogglesBoth)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    TTestGate& b = Add<TTestGate>(sheet, 240, 220);
    // (290, 280) lies inside both gates' bounds: a spans 132..348 × 200..320 and b spans 172..388
    // × 220..340.
    click(px(TPoint{290, 280}), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(a.GetSelected());
    EXPECT_TRUE(b.GetSelected());
}

TEST_F(SheetViewTest, DeleteKeyRemovesTheSelectionAndNumbersCloseUp)
{
    Add<TTestGate>(sheet, 200, 200);
    TTestGate& second = Add<TTestGate>(sheet, 600, 200);
    Add<TTestGate>(sheet, 1000, 200);
    ASSERT_EQ(numbersOf(sheet), (std::vector<int32_t>{1, 2, 3}));
    click(centre(second));
    QTest::keyClick(view.get(), Qt::Key_Delete);
    // Numbering stays gapless: the third gate takes number 2.
    EXPECT_EQ(numbersOf(sheet), (std::vector<int32_t>{1, 2}));
    // The gate at index 1 is the former third one, at X 1000.
    EXPECT_EQ(All<TTestGate>(sheet)[1]->X, 1000);
    // The stubs went with it.
    EXPECT_EQ(All<TSegment>(sheet).size(), 6u);
}

TEST_F(SheetViewTest, ClickOnAPinRootInvertsThePin)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);   // input 0 root at (200, 240)
    // A click on the pin root toggles the pin's inversion and leaves the tool mode as it is.
    click(px(TPoint{200, 240}));
    EXPECT_TRUE(a.In(0).Inverted);
    EXPECT_FALSE(a.In(1).Inverted);
    EXPECT_EQ(view->ToolMode(), TSheetView::tmSelect);
    click(px(TPoint{200, 240}));
    EXPECT_FALSE(a.In(0).Inverted);
    // The output's root is on the right edge.
    click(px(TPoint{300, 260}));
    EXPECT_TRUE(a.Out(0).Inverted);
}

TEST_F(SheetViewTest, PinRootClickAndCursorOnlyOnThePinsSideOfTheEdge)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);   // input 0 root at (200, 240), output root at (300, 260)
    // Runs at the default zoom and at a lower and a higher one, so the side test does not depend
    // on pixel size.
    for (const double zoom : {5.0, 2.0, 12.0}) {
        SCOPED_TRACE(zoom);
        view->ApplyZoom(zoom);
        const QPoint in = px(TPoint{200, 240});
        const QPoint out = px(TPoint{300, 260});
        move(in);
        // The cursor shown on the root itself is the reference for the invert cursor.
        const QCursor invertCursor = vp()->cursor();
        ASSERT_EQ(invertCursor.shape(), Qt::BitmapCursor);
        struct Case {
            QPoint at;
            TBauteilPin& pin;
            bool inverts;
        };
        const Case cases[] = {
            {in, a.In(0), true},
            {in + QPoint(-3, 2), a.In(0), true},
            {in + QPoint(2, 0), a.In(0), false},    // just inside the body
            {in + QPoint(3, -1), a.In(0), false},
            {out, a.Out(0), true},
            {out + QPoint(3, -2), a.Out(0), true},
            {out + QPoint(-2, 0), a.Out(0), false},
            {out + QPoint(-3, 1), a.Out(0), false},
        };
        for (const Case& c : cases) {
            // The trace gives the offset from the body's left edge in pixels.
            SCOPED_TRACE(testing::Message() << c.at.x() - px(TPoint{200, 0}).x() << "," << c.at.y());
            sheet.SelectAll(false);
            // Resets the pin so each case shows whether its own click inverted it.
            c.pin.Inverted = false;
            move(c.at);
            const QCursor shown = vp()->cursor();
            // Two bitmap cursors are compared by their pixmap's cache key. Only the invert cursor
            // matches that key.
            EXPECT_EQ(shown.shape() == Qt::BitmapCursor && shown.pixmap().cacheKey() == invertCursor.pixmap().cacheKey(),
                      c.inverts);
            click(c.at);
            EXPECT_EQ(c.pin.Inverted, c.inverts);
            // Even a click that inverts a pin selects the component, but without moving it.
            EXPECT_TRUE(a.GetSelected());   // the press also treats the component
            EXPECT_EQ(a.X, 200);
        }
    }
}

TEST_F(SheetViewTest, ZoomFactorsAndClamps)
{
    // At zoom 5 the scale is 80, and at 20 it is 320, so the scale is 16 × zoom. The sheet's pixel
    // size grows by the same factor of four, from 6299 to 25196.
    EXPECT_EQ(view->Zoom(), 5.0);
    EXPECT_EQ(view->Scale(), 80);
    EXPECT_EQ(view->SheetPixels(), 6299);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 6299 - vp()->width());

    const struct {
        double in, out;
    } clamps[] = {{25, 20}, {20, 20}, {0.1, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0.5}, {7.5, 7.5}};
    for (auto c : clamps) {
        view->ApplyZoom(c.in);
        EXPECT_EQ(view->Zoom(), c.out) << c.in;
    }
    view->ApplyZoom(20);
    EXPECT_EQ(view->Scale(), 320);
    EXPECT_EQ(view->SheetPixels(), 25196);

    // Zoom in by 1.4 at a point brings that point to the centre.
    view->ApplyZoom(5);
    view->SetScroll(2000, 2000);
    const QPoint at(300, 200);
    const TPoint target = view->ScreenToSheet(at);
    // ZoomInAt multiplies by 1.4 (5 → 7) and scrolls so the sheet point under `at` lands at the
    // view's centre, within 4 units.
    view->ZoomInAt(at);
    EXPECT_NEAR(view->Zoom(), 7.0, 1e-12);
    const TPoint mid = view->ScreenToSheet(QPoint(vp()->width() / 2, vp()->height() / 2));
    EXPECT_NEAR(mid.x, target.x, 4);
    EXPECT_NEAR(mid.y, target.y, 4);
    // Dividing by 1.4 gives back 5.
    view->ZoomOutAt(at);
    EXPECT_NEAR(view->Zoom(), 5.0, 1e-12);
    // The zoom buttons: by a factor about a sheet point.
    view->ZoomBy(2.0, {5000, 4000});
    EXPECT_NEAR(view->Zoom(), 10.0, 1e-12);
    const TPoint c = view->VisibleCentre();
    EXPECT_NEAR(c.x, 5000, 2);
    EXPECT_NEAR(c.y, 4000, 2);
}

TEST_F(SheetViewTest, WheelZoomsByOnePointOneExceptWhileDrawing)
{
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(400, 300), vp()->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp(), &e);
    };
    // One notch (delta 120) multiplies the zoom by 1.1, and one notch back divides by 1.1.
    wheel(120);
    EXPECT_NEAR(view->Zoom(), 5.5, 1e-12);
    wheel(-120);
    EXPECT_EQ(view->Zoom(), 5.0);   // exact from 5 in extended precision
    view->ApplyZoom(19.5);
    // 19.5 × 1.1 = 21.45, which is cut to 20.
    wheel(120);
    EXPECT_EQ(view->Zoom(), 20.0);
    wheel(-120);
    EXPECT_NEAR(view->Zoom(), 20.0 / 1.1, 1e-12);   // the limit cut the first step

    view->SetToolMode(TSheetView::tmWire);
    const double before = view->Zoom();
    wheel(120);
    // With the wire tool active, the wheel leaves the zoom unchanged.
    EXPECT_EQ(view->Zoom(), before);
}

TEST_F(SheetViewTest, ZoomToolRectangle)
{
    view->SetToolMode(TSheetView::tmZoom);
    view->SetScroll(1000, 1000);
    // Narrower than 5 pixels: zoom in by 1.4 at the release point.
    press(QPoint(100, 100));
    // The band is only 3 pixels wide, so it counts as a click and zooms 5 → 7.
    move(QPoint(103, 160));
    release(QPoint(103, 160));
    EXPECT_NEAR(view->Zoom(), 7.0, 1e-12);
    // A band a quarter of the view's width: four times the zoom, up to what the height allows.
    view->ApplyZoom(2.0);
    const QSize size = vp()->size();
    // A band a quarter of the view's width and height at zoom 2 gives about 2 × 4 = 8.
    drag(QPoint(100, 100), QPoint(100 + size.width() / 4, 100 + size.height() / 4));
    EXPECT_NEAR(view->Zoom(), 8.0, 0.2);
    // Right click zooms out.
    click(QPoint(200, 200), Qt::RightButton);
    // A right click divides by 1.4 and keeps the zoom tool active.
    EXPECT_NEAR(view->Zoom(), 8.0 / 1.4, 0.2);
    EXPECT_EQ(view->ToolMode(), TSheetView::tmZoom);
}

TEST_F(SheetViewTest, PastedObjectsFollowTheMouseUntilTheClick)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    sheet.SelectObject(&a, true);
    SetSheetUi(&TSheetView::Ui());   // as the program's composition does
    sheet.CopySelection();
    SetSheetUi(nullptr);
    QSignalSpy modes(view.get(), &TSheetView::ToolModeChanged);
    // Pasting selects only the copy and attaches it to the mouse in place mode, while the original
    // is deselected.
    sheet.PasteStream(*sheet.ClipboardStream, kCurrentVersion);
    EXPECT_EQ(view->ToolMode(), TSheetView::tmPlace);
    EXPECT_TRUE(view->IsDragging());
    ASSERT_EQ(All<TTestGate>(sheet).size(), 2u);
    TTestGate& copy = *All<TTestGate>(sheet)[1];
    EXPECT_TRUE(copy.GetSelected());
    EXPECT_FALSE(a.GetSelected());

    // The centre of the copy's bounds comes under the mouse, on the grid.
    const TRect b = copy.GetBounds();
    // Taken before any move, while the copy still lies where a is. The displacement is therefore
    // the mouse point minus this centre, within one 20-unit grid step.
    const TPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    move(px(TPoint{1000, 1000}));
    move(px(TPoint{1200, 1000}));
    click(px(TPoint{1200, 1000}));
    EXPECT_EQ(view->ToolMode(), TSheetView::tmSelect);
    EXPECT_FALSE(view->IsDragging());
    // The final position snaps to the 20-unit grid.
    EXPECT_EQ(copy.X % 20, 0);
    EXPECT_NEAR(copy.X - a.X, 1200 - c.x, 20);
    EXPECT_NEAR(copy.Y - a.Y, 1000 - c.y, 20);
    // The copy is numbered after the original.
    EXPECT_EQ(copy.Number, 2);
    ASSERT_GE(modes.count(), 2);
    EXPECT_EQ(modes.last().at(0).toInt(), TSheetView::tmSelect);

    // A right click while placing throws the pasted objects away.
    sheet.PasteStream(*sheet.ClipboardStream, kCurrentVersion);
    move(px(TPoint{1500, 1500}));
    click(px(TPoint{1500, 1500}), Qt::RightButton);
    EXPECT_EQ(All<TTestGate>(sheet).size(), 2u);
    EXPECT_EQ(view->ToolMode(), TSheetView::tmSelect);
}

TEST_F(SheetViewTest, TextToolPlacesALabelOnTheGrid)
{
    view->SetToolMode(TSheetView::tmText);
    const auto saved = DialogHooks().RunModal;
    // Dialogs are answered with 2 during the click, and the saved hook is restored right after.
    // The label is still placed, as the checks below show.
    DialogHooks().RunModal = [](QDialog&) { return 2; };
    click(px(TPoint{505, 311}));
    DialogHooks().RunModal = saved;
    auto labels = All<TText>(sheet);
    ASSERT_EQ(labels.size(), 1u);
    // The click at (505, 311) is snapped to the nearest grid point, (500, 320).
    EXPECT_EQ(labels[0]->X, 500);
    EXPECT_EQ(labels[0]->Y, 320);
    EXPECT_TRUE(labels[0]->GetSelected());
    EXPECT_EQ(view->ToolMode(), TSheetView::tmSelect);
}

TEST_F(SheetViewTest, HintOfTheComponentUnderTheMouse)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    QSignalSpy hints(view.get(), &TSheetView::HintText);
    // Entering the component emits its hint once.
    move(centre(a));
    ASSERT_EQ(hints.count(), 1);
    EXPECT_EQ(hints.at(0).at(0).toString().toStdString(), a.GetHintText());
    EXPECT_FALSE(a.GetHintText().empty());
    // Leaving it emits once more, with empty text.
    move(px(TPoint{3000, 3000}));
    ASSERT_EQ(hints.count(), 2);
    EXPECT_TRUE(hints.at(1).at(0).toString().isEmpty());
    Program().ComponentHints = false;
    // With ComponentHints off, ShowHintAt emits nothing.
    view->ShowHintAt(centre(a));
    EXPECT_EQ(hints.count(), 2);   // still hidden
}

TEST_F(SheetViewTest, CopyPutsPngAndSvgOfTheSelectionOnTheClipboard)
{
    TBTAnd& a = Add<TBTAnd>(sheet, 200, 200);
    Add<TBTAnd>(sheet, 600, 200);
    sheet.SelectObject(&a, true);
    // The PNG and SVG formats below are checked while the program's sheet UI is set for the copy.
    SetSheetUi(&TSheetView::Ui());   // as the program's composition does
    sheet.CopySelection();
    SetSheetUi(nullptr);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat("image/png"));
    ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(mime->data("image/png"), "PNG"));
    const TRect b = sheet.GetObjectsBounds(true);
    // 254 dpi is 0.1 mm per pixel, so each sheet unit takes 2 pixels, plus one pixel. The
    // resolution is 254 / 0.0254 = 10000 dots per metre.
    EXPECT_EQ(png.width(), b.width() * 2 + 1);   // 0.2 mm per unit at 254 dpi
    EXPECT_NEAR(png.dotsPerMeterX(), 10000, 1);
    // Drawn in normal colours: the body outline is black, nothing red.
    bool black = false, red = false;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor c(png.pixel(x, y));
            black |= c == QColor(Qt::black);
            red |= c == QColor(Qt::red);
        }
    EXPECT_TRUE(black);
    EXPECT_FALSE(red);
    EXPECT_TRUE(a.GetSelected());
    png.save(QString(VK_BINARY_DIR) + "/selection.png");
    const QByteArray svg = mime->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg"));
    // The SVG's viewBox is in sheet units, the width and height of the selection's bounds.
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 " + QByteArray::number(b.width()) + " " + QByteArray::number(b.height())));
}

TEST_F(SheetViewTest, LineStateRedrawReachesTheVisibleSheet)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    Add<TTestLamp>(sheet, 600, 220);
    sheet.AddWire({340, 260}, {560, 260});
    EXPECT_TRUE(sheet.Visible);
    sheet.SetShowLineStates(true);
    sheet.PrepareSimulation();
    a.SetOutputHigh(0, true);
    // Redraws the line states, after which every wire piece carries the high state of the gate's
    // output.
    TSheetView::Ui().LineStateRedraw(sheet);
    for (TSegment* s : All<TSegment>(sheet))
        if (!s->IsStub())
            EXPECT_TRUE(s->State);
    // Detaching the sheet marks it invisible and clears its invalidate callback.
    view->SetSheet(nullptr);
    EXPECT_FALSE(sheet.Visible);
    EXPECT_FALSE(sheet.OnInvalidate);
}

TEST_F(SheetViewTest, ScreenshotOfASmallCircuit)
{
    TBTAnd& and1 = Add<TBTAnd>(sheet, 400, 300);
    TBTInverter& inv = Add<TBTInverter>(sheet, 800, 400);
    const TPoint out{and1.Out(0).X, and1.Out(0).Y};
    const TPoint in{inv.In(0).X, inv.In(0).Y};
    // The wire turns at x 700 with three pieces, so the vertical piece's midpoint can be sampled
    // for its colour.
    sheet.AddWire(out, {700, out.y});
    sheet.AddWire({700, out.y}, {700, in.y});
    sheet.AddWire({700, in.y}, in);
    auto label = MakeObject<TText>();
    label->X = 400;
    label->Y = 520;
    label->SetText("Demo circuit");
    sheet.AddObject(std::move(label));
    TMakro& macro = Add<TMakro>(sheet, 1000, 300);
    macro.MacroName = "Filter";
    TBTPin& pin = Add<TBTPin>(sheet, 300, 620);
    pin.SetPinLabel("IN1");
    sheet.SelectObject(&inv, true);
    view->ApplyZoom(12);
    view->CentreOn({650, 380});
    const QImage shot = vp()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString(VK_BINARY_DIR) + "/sheetview.png");
    // A wire drawn black, the selected inverter red.
    EXPECT_EQ(QColor(shot.pixel(px(TPoint{700, (out.y + in.y) / 2}))), QColor(Qt::black));
    sheet.PrepareSimulation();
    EXPECT_EQ(inv.In(0).Driver, &and1.Out(0));

    // Drawing a wire: the piece being drawn and the crosshair lie over the sheet.
    view->SetToolMode(TSheetView::tmWire);
    press(px(TPoint{600, 700}));
    move(px(TPoint{700, 705}));
    move(px(TPoint{800, 712}));
    const QImage drawing = vp()->grab().toImage();
    drawing.save(QString(VK_BINARY_DIR) + "/sheetview_wire.png");
    // The piece being drawn passes (700, 700) in dark grey.
    EXPECT_EQ(QColor(drawing.pixel(px(TPoint{700, 700}))), QColor(40, 40, 40));
    // The crosshair is sampled at x 5, on sheet row 720, near the mouse's last position at y 712.
    EXPECT_EQ(QColor(drawing.pixel(QPoint(5, px(TPoint{0, 720}).y()))), QColor(0x80, 0x80, 0x80));
}

TEST_F(SheetViewTest, DoubleClickEditsTheSelectedComponent)
{
    TTestGate& a = Add<TTestGate>(sheet, 200, 200);
    const QPoint at = centre(a);
    click(at);
    // Completes Qt's double-click sequence: press and release from click(), then a double-click
    // event and a release.
    QEvent::Type types[] = {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (QEvent::Type t : types)
        mouse(t, at, Qt::LeftButton);
    EXPECT_EQ(a.Label, "Edited");   // the test gate's dialog sets this label
    EXPECT_FALSE(view->IsDragging());
}

TEST_F(SheetViewTest, ZoomToPageAndToObjects)
{
    // The whole sheet in the view: 15 pixels per 20000 units of the view's size.
    view->resize(1400, 1100);
    view->SetScroll(300, 300);
    view->ZoomPage();
    const QSize size = vp()->size();
    // The viewport here is below 1400×1100 (scroll bars take some room), so the result is about
    // 1100 × 15 / 20000 ≈ 0.8. A page zoom also scrolls to the origin.
    EXPECT_DOUBLE_EQ(view->Zoom(), std::min(size.width() * 15.0 / 20000, size.height() * 15.0 / 20000));
    EXPECT_EQ(view->ScrollX(), 0);
    EXPECT_EQ(view->ScrollY(), 0);
    view->resize(800, 600);
    view->ZoomPage();
    // With a viewport of at most 800×600, the lower value is at most 600 × 15 / 20000 = 0.45,
    // which is raised to the 0.5 limit.
    EXPECT_EQ(view->Zoom(), 0.5);   // a small view meets the lower limit

    // Two gates far apart fill the view less a margin, centred.
    TTestGate& a = Add<TTestGate>(sheet, 4000, 3000);
    Add<TTestGate>(sheet, 5000, 3000);
    // With false, all objects are fitted: their bounds fill the width less 30 pixels and are
    // centred.
    view->ZoomObjects(false);
    const QSize vsize = vp()->size();
    TRect r = view->SheetToScreen(sheet.GetObjectsBounds(false));
    EXPECT_NEAR(r.width(), vsize.width() - 30, 4);
    EXPECT_NEAR((r.left + r.right) / 2, vsize.width() / 2, 3);
    EXPECT_NEAR((r.top + r.bottom) / 2, vsize.height() / 2, 3);
    // One gate alone would need more than the largest zoom.
    sheet.SelectObject(&a, true);
    // With true, only the selection is fitted. A single gate would need more than 20, so the zoom
    // stops at the limit but the gate is still centred.
    view->ZoomObjects(true);
    EXPECT_EQ(view->Zoom(), 20.0);
    r = view->SheetToScreen(a.GetBounds());
    EXPECT_NEAR((r.left + r.right) / 2, vsize.width() / 2, 3);
}

TEST_F(SheetViewTest, DraggingToTheEdgeScrolls)
{
    TTestGate& a = Add<TTestGate>(sheet, 400, 400);
    QTest::qWait(10);   // events of the window system (pointer position) first
    press(centre(a));
    // Holding a dragged object 5 pixels from the right edge makes the view scroll right over time,
    // and only horizontally.
    move(QPoint(vp()->width() - 5, centre(a).y()));
    const int before = view->ScrollX();
    QTest::qWait(100);
    EXPECT_GT(view->ScrollX(), before);
    EXPECT_EQ(view->ScrollY(), 0);
    release(QPoint(vp()->width() - 5, centre(a).y()));
    const int after = view->ScrollX();
    // After the release, no further scrolling happens.
    QTest::qWait(60);
    EXPECT_EQ(view->ScrollX(), after);   // no scrolling without a drag
}

TEST_F(SheetViewTest, EachSheetKeepsItsZoomAndPosition)
{
    TPlatine other;
    view->ApplyZoom(8);
    view->SetScroll(500, 400);
    view->SetSheet(&other);
    EXPECT_FALSE(sheet.Visible);
    EXPECT_TRUE(other.Visible);
    // A sheet shown for the first time takes the view's current zoom.
    EXPECT_EQ(view->Zoom(), 8.0);   // a sheet not shown before keeps the view's
    view->ApplyZoom(3);
    view->SetSheet(&sheet);
    // Returning to the first sheet brings back its own zoom 8 and scroll (500, 400).
    EXPECT_EQ(view->Zoom(), 8.0);
    EXPECT_EQ(view->ScrollX(), 500);
    EXPECT_EQ(view->ScrollY(), 400);
    view->SetSheet(&other);
    EXPECT_EQ(view->Zoom(), 3.0);
    view->SetSheet(nullptr);
    // Forgets the second sheet's stored zoom and position once it is no longer shown.
    view->ForgetSheet(&other);
}

TEST_F(SheetViewTest, RunPaintsWhatTheEditorPaintsWhereverTheViewLies)
{
    // A grid of inverters with wires, some long wires across it; in a run the
    // view looks the exposed objects up instead of walking all of them.
    for (int k = 0; k < 400; ++k)
        Add<TBTInverter>(sheet, 200 + 300 * (k % 20), 200 + 250 * (k / 20));
    for (int r = 0; r < 20; r += 3)
        sheet.AddWire({100, 330 + 250 * r}, {6300, 330 + 250 * r});
    // Without the grid, only objects leave ink on the background.
    view->SetGridVisible(false);
    const auto ink = [&](bool running) {
        view->SetRunMode(running);
        const QImage img = vp()->grab().toImage();
        const QRgb bg = img.pixel(0, 0);
        std::vector<QPoint> drawn;
        // Samples every second pixel and lists those that differ from the top-left pixel, taken as
        // background.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (img.pixel(x, y) != bg)
                    drawn.emplace_back(x, y);
        return drawn;
    };
    for (const TPoint centreAt : {TPoint{300, 300}, TPoint{3300, 2700}, TPoint{6100, 5000}, TPoint{1900, 4400}}) {
        for (double zoom : {TSheetView::kMaxZoom, 4.0}) {
            SCOPED_TRACE(testing::Message() << centreAt.x << "," << centreAt.y << " zoom " << zoom);
            view->ApplyZoom(zoom);
            view->CentreOn(centreAt);
            const auto edit = ink(false);
            const auto run = ink(true);
            EXPECT_FALSE(edit.empty());
            EXPECT_EQ(edit, run);
            // A partly exposed area paints there what the whole view paints.
            view->SetRunMode(true);
            const QImage whole = vp()->grab().toImage();
            // An off-centre 90×70 area, so the partial paint does not line up with object
            // boundaries.
            const QRect part(vp()->width() / 2 - 61, vp()->height() / 2 - 47, 90, 70);
            QImage partial(vp()->size(), QImage::Format_RGB32);
            partial.fill(Qt::magenta);
            // Paints only the region into an image pre-filled with magenta. Any pixel the partial
            // paint misses stays magenta and counts as differing.
            vp()->render(&partial, part.topLeft(), QRegion(part));
            int differing = 0, inked = 0;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x) {
                    differing += QColor(partial.pixel(x, y)) != QColor(whole.pixel(x, y));
                    inked += whole.pixel(x, y) != whole.pixel(0, 0);
                }
            EXPECT_EQ(differing, 0) << inked << " drawn pixels in the part";
        }
    }
    view->SetRunMode(false);
}

TEST_F(SheetViewTest, EditingPaintsFromItsIndexWhatAWalkOverAllObjectsPaints)
{
    // Paints of an unchanged sheet look the exposed objects up; what changed
    // since must still be drawn where it is now, and nothing where it was.
    std::vector<TBTInverter*> gates;
    for (int k = 0; k < 300; ++k)
        gates.push_back(&Add<TBTInverter>(sheet, 200 + 300 * (k % 20), 200 + 250 * (k / 20)));
    sheet.AddWire({100, 330}, {6300, 330});
    view->SetGridVisible(false);
    view->ApplyZoom(TSheetView::kMaxZoom);
    const auto shot = [&] { return vp()->grab().toImage(); };
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += QColor(a.pixel(x, y)) != QColor(b.pixel(x, y));
        return n;
    };
    const auto walked = [&] {
        // A grab made right after ObjectsChanged() serves as the reference: the full walk over all
        // objects.
        view->ObjectsChanged();
        return shot();
    };
    const TPoint here{1900, 1400};
    view->CentreOn(here);
    const QPoint scroll(view->ScrollX(), view->ScrollY());
    const auto back = [&] { view->SetScroll(scroll.x(), scroll.y()); };
    const QImage before = walked();
    EXPECT_EQ(differing(shot(), before), 0);
    // Scrolled elsewhere and back: the index serves both places.
    view->CentreOn({5200, 3000});
    const QImage there = shot();
    // The scrolled-to place also matches the reference, and it differs from the first place, so
    // the comparison is not trivial.
    EXPECT_EQ(differing(there, walked()), 0);
    EXPECT_GT(differing(there, before), 0);
    back();
    ASSERT_EQ(differing(shot(), before), 0);

    // A piece far away moved into the view, told as the sheet tells every
    // change (the wire normaliser moves ends so).
    TSegment& far = sheet.AddWirePiece({5000, 3600}, {5400, 3600});
    view->CentreOn({5200, 3000});
    shot();   // indexed with the piece over there
    back();
    far.SetPoints({here.x - 300, here.y + 60}, {here.x + 300, here.y + 60});
    // Tells the view about the moved piece the way the sheet reports any change.
    sheet.Invalidate(&far);
    const QImage moved = shot();
    EXPECT_GT(differing(moved, before), 0);
    EXPECT_EQ(differing(moved, walked()), 0);

    // A gate in view and one far away change places in the drawing order
    // without a word: the index notices and does not lose the one in view.
    shot();
    const auto placeOf = [&](const TBauteil* o) {
        for (size_t i = 0; i < sheet.Objects.size(); ++i)
            if (sheet.Objects[i].get() == o)
                return i;
        return sheet.Objects.size();
    };
    // Swaps the order in Objects directly, without telling the view.
    std::swap(sheet.Objects[placeOf(gates[105])], sheet.Objects[placeOf(gates[0])]);
    const QImage reordered = shot();
    EXPECT_EQ(differing(reordered, moved), 0);
    EXPECT_EQ(differing(reordered, walked()), 0);
}

TEST_F(SheetViewTest, LiveStatesTellEveryShownChangeAndRepaintIt)
{
    TBTInverter& a = Add<TBTInverter>(sheet, 400, 300);
    TBTInverter& b = Add<TBTInverter>(sheet, 800, 300);
    sheet.AddWire({a.Out(0).X, a.Out(0).Y}, {b.In(0).X, b.In(0).Y});
    sheet.SetShowLiveStates(true);
    sheet.PrepareSimulation();
    struct Running {
        Running() { Program().Running = true; }
        ~Running() { Program().Running = false; }
    } running;
    const uint64_t keyA = a.LiveStateKey(), keyB = b.LiveStateKey();
    // The key must be a real state and not the value that always forces a redraw.
    EXPECT_NE(keyA, TIOBauteil::kAlwaysRedraw);
    EXPECT_NE(keyA, keyB);   // a's open input shows high, b's driven one low

    // a keeps showing a low output; b's output goes high.
    sheet.SimStep();
    // An unchanged key means nothing shown changed, and a changed key means a repaint is needed.
    EXPECT_EQ(a.LiveStateKey(), keyA);
    EXPECT_NE(b.LiveStateKey(), keyB);
    // Outside a run nothing shows high: another key again.
    Program().Running = false;
    EXPECT_NE(b.LiveStateKey(), keyB);
    Program().Running = true;

    view->ApplyZoom(TSheetView::kMaxZoom);
    view->CentreOn({b.Body.right, b.Out(0).Y});
    TSheetView::Ui().LiveStateRedraw(sheet);
    QApplication::processEvents();
    // Three units left of b's output root, on the output line, where the live state is drawn.
    const QPoint tip = px(TPoint{b.RootX(false) - 3, b.Out(0).Y});
    // Pure green shows a high output during the run.
    EXPECT_EQ(QColor(vp()->grab().toImage().pixel(tip)), QColor(0, 255, 0));
    // Back to low: the next redraw repaints it silver.
    b.SetOutputHigh(0, false);
    TSheetView::Ui().LiveStateRedraw(sheet);
    QApplication::processEvents();
    EXPECT_EQ(QColor(vp()->grab().toImage().pixel(tip)), QColor(0xC0, 0xC0, 0xC0));
}
