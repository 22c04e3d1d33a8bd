#pragma once
// The joystick and thumbwheel components. The joystick puts X and Y of its
// element on two outputs in every step and "MOV" high while the knob is held;
// the thumbwheel turns the wheel's queued steps into clock pulses on "CLK"
// with the direction on "U/D", one step at a time at a fixed pace.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Raendel.h"

namespace vk {

class TBTJoyst : public TFrontComponentOf<TFPJoystick> {
    VK_CLASS(TBTJoyst)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

class TBTRaendel : public TFrontComponentOf<TFPRaendel> {
    VK_CLASS(TBTRaendel)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    bool PulseHigh = false;
    int32_t WaitSteps = 0;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// The stick symbol both components draw.
void PaintStickSymbol(TCanvas& canvas, int32_t cx, int32_t cy);

} // namespace vk
