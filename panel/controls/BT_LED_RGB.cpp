/*
 * Mixes three input voltages into one RGB colour for the LED in every step and draws a
 * fixed-colour LED symbol.
 */
#include "panel/controls/BT_LED_RGB.h"

#include "core/Translation.h"
#include "panel/controls/BT_LED.h"
#include "platform/Canvas.h"

namespace vk {

void TBTRGB_LED::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(3, 0, "TRGBLED", "RGB", 18012);
}

std::string TBTRGB_LED::GetDefaultName() const
{
    return UiLanguage() == 2 ? "Led RGB" : "RGB-LED";
}

void TBTRGB_LED::NameInputs()
{
    static const char* const names[] = {"R", "G", "B"};
    for (size_t i = 0; i < Inputs.size(); ++i)
        Inputs[i]->SetName(i < 3 ? names[i] : "");
}

uint32_t TBTRGB_LED::Channel(Extended volts)
{
    // 2.5 V gives 127.5, which rounds half to even to 128; 6 V gives 306, clipped to 255.
    Extended c = volts / 5 * 255;
    // The negated test also maps a NaN to 0.
    if (!(c > 0))
        return 0;
    if (c > 255)
        c = 255;
    return uint32_t(RoundHalfEven(c));
}

void TBTRGB_LED::Calculate()
{
    if (TPLED* e = Element())
        e->SetRGBFarbe(Channel(InputValue(0)) + 256 * Channel(InputValue(1)) + 65536 * Channel(InputValue(2)));
}

void TBTRGB_LED::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    PaintLedSymbol(canvas, cx, cy, 0x000080);
}

} // namespace vk
