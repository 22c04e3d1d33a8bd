#include "core/Makro.h"

namespace vk {

// Drawing waits for the canvas.
void TMakro::Paint(TCanvas& canvas)
{
}

void TMakro::DrawStubStates(TCanvas& canvas)
{
}

void TMakro::DrawLiveStates(TCanvas& canvas)
{
}

} // namespace vk
