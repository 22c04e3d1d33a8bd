#pragma once
// The media player: plays, stops and rewinds its element on falling edges,
// moves the play position from a percentage and puts the position out.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_MediaPlayer.h"

namespace vk {

class TBTMediaPlayer : public TFrontComponentOf<TMediPlayer> {
    VK_CLASS(TBTMediaPlayer)
public:
    ~TBTMediaPlayer() override;
    void AfterConstruction() override;
    void SetFrontElement(TFP_Element* e) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    std::string GetMediaFileName() const;
    // The element's "= RST" hotkey: stop and move to the "POS" input.
    void ResetToPosition();

    bool LastRun = false, LastStop = false, LastReset = false;
    Extended LastPosition = 0;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    // The position of p percent, as the player's milliseconds.
    int64_t PercentToMs(Extended p) const;
};

} // namespace vk
