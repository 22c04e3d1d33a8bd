#include "core/Iobt.h"

namespace vk {

bool TIOBauteil::HitTest(TPoint device, const TCanvas& canvas) const
{
    return false;
}

void TIOBauteil::DrawVerticalCaption(TCanvas& canvas, const std::string& text, TColor colour) const
{
}

void DrawRotatedText(TCanvas& canvas, int32_t x, int32_t y, const std::string& text, int angle)
{
}

} // namespace vk
