/*
 * A push button widget whose state changes come from owner calls, mouse, keys and accelerator
 * letters. Every setter stores its value and schedules a repaint. The look is held in DownLook,
 * OwnerDown and ClickPending, and with SwapColors set the gradient's two end colours trade places
 * on press and release. paintEvent refreshes PlainCaption and copies Render()'s off-screen image,
 * which stacks gradient, frame, caption and focus rectangle in that order. A left release inside
 * the button fires Click before ClickPending is read, so the release after a click leaves the look
 * as Click set it.
 */
#include "panel/controls/GradBtn.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vk {

namespace {

// Channel extraction for a colour word with red in the lowest byte, green in the next and blue in
// the third; anything above is dropped.
int R(TColor c)
{
    return int(c & 0xFF);
}
int G(TColor c)
{
    return int((c >> 8) & 0xFF);
}
int B(TColor c)
{
    return int((c >> 16) & 0xFF);
}

} // namespace

// Starts at 75 by 25 pixels with black caption text. The opaque-paint attribute fits paintEvent,
// which covers every pixel with the rendered image. Strong focus lets Return, Enter and Alt keys
// reach keyPressEvent.
TGradBtn::TGradBtn(QWidget* parent)
    : QWidget(parent)
{
    resize(75, 25);
    font_.Color = clBlack;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// Builds the visible text in one pass. "&&" yields one literal '&', and a lone '&' is dropped
// while the next character is kept and, if it is the first such, reported. Example: "Sa&ve &&
// E&xit" gives "Save & Exit" with accelerator 'v'. The accelerator is reset to 0 first, so a
// caption without marks reports 0.
std::string TGradBtn::StripAccelerators(const std::string& caption, char* accelerator)
{
    std::string out;
    if (accelerator)
        *accelerator = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        // A '&' in the last position fails this test and is copied as a literal.
        if (c == '&' && i + 1 < caption.size()) {
            if (caption[i + 1] == '&') {
                out += '&';
                ++i;
            } else if (accelerator && !*accelerator) {
                *accelerator = caption[i + 1];
            }
            continue;
        }
        out += c;
    }
    return out;
}

// ---- setters ----

#define VK_GRADBTN_SETTER(Name, Type, field)                                     \
    void TGradBtn::Name(Type v)                                                  \
    {                                                                            \
        if (v == field)                                                          \
            return;                                                              \
        field = v;                                                               \
        update();                                                                \
    }

// Each generated setter returns early on an equal value; otherwise it stores the value and
// update() queues one repaint.
VK_GRADBTN_SETTER(SetDisabledColor, TColor, disabledColor_)
VK_GRADBTN_SETTER(SetBtnHiliteClr, TColor, btnHilite_)
VK_GRADBTN_SETTER(SetBtnShadowClr, TColor, btnShadow_)
VK_GRADBTN_SETTER(SetTxtHiliteClr, TColor, txtHilite_)
VK_GRADBTN_SETTER(SetTxtShadowClr, TColor, txtShadow_)
VK_GRADBTN_SETTER(SetBeginColor, TColor, beginColor_)
VK_GRADBTN_SETTER(SetEndColor, TColor, endColor_)
VK_GRADBTN_SETTER(SetGradientStyle, TGradientStyle, gradientStyle_)
VK_GRADBTN_SETTER(SetTextStyle, TTextStyle, textStyle_)
VK_GRADBTN_SETTER(SetTextShadeType, TShadeType, shadeType_)
VK_GRADBTN_SETTER(SetJustification, TJustification, justification_)

#undef VK_GRADBTN_SETTER

void TGradBtn::SetCaption(const std::string& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

// Unlike the other setters this has no equality test, so every call repaints.
void TGradBtn::SetFont(const TFont& f)
{
    font_ = f;
    update();
}

void TGradBtn::SetBtnFrameSize(int v)
{
    // Checked against the current size, so it must follow any resize that makes room. At the
    // default 75 by 25 the height limit is 25/2 - 5 = 7, so 8 is refused.
    if (v == frameSize_ || v > width() / 2 - 5 || v > height() / 2 - 5)
        return;
    frameSize_ = v;
    update();
}

// ---- looks ----

void TGradBtn::ExchangeColors()
{
    // Only swaps the gradient ends; every caller repaints on its own.
    std::swap(beginColor_, endColor_);
}

// The exchange here depends only on a change of OwnerDown, and PressLook or ReleaseLook add their
// own exchange when SwapColors is set. DownLook is assigned last, so ReleaseLook still sees the
// old value.
void TGradBtn::SetDown(bool down)
{
    if (down != OwnerDown)
        ExchangeColors();
    OwnerDown = down;
    if (down)
        PressLook();
    else
        ReleaseLook();
    DownLook = down;
}

void TGradBtn::PressLook()
{
    if (swapColors_)
        ExchangeColors();
    repaint();
}

void TGradBtn::ReleaseLook()
{
    // The early return keeps repeated releases from exchanging the colours back and forth.
    if (DownLook)
        return;
    if (swapColors_)
        ExchangeColors();
    DownLook = true;
    repaint();
}

void TGradBtn::Click()
{
    if (bisteKnopf_)
        return;
    // ClickPending tells the next mouse release to skip ReleaseLook. With BisteKnopf set, nothing
    // here runs and OnClick is not fired, because the owner drives the look.
    ClickPending = true;
    if (swapColors_)
        ExchangeColors();
    DownLook = true;
    // Show the look before the click's work starts.
    repaint();
    if (OnClick)
        OnClick();
}

// The comparison ignores case. A match on a disabled button still answers true, so the key is used
// up without a click.
bool TGradBtn::DialogChar(QChar key)
{
    char acc = 0;
    StripAccelerators(caption_, &acc);
    if (!acc || QChar(acc).toUpper() != key.toUpper())
        return false;
    if (isEnabled())
        Click();
    return true;
}

// ---- events ----

void TGradBtn::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (OnMouseDown)
        OnMouseDown(e->button());
    // OnMouseDown has already fired even for an owner-driven button. Only the left button clears
    // DownLook, but any button that gets past this test runs PressLook and its colour exchange.
    if (bisteKnopf_ || !DownLook)
        return;
    if (e->button() == Qt::LeftButton)
        DownLook = false;
    PressLook();
}

void TGradBtn::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    // The click comes before the release, which then leaves the look alone.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
    if (OnMouseUp)
        OnMouseUp(e->button());
    // An owner-driven button keeps whatever look the owner set.
    if (bisteKnopf_)
        return;
    if (ClickPending)
        ClickPending = false;
    else
        ReleaseLook();
}

void TGradBtn::keyPressEvent(QKeyEvent* e)
{
    // Return and Enter click at once. Alt with a character goes to DialogChar, and anything
    // unmatched goes to QWidget.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Click();
        return;
    }
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty() && DialogChar(e->text()[0]))
        return;
    QWidget::keyPressEvent(e);
}

// Repaints so Render can draw or drop the dotted focus rectangle.
void TGradBtn::focusInEvent(QFocusEvent*)
{
    update();
}

void TGradBtn::focusOutEvent(QFocusEvent*)
{
    update();
}

void TGradBtn::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter)
        OnMouseEnter();
}

void TGradBtn::leaveEvent(QEvent*)
{
    if (OnMouseLeave)
        OnMouseLeave();
}

void TGradBtn::changeEvent(QEvent* e)
{
    // Disabled buttons draw their caption inset in the disabled colour, so the enabled state
    // change needs a repaint.
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

// ---- paint ----

void TGradBtn::FillGradient(TCanvas& canvas, int W, int H) const
{
    // System colours are split as they are stored.
    const int r0 = R(beginColor_), g0 = G(beginColor_), b0 = B(beginColor_);
    // Deltas may be negative, and step() interpolates with integer division. With the defaults,
    // blue runs from 0x80 to 0xFF and green from 0 to 0xFF. At k = 128 of 255, green is 128 and
    // blue is 128 + 128*127/255 = 191.
    const int dr = R(endColor_) - r0, dg = G(endColor_) - g0, db = B(endColor_) - b0;
    auto step = [&](int k, int n) -> TColor {
        // Guards the centre styles, where W or H below 2 makes the step count zero.
        if (n == 0)
            return TColor(r0 | (g0 << 8) | (b0 << 16));
        return TColor((r0 + k * dr / n) | ((g0 + k * dg / n) << 8) | ((b0 + k * db / n) << 16));
    };
    canvas.Brush.Style = bsSolid;
    switch (gradientStyle_) {
    case gsHorizontal:
        // 256 bands from k*W/256 to (k+1)*W/256. Below 256 pixels many bands are empty, and the
        // remaining ones take the colours that land on them.
        for (int k = 0; k < 256; ++k) {
            canvas.Brush.Color = step(k, 255);
            canvas.FillRect({k * W / 256, 0, (k + 1) * W / 256, H});
        }
        break;
    case gsVertical:
        for (int k = 0; k < 256; ++k) {
            canvas.Brush.Color = step(k, 255);
            canvas.FillRect({0, k * H / 256, W, (k + 1) * H / 256});
        }
        break;
    // 51 ellipses shrink from a box reaching W/3 and H/3 past every side. At W = 75, the box runs
    // from -25 to 100, and at k = 50 it narrows to 37..38, so the end colour sits in the centre.
    case gsElliptic:
        canvas.Pen.Style = psClear;
        for (int k = 0; k <= 50; ++k) {
            canvas.Brush.Color = step(k, 50);
            const int tk = (W + W / 3 + W / 3) * k / 100;
            const int uk = (H + H / 3 + H / 3) * k / 100;
            canvas.Ellipse(-W / 3 + tk, -H / 3 + uk, W + W / 3 - tk, H + H / 3 - uk);
        }
        canvas.Pen.Style = psSolid;
        break;
    case gsRectangle: {
        canvas.Pen.Style = psClear;
        // Starts two pixels past the image and moves each side in by W/510 and H/510 per step,
        // meeting near the centre after 256 steps.
        double l = 0, t = 0, r = W + 2, b = H + 2;
        const double dx = W / 2.0 / 255, dy = H / 2.0 / 255;
        for (int k = 0; k < 256; ++k) {
            l += dx;
            r -= dx;
            t += dy;
            b -= dy;
            canvas.Brush.Color = step(k, 255);
            canvas.Rectangle(int(l), int(t), int(r), int(b));
        }
        canvas.Pen.Style = psSolid;
        break;
    }
    // Column k and its mirror W-1-k share colour k, so the begin colour is at both edges and the
    // end colour in the middle.
    case gsHorizCenter: {
        const int w = W / 2;
        for (int k = 0; k <= w; ++k) {
            canvas.Brush.Color = step(k, w);
            canvas.FillRect({k, 0, k + 1, H});
            canvas.FillRect({W - 1 - k, 0, W - k, H});
        }
        break;
    }
    // Any value not matched above is drawn this way.
    default: {   // gsVertCenter
        const int h = H / 2;
        for (int k = 0; k <= h; ++k) {
            canvas.Brush.Color = step(k, h);
            canvas.FillRect({0, k, W, k + 1});
            canvas.FillRect({0, H - 1 - k, W, H - k});
        }
        break;
    }
    }
}

void TGradBtn::DrawCaption(TCanvas& canvas, int W, int H, int o) const
{
    char acc = 0;
    const std::string plain = StripAccelerators(caption_, &acc);
    if (plain.empty())
        return;
    canvas.Font = font_;
    canvas.Brush.Style = bsClear;
    const int tw = canvas.TextWidth(plain);
    const int th = canvas.TextHeight(plain);
    // Centred by default; left and right justification keep a two-pixel inset.
    int x0 = (W - tw) / 2;
    if (justification_ == jLeft)
        x0 = 2;
    else if (justification_ == jRight)
        x0 = W - tw - 2;
    const int y0 = (H - th) / 2;
    // The accelerator's letter is underlined.
    size_t accAt = std::string::npos;
    if (acc) {
        // Maps the accelerator to its index in the stripped text. "&&" advances i by two but shown
        // by one, matching the single '&' kept. For "Sa&ve" the search stops at i = 3 with accAt =
        // 2, the 'v' of "Save".
        for (size_t i = 0, shown = 0; i < caption_.size(); ++i, ++shown) {
            if (caption_[i] == '&' && i + 1 < caption_.size()) {
                ++i;
                if (caption_[i] != '&') {
                    accAt = shown;
                    break;
                }
            }
        }
    }
    auto text = [&](int dx, TColor colour) {
        canvas.Font.Color = colour;
        // dx moves both x and y, so relief copies sit diagonally. o shifts every copy by the press
        // offset.
        const int x = x0 + o + dx, y = y0 + o + dx;
        canvas.TextOut(x, y, plain);
        if (accAt != std::string::npos && accAt < plain.size()) {
            const int ax = x + canvas.TextWidth(plain.substr(0, accAt));
            const int aw = canvas.TextWidth(plain.substr(accAt, 1));
            canvas.Pen.Color = colour;
            canvas.Pen.Width = 1;
            canvas.Pen.Style = psSolid;
            canvas.MoveTo(ax, y + th - 2);
            canvas.LineTo(ax + aw, y + th - 2);
        }
    };
    const bool enabled = isEnabled();
    // A disabled button is always inset. Its last copy uses the disabled colour instead of the
    // font colour, which is why the case tests enabled again.
    const TTextStyle style = enabled ? textStyle_ : tsInset;
    switch (style) {
    case tsNormal: text(0, font_.Color); break;
    case tsRaised:
        text(-1, txtHilite_);
        if (shadeType_ == stHeavy)
            text(1, txtShadow_);
        text(0, font_.Color);
        break;
    case tsInset:
        if (shadeType_ == stHeavy)
            text(-1, txtShadow_);
        text(1, txtHilite_);
        text(0, enabled ? font_.Color : disabledColor_);
        break;
    }
    canvas.Brush.Style = bsSolid;
}

QImage TGradBtn::Render() const
{
    // At least one pixel each way so the buffer is never a null image while the widget has no
    // size.
    const int W = std::max(width(), 1), H = std::max(height(), 1);
    QImage buffer(W, H, QImage::Format_RGB32);
    buffer.fill(Qt::white);
    QPainter p(&buffer);
    TCanvas canvas(&p);
    FillGradient(canvas, W, H);
    // Frame: nested one-pixel rectangles, sunken while down.
    const TColor topLeft = DownLook ? btnShadow_ : btnHilite_;
    const TColor bottomRight = DownLook ? btnHilite_ : btnShadow_;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    // Ring i runs right to left along row i and down column i in the top-left colour, then along
    // the bottom and up the right side in the other. It ends at row i-1.
    for (int i = 0; i < frameSize_; ++i) {
        canvas.Pen.Color = topLeft;
        canvas.MoveTo(W - 1 - i, i);
        canvas.LineTo(i, i);
        canvas.LineTo(i, H - 1 - i);
        canvas.Pen.Color = bottomRight;
        canvas.LineTo(W - 1 - i, H - 1 - i);
        canvas.LineTo(W - 1 - i, i - 1);
    }
    // Caption moves up and left by one pixel when DownLook is false.
    const int o = DownLook ? 0 : -1;
    DrawCaption(canvas, W, H, o);
    if (showFocus_ && hasFocus()) {
        canvas.Pen.Color = clBlack;
        canvas.Pen.Style = psDot;
        canvas.Brush.Style = bsClear;
        canvas.Rectangle(2, 2, W - 2, H - 2);
    }
    return buffer;
}

void TGradBtn::paintEvent(QPaintEvent*)
{
    // PlainCaption is refreshed on every paint.
    PlainCaption = StripAccelerators(caption_);
    QPainter p(this);
    p.drawImage(0, 0, Render());
    // A button covering its owner shows the owner's focus mark.
    if (parentWidget() && parentWidget()->hasFocus()) {
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        const QPoint tri[3] = {{3, 0}, {5, 5}, {0, 3}};
        p.drawPolygon(tri, 3);
    }
}

} // namespace vk
