#pragma once
// Integrator and differentiator over real time, at every step ("Max") or at
// a fixed sample time.
#include "components/SampleRate.h"
#include "core/ComponentRow.h"

namespace vk {

extern const TComponentRow kIntegratorRow, kDifferentiatorRow;

class TBTIntegrierer : public TStamped<TSampledBT, kIntegratorRow> {
    VK_CLASS(TBTIntegrierer)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Integral = 0;
    int64_t TimeBase = 0;
};

class TBTDifferenzierer : public TStamped<TSampledBT, kDifferentiatorRow> {
    VK_CLASS(TBTDifferenzierer)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;

    TFilter Filter;
    Extended Previous = 0;   // filtered input of the last sample
    int32_t SampleCount = 0;
    int64_t TimeBase = 0;
    // Samples between two moves of the time base, so that the schedule
    // never needs large products of the sample time.
    static constexpr int32_t kScheduleSpan = 1000;

protected:
    TFilter* OwnFilter() override { return &Filter; }
    int FilterVersion() const override { return 40; }
};

} // namespace vk
