/*
 * Paints a number as seven-segment digits. BuildDigits draws each needed picture once from seven
 * polygons into pictures_, and every setter that changes size, line width, colour or segments
 * rebuilds them. paintEvent only copies the cached pictures into equal cells. In segment mode
 * (BisteSeg7) picture 0 comes from the segment bits and serves every shown character; otherwise
 * pictures 0..9 follow DigitPattern. Repaint goes through RepaintHook when one is set.
 */
#include "panel/controls/LcdDisplay.h"

#include "platform/Canvas.h"

#include <QPainter>

#include <algorithm>

namespace vk {

TLcdDisplay::TLcdDisplay(QWidget* parent)
    : QWidget(parent)
{
    resize(168, 36);
    BuildDigits();
}

uint8_t TLcdDisplay::DigitPattern(int d)
{
    // a=1 b=2 c=4 d=8 e=16 f=32 g=64
    static const uint8_t patterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Digits outside 0..9 get 0, a picture with no segment lit.
    return d >= 0 && d <= 9 ? patterns[d] : 0;
}

void TLcdDisplay::Repaint()
{
    if (RepaintHook)
        RepaintHook();
    else
        update();
}

void TLcdDisplay::SetNumDigits(int32_t n)
{
    numDigits_ = n;
    Repaint();
}

void TLcdDisplay::SetValue(int32_t v)
{
    value_ = v;
    Repaint();
}

void TLcdDisplay::SetDigitHeight(int32_t v)
{
    digitHeight_ = v;
    BuildDigits();
    Repaint();
}

void TLcdDisplay::SetDigitWidth(int32_t v)
{
    digitWidth_ = v;
    BuildDigits();
    Repaint();
}

void TLcdDisplay::SetDigitLineWidth(int32_t v)
{
    lineWidth_ = v;
    BuildDigits();
    Repaint();
}

void TLcdDisplay::SetBackgroundColor(TColor c)
{
    background_ = c;
    BuildDigits();
}

void TLcdDisplay::SetLightOnColor(TColor c)
{
    lightOn_ = c;
    BuildDigits();
    Repaint();
}

void TLcdDisplay::SetLightOffColor(TColor c)
{
    lightOff_ = c;
    BuildDigits();
    Repaint();
}

void TLcdDisplay::SetSeg(int i, bool on)
{
    // Indices outside 0..6 and values already set are ignored, so nothing is rebuilt or repainted.
    if (i < 0 || i > 6 || Seg(i) == on)
        return;
    segments_ = uint8_t(on ? segments_ | (1 << i) : segments_ & ~(1 << i));
    BuildDigits();
    Repaint();
}

void TLcdDisplay::BuildDigits()
{
    ++builds_;
    const int w = digitWidth_, h = digitHeight_, lw = lineWidth_;
    // m is the middle row and q half the line width; with h = 30 and lw = 5 the middle segment g
    // spans rows 13 to 17 (m - q to m + q).
    const int m = h / 2, q = lw / 2;
    // Corner lists of the segments a..g.
    const std::array<std::vector<TPoint>, 7> polygons = {{
        {{0, 0}, {w - 1, 0}, {w - lw, lw - 1}, {lw - 1, lw - 1}},                                  // a
        {{w - 1, 0}, {w - 1, m}, {w - lw, m - q}, {w - lw, lw - 1}},                               // b
        {{w - 1, m}, {w - 1, h - 1}, {w - lw, h - lw}, {w - lw, m + q}},                           // c
        {{0, h - 1}, {lw - 1, h - lw}, {w - lw, h - lw}, {w - 1, h - 1}},                          // d
        {{0, m}, {lw - 1, m + q}, {lw - 1, h - lw}, {0, h - 1}},                                   // e
        {{0, 0}, {lw - 1, lw - 1}, {lw - 1, m - q}, {0, m}},                                       // f
        {{0, m}, {lw - 1, m - q}, {w - lw, m - q}, {w - 1, m}, {w - lw, m + q}, {lw - 1, m + q}}, // g
    }};
    // Segment mode needs only picture 0; the others are emptied, as are all ten when width or
    // height is not positive.
    const int count = BisteSeg7 ? 1 : 10;
    for (int d = 0; d < 10; ++d) {
        if (d >= count || w <= 0 || h <= 0) {
            pictures_[size_t(d)] = QImage();
            continue;
        }
        const uint8_t pattern = BisteSeg7 ? segments_ : DigitPattern(d);
        // The buffer of the last build is reused when its size still fits.
        QImage& img = pictures_[size_t(d)];
        if (img.size() != QSize(w, h))
            img = QImage(w, h, QImage::Format_RGB32);
        QPainter p(&img);
        TCanvas c(&p);
        c.Pen.Width = 1;
        c.Pen.Color = background_;
        c.Brush.Style = bsSolid;
        c.Brush.Color = background_;
        // The background rectangle clears what the reused buffer held before the segments go on
        // top.
        c.Rectangle(0, 0, w - 1, h - 1);
        for (int s = 0; s < 7; ++s) {
            c.Brush.Color = (pattern >> s) & 1 ? lightOn_ : lightOff_;
            c.Polygon(polygons[size_t(s)]);
        }
    }
}

void TLcdDisplay::paintEvent(QPaintEvent*)
{
    // Composed off-screen and copied in one draw; at least 1 x 1 so a zero-sized widget still gets
    // a valid image.
    QImage buffer(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    buffer.fill(TColorToQColor(background_));
    {
        QPainter p(&buffer);
        const int n = std::max(1, numDigits_);
        // Right-aligned to the cells, at least one digit.
        std::string text = std::to_string(value_);
        if (int(text.size()) < n)
            text.insert(0, size_t(n) - text.size(), ' ');
        const int cw = width() / n;
        for (int i = 0; i < n && i < int(text.size()); ++i) {
            // Takes the last n characters: value 1234 with n = 6 becomes "  1234", and cells 28 px
            // wide on 168 px put digit i at x = 4 + 28 i; with more than n characters the leading
            // ones are not shown.
            const char ch = text[text.size() - size_t(n) + size_t(i)];
            int picture = -1;
            if (ch == ' ' || ch == '-')
                continue;   // a blank cell keeps the background
            // In segment mode every non-blank character shows the one segment picture.
            if (BisteSeg7)
                picture = 0;
            else if (ch >= '0' && ch <= '9')
                picture = ch - '0';
            if (picture < 0 || pictures_[size_t(picture)].isNull())
                continue;   // a blank cell keeps the background
            p.drawImage((cw - digitWidth_) / 2 + i * cw, (height() - digitHeight_) / 2, pictures_[size_t(picture)]);
        }
    }
    QPainter out(this);
    out.drawImage(0, 0, buffer);
}

} // namespace vk
