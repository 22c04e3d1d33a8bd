#pragma once
// The pen plotter component: passes pen position, ranges, pen state, width,
// colour and fade to its element every step, clears the picture on a
// falling edge of "|RST" and fades it on every 50 ms tick.
#include "panel/base/FrontComponent.h"
#include "panel/instruments/FP_Stiftplotter.h"

namespace vk {

class TBTStiftplotter : public TFrontComponentOf<TStiftplotter> {
    VK_CLASS(TBTStiftplotter)
public:
    void AfterConstruction() override;
    void TimerTick() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;

    bool PrevReset = true;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
