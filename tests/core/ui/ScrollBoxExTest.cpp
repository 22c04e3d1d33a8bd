// The scroll box's zoom events and scroll notifications, driven by mouse,
// wheel and key events as the user makes them.
#include "core/ui/SBEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Drives a 200×150 TScrollBoxEx over 1000×1000 content, with both bars always shown and both set
// to 100, through mouse, wheel and key events, and records each zoom and scroll callback as a
// string in events so tests can compare exact sequences. Centre finds a scroll bar sub-control
// from a style option built from the bar's current state. Mouse, Click and Wheel deliver events
// with QApplication::sendEvent, so each handler has finished before the helper returns. Tests then
// check the recorded order, when callbacks fire relative to press and release, the bar values and
// how keys are routed.
class ScrollBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(200, 150);
        auto* content = new QWidget;
        content->resize(1000, 1000);
        box.setWidget(content);
        box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box.show();
        // Starting both bars at 100 leaves room to move either way, so a step up or a wheel-up
        // would visibly change the value.
        box.verticalScrollBar()->setValue(100);
        box.horizontalScrollBar()->setValue(100);
        // Zoom callbacks record "up" or "down". Scroll callbacks record "h" or "v" followed by the
        // decimal code, so horizontal code 2 becomes "h2".
        box.OnZoomUp = [this](TScrollBoxEx*) { events.push_back("up"); };
        box.OnZoomDown = [this](TScrollBoxEx*) { events.push_back("down"); };
        box.OnScroll = [this](TScrollBoxEx*, uint16_t code, bool horizontal) {
            events.push_back((horizontal ? "h" : "v") + std::to_string(code));
        };
    }

    // The option copies the bar's range, position and steps because the style places the arrows,
    // pages and slider from them. The orientation is set both as a field and as the
    // State_Horizontal flag, so the rectangle matches the bar as drawn.
    QPoint Centre(QScrollBar* bar, QStyle::SubControl sc)
    {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.subControls = QStyle::SC_All;
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = bar->invertedAppearance();
        if (bar->orientation() == Qt::Horizontal)
            opt.state |= QStyle::State_Horizontal;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar).center();
    }
    // Every event names LeftButton as its button, while held gives the buttons down after the
    // event: LeftButton on press or move, NoButton on release.
    void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
    {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The optional snapshot is taken between press and release, which lets a test tell callbacks
    // fired on press from those fired on release.
    void Click(QScrollBar* bar, QStyle::SubControl sc, std::vector<std::string>* atPress = nullptr)
    {
        const QPoint p = Centre(bar, sc);
        Mouse(bar, QEvent::MouseButtonPress, p, Qt::LeftButton);
        if (atPress)
            *atPress = events;
        Mouse(bar, QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    // Sends an angle delta with no pixel delta at local point (10,10). A dy of 120 is one notch,
    // and a positive value rolls away from the user.
    void Wheel(QWidget* w, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF pos(10, 10);
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    TScrollBoxEx box;
    std::vector<std::string> events;
};

TEST_F(ScrollBox, ZoomModeVerticalArrowsZoomAtOnceWithoutScrolling)
{
    box.WillsteZoom = true;
    QScrollBar* v = box.verticalScrollBar();
    std::vector<std::string> atPress;
    // On the vertical bar the zoom fires on press, since atPress already holds "down", and the
    // release adds nothing.
    Click(v, QStyle::SC_ScrollBarAddLine, &atPress);
    EXPECT_EQ(atPress, std::vector<std::string>{"down"});
    EXPECT_EQ(events, std::vector<std::string>{"down"});
    Click(v, QStyle::SC_ScrollBarSubLine);
    // A page click zooms too. After the three clicks the bar is still at 100, so none of them
    // scrolled.
    Click(v, QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down"}));
    EXPECT_EQ(v->value(), 100);
}

TEST_F(ScrollBox, ZoomModeHorizontalArrowsZoomAtTheEndOfTheClick)
{
    box.WillsteZoom = true;
    QScrollBar* h = box.horizontalScrollBar();
    std::vector<std::string> atPress;
    // On the horizontal bar nothing fires on press. The zoom comes only at release.
    Click(h, QStyle::SC_ScrollBarAddLine, &atPress);
    EXPECT_TRUE(atPress.empty());
    EXPECT_EQ(events, std::vector<std::string>{"down"});
    EXPECT_EQ(h->value(), 100);
    // This snapshot still holds only the earlier "down", which shows the "up" came at release.
    // PendingZoom is 0 once the click ends.
    Click(h, QStyle::SC_ScrollBarSubLine, &atPress);
    EXPECT_EQ(atPress, std::vector<std::string>{"down"});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(box.PendingZoom(), 0);
    EXPECT_EQ(h->value(), 100);
}

TEST_F(ScrollBox, ZoomModeThumbDragStillScrolls)
{
    box.WillsteZoom = true;
    QScrollBar* v = box.verticalScrollBar();
    const QPoint grip = Centre(v, QStyle::SC_ScrollBarSlider);
    // The thumb is dragged 30 px while zoom mode is on. The bar value and the content offset still
    // follow the drag, and no zoom is recorded.
    Mouse(v, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(v, QEvent::MouseMove, grip + QPoint(0, 30), Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, grip + QPoint(0, 30), Qt::NoButton);
    EXPECT_GT(v->value(), 100);
    EXPECT_EQ(box.widget()->y(), -v->value());
    EXPECT_EQ(std::count(events.begin(), events.end(), "up") + std::count(events.begin(), events.end(), "down"), 0);
}

TEST_F(ScrollBox, NormalModeScrollsAndReportsWindowsCodes)
{
    QScrollBar* v = box.verticalScrollBar();
    Click(v, QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(v->value(), 100 + v->singleStep());
    // Each action reports its own code followed by 8, which closes the action.
    EXPECT_EQ(events, (std::vector<std::string>{"v1", "v8"}));
    events.clear();
    Click(box.horizontalScrollBar(), QStyle::SC_ScrollBarSubPage);
    EXPECT_EQ(events, (std::vector<std::string>{"h2", "h8"}));

    events.clear();
    const QPoint grip = Centre(v, QStyle::SC_ScrollBarSlider);
    Mouse(v, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(v, QEvent::MouseMove, grip + QPoint(0, 20), Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, grip + QPoint(0, 20), Qt::NoButton);
    // One drag with a single move reports 5, then 4, then the closing 8.
    EXPECT_EQ(events, (std::vector<std::string>{"v5", "v4", "v8"}));
}

TEST_F(ScrollBox, OnScrollSeesTheNewPosition)
{
    QScrollBar* v = box.verticalScrollBar();
    std::vector<int> seen;
    // Replacing OnScroll drops the fixture's recorder. Skipping SB_ENDSCROLL leaves one entry per
    // action.
    box.OnScroll = [&](TScrollBoxEx* b, uint16_t code, bool) {
        if (code != TScrollBoxEx::SB_ENDSCROLL)
            seen.push_back(b->verticalScrollBar()->value());
    };
    Click(v, QStyle::SC_ScrollBarAddPage);
    Wheel(box.viewport(), -120);
    ASSERT_EQ(seen.size(), 2u);
    // The value seen by the callback is already the moved one: 100 plus one page for the click,
    // then the final value after the wheel, which lies further down.
    EXPECT_EQ(seen[0], 100 + v->pageStep());
    EXPECT_EQ(seen[1], v->value());
    EXPECT_GT(seen[1], seen[0]);
}

TEST_F(ScrollBox, SmoothScrollingTracksTheThumb)
{
    QScrollBar* v = box.verticalScrollBar();
    EXPECT_TRUE(box.SmoothScrolling());
    EXPECT_TRUE(v->hasTracking());
    // Smooth scrolling is on by default, along with bar tracking. Turning it off means a move
    // during a drag leaves the value alone until the release.
    box.SetSmoothScrolling(false);
    const QPoint grip = Centre(v, QStyle::SC_ScrollBarSlider);
    Mouse(v, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(v, QEvent::MouseMove, grip + QPoint(0, 30), Qt::LeftButton);
    EXPECT_EQ(v->value(), 100);  // the view waits for the release
    Mouse(v, QEvent::MouseButtonRelease, grip + QPoint(0, 30), Qt::NoButton);
    EXPECT_GT(v->value(), 100);
}

TEST_F(ScrollBox, WheelZoomsWithCtrlOrInZoomModeAndScrollsOtherwise)
{
    QScrollBar* v = box.verticalScrollBar();
    // Each case gives the zoom mode, the wheel delta, the modifiers, the events expected and
    // whether the bar should move.
    struct Case {
        bool zoomMode;
        int dy;
        Qt::KeyboardModifiers mods;
        std::vector<std::string> want;
        bool scrolls;
    };
    const Case cases[] = {
        {false, 120, Qt::ControlModifier, {"up"}, false},
        {false, -120, Qt::ControlModifier, {"down"}, false},
        {true, 120, Qt::NoModifier, {"up"}, false},
        {true, -120, Qt::NoModifier, {"down"}, false},
        {false, -120, Qt::NoModifier, {"v1", "v8"}, true},
        {false, 120, Qt::NoModifier, {"v0", "v8"}, true},
    };
    for (const Case& c : cases) {
        // Every case runs over the viewport and over the bar itself, so a wheel on the bar follows
        // the same zoom rules. The value and the events are reset on each pass.
        for (QWidget* target : {box.viewport(), static_cast<QWidget*>(v)}) {
            SCOPED_TRACE(testing::Message() << c.zoomMode << " " << c.dy << " " << int(c.mods)
                                            << (target == v ? " over the bar" : " over the view"));
            box.WillsteZoom = c.zoomMode;
            v->setValue(100);
            events.clear();
            Wheel(target, c.dy, c.mods);
            EXPECT_EQ(events, c.want);
            EXPECT_EQ(v->value() != 100, c.scrolls);
        }
    }
}

TEST_F(ScrollBox, SpecialKeysGoOnUnlessWanted)
{
    std::vector<int> seen;
    // With no OnWantSpecialKey set, the Down arrow never reaches OnKeyDown.
    box.OnKeyDown = [&](TScrollBoxEx*, QKeyEvent* e) { seen.push_back(e->key()); };
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&box, &down);
    EXPECT_TRUE(seen.empty());

    uint16_t asked = 0;
    // The handler receives the key code and marks it wanted. The key then reaches OnKeyDown, and
    // the bar stays at 100.
    box.OnWantSpecialKey = [&](TScrollBoxEx*, uint16_t key, bool& wanted) {
        asked = key;
        wanted = true;
    };
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&box, &again);
    EXPECT_EQ(asked, 40);  // the Windows code of the down arrow
    EXPECT_EQ(seen, std::vector<int>{Qt::Key_Down});
    EXPECT_EQ(box.verticalScrollBar()->value(), 100);
}

} // namespace
