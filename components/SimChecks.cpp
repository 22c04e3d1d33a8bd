/*
 * Implements the three watching components on TGrundBT. The stop turns a high-to-low change of its
 * input into a request on the program instead of ending the run itself. The test point stores its
 * input value each step and repaints its whole symbol only when that value differs from the one it
 * last showed; its live-state key changes with the value for views that compare keys. The range
 * check drives its three outputs from comparisons of X against the two bounds. Each Paint draws
 * around BodyCentre, and the registration function makes the three classes known to the class
 * registry.
 */
#include "components/SimChecks.h"

#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "platform/Canvas.h"

#include <cstring>

namespace vk {

// A sink with one input and no outputs.
const TComponentRow kSimStopRow{
    .ClassName = "TBTStop", .Prefix = {"Stp"}, .DefaultName = {"Simulation\rStop"},
    .HelpContext = 18570, .Inputs = 1, .Outputs = 0, .InputNames = "|Stp"};
const TComponentRow kTestPointRow{
    .ClassName = "TBTTestpunkt", .Prefix = {"TP"}, .DefaultName = {"Test"},
    .HelpContext = 18531, .Inputs = 1, .Outputs = 0, .InputNames = ""};
// Inputs from the top are XH, X, XL, matching InputValue(0), (1) and (2) in Calculate; outputs OL,
// OK and OH are indices 0, 1 and 2.
const TComponentRow kRangeCheckRow{
    .ClassName = "TBTRangeCheck", .Prefix = {"RGC"},
    .DefaultName = {"Bereichsprüfung", "Range check", "Testeur de limites"},
    .HelpContext = 18416, .Inputs = 3, .Outputs = 3, .InputNames = "XH X XL", .OutputNames = "OL OK OH"};

namespace {

// Every symbol here is drawn in kSelectedColor while selected, otherwise in black.
TColor symbolColour(const TIOBauteil& c) { return c.Selected ? kSelectedColor : clBlack; }

// Draws a vertical shaft at x from `from` to `tip`, with two barbs meeting at the tip. back lies 5
// pixels from the tip on the side of `from`, so the head always points toward tip: from cy-32 to
// tip cy-14 gives back = cy-19, a head pointing down.
void arrow(TCanvas& canvas, int32_t x, int32_t from, int32_t tip)
{
    const int32_t back = tip > from ? tip - 5 : tip + 5;
    canvas.MoveTo(x, from);
    canvas.LineTo(x, tip);
    canvas.MoveTo(x - 5, back);
    canvas.LineTo(x, tip);
    canvas.MoveTo(x + 5, back);
    canvas.LineTo(x, tip);
}

} // namespace

// ---- simulation stop ----

void TBTStop::Calculate()
{
    // LastLevel is the level of the previous step, so only a high step followed by a low one
    // requests the stop.
    const bool level = InputHigh(0);
    if (LastLevel && !level) {
        // Never the stop itself from here: the components after this one
        // still have their step to do, and the stop frees what they use.
        Program().StopRequested = true;
        // A program that only runs also asks to close after the stop.
        if (Program().RunOnly)
            Program().CloseRequested = true;
    }
    // SimStart clears LastLevel, so an input that is low from the first step never counts as
    // falling.
    LastLevel = level;
}

void TBTStop::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const auto [cx, cy] = BodyCentre();
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 35;
    canvas.Font.Color = symbolColour(*this);
    canvas.Brush.Style = bsClear;
    // The offsets centre the word for the 35-pixel font set above.
    canvas.TextOut(cx - 40, cy - 34, "STOP");
}

// ---- test point ----

TRect TBTTestpunkt::GetBounds() const
{
    // The bounds shrink by 20 on top and bottom to match the frame Paint draws at Body.top + 20
    // and Body.bottom - 20.
    TRect r = TGrundBT::GetBounds();
    r.top += 20;
    r.bottom -= 20;
    return r;
}

std::string TBTTestpunkt::SymbolText() const
{
    // FormatGeneral3 is used only while a run is on and live states are shown.
    return ShowLiveStates && Program().Running ? FormatGeneral3(Value) : std::string("TEST");
}

void TBTTestpunkt::Paint(TCanvas& canvas)
{
    // Pins are drawn directly instead of through TGrundBT::Paint, so the body is the narrowed
    // frame below.
    for (const auto& p : Inputs)
        DrawPin(canvas, *p, true);
    for (const auto& p : Outputs)
        DrawPin(canvas, *p, false);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = symbolColour(*this);
    canvas.Pen.Width = 3;
    canvas.Rectangle(Body.left, Body.top + 20, Body.right, Body.bottom - 20);
    const bool live = ShowLiveStates && Program().Running;
    // LastShown records the value now on screen; DrawPinStates compares against it, and SimStart
    // sets it to Value - 1 so the first live draw differs.
    if (live)
        LastShown = Value;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 25;
    canvas.Font.Color = live ? clRed : clGray;
    const std::string text = SymbolText();
    const auto [cx, cy] = BodyCentre();
    canvas.TextOut(cx - canvas.TextWidth(text) / 2, cy - 12, text);
    // Pin states go on top only when live states are shown.
    if (ShowLiveStates)
        TGrundBT::DrawPinStates(canvas);
}

uint64_t TBTTestpunkt::LiveStateKey() const
{
    // The pin states and the value the frame shows.
    const double shown = double(Value);
    uint64_t bits = 0;
    // memcpy takes the double's bit pattern without breaking aliasing rules; any change of Value
    // that changes those bits changes the key.
    std::memcpy(&bits, &shown, sizeof bits);
    const uint64_t key = (TGrundBT::LiveStateKey() ^ bits) * 0x100000001b3ull;
    // kAlwaysRedraw is a reserved key, so a computed key equal to it is moved one below it.
    return key == kAlwaysRedraw ? key - 1 : key;
}

void TBTTestpunkt::DrawPinStates(TCanvas& canvas)
{
    // The whole symbol, its pin states with it, only for a new value.
    if (ShowLiveStates && Program().Running && Value != LastShown)
        Paint(canvas);
    else
        TGrundBT::DrawPinStates(canvas);
}

// ---- range check ----

void TBTRangeCheck::Calculate()
{
    const Extended xh = InputValue(0), x = InputValue(1), xl = InputValue(2);
    // With XL = 2 and XH = 5: X = 1.9 raises OL, X = 2 raises OK (lower bound included), X = 5
    // raises OH (upper bound excluded).
    SetOutputHigh(0, x < xl);
    SetOutputHigh(1, xl <= x && x < xh);
    SetOutputHigh(2, x >= xh);
}

void TBTRangeCheck::Paint(TCanvas& canvas)
{
    // A grey band with a sloped line through it in three coloured segments, and two arrows
    // pointing from above and below onto the band's edges.
    TGrundBT::Paint(canvas);
    const auto [cx, cy] = BodyCentre();
    canvas.Pen.Style = psClear;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0xC0C0C0;
    canvas.FillRect({cx - 30, cy - 14, cx + 30, cy + 6});
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = 0xFF0000;
    canvas.MoveTo(cx - 28, cy + 24);
    canvas.LineTo(cx - 10, cy + 6);
    canvas.Pen.Color = 0x00FF00;
    canvas.LineTo(cx + 10, cy - 14);
    canvas.Pen.Color = 0x0000FF;
    canvas.LineTo(cx + 28, cy - 32);
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;
    arrow(canvas, cx, cy - 32, cy - 14);
    arrow(canvas, cx, cy + 24, cy + 6);
    canvas.Pen.Width = 2;
    canvas.Pen.Color = symbolColour(*this);
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(cx - 30, cy - 34, cx + 30, cy + 26);
}

// Registers the stop, test point and range check classes.
void RegisterSimCheckClasses()
{
    RegisterClass<TBTStop>();
    RegisterClass<TBTTestpunkt>();
    RegisterClass<TBTRangeCheck>();
}

} // namespace vk
