#pragma once
// The six flip-flops: plain and level-clocked RS, the RS, JK and D
// master-slave kinds (Q changes on the falling clock edge) and the transparent
// D latch. Output 0 is "/Q", output 1 "Q". Their state survives between runs
// through the state file.
#include "components/Edge.h"
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

struct TObjectPins;

// The row's Param is the state a new flip-flop starts with (1: Q high).
class TFlipFlopBase : public TGrundBT {
public:
    void ApplyRow(const TComponentRow& row) override;
    // Q, then the state of the kind.
    const void* StepKernelState() const override { return &Q; }
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;
    void SimStart() override;

    bool Q = false;

protected:
    bool StartQ() const;
    // Writes "Q" and "/Q" from Q.
    void WriteQ();
    template <class P>
    [[gnu::always_inline]] inline void PutQ(const P& p) const;
    // Q becomes q; the outputs are written only when it changed.
    template <class P>
    [[gnu::always_inline]] void PutIfChanged(bool q, const P& p)
    {
        if (q != Q) {
            Q = q;
            PutQ(p);
        }
    }
    // Extra state bytes of a class beyond Q, by key.
    virtual void SaveExtra(TIniFile&, const std::string&) {}
    virtual void LoadExtra(TIniFile&, const std::string&) {}
    virtual void StartExtra() {}
    // Whether the class writes its outputs only on change, and so at once
    // when its state is restored.
    virtual bool WritesOnChange() const { return false; }
};

extern const TComponentRow kRSFlipFlopRow, kRSLatchRow, kDLatchRow;
extern const TComponentRow kRSMasterSlaveRow, kJKMasterSlaveRow, kDMasterSlaveRow;

class TBTRSFF : public TStamped<TFlipFlopBase, kRSFlipFlopRow> {
    VK_CLASS(TBTRSFF)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
};

class TBTRSFFZ : public TStamped<TFlipFlopBase, kRSLatchRow> {
    VK_CLASS(TBTRSFFZ)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
};

class TBTDFFZ : public TStamped<TFlipFlopBase, kDLatchRow> {
    VK_CLASS(TBTDFFZ)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
};

// The master-slave kinds: asynchronous "/S" (input 0) and "/R" (last input)
// act when low, reset winning; otherwise a rising clock edge loads the
// master and a falling one hands it to Q.
class TMasterSlaveBase : public TFlipFlopBase {
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;

    TEdge Clock;   // clock level of the previous step

protected:
    static constexpr int kClock = 2;
    bool WritesOnChange() const override { return true; }
    // One step of the kind D, whose members say what the master does: the
    // slave's new Q on a falling edge (Falling), the master's update from
    // inputs 1 and 3 on a rising one (Rising), and with "/S" or "/R" active
    // (Asynchronous, which only the RS kind follows).
    template <class D, class P>
    [[gnu::always_inline]] static inline void StepAs(D& d, const P& p);
    virtual void Step(const TObjectPins& p) = 0;
    void Asynchronous(bool) {}
};

class TBTRSFFF : public TStamped<TMasterSlaveBase, kRSMasterSlaveRow> {
    VK_CLASS(TBTRSFFF)
    friend class TMasterSlaveBase;
public:
    bool Master = true;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
protected:
    void Step(const TObjectPins& p) override;
    bool Falling(bool) const { return Master; }
    void Rising(bool s, bool r);
    void Asynchronous(bool q) { Master = q; }
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { Master = true; }
};

class TBTJKFF : public TStamped<TMasterSlaveBase, kJKMasterSlaveRow> {
    VK_CLASS(TBTJKFF)
    friend class TMasterSlaveBase;
public:
    bool J = false;
    bool K = false;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
    template <class P>
    void StepClocked(const P& p);
protected:
    void Step(const TObjectPins& p) override;
    // Q after a falling clock: toggles with J and K, follows J when they differ.
    bool Falling(bool q) const { return J && K ? !q : J != K ? J : q; }
    void Rising(bool j, bool k)
    {
        J = j;
        K = k;
    }
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { J = K = false; }
};

class TBTDFFF : public TStamped<TMasterSlaveBase, kDMasterSlaveRow> {
    VK_CLASS(TBTDFFF)
    friend class TMasterSlaveBase;
public:
    bool Master = false;
    TStepKernel StepKernel() const override;
    template <class P>
    void StepWith(const P& p);
protected:
    void Step(const TObjectPins& p) override;
    bool Falling(bool) const { return Master; }
    void Rising(bool d, bool) { Master = d; }
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { Master = false; }
};

void RegisterFlipFlopClasses();

} // namespace vk
