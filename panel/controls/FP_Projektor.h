#pragma once
// A picture viewer of the front panel driven by a number: the element holds
// an ordered tray of picture files and shows the one at the selected
// position (1-based), taking the picture's aspect ratio at its height.
#include "panel/base/FP_Element.h"

#include <QImage>

namespace vk {

class TProjektor : public TFP_Element {
    VK_ELEMENT(TProjektor)
public:
    TProjektor();
    ~TProjektor() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void StandAloneFiles(std::vector<std::string>& files) const override;

    int32_t GetPictureIndex() const { return PictureIndex; }
    // Shows the picture at position n (clamped to the tray; 0 or less shows
    // none). An unchanged position does nothing unless forced.
    void SetPictureIndex(int32_t n, bool force = false);
    bool PictureShown() const { return !Picture.isNull(); }

    int32_t PictureIndex = 0;
    TStringList Pictures;
    QImage Picture;   // null while hidden
};

} // namespace vk
