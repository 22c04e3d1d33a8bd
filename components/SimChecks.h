#pragma once
// Three small components that watch the circuit: the simulation stop (a
// falling input ends the run, or the whole stand-alone program), the test
// point (shows its input's value inside its symbol while live states are
// shown) and the range check (below, inside or above a range).
#include "components/Edge.h"
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

extern const TComponentRow kSimStopRow, kTestPointRow, kRangeCheckRow;

// A falling edge on "|Stp" asks for the end of the run. The request is
// served when the outermost step has returned, so every other component
// still completes the step in which the stop was asked for; a stand-alone
// program then closes. The input has to be high in some step of the run
// first: an input that is low from the start never stops it.
class TBTStop : public TStamped<TGrundBT, kSimStopRow> {
    VK_CLASS(TBTStop)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override { LastLevel = false; }

    bool LastLevel = false;
};

// Its symbol is a frame around the live value; it is painted again only
// when the value has changed since it was last shown (a sheet view compares
// LiveStateKey; a direct drawing of the states, DrawPinStates, checks the
// value itself).
class TBTTestpunkt : public TStamped<TGrundBT, kTestPointRow> {
    VK_CLASS(TBTTestpunkt)
public:
    void Paint(TCanvas& canvas) override;
    TRect GetBounds() const override;
    void Calculate() override { Value = InputValue(0); }
    void SimStart() override { LastShown = Value - 1; }
    void DrawPinStates(TCanvas& canvas) override;
    uint64_t LiveStateKey() const override;
    // "TEST" unless a run is on and the live states are shown.
    std::string SymbolText() const;

    Extended Value = 0;
    Extended LastShown = 0;
};

// "OL" = X < XL, "OK" = XL <= X < XH, "OH" = X >= XH. No start of its own:
// the outputs keep their values between runs until the first step.
class TBTRangeCheck : public TStamped<TGrundBT, kRangeCheckRow> {
    VK_CLASS(TBTRangeCheck)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
};

void RegisterSimCheckClasses();

} // namespace vk
