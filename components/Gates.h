#pragma once
// The six logic gates. Every input is read as a level (an unconnected one is
// high, an inverted one the opposite) and the output is written every step.
#include "core/GrundBT.h"

namespace vk {

class TGateBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void NameInputs() override;
    void NameOutputs() override;
    int EditProperties() override;
    // The shared dialog row: input count 2..16 as a list index.
    static constexpr int kMinInputs = 2;
    static constexpr int kMaxInputs = 16;

protected:
    void Setup(const char* prefix, int inputs, int32_t helpContext);
    // The dialog offers 2..16 inputs; one output.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in >= kMinInputs && in <= kMaxInputs && out == 1;
    }
    // Number of high inputs; the gates only need the count.
    int HighInputs() const;
    // The glyph inside the body, drawn after the symbol.
    virtual void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) = 0;
    // The negation flag at the output.
    void PaintNegation(TCanvas& canvas, int32_t cy);
    static void Glyph(TCanvas& canvas, int height, int32_t x, int32_t y, const char* text);
};

class TBTInverter : public TGateBase {
    VK_CLASS(TBTInverter)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    int EditProperties() override { return 0; }
    void Calculate() override { SetOutputHigh(0, !InputHigh(0)); }

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == 1 && out == 1; }
};

class TBTAnd : public TGateBase {
    VK_CLASS(TBTAnd)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "AND"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() == InputCount); }
};

class TBTNand : public TGateBase {
    VK_CLASS(TBTNand)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "NAND"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() != InputCount); }
};

class TBTOr : public TGateBase {
    VK_CLASS(TBTOr)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "OR"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() > 0); }
};

class TBTNor : public TGateBase {
    VK_CLASS(TBTNor)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "NOR"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() == 0); }
};

class TBTExor : public TGateBase {
    VK_CLASS(TBTExor)
public:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "EXOR"; }
    void Calculate() override { SetOutputHigh(0, (HighInputs() & 1) != 0); }
};

} // namespace vk

namespace vk {
void RegisterGateClasses();
} // namespace vk
