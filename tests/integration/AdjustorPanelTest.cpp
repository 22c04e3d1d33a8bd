// The knob and the slider in the running program: placed from the palette
// with the mouse, their elements appear on the front panel, and turning the
// knob or dragging the slider's grip with the mouse changes the
// component's outputs in the run.
#include "EndToEndParts.h"
#include "app/PalettePanel.h"
#include "app/RunDriver.h"
#include "core/ui/Bibo.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"

#include <QMenu>
#include <QScrollArea>

namespace vk::e2e {
namespace {

class AdjustorPanel : public EndToEnd {
protected:
    TPalettePanel& Palette() const { return *Main().P_Bibo; }
    TBibo& Bibo() const { return *Palette().Bibo; }

    QAction* CategoryItem(int index) const
    {
        for (QMenu* m : Palette().GroupMenus)
            for (QAction* a : m->actions())
                if (a->data().isValid() && a->data().toInt() == index)
                    return a;
        return nullptr;
    }
    // Picks the part of this class from the palette and places it with a
    // click at `where` (sheet units).
    TIOBauteil* PlaceFromPalette(int category, std::string_view cls, TPoint where)
    {
        QAction* item = CategoryItem(category);
        if (!item)
            return nullptr;
        item->trigger();
        int i = 0;
        while (i < int(Bibo().Parts.size()) && Bibo().Parts[size_t(i)]->ClassName() != cls)
            ++i;
        if (i == int(Bibo().Parts.size()))
            return nullptr;
        const int32_t bottom = Bibo().PartBottoms[size_t(i)];
        const int32_t top = i == 0 ? 0 : Bibo().PartBottoms[size_t(i - 1)];
        const QPoint pick(Bibo().width() / 2 + 10, Bibo().UnitsToPixels((top + bottom) / 2));
        Palette().SB_Bibliothek->ensureVisible(pick.x(), pick.y());
        QTest::mousePress(&Bibo(), Qt::LeftButton, {}, pick);
        QTest::mouseRelease(&Bibo(), Qt::LeftButton, {}, pick);
        if (View().ToolMode() != TSheetView::tmPlace)
            return nullptr;
        Move(At(where));
        Click(At(where));
        auto& objects = Main().RootSheet().Objects;
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (auto* c = dynamic_cast<TIOBauteil*>(it->get()))
                return c;
        return nullptr;
    }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // A left-button drag from `from` by the given steps, as the window system
    // delivers it: press, moves with the button held, release.
    static void Drag(QWidget* w, QPoint from, const std::vector<QPoint>& through)
    {
        Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (QPoint p : through)
            Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, through.back(), Qt::LeftButton, Qt::NoButton);
    }
    std::string Bits(const TIOBauteil& c) const
    {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += c.Out(i).Value >= 2.5L ? 'H' : 'L';
        return s;
    }
};

TEST_F(AdjustorPanel, TurningTheKnobAndDraggingTheGripDriveTheOutputs)
{
    Launch({});
    Main().resize(1400, 900);
    ShowPoints({TPoint{1000, 1000}, TPoint{3000, 2000}});
    TIOBauteil* knob = PlaceFromPalette(1, "TBTPoti", TPoint{1000, 1000});
    ASSERT_NE(knob, nullptr);
    TIOBauteil* slider = PlaceFromPalette(0, "TBTDSlider", TPoint{3000, 1000});
    ASSERT_NE(slider, nullptr);
    auto* knobElement = dynamic_cast<TPoti*>(knob->FrontElement);
    auto* sliderElement = dynamic_cast<TSlider*>(slider->FrontElement);
    ASSERT_NE(knobElement, nullptr) << "the knob's element is on the panel";
    ASSERT_NE(sliderElement, nullptr);
    EXPECT_EQ(knobElement->ClassName(), "TPoti");
    EXPECT_EQ(sliderElement->ClassName(), "TDSlider");
    EXPECT_TRUE(sliderElement->GetBisteDigital());

    answer = IDOK;
    Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    ASSERT_TRUE(Panel().RunMode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return knob->Out(0).Value == 0.0L; }, 3000));

    // 40 pixels up and 10 to the right turn the knob by 50 of its 200 steps.
    Drag(knobElement, {24, 24}, {{24, 10}, {30, -16}, {34, -16}});
    EXPECT_EQ(knobElement->Position, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return knob->Out(0).Value == 25.0L; }, 3000))
        << double(knob->Out(0).Value);

    // The grip dragged to position 80 of the 160-high track: value 128 of
    // 0..255 in 139 pixels rounds to a reachable whole value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bits(*slider) == "LLLLLLLL"; }, 3000));
    TSliderGrip* grip = sliderElement->Grip;
    const QPoint inGrip(13, 5);
    const int targetY = sliderElement->height() - 80;   // element y of position 80
    Drag(grip, inGrip, {inGrip + QPoint(0, targetY - (grip->y() + inGrip.y()))});
    const int value = int(sliderElement->GetWert());
    EXPECT_EQ(value, int(std::nearbyint(255.0 * 69 / 138)));
    std::string expected;
    for (int bit = 7; bit >= 0; --bit)
        expected += (value >> bit) & 1 ? 'H' : 'L';
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bits(*slider) == expected; }, 3000)) << Bits(*slider);
    Main().Run()->StopRun();
}

} // namespace
} // namespace vk::e2e
