#pragma once
// The selection list's component. Its output count is its mode: two outputs
// ("$" and "Z") put out the selected entry's text and index as a number
// (analog); three or more put out the text and the index as bits, as many as
// the element's entry count needs (digital).
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Auswahlliste.h"

namespace vk {

class TBTAuswahlliste : public TFrontComponentOf<TAuswahlliste> {
    VK_CLASS(TBTAuswahlliste)
public:
    ~TBTAuswahlliste() override;
    void AfterConstruction() override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == 0 && out >= 2 && out <= kMaxOutputs;
    }

    bool IsAnalog() const { return OutputCount == 2; }
    // Digital mode: the text output and the fewest bit outputs (at least two)
    // that number every entry.
    void AdjustOutputs();

    static constexpr int32_t kMaxOutputs = 32;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    int last_ = 0;
};

} // namespace vk
