#pragma once
// Shift registers of 4, 8 and 16 bits, plain and with parallel load. A
// falling edge of "|CK" shifts the word one place: with "L/R" high to the
// left (Qk to Qk+1, "DL" into Q0), with it low to the right (Qk+1 to Qk, "DR"
// into Q<n-1>). The data shifted or loaded is the level of the step before
// the edge. "/RST" low clears at once; "/LD" low loads the sampled word and
// wins over both. The word shown is retained state.
#include "components/BoxedBlock.h"
#include "components/Edge.h"
#include "core/ComponentRow.h"

namespace vk {

// Inputs "|CK", "/RST", "L/R", "DL", "DR", with load also "/LD" and
// "D0".."D<n-1>"; outputs from the top "Q0".."Q<n-1>". The row's Param is n.
class TShiftRegisterBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return &Clock; }
    template <class P>
    void StepWith(const P& p);
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    enum { kCK, kRST, kLR, kDL, kDR, kLD, kD0 };

    TEdge Clock;
    bool SampledLeft = false;
    bool SampledRight = false;
    // Bit k is the level shown on Qk.
    int32_t State = 0;
    // Members with load: the parallel inputs in the last step that was not
    // a falling edge.
    int32_t LoadWord = 0;

protected:
    int Bits = 4;
    bool Loadable = false;
    int32_t Mask() const { return int32_t((uint32_t(1) << Bits) - 1); }
    void ShowWord(int32_t word);
    template <class P>
    void PutWord(const P& p, int32_t word) const;
};

extern const TComponentRow kShift4Row, kShift8Row, kShift16Row, kShiftLoad4Row, kShiftLoad8Row, kShiftLoad16Row;

class TBTSREG : public TStamped<TShiftRegisterBase, kShift4Row> { VK_CLASS(TBTSREG) };
class TBTSREG8 : public TStamped<TShiftRegisterBase, kShift8Row> { VK_CLASS(TBTSREG8) };
class TBTSREG16 : public TStamped<TShiftRegisterBase, kShift16Row> { VK_CLASS(TBTSREG16) };
class TBTSREGL : public TStamped<TShiftRegisterBase, kShiftLoad4Row> { VK_CLASS(TBTSREGL) };
class TBTSREGL8 : public TStamped<TShiftRegisterBase, kShiftLoad8Row> { VK_CLASS(TBTSREGL8) };
class TBTSREGL16 : public TStamped<TShiftRegisterBase, kShiftLoad16Row> { VK_CLASS(TBTSREGL16) };

void RegisterShiftRegisterClasses();

} // namespace vk
