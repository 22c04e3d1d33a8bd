#pragma once
// The table component: on each falling edge of "|Add" it appends a row of
// its channel inputs, each formatted by its column's number format, with the
// time and date; while "/RST" is low it keeps the table empty.
#include "panel/base/FrontComponent.h"

namespace vk {

class TTabelle;

class TBTTabelle : public TFrontComponentOf<TTabelle> {
    VK_CLASS(TBTTabelle)
public:
    ~TBTTabelle() override;
    void AfterConstruction() override;
    // One to 64 channels, then "|Add" and "/RST"; no outputs.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return out == 0 && in >= 3 && in <= 66; }
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    // The rows stay visible after a run until the next start.
    void SimStop() override {}
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

    // The channel count: the element's columns and this component's inputs.
    void SetChannels(int n);
    int Channels() const { return InputCount - 2; }
    void AddRow();

    bool PrevAdd = false;

protected:
    void ElementAttached() override;
};

} // namespace vk
