#pragma once
// The text label: a free piece of text on a sheet with its own font.
#include "core/Bauteil.h"

#include <functional>
#include <string>

namespace vk {

// Font of a text label. Height in logical units as the Windows program kept
// it: negative is the character height, positive the cell height.
struct TLabelFont {
    std::string Name = "Arial";
    int32_t Height = -27;   // size 20 at 96 dpi
    uint8_t Style = 0;      // bold 1, italic 2, underline 4, strike-out 8
    TColor Color = 0;
};

class TText : public TBauteil {
    VK_CLASS(TText)
public:
    static constexpr size_t kMaxText = 50;
    static constexpr size_t kMaxFontName = 31;
    static constexpr size_t kRecordSize = 94;

    TText();

    void Paint(TCanvas& canvas) override;
    bool HitTest(TPoint device, const TCanvas& canvas) const override;
    TPoint* HitWiringPoint(TPoint) override { return nullptr; }
    void MoveBy(int32_t dx, int32_t dy) override;
    TRect GetBounds() const override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // Stores the text cut to 50 characters.
    void SetText(const std::string& s);

    std::string Text = "Text";
    int16_t Width = 200;
    int16_t Height = 200;
    std::function<void(TText*)> OnNeuZeichnen;
    TLabelFont Font;
};

// Font size in points for a height in logical units at 96 dpi, and back,
// with the rounding of the Windows font object.
int32_t FontHeightToSize(int32_t height);
int32_t FontSizeToHeight(int32_t size);

// The first n characters of a UTF-8 text.
std::string Utf8Left(const std::string& s, size_t n);

} // namespace vk
