/*
 * A thumbwheel element with no value of its own: each step up or down is queued as a record for
 * other code to take, and the wheel is redrawn so it seems to turn. A child TKnurl draws the
 * groove lines, shifted by its Phase, and hands its mouse events to the owning element. Dragging,
 * the mouse wheel, four keys, ten hotkeys and the web link all end in StepUp or StepDown. Each of
 * these appends a record under a mutex and moves the groove phase. Horizontal mode swaps width and
 * height, which sides mean up, and which way the grooves move.
 */
#include "panel/controls/FP_Raendel.h"

#include "core/Gradient_Fill.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/UiThread.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace vk {

namespace {

TFPRaendel* Owner(QWidget* knurl)
{
    // The knurl is created with the element as its parent, which this cast depends on.
    return static_cast<TFPRaendel*>(knurl->parentWidget());
}

} // namespace

// ---- knurl ----

TKnurl::TKnurl(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TKnurl::PhaseUp()
{
    // With a spacing of 4, Phase counts 0, 1, 2, 3, 0 upward and 3, 2, 1, 4 downward; phase 4
    // draws the same grooves as 0, shifted by one spacing.
    if (++Phase >= GrooveSpacing)
        Phase = 0;
    update();
}

void TKnurl::PhaseDown()
{
    if (--Phase < 1)
        Phase = GrooveSpacing;
    update();
}

void TKnurl::paintEvent(QPaintEvent*)
{
    // The spacing is set to 4 on every paint, so a value stored elsewhere lasts only until the
    // next repaint.
    GrooveSpacing = 4;
    QPainter p(this);
    p.setPen(QPen(ToQColor(KnurlColor), 0));
    const bool lying = Owner(this)->Horizontal;
    if (lying) {
        // The count includes width / spacing, so the grooves still reach the far edge after the
        // phase shift; e.g. width 14 draws lines at 0..12 plus the phase.
        for (int a = 0; a <= width() / GrooveSpacing; ++a) {
            const int x = a * GrooveSpacing + Phase;
            p.drawLine(x, 0, x, height());
        }
    } else {
        for (int a = 0; a <= height() / GrooveSpacing; ++a) {
            const int y = a * GrooveSpacing + Phase;
            p.drawLine(0, y, width(), y);
        }
    }
}

void TKnurl::mousePressEvent(QMouseEvent* e)
{
    // Points are in knurl coordinates, so DragStart later maps back to the screen through the
    // knurl.
    Owner(this)->KnurlMouseDown(e->button(), e->position().toPoint());
    e->accept();
}

void TKnurl::mouseMoveEvent(QMouseEvent* e)
{
    Owner(this)->KnurlMouseMove(e->position().toPoint());
    e->accept();
}

void TKnurl::mouseReleaseEvent(QMouseEvent* e)
{
    Owner(this)->KnurlMouseUp(e->button());
    e->accept();
}

void TKnurl::mouseDoubleClickEvent(QMouseEvent* e)
{
    Owner(this)->DoDblClick();
    e->accept();
}

// ---- element ----

TFPRaendel::TFPRaendel()
{
    BevelOuter = bvLowered;
    BevelInner = bvNone;
    BevelWidth = 1;
    BorderWidth = 1;
    ColorFollowsPanel = false;
    Color = 0;
    BackgroundFollowsPanel = false;
    HintergrundFarbe = 0x808080;
    Knurl = new TKnurl(this);
    resize(16, 32);
    // The knurl is inset by the frame width so the bevel around it stays visible; resizeEvent
    // keeps this inset.
    Knurl->setGeometry(rect().adjusted(FrameWidth(), FrameWidth(), -FrameWidth(), -FrameWidth()));
    SetHint(ByLanguage("Einstellrad", "Thumbwheel", "Molette"));
    setFocusPolicy(Qt::StrongFocus);
    // Ten hotkeys are added; their Action values index HotkeyActions, with 0 for none, 1 for a
    // step up and 2 for a step down.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= INC", "= DEC"});
}

TFPRaendel::~TFPRaendel() = default;

void TFPRaendel::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int F = FrameWidth();
    Knurl->setGeometry(rect().adjusted(F, F, -F, -F));
}

// ---- the queue ----

void TFPRaendel::Append(uint8_t up)
{
    std::lock_guard guard(lock_);
    // A record holds only the direction: 1 for up, 0 for down.
    events_.push_back({up});
}

bool TFPRaendel::TakeEvent(TWheelEvent& out)
{
    // Every queue access takes lock_, so appending and taking records never overlap.
    std::lock_guard guard(lock_);
    if (events_.empty())
        return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

bool TFPRaendel::PeekEvent(TWheelEvent& out) const
{
    std::lock_guard guard(lock_);
    if (events_.empty())
        return false;
    // Peeking copies the front record and leaves it in the queue.
    out = events_.front();
    return true;
}

void TFPRaendel::ClearEvents()
{
    std::lock_guard guard(lock_);
    events_.clear();
}

size_t TFPRaendel::PendingEvents() const
{
    std::lock_guard guard(lock_);
    return events_.size();
}

void TFPRaendel::StepUp()
{
    Append(1);
    // The grooves move the way the pointer drags: right for up when horizontal, and upward (phase
    // down) for up when vertical.
    if (Horizontal)
        Knurl->PhaseUp();
    else
        Knurl->PhaseDown();
}

void TFPRaendel::StepDown()
{
    Append(0);
    if (Horizontal)
        Knurl->PhaseDown();
    else
        Knurl->PhaseUp();
}

// ---- painting ----

void TFPRaendel::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    // Each half fades between the background colour and the scaled colour l, with l at the centre
    // line, which shades the wheel as a cylinder; this needs a real painter.
    if (!GetBisteTransparent() && canvas.Painter()) {
        const int F = FrameWidth(), W = width(), H = height();
        const TColor c = HintergrundFarbe;
        const TColor l = ScaleColor(c, 1.8);
        QPainter& p = *canvas.Painter();
        if (Horizontal) {
            const int mid = W / 2;
            GradientRect(p, TRect{F, F, mid, H - F}, c, true, true, l);
            GradientRect(p, TRect{mid, F, W - F, H - F}, l, true, true, c);
        } else {
            const int mid = H / 2;
            GradientRect(p, TRect{F, F, W - F, mid}, c, true, false, l);
            GradientRect(p, TRect{F, mid, W - F, H - F}, l, true, false, c);
        }
    }
    if (hasFocus())
        DrawFocusMark(canvas);
}

// ---- input ----

void TFPRaendel::KnurlMouseDown(Qt::MouseButton button, QPoint at)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton)
        return;
    // The pointer is hidden during the drag and shown again in KnurlMouseUp.
    Knurl->setCursor(Qt::BlankCursor);
    Dragging = true;
    DragStart = at;
    LastMouseX = at.x();
    LastMouseY = at.y();
}

void TFPRaendel::KnurlMouseMove(QPoint at)
{
    if (!Dragging)
        return;
    if (Horizontal) {
        // Each move event makes at most one step, however far the pointer jumped; e.g. a jump of
        // 30 pixels to the right gives one StepUp.
        if (at.x() < LastMouseX)
            StepDown();
        else if (at.x() > LastMouseX)
            StepUp();
    } else {
        // When vertical, a lower y means the pointer moved up, which counts as a step up.
        if (at.y() < LastMouseY)
            StepUp();
        else if (at.y() > LastMouseY)
            StepDown();
    }
    LastMouseX = at.x();
    LastMouseY = at.y();
}

void TFPRaendel::KnurlMouseUp(Qt::MouseButton button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // A release of another button, or one with no drag running, changes nothing beyond the focus.
    if (button != Qt::LeftButton || !Dragging)
        return;
    Dragging = false;
    // The pointer stays where the user grabbed the wheel (a desktop may refuse).
    QCursor::setPos(Knurl->mapToGlobal(DragStart));
    Knurl->setCursor(Qt::PointingHandCursor);
}

void TFPRaendel::KeyDownHandler(int k)
{
    if (k == Qt::Key_PageUp || k == Qt::Key_Home)
        StepUp();
    else if (k == Qt::Key_PageDown || k == Qt::Key_End)
        StepDown();
}

void TFPRaendel::HotkeyHandler(THotkey& h)
{
    if (h.Action == 1)
        StepUp();
    else if (h.Action == 2)
        StepDown();
}

void TFPRaendel::wheelEvent(QWheelEvent* e)
{
    // The vertical delta is used unless it is zero; any nonzero delta gives exactly one step.
    const int d = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (d > 0)
        StepUp();
    else if (d < 0)
        StepDown();
    e->accept();
}

void TFPRaendel::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    KeyDownHandler(k);
    // Only the four step keys are consumed here; other keys go on to the base class.
    if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_End || k == Qt::Key_Home)
        e->accept();
    else
        TFP_Element::keyPressEvent(e);
}

void TFPRaendel::SetHorizontal(bool on)
{
    // A change of orientation swaps the sides, e.g. 16×32 vertical becomes 32×16 horizontal; an
    // unchanged setting only repaints.
    if (on != Horizontal) {
        Horizontal = on;
        resize(height(), width());
    }
    Knurl->update();
    update();
}

// ---- stream ----

void TFPRaendel::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // Height is written before width as raw 16-bit values, and ReadData reads them in the same
    // order.
    WriteRaw16(w, height());
    WriteRaw16(w, width());
    w.WriteInteger(int32_t(Knurl->KnurlColor));
    w.WriteBoolean(Horizontal);
}

void TFPRaendel::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int h = ReadRaw16(r);
    const int wd = ReadRaw16(r);
    Knurl->KnurlColor = TColor(r.ReadInteger());
    Horizontal = r.ReadBoolean();
    // The read size is kept within 1..32767 before the default state is applied.
    resize(std::clamp(wd, 1, 32767), std::clamp(h, 1, 32767));
    ApplyDefaultState();
    Knurl->update();
}

// ---- properties ----

int TFPRaendel::EditProperties()
{
    // The second press of the double click that opens this dialog arrives as
    // the knurl's double click, never as a press: no drag to swallow.
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18135);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // The dialog edits local copies; only a result of 1 copies them back, so cancelling leaves the
    // element as it was.
    TColor knurl = Knurl->KnurlColor, wheel = HintergrundFarbe;
    bool horizontal = Horizontal, adjustable = RuntimeAdjustable;
    std::string hint = Hint;
    std::vector<THotkey> hotkeys;
    for (const auto& h : HotkeyList)
        hotkeys.push_back(*h);
    // The wheel colour row appears only for an own, opaque background, and the same flag controls
    // whether the colour is applied.
    const bool wheelRow = !BackgroundFollowsPanel && !GetBisteTransparent();
    box.AddColor(Translate("Rändelung"), knurl);
    if (wheelRow)
        box.AddColor(Translate("Rad"), wheel);
    box.AddCheck(Translate("Waagerecht"), horizontal);
    box.AddCaption("Hotkeys");
    for (size_t i = 0; i < hotkeys.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), hotkeys[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        // Fields are copied one by one, so the live hotkeys and their OnKeyDown handlers stay in
        // place.
        for (size_t i = 0; i < hotkeys.size() && i < HotkeyList.size(); ++i) {
            HotkeyList[i]->Key = hotkeys[i].Key;
            HotkeyList[i]->ShiftFlags = hotkeys[i].ShiftFlags;
            HotkeyList[i]->Action = hotkeys[i].Action;
        }
        Knurl->KnurlColor = knurl;
        if (wheelRow)
            SetHintergrundFarbe(wheel);
        SetHint(hint);
        RuntimeAdjustable = adjustable;
        SetHorizontal(horizontal);
    }
    update();
    return result;
}

// ---- web ----

void TFPRaendel::WebPageSnapshot(TStringList& lines)
{
    WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    // The snapshot page reloads itself every 3 seconds.
    lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
    WebExtras(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TFPRaendel::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TFPRaendel::WebExtras(TStringList& lines)
{
    WebSnapshotMapOpen(lines);
    const int W = width(), H = height();
    if (Horizontal) {
        // Horizontal: the right half sends code 4 (up) and the left half sends code 5 (down).
        // Vertical: the top half is up.
        lines.push_back(WebAreaRect(4, TRect{W / 2, 0, W, H}, "UP"));
        lines.push_back(WebAreaRect(5, TRect{0, 0, W / 2, H}, "DOWN"));
    } else {
        lines.push_back(WebAreaRect(4, TRect{0, 0, W, H / 2}, "UP"));
        lines.push_back(WebAreaRect(5, TRect{0, H / 2, W, H}, "DOWN"));
    }
    lines.push_back("</map>");
}

void TFPRaendel::WebAction(int code)
{
    if (code != 4 && code != 5) {
        TFP_Element::WebAction(code);
        return;
    }
    // The step runs on the element's thread; a click is dropped while kWebQueueLimit or more
    // records are waiting, so web clicks cannot grow the queue past that limit.
    RunOnThreadOf(this, [this, code] {
        if (PendingEvents() >= kWebQueueLimit)
            return;
        if (code == 4)
            StepUp();
        else
            StepDown();
    });
}

} // namespace vk
