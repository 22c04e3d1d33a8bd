/*
 * Drives a light bar that shows a 0–100 percent level as a continuous coloured strip with up to
 * four colour zones, either as a filled bar or as a single dot. A new percent becomes a target
 * position. That position is shown at once when the matching attack or decay interval is zero;
 * otherwise the timer steps AttackStep and DecayStep move the shown position toward it. DrawBar
 * only invalidates the pixels that change, and Paint redraws the bar at the shown position and
 * resyncs the last-drawn state. The length is snapped to 4n + 1 pixels on every resize, and
 * settings are streamed in a fixed field order that ReadData mirrors.
 */
#include "panel/controls/FP_Leuchtbalken.h"

#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QResizeEvent>

#include <cmath>

namespace vk {

namespace {

void WriteRawDouble(TWriter& w, double v)
{
    // Writes the double's in-memory bytes unchanged, so ReadRawDouble must read the same number of
    // bytes back.
    w.Write(&v, sizeof v);
}

double ReadRawDouble(TReader& r)
{
    // Starts at zero so the value is defined before Read fills it.
    double v = 0;
    r.Read(&v, sizeof v);
    return v;
}

} // namespace

// ---- light bar ----

TLeuchtbalken::TLeuchtbalken()
{
    SetHint(ByLanguage("Leuchtbalken", "Luminous row", "Rampe lumineuse"));
    SetWert(0);
    // Sets the default 16 × 160 size. The explicit DoResize then snaps the length straight away,
    // so a vertical bar becomes 160 / 4 * 4 + 1 = 161 pixels long.
    resize(16, 160);
    DoResize();
}

int32_t TLeuchtbalken::PercentToPos(int32_t p) const
{
    // Maps a percent to a pixel along the bar's length, inside the frame and one pixel in from it.
    // For example, with extent 161 and fw 2 the span is 155: p = 50 gives 2 + 77 + 1 = 80 (trunc
    // of 77.5). In the LBoben/LBlinks orientations the fraction is inverted, so 100% lands nearest
    // the start.
    const int fw = FrameWidth();
    const int extent = Vertical() ? height() : width();
    const double f = orientation_ == LBoben || orientation_ == LBlinks ? (100.0 - p) / 100 : p / 100.0;
    return fw + int32_t(std::trunc((extent - 2 * fw - 2) * f)) + 1;
}

bool TLeuchtbalken::Rising(int32_t a, int32_t b) const
{
    // Positions grow toward higher levels except in LBoben/LBlinks, where a smaller position means
    // a higher level. Equal positions are never rising.
    return orientation_ == LBoben || orientation_ == LBlinks ? b < a : b > a;
}

int TLeuchtbalken::Zone() const
{
    // Counts the limits the percent strictly exceeds; a percent equal to a limit stays in the
    // lower zone. With Limits {50, 75, 90}, 80% gives zone 2 and 95% gives zone 3.
    int z = 0;
    for (int i = 0; i < 3; ++i)
        if (percent_ > Limits[size_t(i)])
            z = i + 1;
    return z;
}

void TLeuchtbalken::SetLEDOrientation(TOrientation o)
{
    if (o == orientation_)
        return;
    // Re-applies the current Wert so the target is worked out again for the new direction.
    orientation_ = o;
    SetWert(Wert);
}

void TLeuchtbalken::SetLEDProzent(int32_t p)
{
    // Out-of-range input is clamped, so -5 shows as 0% and 130% as 100%.
    percent_ = std::clamp(p, 0, 100);
    target_ = PercentToPos(percent_);
    const bool rose = Rising(shown_, target_);
    const bool fell = Rising(target_, shown_);
    // A zero attack (or decay) interval means no smoothing in that direction, so the bar jumps to
    // the target. In every other case the step timers move shown_ later.
    if ((AttackTimer.Interval() == 0 && rose) || (DecayTimer.Interval() == 0 && fell)) {
        DrawBar(target_);
        shown_ = target_;
    } else if (Zone() != lastZone_) {
        // Even when the position is left to the timers, a zone change recolours the lit part
        // immediately at the current shown position.
        DrawBar(shown_);
    }
}

void TLeuchtbalken::DecayStep()
{
    // Only moves while the level is above the target. Each step covers a tenth of the remaining
    // distance, at least 1 pixel, so a gap of 55 closes by 5, then 5, and so on down to 1-pixel
    // steps.
    if (Rising(target_, shown_)) {
        const int32_t step = std::max(std::abs(target_ - shown_) / 10, 1);
        shown_ += target_ > shown_ ? step : -step;
    }
    DrawBar(shown_);
}

void TLeuchtbalken::AttackStep()
{
    if (Rising(shown_, target_)) {
        const int32_t step = std::max(std::abs(target_ - shown_) / 10, 1);
        shown_ += target_ > shown_ ? step : -step;
    }
    // Called on every tick; DrawBar returns early when neither position nor zone changed.
    DrawBar(shown_);
}

TRect TLeuchtbalken::Band(int32_t a, int32_t b) const
{
    const int fw = FrameWidth();
    // The band runs across the inside of the frame and from the lower position to one past the
    // higher one, so either argument order gives the same rectangle.
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (Vertical())
        return {fw + 1, lo, width() - fw - 1, hi + 1};
    return {lo, fw + 1, hi + 1, height() - fw - 1};
}

void TLeuchtbalken::DrawBar(int32_t y)
{
    const int zone = Zone();
    // DrawBar does not paint. It invalidates, and Paint later draws from shown_.
    if (y == last_ && zone == lastZone_)
        return;
    if (zone != lastZone_) {
        // The zone colours of the lit part change: all of it.
        InvalidateOn(*this, Band(PercentToPos(0), PercentToPos(100)));
    } else if (modus_ == Punkt) {
        // In dot mode the dot covers positions y-2 .. y, so both the old and the new dot areas are
        // invalidated.
        InvalidateOn(*this, Band(last_ - 2, last_ + 1));
        InvalidateOn(*this, Band(y - 2, y + 1));
    } else {
        // In bar mode only the stretch between the old and the new end changes.
        InvalidateOn(*this, Band(last_, y));
    }
    // last_ and lastZone_ record what the next DrawBar compares against.
    last_ = y;
    lastZone_ = zone;
}

void TLeuchtbalken::PaintBar(TCanvas& canvas, int32_t y)
{
    const int fw = FrameWidth();
    const int W = width(), H = height();
    const bool vertical = Vertical();
    // c..e across the bar.
    const int c = fw + 1;
    const int e = vertical ? W - fw - 2 : H - fw - 2;
    auto band = [&](int32_t a, int32_t b, TColor colour) {
        canvas.Pen.Style = psSolid;
        canvas.Pen.Color = colour;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = colour;
        const int lo = std::min(a, b), hi = std::max(a, b);
        if (vertical)
            canvas.Rectangle(c, lo, e, hi);
        else
            canvas.Rectangle(lo, c, hi, e);
    };
    const int zone = Zone();
    if (modus_ == Balken) {
        // z holds the start positions of zones 0–3. The current zone is filled from its own start
        // up to y, and every lower zone is filled completely in its colour. With zone 2 this draws
        // z[2]..y, then z[1]..z[2], then z[0]..z[1].
        int32_t z[4] = {PercentToPos(0), PercentToPos(Limits[0]), PercentToPos(Limits[1]), PercentToPos(Limits[2])};
        band(z[zone], y, Colors[size_t(zone)]);
        for (int i = zone - 1; i >= 0; --i)
            band(z[i], z[i + 1], Colors[size_t(i)]);
        // The unlit part from the 100% end back to y is filled grey.
        band(PercentToPos(100), y, 0x808080);
    } else {
        // In dot mode only the 3-pixel dot around y is drawn, in the current zone's colour.
        band(y - 2, y + 1, Colors[size_t(zone)]);
    }
    // The grid.
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Pen.Width = 1;
    if (vertical) {
        // Grid lines are spaced 4 pixels apart from the inner edge, g / 4 + 1 of them. For H = 161
        // and fw = 2, g = 155 gives 39 lines.
        int g = H - 2 * fw - 2;
        if (g < 0)
            g = H - 2 * fw + 1;
        for (int k = 0; k <= g / 4; ++k) {
            canvas.MoveTo(c, c + 4 * k);
            canvas.LineTo(e, c + 4 * k);
        }
    } else {
        int g = W - 2 * fw - 2;
        if (g < 0)
            g = W - 2 * fw + 1;
        for (int k = 0; k <= g / 4; ++k) {
            canvas.MoveTo(fw + 1 + 4 * k, fw + 1);
            canvas.LineTo(fw + 1 + 4 * k, H - fw - 2);
        }
    }
}

void TLeuchtbalken::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int fw = FrameWidth();
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = 0x808080;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0x808080;
    // The whole track is cleared to grey first so PaintBar only has to draw the lit part.
    canvas.Rectangle(fw + 1, fw + 1, width() - fw - 1, height() - fw - 1);
    PaintBar(canvas, shown_);
    // Paint redrew everything at shown_, so the incremental state is reset to match what is now on
    // screen.
    last_ = shown_;
    lastZone_ = Zone();
}

void TLeuchtbalken::DoResize()
{
    // The snap resizes again, which sets the value for the final length.
    if (Vertical()) {
        // Rounds the length down to a multiple of 4 and adds 1, for example 170 → 169 and 161 →
        // 161.
        const int h = height() / 4 * 4 + 1;
        if (h != height())
            resize(width(), h);
    } else {
        const int w = width() / 4 * 4 + 1;
        if (w != width())
            resize(w, height());
    }
    SetWert(Wert);
}

void TLeuchtbalken::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    DoResize();
}

void TLeuchtbalken::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    // Zone 0's colour is written after zones 1–3; ReadData reads in the same order.
    WriteRaw32(w, Colors[1]);
    WriteRaw32(w, Colors[2]);
    WriteRaw32(w, Colors[3]);
    WriteRaw32(w, Colors[0]);
    for (int16_t l : Limits)
        WriteRaw16(w, l);
    WriteRaw8(w, modus_);
    WriteRaw16(w, attack_);
    WriteRaw16(w, decay_);
    WriteRaw8(w, orientation_);
    WriteRawDouble(w, Von);
    WriteRawDouble(w, Bis);
}

void TLeuchtbalken::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    Colors[1] = ReadRaw32(r);
    Colors[2] = ReadRaw32(r);
    Colors[3] = ReadRaw32(r);
    Colors[0] = ReadRaw32(r);
    for (int16_t& l : Limits)
        l = ReadRaw16(r);
    // Any mode byte other than Punkt falls back to Balken, and an orientation above 3 is clamped
    // to 3.
    modus_ = ReadRaw8(r) == Punkt ? Punkt : Balken;
    const uint16_t attack = uint16_t(ReadRaw16(r));
    const uint16_t decay = uint16_t(ReadRaw16(r));
    orientation_ = TOrientation(std::min<uint8_t>(ReadRaw8(r), 3));
    Von = ReadRawDouble(r);
    Bis = ReadRawDouble(r);
    // The size is clamped to 0..10000 before resize, which also snaps the length. The timers and
    // the value are applied after it so positions use the final length.
    resize(std::clamp(w, 0, 10000), std::clamp(h, 0, 10000));
    SetLEDAttack(attack);
    SetLEDDecay(decay);
    SetWert(Wert);
}

int TLeuchtbalken::EditProperties()
{
    return EditBar(18025, false);
}

} // namespace vk
