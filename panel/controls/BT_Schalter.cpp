/*
 * Provides what the switch components share (element lookup, drawn state and drawing helpers) and
 * implements the logic switch on top of it. Switch casts the linked element, so ElementState reads
 * false and the symbol off when no switch is linked. The logic switch writes its output at run
 * start and afterwards only on a change. PaintLever draws from DrawnState, mirrors as needed and
 * returns the output pin's y for a push button's cap.
 */
#include "panel/controls/BT_Schalter.h"

#include "core/Translation.h"
#include "panel/controls/FP_Schalter.h"
#include "platform/Canvas.h"

namespace vk {

TSchalter* TSwitchComponentBase::Switch() const
{
    return dynamic_cast<TSchalter*>(FrontElement);
}

bool TSwitchComponentBase::ElementState()
{
    TSchalter* s = Switch();
    return s && s->GetEingeschaltet();
}

void TSwitchComponentBase::Setup(int inputs, int outputs, const char* de, const char* en, const char* fr,
                                 int32_t help)
{
    SetupFront(inputs, outputs, "TSchalter", TFrontPrefixes{de, en, fr}, help);
}

void TSwitchComponentBase::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

void TSwitchComponentBase::NameOutputs()
{
    for (auto& p : Outputs)
        p->Name.clear();
}

bool TSwitchComponentBase::SymbolStateChanged()
{
    TSchalter* s = Switch();
    // Reads IsOn, whereas ElementState reads GetEingeschaltet, so the drawn lever follows IsOn.
    const uint8_t now = s && s->IsOn() ? 1 : 0;
    if (now == DrawnState)
        return false;
    DrawnState = now;
    return true;
}

void TSwitchComponentBase::Contact(TCanvas& canvas, int32_t x, int32_t y)
{
    canvas.Ellipse(x - 6, y - 6, x + 6, y + 6);
}

void TSwitchComponentBase::DrawCap(TCanvas& canvas, int32_t cx, int32_t capY, int32_t plungerEnd, int halfWidth)
{
    canvas.MoveTo(cx - halfWidth, capY + 6);
    canvas.LineTo(cx - halfWidth, capY);
    canvas.LineTo(cx + halfWidth, capY);
    canvas.LineTo(cx + halfWidth, capY + 6);
    canvas.Pen.Width = 1;
    canvas.MoveTo(cx, capY);
    canvas.LineTo(cx, plungerEnd);
    canvas.Pen.Width = 2;
}

void MakePushButton(TFP_Element* e)
{
    // Elements that are not switches, and nullptr, are left unchanged.
    if (auto* s = dynamic_cast<TSchalter*>(e))
        s->SetTaster(true);
}

// ---- logic switch ----

void TBTSchalter::AfterConstruction()
{
    TSwitchComponentBase::AfterConstruction();
    Setup(0, 1, "S", "SW", "IN", 18100);
}

std::string TBTSchalter::GetDefaultName() const
{
    return ByLanguage("Schalter\rlogisch", "Switch", "Interrupteur");
}

void TBTSchalter::SimStart()
{
    // Writes unconditionally, so the output starts right even if LastState left over from an
    // earlier run already matches.
    const bool on = ElementState();
    SetOutputHigh(0, on);
    LastState = on;
}

void TBTSchalter::Calculate()
{
    // Written only on a change, so another output may pull the net meanwhile.
    const bool on = ElementState();
    if (on != bool(LastState)) {
        SetOutputHigh(0, on);
        LastState = on;
    }
}

int32_t TBTSchalter::PaintLever(TCanvas& canvas)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsClear;
    // s flips every horizontal offset while L and R swap sides, so one set of coordinates draws
    // both orientations.
    const int s = Mirrored ? -1 : 1;
    const int32_t L = Mirrored ? Body.right : Body.left;
    const int32_t R = Mirrored ? Body.left : Body.right;
    const int32_t cy = Body.top + (Body.bottom - Body.top) / 2;
    const int32_t y = OutputCount > 0 ? Out(0).Y : cy;
    // When off, the lever's free end sits 18 pixels above the pin line; when on, it lies on the
    // line.
    const int d = DrawnState ? 0 : 18;
    canvas.MoveTo(R - 15 * s, y);
    canvas.LineTo(R - 30 * s, y);
    canvas.MoveTo(L + 15 * s, cy);
    canvas.LineTo(L + 30 * s, cy);
    Contact(canvas, R - 30 * s, y);
    Contact(canvas, L + 30 * s, cy);
    canvas.MoveTo(R - 30 * s, y);
    canvas.LineTo(L + 30 * s, y - d);
    return y;
}

void TBTSchalter::PaintSymbol(TCanvas& canvas, int32_t, int32_t)
{
    PaintLever(canvas);
}

} // namespace vk
