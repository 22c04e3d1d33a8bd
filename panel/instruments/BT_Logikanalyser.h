#pragma once
// The eight-channel logic analyser's component: reads the eight data inputs
// as one pattern every step, starts a sweep manually, in a loop, on an edge
// of the trigger input or of one data channel, and while a sweep runs stores
// one pattern per clock (every n-th step, every n-th 50 ms tick, or each
// falling edge of the external clock) until 100 are taken. It keeps the
// window's settings in the project, partly in a fixed 260-byte block.
#include "panel/base/FrontComponent.h"
#include "panel/instruments/InstrumentPrint.h"

#include <QPointer>

#include <array>
#include <string>
#include <vector>

namespace vk {

class TMyAnalyser;

// The fixed block of the project data (little-endian 16-bit values).
struct TAnalyserSettingsBlock {
    static constexpr size_t kSize = 260;
    static constexpr size_t kNameLength = 30;
    std::array<std::string, 8> Names;   // UTF-8; stored as up to 30 Windows-1252 bytes
    bool SysClock = true, TimeClock = false, ExtClock = false;
    int16_t SysIndex = 0, TimeIndex = 0;
    int16_t Left = 40, Top = 40;

    TAnalyserSettingsBlock();
    std::array<uint8_t, kSize> Encode() const;
    // Throws std::runtime_error when a name's length byte exceeds 30.
    static TAnalyserSettingsBlock Decode(const uint8_t* bytes);
};

class TBT_Analyser : public TFrontComponent {
    VK_CLASS(TBT_Analyser)
public:
    void AfterConstruction() override;
    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    void TimerTick() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    // The window's caption carries the component's number.
    void Renumbered() override { SetWindowCaption(); }

    void SetWindowCaption();
    void ApplyWindowSettings();
    // The window (not owned); empty for palette and library copies.
    TMyAnalyser* Window() const;

    // Stored settings: what the project gave, handed to a new window.
    TAnalyserSettingsBlock Block;
    int32_t TriggerIndex = 0;
    int32_t WindowWidth = 400, WindowHeight = 310;
    bool TriggerSlope = true;
    bool Fill = false;
    std::array<TColor, 8> Colours;
    TInstrumentPrintSettings Print;

    // Sweep state.
    bool PreviousExt = false;
    bool PreviousTrigger = false;
    int32_t SampleCounter = 0;
    int32_t StepCounter = 0;
    int32_t StepDivider = 0;
    int32_t TickCounter = 0;
    int32_t TicksPerPattern = 1;
    uint8_t ClockMode = 0;

protected:
    // The main window's part: the window is made, named, given the settings
    // and docked into the new element.
    void ElementAttached() override;

private:
    uint8_t readPattern() const;
    QPointer<TMyAnalyser> window_;
};

} // namespace vk
