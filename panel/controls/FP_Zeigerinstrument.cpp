/*
 * Drives a pointer meter. TMeter holds the range, unit, caption and characteristic, and it hands
 * drawing to its tmesswerk child, which fills the inside of the frame. SetMWert clamps a value
 * into the range and turns it into a pointer angle over a quarter turn, from 5π/4 at the left end
 * to 3π/4 at the right. Setters that change the range, unit or scale refresh the labels and
 * repaint the movement. The stream and the dialog both feed their values back through these
 * setters, and some layouts force a fixed width-to-height ratio.
 */
#include "panel/controls/FP_Zeigerinstrument.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <cmath>

namespace vk {

namespace {

constexpr double kPi = std::numbers::pi;

void WriteRawDouble(TWriter& w, double v)
{
    // The double's bytes are written as they lie in memory, with no conversion.
    w.Write(&v, sizeof v);
}

double ReadRawDouble(TReader& r)
{
    double v = 0;
    r.Read(&v, sizeof v);
    return v;
}

// The pictures of the eight layouts for the dialog's layout combo.
QList<QPixmap> LayoutPictures()
{
    QList<QPixmap> out;
    for (int layout = 0; layout < 8; ++layout) {
        TMeter m;
        m.Movement->Layout = uint8_t(layout);
        m.Movement->ScaleType = 0;
        m.SetMEinheit("");
        // Each picture is a throwaway meter with no unit at value 50, rendered onto white. It is
        // sized 50×30 for layout 0, 40×30 for layouts 1 to 3 and 30×30 for the rest.
        m.resize(layout == 0 ? 50 : layout <= 3 ? 40 : 30, 30);
        m.Movement->setGeometry(0, 0, m.width(), m.height());
        m.SetMWert(50);
        QPixmap pic(m.size());
        pic.fill(Qt::white);
        m.Movement->render(&pic);
        out.push_back(pic);
    }
    return out;
}

} // namespace

TMeter::TMeter()
{
    Movement = new tmesswerk(*this);
    Movement->setObjectName("Messwerk");
    BevelInner = bvLowered;
    BevelOuter = bvRaised;
    BevelWidth = 1;
    BorderWidth = 0;
    HintergrundFarbe = 0xFFFFFF;
    setMinimumSize(20, 20);
    resize(160, 96);
    SetHint(ByLanguage("Zeigerinstrument", "Meter", "Vum\xC3\xA8tre"));
    SetFarbStil(TFarbStil::weiss);
    Movement->setGeometry(FrameWidth(), FrameWidth(), width() - 2 * FrameWidth(), height() - 2 * FrameWidth());
    UpdateLabels();
}

double TMeter::AspectRatio() const
{
    const uint8_t layout = Movement->Layout;
    // Layout 0 keeps 5:3, layouts 1 to 3 return -1 and so have no fixed ratio, and 4 to 7 stay
    // square.
    if (layout == 0)
        return 5.0 / 3;
    return layout <= 3 ? -1 : 1;
}

void TMeter::ApplyAspect()
{
    const double ratio = AspectRatio();
    // Only the height follows the width: a meter of layout 0 that is 160 wide becomes round(160 /
    // (5/3)) = 96 high.
    if (ratio > 0)
        resize(width(), int(RoundHalfEven(Extended(width()) / Extended(ratio))));
}

void TMeter::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int fw = FrameWidth();
    Movement->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
    UpdateLabels();
}

void TMeter::SetBisteTransparent(bool on)
{
    TFP_Element::SetBisteTransparent(on);
    // The movement draws no background of its own when the element is transparent or takes the
    // panel's colour.
    Movement->BackgroundTransparent = on || BackgroundFollowsPanel;
}

void TMeter::SetHintergrundFarbe(TColor c)
{
    Movement->BackgroundTransparent = GetBisteTransparent() || BackgroundFollowsPanel;
    if (Movement->BackgroundColor != c) {
        Movement->BackgroundColor = c;
        Movement->update();
    }
    TFP_Element::SetHintergrundFarbe(c);
}

void TMeter::SetMWert(double x)
{
    Movement->BackgroundTransparent = GetBisteTransparent() || BackgroundFollowsPanel;
    mWert_ = x;
    // With both ends within 1e-6 of each other, the value is kept but the pointer is not moved.
    if (std::fabs(mLinks_ - mRechts_) < 1e-6)
        return;
    double theta;
    if (mRechts_ > mLinks_) {
        mWert_ = std::clamp(mWert_, mLinks_, mRechts_);
        const double span = mRechts_ - mLinks_;
        switch (Characteristic) {
        // With the range 0 to 100 and value 50, linear gives 5π/4 − π/4 = π, and characteristic 1
        // gives 5π/4 − log10(5.5)·π/2, about 2.76. Characteristic 2 mirrors it at about 3.52, and
        // both log curves still end at 5π/4 and 3π/4.
        case 1: theta = 5 * kPi / 4 - std::log10((mWert_ - mLinks_) * 9 / span + 1) * kPi / 2; break;
        case 2: theta = 3 * kPi / 4 + std::log10((mRechts_ - mWert_) * 9 / span + 1) * kPi / 2; break;
        default: theta = 5 * kPi / 4 - (mWert_ - mLinks_) * (kPi / 2) / span; break;
        }
    } else {
        // A reversed range is always linear.
        mWert_ = std::clamp(mWert_, mRechts_, mLinks_);
        // Here the left end, the larger number, still sits at 5π/4 and the right end at 3π/4.
        theta = 3 * kPi / 4 + (mWert_ - mRechts_) / (mLinks_ - mRechts_) * kPi / 2;
    }
    Movement->TargetAngle = theta;
    // With no inertia the pointer is drawn at once; otherwise only its target angle is set here.
    if (Movement->MTraegheit == 0)
        Movement->DrawPointer(Movement->PointerTip(theta));
}

void TMeter::SetMLinks(double v)
{
    // A left end equal to the right end is refused, and SetMRechts refuses the reverse. An
    // accepted end relabels the scale and clamps the value into the new range.
    if (std::fabs(v - mRechts_) < 1e-16)
        return;
    mLinks_ = v;
    UpdateLabels();
    SetMWert(mWert_);
    InvalidateOn(*Movement);
}

void TMeter::SetMRechts(double v)
{
    if (std::fabs(v - mLinks_) < 1e-16)
        return;
    mRechts_ = v;
    UpdateLabels();
    SetMWert(mWert_);
    InvalidateOn(*Movement);
}

void TMeter::SetMEinheit(const std::string& unit)
{
    // The unit is cut to 255 bytes, the size of its block in the stream.
    mEinheit_ = unit.size() > 255 ? unit.substr(0, 255) : unit;
    UpdateLabels();
    InvalidateOn(*Movement);
}

void TMeter::SetMSkalenteile(int32_t n)
{
    // This and the next three setters cap at 100 but set no lower bound.
    Movement->MSkalenteile = int16_t(std::min(n, 100));
    InvalidateOn(*Movement);
}

void TMeter::SetMGrossStart(int32_t n)
{
    Movement->MGrossStart = int16_t(std::min(n, 100));
    InvalidateOn(*Movement);
}

void TMeter::SetMGrossSchritt(int32_t n)
{
    Movement->MGrossSchritt = int16_t(std::min(n, 100));
    InvalidateOn(*Movement);
}

void TMeter::SetMTraegheit(int32_t n)
{
    Movement->MTraegheit = int16_t(std::min(n, 100));
    SetMWert(mWert_);
}

void TMeter::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Movement->CaptionText.Text = caption;
    Movement->LayoutLabels();
    InvalidateOn(*this);
}

void TMeter::SetFarbStil(TFarbStil s)
{
    farbStil_ = s;
    // Each style sets the pointer, scale and background colours; any value other than schwarz or
    // gelb gets the white look.
    switch (s) {
    case TFarbStil::schwarz:
        Movement->PointerColor = 0x808000;
        Movement->ScaleColor = 0xFFFFFF;
        Movement->BackgroundColor = 0;
        break;
    case TFarbStil::gelb:
        Movement->PointerColor = 255;
        Movement->ScaleColor = 0x808000;
        Movement->BackgroundColor = clInfoBk;
        break;
    default:
        Movement->BackgroundColor = 0xFFFFFF;
        Movement->PointerColor = 255;
        Movement->ScaleColor = 0;
        break;
    }
}

void TMeter::UpdateLabels()
{
    Movement->UnitText.Text = mEinheit_;
    Movement->FirstText.Text = GeneralNumberText(mLinks_);
    Movement->SecondText.Text = GeneralNumberText(mRechts_);
    Movement->LayoutLabels();
}

// ---- stream ----

void TMeter::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRawDouble(w, mLinks_);
    WriteRawDouble(w, mRechts_);
    WriteTextBlock(w, mEinheit_, 255);
    WriteTextBlock(w, caption_, 20);
    WriteRaw16(w, Movement->MTraegheit);
    WriteRaw16(w, Movement->MSkalenteile);
    WriteRaw16(w, Movement->MGrossStart);
    WriteRaw16(w, Movement->MGrossSchritt);
    WriteRaw8(w, uint8_t(farbStil_));
    WriteRaw16(w, width());
    WriteRaw32(w, Movement->ScaleColor);
    WriteRaw32(w, Movement->PointerColor);
    WriteRaw32(w, Movement->MirrorColor);
    WriteRaw32(w, Movement->BackgroundColor);
    w.WriteInteger(height());
    w.WriteInteger(Movement->Layout);
    w.WriteInteger(Characteristic);
    w.WriteInteger(Movement->ScaleType);
}

void TMeter::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const double links = ReadRawDouble(r);
    const double rechts = ReadRawDouble(r);
    const std::string unit = ReadTextBlock(r, 255);
    const std::string caption = ReadTextBlock(r, 20);
    const int16_t inertia = ReadRaw16(r);
    const int16_t divisions = ReadRaw16(r);
    const int16_t start = ReadRaw16(r);
    const int16_t step = ReadRaw16(r);
    const uint8_t style = ReadRaw8(r);
    // Style bytes past gelb fall back to weiss, and the style is set before the colours are read
    // so the stored colours win.
    SetFarbStil(style <= uint8_t(TFarbStil::gelb) ? TFarbStil(style) : TFarbStil::weiss);
    const int16_t w = ReadRaw16(r);
    int32_t h = height();
    // Streams older than version 3 stop here: the meter keeps its current height, its colours
    // beyond the style, and its layout, characteristic and scale type.
    if (version >= 3) {
        Movement->ScaleColor = ReadRaw32(r);
        Movement->PointerColor = ReadRaw32(r);
        Movement->MirrorColor = ReadRaw32(r);
        Movement->BackgroundColor = ReadRaw32(r);
        h = r.ReadInteger();
        Movement->Layout = uint8_t(std::clamp(r.ReadInteger(), 0, 7));
        Characteristic = uint8_t(std::clamp(r.ReadInteger(), 0, 2));
        Movement->ScaleType = uint8_t(std::clamp(r.ReadInteger(), 0, 3));
    }
    SetMLinks(links);
    SetMRechts(rechts);
    SetMEinheit(unit);
    SetCaption(caption);
    SetMTraegheit(inertia);
    SetMSkalenteile(divisions);
    SetMGrossSchritt(step);
    SetMGrossStart(start);
    // Sizes are clamped to 0..10000, and a fixed-ratio layout then recomputes the height from the
    // width.
    resize(std::clamp<int>(w, 0, 10000), std::clamp(h, 0, 10000));
    ApplyAspect();
}

// ---- dialog ----

int TMeter::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18055);
    TPropScrollbox& box = *dlg.PropScrollbox;
    tmesswerk& m = *Movement;
    // The dialog edits copies of the values; the colours and the hint are taken only when it
    // returns 1.
    TColor scale = m.ScaleColor, pointer = m.PointerColor, mirror = m.MirrorColor, background = HintergrundFarbe;
    std::string links = FormatValue(mLinks_), rechts = FormatValue(mRechts_);
    std::string unit = mEinheit_;
    int characteristic = Characteristic, inertia = m.MTraegheit, layout = m.Layout, scaleType = m.ScaleType;
    int divisions = m.MSkalenteile, step = m.MGrossSchritt, start = m.MGrossStart;
    std::string hint = Hint;
    const std::string log = Translate("Logarithmisch") + " ";
    const TStringList kinds = {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")};
    TStringList scaleKinds = kinds;
    scaleKinds.push_back(Translate("Keine"));
    // The layout pictures are built once per dialog and kept in it.
    if (dlg.MeterBitmaps.isEmpty())
        dlg.MeterBitmaps = LayoutPictures();
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Skale"), scale);
    box.AddColor(Translate("Zeiger"), pointer);
    box.AddColor(Translate("Spiegel"), mirror);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Messwerk"));
    box.AddRange(Translate("Bereich"), links, rechts);
    box.AddEdit(Translate("Einheit"), unit, 255, 64);
    box.AddCombo(Translate("Charakteristik"), characteristic, kinds, 120);
    // The spin reaches at least the current value: OK alone changes nothing.
    box.AddSpin(Translate("Tr\xC3\xA4gheit"), inertia, 0, std::max(10, inertia), 64);
    TStringList layouts;
    for (int i = 0; i < 8; ++i)
        layouts.push_back(std::string());
    box.AddImageCombo(Translate("Typ"), layout, layouts, 50, dlg.MeterBitmaps);
    box.AddCaption(Translate("Skale"));
    box.AddCombo(Translate("Skale"), scaleType, scaleKinds, 120);
    box.AddSpin(Translate("Teilungen"), divisions, 1, 100, 64);
    box.AddSpin(Translate("Abstand"), step, 1, 100, 64);
    box.AddSpin(Translate("Start"), start, 1, 100, 64);
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        m.ScaleColor = scale;
        m.PointerColor = pointer;
        m.MirrorColor = mirror;
        SetHintergrundFarbe(background);
        SetHint(hint);
    }
    // These settings are applied whatever the dialog returned, each through its setter or clamped
    // into range.
    SetMSkalenteile(divisions);
    SetMGrossSchritt(step);
    SetMGrossStart(start);
    m.ScaleType = uint8_t(std::clamp(scaleType, 0, 3));
    m.Layout = uint8_t(std::clamp(layout, 0, 7));
    Characteristic = uint8_t(std::clamp(characteristic, 0, 2));
    SetMLinks(ParseValue(links));
    SetMRechts(ParseValue(rechts));
    SetMEinheit(unit);
    SetMTraegheit(inertia);
    const double ratio = AspectRatio();
    if (ratio > 0) {
        // A wide meter keeps its height and a tall one its width: layout 4 at 120×80 becomes
        // 80×80.
        if (width() > height())
            resize(int(RoundHalfEven(Extended(ratio) * height())), height());
        else
            resize(width(), int(RoundHalfEven(Extended(width()) / Extended(ratio))));
    }
    m.LayoutLabels();
    SetMWert(mWert_);
    InvalidateOn(*this);
    return result;
}

} // namespace vk
