#pragma once
// Shared ground of the clocks and timing components (their class values come
// from their rows): line glyphs drawn in the component's colour.
#include "core/GrundBT.h"
#include "core/Translation.h"

#include <initializer_list>
#include <string>

namespace vk {

class TTimedBT : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;

protected:
    // The glyph inside the body, after the symbol, in the glyph colour.
    virtual void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) = 0;
    // A line of width 2 through the points, relative to (cx, top).
    void PaintLine(TCanvas& canvas, std::initializer_list<TPoint> offsets, int32_t cx, int32_t top);
    // The edge triangle of input i inside the body.
    void PaintEdgeMark(TCanvas& canvas, int i);

    // Seconds since a performance-counter stamp.
    static Extended SecondsSince(int64_t stamp);
};

} // namespace vk
