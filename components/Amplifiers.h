#pragma once
// Three small analog blocks: the amplifier (offset plus input times a gain,
// all three from inputs and bounded), the gain (input times a factor set in
// its dialog) and the offset (input plus a constant set in its dialog).
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <string>

namespace vk {

extern const TComponentRow kAmplifierRow, kGainRow, kOffsetRow;

// -limit below -limit, limit above limit, else v.
Extended Bound(Extended v, Extended limit);

// "Out" = Bound("Off" + "In" x "A", 1E20), the gain bounded to 1E12 and
// input and offset to 1E20.
class TBTVerstaerker : public TStamped<TGrundBT, kAmplifierRow> {
    VK_CLASS(TBTVerstaerker)
public:
    static constexpr Extended kValueLimit = 1E20L, kGainLimit = 1E12L;

    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override { SetOutputValue(0, 0); }
};

// What the gain and the offset share: one constant, streamed as an
// extended value, shown in the hint and edited as text.
class TConstantBT : public TGrundBT {
public:
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void SimStart() override { SetOutputValue(0, 0); }

    Extended Constant = 0;

protected:
    // The label of the dialog's one row.
    virtual std::string RowLabel() const = 0;
};

class TBTGain : public TStamped<TConstantBT, kGainRow> {
    VK_CLASS(TBTGain)
public:
    TBTGain() { Constant = 1; }
    void Paint(TCanvas& canvas) override;
    void Calculate() override { SetOutputValue(0, InputValue(0) * Constant); }

protected:
    std::string RowLabel() const override;
};

class TBTOffset : public TStamped<TConstantBT, kOffsetRow> {
    VK_CLASS(TBTOffset)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override { SetOutputValue(0, InputValue(0) + Constant); }
    // The symbol's text: 3 significant digits, "+" in front from 0 on.
    std::string SymbolText() const;

protected:
    std::string RowLabel() const override { return "Offset"; }
};

void RegisterAmplifierClasses();

} // namespace vk
