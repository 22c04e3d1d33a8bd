#pragma once
// The linear transfer elements of control engineering in real time: first-
// and second-order lag and the first-order lag with differentiating input.
// Parameters come in on pins; time follows the sample-rate setting.
#include "components/SampleRate.h"
#include "core/ComponentRow.h"

namespace vk {

extern const TComponentRow kPT1Row, kPT2Row, kDT1Row;

// T1 * y' + y = X, output P * y; "1/T1" is the reciprocal time constant.
class TBTPT1 : public TStamped<TSampledBT, kPT1Row> {
    VK_CLASS(TBTPT1)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Y = 0;
    int64_t TimeBase = 0;
};

// T0^2 * y'' + 2 * D * T0 * y' + y = P * X with v = T0 * y'; "1/T" is 1/T0.
class TBTPT2 : public TStamped<TSampledBT, kPT2Row> {
    VK_CLASS(TBTPT2)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended V = 0;
    Extended Y = 0;
    int64_t TimeBase = 0;
};

// T1 * y' + y = KD * X', backward Euler over the measured time; a fixed
// sample time only spaces the computations.
class TBTDT1 : public TStamped<TSampledBT, kDT1Row> {
    VK_CLASS(TBTDT1)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Y = 0;
    Extended Previous = 0;   // filtered input of the last computation
    TFilter Filter;
    int64_t TimeBase = 0;

protected:
    TFilter* OwnFilter() override { return &Filter; }
    int FilterVersion() const override { return 45; }
};

} // namespace vk
