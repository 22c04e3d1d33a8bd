/*
 * Draws the standard component box and its pin states on a TCanvas. Paint works in a fixed order:
 * pin lines and names, optional state-coloured pin lines, the gradient body and its outline, the
 * name under the body when a prefix is set, negation circles, and finally one state triangle per
 * pin when live states are on. Inputs take their state from InputShowsHigh, and outputs compare
 * their Value with kThreshold. LiveStateKey folds those same states into one number, so a caller
 * can tell when a redraw is needed. Most drawing steps are virtual, so subclasses can replace
 * single parts.
 */
#include "core/GrundBT.h"

#include "core/Globals.h"
#include "core/Gradient_Fill.h"
#include "platform/Canvas.h"

#include <QPainter>

namespace vk {

// ---- the symbol ----

void TGrundBT::Paint(TCanvas& canvas)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = Selected ? kSelectedColor : clBlack;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = fsItalic;
    canvas.Pen.Width = 3;
    for (const auto& p : Inputs)
        DrawPin(canvas, *p, true);
    for (const auto& p : Outputs)
        DrawPin(canvas, *p, false);

    // Italic applies only to the pin names drawn above; everything after starts upright.
    canvas.Font.Style = 0;
    if (ShowLineStates)
        DrawPinStubStates(canvas);

    canvas.Pen.Width = 3;
    canvas.Pen.Color = Selected ? kSelectedColor : clGray;
    if (QPainter* p = canvas.Painter()) {
        // The gradient is painted with the raw QPainter in device coordinates, so Body is
        // converted and its edges are put in order. Otherwise a flipped mapping would give
        // GradientRect a negative width, and it would paint nothing.
        TRect d = canvas.LPtoDP(Body);
        if (d.left > d.right) std::swap(d.left, d.right);
        if (d.top > d.bottom) std::swap(d.top, d.bottom);
        GradientRect(*p, d, TopColour, Program().Gradients, false, BottomColour);
    }
    if (Monochrome)
        canvas.Pen.Color = clBlack;
    canvas.Pen.Style = psSolid;
    // A clear brush keeps the gradient visible inside the outline.
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(Body.left, Body.top, Body.right, Body.bottom);

    if (!Prefix.empty()) {
        // At most 20 characters, centred horizontally, with the text starting 30 units above the
        // bottom edge.
        const std::string name = Name().substr(0, 20);
        canvas.Font.Name = "ARIAL";
        canvas.Font.Height = 26;
        canvas.Font.Style = fsItalic;
        canvas.Font.Color = Monochrome ? clBlack : clGray;
        canvas.Brush.Style = bsClear;
        const int32_t w = canvas.TextWidth(name);
        canvas.TextOut(Body.left + (Body.width() - w) / 2, Body.bottom - 30, name);
    }

    for (int i = 0; i < InputCount; ++i)
        DrawInversionCircle(canvas, i, true);
    for (int i = 0; i < OutputCount; ++i)
        DrawInversionCircle(canvas, i, false);

    if (ShowLiveStates)
        DrawPinStates(canvas);
}

void TGrundBT::DrawPin(TCanvas& canvas, const TBauteilPin& pin, bool isInput)
{
    const TColor c = Selected ? kSelectedColor : clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = c;
    canvas.Pen.Width = 3;
    // An unconnected pin is drawn in grey and silver; selection overrides that colour, and
    // monochrome overrides both.
    TColor nameColour = pin.Connected ? clMaroon : clSilver;
    if (Selected)
        nameColour = kSelectedColor;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = pin.Connected ? c : clGray;
    if (!pin.Connected)
        canvas.Pen.Color = clSilver;
    if (Monochrome) {
        canvas.Pen.Color = clBlack;
        canvas.Brush.Color = clBlack;
        nameColour = clBlack;
    }
    canvas.Font.Color = nameColour;

    const bool left = IsLeftSide(isInput);
    canvas.MoveTo(pin.X, pin.Y);
    canvas.LineTo(left ? pin.X + pin.StubLength : pin.X - pin.StubLength, pin.Y);

    // Text without a background; the brush colour stays for classes that fill with it.
    canvas.Brush.Style = bsClear;
    // Left-side names end 6 units before the body, and right-side names start 6 units after it.
    const int32_t x = left ? Body.left - 6 - canvas.TextWidth(pin.Name) : Body.right + 6;
    DrawPinLabel(canvas, x, pin.Y - 26, pin.Name);
}

void TGrundBT::DrawPinLabel(TCanvas& canvas, int32_t x, int32_t y, const std::string& name)
{
    std::string text = name;
    // The side is recovered from x: a label that starts left of the body belongs to a left-side
    // pin.
    const bool left = x < Body.left;
    // The '/' is not printed; it becomes a 2-pixel overbar one unit above y across the remaining
    // text. On the left side, x moves right by the slash's width, so the shortened label still
    // ends where the full name was measured to end.
    if (!text.empty() && text[0] == '/') {
        const int32_t slash = canvas.TextWidth("/");
        text.erase(0, 1);
        if (left)
            x += slash;
        const int32_t oldWidth = canvas.Pen.Width;
        const TColor oldColour = canvas.Pen.Color;
        canvas.Pen.Width = 2;
        canvas.Pen.Color = canvas.Font.Color;
        canvas.MoveTo(x + 3, y - 1);
        canvas.LineTo(x + canvas.TextWidth(text) - 1, y - 1);
        canvas.Pen.Width = oldWidth;
        canvas.Pen.Color = oldColour;
    } else if (!text.empty() && text[0] == '|') {
        text.erase(0, 1);
        const int32_t slash = canvas.TextWidth("/");
        int32_t m;
        if (left) {
            m = x + slash + canvas.TextWidth(text) - 7;
            x += slash - 12;
        } else {
            m = x + 4;
            x += 12;
        }
        const int32_t h = canvas.TextHeight(text) - 16;
        // Pen and brush settings are saved and restored, so the caller's settings survive the
        // arrow.
        const int32_t oldWidth = canvas.Pen.Width;
        const TColor oldPen = canvas.Pen.Color;
        const TColor oldBrush = canvas.Brush.Color;
        const TBrushStyle oldBrushStyle = canvas.Brush.Style;
        canvas.Pen.Width = 2;
        canvas.Pen.Color = canvas.Font.Color;
        canvas.MoveTo(m + 3, y + 7);
        canvas.LineTo(m + 3, y + h + 7);
        canvas.Pen.Width = 1;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = canvas.Font.Color;
        const TPoint arrow[3] = {{m - 1, y + h + 5}, {m + 3, y + h + 9}, {m + 7, y + h + 5}};
        canvas.Polygon(arrow);
        canvas.Pen.Width = oldWidth;
        canvas.Pen.Color = oldPen;
        canvas.Brush.Color = oldBrush;
        canvas.Brush.Style = oldBrushStyle;
    }
    canvas.TextOut(x, y, text);
}

void TGrundBT::DrawInversionCircle(TCanvas& canvas, int i, bool isInput)
{
    const TBauteilPin& pin = isInput ? In(i) : Out(i);
    if (!pin.Inverted)
        return;
    // A circle of radius 10 centred where the pin line meets the body.
    const int32_t x = RootX(isInput);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = clRed;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Ellipse(x - 10, pin.Y - 10, x + 10, pin.Y + 10);
}

void TGrundBT::DrawPinStub(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Pen.Color = high ? clRed : clBlack;
    canvas.MoveTo(pin.X, pin.Y);
    canvas.LineTo(IsLeftSide(isInput) ? pin.X + pin.StubLength : pin.X - pin.StubLength, pin.Y);
}

// ---- states ----

bool TGrundBT::InputShowsHigh(const TBauteilPin& input) const
{
    if (!Program().Running)
        return false;
    // A macro pin component shows the driver set from outside rather than the pin's own. Without a
    // driver, an ordinary input shows high during a run and a macro pin input shows low.
    const TBauteilPin* driver = MacroPinStates ? MacroPinDriver : input.Driver;
    if (!driver)
        return !MacroPinStates;
    return driver->Value >= kThreshold;
}

void TGrundBT::DrawPinStubStates(TCanvas& canvas)
{
    for (const auto& p : Inputs)
        DrawPinStub(canvas, *p, true, InputShowsHigh(*p));
    // Outputs are compared with kThreshold here without checking Running, unlike in DrawPinStates.
    for (const auto& p : Outputs)
        DrawPinStub(canvas, *p, false, p->Value >= kThreshold);
}

uint64_t TGrundBT::LiveStateKey() const
{
    // The states DrawPinStates shows, folded so that any change of one gives
    // another number.
    const bool running = Program().Running;
    // Different seeds for running and stopped, so starting or stopping a run changes the key even
    // when no pin state changes.
    uint64_t key = running ? 0x9e3779b97f4a7c15ull : 0x51ull;
    // Each pin mixes in one of two constants and is then multiplied, so both the order of the pins
    // and each state affect the result.
    const auto fold = [&key](bool high) { key = (key ^ (high ? 0x2d : 0x1b)) * 0x100000001b3ull; };
    for (const auto& p : Inputs)
        fold(InputShowsHigh(*p));
    for (const auto& p : Outputs)
        fold(running && p->Value >= kThreshold);
    // kAlwaysRedraw is kept for classes that must always redraw, so a computed key that happens to
    // equal it is moved down by one.
    return key == kAlwaysRedraw ? key - 1 : key;
}

void TGrundBT::DrawPinStates(TCanvas& canvas)
{
    for (const auto& p : Inputs)
        DrawStateTriangle(canvas, *p, true, InputShowsHigh(*p));
    const bool running = Program().Running;
    for (const auto& p : Outputs)
        DrawStateTriangle(canvas, *p, false, running && p->Value >= kThreshold);
}

void TGrundBT::DrawStateTriangle(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsSolid;
    // Lime on grey only during a run; otherwise silver with a black outline, whatever high says.
    if (high && Program().Running) {
        canvas.Pen.Color = clGray;
        canvas.Brush.Color = clLime;
    } else {
        canvas.Pen.Color = clBlack;
        canvas.Brush.Color = clSilver;
    }
    const int32_t x = RootX(isInput);
    // With d=7 the triangle is 14 units tall and centred on the pin's root. Its tip points right,
    // or left when the component is mirrored.
    const int32_t d = Mirrored ? -7 : 7;
    const TPoint tri[3] = {{x - d, pin.Y - d}, {x + d, pin.Y}, {x - d, pin.Y + d}};
    canvas.Polygon(tri);
}

void TGrundBT::DrawClockMark(TCanvas& canvas, int i)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = Selected ? kSelectedColor : clBlack;
    canvas.Pen.Width = 3;
    const int32_t y = In(i).Y;
    // The '>' has its open side on the input edge of the body and its tip 20 units inside,
    // reaching 10 units above and below the pin.
    const int32_t e = Mirrored ? Body.right : Body.left;
    const int32_t tip = Mirrored ? e - 20 : e + 20;
    canvas.MoveTo(e, y - 10);
    canvas.LineTo(tip, y);
    canvas.LineTo(e, y + 10);
}

} // namespace vk
