/*
 * Wire pieces are drawn and hit-tested here. A stub draws nothing, since its pin draws its line.
 * Other pieces get a 3-wide line with optional end dots, in one colour for selected or high
 * pieces. Hits use the bounds in device units.
 */
#include "core/Segment.h"

#include "platform/Canvas.h"

namespace vk {

void TSegment::Paint(TCanvas& canvas)
{
    if (IsStub())
        return;   // a pin draws its own line
    const TColor c = Selected || (ShowLineStates && State) ? kSelectedColor : clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Pen.Color = c;
    canvas.MoveTo(X1, Y1);
    canvas.LineTo(X2, Y2);
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = c;
    const int32_t r = DotRadius;
    if (DotStart)
        canvas.Ellipse(X1 - r, Y1 - r, X1 + r + 1, Y1 + r + 1);
    if (DotEnd)
        canvas.Ellipse(X2 - r, Y2 - r, X2 + r + 1, Y2 + r + 1);
}

bool TSegment::HitTest(TPoint device, const TCanvas& canvas) const
{
    return canvas.LPtoDP(GetBounds()).contains(device);
}

} // namespace vk
