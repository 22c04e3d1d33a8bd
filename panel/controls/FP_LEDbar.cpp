/*
 * Drives the bar graphs: a value is scaled to a percent against Von..Bis, the percent becomes a
 * target LED index, and the attack and decay timers move the shown index toward it one step per
 * tick, or it jumps at once when the matching timer's interval is zero. UpdateLeds turns an index
 * into per-LED on flags and invalidates only the LEDs that changed. Paint draws from those flags
 * and from the zone colours that SetLEDAnzahl fixes. The shared property dialog hands its LED rows
 * to the LED bar through the row fields and ApplyLedRows. ReadData must read fields in the order
 * WriteData writes them.
 */
#include "panel/controls/FP_LEDbar.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/controls/FP_PanelLED.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <cmath>

namespace vk {

namespace {

// Writes the double's in-memory bytes unchanged; ReadRawDouble reads the same number of bytes
// back, so both sides depend on the same byte layout.
void WriteRawDouble(TWriter& w, double v)
{
    w.Write(&v, sizeof v);
}

double ReadRawDouble(TReader& r)
{
    double v = 0;
    r.Read(&v, sizeof v);
    return v;
}

} // namespace

// ---- shared ----

TBarElement::TBarElement()
{
    // Each tick moves the shown level one step toward the target; the derived bar supplies the
    // steps.
    DecayTimer.OnTick = [this] { DecayStep(); };
    AttackTimer.OnTick = [this] { AttackStep(); };
    ColorFollowsPanel = true;
}

void TBarElement::SetWert(Extended x)
{
    Wert = x;
    const double span = std::fabs(Bis - Von);
    int32_t p = 0;
    // A zero-width range leaves the percent at 0.
    if (span > 0) {
        const Extended scaled = (x - Extended(Von)) / Extended(span) * 100;
        // Example: Von 0, Bis 1000 and x 125 give 12.5, which rounds half to even to 12. The ±1000
        // bounds keep far-off values out of the int conversion; the clamp then limits the result
        // to 0..100.
        p = scaled >= 1000 ? 100 : scaled <= -1000 ? 0 : int32_t(RoundHalfEven(scaled));
    }
    SetLEDProzent(std::clamp(p, 0, 100));
}

void TBarElement::SetLEDModus(TModus m)
{
    modus_ = m;
    // Re-applies the current percent so the LEDs are lit again under the new mode.
    SetLEDProzent(percent_);
}

void TBarElement::SetLEDAttack(int32_t ms)
{
    // Negative times become 0. SetLEDProzent treats an interval of 0 as a jump instead of
    // stepping.
    attack_ = std::max(ms, 0);
    AttackTimer.SetInterval(attack_);
}

void TBarElement::SetLEDDecay(int32_t ms)
{
    decay_ = std::max(ms, 0);
    DecayTimer.SetInterval(decay_);
}

void TBarElement::OrientationChanged(TOrientation from, TOrientation to)
{
    // Turning between up and down keeps the size; only a change between upright and lying swaps
    // width and height.
    const bool wasVertical = from == LBoben || from == LBunten;
    const bool isVertical = to == LBoben || to == LBunten;
    if (wasVertical != isVertical)
        resize(height(), width());
}

int TBarElement::EditBar(int32_t helpContext, bool leds)
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, helpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string von = FormatValue(Von), bis = FormatValue(Bis);
    // The dialog edits these copies, and they are written back after it closes.
    int orientation = orientation_, mode = modus_;
    int attack = attack_, decay = decay_;
    bool peak = peakHoldRow_;
    int count = countRow_, gap = gapRow_, shape = shapeRow_;
    std::array<TColor, 4> colours = Colors;
    std::array<int, 3> limits{Limits[0], Limits[1], Limits[2]};
    std::string hint = Hint;
    box.AddRange(Translate("Bereich"), von, bis);
    box.AddCombo(Translate("Orientierung"),
                 orientation, {Translate("Auf"), Translate("Ab"), Translate("Rechts"), Translate("Links")}, 120);
    box.AddCombo(Translate("Modus"), mode, {Translate("Balken"), Translate("Punkt")}, 120);
    // The spins reach at least the current values: OK alone changes nothing.
    box.AddSpin(Translate("Anstiegszeit"), attack, 0, std::max(10, attack), 64);
    box.AddSpin(Translate("Abfallzeit"), decay, 0, std::max(10, decay), 64);
    // These rows exist only for the LED bar; their values reach it through the row fields and
    // ApplyLedRows.
    if (leds) {
        box.AddCheck("Peak hold", peak);
        box.AddCaption("LEDs");
        box.AddSpin(Translate("Anzahl") + " [LEDs]", count, 3, 50, 64);
        box.AddSpin(Translate("Abstand"), gap, 0, 50, 64);
        const std::string triangle = Translate("Dreieck") + " ";
        box.AddCombo(Translate("Form"), shape,
                     {Translate("Kreis"), Translate("Rechteck"), triangle + Translate("Auf"), triangle + Translate("Ab"),
                      triangle + Translate("Links"), triangle + Translate("Rechts")},
                     120);
    }
    box.AddCaption(Translate("Farbe"));
    for (int i = 0; i < 4; ++i) {
        box.AddColor(Translate("Farbe") + " " + std::to_string(i + 1), colours[size_t(i)]);
        if (i < 3)
            box.AddSpin(Translate("Grenze") + " " + std::to_string(i + 1) + " [%]", limits[size_t(i)], 1, 100, 64);
    }
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    // This check edits RuntimeAdjustable directly, not a copy.
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1)
        SetHint(hint);
    Colors = colours;
    // The spins limit each limit to 1..100, so the narrowing to int16 keeps the value.
    for (size_t i = 0; i < 3; ++i)
        Limits[i] = int16_t(limits[i]);
    SetLEDAttack(attack);
    SetLEDDecay(decay);
    SetLEDModus(TModus(std::clamp(mode, 0, 1)));
    peakHoldRow_ = peak;
    countRow_ = count;
    gapRow_ = gap;
    shapeRow_ = shape;
    const auto newOrientation = TOrientation(std::clamp(orientation, 0, 3));
    // Called before orientation_ is updated, because it compares the old orientation with the new
    // one.
    OrientationChanged(orientation_, newOrientation);
    orientation_ = newOrientation;
    // Runs after Colors and Limits are stored, so SetLEDAnzahl colours the LEDs by the new zones.
    ApplyLedRows();
    const double v = ParseValue(von), b = ParseValue(bis);
    // The range is kept unless Bis exceeds Von by more than 1e-4; reversed or equal ends leave the
    // old range.
    if (b > v && b - v > 1e-4) {
        Von = v;
        Bis = b;
    }
    // Recomputes the percent and target for the new range and LED count.
    SetWert(Wert);
    update();
    return result;
}

// ---- LED bar ----

TLEDBAR::TLEDBAR()
{
    // Setting the count also colours the LEDs with the default zones.
    SetLEDAnzahl(10);
    SetHint(ByLanguage("LED-Bar", "LED bar", "Bargraph \xC3\xA0 leds"));
    // The default size is upright, which matches the LBoben default.
    resize(16, 160);
}

void TLEDBAR::SetLEDAnzahl(int32_t n)
{
    count_ = std::clamp(n, 3, 100);
    // LED 1 gets the highest share. With 10 LEDs, LED 1 has p 90 and takes Colors[3], LED 3 (70)
    // takes Colors[2], LED 5 (50) takes Colors[1] and LED 7 (30) takes Colors[0]. Colours are set
    // only here, so new Colors or Limits show only after this runs again.
    for (int i = 1; i <= count_; ++i) {
        const double p = double(count_ - i) * 100 / count_;
        TColor c = Colors[0];
        if (p >= Limits[2])
            c = Colors[3];
        else if (p >= Limits[1])
            c = Colors[2];
        else if (p >= Limits[0])
            c = Colors[1];
        colour_[size_t(i)] = c;
    }
    update();
}

void TLEDBAR::SetLEDPeakHold(bool on)
{
    peakHold_ = on;
    SetLEDProzent(percent_);
}

void TLEDBAR::SetLEDProzent(int32_t p)
{
    percent_ = std::clamp(p, 0, 100);
    // In integers: lit LEDs = count - Trunc((100 - p) * count / 100).
    const int32_t target = (100 - percent_) * count_ / 100 + 1;
    // A smaller index means a higher level, so the peak moves only on a rise or an equal level; on
    // a fall it stays where it was.
    if (target_ >= target)
        peak_ = target;
    target_ = target;
    // A shown index above the target means the bar must rise, which is the attack timer's job.
    // With its interval at 0 the bar jumps; otherwise AttackStep catches up.
    if (AttackTimer.Interval() == 0 && shown_ > target_) {
        UpdateLeds(target_);
        shown_ = target_;
    }
    if (DecayTimer.Interval() == 0 && shown_ < target_) {
        UpdateLeds(target_);
        shown_ = target_;
    }
}

void TLEDBAR::DecayStep()
{
    // Each step is a tenth of the gap, at least one. From 1 toward 11 it moves 1 per tick; with
    // 100 LEDs, from 1 toward 101 it moves 10, then 9, and the steps shrink to 1.
    if (shown_ < target_)
        shown_ += std::max((target_ - shown_) / 10, 1);
    // Runs on every tick even when settled; UpdateLeds invalidates only LEDs whose state changed.
    UpdateLeds(shown_);
}

void TLEDBAR::AttackStep()
{
    if (shown_ > target_)
        shown_ -= std::max((shown_ - target_) / 10, 1);
    UpdateLeds(shown_);
}

void TLEDBAR::UpdateLeds(int32_t a)
{
    for (int i = count_; i >= 1; --i) {
        // Bar mode lights LED a through the far end, plus the peak LED when peak hold is on. Dot
        // mode lights only LED a, so a = count + 1 lights nothing.
        const bool on = modus_ == Balken ? i >= a || (i == peak_ && peakHold_) : i == a;
        if (on != on_[size_t(i)]) {
            on_[size_t(i)] = on;
            const TRect r = LedRect(i - 1);
            // The invalidated area reaches one pixel past the LED rectangle at the right and
            // bottom.
            InvalidateOn(*this, {r.left, r.top, r.right + 1, r.bottom + 1});
        }
    }
}

int32_t TLEDBAR::LitCount() const
{
    int32_t n = 0;
    for (int i = 1; i <= count_; ++i)
        n += on_[size_t(i)] ? 1 : 0;
    return n;
}

TRect TLEDBAR::LedRect(int k) const
{
    const int fw = FrameWidth();
    const int L = fw, T = fw, R = width() - fw, B = height() - fw;
    const bool vertical = Vertical();
    const int E = vertical ? B - T : R - L;
    const int n = count_, g = Gap;
    // Example: extent 160, 10 LEDs, gap 2 gives s = trunc(142 / 10) = 14 and o = (160 - 140 - 18)
    // / 2 = 1, so LED k starts 1 + 16k in from the frame.
    const int s = int(std::trunc(double(E - g * (n - 1)) / n));
    const int o = (E - s * n - g * (n - 1)) / 2;
    // LBoben and LBlinks put LED 1 at the top or left; the other two orientations reverse the
    // order. LED 1 is lit last, so the bar grows toward it.
    const int j = orientation_ == LBoben || orientation_ == LBlinks ? k : n - 1 - k;
    const int from = (vertical ? T : L) + o + j * (s + g);
    const int to = from + s;
    int a = vertical ? L : T, b = vertical ? R : B;
    // For Shape 0 the cross extent is a square of side s, centred on the whole width or height
    // with the frame included; other shapes fill the space inside the frame.
    if (Shape == 0) {
        const int whole = vertical ? width() : height();
        a = (whole - s) / 2;
        b = (whole + s) / 2;
    }
    return vertical ? TRect{a, from, b, to} : TRect{from, a, to, b};
}

void TLEDBAR::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Brush.Style = bsSolid;
    const TFont none;
    for (int i = 1; i <= count_; ++i) {
        // LEDs that are off are drawn grey, whatever their zone.
        canvas.Brush.Color = on_[size_t(i)] ? colour_[size_t(i)] : 0x808080;
        DrawLedShape(canvas, LedRect(i - 1), Shape, none, std::string());
    }
}

void TLEDBAR::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // The colours are stored in the order 1, 2, 3, 0; ReadData reads them in that same order.
    WriteRaw32(w, Colors[1]);
    WriteRaw32(w, Colors[2]);
    WriteRaw32(w, Colors[3]);
    WriteRaw32(w, Colors[0]);
    for (int16_t l : Limits)
        WriteRaw16(w, l);
    WriteRaw8(w, Shape);
    WriteRaw16(w, count_);
    WriteRaw8(w, modus_);
    WriteRaw8(w, peakHold_ ? 1 : 0);
    WriteRaw16(w, attack_);
    WriteRaw16(w, decay_);
    WriteRaw8(w, orientation_);
    // A reserved 16-bit zero that ReadData reads and discards.
    WriteRaw16(w, 0);
    WriteRawDouble(w, Von);
    WriteRawDouble(w, Bis);
    WriteRaw16(w, Gap);
}

void TLEDBAR::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    Colors[1] = ReadRaw32(r);
    Colors[2] = ReadRaw32(r);
    Colors[3] = ReadRaw32(r);
    Colors[0] = ReadRaw32(r);
    for (int16_t& l : Limits)
        l = ReadRaw16(r);
    Shape = std::min<uint8_t>(ReadRaw8(r), 5);
    const int16_t count = ReadRaw16(r);
    // Any mode byte other than Punkt reads as Balken; shape and orientation are clamped to their
    // enum ranges.
    modus_ = ReadRaw8(r) == Punkt ? Punkt : Balken;
    const bool peak = ReadRaw8(r) != 0;
    // Read as unsigned, so stored times above 32767 stay positive through the lower bound in
    // SetLEDAttack and SetLEDDecay.
    const uint16_t attack = uint16_t(ReadRaw16(r));
    const uint16_t decay = uint16_t(ReadRaw16(r));
    orientation_ = TOrientation(std::min<uint8_t>(ReadRaw8(r), 3));
    ReadRaw16(r);
    Von = ReadRawDouble(r);
    Bis = ReadRawDouble(r);
    // Files older than version 40 store no gap: shape 0 gets a gap of 2 and the others 0, and
    // shape 2 becomes 1.
    if (version >= 40) {
        Gap = ReadRaw16(r);
    } else {
        Gap = Shape == 0 ? 2 : 0;
        if (Shape == 2)
            Shape = 1;
    }
    SetLEDPeakHold(peak);
    SetLEDAttack(attack);
    SetLEDDecay(decay);
    // The count is set last, so the LEDs are coloured with the loaded colours and limits.
    SetLEDAnzahl(count);
}

int TLEDBAR::EditProperties()
{
    // The rows start from the current state, so closing the dialog without changes keeps it;
    // EditBar then calls ApplyLedRows.
    peakHoldRow_ = peakHold_;
    countRow_ = count_;
    gapRow_ = Gap;
    shapeRow_ = Shape;
    return EditBar(18020, true);
}

void TLEDBAR::ApplyLedRows()
{
    // The range 0..5 matches the six shape entries; SetLEDAnzahl clamps the count.
    Shape = uint8_t(std::clamp(shapeRow_, 0, 5));
    peakHold_ = peakHoldRow_;
    SetLEDAnzahl(countRow_);
    Gap = int16_t(gapRow_);
}

} // namespace vk
