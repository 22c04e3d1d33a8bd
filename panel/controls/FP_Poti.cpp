/*
 * A rotary knob element. Its integer Position runs from 0 to Resolution, and ComputeValue maps it
 * onto LeftValue..RightValue either linearly or on one of two logarithmic curves. Mouse drags, the
 * wheel, keys, hotkeys and the web page all move Position and finish with UpdatePosition, which
 * recomputes CurrentValue and repaints the squares of the old and new marker dot. SetValue works
 * the other way, stepping Position until the value reaches a target. Paint draws the scale ticks,
 * then a cached knob picture, its ring and the marker, and records where the dot landed. Loading
 * the record, retained state and the property dialog all finish by moving the knob through
 * SetValue or ApplyDefaultState.
 */
#include "panel/controls/FP_Poti.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "platform/UiThread.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace vk {

namespace {

constexpr Extended kLn10 = 2.302585092994045684017991454684364208L;

// 10^e in extended precision, through e^(ln 10 * e).
Extended Pow10(Extended e)
{
    // Example: Pow10(0.5) is e^1.1513, about 3.1623.
    return std::exp(kLn10 * e);
}

int Round(Extended v)
{
    // Ties round to the even integer, so 2.5 gives 2 and 3.5 gives 4.
    return int(RoundHalfEven(v));
}

struct KnobLook {
    bool metallic;
    QColor colour;
};

// Material and colour of the ten pictures, in the order of the "Knopf" list.
const KnobLook kKnobLooks[kKnobStyleCount] = {
    {true, QColor(200, 200, 205)}, {false, QColor(120, 120, 120)}, {false, QColor(40, 70, 190)},
    {false, QColor(30, 150, 60)},  {false, QColor(200, 30, 30)},   {false, QColor(230, 200, 30)},
    {true, QColor(60, 100, 200)},  {true, QColor(50, 160, 80)},    {true, QColor(200, 50, 50)},
    {true, QColor(220, 190, 60)},
};

const char* const kKnobWords[kKnobStyleCount][2] = {
    {"Metallisch", "Silber"}, {"Plastik", "Grau"},      {"Plastik", "Blau"},      {"Plastik", "Grün"},
    {"Plastik", "Rot"},       {"Plastik", "Gelb"},      {"Metallisch", "Blau"},   {"Metallisch", "Grün"},
    {"Metallisch", "Rot"},    {"Metallisch", "Gelb"},
};

// Our own artwork: a round knob seen from above, lit from the upper left; a
// metallic knob has a brushed ring of fine grooves, a plastic one a flat cap.
QImage DrawKnob(int style)
{
    const KnobLook& look = kKnobLooks[style];
    // Metallic pictures are drawn 155 px wide and plastic ones 100 px; Paint stretches either into
    // the knob rectangle.
    const int size = look.metallic ? 155 : 100;
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size / 2.0 - 1;
    // Skirt: darker, with a shadow toward the lower right.
    QRadialGradient skirt(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    skirt.setColorAt(0, look.colour.lighter(130));
    skirt.setColorAt(1, look.colour.darker(220));
    p.setPen(QPen(look.colour.darker(300), 1));
    p.setBrush(skirt);
    p.drawEllipse(c, r, r);
    // Cap.
    const double cap = r * 0.78;
    QRadialGradient top(c - QPointF(cap * 0.35, cap * 0.35), cap * 1.3);
    top.setColorAt(0, look.metallic ? QColor(255, 255, 255) : look.colour.lighter(150));
    top.setColorAt(0.6, look.colour);
    top.setColorAt(1, look.colour.darker(150));
    p.setPen(QPen(look.colour.darker(200), 1));
    p.setBrush(top);
    p.drawEllipse(c, cap, cap);
    if (look.metallic) {
        p.setBrush(Qt::NoBrush);
        // Grooves start at a quarter of the cap radius and repeat every 3 px up to its edge. For a
        // 155 px knob, whose cap radius is about 59.7, that is 15 rings.
        for (double g = cap * 0.25; g < cap; g += 3) {
            QColor groove = look.colour.darker(115);
            groove.setAlpha(90);
            p.setPen(QPen(groove, 1));
            p.drawEllipse(c, g, g);
        }
    }
    p.end();
    return img;
}

} // namespace

QImage KnobPicture(int style)
{
    // An index outside the picture list yields a null image, which Paint skips.
    if (style < 0 || style >= kKnobStyleCount)
        return {};
    // Each style is drawn once and then kept. The mutex lets several threads share the cache, and
    // callers get implicitly shared QImage copies.
    static std::mutex lock;
    static std::map<int, QImage> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(style);
    if (it == cache.end())
        it = cache.emplace(style, DrawKnob(style)).first;
    return it->second;
}

bool ScaleTickIsLong(int k, int& j, int start, int distance)
{
    // j counts calls since the last long tick. A tick is long at k == start, and after that each
    // time j reaches distance. A start of 0 or less makes no tick long. Example with start 1 and
    // distance 5: k = 1, 6, 11 are long.
    ++j;
    const bool isLong = start > 0 && (k == start || (j == distance && k > start));
    if (isLong)
        j = 0;
    return isLong;
}

// ---- construction ----

TPoti::TPoti()
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    KnobBitmap = KnobPicture(0);
    resize(48, 48);
    SetDigital(false);
    BackgroundFollowsPanel = true;
    setCursor(Qt::PointingHandCursor);
    SetHint(ByLanguage("Potentiometer", "Potentiometer", "Potentiom\xC3\xA8tre"));
    setMinimumSize(30, 30);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(
        TStringList{" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"});
}

TPoti::~TPoti() = default;

TDPoti::TDPoti()
{
    SetDigital(true);
}

// ---- value ----

void TPoti::ComputeValue()
{
    // Both curves map 0..R onto 0..R. With R 100 and P 50, the log position is (10^0.5 − 1)·100/9,
    // about 24.03, and the inverse one is 100 − 24.03, about 75.97.
    const Extended P = Position, R = Resolution;
    LogPosition = (Pow10(P / R) - 1) * R / 9;
    InvLogPosition = R - (Pow10((R - P) / R) - 1) * R / 9;
    Extended x;
    switch (Characteristic) {
    case 0: x = P; break;
    case 1: x = LogPosition; break;
    case 2: x = InvLogPosition; break;
    // An unknown characteristic leaves CurrentValue as it was, though both log positions have been
    // updated.
    default: return;
    }
    const Extended L = LeftValue, H = RightValue;
    // Example: L 0, H 10, R 100, linear and P 50 give 5. With a reversed range (L > H) the value
    // falls as the knob turns up.
    CurrentValue = double(L + (H - L) / R * x);
}

void TPoti::SetValue(double target)
{
    const double L = LeftValue, H = RightValue;
    // With both ends nearly equal, no position gives a different value, so nothing is done.
    if (std::fabs(L - H) < 1e-6)
        return;
    double x = std::clamp(target, std::min(L, H), std::max(L, H));
    // std::clamp passes a NaN target through unchanged, so it is dropped here.
    if (std::isnan(x))
        return;
    // The walk starts from the present CurrentValue and takes one step per ComputeValue. It ends
    // at the last position whose value does not exceed the target, or at an end. Example with L 0,
    // H 10, R 100, linear and target 3.05: up to P 31 (3.1), then back to P 30 (3.0).
    if (L < H) {
        while (CurrentValue < x && Position < Resolution) {
            ++Position;
            ComputeValue();
        }
        while (CurrentValue > x && Position > 0) {
            --Position;
            ComputeValue();
        }
    } else {
        // For L > H the value falls as Position rises, so the two directions swap.
        while (CurrentValue < x && Position > 0) {
            --Position;
            ComputeValue();
        }
        while (CurrentValue > x && Position < Resolution) {
            ++Position;
            ComputeValue();
        }
    }
    UpdatePosition();
}

void TPoti::SetLeftValue(double v)
{
    // Refuses to make the two ends equal; otherwise Position stays and only the value it maps to
    // moves.
    if (std::fabs(v - RightValue) < 1e-16)
        return;
    LeftValue = v;
    ComputeValue();
    update();
}

void TPoti::SetRightValue(double v)
{
    if (std::fabs(v - LeftValue) < 1e-16)
        return;
    RightValue = v;
    ComputeValue();
    update();
}

void TPoti::SetResolution(int r)
{
    // Only the step count changes: Position is not clamped and CurrentValue is not recomputed
    // here. ReadData does both afterwards.
    Resolution = int16_t(std::clamp(r, 10, 1000));
}

void TPoti::SetCharacteristic(uint8_t c)
{
    Characteristic = c;
    ComputeValue();
}

void TPoti::SetDigital(bool on)
{
    Digital = on;
    if (on) {
        // A digital knob is fixed to 0..255 in 255 steps, one value per step.
        SetLeftValue(0);
        SetRightValue(255);
        SetResolution(255);
    }
}

void TPoti::SetKnobStyle(int style)
{
    KnobStyle = std::clamp(style, 0, kKnobStyleCount - 1);
    KnobBitmap = KnobPicture(KnobStyle);
    update();
}

void TPoti::SetPositionClamped(int p)
{
    // Wheel, keys and hotkeys step through here, so Position stops at 0 and at Resolution.
    Position = int16_t(std::clamp(p, 0, int(Resolution)));
}

void TPoti::UpdatePosition()
{
    // The original redraws only the dot over a saved square; here the old
    // and the new dot's squares are repainted.
    ComputeValue();
    // The square is 2r+3 wide around the dot's centre, one pixel beyond its circle on each side. A
    // negative MarkerX, as EditProperties leaves it, means there is no old square to repaint.
    const int r = MarkerRadius();
    if (MarkerX >= 0)
        update(MarkerX - r - 1, MarkerY - r - 1, 2 * r + 3, 2 * r + 3);
    const QPoint m = MarkerPoint();
    update(m.x() - r - 1, m.y() - r - 1, 2 * r + 3, 2 * r + 3);
}

void TPoti::ApplyDefaultState()
{
    SetValue(DefaultValue);
}

// ---- geometry and painting ----

QPoint TPoti::MarkerPoint() const
{
    const Extended W = width(), Hh = height(), F = FrameWidth();
    const Extended half = Extended(Resolution) / 2;
    // The dot sweeps 4.8 rad: Position 0 sits at −4.0 rad, the middle at −1.6 and Resolution at
    // 0.8. It lies a fifth of the size without the frame away from the centre.
    const Extended phi = (Position - half) / half * 2.4L - 1.6L;
    return {Round(std::cos(phi) * (W - F) / 5 + W / 2), Round(std::sin(phi) * (Hh - F) / 5 + Hh / 2)};
}

int TPoti::MarkerRadius() const
{
    // Example: 48 px wide with a 3 px frame gives 42/30 + 2 = 3.
    return (width() - 2 * FrameWidth()) / 30 + 2;
}

void TPoti::DrawMarker(TCanvas& canvas)
{
    const QPoint m = MarkerPoint();
    const int x = m.x(), y = m.y(), r = MarkerRadius();
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = PointerColor;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = PointerColor;
    canvas.Ellipse(x - r, y - r, x + r, y + r);
    canvas.Brush.Style = bsClear;
    // Light lower right, dark upper left: the dot looks pressed in.
    canvas.Pen.Color = clSystemColor | 22;
    // Both arcs run over the same ellipse with start and end points swapped, so each one draws one
    // half.
    canvas.Arc(x - r, y - r, x + r, y + r, x - r, y + r, x + r, y - r);
    canvas.Pen.Color = clBlack;
    canvas.Arc(x - r, y - r, x + r, y + r, x + r, y - r, x - r, y + r);
    canvas.Brush.Style = bsSolid;
    // Recorded so that the next UpdatePosition can repaint this dot's square once the dot moves.
    MarkerX = x;
    MarkerY = y;
}

void TPoti::DrawScale(TCanvas& canvas)
{
    // 0 means no scale, and values above 3 draw none either.
    if (ScaleCharacteristic == 0 || ScaleCharacteristic > 3)
        return;
    const int F = FrameWidth();
    const int t = TickLength;
    // Ticks are lines from the centre, and the knob drawn over them afterwards leaves only their
    // outer ends visible. Example with an inner height of 48: t is 6 and R0 is 18, so long ticks
    // reach 24 and short ones 21.
    const int R0 = Round(Extended(height() - 2 * F) / 2 - t);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = ScaleColor;
    auto tick = [&](Extended theta, bool isLong) {
        const int rho = isLong ? t + R0 : t / 2 + R0;
        canvas.MoveTo(CentreX, CentreY);
        canvas.LineTo(CentreX + Round(std::sin(theta) * rho), CentreY + Round(std::cos(theta) * rho));
    };
    // Angles put sin on x and cos on y, so angle 0 points down. The scale spans S = 4.8, from c to
    // c + S ≈ 5.5416, the same 4.8 the marker sweeps.
    constexpr Extended S = 4.8L, c = 0.7415926535897932L;
    // An extra tick at c + S, the linear scale's first angle. It is long only when ScaleStart is
    // 1.
    tick(5.5415926535897935L, ScaleStart == 1);
    const int N = std::max<int>(Divisions, 1);
    int j = 0;
    for (int i = 0; i <= N; ++i) {
        Extended theta;
        // lg runs from 0 at i = 0 to 1 at i = N. For N = 10 the middle tick, i = 5, gives
        // log10(5.5), about 0.74.
        const Extended lg = std::log(9.0L * i / N + 1) / kLn10;
        switch (ScaleCharacteristic) {
        // Linear ticks walk from c + S down to c. Case 2 goes the same way on a log spacing, and
        // case 3 the opposite way.
        case 1: theta = c + S - i * S / N; break;
        case 2: theta = c + S - S * lg; break;
        default: theta = c + S * lg; break;
        }
        // Passing i + 1 makes k run 1..N+1, so ScaleStart 1 marks the first tick of the loop.
        tick(theta, ScaleTickIsLong(i + 1, j, ScaleStart, ScaleDistance));
    }
}

void TPoti::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int W = width(), Hh = height(), F = FrameWidth();
    // The tick length is an eighth of the inner height, recomputed on each paint and read by
    // DrawScale. The knob is inset by it plus 2 px so the ticks show around the knob.
    TickLength = int16_t((Hh - 2 * F) / 8);
    const int t = TickLength;
    TRect knob{F + t + 2, F + t + 2, W - F - t - 1, Hh - F - t - 1};
    CentreX = W / 2;
    CentreY = Hh / 2;
    // The scale comes first so the knob picture covers the tick stems; the marker comes last, on
    // top.
    DrawScale(canvas);
    if (!KnobBitmap.isNull())
        canvas.StretchDraw(knob, KnobBitmap);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = 0xC0C0C0;
    // A focused knob gets a 2 px ring as well as the focus mark.
    canvas.Pen.Width = hasFocus() ? 2 : 0;
    canvas.Brush.Style = bsClear;
    canvas.Ellipse(knob.left, knob.top, knob.right - 1, knob.bottom - 1);
    canvas.Pen.Width = 0;
    canvas.Brush.Style = bsSolid;
    if (hasFocus())
        DrawFocusMark(canvas);
    DrawMarker(canvas);
}

// ---- input ----

void TPoti::MouseDownHandler(Qt::MouseButton button, QPoint at)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // Set by EditProperties, so the press after the dialog closes only takes focus.
    if (IgnoreNextPress) {
        IgnoreNextPress = false;
        return;
    }
    if (button != Qt::LeftButton)
        return;
    LastMouseX = int16_t(at.x());
    LastMouseY = int16_t(at.y());
    // No hint over the knob while it turns.
    savedToolTip_ = toolTip().toStdString();
    setToolTip(QString());
    Dragging = true;
    // Kept so MouseUpHandler can put the pointer back where the drag began.
    DragStartCursor = QCursor::pos();
    DetentHold = 0;
    UpdatePosition();
}

void TPoti::MouseMoveHandler(QPoint at)
{
    if (!Dragging)
        return;
    // While the detent holds, moves only update the reference point, keeping the knob at the
    // centre for 15 moves.
    if (DetentHold > 0) {
        --DetentHold;
        LastMouseX = int16_t(at.x());
        LastMouseY = int16_t(at.y());
        return;
    }
    const int old = Position;
    // One step per pixel, with upward or rightward movement turning the knob up. Moving 3 up and 2
    // left gives +1.
    int next = old + (LastMouseY - at.y()) + (at.x() - LastMouseX);
    next = std::clamp(next, 0, int(Resolution));
    if (Detent) {
        const int c = Resolution / 2;
        // Reaching or crossing the centre snaps to it. Example with Resolution 100, old 48 and
        // next 53: Position becomes 50 and is held.
        if ((next >= c && c > old) || (next <= c && c < old)) {
            next = c;
            DetentHold = 15;
        }
    }
    Position = int16_t(next);
    LastMouseX = int16_t(at.x());
    LastMouseY = int16_t(at.y());
    UpdatePosition();
}

void TPoti::MouseUpHandler(Qt::MouseButton button)
{
    // Focus is taken even on a release that ends no drag.
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton || !Dragging)
        return;
    setToolTip(QString::fromStdString(savedToolTip_));
    Dragging = false;
    // The pointer goes back to where the drag began (a desktop may refuse).
    QCursor::setPos(DragStartCursor);
    LastMouseX = 0;
    LastMouseY = 0;
}

void TPoti::WheelUpHandler()
{
    // One step per wheel event, whatever the size of its angle delta.
    SetPositionClamped(Position + 1);
    UpdatePosition();
}

void TPoti::WheelDownHandler()
{
    SetPositionClamped(Position - 1);
    UpdatePosition();
}

void TPoti::KeyDownHandler(int k)
{
    switch (k) {
    case Qt::Key_PageUp: SetPositionClamped(Position + 1); break;
    case Qt::Key_PageDown: SetPositionClamped(Position - 1); break;
    // End and Home jump to the ends. Other keys still pass through UpdatePosition, which
    // recomputes the value and repaints the dot.
    case Qt::Key_End: Position = Resolution; break;
    case Qt::Key_Home: Position = 0; break;
    default: break;
    }
    UpdatePosition();
}

void TPoti::HotkeyHandler(THotkey& h)
{
    // Action numbers index HotkeyActions: 1 MIN, 2 MAX, 3 CTR, 4 RST, 5 INC and 6 DEC. Action 0
    // and unknown actions only recompute and repaint.
    switch (h.Action) {
    case 1: Position = 0; break;
    case 2: Position = Resolution; break;
    // Integer half, so 255 steps centre on 127.
    case 3: Position = int16_t(Resolution / 2); break;
    case 4: SetValue(DefaultValue); break;
    case 5: SetPositionClamped(Position + 1); break;
    case 6: SetPositionClamped(Position - 1); break;
    default: break;
    }
    UpdatePosition();
}

void TPoti::mousePressEvent(QMouseEvent* e)
{
    MouseDownHandler(e->button(), e->position().toPoint());
    e->accept();
}

void TPoti::mouseMoveEvent(QMouseEvent* e)
{
    MouseMoveHandler(e->position().toPoint());
    e->accept();
}

void TPoti::mouseReleaseEvent(QMouseEvent* e)
{
    MouseUpHandler(e->button());
    e->accept();
}

void TPoti::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy > 0)
        WheelUpHandler();
    else if (dy < 0)
        WheelDownHandler();
    e->accept();
}

void TPoti::keyPressEvent(QKeyEvent* e)
{
    KeyDownHandler(e->key());
    const int k = e->key();
    // Only the four keys the knob uses are consumed; all others go on to the base element.
    if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_End || k == Qt::Key_Home)
        e->accept();
    else
        TFP_Element::keyPressEvent(e);
}

// ---- stream ----

namespace {

void WriteRawDouble(TWriter& w, double v)
{
    uint8_t b[8];
    // The double is written as its 8 bytes in host byte order.
    std::memcpy(b, &v, 8);
    w.Write(b, 8);
}

double ReadRawDouble(TReader& r)
{
    uint8_t b[8];
    r.Read(b, 8);
    double v;
    std::memcpy(&v, b, 8);
    return v;
}

} // namespace

void TPoti::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw32(w, PointerColor);
    WriteRawDouble(w, LeftValue);
    WriteRawDouble(w, RightValue);
    WriteRaw16(w, Resolution);
    WriteRaw8(w, Characteristic);
    WriteRawDouble(w, DefaultValue);
    w.WriteInteger(KnobStyle);
    WriteRaw32(w, ScaleColor);
    w.WriteInteger(ScaleCharacteristic);
    w.WriteInteger(Divisions);
    w.WriteInteger(ScaleStart);
    w.WriteInteger(ScaleDistance);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteBoolean(Detent);
}

void TPoti::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    PointerColor = ReadRaw32(r);
    LeftValue = ReadRawDouble(r);
    RightValue = ReadRawDouble(r);
    // Resolution and characteristic are read first and applied after both ends, so the value is
    // computed once all inputs are in.
    const int16_t resolution = ReadRaw16(r);
    const uint8_t characteristic = ReadRaw8(r);
    DefaultValue = ReadRawDouble(r);
    // Setting the ends from themselves runs ComputeValue and a repaint. Each setter skips this
    // when the two ends are equal.
    SetLeftValue(LeftValue);
    SetRightValue(RightValue);
    SetResolution(resolution);
    // A Position from before the load may exceed a smaller Resolution.
    Position = int16_t(std::clamp(int(Position), 0, int(Resolution)));
    SetCharacteristic(characteristic);
    // Records before version 3 end here and get a fixed 40×40 size.
    if (version < 3) {
        resize(40, 40);
    } else {
        SetKnobStyle(r.ReadInteger());
        ScaleColor = ReadRaw32(r);
        ScaleCharacteristic = uint8_t(std::clamp(r.ReadInteger(), 0, 3));
        // No scale of no divisions: the angles divide by it.
        Divisions = int16_t(std::clamp(r.ReadInteger(), 1, 100));
        ScaleStart = int16_t(r.ReadInteger());
        ScaleDistance = int16_t(r.ReadInteger());
        const int32_t w = r.ReadInteger();
        const int32_t h = r.ReadInteger();
        // Width and height are kept within 1..32767.
        resize(std::clamp(w, 1, 32767), std::clamp(h, 1, 32767));
        Detent = r.ReadBoolean();
    }
    // A loaded knob always starts at its default value, since no position is stored.
    ApplyDefaultState();
    update();
}

// ---- retained state ----

void TPoti::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The value is saved, not the position. LoadState walks back to it with SetValue, landing on
    // the last step not above it.
    ini.WriteFloat(prefix + "." + ElementName, "Value", CurrentValue);
}

bool TPoti::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    // checkOnly reports only that the key exists. On a load, a missing key gives the default
    // value.
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    SetValue(ini.ReadFloat(section, "Value", DefaultValue));
    return true;
}

// ---- properties ----

namespace {

// A number text as the value fields take it (comma or point); false when
// the text holds no number at all.
bool ParseNumberField(const std::string& text, double& out)
{
    std::string t = text;
    // Only the first comma becomes a point, so "1,5" reads as 1.5.
    if (auto p = t.find(','); p != std::string::npos)
        t[p] = '.';
    size_t used = 0;
    out = ParseLeadingNumber(t, &used);
    // used > 0 means a leading number was read; any text after it is ignored.
    return used > 0 && std::isfinite(out);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

} // namespace

int TPoti::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, Digital ? 18110 : 18150);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string left = FormatValue(LeftValue), right = FormatValue(RightValue);
    std::string def = FormatValue(DefaultValue);
    int resolution = Resolution, characteristic = Characteristic, knob = KnobStyle;
    TColor pointer = PointerColor, scaleColor = ScaleColor, background = HintergrundFarbe;
    bool detent = Detent, adjustable = RuntimeAdjustable;
    int divisions = Divisions, distance = ScaleDistance, start = ScaleStart;
    int scaleCharacteristic = ScaleCharacteristic;
    std::string hint = Hint;
    // Hotkeys are edited on copies and written back only after every number has parsed.
    std::vector<THotkey> hotkeys;
    for (const auto& h : HotkeyList)
        hotkeys.push_back(*h);

    // A digital knob hides range and resolution, which stay at 0..255 and 255.
    if (!Digital)
        box.AddRange(Translate("Bereich"), left, right);
    box.AddEdit(Translate("Vorgabe"), def, 0, 64);
    if (!Digital)
        box.AddSpin(Translate("Auflösung"), resolution, 10, 1000, 64);
    const std::string log = Translate("Logarithmisch") + " ";
    box.AddCombo(Translate("Charakteristik"), characteristic,
                 {Translate("Linear"), log + Translate("Rechts"), log + Translate("Links")}, 120);
    box.AddCaption(Translate("Knopf"));
    TStringList knobs;
    for (const auto& words : kKnobWords)
        knobs.push_back(Translate(words[0]) + " " + Translate(words[1]));
    box.AddCombo(Translate("Knopf"), knob, knobs, 120);
    box.AddColor(Translate("Zeiger"), pointer);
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
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), background);
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    // The result code is not consulted below. It is passed back unless a field without a number
    // makes the method return 2 first.
    const int result = dlg.ShowModal();

    // Every number is checked before anything is applied: a field without a
    // number leaves the whole element as it was.
    double l = LeftValue, h = RightValue, d = DefaultValue;
    for (auto [text, into] : {std::pair{&left, &l}, {&right, &h}, {&def, &d}}) {
        if (!ParseNumberField(*text, *into)) {
            MessageBox(ReplaceAll(ByLanguage("'%s' ist kein gültiger Gleitkommawert",
                                             "'%s' is not a valid floating point value",
                                             "'%s' n'est pas une valeur à virgule flottante correcte"),
                                  "%s", *text),
                       "Velmarok", MB_OK, MB_ICONERROR);
            return 2;
        }
    }
    for (size_t i = 0; i < hotkeys.size() && i < HotkeyList.size(); ++i)
        *HotkeyList[i] = hotkeys[i];
    PointerColor = pointer;
    Detent = detent;
    ScaleColor = scaleColor;
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        SetHintergrundFarbe(background);
    SetHint(hint);
    RuntimeAdjustable = adjustable;
    // Stored directly: the two ends may become equal here.
    LeftValue = l;
    RightValue = h;
    DefaultValue = d;
    // Position is clamped at once, before SetCharacteristic recomputes the value from it.
    Resolution = int16_t(std::clamp(resolution, 10, 1000));
    Position = int16_t(std::clamp(int(Position), 0, int(Resolution)));
    SetCharacteristic(uint8_t(std::clamp(characteristic, 0, 2)));
    ScaleCharacteristic = uint8_t(std::clamp(scaleCharacteristic, 0, 3));
    // The spins keep divisions, distance and start within 1..100.
    Divisions = int16_t(divisions);
    ScaleDistance = int16_t(distance);
    ScaleStart = int16_t(start);
    SetKnobStyle(knob);
    // When userEdit is set, the knob moves to the new default.
    if (userEdit)
        ApplyDefaultState();
    // −1 keeps UpdatePosition from repainting the old dot square; update() repaints the whole
    // element anyway.
    MarkerX = MarkerY = -1;
    update();
    Dragging = false;
    // The next press, the one that follows the dialog closing, is swallowed by MouseDownHandler.
    IgnoreNextPress = true;
    UpdatePosition();
    return result;
}

// ---- web ----

void TPoti::WebPageSnapshot(TStringList& lines)
{
    WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    // The snapshot page reloads itself every 3 seconds.
    lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
    WebExtras(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TPoti::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TPoti::WebExtras(TStringList& lines)
{
    WebSnapshotMapOpen(lines);
    // Rim points in percent of width and height, clockwise from the lower left.
    static const int rim[12][2] = {{20, 100}, {0, 70}, {0, 50},   {0, 30},   {10, 0},   {40, 0},
                                   {60, 0},   {90, 0}, {100, 30}, {100, 50}, {100, 70}, {80, 100}};
    const Extended W = width(), H = height();
    auto at = [&](int i) {
        return TPoint{Round(rim[i][0] / 100.0L * W), Round(rim[i][1] / 100.0L * H)};
    };
    const TPoint centre{Round(0.5L * W), Round(0.5L * H)};
    // Eleven triangles from the centre to neighbouring rim points, with codes 100..110 labelled 0%
    // to 100% in steps of ten.
    for (int i = 0; i <= 10; ++i) {
        const TPoint tri[3] = {centre, at(i), at(i + 1)};
        lines.push_back(WebAreaPoly(100 + i, tri, std::to_string(i * 10) + "%"));
    }
    lines.push_back("</map>");
}

void TPoti::WebAction(int code)
{
    // Codes below 100 belong to the base element.
    if (code < 100) {
        TFP_Element::WebAction(code);
        return;
    }
    // The page offers 100..110; anything beyond stays within the knob's steps.
    RunOnThreadOf(this, [this, code] {
        // Code 100 + k puts Position at k·10 % of Resolution, rounded half to even. Resolution 255
        // with code 105 gives 127.5, so 128; code 150 gives 1275, clamped to 255.
        const Extended p = Extended(code - 100) * 10 * Resolution / 100;
        Position = int16_t(std::clamp<long long>(RoundHalfEven(p), 0, Resolution));
        UpdatePosition();
    });
}

} // namespace vk
