/*
 * Combines two logic inputs into the two-colour LED's status. The status is passed only when it
 * changes, and the symbol repaints when the element's status differs from the one drawn.
 */
#include "panel/controls/BT_Led_Duo.h"

#include "core/Translation.h"
#include "panel/controls/BT_LED.h"
#include "platform/Canvas.h"

namespace vk {

void TBTDuoLED::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(2, 0, "TDuoLED", "DLED", 18010);
}

std::string TBTDuoLED::GetDefaultName() const
{
    return UiLanguage() == 2 ? "Led double" : "Duo-LED";
}

void TBTDuoLED::NameInputs()
{
    static const char* const names[] = {"L1", "L2"};
    for (size_t i = 0; i < Inputs.size(); ++i)
        Inputs[i]->SetName(i < 2 ? names[i] : "");
}

void TBTDuoLED::SimStart()
{
    // Off, but the status stays for the next change.
    if (TPLED* e = Element())
        e->SetEingeschaltet(false);
    // With last_ at 0, a first step with both inputs low passes nothing, and any high input is a
    // change.
    last_ = 0;
}

void TBTDuoLED::Calculate()
{
    TPLED* e = Element();
    if (!e)
        return;
    // L1 alone gives 1, L2 alone 2, both 3 and neither 0.
    const uint8_t v = uint8_t((InputHigh(0) ? 1 : 0) + (InputHigh(1) ? 2 : 0));
    if (v != last_) {
        e->SetDuoLEDStatus(v);
        last_ = v;
    }
}

void TBTDuoLED::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    const TPLED* e = Element();
    // A live display shows the element's current colour; otherwise it is grey.
    PaintLedSymbol(canvas, cx, cy, e && LiveDisplay() ? e->CurrentColor() : TColor(0x808080));
}

} // namespace vk
