#pragma once
// The six flip-flops: plain and level-clocked RS, the RS, JK and D
// master-slave kinds (Q changes on the falling clock edge) and the transparent
// D latch. Output 0 is "/Q", output 1 "Q". Their state survives between runs
// through the state file.
#include "components/Edge.h"
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

// The row's Param is the state a new flip-flop starts with (1: Q high).
class TFlipFlopBase : public TGrundBT {
public:
    void ApplyRow(const TComponentRow& row) override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;
    void SimStart() override;

    bool Q = false;

protected:
    bool StartQ() const;
    // Writes "Q" and "/Q" from Q.
    void WriteQ();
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
};

class TBTRSFFZ : public TStamped<TFlipFlopBase, kRSLatchRow> {
    VK_CLASS(TBTRSFFZ)
public:
    void Calculate() override;
};

class TBTDFFZ : public TStamped<TFlipFlopBase, kDLatchRow> {
    VK_CLASS(TBTDFFZ)
public:
    void Calculate() override;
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
    // The slave's new Q on a falling edge; the master's update on a rising one.
    virtual bool Falling(bool q) const = 0;
    virtual void Rising() = 0;
    // "/S" or "/R" active: the RS kind follows with its master.
    virtual void Asynchronous(bool q) {}
};

class TBTRSFFF : public TStamped<TMasterSlaveBase, kRSMasterSlaveRow> {
    VK_CLASS(TBTRSFFF)
public:
    bool Master = true;
protected:
    bool Falling(bool) const override { return Master; }
    void Rising() override;
    void Asynchronous(bool q) override { Master = q; }
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { Master = true; }
};

class TBTJKFF : public TStamped<TMasterSlaveBase, kJKMasterSlaveRow> {
    VK_CLASS(TBTJKFF)
public:
    bool J = false;
    bool K = false;
protected:
    bool Falling(bool q) const override;
    void Rising() override;
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { J = K = false; }
};

class TBTDFFF : public TStamped<TMasterSlaveBase, kDMasterSlaveRow> {
    VK_CLASS(TBTDFFF)
public:
    bool Master = false;
protected:
    bool Falling(bool) const override { return Master; }
    void Rising() override { Master = InputHigh(1); }
    void SaveExtra(TIniFile& ini, const std::string& section) override;
    void LoadExtra(TIniFile& ini, const std::string& section) override;
    void StartExtra() override { Master = false; }
};

void RegisterFlipFlopClasses();

} // namespace vk
