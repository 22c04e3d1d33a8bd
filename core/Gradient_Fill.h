#pragma once
// Two-colour gradient rectangles and channel-wise colour scaling, used by
// component bodies, the palette and several panel elements.
#include "platform/Types.h"

#include <QColor>

class QPainter;

namespace vk {

// TColor (0x00BBGGRR, or a system colour 0x800000nn) to QColor and back.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// Fills r with c1 when `on` is false; otherwise a linear gradient from c1 at
// the left (horizontal) or top (vertical) edge towards c2 at the far edge.
// Device pixel i of n along the gradient gets, per channel,
// (c1*256 + (c2-c1)*256*i/n) >> 8. Always true.
bool GradientRect(QPainter& canvas, const TRect& r, TColor c1, bool on, bool horizontal, TColor c2);

// Each of red, green and blue times f, halves to even, limited to 0..255;
// the top byte of the result is 0.
TColor ScaleColor(TColor c, double f);

// The gradient needs no system library here; these keep the program's
// start and close sequence.
bool LoadGradientFill();
void UnloadGradientFill();

} // namespace vk
