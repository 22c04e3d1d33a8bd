#include "core/Segment.h"

namespace vk {

// Drawing waits for the canvas; a wire piece draws nothing until then.
void TSegment::Paint(TCanvas& canvas)
{
}

bool TSegment::HitTest(TPoint device, const TCanvas& canvas) const
{
    return false;
}

} // namespace vk
