/*
 * Draws the shared frame of the timing components. Paint lets the base draw, then sets pen and
 * font to the selection colour or the component's colour with a clear brush, and hands the body
 * centre to the subclass glyph. SecondsSince turns a performance-counter stamp into elapsed
 * seconds.
 */
#include "components/TimedBT.h"

#include "platform/Canvas.h"
#include "platform/Clock.h"

namespace vk {

void TTimedBT::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Pen.Style = psSolid;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    const auto [cx, cy] = BodyCentre();
    PaintGlyph(canvas, cx, cy);
}

void TTimedBT::PaintLine(TCanvas& canvas, std::initializer_list<TPoint> offsets, int32_t cx, int32_t top)
{
    canvas.Pen.Width = 2;
    bool first = true;
    for (TPoint p : offsets) {
        if (first)
            canvas.MoveTo(cx + p.x, top + p.y);
        else
            canvas.LineTo(cx + p.x, top + p.y);
        first = false;
    }
}

void TTimedBT::PaintEdgeMark(TCanvas& canvas, int i)
{
    canvas.Pen.Width = 2;
    const int32_t y = In(i).Y;
    // The triangle points inward from the body side that holds the inputs: leftward from the right
    // edge when mirrored, otherwise rightward from the left edge.
    const int32_t edge = Mirrored ? Body.right : Body.left;
    const int32_t tip = Mirrored ? edge - 16 : edge + 16;
    canvas.MoveTo(edge, y - 12);
    canvas.LineTo(tip, y);
    canvas.LineTo(edge, y + 12);
}

Extended TTimedBT::SecondsSince(int64_t stamp)
{
    const IClock& clock = GetClock();
    return Extended(clock.PerformanceCounter() - stamp) / Extended(clock.PerformanceFrequency());
}

} // namespace vk
