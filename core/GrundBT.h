#pragma once
// The standard box symbol that nearly every component draws: pin lines with
// their names outside, a gradient body, negation circles on inverted pins,
// the name under the body and, during a run, the pin states.
#include "core/Iobt.h"

#include <functional>

namespace vk {

class TGrundBT : public TIOBauteil {
    VK_CLASS(TGrundBT)
public:
    TGrundBT() = default;

    void Paint(TCanvas& canvas) override;

    virtual void DrawPin(TCanvas& canvas, const TBauteilPin& pin, bool isInput);
    virtual void DrawInversionCircle(TCanvas& canvas, int i, bool isInput);
    virtual void DrawPinStub(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high);
    // A class that draws more here than the pin states says so in
    // LiveStateKey (or returns kAlwaysRedraw there).
    virtual void DrawPinStates(TCanvas& canvas);
    uint64_t LiveStateKey() const override;
    virtual void DrawStateTriangle(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high);

    // Pin lines in state colours (also the line-state redraw during a run).
    void DrawPinStubStates(TCanvas& canvas);
    // The ">" of an edge input inside the body.
    void DrawClockMark(TCanvas& canvas, int i);
    // A pin name with its marks: "/" an overbar, "|" a small down arrow.
    void DrawPinLabel(TCanvas& canvas, int32_t x, int32_t y, const std::string& name);

    // Whether the pins of this side are drawn left of the body.
    bool IsLeftSide(bool isInput) const { return isInput != Mirrored; }
    // Where a pin's line meets the body.
    int32_t RootX(bool isInput) const { return IsLeftSide(isInput) ? Body.left : Body.right; }
    // The state an input shows: its driver's level during a run, low otherwise.
    bool InputShowsHigh(const TBauteilPin& input) const;

    TColor TopColour = 0xFAFAFA;
    TColor BottomColour = 0xE0E0E0;

protected:
    // Set by the macro pin component: its inputs show MacroPinDriver, and
    // low when there is none.
    bool MacroPinStates = false;
};

} // namespace vk
