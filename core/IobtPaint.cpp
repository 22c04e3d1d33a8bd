/*
 * Hit testing and caption drawing for components. A point hits a component when it lies inside the
 * component's bounds mapped to device units. A vertical caption is fitted to the body's height and
 * drawn turned 90 degrees through DrawRotatedText, which restores the canvas font afterwards.
 */
#include "core/Iobt.h"

#include "platform/Canvas.h"

namespace vk {

bool TIOBauteil::HitTest(TPoint device, const TCanvas& canvas) const
{
    return canvas.LPtoDP(GetBounds()).contains(device);
}

void TIOBauteil::DrawVerticalCaption(TCanvas& canvas, const std::string& text, TColor colour) const
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    const int32_t cx = (Body.left + Body.right) / 2;
    const int32_t cy = (Body.top + Body.bottom) / 2 - 10;
    canvas.Brush.Style = bsClear;
    // The first 75 units of body height are kept free. A body 200 high leaves 125 for the
    // caption's length.
    const int32_t room = Body.height() - 75;
    // The offset across the text keeps the height of the starting font.
    const int32_t h = canvas.TextHeight(text);
    // The font shrinks one step at a time until the text fits or the height reaches 5. The extra
    // step below makes it one smaller again. A text still too wide then is not drawn.
    while (canvas.TextWidth(text) > room && canvas.Font.Height > 5)
        canvas.Font.Height = canvas.Font.Height - 1;
    canvas.Font.Height = canvas.Font.Height - 1;
    canvas.Font.Color = Selected ? kSelectedColor : colour;
    const int32_t w = canvas.TextWidth(text);
    if (w <= room)
        DrawRotatedText(canvas, cx - h / 2, cy + w / 2, text, 90);
}

void DrawRotatedText(TCanvas& canvas, int32_t x, int32_t y, const std::string& text, int angle)
{
    const TFont saved = canvas.Font;
    canvas.Font.Name = "Arial";
    canvas.Font.Style = 0;
    canvas.Font.Orientation = angle * 10;
    canvas.TextOut(x, y, text);
    canvas.Font = saved;
}

} // namespace vk
