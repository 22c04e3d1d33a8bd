/*
 * Shows a voltage as the colour of a plastic lamp, drawn by a TIAgaloLED child that covers the
 * element. SetNennSpannung and SetIstSpannung limit the voltage, compute the cap colour with
 * LampColor and repaint the lamp. SetIstSpannung skips a voltage equal to the last one applied, so
 * ReadData and EditProperties force a recolour. The aligned_ flag lets resizes refit the lamp;
 * loading and editing clear it until AlignLamp runs at their end.
 */
#include "panel/controls/FP_Lampe.h"

#include "panel/base/ElementRepaints.h"
#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "panel/controls/IAgaloLED.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

// Takes the byte at the given bit offset; LampColor reassembles the low, middle and high bytes.
int ChannelOf(TColor c, int shift)
{
    return int((c >> shift) & 0xFF);
}

} // namespace

TPLampe::TPLampe(QWidget* parent)
    : TFP_Element(parent)
    , Lamp(new TIAgaloLED(this))
{
    resize(32, 32);
    setMinimumSize(16, 16);
    // Languages beyond the third use the third entry.
    static const char* const hints[] = {"Plastiklampe", "Plastic lamp", "Lampe plastique"};
    SetHint(hints[std::min<int>(UiLanguage(), 2)]);
    Lamp->SetLedPlasticDepth(1);
    // Mouse input goes to the element.
    Lamp->setEnabled(false);
    Lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The base colour starts as the lamp's own plastic colour.
    BaseColor = Lamp->LedPlasticColor();
    AlignLamp();
}

void TPLampe::AlignLamp()
{
    aligned_ = true;
    Lamp->move(0, 0);
    Lamp->RequestSize(width(), height());
}

void TPLampe::resizeEvent(QResizeEvent*)
{
    // ReadData clears aligned_ before resizing, so resizes during loading do not refit the lamp
    // until AlignLamp runs at the end.
    if (aligned_)
        AlignLamp();
}

void TPLampe::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    // The lamp gets the captured background so it paints over the element's own background.
    Lamp->SetBackground(&BackgroundCapture);
    Lamp->update();
}

void TPLampe::SetEingeschaltet(bool on)
{
    // An unchanged state skips the repaint.
    if (on == Eingeschaltet)
        return;
    Eingeschaltet = on;
    Lamp->SetLedOn(on);
    RepaintPart(*Lamp);
}

void TPLampe::SetNennSpannung(Extended volts)
{
    NennSpannung = volts;
    // Applying the nominal voltage itself gives factor 1, which shows the base colour exactly.
    SetIstSpannung(volts);
    Lamp->update();
}

TColor TPLampe::LampColor(TColor base, Extended nominal, Extended v)
{
    base = ColorToRGB(base);
    int ch[3] = {ChannelOf(base, 0), ChannelOf(base, 8), ChannelOf(base, 16)};
    // Without a positive nominal voltage there is no scale: the lamp stays dim.
    const bool scaled = nominal > 0 && std::isfinite(double(nominal));
    if (!scaled || v <= nominal) {
        // Example: a base of 255 in the low byte with nominal 5. v 2 gives 0.4, below half, so 0.3
        // and 76 under the default rounding mode; v 4 gives 204; v 5 gives 255.
        double f = scaled ? double(v / nominal) : 0.3;
        if (f < 0.5)
            f = 0.3;
        for (int& c : ch)
            c = std::max(0, int(std::nearbyint(c * f)));
    } else {
        // Above nominal, every channel rises by the same share of the largest channel's headroom.
        // Example: low byte 128 and others 0, nominal 5, v 7.5: headroom 127 and f 0.5 give 192
        // and 64. At twice nominal the largest channel reaches 255.
        const int headroom = 255 - std::max({ch[0], ch[1], ch[2]});
        const double f = double((v - nominal) / nominal);
        for (int& c : ch)
            c = std::min(255, int(std::nearbyint(headroom * f + c)));
    }
    return TColor(ch[0] + 256 * ch[1] + 65536 * ch[2]);
}

void TPLampe::SetIstSpannung(Extended v)
{
    v = std::fabs(v);
    // Caps the voltage at twice nominal. NaN and negative results, such as those from a negative
    // nominal, fall to 0 at the !(v >= 0) test.
    if (v > 2 * NennSpannung)
        v = 2 * NennSpannung;
    if (!(v >= 0))
        v = 0;
    if (v == LastVoltage)
        return;
    LastVoltage = v;
    IstSpannung = v;
    // Any applied voltage switches the lamp on.
    Eingeschaltet = true;
    Lamp->SetLedOn(true);
    Lamp->SetLedPlasticColor(LampColor(BaseColor, NennSpannung, IstSpannung));
    ++RepaintRequests;
    RepaintPart(*Lamp);
}

void TPLampe::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    WriteRaw32(w, BaseColor);
    WriteRaw8(w, Lamp->LedClass());
    w.WriteInteger(Lamp->Angle());
    w.WriteInteger(Lamp->OuterBorderDepth());
    WriteRaw8(w, Lamp->OuterBorderStyle());
    w.WriteFloat(NennSpannung);
}

void TPLampe::ReadData(TReader& r, int version)
{
    aligned_ = false;
    TFP_Element::ReadData(r, version);
    // The position is kept so a failure report points at the size fields.
    const size_t at = r.stream().position();
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    if (w < 0 || h < 0 || w > 30000 || h > 30000)
        r.fail("lamp size " + std::to_string(w) + " x " + std::to_string(h) + " out of range", at);
    resize(w, h);
    BaseColor = ReadRaw32(r);
    const uint8_t shape = ReadRaw8(r);
    const int32_t angle = r.ReadInteger();
    const int32_t depth = r.ReadInteger();
    const uint8_t style = ReadRaw8(r);
    Extended nominal = NennSpannung;
    // Files older than version 3 keep the current nominal voltage.
    if (version >= 3)
        nominal = r.ReadFloat();
    // Shape bytes beyond ialcTrapezium load as ialcRect.
    Lamp->SetLedClass(shape <= ialcTrapezium ? TIALedClass(shape) : ialcRect);
    Lamp->SetAngle(angle);
    Lamp->SetOuterBorderDepth(depth);
    Lamp->SetOuterBorderStyle(TIABorderLedStyle(style));
    AlignLamp();
    // Show the base colour, also when the voltage equals the one last applied.
    LastVoltage = -1;
    SetNennSpannung(nominal);
    update();
}

int TPLampe::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18015);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string volts = FormatValue(double(NennSpannung));
    box.AddEdit(Translate("Spannung") + " [V]", volts, 0, 64);
    TColor colour = BaseColor;
    box.AddColor(Translate("Farbe"), colour);
    int shape = Lamp->LedClass();
    box.AddCombo(Translate("Form"), shape,
                 {Translate("Rechteck"), Translate("Kreis"), Translate("Raute"), Translate("Halbkreis"),
                  Translate("Dreieck"), Translate("Trapez")},
                 120);
    // 900 angle units make one quarter turn. A negative angle wraps: -900 gives -1, which becomes
    // 3 (270°).
    int turn = Lamp->Angle() / 900;
    if (turn < 0)
        turn += 4;
    box.AddCombo(Translate("Drehung"), turn, {"0°", "90°", "180°", "270°"}, 64);
    box.AddCaption(Translate("Rand"));
    int style = Lamp->OuterBorderStyle();
    box.AddCombo(Translate("Stil"), style, {Translate("Erhöhung"), Translate("Vertiefung"), Translate("Kein")}, 120);
    int depth = Lamp->OuterBorderDepth();
    box.AddSpin(Translate("Breite"), depth, 0, 6, 64);
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();

    BaseColor = colour;
    SetHint(hint);
    // A nominal voltage must be a positive number; anything else keeps the old one.
    Extended nominal = ParseValue(volts);
    if (!(nominal > 0) || !std::isfinite(double(nominal)))
        nominal = NennSpannung;
    // Two changes, so the lamp is recoloured even when the value stayed.
    SetNennSpannung(nominal + 1);
    // Example: a parsed 5 sets 6 and then 5 again; the second value always differs from the one
    // last applied.
    SetNennSpannung(NennSpannung - 1);
    // AlignLamp refits the lamp only after shape, turn and border are all set.
    aligned_ = false;
    // The clamps match the ranges of the combos and the spin above.
    Lamp->SetLedClass(TIALedClass(std::clamp(shape, 0, 5)));
    Lamp->SetAngle(std::clamp(turn, 0, 3) * 900);
    Lamp->SetOuterBorderStyle(TIABorderLedStyle(std::clamp(style, 0, 2)));
    Lamp->SetOuterBorderDepth(std::clamp(depth, 0, 6));
    AlignLamp();
    update();
    return result;
}

} // namespace vk
