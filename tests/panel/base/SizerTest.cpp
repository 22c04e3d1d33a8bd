/*
 * Drives TSizer, the frame that holds a panel element in the designer, by calling its mouse
 * methods directly. The fixture parents an 88×48 Probe at (100, 100) in a 600×400 designer with a
 * 16-pixel grid, and records every Offset the sizer reports through OnChange. The Probe's fields
 * choose its aspect ratio and the directions it may be resized in, and count its property edits.
 * The panel globals are saved and restored around each test because tests change GridStep.
 */
#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/Sizer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

class Probe : public TFP_Element {
public:
    double AspectRatio() const override { return ratio; }
    bool GetBisteHSkalierbar() const override { return hz; }
    bool GetBisteVSkalierbar() const override { return vt; }
    // Shrinks the height to 30 so the double-click test can see the sizer refit.
    int EditProperties() override
    {
        ++edits;
        resize(width(), 30);
        return 1;
    }
    double ratio = 0;
    bool hz = true, vt = true;
    int edits = 0;
};

class SizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All panel globals are copied here and put back in TearDown, so GridStep changes stay
        // inside one test.
        saved_ = PanelGlobals();
        PanelGlobals().GridStep = 16;
        designer.resize(600, 400);
        element = new Probe;
        element->setParent(&designer);
        element->setGeometry(100, 100, 88, 48);
        sizer = new TSizer(&designer);
        // SetElement reparents the element into the sizer and wraps the frame around it.
        sizer->SetElement(element);
        sizer->OnChange = [this](TSizer* s) { offsets.push_back(s->Offset()); };
    }
    void TearDown() override { PanelGlobals() = saved_; }

    // The middle of a handle.
    TPoint At(int handle) const
    {
        // Handle numbers run from 1 to 8 and index HandleRects directly.
        const TRect r = sizer->HandleRects()[size_t(handle)];
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    TPanelGlobals saved_;
    QWidget designer;
    Probe* element;
    TSizer* sizer;
    std::vector<TPoint> offsets;
};

} // namespace

TEST_F(SizerTest, FrameHoldsTheElementSixPixelsInside)
{
    // There are 6 pixels on each side: 100 − 6 = 94 and 88 + 12 = 100.
    EXPECT_EQ(sizer->geometry(), QRect(94, 94, 100, 60));
    EXPECT_EQ(element->parentWidget(), sizer);
    EXPECT_EQ(element->pos(), QPoint(6, 6));
}

TEST_F(SizerTest, HandleRectanglesOfA100By60Frame)
{
    // Handles are 5×5. The middle ones sit at (100 − 5) / 2 = 47 and (60 − 5) / 2 = 27, and the
    // far ones at 100 − 6 = 94 and 60 − 6 = 54. Handles 1 to 3 run down the left, 4 and 5 are the
    // top and bottom middles, 6 is the right middle, and 7 and 8 are the top and bottom right.
    const auto r = sizer->HandleRects();
    EXPECT_EQ(r[1], (TRect{0, 0, 5, 5}));
    EXPECT_EQ(r[2], (TRect{0, 27, 5, 32}));
    EXPECT_EQ(r[3], (TRect{0, 54, 5, 59}));
    EXPECT_EQ(r[4], (TRect{47, 0, 52, 5}));
    EXPECT_EQ(r[5], (TRect{47, 54, 52, 59}));
    EXPECT_EQ(r[6], (TRect{94, 27, 99, 32}));
    EXPECT_EQ(r[7], (TRect{94, 0, 99, 5}));
    EXPECT_EQ(r[8], (TRect{94, 54, 99, 59}));
    EXPECT_EQ(sizer->HandleAt({0, 0}), 1);
    EXPECT_EQ(sizer->HandleAt({99, 59}), 8);
    // 0 means no handle: the frame's body.
    EXPECT_EQ(sizer->HandleAt({50, 30}), 0);
}

TEST_F(SizerTest, HandlesFollowTheElementsResizeDirections)
{
    struct Case {
        bool hz, vt;
        std::vector<int> usable;
    };
    // Corner handles need both directions. Without horizontal resizing only the top and bottom
    // middles (4, 5) remain, and without vertical resizing only the side middles (2, 6).
    for (const Case& c : {Case{true, true, {1, 2, 3, 4, 5, 6, 7, 8}}, Case{false, true, {4, 5}},
                          Case{true, false, {2, 6}}, Case{false, false, {}}}) {
        element->hz = c.hz;
        element->vt = c.vt;
        std::vector<int> usable;
        for (int h = 1; h <= 8; ++h)
            if (sizer->HandleUsable(h))
                usable.push_back(h);
        EXPECT_EQ(usable, c.usable);
    }
}

TEST_F(SizerTest, PressOnAnUnusableHandleStartsAMove)
{
    element->hz = false;
    // Handle 6 needs horizontal resizing, so the press falls back to a move, while handle 5 still
    // resizes.
    sizer->MouseDown(Qt::LeftButton, {}, At(6));
    EXPECT_TRUE(sizer->Moving());
    EXPECT_EQ(sizer->ResizeHandle(), 0);
    sizer->MouseUp(Qt::LeftButton, {}, At(6));

    sizer->MouseDown(Qt::LeftButton, {}, At(5));
    EXPECT_FALSE(sizer->Moving());
    EXPECT_EQ(sizer->ResizeHandle(), 5);
}

TEST_F(SizerTest, WithSeveralSelectedAHandleStartsAMove)
{
    // With SetSizeable(false) every handle starts a move.
    sizer->SetSizeable(false);
    sizer->MouseDown(Qt::LeftButton, {}, At(8));
    EXPECT_TRUE(sizer->Moving());
    EXPECT_EQ(sizer->ResizeHandle(), 0);
}

TEST_F(SizerTest, MovesGoInGridStepsUnlessCtrlIsHeld)
{
    struct Case {
        int drag;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    // Offsets are cut toward zero to multiples of GridStep: 20 → 16, −20 → −16, 15 → 0 and 33 →
    // 32, while Ctrl keeps the raw 20. With Shift the element's x of 100 + 20 = 120 snaps down to
    // 112, an offset of 12.
    for (Case c : {Case{20, {}, 16}, Case{20, Qt::ControlModifier, 20}, Case{-20, {}, -16},
                   Case{15, {}, 0}, Case{33, {}, 32},
                   // Shift puts the element (now at x 100) onto the grid.
                   Case{20, Qt::ShiftModifier, 12}}) {
        offsets.clear();
        bool started = false, ended = false;
        sizer->OnSetMoving = [&](TSizer*) { started = true; };
        sizer->OnResetMoving = [&](TSizer*) { ended = true; };
        // (50, 30) lies outside every handle, so the press starts a move.
        sizer->MouseDown(Qt::LeftButton, {}, {50, 30});
        EXPECT_TRUE(started);
        sizer->MouseMove(Qt::LeftButton, c.mods, {50 + c.drag, 30 + c.drag});
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_EQ(offsets[0], (TPoint{c.expected, c.expected}));
        sizer->MouseUp(Qt::LeftButton, c.mods, {50 + c.drag, 30 + c.drag});
        EXPECT_TRUE(ended);
        EXPECT_FALSE(sizer->Moving());
        ASSERT_EQ(offsets.size(), 2u);   // and once at the end, without a further step
        EXPECT_EQ(offsets[1], (TPoint{0, 0}));
    }
}

TEST_F(SizerTest, ResizeKeepsTheAspectRatioAndEndsAsTheDottedRectangle)
{
    // With a grid step of 1, only the aspect ratio shapes the band.
    PanelGlobals().GridStep = 1;
    element->ratio = 5.0 / 3.0;
    element->BevelOuter = bvRaised;   // frame width 1
    int transparentRefresh = 0;
    sizer->MachTransparent = [&](TSizer*) { ++transparentRefresh; };
    const TPoint start = At(6);
    sizer->MouseDown(Qt::LeftButton, {}, start);
    ASSERT_EQ(sizer->ResizeHandle(), 6);
    // Drag the right edge so that the element's inner width is 100.
    const int grow = (100 + 2) - element->width();
    sizer->MouseMove(Qt::LeftButton, {}, {start.x + grow, start.y});
    // The ratio applies to the inner size: an inner width of 100 / (5/3) gives 60, and the 2 frame
    // pixels make the element 102 × 62. The band is one pixel larger on every side, hence left and
    // top 99 for an element at 100.
    const TRect band = sizer->Band();
    EXPECT_TRUE(sizer->BandDrawn());
    EXPECT_EQ(band.left, 99);
    EXPECT_EQ(band.top, 99);
    EXPECT_EQ(band.width() - 2, 102);
    EXPECT_EQ(band.height() - 2, 62);
    // On release the element takes the band's inner rectangle, MachTransparent runs once and the
    // resize handle is cleared.
    sizer->MouseUp(Qt::LeftButton, {}, {start.x + grow, start.y});
    EXPECT_FALSE(sizer->BandDrawn());
    EXPECT_EQ(element->size(), QSize(band.width() - 2, band.height() - 2));
    EXPECT_EQ(element->mapTo(&designer, QPoint(0, 0)), QPoint(band.left + 1, band.top + 1));
    EXPECT_EQ(transparentRefresh, 1);
    EXPECT_EQ(sizer->ResizeHandle(), 0);
}

TEST_F(SizerTest, CornerHandleFollowsTheLargerMovement)
{
    PanelGlobals().GridStep = 1;
    element->ratio = 2.0;
    element->resize(80, 40);
    sizer->FitToElement();
    // Handle 8 is the bottom-right corner.
    const TPoint start = At(8);
    sizer->MouseDown(Qt::LeftButton, {}, start);
    // Mostly down: the height leads, the right edge follows.
    sizer->MouseMove(Qt::LeftButton, {}, {start.x + 3, start.y + 20});
    // 40 + 20 = 60 high gives 2 × 60 = 120 wide.
    EXPECT_EQ(sizer->Band().height() - 2, 60);
    EXPECT_EQ(sizer->Band().width() - 2, 120);
    // Mostly right: the width leads, the bottom edge follows.
    sizer->MouseMove(Qt::LeftButton, {}, {start.x + 40, start.y + 1});
    // 80 + 40 = 120 wide gives 60 high.
    EXPECT_EQ(sizer->Band().width() - 2, 120);
    EXPECT_EQ(sizer->Band().height() - 2, 60);
    // 80 + 20 = 100 wide gives 50 high, so the band also shrinks back within one drag.
    sizer->MouseMove(Qt::LeftButton, {}, {start.x + 20, start.y + 1});
    EXPECT_EQ(sizer->Band().width() - 2, 100);
    EXPECT_EQ(sizer->Band().height() - 2, 50);
}

TEST_F(SizerTest, ShiftSnapsTheDraggedEdgeToTheGrid)
{
    const TPoint start = At(6);
    sizer->MouseDown(Qt::LeftButton, Qt::ControlModifier, start);
    sizer->MouseMove(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, {start.x + 21, start.y});
    // The right edge at 190 + 21 goes to the grid line below it, plus one.
    EXPECT_EQ(sizer->Band().right, (211 / 16) * 16 + 1);
    // Only the right edge moves, and the left stays one pixel outside the element at 100.
    EXPECT_EQ(sizer->Band().left, 99);
}

TEST_F(SizerTest, DoubleClickEditsAndSwallowsTheNextPress)
{
    // A double-click runs the element's EditProperties, then refits the frame to the new 30-pixel
    // height plus 12.
    sizer->DblClick();
    EXPECT_EQ(element->edits, 1);
    EXPECT_EQ(sizer->size(), QSize(element->width() + 12, 30 + 12));
    sizer->MouseDown(Qt::LeftButton, {}, {50, 20});
    // The first press after a double-click is swallowed, and the next one moves.
    EXPECT_FALSE(sizer->Moving());
    sizer->MouseDown(Qt::LeftButton, {}, {50, 20});
    EXPECT_TRUE(sizer->Moving());
}

TEST_F(SizerTest, DesignerMaySwitchTheSelectionAtAPress)
{
    int asked = 0, shiftClicks = 0;
    // The hook grants the request only on its first call, so the first press hands the selection
    // to the designer and starts nothing.
    sizer->OnSelectRequest = [&](TSizer*) { return ++asked == 1; };
    sizer->OnShiftClick = [&](TSizer*) { ++shiftClicks; };
    sizer->MouseDown(Qt::LeftButton, {}, {50, 30});
    EXPECT_FALSE(sizer->Moving());
    // A Shift press goes to OnShiftClick and does not move.
    sizer->MouseDown(Qt::LeftButton, Qt::ShiftModifier, {50, 30});
    EXPECT_FALSE(sizer->Moving());
    EXPECT_EQ(shiftClicks, 1);
    sizer->MouseDown(Qt::RightButton, {}, {50, 30});
    // Two of the three presses asked the designer.
    EXPECT_EQ(asked, 2);
}

TEST_F(SizerTest, MouseMovesAreForwardedInDesignerCoordinates)
{
    TPoint seen{-1, -1};
    sizer->OnMouseMoveForward = [&](TSizer*, TPoint p) { seen = p; };
    sizer->MouseMove(Qt::NoButton, {}, {10, 20});
    // This is the sizer point (10, 20) plus the sizer's origin (94, 94).
    EXPECT_EQ(seen, (TPoint{104, 114}));
    EXPECT_FALSE(sizer->Moving());
    // A drag that starts outside the handles begins a move.
    sizer->MouseMove(Qt::LeftButton, {}, {10, 20});
    EXPECT_TRUE(sizer->Moving());
}
