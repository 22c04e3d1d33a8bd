/*
 * Implements the week and day timer components and the clock picture they share with the alarm
 * clock. SimStart resets the element's switch times and copies its state to "Q". Every 20th tick,
 * TimerTick has the element check its switch times and copies the state again. The day timer uses
 * the week timer's behaviour and replaces only its front setup and name.
 */
#include "panel/instruments/BT_WochenSchaltuhr.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void PaintClockSymbol(TCanvas& canvas, int32_t cx, int32_t cy, TColor pen)
{
    cy -= 12;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = pen;
    canvas.Pen.Width = 3;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Ellipse(cx - 16, cy - 16, cx + 16, cy + 16);
    canvas.Pen.Width = 2;
    // Two arcs on the same 22-pixel circle, one drawn from top right to top left and one from
    // bottom left to bottom right, form the outer ring around the 16-pixel dial.
    canvas.Arc(cx - 22, cy - 22, cx + 22, cy + 22, cx + 22, cy - 22, cx - 22, cy - 22);
    canvas.Arc(cx - 22, cy - 22, cx + 22, cy + 22, cx - 22, cy + 22, cx + 22, cy + 22);
    canvas.Brush.Color = pen;
    canvas.Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
    canvas.MoveTo(cx, cy);
    canvas.LineTo(cx, cy - 12);
    canvas.MoveTo(cx, cy);
    canvas.LineTo(cx + 10, cy);
}

void TBTWochenSchaltuhr::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 1, "TWochenSchaltuhr", "WTi", 18215);
    WantsTicks = true;
}

std::string TBTWochenSchaltuhr::GetDefaultName() const
{
    return ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine");
}

void TBTWochenSchaltuhr::NameOutputs()
{
    if (OutputCount >= 1)
        Out(0).SetName("Q");
}

void TBTWochenSchaltuhr::SimStart()
{
    TickCounter = 0;
    if (TWochenSchaltuhr* e = Element()) {
        e->ResetSwitchTimes();
        // Q takes the element's state right after the reset, so a start during an on-period
        // already begins high.
        SetOutputHigh(0, e->State());
    }
}

void TBTWochenSchaltuhr::TimerTick()
{
    // The element is asked only on every 20th tick, then the counter starts again.
    if (++TickCounter < 20)
        return;
    TickCounter = 0;
    if (TWochenSchaltuhr* e = Element()) {
        e->InvalidateFace();
        e->CheckSwitchTimes();
        SetOutputHigh(0, e->State());
    }
}

void TBTWochenSchaltuhr::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    PaintClockSymbol(canvas, cx, cy, Selected ? kSelectedColor : Colour);
}

void TBTTagesSchaltuhr::AfterConstruction()
{
    // Runs the week timer setup first, then sets the front a second time with the day timer's own
    // element class, short name and number.
    TBTWochenSchaltuhr::AfterConstruction();
    SetupFront(0, 1, "TTagesSchaltuhr", "DTi", 18210);
}

std::string TBTTagesSchaltuhr::GetDefaultName() const
{
    return ByLanguage("Tagesschaltuhr", "Day timer", "Timer journalier");
}

} // namespace vk
