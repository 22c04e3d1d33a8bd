#pragma once
// The digital adjustor with a knob: puts the knob's rounded value as 8 bits
// on its outputs, the highest bit on output 0.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Poti.h"

namespace vk {

class TBTDPoti : public TFrontComponentOf<TPoti> {
    VK_CLASS(TBTDPoti)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    // -1 when created; kept across runs, as the outputs keep their values.
    int32_t LastValue = -1;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void ElementAttached() override;
};

// Names outputs 0..7 "D7" .. "D0".
void NameByteOutputs(TIOBauteil& c);
// Bit 0 of a on output 7, ..., bit 7 on output 0; higher bits are dropped.
void WriteByteOutputs(TIOBauteil& c, int32_t a);
// The "h00...hFF" caption of the digital adjustors' symbols.
void PaintByteRange(TCanvas& canvas, int32_t x, int32_t y);

} // namespace vk
