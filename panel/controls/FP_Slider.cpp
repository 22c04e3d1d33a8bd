/*
 * Implements a slider front-panel element whose value is the pixel position of a TSliderGrip child
 * widget along a track. A position is the grip's centre, counted from the left, or from the bottom
 * edge when upright, and lies between TrackStart and TrackEnd. positionToValue and valueToPosition
 * map between those pixels and MinWert..MaxWert, either linearly or along one of two logarithmic
 * curves. The size used for the last layout is cached, and the public getters and setters call
 * EnsureLayout first, so a resize moves the track and keeps the value before any pixel is
 * computed. Mouse drags on the grip, wheel, keys, hotkeys and web areas all end in SetStellung or
 * SetWert.
 */
#include "panel/controls/FP_Slider.h"

#include "panel/controls/EntryField.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/controls/FP_Poti.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cctype>
#include <cmath>

namespace vk {

namespace {

// ln 10, so that 10^t is computed as exp(kLn10 * t) and log10(x) as ln(x) / ln 10.
constexpr Extended kLn10 = 2.302585092994045684017991454684364208L;

Extended Log10(Extended x)
{
    return std::log(x) / kLn10;
}

int32_t Round(Extended v)
{
    return int32_t(RoundHalfEven(v));
}

// Narrows to 16 bits by saturating at the ends, e.g. 40000 becomes 32767 and -40000 becomes
// -32768.
int16_t ClampSmallint(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

} // namespace


// ---- grip ----

TSliderGrip::TSliderGrip(TSlider* owner)
    : QWidget(owner), owner_(owner)
{
    setObjectName("Grip");
    setCursor(Qt::PointingHandCursor);
    resize(26, 10);
}

void TSliderGrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // The gradient runs across the grip's width, or down its height when VerticalGradient is set,
    // from white to mid grey.
    QLinearGradient g(0, 0, VerticalGradient ? 0 : r.width(), VerticalGradient ? r.height() : 0);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(128, 128, 128));
    p.fillRect(r, g);
    // A raised outer bevel of one pixel, then a raised inner one of two.
    auto bevel = [&](QRect b) {
        p.setPen(QColor(255, 255, 255));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(QColor(64, 64, 64));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    };
    bevel(r.adjusted(0, 0, -1, -1));
    bevel(r.adjusted(1, 1, -2, -2));
    bevel(r.adjusted(2, 2, -3, -3));
}

void TSliderGrip::mousePressEvent(QMouseEvent* e)
{
    // Each mouse event is handed to the owning slider and accepted, so it does not also reach the
    // slider as the grip's parent.
    owner_->GripMouseDown(e->button());
    e->accept();
}

void TSliderGrip::mouseMoveEvent(QMouseEvent* e)
{
    // The position is relative to the grip; GripMouseMove adds the grip's own position to get
    // element coordinates.
    owner_->GripMouseMove(e->position().toPoint());
    e->accept();
}

void TSliderGrip::mouseReleaseEvent(QMouseEvent* e)
{
    owner_->GripMouseUp(e->button());
    e->accept();
}

void TSliderGrip::mouseDoubleClickEvent(QMouseEvent* e)
{
    owner_->DoDblClick();
    e->accept();
}

// ---- construction ----

TSlider::TSlider()
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    Grip = new TSliderGrip(this);
    resize(32, 160);
    // Not digital, so the range, rounding and track start are left as they are declared; TDSlider
    // switches this on after this constructor has run.
    SetBisteDigital(false);
    BackgroundFollowsPanel = true;
    // The cached size matches the current size, so the first EnsureLayout does not relayout again.
    layoutW_ = width();
    layoutH_ = height();
    LayoutTrack();
    UpdateTrackRange();
    // Centres the upright grip across the slider: with the default 32 px width and the 26 px grip,
    // x = 16 - 13 = 3.
    Grip->move(int(Round(width() / 2.0L - Grip->width() / 2.0L)), Grip->y());
    DefaultValue = 0;
    SetHint(ByLanguage("Einsteller", "Adjustor", "Ajusteur"));
    // 0 is below TrackStart and is clamped to it, so the grip starts at the bottom end of the
    // track.
    SetStellung(0);
    setFocusPolicy(Qt::StrongFocus);
    // Each of the ten hotkeys goes to HotkeyHandler, whose action numbers are positions in
    // HotkeyActions: 1 MIN, 2 MAX, 3 CTR, 4 RST (default value), 5 INC and 6 DEC.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(
        TStringList{" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"});
}

TSlider::~TSlider() = default;

TDSlider::TDSlider()
{
    SetBisteDigital(true);
}

// ---- track and positions ----

void TSlider::LayoutTrack()
{
    // The track is a strip 4 px wide, centred across the slider and inset F + 3 from each end;
    // e.g. W = 32, H = 160 and F = 3 give {14, 6, 17, 153} when upright.
    const int W = width(), H = height(), F = FrameWidth();
    if (Senkrecht)
        TrackRect = {W / 2 - 2, F + 3, W / 2 + 1, H - F - 4};
    else
        TrackRect = {F + 3, H / 2 - 2, W - F - 4, H / 2 + 1};
}

// The grip's centre stops 6 px inside the track's start and 5 px inside its end; the track above
// gives TrackStart 12 and TrackEnd 148.
void TSlider::UpdateTrackRange()
{
    if (Senkrecht) {
        TrackStart = int16_t(TrackRect.top + 6);
        TrackEnd = int16_t(TrackRect.bottom - 5);
    } else {
        TrackStart = int16_t(TrackRect.left + 6);
        TrackEnd = int16_t(TrackRect.right - 5);
    }
}

Extended TSlider::positionToValue(int32_t a) const
{
    const Extended S = TrackStart, E = TrackEnd;
    const Extended D = Extended(MaxWert) - MinWert;
    // A range of one value, or a track without length, has only that value.
    if (D == 0 || E == S)
        return MinWert;
    // d is the linear value; with a logarithmic characteristic, t = (d - MinWert) / D is the
    // fraction along the track.
    const Extended d = D * (a - S) / (E - S) + MinWert;
    Extended v = d;
    // Characteristic 1 gives MinWert + D * (10^t - 1) / 9, so t = 0 gives MinWert and t = 1 gives
    // MaxWert; on a 0..100 range the middle of the track gives (3.162 - 1) / 9 * 100, about 24.
    if (Characteristic == 1)
        v = D * (std::exp(kLn10 * ((d - MinWert) / D)) - 1) / 9 + MinWert;
    else if (Characteristic == 2)
        v = MaxWert - D * (std::exp(kLn10 * (1 - (d - MinWert) / D)) - 1) / 9;
    if (GanzWert)
        v = Extended(RoundHalfEven(v));
    return v;
}

int32_t TSlider::valueToPosition(Extended x) const
{
    const Extended S = TrackStart, E = TrackEnd;
    const Extended D = Extended(MaxWert) - MinWert;
    // A NaN value, or a range of one value, places the grip at the track's start.
    if (D == 0 || std::isnan(x))
        return TrackStart;
    // Beyond the range the grip stops at an end anyway; clamping first keeps
    // the logarithms defined and the pixel count within range.
    x = std::clamp(x, std::min<Extended>(MinWert, MaxWert), std::max<Extended>(MinWert, MaxWert));
    if (GanzWert)
        x = Extended(RoundHalfEven(x));
    // Inverse of curve 1: a value 24% of the way up the range gives log10(9 * 0.24 + 1), about
    // 0.5, the middle of the track.
    if (Characteristic == 1)
        x = MinWert + D * Log10(9 * (x - MinWert) / D + 1);
    else if (Characteristic == 2)
        x = MinWert + D * (1 - Log10(1 - 9 * (x - MaxWert) / D));
    // The track fraction is scaled to pixels; e.g. fraction 0.5 on track 12..148 gives position
    // 80.
    return Round((x - MinWert) / D * (E - S) + S);
}

int32_t TSlider::stellung() const
{
    // layoutH_ rather than height() is used, so the position is read in the layout the grip was
    // placed in, even while a resize is still pending.
    if (Senkrecht)
        return layoutH_ - Grip->y() - Grip->height() / 2;
    return Grip->x() + Grip->width() / 2;
}

void TSlider::setStellung(int32_t a)
{
    // Positions are clamped to the track, so any value outside it leaves the grip at an end.
    if (a < TrackStart)
        a = TrackStart;
    if (a > TrackEnd)
        a = TrackEnd;
    if (Senkrecht)
        Grip->move(Grip->x(), layoutH_ - a - Grip->height() / 2);
    else
        Grip->move(a - Grip->width() / 2, Grip->y());
}

void TSlider::EnsureLayout() const
{
    if (width() != layoutW_ || height() != layoutH_)
        const_cast<TSlider*>(this)->Relayout();
}

Extended TSlider::PositionToValue(int32_t a) const
{
    EnsureLayout();
    return positionToValue(a);
}

int32_t TSlider::ValueToPosition(Extended x) const
{
    EnsureLayout();
    return valueToPosition(x);
}

int32_t TSlider::GetStellung() const
{
    EnsureLayout();
    return stellung();
}

void TSlider::SetStellung(int32_t a)
{
    EnsureLayout();
    setStellung(a);
}

Extended TSlider::GetWert() const
{
    EnsureLayout();
    return positionToValue(stellung());
}

void TSlider::SetWert(Extended v)
{
    EnsureLayout();
    setStellung(valueToPosition(v));
}

void TSlider::SetMaxWert(int16_t v)
{
    // Only MaxWert is stored; the grip is not moved, so the value it shows is recomputed on the
    // next read.
    MaxWert = v;
    update();
}

void TSlider::SetMinWert(int16_t v)
{
    MinWert = v;
    UpdateTrackRange();
    update();
}

void TSlider::SetSkalenFarbe(TColor c)
{
    SkalenFarbe = c;
    update();
}

void TSlider::SetBisteDigital(bool on)
{
    BisteDigital = on;
    // Digital mode fixes the range at 0..255 in whole values; turning it off keeps whatever range
    // was set before.
    if (on) {
        MaxWert = 255;
        MinWert = 0;
        GanzWert = true;
        UpdateTrackRange();
    }
}

// The value is read with the old layout before the cached size changes, then placed on the new
// track, so a resize keeps the value rather than the pixel position.
void TSlider::Relayout()
{
    // Held as a single-precision number, as the value always was.
    const float kept = float(positionToValue(stellung()));
    layoutW_ = width();
    layoutH_ = height();
    LayoutTrack();
    UpdateTrackRange();
    setStellung(valueToPosition(kept));
    // The grip is then centred across the track again, at the new width when upright or the new
    // height when lying.
    if (Senkrecht)
        Grip->move(Round(width() / 2.0L - Grip->width() / 2.0L), Grip->y());
    else
        Grip->move(Grip->x(), Round(height() / 2.0L - Grip->height() / 2.0L));
}

void TSlider::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    // Only a real change from the cached size relayouts, which lets SetSenkrecht swap the sides
    // without a relayout in the middle of the swap.
    if (width() != layoutW_ || height() != layoutH_)
        Relayout();
}

void TSlider::SetSenkrecht(bool b)
{
    if (b == Senkrecht)
        return;
    // The value is read in the old orientation so it can be restored once the track has been
    // rebuilt in the new one.
    const float kept = float(GetWert());
    layoutW_ = height();   // the swap below is no resize of the old layout
    layoutH_ = width();
    // Width and height are swapped, e.g. 32 x 160 upright becomes 160 x 32 lying, and the grip
    // turns from 26 x 10 to 10 x 26.
    resize(height(), width());
    if (b) {
        Grip->resize(26, 10);
        Grip->move(Round(width() / 2.0L - Grip->width() / 2.0L), Grip->y());
    } else {
        Grip->resize(10, 26);
        Grip->move(Grip->x(), Round(height() / 2.0L - Grip->height() / 2.0L));
    }
    Grip->VerticalGradient = b;
    Senkrecht = b;
    // The flag has to be set before Relayout, which lays the track out along the new axis.
    Relayout();
    update();
    SetWert(kept);
}

void TSlider::ApplyDefaultState()
{
    SetWert(DefaultValue);
}

// ---- painting ----

void TSlider::DrawScale(TCanvas& canvas)
{
    // Scale kind 0, or any value above 3, draws nothing.
    if (ScaleCharacteristic == 0 || ScaleCharacteristic > 3)
        return;
    const int F = FrameWidth();
    const Extended S = TrackStart, E = TrackEnd;
    const int N = std::max<int>(Divisions, 1);
    const int R = Senkrecht ? width() - F - 1 : height() - F - 1;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = SkalenFarbe;
    int j = 0;
    // N divisions give N + 1 ticks; linear ticks run from TrackEnd to TrackStart, e.g. N = 4 on
    // track 12..148 gives 148, 114, 80, 46 and 12.
    for (int i = 0; i <= N; ++i) {
        // lg runs from 0 to 1 on a log10 curve, so logarithmic ticks are spaced widely at one end
        // and closely at the other.
        const Extended lg = Log10(9.0L * i / N + 1);
        // Upright and lying swap the two logarithmic rules, so that each
        // scale matches its value characteristic.
        int kind = ScaleCharacteristic;
        if (!Senkrecht && kind >= 2)
            kind = 5 - kind;
        int32_t at;
        switch (kind) {
        case 1: at = Round(i * (S - E) / N + E); break;
        case 2: at = Round(lg * (S - E) + E); break;
        default: at = Round(S - lg * (S - E)); break;
        }
        // Long ticks span F + 1 to R; short ones are shortened by R / 6 at each end, e.g. R = 30
        // gives 9..25 instead of 4..30 for F = 3.
        const bool isLong = ScaleTickIsLong(i + 1, j, ScaleStart, ScaleDistance);
        const int from = isLong ? F + 1 : F + 1 + R / 6;
        const int to = isLong ? R : R - R / 6;
        if (Senkrecht) {
            canvas.MoveTo(from, at);
            canvas.LineTo(to, at);
        } else {
            canvas.MoveTo(at, from);
            canvas.LineTo(at, to);
        }
    }
}

void TSlider::Paint(TCanvas& canvas)
{
    // The layout is brought up to date before the track rectangle is drawn.
    EnsureLayout();
    TFP_Element::Paint(canvas);
    DrawScale(canvas);
    const bool focused = hasFocus();
    canvas.Brush.Style = bsSolid;
    // The track is drawn darker while the slider has focus.
    canvas.Brush.Color = focused ? 0x808080 : 0xC0C0C0;
    canvas.FillRect(TrackRect);
    const TRect& t = TrackRect;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBlack;
    // Black on the top and left, white on the bottom and right, so the track looks sunken.
    canvas.MoveTo(t.right, t.top);
    canvas.LineTo(t.left, t.top);
    canvas.LineTo(t.left, t.bottom);
    canvas.Pen.Color = clWhite;
    canvas.LineTo(t.right, t.bottom);
    canvas.LineTo(t.right, t.top);
    if (focused)
        DrawFocusMark(canvas);
}

// ---- input ----

void TSlider::GripMouseDown(Qt::MouseButton button)
{
    // Only the left button starts a drag, but any button takes the focus.
    if (button == Qt::LeftButton)
        Dragging = true;
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // A new press cancels a hold left over from an earlier pass through the middle.
    DetentHold = 0;
}

void TSlider::GripMouseMove(QPoint atGrip)
{
    EnsureLayout();
    // After a snap to the middle, the next 10 move events are swallowed, so the grip stays put
    // until the mouse has clearly moved on.
    if (DetentHold > 0) {
        --DetentHold;
        return;
    }
    if (!Dragging)
        return;
    const QPoint p = atGrip + Grip->pos();
    // Upright, the position counts up from the bottom edge, like stellung.
    int32_t c = Senkrecht ? height() - p.y() : p.x();
    const int32_t S = TrackStart, E = TrackEnd;
    const int32_t m = Senkrecht ? E + (S - E) / 2 : S + (E - S) / 2;
    if (Detent) {
        const int32_t s = GetStellung();
        // The grip snaps to the middle m when the mouse reaches or passes it coming from either
        // side, e.g. with the grip at 60 and m = 80, any move to 80 or beyond lands on 80.
        if ((c >= m && m > s) || (c <= m && m < s)) {
            c = m;
            DetentHold = 10;
        }
    }
    // The round trip through the value puts the grip only on positions that show a value exactly;
    // with whole values on range 0..3, only four positions can be reached.
    SetStellung(ValueToPosition(PositionToValue(c)));
}

void TSlider::GripMouseUp(Qt::MouseButton button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (button == Qt::LeftButton)
        Dragging = false;
}

void TSlider::Step(int direction)
{
    EnsureLayout();
    // Whole values one by one while the track has a pixel for each of them.
    if (GanzWert && std::abs(TrackEnd - TrackStart) > std::abs(int(MaxWert) - int(MinWert)))
        SetLinearWert(GetLinearWert() + direction);
    else
        SetStellung(GetStellung() + direction);
}

void TSlider::WheelUpHandler()
{
    Step(1);
}

void TSlider::WheelDownHandler()
{
    Step(-1);
}

void TSlider::KeyDownHandler(int k)
{
    EnsureLayout();
    switch (k) {
    case Qt::Key_PageUp: Step(1); break;
    case Qt::Key_PageDown: Step(-1); break;
    // End goes to TrackEnd and Home to TrackStart; they are not swapped for the upright layout.
    case Qt::Key_End: SetStellung(TrackEnd); break;
    case Qt::Key_Home: SetStellung(TrackStart); break;
    default: break;
    }
}

void TSlider::HotkeyHandler(THotkey& h)
{
    EnsureLayout();
    switch (h.Action) {
    case 1: SetStellung(TrackStart); break;
    case 2: SetStellung(TrackEnd); break;
    // CTR goes to the track's pixel middle, which is not the middle value on a logarithmic
    // characteristic.
    case 3: SetStellung(TrackStart + (TrackEnd - TrackStart) / 2); break;
    case 4: SetWert(DefaultValue); break;
    case 5: Step(1); break;
    case 6: Step(-1); break;
    default: break;
    }
}

void TSlider::wheelEvent(QWheelEvent* e)
{
    // Only the sign is used, so each wheel event steps once, whatever its size.
    const int dy = e->angleDelta().y();
    if (dy > 0)
        WheelUpHandler();
    else if (dy < 0)
        WheelDownHandler();
    e->accept();
}

void TSlider::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_End || k == Qt::Key_Home) {
        KeyDownHandler(k);
        e->accept();
    } else {
        // Keys other than the four paging keys go to the base element.
        TFP_Element::keyPressEvent(e);
    }
}

// ---- stream ----

void TSlider::WriteData(TWriter& w) const
{
    // The field order here is the record format and must match ReadData; height is written before
    // width.
    TFP_Element::WriteData(w);
    WriteRaw32(w, SkalenFarbe);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw8(w, GanzWert ? 1 : 0);
    WriteRaw16(w, MaxWert);
    WriteRaw16(w, MinWert);
    WriteRaw8(w, Senkrecht ? 1 : 0);
    WriteRaw16(w, height());
    WriteRaw16(w, width());
    w.WriteInteger(DefaultValue);
    w.WriteInteger(Characteristic);
    w.WriteInteger(ScaleCharacteristic);
    w.WriteInteger(Divisions);
    w.WriteInteger(ScaleStart);
    w.WriteInteger(ScaleDistance);
    w.WriteBoolean(Detent);
}

void TSlider::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    SkalenFarbe = ReadRaw32(r);
    const TColor background = ReadRaw32(r);
    GanzWert = ReadRaw8(r) != 0;
    MaxWert = ReadRaw16(r);
    MinWert = ReadRaw16(r);
    const bool upright = ReadRaw8(r) != 0;
    // Sizes are read as unsigned 16-bit numbers, so up to 65535.
    const int h = uint16_t(ReadRaw16(r));
    const int w = uint16_t(ReadRaw16(r));
    DefaultValue = ClampSmallint(r.ReadInteger());
    // Records before version 3 lack these fields, and the element keeps its current
    // characteristic, scale, divisions and detent.
    if (version >= 3) {
        Characteristic = uint8_t(std::clamp(r.ReadInteger(), 0, 2));
        ScaleCharacteristic = uint8_t(std::clamp(r.ReadInteger(), 0, 3));
        // No scale of no divisions: the line positions divide by it.
        Divisions = int16_t(std::clamp(r.ReadInteger(), 1, 100));
        ScaleStart = ClampSmallint(r.ReadInteger());
        ScaleDistance = ClampSmallint(r.ReadInteger());
        Detent = r.ReadBoolean();
    }
    SetSkalenFarbe(SkalenFarbe);
    SetHintergrundFarbe(background);
    SetMaxWert(MaxWert);
    SetMinWert(MinWert);
    // The orientation is set first, since it swaps the current size; the stored size then replaces
    // it, at least 1 x 1.
    SetSenkrecht(upright);
    resize(std::max(w, 1), std::max(h, 1));
    Relayout();
    // After loading, the grip shows the default value.
    ApplyDefaultState();
}

// ---- retained state ----

void TSlider::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The value is stored as a float, read through the current layout.
    ini.WriteFloat(prefix + "." + ElementName, "Value", double(GetWert()));
}

bool TSlider::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    // A missing value falls back to the default value.
    SetWert(ini.ReadFloat(section, "Value", DefaultValue));
    return true;
}

// ---- properties ----

int TSlider::EditProperties()
{
    // The dialog edits local copies, including copies of the hotkeys, so nothing changes until the
    // text fields below have been checked.
    TDefault_Dlg& dlg = PropertyDialog(Hint, BisteDigital ? 18115 : 18155);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string low = FormatValue(MinWert), high = FormatValue(MaxWert);
    std::string def = std::to_string(DefaultValue);
    bool whole = GanzWert, upright = Senkrecht, detent = Detent, adjustable = RuntimeAdjustable;
    int characteristic = Characteristic, scaleCharacteristic = ScaleCharacteristic;
    int divisions = Divisions, distance = ScaleDistance, start = ScaleStart;
    TColor scaleColor = SkalenFarbe, background = HintergrundFarbe;
    std::string hint = Hint;
    std::vector<THotkey> hotkeys;
    for (const auto& h : HotkeyList)
        hotkeys.push_back(*h);

    if (!BisteDigital)
        box.AddRange(Translate("Bereich"), low, high);
    box.AddCheck(Translate("Ganze Werte"), whole);
    box.AddEdit(Translate("Vorgabe"), def, 0, 64);
    const std::string log = Translate("Logarithmisch") + " ";
    box.AddCombo(Translate("Charakteristik"), characteristic,
                 {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
    box.AddCheck(Translate("Senkrecht"), upright);
    box.AddCaption(Translate("Knopf"));
    box.AddCheck(Translate("Mittelstellung einrastend"), detent);
    box.AddCaption(Translate("Skale"));
    box.AddColor(Translate("Farbe"), scaleColor);
    box.AddSpin(Translate("Teilungen"), divisions, 1, 100, 64);
    box.AddSpin(Translate("Abstand"), distance, 1, 100, 64);
    box.AddSpin(Translate("Start"), start, 1, 100, 64);
    box.AddCombo(Translate("Charakteristik"), scaleCharacteristic,
                 {Translate("Keine"), Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
    box.AddCaption("Hotkeys");
    for (size_t i = 0; i < hotkeys.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), hotkeys[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    const bool backgroundRow = !BackgroundFollowsPanel && !GetBisteTransparent();
    if (backgroundRow)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    // The checks and changes below follow ShowModal whatever result it returns; the result is
    // passed back to the caller.
    const int result = dlg.ShowModal();

    // The range and the default are whole numbers. All three are checked
    // before anything is applied: one that is not refuses the whole dialog.
    int32_t minValue = MinWert, maxValue = MaxWert, defValue = DefaultValue;
    std::vector<std::pair<std::string*, int32_t*>> numbers;
    // A digital slider has a fixed range with no range row in the dialog, so only the default is
    // checked.
    if (!BisteDigital) {
        numbers.push_back({&low, &minValue});
        numbers.push_back({&high, &maxValue});
    }
    numbers.push_back({&def, &defValue});
    for (auto [text, into] : numbers) {
        if (!ParseWholeNumber(*text, *into)) {
            MessageBox(ReplaceAll(ByLanguage("'%s' ist kein gültiger Integerwert", "'%s' is not a valid integer value",
                                             "'%s' n'est pas une valeur entière correcte"),
                                  "%s", *text),
                       "Velmarok", MB_OK, MB_ICONERROR);
            // A field that is not a whole number shows the message and returns 2 before anything
            // has been changed.
            return 2;
        }
    }
    GanzWert = whole;
    Detent = detent;
    SkalenFarbe = scaleColor;
    if (backgroundRow)
        SetHintergrundFarbe(background);
    SetHint(hint);
    RuntimeAdjustable = adjustable;
    for (size_t i = 0; i < hotkeys.size() && i < HotkeyList.size(); ++i)
        *HotkeyList[i] = hotkeys[i];
    Characteristic = uint8_t(std::clamp(characteristic, 0, 2));
    ScaleCharacteristic = uint8_t(std::clamp(scaleCharacteristic, 0, 3));
    // Both ends are saturated to 16 bits, e.g. 40000 becomes 32767.
    SetMinWert(ClampSmallint(minValue));
    SetMaxWert(ClampSmallint(maxValue));
    // The default is clamped into the new range, e.g. default 150 on range 0..100 becomes 100.
    int32_t d = defValue;
    if (d < MinWert)
        d = MinWert;
    if (d > MaxWert)
        d = MaxWert;
    DefaultValue = ClampSmallint(d);
    if (userEdit)
        ApplyDefaultState();
    Divisions = int16_t(divisions);
    ScaleDistance = int16_t(distance);
    ScaleStart = int16_t(start);
    // The orientation is changed before Relayout, which places the track and the value for the
    // final size.
    SetSenkrecht(upright);
    Relayout();
    UpdateTrackRange();
    update();
    return result;
}

// ---- web ----

void TSlider::WebPageSnapshot(TStringList& lines)
{
    WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    // The snapshot page reloads every 3 seconds.
    lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
    WebExtras(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TSlider::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TSlider::WebExtras(TStringList& lines)
{
    EnsureLayout();
    WebSnapshotMapOpen(lines);
    const int32_t S = TrackStart, E = TrackEnd;
    const Extended L = E - S;
    // 21 areas with codes 100..120 split the track into equal slices labelled in steps of 5%; on a
    // 136 px track the first spans 0..6 px from the start. Upright, they are stacked from y =
    // TrackEnd toward smaller y.
    for (int i = 0; i <= 20; ++i) {
        const int32_t a = Round(i * L / 21), b = Round((i + 1) * L / 21);
        const TRect r = Senkrecht ? TRect{0, E - a, width(), E - b} : TRect{S + a, 0, S + b, height()};
        lines.push_back(WebAreaRect(100 + i, r, std::to_string(Round(i / 20.0L * 100)) + "%"));
    }
    lines.push_back("</map>");
}

void TSlider::WebAction(int code)
{
    // Codes below 100 are handled by the base element.
    if (code < 100) {
        TFP_Element::WebAction(code);
        return;
    }
    RunOnThreadOf(this, [this, code] {
        EnsureLayout();
        const Extended S = TrackStart, E = TrackEnd;
        // Codes beyond the page's 100..120 end at the track's ends.
        const Extended p = std::clamp((E - S) / 20 * (code - 100) + S, std::min(S, E) - 1, std::max(S, E) + 1);
        SetStellung(Round(p));
    });
}

} // namespace vk
