#pragma once
// Small analog helpers: a clocked accumulator, a clocked delay line, a
// comparator with three logic outputs, sample and hold, two changeover relays
// and a threshold trigger. Clock inputs act on the falling edge.
#include "components/BoxedBlock.h"
#include "components/Edge.h"
#include "core/ComponentRow.h"

#include <vector>

namespace vk {

extern const TComponentRow kIncrementRow, kAnalogDelayRow, kAnalogCompareRow, kSampleHoldRow, kRelayRow,
    kRelay2Row, kTriggerRow;

// Shared ground: the glyph colour; the class values come from the rows.
class TAnalogSmallBase : public TBoxedBlock {
public:
    void Paint(TCanvas& canvas) override;

protected:
    // The glyph after the symbol, with pen and font in the glyph colour.
    virtual void PaintGlyph(TCanvas&, int32_t /*cx*/, int32_t /*cy*/) {}
};

// Inputs "INC", "U/D", "|CLK", "/RST", "RES"; output "Z".
class TBT_Inkretment : public TStamped<TAnalogSmallBase, kIncrementRow> {
    VK_CLASS(TBT_Inkretment)
public:
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    TEdge Clock;
    Extended Z = 0;
};

// "OUT" is the value "IN" had n falling edges of "|CLK" before.
class TBT_AnalogDelay : public TStamped<TAnalogSmallBase, kAnalogDelayRow> {
    VK_CLASS(TBT_AnalogDelay)
public:
    static constexpr int32_t kMinLength = 1;
    static constexpr int32_t kMaxLength = 1000;

    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // Rebuilds the ring with zeros; the length is clamped to 1..1000.
    void SetLength(int32_t n);
    int32_t Length() const { return N; }
    const std::vector<Extended>& Ring() const { return Values; }

    TEdge Clock;

private:
    int32_t N = 0;
    std::vector<Extended> Values;
    int32_t Index = 0;
};

// Outputs "A<B", "A=B", "A>B" from inputs "A" and "B".
class TBTAnalogVgl : public TStamped<TAnalogSmallBase, kAnalogCompareRow> {
    VK_CLASS(TBTAnalogVgl)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override;
};

// Follows "E" while "/Hld" is high, holds while it is low.
class TBTSample : public TStamped<TAnalogSmallBase, kSampleHoldRow> {
    VK_CLASS(TBTSample)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Held = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Base of the relays: the contact glyph.
class TRelaisBase : public TAnalogSmallBase {
protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// "A" := "E1" when "SEL" is high, else "E0".
class TBTRelais : public TStamped<TRelaisBase, kRelayRow> {
    VK_CLASS(TBTRelais)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
};

// "E" goes to "A1" (output 0) when "SEL" is high, else to "A0" (output 1);
// the other output is 0.
class TBTRelais_2 : public TStamped<TRelaisBase, kRelay2Row> {
    VK_CLASS(TBTRelais_2)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
};

// "A" high while "E" is above the threshold.
class TBTTrigger : public TStamped<TAnalogSmallBase, kTriggerRow> {
    VK_CLASS(TBTTrigger)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
    void SimStart() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;

    Extended Threshold = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterAnalogSwitchingClasses();

} // namespace vk
