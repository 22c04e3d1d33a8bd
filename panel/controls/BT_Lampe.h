#pragma once
// The plastic lamp's component: its one input is the lamp's voltage in
// every step. The lamp keeps its last colour after a run.
#include "panel/controls/FP_Lampe.h"
#include "panel/base/FrontComponent.h"

namespace vk {

class TBTLampe : public TFrontComponentOf<TPLampe> {
    VK_CLASS(TBTLampe)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void Calculate() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

private:
    TLastPassed<TColor> drawn_;
};

} // namespace vk
