#pragma once
// The XY recorder component: on each falling edge of "|Add" it adds the
// point (Xin, Yin) to its element, a falling edge of "|RST" clears the plot,
// and every 50 ms tick of a run moves the element's marker to the inputs.
#include "panel/base/FrontComponent.h"

namespace vk {

class TFPXY;

class TBTXY : public TFrontComponentOf<TFPXY> {
    VK_CLASS(TBTXY)
public:
    ~TBTXY() override;
    void AfterConstruction() override;
    // Old projects stored the component without "|RST".
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return out == 0 && (in == 3 || in == 4); }
    void LoadFromStream(TReader& r, int version) override;
    void TimerTick() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

    void AddPoint();

    bool PrevAdd = false, PrevRst = false;
};

} // namespace vk
