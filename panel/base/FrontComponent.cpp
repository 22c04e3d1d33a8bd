/*
 * Shared steps for components that own a front-panel element. SetupFront sets the pins, element
 * class, language-dependent prefix and help context. Paint and DrawPinStates both draw the glyph
 * through the subclass's PaintSymbol; DrawPinStates does so only during a run, with an element
 * attached, when SymbolStateChanged reports a new state. SetFrontElement links through the base
 * first and then calls ElementAttached.
 */
#include "panel/base/FrontComponent.h"

#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TFrontComponent::SetupFront(int32_t inputs, int32_t outputs, std::string_view elementClass,
                                 const TFrontPrefixes& prefixes, int32_t helpContext)
{
    SetInputCount(inputs);
    SetOutputCount(outputs);
    // The element class is cut to its first 20 characters and the prefix below to 10; shorter
    // strings stay whole.
    FrontElementClass = std::string(elementClass.substr(0, 20));
    std::string_view prefix = prefixes.German;
    // Any language other than 1 or 2 falls back to the German prefix.
    switch (UiLanguage()) {
    case 1: prefix = prefixes.English; break;
    case 2: prefix = prefixes.French; break;
    default: break;
    }
    Prefix = std::string(prefix.substr(0, 10));
    HelpContext = helpContext;
}

bool TFrontComponent::LiveDisplay() const
{
    // On a sheet the top sheet's setting counts and this component's own flag is ignored.
    if (Sheet)
        return Sheet->TopSheet()->ShowLiveStates;
    return ShowLiveStates;
}

void TFrontComponent::SymbolPen(TCanvas& canvas) const
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = Selected ? kSelectedColor : Colour;
}

void TFrontComponent::Paint(TCanvas& canvas)
{
    TBTFront::Paint(canvas);
    PaintSymbol(canvas, CenterX(), CenterY());
}

void TFrontComponent::DrawPinStates(TCanvas& canvas)
{
    // SymbolStateChanged is only asked with an element attached, and it stores the state it
    // reports.
    if (Program().Running && FrontElement && SymbolStateChanged())
        PaintSymbol(canvas, CenterX(), CenterY());
    TBTFront::DrawPinStates(canvas);
}

void TFrontComponent::SetFrontElement(TFP_Element* e)
{
    TBTFront::SetFrontElement(e);
    // Unlinking with nullptr skips the hook.
    if (e)
        ElementAttached();
}

} // namespace vk
