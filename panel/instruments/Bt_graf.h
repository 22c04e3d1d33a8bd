#pragma once
// The Y(t) recorder component: samples up to four inputs into its element
// on every tick of the element's timer, starts and stops recordings on
// falling edges of "|REC" and "|STP" (or the element's buttons), plays a
// recording back to its outputs, and saves each finished recording as a
// ".GRF" file in the "Data" folder when an export prefix is set.
#include "panel/base/Bt_Front.h"
#include "platform/Clock.h"

#include <string>

namespace vk {

class TFPGraf;

class TBTGraf : public TBTFront {
    VK_CLASS(TBTGraf)
public:
    TBTGraf();
    ~TBTGraf() override;
    void AfterConstruction() override;
    // Six inputs, or seven and six outputs with playback.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return (in == 6 && out == 0) || (in == 7 && out == 6);
    }

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    void PrepareStart() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;

    void SetAllowPlayback(bool on);
    TFPGraf* Element() const;

    // The element's callbacks.
    void TimebaseChanged(TFPGraf* e);
    void StartRecording();
    void StartPlayback();
    void StopRecording();
    void TimerTick();

    // The timer interval for a sample time: whole milliseconds, or one
    // minute for sample times above a minute (the ticks are then counted).
    static int TimerInterval(double sampleTime);
    // How many samples pass between two updates of the view.
    static int FollowDivider(double sampleTime);
    // The file a finished recording goes to, inside the "Data" folder.
    static std::string ExportFileName(const std::string& prefix, bool overwrite, TDateTime now);

    bool AllowPlayback = false;
    int32_t SampleCounter = 0;
    Extended SampleTime = 0.1L;
    int32_t MinuteCounter = 0;
    uint16_t RepaintCounter = 0;
    uint8_t RepaintDivider = 1;
    bool Running = false;
    bool Playback = false;
    bool PrevRec = false, PrevStp = false, PrevPly = false;
    bool ChannelEnabled[4] = {false, false, false, false};
    int32_t PlaybackIndex = 0;
    // The error of the last export; empty when it was written.
    std::string LastExportError;

private:
    bool exportFailed_ = false;
};

} // namespace vk
