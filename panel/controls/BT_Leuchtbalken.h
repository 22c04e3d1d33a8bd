/*
 * Declares the light bar component, which adds only its setup, default name and symbol to the
 * shared bar behaviour of TBarComponent.
 */
#pragma once
// The light bar component.
#include "panel/controls/BT_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"

namespace vk {

class TBTLeuchtbalken : public TBarComponent {
    VK_CLASS(TBTLeuchtbalken)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
