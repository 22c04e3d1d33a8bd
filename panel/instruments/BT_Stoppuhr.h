#pragma once
// The stopwatch component: falling edges on "|RUN", "|STP" and "|RST" start,
// stop and reset its element; "T" carries the elapsed seconds and "$T" the
// display text; running state and elapsed time survive in the state file.
#include "panel/base/FrontComponent.h"
#include "panel/instruments/FP_Stoppuhr.h"

namespace vk {

class TBTStopUhr : public TFrontComponentOf<TStopUhr> {
    VK_CLASS(TBTStopUhr)
public:
    ~TBTStopUhr() override;
    void AfterConstruction() override;
    // Older projects carry only the "T" output.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == 3 && (out == 1 || out == 2); }
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;

    void Start();
    void Stop();
    void Reset();

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    void SetText();
    bool prevRun_ = false, prevStp_ = false, prevRst_ = false;
};

} // namespace vk
