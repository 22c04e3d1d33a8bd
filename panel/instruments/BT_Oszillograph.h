#pragma once
// The two-channel oscilloscope's component: decides in every step whether a
// sweep starts, takes one sample pair whenever the sample period of real
// time has passed (on the clock's performance counter, independent of the
// step rate, catching up after late steps), and keeps the window's settings
// in the project.
#include "panel/base/FrontComponent.h"

#include <QPointer>

#include <string>
#include <vector>

namespace vk {

class TOscillograph;

class TBT_Scope : public TFrontComponent {
    VK_CLASS(TBT_Scope)
public:
    void AfterConstruction() override;
    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void DrawPinStates(TCanvas& canvas) override;
    uint64_t LiveStateKey() const override { return kAlwaysRedraw; }

    void SetWindowCaption();
    void ApplyWindowSettings();
    // The window (not owned); empty for palette and library copies.
    TOscillograph* Window() const;

    // Stored settings: what the project gave, handed to a new window.
    int32_t TimeDivIndex = 5;
    int32_t TriggerIndex = 5;
    bool TriggerSlope = true;
    int32_t RangeAIndex = 21, RangeBIndex = 21;
    Extended TriggerThreshold = 0.0001L;
    int32_t ColourStyle = 0;
    double PrintZoom = 0.5;
    std::vector<std::string> Comments;
    std::string Headline;
    int32_t ZoomPosition = 120;
    bool BlackWhite = false, PageCenter = true;
    int32_t PrinterIndex = -1, Orientation = 0;
    bool Background = false;
    int32_t PrintOffsetX = 0, PrintOffsetY = 0, PreviewOffsetX = 0, PreviewOffsetY = 0;
    int32_t WindowLeft = 10, WindowTop = 10, WindowWidth = 100, WindowHeight = 100;

    // Sweep state.
    int32_t SampleCounter = 0;
    int32_t SampleFactor = 1;
    Extended PreviousTrigger = 0;
    int64_t LastSampleTime = 0;

protected:
    // The main window's part: the window is made, named, given the settings
    // and docked into the new element.
    void ElementAttached() override;

private:
    QPointer<TOscillograph> window_;
};

} // namespace vk
