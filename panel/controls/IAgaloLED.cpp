/*
 * Draws a lamp in one of several shapes, optionally ringed by a gap and two bevelled borders and
 * turned by an angle in tenths of a degree. BuildOutlines places four nested outlines (lamp, gap,
 * inner border, outer border), each grown from the one before, then rotates them onto the widget
 * centre and masks the widget to the outer one. RenderBitmap paints an off and an on image from
 * those outlines, and paintEvent shows one of them, adding a glow when lit. Every property setter
 * funnels into Changed, which rebuilds size and outlines for geometric changes and always
 * re-renders both images. sizing_ keeps the widget's own resizes out of resizeEvent.
 */
#include "panel/controls/IAgaloLED.h"

#include "platform/Canvas.h"

#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk {

namespace {

constexpr double kPi = std::numbers::pi;

// Tenths of a degree, so 900 is a quarter turn.
double ToRadians(int tenths)
{
    return tenths * kPi / 1800.0;
}

uint8_t Clamp255(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Resolves the colour to RGB first, then moves each channel by delta with clamping. A channel of
// 240 lightened by 32 stops at 255.
TColor AddToChannels(TColor c, int delta)
{
    c = ColorToRGB(c);
    const int r = Clamp255(int(c & 0xFF) + delta);
    const int g = Clamp255(int((c >> 8) & 0xFF) + delta);
    const int b = Clamp255(int((c >> 16) & 0xFF) + delta);
    return TColor(r | (g << 8) | (b << 16));
}

// Works on an RGB888 copy and shifts every colour byte of each row; the loop stops at width*3,
// leaving row padding alone.
QImage AddToBytes(const QImage& img, int delta)
{
    QImage out = img.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int i = 0; i < out.width() * 3; ++i)
            row[i] = Clamp255(row[i] + delta);
    }
    return out;
}

QColor ToQColor(TColor c)
{
    c = ColorToRGB(c);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The lamp outline of a shape.
std::vector<QPointF> LampPoints(TIALedClass shape, double c, int W, int H, std::vector<double>& thetas)
{
    std::vector<QPointF> p;
    thetas.clear();
    // Curved shapes get 2*max(W, H, 1) points, at least two. thetas is filled only for the round
    // and half-circle shapes, and Grow depends on that.
    const int m = std::max({W, H, 1});
    switch (shape) {
    case ialcRound: {
        const int n = 2 * m;
        for (int k = 0; k < n; ++k) {
            // t starts at the top and runs clockwise on screen, as for the other shapes. For W =
            // 24 and H = 14 that is 48 points 7.5 degrees apart.
            const double t = k * kPi / m;
            thetas.push_back(t);
            p.emplace_back(c + W / 2.0 + std::sin(t) * W / 2.0, c + H / 2.0 - std::cos(t) * H / 2.0);
        }
        break;
    }
    case ialcRomb:
        // W/2 and H/2 are integer halves, so an odd width puts the points half a pixel left of
        // centre.
        p = {{c + W / 2, c}, {c + W, c + H / 2}, {c + W / 2, c + H}, {c, c + H / 2}};
        break;
    case ialcHalfCircle: {
        const int l = 2 * m;
        for (int k = 0; k < l; ++k) {
            // Dividing by l-1 makes the last point land exactly at the bottom (t = pi). The curve
            // spans the full width W to the right of the left edge.
            const double t = k * kPi / (l - 1);
            thetas.push_back(t);
            p.emplace_back(c + std::sin(t) * W, c + H / 2.0 - std::cos(t) * H / 2.0);
        }
        // These two closing corners follow the curve points; Grow finds them at indices
        // thetas.size() and one after.
        p.emplace_back(c, c + H);
        p.emplace_back(c, c);
        break;
    }
    case ialcTriangle:
        p = {{c + W / 2, c}, {c + W, c + H}, {c, c + H}};
        break;
    case ialcTrapezium:
        p = {{c + W / 4, c}, {c + 3 * W / 4, c}, {c + W, c + H}, {c, c + H}};
        break;
    default:
        p = {{c, c}, {c + W, c}, {c + W, c + H}, {c, c + H}};
        break;
    }
    return p;
}

// The outline grown outward by d pixels.
std::vector<QPointF> Grow(TIALedClass shape, const std::vector<QPointF>& in, const std::vector<double>& thetas, int d)
{
    std::vector<QPointF> p = in;
    // A zero step returns the same outline, so missing gap or border rings coincide with the
    // previous outline.
    if (d == 0)
        return p;
    const double h = d / 2;   // halves toward zero
    switch (shape) {
    case ialcRound:
        for (size_t k = 0; k < p.size(); ++k)
            p[k] += QPointF(d * std::sin(thetas[k]), -d * std::cos(thetas[k]));
        break;
    case ialcRomb:
        p[0] += QPointF(0, -d);
        p[1] += QPointF(d, 0);
        p[2] += QPointF(0, d);
        p[3] += QPointF(-d, 0);
        break;
    case ialcHalfCircle: {
        const size_t curve = thetas.size();
        for (size_t k = 0; k < curve; ++k)
            p[k] += QPointF(d * std::sin(thetas[k]), -d * std::cos(thetas[k]));
        p[curve] += QPointF(-d, d);
        p[curve + 1] += QPointF(-d, -d);
        break;
    }
    case ialcTriangle:
        p[0] += QPointF(0, -d);
        p[1] += QPointF(d, d);
        p[2] += QPointF(-d, d);
        break;
    case ialcTrapezium:
        // The top corners of the trapezium move out only half as far sideways.
        p[0] += QPointF(-h, -d);
        p[1] += QPointF(h, -d);
        p[2] += QPointF(d, d);
        p[3] += QPointF(-d, d);
        break;
    default:
        p[0] += QPointF(-d, -d);
        p[1] += QPointF(d, -d);
        p[2] += QPointF(d, d);
        p[3] += QPointF(-d, d);
        break;
    }
    return p;
}

// Unites one quadrilateral per edge between matching points of the two polygons. This only makes a
// ring when both come from the same shape and have equal point counts.
QRegion QuadRing(const QPolygon& in, const QPolygon& out)
{
    QRegion r;
    const int n = int(std::min(in.size(), out.size()));
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        QPolygon q;
        q << in[k] << out[k] << out[k1] << in[k1];
        r += QRegion(q, Qt::OddEvenFill);
    }
    return r;
}

} // namespace

// Fixed step of 32 per channel; the bitmap versions take their step as a parameter.
TColor DarkenColor32(TColor c)
{
    return AddToChannels(c, -32);
}

TColor LightenColor32(TColor c)
{
    return AddToChannels(c, 32);
}

QImage DarkenBitmap(const QImage& img, int n)
{
    return AddToBytes(img, -n);
}

QImage LightenBitmap(const QImage& img, int n)
{
    return AddToBytes(img, n);
}

// Grain is seeded per instance, so two lamps do not share a noise pattern. The guarded resize
// keeps resizeEvent from treating the default size as a request.
TIAgaloLED::TIAgaloLED(QWidget* parent)
    : QWidget(parent)
    , grain_(std::random_device{}())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    sizing_ = true;
    resize(24, 14);
    sizing_ = false;
    BuildOutlines();
    RenderBoth();
}

// Depths count only for borders with a style. Example: gap 1, inner depth 2 with a style, outer
// style none gives 3.
int TIAgaloLED::Margin() const
{
    return gap_ + (innerStyle_ != iablsNone ? innerDepth_ : 0) + (outerStyle_ != iablsNone ? outerDepth_ : 0);
}

bool TIAgaloLED::AtRightAngle() const
{
    // True at multiples of 90 degrees, with a tolerance for the trigonometry.
    const double a = ToRadians(angle_);
    return std::abs(std::cos(a)) < 0.0001 || std::abs(std::sin(a)) < 0.0001;
}

QSize TIAgaloLED::ComputedSize() const
{
    // Bounding box of the rotated lamp-plus-margin rectangle. At 45 degrees a 30 by 20 box gives
    // (30 + 20) * 0.7071 = 35.36, so 35 by 35.
    const double a = ToRadians(angle_);
    const int m = Margin();
    const double A = 2 * m + ledWidth_, B = 2 * m + ledHeight_;
    const double w = std::abs(std::cos(a) * A) + std::abs(std::sin(a) * B);
    const double h = std::abs(std::sin(a) * A) + std::abs(std::cos(a) * B);
    return QSize(int(std::nearbyint(w)), int(std::nearbyint(h)));
}

void TIAgaloLED::UpdateSize()
{
    // Outlines are rebuilt after the resize because their placement uses width() and height().
    sizing_ = true;
    resize(ComputedSize());
    sizing_ = false;
    BuildOutlines();
}

void TIAgaloLED::BuildOutlines()
{
    const int m = Margin();
    const int g = gap_;
    const int i = innerStyle_ != iablsNone ? innerDepth_ : 0;
    const int o = outerStyle_ != iablsNone ? outerDepth_ : 0;
    std::vector<double> thetas;
    // Each outline grows from the previous one, so depths add up and the outer outline just
    // touches the margin box.
    led_.Points = LampPoints(ledClass_, m, ledWidth_, ledHeight_, thetas);
    gapO_.Points = Grow(ledClass_, led_.Points, thetas, g);
    innerO_.Points = Grow(ledClass_, gapO_.Points, thetas, i);
    outerO_.Points = Grow(ledClass_, innerO_.Points, thetas, o);

    // Turn about the centre of the unrotated box onto the control's centre;
    // positive angles turn anticlockwise on the screen.
    const double a = ToRadians(angle_);
    const double ca = std::cos(a), sa = std::sin(a);
    const double bx = (2.0 * m + ledWidth_) / 2, by = (2.0 * m + ledHeight_) / 2;
    const double cx = width() / 2.0, cy = height() / 2.0;
    for (TLampOutline* ol : {&led_, &gapO_, &innerO_, &outerO_}) {
        ol->Rounded.clear();
        for (QPointF& p : ol->Points) {
            const double x = p.x() - bx, y = p.y() - by;
            p = QPointF(cx + ca * x + sa * y, cy - sa * x + ca * y);
            // Points now hold rotated screen coordinates for edge angles; Rounded keeps integer
            // copies for regions and polygons.
            ol->Rounded << QPoint(int(std::nearbyint(p.x())), int(std::nearbyint(p.y())));
        }
    }
    // Pixels outside the outer outline are not part of the widget and show the parent.
    setMask(QRegion(outerO_.Rounded, Qt::OddEvenFill));
}

int TIAgaloLED::EdgeAngle(QPointF a, QPointF b)
{
    // Direction of an edge in tenths of a degree with y pointing up. An edge from (0,0) to
    // (10,-10) gives 450. A zero-length edge gives 0, and edges whose dx rounds to zero snap to
    // 900 or -900.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (std::nearbyint(dx) == 0) {
        if (std::nearbyint(dy) == 0)
            return 0;
        return -dy > 0 ? 900 : -900;
    }
    // A level edge to the left is 180 degrees, not -180.
    const double up = dy == 0 ? 0.0 : -dy;
    return int(std::nearbyint(std::atan2(up, dx) * 1800 / kPi));
}

bool TIAgaloLED::IsShadedEdge(int phi)
{
    // Dark for directions from about 135 through 180 to -45 degrees. Outlines run clockwise on
    // screen, so right and bottom edges turn dark and top and left edges light.
    const double t = ToRadians(phi);
    const double s = std::sin(t), c = std::cos(t);
    const double r = 1 / std::sqrt(2.0);
    return (s > 0 && c <= -r) || (s <= 0 && c <= r);
}

void TIAgaloLED::FillShape(QImage& img, const QRegion& region, TColor colour, const QImage& texture,
                           TIAglSubstanceMode mode) const
{
    // The texture is stretched over or tiled from the image origin, and the clip keeps only the
    // region.
    QPainter p(&img);
    p.setClipRegion(region);
    if (texture.isNull()) {
        p.fillRect(img.rect(), ToQColor(colour));
    } else if (mode == iasmStretch) {
        p.drawImage(img.rect(), texture);
    } else {
        for (int y = 0; y < img.height(); y += texture.height())
            for (int x = 0; x < img.width(); x += texture.width())
                p.drawImage(x, y, texture);
    }
}

void TIAgaloLED::PaintBorder(QImage& img, const TLampOutline& in, const TLampOutline& out,
                             TIABorderLedStyle style) const
{
    if (style == iablsNone)
        return;
    QRegion light, dark;
    // Quads join matching points of the two outlines, and each is sorted by its outer edge's
    // direction. A lowered style adds half a turn, which swaps light and dark sides.
    const int n = int(std::min(in.Rounded.size(), out.Rounded.size()));
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        QPolygon q;
        q << in.Rounded[k] << out.Rounded[k] << out.Rounded[k1] << in.Rounded[k1];
        int phi = EdgeAngle(out.Points[size_t(k)], out.Points[size_t(k1)]);
        if (style == iablsDown)
            phi += 1800;
        (IsShadedEdge(phi) ? dark : light) += QRegion(q, Qt::OddEvenFill);
    }
    // Without a texture the light and dark parts are the border colour shifted by 32 each way;
    // with one, the pre-shifted copies are used.
    FillShape(img, light, LightenColor32(borderColor_), borderLight_, borderMode_);
    FillShape(img, dark, DarkenColor32(borderColor_), borderDark_, borderMode_);
}

QImage TIAgaloLED::RenderBitmap(bool lit)
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::black);
    // Builds the shifted copies lazily when only the base texture is present.
    if (!borderSubstance_.isNull() && borderLight_.isNull()) {
        borderLight_ = LightenBitmap(borderSubstance_, 64);
        borderDark_ = DarkenBitmap(borderSubstance_, 64);
    }
    if (Background) {
        QPainter p(&img);
        p.drawImage(0, 0, *Background);
    }
    // The on image is twice as bright, since each channel is scaled by f/2: a channel of 200 at
    // full shade gives 100 off and 200 on.
    const int f = lit ? 2 : 1;
    const int m = Margin();
    const double A = w / 2.0 - m, B = h / 2.0 - m;
    const double r = std::min(A, B);
    // A greater plastic depth shrinks the denominator and makes the edges darker.
    const double v = plasticDepth_ / 20.0 * r;
    const double denom = A + B - 2 * v;
    const bool textured = !plasticSubstance_.isNull();
    const double K = textured ? 127 : 90;
    if (textured)
        FillShape(img, QRegion(img.rect()), 0, plasticSubstance_, plasticMode_);
    const TColor pc = ColorToRGB(plasticColor_);
    const int ch[3] = {int(pc & 0xFF), int((pc >> 8) & 0xFF), int((pc >> 16) & 0xFF)};
    std::uniform_int_distribution<int> rnd(0, 3 * plasticDepth_ - 1);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Brightness falls off with Manhattan distance from the centre, giving a diamond
            // highlight. For 24 by 14 with no margin, flat plastic and depth 4: denom = 19 - 2.8 =
            // 16.2, so the corner gets 255 - 19*90/16.2, about 149.
            const double q = 255 - (std::abs(x - w / 2.0) + std::abs(y - h / 2.0)) * K / denom;
            // A zero denominator yields infinity or NaN, which count as 0; clamping first keeps
            // the rounding inside int.
            int s = std::isfinite(q) ? int(std::nearbyint(std::clamp(q, -1e6, 1e6))) : 0;
            // Grain adds between 15 and 15 - (3*depth - 1). The setter's range of 1 to 10 keeps
            // the distribution's upper bound at 2 or more.
            s = Clamp255(s + 15 - rnd(grain_));
            uchar* px = row + 3 * x;
            for (int c = 0; c < 3; ++c) {
                const int base = textured ? px[c] : ch[c];
                // Integer steps run left to right, so the on and off halving happens before the
                // shade scaling.
                px[c] = uchar(base * f / 2 * s / 255);
            }
        }
    }
    // The gap ring uses the unshifted border texture with the border's mode.
    if (gap_ != 0)
        FillShape(img, QuadRing(led_.Rounded, gapO_.Rounded), gapColor_, borderSubstance_, borderMode_);
    // Outer border first, then inner, each between its own pair of outlines.
    PaintBorder(img, innerO_, outerO_, outerStyle_);
    PaintBorder(img, gapO_, innerO_, innerStyle_);
    ++Renders;
    return img;
}

void TIAgaloLED::RenderBoth()
{
    // Both images are kept so paintEvent only picks one.
    offImage_ = RenderBitmap(false);
    onImage_ = RenderBitmap(true);
}

bool TIAgaloLED::RequestSize(int w, int h)
{
    // Off right angles the lamp's dimensions cannot follow a free box, so the size snaps back to
    // the computed one and the request is refused.
    if (!AtRightAngle()) {
        if (QSize(w, h) != ComputedSize()) {
            sizing_ = true;
            resize(ComputedSize());
            sizing_ = false;
        }
        return false;
    }
    // At plus or minus 90 degrees the lamp lies across, so the requested width feeds the lamp's
    // height. With margin 3 and a request of 20 by 30, the lamp becomes 24 wide and 14 high.
    const bool across = angle_ == 900 || angle_ == -900;
    const int m = Margin();
    ledWidth_ = std::max((across ? h : w) - 2 * m, 0);
    ledHeight_ = std::max((across ? w : h) - 2 * m, 0);
    UpdateSize();
    RenderBoth();
    if (galoOn_ && ledOn_ && parentWidget())
        parentWidget()->update();
    update();
    return true;
}

void TIAgaloLED::resizeEvent(QResizeEvent* e)
{
    // Resizes the widget makes itself are already in effect; only outside ones become requests.
    if (sizing_)
        return;
    RequestSize(e->size().width(), e->size().height());
}

void TIAgaloLED::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage& shown = ledOn_ ? onImage_ : offImage_;
    if (ledOn_ && galoOn_ && galoSize_ > 0) {
        // The glow's square starts GaloSize up and left of the lamp; a widget
        // cannot draw on its parent, so only the part over the lamp shows.
        QImage glow = shown.convertToFormat(QImage::Format_RGB888);
        const TColor pc = ColorToRGB(plasticColor_);
        const int ch[3] = {int(pc & 0xFF), int((pc >> 8) & 0xFF), int((pc >> 16) & 0xFF)};
        const int w = glow.width(), h = glow.height();
        for (int row = 0; row < h; ++row) {
            // Pixel (x, y) takes the glow computed at (x + GaloSize, y + GaloSize). Rows and
            // columns that would map above or left of the image are skipped.
            const int y = row - galoSize_;
            if (y < 0)
                continue;
            uchar* line = glow.scanLine(y);
            for (int col = 0; col < w; ++col) {
                const int x = col - galoSize_;
                if (x < 0)
                    continue;
                // d is the distance from the image centre scaled to -1..1 on both axes. The glow
                // is strongest at d = 0 and gone from d = 1. With intensity 5 and d = 0.5 it is
                // 64, and a colour channel of 200 adds 64*200/255 = 50.
                const double d = std::sqrt(std::pow(2.0 * row / h - 1, 2) + std::pow(2.0 * col / w - 1, 2));
                const int q = Clamp255(int(std::nearbyint((255 - 255 * d) * galoIntensity_ / 10)));
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = Clamp255(line[3 * x + c] + q * ch[c] / 255);
            }
        }
        p.drawImage(0, 0, glow);
    } else {
        p.drawImage(0, 0, shown);
    }
    // Same owner focus mark as the gradient button.
    if (parentWidget() && parentWidget()->hasFocus()) {
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        const QPoint tri[3] = {{3, 0}, {5, 5}, {0, 3}};
        p.drawPolygon(tri, 3);
    }
}

// ---- setters ----

void TIAgaloLED::Changed(bool resize)
{
    // Only properties that change size or outlines pass true; every change re-renders both images.
    if (resize)
        UpdateSize();
    RenderBoth();
    update();
}

void TIAgaloLED::SetLedClass(TIALedClass v)
{
    if (v == ledClass_)
        return;
    ledClass_ = v;
    Changed(true);
}

void TIAgaloLED::SetLedWidth(int v)
{
    // Negative widths are refused; the width and height setters share this rule.
    if (v == ledWidth_ || v < 0)
        return;
    ledWidth_ = v;
    Changed(true);
}

void TIAgaloLED::SetLedHeight(int v)
{
    if (v == ledHeight_ || v < 0)
        return;
    ledHeight_ = v;
    Changed(true);
}

void TIAgaloLED::SetLedPlasticColor(TColor v)
{
    if (v == plasticColor_)
        return;
    plasticColor_ = v;
    Changed(false);
}

void TIAgaloLED::SetLedPlasticDepth(int v)
{
    // Depth is held to 1..10, which also bounds the grain range in RenderBitmap.
    if (v == plasticDepth_ || v < 1 || v > 10)
        return;
    plasticDepth_ = v;
    Changed(false);
}

void TIAgaloLED::SetLedOn(bool v)
{
    if (v == ledOn_)
        return;
    ledOn_ = v;
    Changed(false);
}

void TIAgaloLED::SetAngle(int tenths)
{
    // Normalises into -1799..1800 tenths: 2700 becomes -900 and -1800 becomes 1800.
    while (tenths > 1800)
        tenths -= 3600;
    while (tenths < -1799)
        tenths += 3600;
    if (tenths == angle_)
        return;
    angle_ = tenths;
    Changed(true);
}

void TIAgaloLED::SetGap(int v)
{
    if (v == gap_ || v < 0)
        return;
    gap_ = v;
    Changed(true);
}

void TIAgaloLED::SetGapColor(TColor v)
{
    if (v == gapColor_)
        return;
    gapColor_ = v;
    Changed(false);
}

void TIAgaloLED::SetInnerBorderStyle(TIABorderLedStyle v)
{
    // Values beyond iablsNone are refused. A style change resizes because Margin counts a depth
    // only while its style is set.
    if (v == innerStyle_ || v > iablsNone)
        return;
    innerStyle_ = v;
    Changed(true);
}

void TIAgaloLED::SetOuterBorderStyle(TIABorderLedStyle v)
{
    if (v == outerStyle_ || v > iablsNone)
        return;
    outerStyle_ = v;
    Changed(true);
}

void TIAgaloLED::SetInnerBorderDepth(int v)
{
    if (v == innerDepth_ || v < 0)
        return;
    innerDepth_ = v;
    Changed(true);
}

void TIAgaloLED::SetOuterBorderDepth(int v)
{
    if (v == outerDepth_ || v < 0)
        return;
    outerDepth_ = v;
    Changed(true);
}

void TIAgaloLED::SetBorderColor(TColor v)
{
    if (v == borderColor_)
        return;
    borderColor_ = v;
    Changed(false);
}

void TIAgaloLED::SetBorderSubstance(const QImage& img)
{
    // An empty image drops the texture and both shifted copies, returning to flat border colours.
    if (img.isNull() || img.width() == 0 || img.height() == 0) {
        borderSubstance_ = borderLight_ = borderDark_ = QImage();
    } else {
        borderSubstance_ = img.convertToFormat(QImage::Format_RGB888);
        borderLight_ = LightenBitmap(borderSubstance_, 64);
        borderDark_ = DarkenBitmap(borderSubstance_, 64);
    }
    Changed(false);
}

void TIAgaloLED::SetLedPlasticSubstance(const QImage& img)
{
    if (img.isNull() || img.width() == 0 || img.height() == 0)
        plasticSubstance_ = QImage();
    else
        plasticSubstance_ = img.convertToFormat(QImage::Format_RGB888);
    Changed(false);
}

void TIAgaloLED::SetBorderSubsMode(TIAglSubstanceMode v)
{
    if (v == borderMode_)
        return;
    borderMode_ = v;
    Changed(false);
}

void TIAgaloLED::SetLedPlasticSubsMode(TIAglSubstanceMode v)
{
    if (v == plasticMode_)
        return;
    plasticMode_ = v;
    Changed(false);
}

void TIAgaloLED::SetGaloON(bool v)
{
    if (v == galoOn_)
        return;
    galoOn_ = v;
    if (!v) {
        // Let the panel repaint where the glow was.
        if (QWidget* p = parentWidget()) {
            const QRect r = geometry().adjusted(-galoSize_, -galoSize_, galoSize_, galoSize_);
            p->update(QRegion(r, QRegion::Ellipse));
        }
    }
    // Images are not re-rendered, since the glow is added at paint time.
    update();
}

void TIAgaloLED::SetGaloSize(int v)
{
    // Size is held to 0..49 and intensity to 1..10; both only repaint.
    if (v == galoSize_ || v < 0 || v > 49)
        return;
    galoSize_ = v;
    update();
}

void TIAgaloLED::SetGaloIntensity(int v)
{
    if (v == galoIntensity_ || v < 1 || v > 10)
        return;
    galoIntensity_ = v;
    update();
}

} // namespace vk
