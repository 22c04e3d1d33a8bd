#pragma once
// The counter component: counts falling edges on "|UP" and "|DN", holds the
// preset while "/RST" is low and puts the count on "Z".
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_COUNTER.h"

namespace vk {

class TBTCounter : public TFrontComponentOf<TCounter> {
    VK_CLASS(TBTCounter)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void NameOutputs() override;
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == InputCount && out == 1; }
    void Calculate() override;
    void SimStart() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

private:
    bool lastUp_ = false, lastDn_ = false, firstStep_ = true;
    std::string drawn_;
};

} // namespace vk
