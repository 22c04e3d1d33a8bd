#include "platform/Canvas.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTextLayout>
#include <QThread>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <unordered_map>

namespace vk {

// ---- colours ----

namespace {

// Classic Windows values of the system colours, 0x00BBGGRR, by index.
constexpr TColor kSystemColors[] = {
    0xC8D0D4, // 0 scroll bar
    0x984E00, // 1 desktop
    0xE35400, // 2 active caption
    0xDF967A, // 3 inactive caption
    0xFFFFFF, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xC8D0D4, // 10 active border
    0xC8D0D4, // 11 inactive border
    0x808080, // 12 application workspace
    0xC56A31, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xD8E9EC, // 15 button face
    0x99A8AC, // 16 button shadow
    0x99A8AC, // 17 grey text
    0x000000, // 18 button text
    0xF8E4D8, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x646F71, // 21 3D dark shadow
    0xE2EFF1, // 22 3D light
    0x000000, // 23 tooltip text
    0xE1FFFF, // 24 tooltip background
};

long roundHalfUp(double v) { return long(std::floor(v + 0.5)); }

} // namespace

TColor ColorToRGB(TColor c)
{
    // System colours: 0xFF0000nn, and 0x800000nn as older files store them.
    if ((c & 0xFF000000u) == clSystemColor || (c & 0xFF000000u) == 0x80000000u) {
        uint32_t i = c & 0xFFu;
        return i < std::size(kSystemColors) ? kSystemColors[i] : clBlack;
    }
    return c & 0x00FFFFFFu;
}

QColor TColorToQColor(TColor c)
{
    if (c == clNone)
        return QColor(Qt::transparent);
    TColor rgb = ColorToRGB(c);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor QColorToTColor(const QColor& c)
{
    QColor rgb = c.toRgb();
    return TColor(rgb.red()) | (TColor(rgb.green()) << 8) | (TColor(rgb.blue()) << 16);
}

// ---- font ----

int TFont::Size() const
{
    // -MulDiv(Height, 72, 96): rounded, halves away from zero
    long n = long(Height) * 72;
    long q = (std::labs(n) + 48) / 96;
    return int(n < 0 ? q : -q);
}

void TFont::SetSize(int points)
{
    long n = long(points) * 96;
    long q = (std::labs(n) + 36) / 72;
    Height = int(n < 0 ? q : -q);
}

std::string TCanvas::MapFontName(const std::string& name)
{
    // The metric-compatible free families of the usual Windows fonts.
    QString n = QString::fromStdString(name).trimmed().toLower();
    if (n == "arial" || n == "ms sans serif" || n == "microsoft sans serif" || n == "tahoma" || n.isEmpty())
        return "Liberation Sans";
    if (n == "times new roman" || n == "ms serif")
        return "Liberation Serif";
    if (n == "courier new" || n == "courier")
        return "Liberation Mono";
    return name;
}

namespace {

// Em height per cell height of a family, for fonts given by cell height.
double emPerCell(const QString& family)
{
    static std::mutex m;
    static std::map<QString, double> cache;
    std::lock_guard lock(m);
    auto it = cache.find(family);
    if (it != cache.end())
        return it->second;
    QFont f(family);
    f.setPixelSize(2048);
    QFontMetricsF fm(f);
    double cell = fm.ascent() + fm.descent();
    double r = cell > 0 ? 2048.0 / cell : 1.0;
    cache.emplace(family, r);
    return r;
}

// Texts laid out once per thread and font. A sheet draws thousands of
// labels, pin names and glyphs, most of them again at every paint, and
// laying a text out (shaping it into glyphs) costs many times more than
// drawing the glyphs. Two generations: what a paint uses moves to the young
// one, and when that is full the old one is dropped.
struct TLaidOut {
    double width = -1;          // the rounded advance in device pixels; -1 until measured
    bool shaped = false;
    bool drawable = false;      // the runs draw the text exactly as the painter would
    QList<QGlyphRun> runs;      // baseline at y = 0
};

class TTextCache {
public:
    TLaidOut& At(const std::string& fontKey, const std::string& text)
    {
        key_.assign(fontKey);
        key_ += '\x1f';
        key_ += text;
        if (auto it = young_.find(key_); it != young_.end())
            return it->second;
        if (young_.size() >= kGeneration) {
            old_ = std::move(young_);
            young_.clear();
        }
        TLaidOut& slot = young_[key_];
        if (auto it = old_.find(key_); it != old_.end()) {
            slot = std::move(it->second);
            old_.erase(it);
        }
        return slot;
    }
    void Clear()
    {
        young_.clear();
        old_.clear();
        app_ = nullptr;
    }
    // Glyph runs hold font engines, which must go before the application
    // that made them: the cache of the application's thread is emptied when
    // the application ends.
    void Follow(QCoreApplication* app)
    {
        if (app == app_)
            return;
        Clear();
        app_ = app;
        if (app && app->thread() == QThread::currentThread())
            qAddPostRoutine([] { texts.Clear(); });
    }

    static thread_local TTextCache texts;

private:
    static constexpr size_t kGeneration = 16384;
    std::unordered_map<std::string, TLaidOut> young_, old_;
    std::string key_;
    QCoreApplication* app_ = nullptr;
};

thread_local TTextCache TTextCache::texts;

TTextCache& laidOutTexts()
{
    TTextCache::texts.Follow(QCoreApplication::instance());
    return TTextCache::texts;
}

// The glyph runs of one line of text as QPainter::drawText(point, text)
// places them, the baseline at y = 0; false for text that one line of a
// layout does not hold as it stands (line breaks, control characters).
bool layOut(const QString& text, const QFont& font, QPaintDevice* device, Qt::LayoutDirection direction,
            QList<QGlyphRun>& runs)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
    if (!line.isValid() || layout.lineCount() != 1 || line.textLength() != text.size())
        return false;
    runs = layout.glyphRuns();
    const qreal baseline = line.y() + line.ascent();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p.ry() -= baseline;
        run.setPositions(positions);
    }
    return true;
}

} // namespace

struct TCanvas::Impl {
    QTransform base;   // the painter's transform when the canvas was made
    // The last few realised fonts with what they were made from, their
    // metrics on the painter's device and the widths of their last few
    // texts: a sheet draws the same labels and glyphs thousands of times,
    // switching between two or three fonts, and each font made anew or
    // measurement taken anew shapes the text again.
    struct Advance {
        std::string text;
        double width = 0;
    };
    struct Realised {
        std::string name;
        int height = 0;
        uint8_t style = 0;
        double scale = -1;
        QFont font;
        std::optional<QFontMetricsF> metrics;
        const QPaintDevice* device = nullptr;
        double ascent = 0, descent = 0;   // from the metrics, rounded to whole pixels
        std::array<Advance, 8> advances;
        size_t nextAdvance = 0;
        // The keys of its texts in the thread's cache: measured on the
        // device, and drawn by a painter (the font as the painter resolves it).
        std::string widthKey;
        const QPainter* drawnBy = nullptr;
        QFont drawn;
        std::string drawKey;
        // Its last few texts drawn (pin names and symbols come again and
        // again), without a look into the thread's cache.
        struct Drawn {
            std::string text;
            const QList<QGlyphRun>* runs = nullptr;
            QList<QGlyphRun> held;
        };
        std::array<Drawn, 8> lastDrawn;
        size_t nextDrawn = 0;
    };
    std::array<Realised, 4> fonts;
    size_t current = 0, nextFont = 0;
    // The pen and brush last handed to the painter and what they were made
    // from: symbols draw line after line with the same pen, and a pen or
    // brush made anew is taken up by the paint engine anew.
    struct {
        TColor color = 0;
        int width = -1;
        TPenStyle style = psSolid;
        QPen pen;
    } pen;
    struct {
        TColor color = 0;
        TBrushStyle style = bsClear;
        bool made = false;
        QBrush brush;
    } brush;

    // The current font with its metrics on the device (deviceFont chose
    // the current one).
    Realised& Measured(const QPaintDevice* device)
    {
        Realised& r = fonts[current];
        if (!r.metrics || r.device != device) {
            r.metrics.emplace(device ? QFontMetricsF(r.font, device) : QFontMetricsF(r.font));
            r.device = device;
            r.ascent = std::round(r.metrics->ascent());
            r.descent = std::round(r.metrics->descent());
            r.advances = {};
            r.nextAdvance = 0;
            r.widthKey = "w" + r.font.key().toStdString() + "@" +
                         (device ? std::to_string(device->logicalDpiX()) + "x" + std::to_string(device->logicalDpiY())
                                 : std::string("-"));
        }
        return r;
    }
    // The text's width in device pixels in the current font, rounded.
    double Width(const QPaintDevice* device, const std::string& text)
    {
        Realised& r = Measured(device);
        for (const Advance& a : r.advances)
            if (!text.empty() && a.text == text)
                return a.width;
        TLaidOut& known = laidOutTexts().At(r.widthKey, text);
        if (known.width < 0)
            known.width = std::round(r.metrics->horizontalAdvance(QString::fromStdString(text)));
        const double w = known.width;
        r.advances[r.nextAdvance] = {text, w};
        r.nextAdvance = (r.nextAdvance + 1) % r.advances.size();
        return w;
    }
    // The current font's glyph runs of the text, for a painter that draws
    // them exactly as its drawText would: a raster painter, the text upright,
    // neither underlined nor struck out, the canvas's own mapping at most a
    // move. Null where the text takes the painter's drawText.
    const QList<QGlyphRun>* Runs(QPainter& painter, const std::string& text, const TFont& font)
    {
        if (text.empty() || font.Orientation != 0 || (font.Style & (fsUnderline | fsStrikeOut)) ||
            base.type() > QTransform::TxTranslate)
            return nullptr;
        const QPaintEngine* engine = painter.paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster)
            return nullptr;
        Realised& r = fonts[current];
        if (r.drawnBy != &painter) {
            // The font as the painter draws with it: matched to its device
            // and completed from the device's own font.
            const QFont before = painter.font();
            painter.setFont(r.font);
            r.drawn = painter.font();
            painter.setFont(before);
            r.drawnBy = &painter;
            QPaintDevice* device = painter.device();
            r.drawKey = "d" + r.drawn.key().toStdString() + "@" +
                        (device ? std::to_string(device->logicalDpiX()) + "x" + std::to_string(device->logicalDpiY())
                                : std::string("-")) +
                        (painter.layoutDirection() == Qt::RightToLeft ? "r" : "l");
        }
        for (const Realised::Drawn& k : r.lastDrawn)
            if (k.text == text)
                return k.runs;
        TLaidOut& laid = laidOutTexts().At(r.drawKey, text);
        if (!laid.shaped) {
            laid.shaped = true;
            laid.drawable = layOut(QString::fromStdString(text), r.drawn, painter.device(),
                                   painter.layoutDirection(), laid.runs);
        }
        // A copy of the runs (shared, not copied glyph by glyph): the cache
        // may move or drop its entry before the text comes again.
        Realised::Drawn& k = r.lastDrawn[r.nextDrawn];
        r.nextDrawn = (r.nextDrawn + 1) % r.lastDrawn.size();
        k.text = text;
        k.held = laid.runs;
        k.runs = laid.drawable ? &k.held : nullptr;
        return k.runs;
    }
};

// ---- construction ----

TCanvas::TCanvas(QPainter* painter) : painter_(painter), d_(std::make_unique<Impl>())
{
    if (painter_) {
        painter_->save();
        d_->base = painter_->worldTransform();
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
}

TCanvas::~TCanvas()
{
    if (painter_)
        painter_->restore();
}

// ---- mapping ----

void TCanvas::SetMapMode(TMapMode mode)
{
    mode_ = mode;
    if (mode == MM_TEXT) {
        winExt_ = {1, 1};
        vpExt_ = {1, 1};
    }
}

void TCanvas::SetWindowOrg(int x, int y) { winOrg_ = {x, y}; }
void TCanvas::SetViewportOrg(int x, int y) { vpOrg_ = {x, y}; }

void TCanvas::SetWindowExt(int x, int y)
{
    if (mode_ != MM_TEXT && x != 0 && y != 0)
        winExt_ = {x, y};
}

void TCanvas::SetViewportExt(int x, int y)
{
    if (mode_ != MM_TEXT && x != 0 && y != 0)
        vpExt_ = {x, y};
}

double TCanvas::ScaleX() const
{
    double sx = double(vpExt_.x) / winExt_.x;
    if (mode_ == MM_ISOTROPIC) {
        double sy = double(vpExt_.y) / winExt_.y;
        // The smaller scale serves both axes; each keeps its direction.
        if (std::fabs(sy) < std::fabs(sx))
            sx = std::copysign(std::fabs(sy), sx);
    }
    return sx;
}

double TCanvas::ScaleY() const
{
    double sy = double(vpExt_.y) / winExt_.y;
    if (mode_ == MM_ISOTROPIC) {
        double sx = double(vpExt_.x) / winExt_.x;
        if (std::fabs(sx) < std::fabs(sy))
            sy = std::copysign(std::fabs(sx), sy);
    }
    return sy;
}

TPoint TCanvas::GetViewportExt() const
{
    return {int(roundHalfUp(ScaleX() * winExt_.x)), int(roundHalfUp(ScaleY() * winExt_.y))};
}

TPoint TCanvas::LPtoDP(TPoint p) const
{
    return {int(roundHalfUp((double(p.x) - winOrg_.x) * ScaleX() + vpOrg_.x)),
            int(roundHalfUp((double(p.y) - winOrg_.y) * ScaleY() + vpOrg_.y))};
}

TPoint TCanvas::DPtoLP(TPoint p) const
{
    return {int(roundHalfUp((double(p.x) - vpOrg_.x) / ScaleX() + winOrg_.x)),
            int(roundHalfUp((double(p.y) - vpOrg_.y) / ScaleY() + winOrg_.y))};
}

TRect TCanvas::LPtoDP(const TRect& r) const
{
    TPoint a = LPtoDP(TPoint{r.left, r.top}), b = LPtoDP(TPoint{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

TRect TCanvas::DPtoLP(const TRect& r) const
{
    TPoint a = DPtoLP(TPoint{r.left, r.top}), b = DPtoLP(TPoint{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

QTransform TCanvas::LogicalTransform() const
{
    return QTransform::fromTranslate(-winOrg_.x, -winOrg_.y) * QTransform::fromScale(ScaleX(), ScaleY()) *
           QTransform::fromTranslate(vpOrg_.x, vpOrg_.y) * d_->base;
}

namespace {

// Device rectangle with left <= right and top <= bottom.
QRect normalised(const TRect& d)
{
    int l = std::min(d.left, d.right), r = std::max(d.left, d.right);
    int t = std::min(d.top, d.bottom), b = std::max(d.top, d.bottom);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));   // right and bottom excluded
}

} // namespace

// ---- clipping ----

TRect TCanvas::ClipRect() const
{
    if (!painter_ || !painter_->device())
        return {};
    QRect dev;
    if (painter_->hasClipping())
        dev = painter_->clipBoundingRect().toAlignedRect();
    else
        dev = d_->base.inverted().mapRect(QRect(0, 0, painter_->device()->width(), painter_->device()->height()));
    TRect l = DPtoLP(TRect{dev.left(), dev.top(), dev.right() + 1, dev.bottom() + 1});
    return {std::min(l.left, l.right), std::min(l.top, l.bottom), std::max(l.left, l.right), std::max(l.top, l.bottom)};
}

void TCanvas::IntersectClipRect(const TRect& r)
{
    if (!painter_)
        return;
    painter_->setClipRect(normalised(LPtoDP(r)), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

// ---- pen and brush ----

int TCanvas::devicePenWidth() const
{
    if (Pen.Width <= 0)
        return 1;
    return std::max(1, int(roundHalfUp(Pen.Width * std::fabs(ScaleX()))));
}

void TCanvas::applyPen() const
{
    if (!penVisible()) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    int w = devicePenWidth();
    auto& last = d_->pen;
    if (last.width == w && last.color == Pen.Color && last.style == Pen.Style && painter_->pen() == last.pen)
        return;
    QPen pen(TColorToQColor(Pen.Color));
    if (w == 1) {
        // A one-pixel line leaves out its end point, as on Windows.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        switch (Pen.Style) {
        case psDash: pen.setDashPattern({18, 6}); break;
        case psDot: pen.setDashPattern({3, 3}); break;
        case psDashDot: pen.setDashPattern({9, 6, 3, 6}); break;
        case psDashDotDot: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        default: break;
        }
    } else {
        pen.setWidth(w);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter_->setPen(pen);
    last.pen = pen;
    last.color = Pen.Color;
    last.width = w;
    last.style = Pen.Style;
}

void TCanvas::applyBrush() const
{
    Qt::BrushStyle s = Qt::SolidPattern;
    switch (Brush.Style) {
    case bsSolid: s = Qt::SolidPattern; break;
    case bsClear: painter_->setBrush(Qt::NoBrush); return;
    case bsHorizontal: s = Qt::HorPattern; break;
    case bsVertical: s = Qt::VerPattern; break;
    case bsFDiagonal: s = Qt::FDiagPattern; break;
    case bsBDiagonal: s = Qt::BDiagPattern; break;
    case bsCross: s = Qt::CrossPattern; break;
    case bsDiagCross: s = Qt::DiagCrossPattern; break;
    }
    auto& last = d_->brush;
    if (last.made && last.color == Brush.Color && last.style == Brush.Style && painter_->brush() == last.brush)
        return;
    last.brush = QBrush(TColorToQColor(Brush.Color), s);
    last.color = Brush.Color;
    last.style = Brush.Style;
    last.made = true;
    painter_->setBrush(last.brush);
}

// ---- lines ----

void TCanvas::LineTo(int x, int y)
{
    if (painter_ && penVisible()) {
        TPoint a = LPtoDP(penPos_), b = LPtoDP(TPoint{x, y});
        if (!(a == b)) {
            applyPen();
            painter_->drawLine(a.x, a.y, b.x, b.y);
        }
    }
    penPos_ = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (!painter_ || !penVisible() || points.size() < 2)
        return;
    QVarLengthArray<QPoint, 64> dev;
    for (const TPoint& p : points) {
        TPoint d = LPtoDP(p);
        dev.append(QPoint(d.x, d.y));
    }
    applyPen();
    painter_->drawPolyline(dev.constData(), int(dev.size()));
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    arcShape(0, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    arcShape(1, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::arcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!painter_)
        return;
    QRect box = normalised(LPtoDP(TRect{x1, y1, x2, y2}));
    if (box.width() < 1 || box.height() < 1)
        return;
    QRectF e(box.left(), box.top(), box.width() - 1, box.height() - 1);
    QPointF c = e.center();
    double a = std::max(e.width() / 2, 0.5), b = std::max(e.height() / 2, 0.5);
    // The rays are given by points in any distance; Qt takes parametric
    // angles on the ellipse, counterclockwise on the screen.
    auto angleOf = [&](TPoint lp) {
        TPoint p = LPtoDP(lp);
        double dx = p.x - c.x(), dy = c.y() - p.y;
        return std::atan2(dy / b, dx / a) * 180 / std::numbers::pi;
    };
    double start = angleOf({x3, y3});
    double end = angleOf({x4, y4});
    double span = end - start;
    while (span <= 0)
        span += 360;
    int s16 = int(std::lround(start * 16)), span16 = int(std::lround(span * 16));
    if (kind == 0) {
        if (!penVisible())
            return;
        applyPen();
        painter_->drawArc(e, s16, span16);
    } else {
        applyPen();
        applyBrush();
        painter_->drawPie(e, s16, span16);
    }
}

// ---- shapes ----

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    QRect r = normalised(LPtoDP(TRect{x1, y1, x2, y2}));   // covers left..right-1
    if (r.width() < 1 || r.height() < 1)
        return;
    if (!penVisible()) {
        // Without an outline the filled area is one pixel smaller each way.
        if (brushVisible() && r.width() > 1 && r.height() > 1) {
            applyBrush();
            painter_->setPen(Qt::NoPen);
            painter_->drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
        }
        return;
    }
    applyPen();
    applyBrush();
    if (devicePenWidth() == 1) {
        // Outline on the outermost pixels (an aliased one-pixel rectangle of
        // w x h covers w + 1 x h + 1 pixels), inside with the brush.
        painter_->drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    } else {
        QPen p = painter_->pen();
        p.setJoinStyle(Qt::MiterJoin);
        painter_->setPen(p);
        painter_->drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1));
    }
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    if (!painter_)
        return;
    QRect r = normalised(LPtoDP(TRect{x1, y1, x2, y2}));
    if (r.width() < 1 || r.height() < 1)
        return;
    double rx = std::fabs(cornerW * ScaleX()) / 2, ry = std::fabs(cornerH * ScaleY()) / 2;
    applyPen();
    applyBrush();
    painter_->drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), rx, ry);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    QRect r = normalised(LPtoDP(TRect{x1, y1, x2, y2}));
    if (r.width() < 1 || r.height() < 1)
        return;
    applyPen();
    applyBrush();
    painter_->drawEllipse(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (!painter_ || points.size() < 2)
        return;
    QVarLengthArray<QPoint, 64> dev;
    for (const TPoint& p : points) {
        TPoint d = LPtoDP(p);
        dev.append(QPoint(d.x, d.y));
    }
    applyPen();
    applyBrush();
    painter_->drawPolygon(dev.constData(), int(dev.size()), Qt::OddEvenFill);
}

void TCanvas::FillRect(const TRect& r)
{
    if (!painter_ || !brushVisible())
        return;
    QRect d = normalised(LPtoDP(r));
    if (d.width() < 1 || d.height() < 1)
        return;
    applyBrush();
    painter_->fillRect(d, painter_->brush());
}

void TCanvas::FrameRect(const TRect& r)
{
    if (!painter_ || !brushVisible())
        return;
    QRect d = normalised(LPtoDP(r));
    if (d.width() < 1 || d.height() < 1)
        return;
    int tx = std::clamp(int(roundHalfUp(std::fabs(ScaleX()))), 1, d.width());
    int ty = std::clamp(int(roundHalfUp(std::fabs(ScaleY()))), 1, d.height());
    applyBrush();
    QBrush b = painter_->brush();
    painter_->fillRect(QRect(d.left(), d.top(), d.width(), ty), b);
    painter_->fillRect(QRect(d.left(), d.bottom() - ty + 1, d.width(), ty), b);
    painter_->fillRect(QRect(d.left(), d.top(), tx, d.height()), b);
    painter_->fillRect(QRect(d.right() - tx + 1, d.top(), tx, d.height()), b);
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    if (!painter_)
        return;
    TPoint d = LPtoDP(TPoint{x, y});
    painter_->fillRect(QRect(d.x, d.y, 1, 1), TColorToQColor(c));
}

TColor TCanvas::GetPixel(int x, int y) const
{
    if (!painter_)
        return clNone;
    auto* img = dynamic_cast<QImage*>(painter_->device());
    if (!img)
        return clNone;
    TPoint d = LPtoDP(TPoint{x, y});
    QPoint p = d_->base.map(QPoint(d.x, d.y));
    if (!img->rect().contains(p))
        return clNone;
    return QColorToTColor(img->pixelColor(p));
}

// ---- pictures ----

void TCanvas::Draw(int x, int y, const QImage& image)
{
    StretchDraw(TRect{x, y, x + image.width(), y + image.height()}, image);
}

void TCanvas::StretchDraw(const TRect& r, const QImage& image)
{
    if (!painter_ || image.isNull())
        return;
    QRect d = normalised(LPtoDP(r));
    if (d.width() < 1 || d.height() < 1)
        return;
    painter_->drawImage(d, image);
}

// ---- text ----

const QFont& TCanvas::deviceFont() const
{
    Impl& d = *d_;
    double scale = std::fabs(ScaleY());
    const auto made = [&](const Impl::Realised& r) {
        return r.scale == scale && r.height == Font.Height && r.style == Font.Style && r.name == Font.Name;
    };
    if (made(d.fonts[d.current]))
        return d.fonts[d.current].font;
    for (size_t i = 0; i < d.fonts.size(); ++i)
        if (made(d.fonts[i])) {
            d.current = i;
            return d.fonts[i].font;
        }

    QString family = QString::fromStdString(MapFontName(Font.Name));
    double em;
    if (Font.Height < 0)
        em = -Font.Height * scale;
    else if (Font.Height > 0)
        em = Font.Height * scale * emPerCell(family);
    else
        em = 13 * scale;   // the default character height of 8-point text at 96 dpi
    QFont f(family);
    f.setPixelSize(std::max(1, int(roundHalfUp(em))));
    f.setBold(Font.Style & fsBold);
    f.setItalic(Font.Style & fsItalic);
    f.setUnderline(Font.Style & fsUnderline);
    f.setStrikeOut(Font.Style & fsStrikeOut);
    f.setKerning(false);   // widths add up glyph by glyph, as on Windows
    d.current = d.nextFont;
    d.nextFont = (d.nextFont + 1) % d.fonts.size();
    Impl::Realised& r = d.fonts[d.current];
    r = Impl::Realised{};
    r.font = f;
    r.name = Font.Name;
    r.height = Font.Height;
    r.style = Font.Style;
    r.scale = scale;
    return r.font;
}

TPoint TCanvas::TextExtent(const std::string& text) const
{
    deviceFont();
    const QPaintDevice* device = painter_ ? painter_->device() : nullptr;
    const double w = d_->Width(device, text);
    const Impl::Realised& r = d_->Measured(device);
    const double h = r.ascent + r.descent;
    return {int(roundHalfUp(w / std::fabs(ScaleX()))), int(roundHalfUp(h / std::fabs(ScaleY())))};
}

int TCanvas::TextWidth(const std::string& text) const { return TextExtent(text).x; }
int TCanvas::TextHeight(const std::string& text) const { return TextExtent(text).y; }

void TCanvas::drawText(int x, int y, const std::string& text, bool fill)
{
    const QFont& f = deviceFont();
    const Impl::Realised& r = d_->Measured(painter_->device());
    const double ascent = r.ascent;
    const double h = ascent + r.descent;
    const TPoint p = LPtoDP(TPoint{x, y});

    if (const QList<QGlyphRun>* runs = d_->Runs(*painter_, text, Font)) {
        // The glyphs laid out before, where drawText would lay them out
        // again: the same pixels. Only the transform and the pen change.
        const QTransform before = painter_->worldTransform();
        const QPen pen = painter_->pen();
        QTransform at = d_->base;
        painter_->setWorldTransform(at.translate(p.x, p.y));
        if (fill)
            painter_->fillRect(QRectF(0, 0, d_->Width(painter_->device(), text), h), TColorToQColor(Brush.Color));
        painter_->setPen(TColorToQColor(Font.Color));
        for (const QGlyphRun& run : *runs)
            painter_->drawGlyphRun(QPointF(0, ascent), run);
        painter_->setPen(pen);
        painter_->setWorldTransform(before);
        return;
    }

    const double w = d_->Width(painter_->device(), text);
    painter_->save();
    painter_->setWorldTransform(d_->base);
    painter_->translate(p.x, p.y);
    // Text stays upright whatever the mapping's directions; the escapement
    // turns it counterclockwise about its top-left corner.
    if (Font.Orientation != 0)
        painter_->rotate(-Font.Orientation / 10.0);
    if (fill)
        painter_->fillRect(QRectF(0, 0, w, h), TColorToQColor(Brush.Color));
    painter_->setFont(f);
    painter_->setPen(TColorToQColor(Font.Color));
    painter_->drawText(QPointF(0, ascent), QString::fromStdString(text));
    painter_->restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    if (painter_ && !text.empty())
        drawText(x, y, text, brushVisible());
    penPos_ = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
    if (!painter_)
        return;
    QRect d = normalised(LPtoDP(r));
    painter_->save();
    painter_->setClipRect(d, painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (brushVisible())
        painter_->fillRect(d, TColorToQColor(Brush.Color));
    if (!text.empty())
        drawText(x, y, text, false);
    painter_->restore();
}

} // namespace vk
