/*
 * Implements the two-axis joystick. TJoyKnob is a small round child that forwards its mouse events
 * to the owning TFPJoystick, which keeps it inside a field derived from its size. Values run from
 * -100 to 100 on each axis and map linearly to pixels between MinX..MaxX and MinY..MaxY, with y
 * counted upward from the bottom edge. Every input path ends in PlaceKnob, which clamps to the
 * limits, moves the knob and sets the crosshair lines; laidOutSize_ tells whether Layout must run
 * again before a conversion.
 */
#include "panel/controls/FP_Joystick.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace vk {

namespace {

int Round(Extended v)
{
    return int(RoundHalfEven(v));
}

// A browser press counts as released this long after it.
constexpr uint32_t kWebPressMs = 251;

TFPJoystick* Owner(QWidget* knob)
{
    // The only knob is created with the joystick as its parent, so this cast matches how it was
    // built.
    return static_cast<TFPJoystick*>(knob->parentWidget());
}

} // namespace

// ---- knob ----

TJoyKnob::TJoyKnob(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TJoyKnob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas c(&p);
    c.Pen.Color = KnobColor;
    c.Brush.Color = KnobColor;
    c.Brush.Style = bsSolid;
    // A filled circle in the knob colour, with a white highlight in its upper-left quarter.
    c.Ellipse(0, 0, width(), height());
    c.Pen.Color = clWhite;
    c.Brush.Color = clWhite;
    c.Ellipse(2, 2, width() / 2, height() / 2);
}

void TJoyKnob::mousePressEvent(QMouseEvent* e)
{
    Owner(this)->KnobMouseDown(e->button());
    e->accept();
}

void TJoyKnob::mouseMoveEvent(QMouseEvent* e)
{
    // The position is in knob coordinates; the owner maps it to its own.
    Owner(this)->KnobMouseMove(e->position().toPoint());
    e->accept();
}

void TJoyKnob::mouseReleaseEvent(QMouseEvent* e)
{
    Owner(this)->KnobMouseUp(e->button());
    e->accept();
}

// ---- construction ----

TFPJoystick::TFPJoystick()
{
    BevelOuter = bvRaised;
    BevelInner = bvLowered;
    BevelWidth = 1;
    BorderWidth = 6;
    BackgroundFollowsPanel = false;
    HintergrundFarbe = 0;
    Knob = new TJoyKnob(this);
    Knob->resize(15, 15);
    // The resize comes before Layout so that the limits match 96 × 96.
    resize(96, 96);
    Layout();
    ApplyDefaultState();
    SetHint("Joystick");
    // The last step of construction: pixel (0, 0), which the limits turn into
    // the lower left corner until the default is applied.
    PlaceKnob({0, 0});
    setFocusPolicy(Qt::StrongFocus);
    // Each hotkey has both a down and an up handler, so a held hotkey can spring back on release.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyDownHandler(k); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyUpHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{
        " ---", "= NUL", "= RST", "= N", "= NW", "= W", "= SW", "= S", "= SE", "= E", "= NE"});
}

TFPJoystick::~TFPJoystick() = default;

// ---- geometry ----

void TFPJoystick::Layout()
{
    const int F = FrameWidth();
    // The field is inset 5 pixels from the frame, and the knob-centre range 5 more. Example: 96 ×
    // 96 with a frame width of 8 gives MinX = MinY = 18 and MaxX = MaxY = 78.
    Field = QRect(QPoint(F + 5, F + 5), QPoint(width() - F - 5, height() - F - 5));
    MinX = Field.left() + 5;
    MinY = Field.top() + 5;
    MaxX = Field.right() - 5;
    MaxY = Field.bottom() - 5;
    // Stored so that other methods can tell whether the size has changed since.
    laidOutSize_ = size();
}

QPoint TFPJoystick::ValueToPoint(QPoint v) const
{
    // Maps -100..100 linearly onto Min..Max; with limits 18..78, a value of 0 gives 48 and 100
    // gives 78.
    return {Round((Extended(v.x()) + 100) / 200 * (MaxX - MinX) + MinX),
            Round((Extended(v.y()) + 100) / 200 * (MaxY - MinY) + MinY)};
}

QPoint TFPJoystick::PointToValue(QPoint p) const
{
    auto axis = [](int at, int lo, int hi) {
        // The pixel at the rounded centre reads exactly 0, so a snapped knob reports 0 even where
        // the linear formula would round away from it.
        if (at == Round(lo + (hi - lo) * 0.5L))
            return 0;
        // A zero span reads 0 instead of dividing by zero.
        if (hi != lo)
            return Round(Extended(at - lo) / (hi - lo) * 200 - 100);
        return 0;
    };
    return {axis(p.x(), MinX, MaxX), axis(p.y(), MinY, MaxY)};
}

void TFPJoystick::PlaceKnob(QPoint p)
{
    // A hidden element hears of a resize only when shown.
    if (laidOutSize_ != size())
        Layout();
    const int H = height();
    // The max() keeps clamp's bounds in order when the field is so small that the maximum falls
    // below the minimum.
    const int y = std::clamp(p.y(), MinY, std::max(MinY, MaxY));
    const int x = std::clamp(p.x(), MinX, std::max(MinX, MaxX));
    // Qt's y grows downward, so the knob's top is H - y less half its height.
    Knob->move(x - Knob->width() / 2, H - y - Knob->height() / 2);
    // The crosshair spans the full limit range through the knob centre, in widget coordinates.
    HLine = QRect(MinX, H - y, MaxX - MinX, 1);
    VLine = QRect(x, MinY, 1, MaxY - MinY);
    update();
}

QPoint TFPJoystick::KnobPoint() const
{
    // Reverses PlaceKnob's move, giving the knob centre with y measured from the bottom.
    return {Knob->x() + Knob->width() / 2, height() - Knob->y() - Knob->height() / 2};
}

// ---- value ----

QPoint TFPJoystick::GetValue() const
{
    return PointToValue(KnobPoint());
}

QPoint TFPJoystick::ReadValue()
{
    const QPoint v = GetValue();
    // A web press releases itself 251 ms after it happened: the knob returns to its default if
    // AutoReturn is set, and the mark is cleared. The value from before the return is still
    // reported, so the press is seen at least once.
    if (WebPressTime != 0 && uint32_t(GetClock().TickCountMs() - WebPressTime) >= kWebPressMs) {
        if (AutoReturn)
            ApplyDefaultState();
        WebPressTime = 0;
    }
    return v;
}

void TFPJoystick::SetValue(QPoint v)
{
    // Lays out first so that the conversion uses the current limits.
    if (laidOutSize_ != size())
        Layout();
    PlaceKnob(ValueToPoint(v));
}

void TFPJoystick::ApplyDefaultState()
{
    SetValue(DefaultValue);
}

// ---- painting ----

void TFPJoystick::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    // The crosshair through the knob centre.
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    // Lines of zero size are skipped when the field has collapsed.
    for (const QRect& r : {HLine, VLine})
        if (r.width() > 0 && r.height() > 0)
            canvas.Rectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    if (hasFocus())
        DrawFocusMark(canvas);
}

// ---- input ----

void TFPJoystick::KnobMouseDown(Qt::MouseButton button)
{
    // Only the left button drags, while KnobHeld records a press of any button.
    if (button == Qt::LeftButton)
        Dragging = true;
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    KnobHeld = true;
}

void TFPJoystick::KnobMouseMove(QPoint atKnob)
{
    if (!Dragging)
        return;
    const QPoint inElement = Knob->mapToParent(atKnob);
    int x = inElement.x();
    // y is flipped to count from the bottom, as in the limits.
    int y = height() - inElement.y();
    // Each axis snaps to the centre when it is within 4 pixels of it.
    if (CentreSnap) {
        const int cx = Round(MinX + (MaxX - MinX) / 2.0L);
        const int cy = Round(MinY + (MaxY - MinY) / 2.0L);
        if (std::abs(y - cy) < 5)
            y = cy;
        if (std::abs(x - cx) < 5)
            x = cx;
    }
    // The round trip through value space keeps the knob on the 201 positions of each axis.
    PlaceKnob(ValueToPoint(PointToValue({x, y})));
}

void TFPJoystick::KnobMouseUp(Qt::MouseButton button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // Releasing the left button ends the drag and, with AutoReturn set, springs back to the
    // default.
    if (button == Qt::LeftButton) {
        Dragging = false;
        if (AutoReturn)
            ApplyDefaultState();
    }
    KnobHeld = false;
}

void TFPJoystick::WheelUpHandler(bool shift)
{
    const QPoint p = KnobPoint();
    // One pixel per notch; with shift the move is along x instead of y, and upward means toward
    // larger y.
    PlaceKnob(shift ? QPoint(p.x() + 1, p.y()) : QPoint(p.x(), p.y() + 1));
}

void TFPJoystick::WheelDownHandler(bool shift)
{
    const QPoint p = KnobPoint();
    PlaceKnob(shift ? QPoint(p.x() - 1, p.y()) : QPoint(p.x(), p.y() - 1));
}

void TFPJoystick::KeyDownHandler(int k, bool shift)
{
    QPoint p = KnobPoint();
    // Shift selects the x axis, otherwise y; axis refers into p, so the changes below move p.
    int& axis = shift ? p.rx() : p.ry();
    const int lo = shift ? MinX : MinY, hi = shift ? MaxX : MaxY;
    switch (k) {
    case Qt::Key_PageUp: ++axis; break;
    case Qt::Key_PageDown: --axis; break;
    // End goes to the upper limit, top or right, and Home to the lower.
    case Qt::Key_End: axis = hi; break;
    case Qt::Key_Home: axis = lo; break;
    default: break;
    }
    PlaceKnob(p);
}

void TFPJoystick::HotkeyDownHandler(THotkey& h)
{
    // Indexed by action - 3: N, NW, W, SW, S, SE, E, NE, matching the action names, with positive
    // y as north.
    static const QPoint kDirections[] = {{0, 100},   {-100, 100}, {-100, 0}, {-100, -100},
                                         {0, -100},  {100, -100}, {100, 0},  {100, 100}};
    if (h.Action == 1)
        SetValue({0, 0});
    else if (h.Action == 2)
        ApplyDefaultState();
    else if (h.Action >= 3 && h.Action <= 10)
        SetValue(kDirections[h.Action - 3]);
}

void TFPJoystick::HotkeyUpHandler(THotkey& h)
{
    // With auto return a direction hotkey holds the stick only while down.
    if ((h.Action == 1 || (h.Action >= 3 && h.Action <= 10)) && AutoReturn)
        ApplyDefaultState();
}

void TFPJoystick::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    // A size that Layout already saw (set by reading) keeps the knob where it is.
    if (laidOutSize_ == size())
        return;
    // A new size recomputes the limits and puts the knob back at its default.
    Layout();
    ApplyDefaultState();
}

void TFPJoystick::wheelEvent(QWheelEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Shift may turn a vertical wheel into a horizontal one.
    const int d = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (d > 0)
        WheelUpHandler(shift);
    else if (d < 0)
        WheelDownHandler(shift);
    e->accept();
}

void TFPJoystick::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    KeyDownHandler(k, e->modifiers() & Qt::ShiftModifier);
    // Only the four handled keys are consumed; any other key goes on to the base class.
    if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_End || k == Qt::Key_Home)
        e->accept();
    else
        TFP_Element::keyPressEvent(e);
}

// ---- stream ----

void TFPJoystick::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // Height before width, then the default x and y, the two flags and the knob colour; ReadData
    // follows the same order.
    WriteRaw16(w, height());
    WriteRaw16(w, width());
    w.WriteInteger(DefaultValue.x());
    w.WriteInteger(DefaultValue.y());
    w.WriteBoolean(CentreSnap);
    w.WriteBoolean(AutoReturn);
    w.WriteInteger(int32_t(Knob->KnobColor));
}

void TFPJoystick::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int h = ReadRaw16(r);
    const int wd = ReadRaw16(r);
    const int dx = r.ReadInteger();
    const int dy = r.ReadInteger();
    CentreSnap = r.ReadBoolean();
    AutoReturn = r.ReadBoolean();
    Knob->KnobColor = TColor(r.ReadInteger());
    // The default is clamped to the value range and the size to 1..32767.
    DefaultValue = QPoint(std::clamp(dx, -100, 100), std::clamp(dy, -100, 100));
    resize(std::clamp(wd, 1, 32767), std::clamp(h, 1, 32767));
    // Layout runs explicitly, so that the limits and the default apply even before a resize event
    // arrives.
    Layout();
    ApplyDefaultState();
    Knob->update();
}

// ---- retained state ----

void TFPJoystick::SaveState(TIniFile& ini, const std::string& prefix)
{
    // One read for both keys: a pending return must not split the pair.
    const QPoint v = ReadValue();
    const std::string section = prefix + "." + ElementName;
    ini.WriteInteger(section, "ValueX", v.x());
    ini.WriteInteger(section, "ValueY", v.y());
}

bool TFPJoystick::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "ValueX") && ini.ValueExists(section, "ValueY");
    // A missing key falls back to its default; values are not clamped here, and PlaceKnob keeps
    // the knob within the limits.
    SetValue({ini.ReadInteger(section, "ValueX", DefaultValue.x()),
              ini.ReadInteger(section, "ValueY", DefaultValue.y())});
    return true;
}

// ---- properties ----

int TFPJoystick::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18175);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TColor knob = Knob->KnobColor, background = HintergrundFarbe;
    int dx = DefaultValue.x(), dy = DefaultValue.y();
    bool snap = CentreSnap, autoReturn = AutoReturn, adjustable = RuntimeAdjustable;
    std::string hint = Hint;
    // The hotkeys are edited as copies and written back field by field only when the dialog
    // returns 1.
    std::vector<THotkey> hotkeys;
    for (const auto& h : HotkeyList)
        hotkeys.push_back(*h);
    box.AddColor(Translate("Farbe"), knob);
    if (!BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddSpin(Translate("Vorgabe") + " [X]", dx, -100, 100, 64);
    box.AddSpin(Translate("Vorgabe") + " [Y]", dy, -100, 100, 64);
    box.AddCheck(Translate("Mittelstellung einrastend"), snap);
    box.AddCheck(Translate("Automatische Rückstellung"), autoReturn);
    box.AddCaption("Hotkeys");
    for (size_t i = 0; i < hotkeys.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), hotkeys[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    const int result = dlg.ShowModal();
    // Any other result leaves every setting unchanged.
    if (result != 1)
        return result;
    for (size_t i = 0; i < hotkeys.size() && i < HotkeyList.size(); ++i) {
        HotkeyList[i]->Key = hotkeys[i].Key;
        HotkeyList[i]->ShiftFlags = hotkeys[i].ShiftFlags;
        HotkeyList[i]->Action = hotkeys[i].Action;
    }
    Knob->KnobColor = knob;
    Knob->update();
    if (!BackgroundFollowsPanel)
        SetHintergrundFarbe(background);
    DefaultValue = QPoint(std::clamp(dx, -100, 100), std::clamp(dy, -100, 100));
    CentreSnap = snap;
    AutoReturn = autoReturn;
    SetHint(hint);
    RuntimeAdjustable = adjustable;
    update();
    return result;
}

// ---- web ----

void TFPJoystick::WebPageSnapshot(TStringList& lines)
{
    // The title and head, a refresh every 3 seconds, the map and the foot.
    WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
    WebExtras(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TFPJoystick::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TFPJoystick::WebExtras(TStringList& lines)
{
    WebSnapshotMapOpen(lines);
    const Extended W = width(), H = height();
    // A 5 × 5 grid of areas, with codes 100 + 5 × row + column.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // Edges are rounded from fifths of the size, so neighbouring areas share an edge.
            const TRect area{Round(c * W / 5), Round(r * H / 5), Round((c + 1) * W / 5), Round((r + 1) * H / 5)};
            lines.push_back(WebAreaRect(100 + 5 * r + c, area, ""));
        }
    lines.push_back("</map>");
}

void TFPJoystick::WebAction(int code)
{
    // Codes outside the grid go to the base element.
    if (code < 100 || code > 124) {
        TFP_Element::WebAction(code);
        return;
    }
    RunOnThreadOf(this, [this, code] {
        // 0 marks "no press": a tick count of 0 becomes 1.
        WebPressTime = std::max<uint32_t>(GetClock().TickCountMs(), 1);
        const int a = code - 100;
        // Row and column each run from -2 to 2, with the centre cell, code 112, at 0 and 0.
        const int row = a / 5 - 2, col = a % 5 - 2;
        // Each grid step is 50 units, and rows grow downward, so the row is negated for y.
        // Example: code 104, the top-right cell, gives (100, 100).
        SetValue({Round(col / 2.0L * 100), -Round(row / 2.0L * 100)});
    });
}

} // namespace vk
