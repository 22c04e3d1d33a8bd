#pragma once
// Synchronous up/down counters with parallel outputs, counting on the falling
// edge of "|CK". Output 0 is the ripple carry "/RCO", which follows the count
// one step late and is high at the terminal count; outputs 1.. are the count
// bits, highest first. The loadable kinds take the data inputs while "/LD" is
// low, without a clock edge.
#include "components/Edge.h"
#include "core/GrundBT.h"

namespace vk {

class TCounterBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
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
    struct TInfo {
        const char* Prefix;
        int Bits;
        int32_t Max;
        bool Loadable;
        bool Retained;
        const char* Name[3];      // German, English, French
        const char* Caption[3];
    };
    virtual const TInfo& Info() const = 0;
    void Setup();
    void WriteCount(int32_t count);
};

#define VK_COUNTER(NAME)                                                    \
    class NAME : public TCounterBase {                                      \
        VK_CLASS(NAME)                                                      \
    public:                                                                 \
        void AfterConstruction() override                                   \
        {                                                                   \
            TCounterBase::AfterConstruction();                              \
            Setup();                                                        \
        }                                                                   \
    protected:                                                              \
        const TInfo& Info() const override;                                 \
    };

VK_COUNTER(TBTCNT4)
VK_COUNTER(TBTCNT8)
VK_COUNTER(TBTCNT16)
VK_COUNTER(TBTCNT4D)
VK_COUNTER(TBTCNTLD)
VK_COUNTER(TBTCNTL)
VK_COUNTER(TBTCNTL8)
VK_COUNTER(TBTCNTL16)

#undef VK_COUNTER

void RegisterCounterClasses();
// Flip-flops and counters, the sequential logic of the library.
void RegisterFlipFlopAndCounterClasses();

} // namespace vk
