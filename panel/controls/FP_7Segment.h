#pragma once
// A single seven-segment digit whose segments are switched one by one.
#include "panel/controls/DisplayElement.h"
#include "panel/controls/LcdDisplay.h"

namespace vk {

class T7Segment : public TDisplayElement {
    VK_ELEMENT(T7Segment)
public:
    T7Segment();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetHintergrundFarbe(TColor c) override;

    // The digit fills the element with a 2-pixel margin.
    void DoResize();

    TLcdDisplay* Painter;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace vk
