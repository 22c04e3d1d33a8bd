#pragma once
// The slide projector: shows the picture whose position its input selects.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Projektor.h"

namespace vk {

class TBTProjektor : public TFrontComponentOf<TProjektor> {
    VK_CLASS(TBTProjektor)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;

    Extended LastValue = -1;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Three overlapping slides (also the browser's symbol).
void PaintSlidesSymbol(TCanvas& canvas, int32_t cx, int32_t cy);

} // namespace vk
