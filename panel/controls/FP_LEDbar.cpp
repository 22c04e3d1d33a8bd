#include "panel/controls/FP_LEDbar.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/controls/FP_PanelLED.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QResizeEvent>

#include <cmath>
#include <cstring>

namespace vk {

namespace {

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
    DecayTimer.OnTick = [this] { DecayStep(); };
    AttackTimer.OnTick = [this] { AttackStep(); };
    ColorFollowsPanel = true;
}

void TBarElement::SetWert(Extended x)
{
    Wert = x;
    const double span = std::fabs(Bis - Von);
    int32_t p = 0;
    if (span > 0) {
        const Extended scaled = (x - Extended(Von)) / Extended(span) * 100;
        p = scaled >= 1000 ? 100 : scaled <= -1000 ? 0 : int32_t(RoundHalfEven(scaled));
    }
    SetLEDProzent(std::clamp(p, 0, 100));
}

void TBarElement::SetLEDModus(TModus m)
{
    modus_ = m;
    SetLEDProzent(percent_);
}

void TBarElement::SetLEDAttack(int32_t ms)
{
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
    box.AddSpin(Translate("Anstiegszeit"), attack, 0, 10, 64);
    box.AddSpin(Translate("Abfallzeit"), decay, 0, 10, 64);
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
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1)
        SetHint(hint);
    Colors = colours;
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
    OrientationChanged(orientation_, newOrientation);
    orientation_ = newOrientation;
    ApplyLedRows();
    const double v = ParseValue(von), b = ParseValue(bis);
    if (b > v && b - v > 1e-4) {
        Von = v;
        Bis = b;
    }
    SetWert(Wert);
    update();
    return result;
}

// ---- LED bar ----

TLEDBAR::TLEDBAR()
{
    SetLEDAnzahl(10);
    SetHint(ByLanguage("LED-Bar", "LED bar", "Bargraph \xC3\xA0 leds"));
    resize(16, 160);
}

void TLEDBAR::SetLEDAnzahl(int32_t n)
{
    count_ = std::clamp(n, 3, 100);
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
    if (target_ >= target)
        peak_ = target;
    target_ = target;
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
    if (shown_ < target_)
        shown_ += std::max((target_ - shown_) / 10, 1);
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
        const bool on = modus_ == Balken ? i >= a || (i == peak_ && peakHold_) : i == a;
        if (on != on_[size_t(i)]) {
            on_[size_t(i)] = on;
            const TRect r = LedRect(i - 1);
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
    const int s = int(std::trunc(double(E - g * (n - 1)) / n));
    const int o = (E - s * n - g * (n - 1)) / 2;
    const int j = orientation_ == LBoben || orientation_ == LBlinks ? k : n - 1 - k;
    const int from = (vertical ? T : L) + o + j * (s + g);
    const int to = from + s;
    int a = vertical ? L : T, b = vertical ? R : B;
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
        canvas.Brush.Color = on_[size_t(i)] ? colour_[size_t(i)] : 0x808080;
        DrawLedShape(canvas, LedRect(i - 1), Shape, none, std::string());
    }
}

void TLEDBAR::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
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
    modus_ = ReadRaw8(r) == Punkt ? Punkt : Balken;
    const bool peak = ReadRaw8(r) != 0;
    const uint16_t attack = uint16_t(ReadRaw16(r));
    const uint16_t decay = uint16_t(ReadRaw16(r));
    orientation_ = TOrientation(std::min<uint8_t>(ReadRaw8(r), 3));
    ReadRaw16(r);
    Von = ReadRawDouble(r);
    Bis = ReadRawDouble(r);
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
    SetLEDAnzahl(count);
}

int TLEDBAR::EditProperties()
{
    peakHoldRow_ = peakHold_;
    countRow_ = count_;
    gapRow_ = Gap;
    shapeRow_ = Shape;
    return EditBar(18020, true);
}

void TLEDBAR::ApplyLedRows()
{
    Shape = uint8_t(std::clamp(shapeRow_, 0, 5));
    peakHold_ = peakHoldRow_;
    SetLEDAnzahl(countRow_);
    Gap = int16_t(gapRow_);
}

// ---- light bar ----

TLeuchtbalken::TLeuchtbalken()
{
    SetHint(ByLanguage("Leuchtbalken", "Luminous row", "Rampe lumineuse"));
    SetWert(0);
    resize(16, 160);
    DoResize();
}

int32_t TLeuchtbalken::PercentToPos(int32_t p) const
{
    const int fw = FrameWidth();
    const int extent = Vertical() ? height() : width();
    const double f = orientation_ == LBoben || orientation_ == LBlinks ? (100.0 - p) / 100 : p / 100.0;
    return fw + int32_t(std::trunc((extent - 2 * fw - 2) * f)) + 1;
}

bool TLeuchtbalken::Rising(int32_t a, int32_t b) const
{
    return orientation_ == LBoben || orientation_ == LBlinks ? b < a : b > a;
}

int TLeuchtbalken::Zone() const
{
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
    orientation_ = o;
    SetWert(Wert);
}

void TLeuchtbalken::SetLEDProzent(int32_t p)
{
    percent_ = std::clamp(p, 0, 100);
    target_ = PercentToPos(percent_);
    const bool rose = Rising(shown_, target_);
    const bool fell = Rising(target_, shown_);
    if ((AttackTimer.Interval() == 0 && rose) || (DecayTimer.Interval() == 0 && fell)) {
        DrawBar(target_);
        shown_ = target_;
    } else if (Zone() != lastZone_) {
        DrawBar(shown_);
    }
}

void TLeuchtbalken::DecayStep()
{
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
    DrawBar(shown_);
}

TRect TLeuchtbalken::Band(int32_t a, int32_t b) const
{
    const int fw = FrameWidth();
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (Vertical())
        return {fw + 1, lo, width() - fw - 1, hi + 1};
    return {lo, fw + 1, hi + 1, height() - fw - 1};
}

void TLeuchtbalken::DrawBar(int32_t y)
{
    const int zone = Zone();
    if (y == last_ && zone == lastZone_)
        return;
    if (zone != lastZone_) {
        // The zone colours of the lit part change: all of it.
        InvalidateOn(*this, Band(PercentToPos(0), PercentToPos(100)));
    } else if (modus_ == Punkt) {
        InvalidateOn(*this, Band(last_ - 2, last_ + 1));
        InvalidateOn(*this, Band(y - 2, y + 1));
    } else {
        InvalidateOn(*this, Band(last_, y));
    }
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
        int32_t z[4] = {PercentToPos(0), PercentToPos(Limits[0]), PercentToPos(Limits[1]), PercentToPos(Limits[2])};
        band(z[zone], y, Colors[size_t(zone)]);
        for (int i = zone - 1; i >= 0; --i)
            band(z[i], z[i + 1], Colors[size_t(i)]);
        band(PercentToPos(100), y, 0x808080);
    } else {
        band(y - 2, y + 1, Colors[size_t(zone)]);
    }
    // The grid.
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Pen.Width = 1;
    if (vertical) {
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
    canvas.Rectangle(fw + 1, fw + 1, width() - fw - 1, height() - fw - 1);
    PaintBar(canvas, shown_);
    last_ = shown_;
    lastZone_ = Zone();
}

void TLeuchtbalken::DoResize()
{
    // The snap resizes again, which sets the value for the final length.
    if (Vertical()) {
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
    modus_ = ReadRaw8(r) == Punkt ? Punkt : Balken;
    const uint16_t attack = uint16_t(ReadRaw16(r));
    const uint16_t decay = uint16_t(ReadRaw16(r));
    orientation_ = TOrientation(std::min<uint8_t>(ReadRaw8(r), 3));
    Von = ReadRawDouble(r);
    Bis = ReadRawDouble(r);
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
