#pragma once
// The seven-segment component: the logic inputs "a" to "g" switch the
// segments of its element's digit.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_7Segment.h"

namespace vk {

class TBT7Segment : public TFrontComponentOf<T7Segment> {
    VK_CLASS(TBT7Segment)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Calculate() override;
    void SimStart() override;

    uint8_t LastPattern() const { return last_; }

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

private:
    uint8_t last_ = 0;
    uint8_t drawn_ = 0;
};

} // namespace vk
