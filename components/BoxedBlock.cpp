/*
 * Draws the base block, then its caption vertically in Colour; no row or an empty caption draws no
 * caption.
 */
#include "components/BoxedBlock.h"

#include "core/ComponentRow.h"

namespace vk {

void TBoxedBlock::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const std::string text = Caption();
    if (!text.empty())
        DrawVerticalCaption(canvas, text, Colour);
}

std::string TBoxedBlock::Caption() const
{
    return Row ? Row->Caption.Pick() : std::string();
}

} // namespace vk
