#include "components/BoxedBlock.h"

#include "core/ComponentRow.h"
#include "core/Translation.h"
#include "platform/Filer.h"

namespace vk {

void TBoxedBlock::Setup(const char* prefix, int inputs, int outputs, int32_t helpContext, bool hasDialog)
{
    SetInputCount(inputs);
    SetOutputCount(outputs);
    FrontElementClass.clear();
    Prefix = prefix;
    HasDialog = hasDialog;
    WantsTicks = false;
    HelpContext = helpContext;
}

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
