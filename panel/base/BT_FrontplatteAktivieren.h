#pragma once
// Library component that switches the front-panel window to a panel, and
// optionally prints it, on a falling clock edge.
#include "core/GrundBT.h"

namespace vk {

class TBTFPActivate : public TGrundBT {
    VK_CLASS(TBTFPActivate)
public:
    static constexpr int32_t PrintBit = 0x1000;

    TBTFPActivate();
    void AfterConstruction() override;

    std::string GetDefaultName() const override;
    void NameInputs() override;
    void Paint(TCanvas& canvas) override;
    void SimStart() override;
    void Calculate() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;

    int32_t PanelWord = 1;   // bits 0..11 panel from 1, bit 12 print

private:
    bool lastClock_ = false;
};

// Registers the components of this area with the class registry.
void RegisterFrontComponentClasses();

} // namespace vk
