#pragma once
// Synchronous up/down counters with parallel outputs, counting on the falling
// edge of "|CK". Output 0 is the ripple carry "/RCO", which follows the count
// one step late and is high at the terminal count; outputs 1.. are the count
// bits, highest first. The loadable kinds take the data inputs while "/LD" is
// low, without a clock edge.
#include "components/Edge.h"
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

class TCounterBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return &Count; }
    void SimStart() override;
    void ApplyRow(const TComponentRow& row) override;
    // One step on pins seen either way (see core/StepPins.h).
    template <class P>
    void StepWith(const P& p);
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    // The caption drawn down the body in the current language; empty for a
    // language index outside 0..2.
    std::string Caption() const;

    int32_t Count = 0;
    bool Carry = false;   // written to "/RCO" in the next step
    TEdge Clock;

    enum { kCK, kRST, kUD, kENT, kENP, kLD, kD0 };

protected:
    int Bits = 4;
    int32_t Max = 15;       // the row's Param
    bool Loadable = false;  // with "/LD" and the data inputs
    void WriteCount(int32_t count);
    template <class P>
    void PutCount(const P& p, int32_t count) const;
};

extern const TComponentRow kCounter4Row, kCounter8Row, kCounter16Row, kDecadeCounterRow, kLoadableDecadeCounterRow,
    kLoadableCounter4Row, kLoadableCounter8Row, kLoadableCounter16Row;

class TBTCNT4 : public TStamped<TCounterBase, kCounter4Row> { VK_CLASS(TBTCNT4) };
class TBTCNT8 : public TStamped<TCounterBase, kCounter8Row> { VK_CLASS(TBTCNT8) };
class TBTCNT16 : public TStamped<TCounterBase, kCounter16Row> { VK_CLASS(TBTCNT16) };
class TBTCNT4D : public TStamped<TCounterBase, kDecadeCounterRow> { VK_CLASS(TBTCNT4D) };
class TBTCNTLD : public TStamped<TCounterBase, kLoadableDecadeCounterRow> { VK_CLASS(TBTCNTLD) };
class TBTCNTL8 : public TStamped<TCounterBase, kLoadableCounter8Row> { VK_CLASS(TBTCNTL8) };
class TBTCNTL16 : public TStamped<TCounterBase, kLoadableCounter16Row> { VK_CLASS(TBTCNTL16) };

// The loadable 4-bit counter keeps no state: each run starts at 0.
class TBTCNTL : public TStamped<TCounterBase, kLoadableCounter4Row> {
    VK_CLASS(TBTCNTL)
public:
    void SaveState(TIniFile&, const std::string&) override {}
    void LoadState(TIniFile&, const std::string&, int) override {}
};

void RegisterCounterClasses();
// Flip-flops and counters, the sequential logic of the library.
void RegisterFlipFlopAndCounterClasses();

} // namespace vk
