#pragma once
// The six logic gates. Every input is read as a level (an unconnected one is
// high, an inverted one the opposite) and the output is written every step.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

class TGateBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    int EditProperties() override;
    // Gates and the arithmetic blocks keep no state between steps.
    const void* StepKernelState() const override { return nullptr; }
    // The shared dialog row: input count 2..16 as a list index.
    static constexpr int kMinInputs = 2;
    static constexpr int kMaxInputs = 16;

protected:
    // Number of high inputs; the gates only need the count.
    int HighInputs() const;
    // The glyph inside the body, drawn after the symbol.
    virtual void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) = 0;
    // The negation flag at the output.
    void PaintNegation(TCanvas& canvas, int32_t cy);
    static void Glyph(TCanvas& canvas, int height, int32_t x, int32_t y, const char* text);
};

// The pins have no names; the dialog offers 2..16 inputs, the inverter has one.
extern const TComponentRow kInverterRow, kAndRow, kNandRow, kOrRow, kNorRow, kExorRow;

class TBTInverter : public TStamped<TGateBase, kInverterRow> {
    VK_CLASS(TBTInverter)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    int EditProperties() override { return 0; }
    void Calculate() override { SetOutputHigh(0, !InputHigh(0)); }
};

class TBTAnd : public TStamped<TGateBase, kAndRow> {
    VK_CLASS(TBTAnd)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override { SetOutputHigh(0, HighInputs() == InputCount); }
};

class TBTNand : public TStamped<TGateBase, kNandRow> {
    VK_CLASS(TBTNand)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override { SetOutputHigh(0, HighInputs() != InputCount); }
};

class TBTOr : public TStamped<TGateBase, kOrRow> {
    VK_CLASS(TBTOr)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override { SetOutputHigh(0, HighInputs() > 0); }
};

class TBTNor : public TStamped<TGateBase, kNorRow> {
    VK_CLASS(TBTNor)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override { SetOutputHigh(0, HighInputs() == 0); }
};

class TBTExor : public TStamped<TGateBase, kExorRow> {
    VK_CLASS(TBTExor)
public:
    TStepKernel StepKernel() const override;
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override { SetOutputHigh(0, (HighInputs() & 1) != 0); }
};

} // namespace vk

namespace vk {
void RegisterGateClasses();
} // namespace vk
