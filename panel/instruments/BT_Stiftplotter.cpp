/*
 * Implements the pen plotter component. Each step, Calculate copies the pen position, the ±10-unit
 * ranges (shifted and scaled by the offset and range inputs), the pen state, the width, the colour
 * and the fade to the element, then calls MovePen. A falling edge on "|RST" clears the drawing,
 * and every tick calls the element's FadeStep.
 */
#include "panel/instruments/BT_Stiftplotter.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace vk {

namespace {

// Input indices in the order NamePins gives the pin names.
enum { inX, inY, inOX, inOY, inRX, inRY, inDU, inPW, inR, inG, inB, inFAD, inCRS, inRST };

// 0..5 V onto 0..limit, halves to even.
int Scaled(Extended v, int limit)
{
    // Example: 2.5 V gives 127.5, which rounds to the even 128; below 0 V gives 0, and anything
    // above the limit is cut to the limit.
    return int(std::clamp<long long>(RoundHalfEven(v / 5 * 255), 0, limit));
}

} // namespace

void TBTStiftplotter::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(14, 0, "TStiftplotter", "PLOT", 18081);
    WantsTicks = true;
}

std::string TBTStiftplotter::GetDefaultName() const
{
    return ByLanguage("Stiftplotter", "Pen plotter", "Plotteur");
}

void TBTStiftplotter::NameInputs()
{
    NamePins(true, 0, {"X", "Y", "OX", "OY", "RX", "RY", "D/U", "PW", "R", "G", "B", "FAD", "CRS", "|RST"});
}

void TBTStiftplotter::Calculate()
{
    TStiftplotter* e = Element();
    if (!e)
        return;
    const Extended ox = InputValue(inOX), oy = InputValue(inOY);
    e->X = InputValue(inX);
    e->Y = InputValue(inY);
    Extended rx = InputValue(inRX), ry = InputValue(inRY);
    // A zero range input is taken as 1 so the plotting area never collapses to zero width.
    if (rx == 0)
        rx = 1;
    if (ry == 0)
        ry = 1;
    // The area is ±10 times the range, shifted by minus the offset: rx 2, ox 1 gives X from -21 to
    // 19.
    e->XMin = -10 * rx - ox;
    e->YMin = -10 * ry - oy;
    e->XMax = 10 * rx - ox;
    e->YMax = 10 * ry - oy;
    e->PenDown = InputHigh(inDU);
    const bool cursor = InputHigh(inCRS);
    if (cursor != e->CursorVisible) {
        e->CursorVisible = cursor;
        // Repaints only when visibility changes, over the cursor rectangle widened by one pixel on
        // each side.
        e->update(e->CursorRect.adjusted(-1, -1, 1, 1));
    }
    e->Red = uint8_t(Scaled(InputValue(inR), 255));
    e->Green = uint8_t(Scaled(InputValue(inG), 255));
    e->Blue = uint8_t(Scaled(InputValue(inB), 255));
    // Fade is limited to 254, unlike the colour channels, which go to 255.
    e->Fade = Scaled(InputValue(inFAD), 254);
    e->PenWidth = uint8_t(std::clamp<long long>(RoundHalfEven(InputValue(inPW)), 0, 50));
    // Moves the pen only after position, ranges, pen state, colour and width are all set for this
    // step.
    e->MovePen();
    const bool r = InputHigh(inRST);
    if (!r && PrevReset)
        e->ClearDrawing();
    PrevReset = r;
}

void TBTStiftplotter::SimStart()
{
    if (TStiftplotter* e = Element()) {
        e->X = 0;
        e->Y = 0;
        e->PenDown = false;
        e->MovePen();
        e->ClearDrawing();
    }
    // Starting with PrevReset true means that if "|RST" is low in the first step, that counts as a
    // falling edge and the drawing is cleared once more.
    PrevReset = true;
}

void TBTStiftplotter::TimerTick()
{
    if (TStiftplotter* e = Element())
        e->FadeStep();
}

void TBTStiftplotter::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    cy -= 14;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 40;
    canvas.Font.Style = fsBold | fsItalic;
    canvas.Font.Color = 0x808080;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 30, cy - 105, "X/Y");
    canvas.Font.Style = 0;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Pen.Color = Selected ? kSelectedColor : Colour;
    const TPoint lines[][2] = {
        {{cx, cy + 50}, {cx, cy - 56}},     {{cx, cy - 56}, {cx - 6, cy - 50}}, {{cx, cy - 56}, {cx + 6, cy - 50}},
        {{cx - 48, cy}, {cx + 48, cy}},     {{cx + 48, cy}, {cx + 42, cy - 6}}, {{cx + 48, cy}, {cx + 42, cy + 6}},
    };
    for (const auto& l : lines) {
        canvas.MoveTo(l[0].x, l[0].y);
        canvas.LineTo(l[1].x, l[1].y);
    }
    canvas.Pen.Color = 0x0000FF;
    canvas.Ellipse(cx - 30, cy - 20, cx + 30, cy + 20);
}

} // namespace vk
