#pragma once
// The audio input: during a run the left and right sample of a sound-card
// input on "L" and "R", in percent of full scale. The samples replay the
// recording one buffer (a quarter second) behind the device, picked by the
// time elapsed since the buffer became current.
#include "components/AudioInput.h"
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <memory>

namespace vk {

extern const TComponentRow kAudioTriggerRow;

class TBTAudioTrigger : public TStamped<TTimedBT, kAudioTriggerRow> {
    VK_CLASS(TBTAudioTrigger)
public:
    enum { outRight = 0, outLeft = 1 };   // "L" is drawn at the top

    TBTAudioTrigger();
    ~TBTAudioTrigger() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void PrepareStart() override;
    void SimStop() override;
    void Calculate() override;

    std::unique_ptr<TAudioInput> Audio;
    int32_t DeviceIndex = 0;   // 0: no device; else device id + 1
    Extended LeftSample = 0, RightSample = 0;
    int CurrentBuffer = 0;
    int64_t BufferStart = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    int64_t frameIndex() const;
};

void RegisterAudioTriggerClasses();

} // namespace vk
