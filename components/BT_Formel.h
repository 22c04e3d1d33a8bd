#pragma once
// The formula component: one output computed from a formula over its inputs
// "E0".."E<n-1>" by the text-rewriting evaluator. The formula is evaluated
// only when the text after substituting the input values has changed.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <string>

namespace vk {

extern const TComponentRow kFormelRow;

class TBTFormel : public TStamped<TGrundBT, kFormelRow> {
    VK_CLASS(TBTFormel)
public:
    static constexpr int32_t kMaxInputs = 16;
    // The output when the formula gives an error.
    static constexpr Extended kErrorValue = 1e33L;

    void Calculate() override;
    void SimStart() override;
    void Paint(TCanvas& canvas) override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;

    // How the dialog stores a typed formula: upper case, "," as ".".
    static std::string StoredFormula(std::string text);

    std::string Formula;
    // The text of the last evaluation; a new run clears it.
    std::string LastText;

private:
    std::string Working;
};

void RegisterFormulaClasses();

} // namespace vk
