#pragma once
// Registers and latches of 2, 4, 8 and 16 bits. A register is master-slave:
// the rising edge of "|CK" takes the data inputs into an internal stage, the
// falling edge shows that stage on the outputs. A latch is transparent: while
// "CK" is high its outputs follow the data inputs, while it is low they hold.
// "/RST" low clears the outputs at once. The word shown is retained state.
#include "components/BoxedBlock.h"
#include "components/Edge.h"
#include "core/ComponentRow.h"

namespace vk {

// Inputs "/RST", "|CK" (latch: "CK"), "D0".."D<n-1>"; outputs from the top
// "Q0".."Q<n-1>", so output list index n-1-k carries bit k. The row's Param is n.
class TWordStoreBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    // The word, then the state of the kind.
    const void* StepKernelState() const override { return &State; }
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    enum { kRST, kCK, kD0 };

    // Bit k is the level shown on Qk.
    int32_t State = 0;

protected:
    int Bits = 4;
    int32_t Mask() const { return int32_t((uint32_t(1) << Bits) - 1); }
    // Writes bit k of the word to Qk.
    void ShowWord(int32_t word);
    template <class P>
    void PutWord(const P& p, int32_t word) const;
    // The outputs are Q0..Q<n-1>, the inputs /RST, the clock and n data inputs.
    bool WholeWord() const { return InputCount == kD0 + Bits && OutputCount == Bits; }
};

class TRegisterBase : public TWordStoreBase {
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    TEdge Clock;
    // The data inputs at the last rising edge.
    int32_t Internal = 0;
};

class TLatchBase : public TWordStoreBase {
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
};

extern const TComponentRow kRegister2Row, kRegister4Row, kRegister8Row, kRegister16Row;
extern const TComponentRow kLatch2Row, kLatch4Row, kLatch8Row, kLatch16Row;

class TBTREG2 : public TStamped<TRegisterBase, kRegister2Row> { VK_CLASS(TBTREG2) };
class TBTREG4 : public TStamped<TRegisterBase, kRegister4Row> { VK_CLASS(TBTREG4) };
class TBTREG8 : public TStamped<TRegisterBase, kRegister8Row> { VK_CLASS(TBTREG8) };
class TBTREG16 : public TStamped<TRegisterBase, kRegister16Row> { VK_CLASS(TBTREG16) };
class TBTREG2_T : public TStamped<TLatchBase, kLatch2Row> { VK_CLASS(TBTREG2_T) };
class TBTREG4_T : public TStamped<TLatchBase, kLatch4Row> { VK_CLASS(TBTREG4_T) };
class TBTREG8_T : public TStamped<TLatchBase, kLatch8Row> { VK_CLASS(TBTREG8_T) };
class TBTREG16_T : public TStamped<TLatchBase, kLatch16Row> { VK_CLASS(TBTREG16_T) };

void RegisterRegisterClasses();

} // namespace vk
