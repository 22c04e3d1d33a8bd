#pragma once
// A component whose output is high while its hotkey is held in the running
// front-panel window.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <memory>

namespace vk {

class THotkey;

extern const TComponentRow kHotkeyReceiverRow;

class TBTHotkey_Empfangen : public TStamped<TTimedBT, kHotkeyReceiverRow> {
    VK_CLASS(TBTHotkey_Empfangen)
public:
    TBTHotkey_Empfangen();
    ~TBTHotkey_Empfangen() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void SimStart() override;

    // Owned; the panel window reaches it through HotkeyReceivers().
    std::unique_ptr<THotkey> Hotkey;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterHotkeyReceiverClasses();

} // namespace vk
