#include "components/BoxedBlock.h"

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

void TBoxedBlock::NameRun(bool inputs, int first, const char* stem, int n, bool descending)
{
    auto& pins = inputs ? Inputs : Outputs;
    for (int i = 0; i < n && first + i < int(pins.size()); ++i)
        pins[size_t(first + i)]->SetName(stem + std::to_string(descending ? n - 1 - i : i));
}

} // namespace vk
