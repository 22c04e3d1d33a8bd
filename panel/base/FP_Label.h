#pragma once
// Free text label of a front panel.
#include "panel/base/FP_Element.h"

namespace vk {

class TBeschriftung : public TFP_Element {
    VK_ELEMENT(TBeschriftung)
public:
    // Stored alignment values.
    enum Align : int32_t { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };
    static constexpr size_t MaxText = 60;

    explicit TBeschriftung(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    bool GetPublished() const override { return false; }
    void Paint(TCanvas& canvas) override;

    void SetText(const std::string& t);   // cut to 60 characters
    const std::string& Text() const { return text_; }
    QFont LabelFont() const;
    void SetLabelFont(const QFont& f);

    int32_t Alignment = AlignLeft;
    std::string FontName = "Arial";
    int16_t FontHeight = -12;   // negative: character height in pixels
    uint8_t FontStyle = 0;      // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    TColor FontColor = 0;

private:
    std::string text_ = "Text";
};

} // namespace vk
