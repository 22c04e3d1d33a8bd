#pragma once
// The hotkey sender: a falling edge of "|SND" presses the configured key on
// the front panels, the following rising edge releases it. Whatever reacts to
// that key in run mode (element hotkeys, hotkey receivers) reacts as if the
// user had pressed it.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <functional>
#include <memory>

namespace vk {

class THotkey;

// The front-panel window's key dispatch, as the components reach it: key
// code (0, digits, letters, 32 space), the Shift/Alt/Ctrl bits of THotkey,
// and press or release. The program's composition fills it.
using TPanelKeySink = std::function<void(uint16_t key, uint8_t shift, bool down)>;
TPanelKeySink& PanelKeySink();

extern const TComponentRow kHotkeySenderRow;

class TBTHotkey_Senden : public TStamped<TTimedBT, kHotkeySenderRow> {
    VK_CLASS(TBTHotkey_Senden)
public:
    TBTHotkey_Senden();
    ~TBTHotkey_Senden() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;

    std::unique_ptr<THotkey> Hotkey;
    // The level of "|SND" in the previous step; not reset by a run.
    bool LastSend = false;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterHotkeySenderClasses();

} // namespace vk
