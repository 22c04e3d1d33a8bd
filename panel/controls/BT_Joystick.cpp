/*
 * Holds the components for the joystick and the thumbwheel. The joystick copies its element's
 * position and knob state to its outputs in every step. The thumbwheel runs a two-phase pulse
 * machine over the wheel's event queue. It first peeks an event and raises CLK with the direction,
 * waits, then takes the event and lowers CLK, and waits again. Both components draw the same stick
 * symbol.
 */
#include "panel/controls/BT_Joystick.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void PaintStickSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    // Draws a round knob on two crossing axes and leaves the brush solid.
    canvas.Pen.Width = 3;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Ellipse(cx - 18, cy - 32, cx + 18, cy + 4);
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    canvas.MoveTo(cx - 36, cy - 14);
    canvas.LineTo(cx + 36, cy - 14);
    canvas.MoveTo(cx, cy + 22);
    canvas.LineTo(cx, cy - 50);
    canvas.Brush.Style = bsSolid;
}

// ---- joystick ----

void TBTJoyst::AfterConstruction()
{
    TFrontComponentOf<TFPJoystick>::AfterConstruction();
    SetupFront(0, 3, "TFPJoystick", "JST", 18175);
}

void TBTJoyst::NameOutputs()
{
    // Names match Calculate: output 0 is "MOV", 1 is "Y", 2 is "X".
    NamePins(false, 0, {"MOV", "Y", "X"});
}

std::string TBTJoyst::GetDefaultName() const
{
    return "Joystick\r(virt.)";
}

void TBTJoyst::Calculate()
{
    TFPJoystick* e = Element();
    if (!e)
        return;
    // One read for both axes: a return due between two reads would put out
    // the old X with the default Y.
    const QPoint v = e->ReadValue();
    SetOutputValue(2, v.x());
    SetOutputValue(1, v.y());
    SetOutputHigh(0, e->KnobHeld);
}

void TBTJoyst::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    PaintStickSymbol(canvas, cx, cy);
}

// ---- thumbwheel ----

void TBTRaendel::AfterConstruction()
{
    TFrontComponentOf<TFPRaendel>::AfterConstruction();
    SetupFront(0, 2, "TFPRaendel", "RDL", 18135);
}

void TBTRaendel::NameOutputs()
{
    NamePins(false, 0, {"|CLK", "U/D"});
}

std::string TBTRaendel::GetDefaultName() const
{
    return ByLanguage("Einstellrad", "Thumbwheel", "Molette");
}

void TBTRaendel::SimStart()
{
    // A run starts in the low phase with no wait pending.
    PulseHigh = false;
    WaitSteps = 0;
    // Steps made while no run was on are dropped.
    if (TFPRaendel* e = Element())
        e->ClearEvents();
}

void TBTRaendel::Calculate()
{
    // The wait counts down before anything else, so each phase lasts the step that set it plus
    // five more.
    if (WaitSteps > 0) {
        --WaitSteps;
        return;
    }
    TFPRaendel* e = Element();
    if (!e)
        return;
    TWheelEvent ev;
    // At the end of the high phase the peeked event is removed from the queue and CLK falls. An
    // event therefore stays queued until its whole pulse has been put out.
    if (PulseHigh) {
        e->TakeEvent(ev);
        SetOutputHigh(0, false);
        PulseHigh = false;
    } else {
        // With no queued step the outputs are left as they are and no wait starts, so the queue is
        // polled again in the next step.
        if (!e->PeekEvent(ev))
            return;
        SetOutputHigh(0, true);
        SetOutputHigh(1, ev.Up != 0);
        PulseHigh = true;
    }
    WaitSteps = 5;
}

void TBTRaendel::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    PaintStickSymbol(canvas, cx, cy);
}

} // namespace vk
