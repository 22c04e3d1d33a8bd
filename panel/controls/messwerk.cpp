/*
 * Draws a pointer instrument as a child widget of a TMeter, in one of the geometries picked by
 * Layout: 0 and 1, 2 and 3, and the quarter layouts 4 to 7. PivotPoint anchors every layout;
 * ScalePoint, PointerTip and PointerStrokes turn an angle into pixels for DrawScale and
 * paintEvent. LayoutLabels stores text positions on each resize, and paintEvent later reads them.
 * A timer drives InertiaStep, which moves CurrentAngle toward TargetAngle and passes the old and
 * new pointer areas to the owner for repainting. busy_ stops InertiaStep while a paint or pointer
 * update is running.
 */
#include "panel/controls/messwerk.h"

#include "core/Gradient_Fill.h"
#include "panel/base/PanelGlobals.h"
#include "panel/controls/FP_Zeigerinstrument.h"
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vk {

namespace {

constexpr double kPi = std::numbers::pi;

// Snaps layout coordinates through RoundHalfEven. Trunc, used for the polar points, cuts toward
// zero instead, so the two helpers can differ by a pixel.
int Round(double v)
{
    return int(RoundHalfEven(Extended(v)));
}

int Trunc(double v)
{
    return int(std::trunc(v));
}

// Takes the absolute value of the height because LayoutLabels stores negative heights. For
// example, H=120 gives -H/6 = -20, which becomes a 20 px bold font; a height of 0 still gives 1
// px.
QFont TextFont(int32_t height)
{
    QFont f(QString::fromStdString(TCanvas::MapFontName("Arial")));
    f.setBold(true);
    f.setPixelSize(std::max(1, std::abs(height)));
    return f;
}

} // namespace

tmesswerk::tmesswerk(TMeter& owner)
    : QWidget(&owner)
    , owner_(owner)
{
    // Mouse events pass through to the widgets underneath, so the instrument never takes clicks
    // from the owner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Timer.OnTick = [this] { InertiaStep(); };
}

// The default pivot sits half a height below the widget, at (W/2, 1.5H). Layouts 2 and 3 put it
// outside the left and right edges, and 4 to 7 put it near a corner. For example, W=200, H=80 in
// layout 4 gives (20, 80-10) = (20, 70).
TPoint tmesswerk::PivotPoint() const
{
    const int W = width(), H = height();
    switch (Layout) {
    case 2: return {(-W) / 2, H / 2};
    case 3: return {W + W / 2, H / 2};
    case 4: return {Round(W / 10.0), Round(H - 1.25 * H / 10)};
    case 5: return {Round(W - W / 10.0), Round(H - 1.25 * H / 10)};
    case 6: return {Round(W / 10.0), Round(1.25 * H / 10)};
    case 7: return {Round(W - W / 10.0), Round(1.25 * H / 10)};
    default: return {W / 2, H + H / 2};
    }
}

// Layout 0 maps polar coordinates around the pivot. Layouts 1 to 3 map linearly: t counts quarter
// turns away from π, and r moves the point across the scale. Layouts 4 to 7 draw at 0.6 r with the
// angle shifted by π/4, and their signs mirror per corner.
TPoint tmesswerk::ScalePoint(double r, double theta) const
{
    const int W = width(), H = height();
    const TPoint p = PivotPoint();
    const double t = (theta - kPi) / (kPi / 2);
    const double phi = theta - kPi / 4;
    const double d = 6 * r / 10;
    switch (Layout) {
    case 1: return {p.x - Round(0.8 * W * t), p.y - Round(3 * r) + Round(2.5 * H)};
    case 2: return {Round(3 * r) + p.x - Round(2.5 * W), p.y - Round(0.8 * H * t)};
    case 3: return {p.x - Round(3 * r) + Round(2.5 * W), p.y - Round(0.8 * H * t)};
    case 4: return {p.x + Trunc(d * std::sin(phi)), p.y + Trunc(d * std::cos(phi))};
    case 5: return {p.x - Trunc(d * std::sin(phi)), p.y + Trunc(d * std::cos(phi))};
    case 6: return {p.x + Trunc(d * std::sin(phi)), p.y - Trunc(d * std::cos(phi))};
    case 7: return {p.x - Trunc(d * std::sin(phi)), p.y - Trunc(d * std::cos(phi))};
    default: return {p.x + Trunc(r * std::sin(theta)), p.y + Trunc(r * std::cos(theta))};
    }
}

// The default reach is H + H/5.6; H=100 gives about 117.9 px from the pivot. In layouts 1 to 3 the
// tip moves along a straight line at a fixed depth.
TPoint tmesswerk::PointerTip(double theta) const
{
    const int W = width(), H = height();
    const TPoint p = PivotPoint();
    const double t = (theta - kPi) / (kPi / 2);
    const double phi = theta - kPi / 4;
    const double L = Round(0.8 * H);
    switch (Layout) {
    case 1: return {p.x - Round(0.8 * W * t), Round(H / 3.0)};
    case 2: return {Round(2.0 * W / 3), p.y + Round(0.8 * H * t)};
    case 3: return {Round(W - 2.0 * W / 3), p.y + Round(0.8 * H * t)};
    case 4: return {p.x - Trunc(L * std::cos(phi)), p.y - Trunc(L * std::sin(phi))};
    case 5: return {p.x + Trunc(L * std::cos(phi)), p.y - Trunc(L * std::sin(phi))};
    case 6: return {p.x + Trunc(L * std::sin(phi)), p.y - Trunc(L * std::cos(phi))};
    case 7: return {p.x - Trunc(L * std::sin(phi)), p.y - Trunc(L * std::cos(phi))};
    default: {
        const double r = H + H / 5.6;
        return {p.x + Trunc(r * std::sin(theta)), p.y + Trunc(r * std::cos(theta))};
    }
    }
}

// Returns two segments, the second shifted one pixel, so the pointer is two pixels wide. In
// layouts 1 to 3 the pointer runs from the widget edge to the tip; the quarter layouts shift the
// second segment diagonally.
std::array<std::pair<TPoint, TPoint>, 2> tmesswerk::PointerStrokes(TPoint tip) const
{
    const TPoint p = PivotPoint();
    const int W = width(), H = height();
    auto shifted = [](TPoint a, int dx, int dy) { return TPoint{a.x + dx, a.y + dy}; };
    switch (Layout) {
    case 1: return {{{{tip.x, H - 1}, tip}, {{tip.x + 1, H - 1}, shifted(tip, 1, 0)}}};
    case 2: return {{{{1, tip.y}, tip}, {{1, tip.y + 1}, shifted(tip, 0, 1)}}};
    case 3: return {{{{W, tip.y}, tip}, {{W, tip.y + 1}, shifted(tip, 0, 1)}}};
    case 4:
    case 7: return {{{p, tip}, {shifted(p, 1, 1), shifted(tip, 1, 1)}}};
    case 5:
    case 6: return {{{p, tip}, {shifted(p, 1, -1), shifted(tip, 1, -1)}}};
    default: return {{{p, tip}, {shifted(p, 1, 0), shifted(tip, 1, 0)}}};
    }
}

// Gives the scale angle for tick i of MSkalenteile. Types 1 and 2 are logarithmic: log10(9f+1)
// runs from 0 to 1, so at f=0.5 the offset is about 0.74·π/2 ≈ 1.16 rad. Layouts 2 to 5 swap the
// end the logarithm starts from.
double tmesswerk::TickAngle(int i) const
{
    const int n = MSkalenteile;
    const double f = n > 0 ? double(i) / n : 0;
    const bool mirrored = Layout >= 2 && Layout <= 5;
    const double lg = std::log10(9 * f + 1) * kPi / 2;
    switch (ScaleType) {
    case 1: return mirrored ? kSecondEnd + lg : kFirstEnd - lg;
    case 2: return mirrored ? kFirstEnd - lg : kSecondEnd + lg;
    default: return kFirstEnd - kPi / 2 * f;
    }
}

// Returns MSkalenteile+1 flags. A tick is long at index MGrossStart-1, and after that every
// MGrossSchritt-th tick. For example, start 1 and step 5 mark ticks 0, 5 and 10 as long, because c
// resets on each long tick. An MGrossStart of 0 or below gives only short ticks.
std::vector<bool> tmesswerk::LongTicks() const
{
    std::vector<bool> out;
    // No divisions: no ticks (the angles would divide by zero).
    if (MSkalenteile <= 0)
        return out;
    int c = 0;
    for (int i = 0; i <= MSkalenteile; ++i) {
        ++c;
        const bool isLong = MGrossStart > 0 && (i + 1 == MGrossStart || (c == MGrossSchritt && i + 1 > MGrossStart));
        if (isLong)
            c = 0;
        out.push_back(isLong);
    }
    return out;
}

// Type 3 means no scale. The radius is p + p/8, with p the width across layouts 2 and 3 and the
// height otherwise; H=80 gives r=90.
void tmesswerk::DrawScale(TCanvas& canvas) const
{
    if (ScaleType == 3)
        return;
    const bool across = Layout == 2 || Layout == 3;
    const int p = across ? width() : height();
    const int r = p + p / 8;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = ScaleColor;
    canvas.Pen.Width = 1;
    std::vector<TPoint> line;
    for (int i = 0; i <= 100; ++i)
        line.push_back(ScalePoint(r, kSecondEnd + i * (kPi / 2) / 100));
    canvas.Polyline(line);
    canvas.Pen.Width = 2;
    canvas.Pen.Color = MirrorColor;
    // The second arc, two pixels wide, lies inside the scale arc: p/25 closer in layouts 1 to 3
    // and p/10 closer otherwise.
    const int mirror = Layout >= 1 && Layout <= 3 ? r - p / 25 : r - p / 10;
    line.clear();
    for (int i = 0; i <= 50; ++i)
        line.push_back(ScalePoint(mirror, kSecondEnd + i * (kPi / 2) / 50));
    canvas.Polyline(line);
    canvas.Pen.Width = 1;
    canvas.Pen.Color = ScaleColor;
    auto tick = [&](double theta, int length) {
        const TPoint a = ScalePoint(r, theta), b = ScalePoint(r + length, theta);
        canvas.MoveTo(a.x, a.y);
        canvas.LineTo(b.x, b.y);
    };
    // Draws an extra tick at kFirstEnd, long only when MGrossStart is 1. Long ticks are p/7 and
    // short ones p/12, so p=80 gives 11 and 6.
    tick(kFirstEnd, MGrossStart == 1 ? p / 7 : p / 12);
    const std::vector<bool> longs = LongTicks();
    for (size_t i = 0; i < longs.size(); ++i)
        tick(TickAngle(int(i)), longs[i] ? p / 7 : p / 12);
}

void tmesswerk::LayoutLabels()
{
    const int W = width(), H = height();
    auto measure = [](const TMeterText& t, const std::string& text) {
        const QFontMetrics fm(TextFont(t.FontHeight));
        return std::pair<int, int>{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
    };
    auto place = [&](TMeterText& t, int32_t fontHeight, auto&& position, const std::string& shown) {
        t.FontHeight = fontHeight;
        const auto [w, h] = measure(t, shown);
        const auto [left, top] = position(w, h);
        t.Left = left;
        t.Top = top;
    };
    // Layouts 2 and 3 show the unit after each end value. The measured string must match what
    // paintEvent draws there.
    const std::string firstShown = Layout == 2 || Layout == 3 ? FirstText.Text + " " + UnitText.Text : FirstText.Text;
    const std::string secondShown =
        Layout == 2 || Layout == 3 ? SecondText.Text + " " + UnitText.Text : SecondText.Text;
    using P = std::pair<int, int>;
    switch (Layout) {
    case 0:
        // Centres the label on its measured width; for example, W=200 and w=40 give a left edge of
        // 80.
        place(UnitText, -H / 6, [&](int w, int) { return P{W / 2 - w / 2, 12 * H / 20}; }, UnitText.Text);
        place(FirstText, -H / 10, [&](int, int) { return P{W / 13, 12 * H / 14}; }, firstShown);
        place(SecondText, -H / 10, [&](int w, int) { return P{W - W / 13 - w, 12 * H / 14}; }, secondShown);
        place(CaptionText, -H / 9, [&](int w, int) { return P{W / 2 - w / 2, H / 9}; }, CaptionText.Text);
        break;
    case 1:
        place(UnitText, -H / 6, [&](int w, int) { return P{W / 2 - w / 2, Round(16.0 * H / 20)}; }, UnitText.Text);
        place(FirstText, Round(-H / 8.0), [&](int, int) { return P{W / 13, Round(H / 20.0)}; }, firstShown);
        place(SecondText, Round(-H / 8.0), [&](int w, int) { return P{W - W / 13 - w, Round(H / 20.0)}; },
              secondShown);
        place(CaptionText, Round(-H / 8.0), [&](int w, int) { return P{W / 2 - w / 2, Round(H / 20.0)}; },
              CaptionText.Text);
        break;
    case 2:
    case 3: {
        const int small = Round(-H / 30.0 - 4);
        place(UnitText, -H / 30 - 4, [&](int, int h) { return P{Round(16.0 * W / 20), H / 2 - h / 2}; },
              UnitText.Text);
        place(FirstText, small, [&](int, int h) { return P{Round(W / 4.0), H - h}; }, firstShown);
        place(SecondText, small, [&](int, int) { return P{Round(W / 4.0), 0}; }, secondShown);
        place(CaptionText, small, [&](int, int h) { return P{Round(W / 20.0), H / 2 - h / 2}; }, CaptionText.Text);
        break;
    }
    default: {
        // The quarter layouts: the unit sits inside the quarter, the values
        // at the two ends, the caption in a free corner.
        const bool top = Layout == 6 || Layout == 7;
        const bool right = Layout == 5 || Layout == 7;
        const double unitY = top ? H / 3.0 : 2.0 * H / 3;
        const double unitX = right ? 2.0 * W / 3 : W / 3.0;
        place(UnitText, -H / 6, [&](int w, int h) { return P{Round(unitX - w / 2.0), Round(unitY - h / 2.0)}; },
              UnitText.Text);
        const int margin = top ? 3 : 2;
        const bool firstLeft = Layout == 5 || Layout == 6;
        place(FirstText, -H / 12,
              [&](int w, int h) { return P{firstLeft ? 2 : Round(double(W) - w - margin), Round(double(H) - h)}; },
              firstShown);
        const bool secondLeft = Layout == 4 || Layout == 7;
        place(SecondText, -H / 12, [&](int w, int) { return P{secondLeft ? 2 : Round(double(W) - w - margin), 2}; },
              secondShown);
        const bool captionLeft = Layout == 5 || Layout == 7;
        place(CaptionText, -H / 9,
              [&](int w, int h) {
                  return P{captionLeft ? 2 : Round(double(W) - w - margin), top ? Round(double(H) - h) : 2};
              },
              CaptionText.Text);
        break;
    }
    }
}

// Every label position depends on W and H, so the positions are recomputed on each resize, before
// the next paint reads them.
void tmesswerk::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutLabels();
}

// Takes the bounding box of all four endpoints, grown by 1 at the top and left and by 2 at the
// right and bottom, so that the shifted second stroke is inside the area.
void tmesswerk::InvalidateStrokes(const std::array<std::pair<TPoint, TPoint>, 2>& s)
{
    int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const auto& [a, z] : s)
        for (TPoint q : {a, z}) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            r = std::max(r, q.x);
            b = std::max(b, q.y);
        }
    owner_.InvalidateOn(*this, {l - 1, t - 1, r + 2, b + 2});
}

// Does not paint. It marks the old pointer area and the new one for repainting, and paintEvent
// then draws at the new position. An unchanged tip does nothing.
void tmesswerk::DrawPointer(TPoint tip)
{
    if (drawn_ && tip == lastTip_)
        return;
    busy_ = true;
    if (drawn_)
        InvalidateStrokes(PointerStrokes(lastTip_));
    lastTip_ = tip;
    InvalidateStrokes(PointerStrokes(tip));
    drawn_ = true;
    busy_ = false;
}

void tmesswerk::InertiaStep()
{
    if (busy_ || MTraegheit == 0)
        return;
    const double e = TargetAngle - CurrentAngle;
    const double inertia = MTraegheit;
    for (int i = 0; i < 5; ++i) {
        if (std::fabs(e) < 0.6) {
            CurrentAngle += e / (inertia / 2) / 6;
            CurrentAngle = std::clamp(CurrentAngle, kSecondEnd, kFirstEnd);
        } else {
            CurrentAngle = std::clamp(CurrentAngle, kSecondEnd, kFirstEnd);
            CurrentAngle += e / inertia / 6;
        }
        DrawPointer(PointerTip(CurrentAngle));
    }
}

void tmesswerk::paintEvent(QPaintEvent*)
{
    busy_ = true;
    QPainter painter(this);
    TCanvas canvas(&painter);
    if (!BackgroundTransparent)
        GradientRect(painter, {0, 0, width(), height()}, BackgroundColor, true, true,
                     vk::ScaleColor(BackgroundColor, 1.08));
    DrawScale(canvas);
    painter.setPen(TColorToQColor(ScaleColor));
    auto text = [&](const TMeterText& t, const std::string& shown) {
        const QFont f = TextFont(t.FontHeight);
        painter.setFont(f);
        painter.drawText(t.Left, t.Top + QFontMetrics(f).ascent(), QString::fromStdString(shown));
    };
    if (Layout == 2 || Layout == 3) {
        text(FirstText, FirstText.Text + " " + UnitText.Text);
        text(SecondText, SecondText.Text + " " + UnitText.Text);
    } else {
        text(UnitText, UnitText.Text);
        text(CaptionText, CaptionText.Text);
        text(FirstText, FirstText.Text);
        text(SecondText, SecondText.Text);
    }
    // The pointer over everything, in its own colour.
    lastTip_ = PointerTip(MTraegheit > 0 ? CurrentAngle : TargetAngle);
    drawn_ = true;
    // With antialiasing off, each stroke stays one pixel wide, inside the area that
    // InvalidateStrokes marks.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(TColorToQColor(PointerColor), 1));
    for (const auto& [a, b] : PointerStrokes(lastTip_))
        painter.drawLine(a.x, a.y, b.x, b.y);
    busy_ = false;
}

} // namespace vk
