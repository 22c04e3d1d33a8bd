/*
 * Drives a seven-segment element from seven logic inputs. Calculate packs inputs a..g into a bit
 * pattern, with bit i for input i, and rebuilds the element's painter only when that pattern
 * changed. SimStart blanks every segment. The glyph draws seven strokes labelled a..g, lit from
 * last_ while the sheet shows live states. SymbolStateChanged compares the painter's pattern with
 * the one last drawn.
 */
#include "panel/controls/BT_7Segment.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBT7Segment::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(7, 0, "T7Segment", "7Seg", 18045);
}

std::string TBT7Segment::GetDefaultName() const
{
    return ByLanguage("7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments");
}

void TBT7Segment::NameInputs()
{
    // One letter per input, counting up from 'a'.
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName(std::string(1, char('a' + i)));
}

void TBT7Segment::Calculate()
{
    uint8_t pattern = 0;
    for (int i = 0; i < 7; ++i)
        if (InputHigh(i))
            pattern |= uint8_t(1 << i);
    // An unchanged pattern skips the rebuild. last_ is updated even without an element, so the
    // glyph still follows the inputs.
    if (pattern == last_)
        return;
    if (T7Segment* e = Element()) {
        // One rebuild for all seven segments.
        e->Painter->SetSegmentFields(pattern);
        e->Painter->BuildDigits();
        e->Painter->Repaint();
    }
    last_ = pattern;
}

void TBT7Segment::SimStart()
{
    // With last_ at 0, an all-low first step triggers no rebuild; the segments are already cleared
    // here.
    last_ = 0;
    if (T7Segment* e = Element()) {
        for (int i = 0; i < 7; ++i)
            e->Painter->SetSeg(i, false);
        e->Painter->Repaint();
    }
}

bool TBT7Segment::SymbolStateChanged()
{
    const uint8_t now = Element() ? Element()->Painter->SegmentPattern() : 0;
    if (now == drawn_)
        return false;
    drawn_ = now;
    return true;
}

void TBT7Segment::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    struct Stroke {
        int x1, y1, x2, y2, tx, ty;
    };
    static const Stroke strokes[7] = {
        {-25, -78, 25, -78, -6, -110}, {31, -72, 31, -12, 39, -48}, {31, 0, 31, 60, 39, 12},
        {-25, 66, 25, 66, -6, 68},     {-31, 0, -31, 60, -51, 12},  {-31, -72, -31, -12, -51, -48},
        {-25, -6, 25, -6, -6, -44},
    };
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 6;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 30;
    canvas.Font.Style = 0;
    canvas.Font.Color = Selected ? 255 : 0x808080;
    const bool live = LiveDisplay();
    for (int i = 0; i < 7; ++i) {
        const Stroke& s = strokes[i];
        // A stroke is lit only when live display is on and its bit is set in last_, the pattern
        // computed last, not read from the element.
        canvas.Pen.Color = live && ((last_ >> i) & 1) ? 0x00FF00 : 0x808080;
        canvas.MoveTo(cx + s.x1, cy + s.y1);
        canvas.LineTo(cx + s.x2, cy + s.y2);
        canvas.TextOut(cx + s.tx, cy + s.ty, std::string(1, char('a' + i)));
    }
}

} // namespace vk
