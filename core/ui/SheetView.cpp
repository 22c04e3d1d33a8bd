/*
 * Shows a sheet in a scroll area and turns mouse, wheel and key input into the sheet's editing
 * commands: selecting, moving and placing objects, drawing wires, placing text labels and zooming.
 * Sheet units map to pixels through Scale(), which SetMapping() puts on every canvas, so painting,
 * hit tests and conversions all follow the current zoom and scroll position. A view hooks itself
 * to its sheet with attach() and unhooks with detach(), and a registry of live views lets the
 * run's redraw requests reach each view that shows that sheet. Painting walks only the objects
 * near the damaged area, using a run index in run mode and an edit index otherwise; any change the
 * index cannot follow marks it stale, and the next paint walks every object and builds it again.
 * Overlays (wire in progress, rubber band, crosshair) are painted in device pixels after the
 * objects and repainted through the union of their old and new regions.
 */
#include "core/ui/SheetView.h"

#include "core/BT_Textlabel.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/SheetUi.h"
#include "platform/Canvas.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vk {

namespace {

// Colours of the sheet: background, grid, background during a run.
constexpr TColor kBackground = 0xF6FFFF;   // (255, 255, 246)
constexpr TColor kGridColour = 0xE6E6E6;   // (230, 230, 230)
constexpr TColor kRunBackground = 0xEFECEA;
constexpr TColor kRubberLineColour = 255;

// Every view alive, in construction order; the constructor adds the view and the destructor
// removes it, so the redraw loops below only reach existing views.
std::vector<TSheetView*>& views()
{
    // A function-local static, so the list exists before the first view registers, whatever order
    // statics start up in.
    static std::vector<TSheetView*> v;
    return v;
}

// The sheet's user interface: the run's redraws reach the views that show the
// sheet, the copy command's picture goes to the system clipboard, and reading
// or preparing a run shows a progress window once it takes a while.
class TSheetViewUi final : public TSheetUi {
public:
    // Does nothing without a QApplication instance, so code run without widgets still works. The
    // dialog is made once and reused; the 400 ms minimum duration keeps short jobs from showing it
    // at all.
    void ProgressBegin(const std::string& caption, bool show) override
    {
        if (!show || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (!progress_) {
            progress_ = new QProgressDialog;
            // With no cancel button the job cannot be stopped from the dialog.
            progress_->setCancelButton(nullptr);
            progress_->setRange(0, 100);
            progress_->setMinimumDuration(400);
            // Auto close and reset are off, so reaching 100 leaves the dialog for ProgressEnd to
            // remove.
            progress_->setAutoClose(false);
            progress_->setAutoReset(false);
            progress_->setWindowTitle(QApplication::applicationName());
        }
        progress_->setLabelText(QString::fromStdString(caption));
        progress_->setValue(0);
    }
    void ProgressStep(int percent) override
    {
        // Out-of-range steps are clamped: 130 shows as 100 and -5 as 0.
        if (progress_)
            progress_->setValue(std::clamp(percent, 0, 100));
    }
    // Deleting through data() on a null pointer does nothing; after the delete the QPointer reads
    // null, so the next ProgressBegin makes a new dialog.
    void ProgressEnd() override { delete progress_.data(); }
    void CopyAsMetafile(TPlatine& s) override { TSheetView::CopySelectionPicture(s); }
    void LineStateRedraw(TPlatine& s) override
    {
        for (TSheetView* v : views())
            if (v->Sheet() == &s)
                v->LineStateRedraw();
    }
    void LiveStateRedraw(TPlatine& s) override
    {
        for (TSheetView* v : views())
            if (v->Sheet() == &s)
                v->LiveStateRedraw();
    }

private:
    // A QPointer, so a dialog destroyed by other means reads as null rather than as a dangling
    // pointer.
    QPointer<QProgressDialog> progress_;
};

// Small drawn cursors: a wiring point (ring with a cross) and a pin root
// (ring with an arrow towards it); placing shows a closed hand.
QCursor wiringPointCursor()
{
    // Drawn once on first use and kept; the hotspot (10, 10) is the centre of the 21 by 21 pixmap,
    // where the ring and the cross meet.
    static const QCursor c = [] {
        QPixmap pm(21, 21);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawEllipse(QPointF(10, 10), 5, 5);
        p.drawLine(10, 0, 10, 20);
        p.drawLine(0, 10, 20, 10);
        return QCursor(pm, 10, 10);
    }();
    return c;
}

QCursor pinRootCursor()
{
    // The ring is filled white, and the three lines form an arrow from the lower right corner
    // pointing at the ring; the hotspot is the ring's centre.
    static const QCursor c = [] {
        QPixmap pm(21, 21);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 10), 4, 4);
        p.drawLine(19, 19, 14, 14);
        p.drawLine(14, 14, 18, 14);
        p.drawLine(14, 14, 14, 18);
        return QCursor(pm, 10, 10);
    }();
    return c;
}

// Sheet units an object may grow by during a run (a longer value text)
// and still be found by the run's paint lookup.
constexpr int32_t kRunGridMargin = 60;
// Objects the sheet does not report changed keep their bounds; a little room
// for rounding.
constexpr int32_t kEditGridMargin = 2;
// Past this many changed objects a paint walks them all again.
constexpr size_t kMaxEditChanged = 256;

// Edges are compared with strict less-than, so rectangles that only touch do not meet, and an
// empty rectangle meets nothing.
bool intersects(const TRect& a, const TRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Swaps each pair of edges that run backwards, so a rectangle dragged up or left gets left at most
// right and top at most bottom.
TRect normalised(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// TRect's right and bottom lie outside the area while QRect's corner points are inclusive, hence
// the minus one: {0, 0, 10, 5} becomes a QRect 10 pixels wide and 5 high.
QRect toQRect(const TRect& r)
{
    const TRect n = normalised(r);
    return QRect(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1));
}

} // namespace

// With square set, the side whose signed extent is smaller takes the other's: start (0, 0) and end
// (30, 10) give end (30, 30). With fromCentre set, start becomes the centre by mirroring the end
// through it: start (100, 100) and end (130, 120) give the rectangle 70..130 by 80..120.
TRect TSheetView::Band::Rect() const
{
    TPoint a = start;
    TPoint b = end;
    if (square) {
        if (b.y - a.y < b.x - a.x)
            b.y = a.y + (b.x - a.x);
        else
            b.x = a.x + (b.y - a.y);
    }
    if (fromCentre)
        a = {2 * start.x - b.x, 2 * start.y - b.y};
    return normalised({a.x, a.y, b.x, b.y});
}

// One interface object for the program; it finds the views of a sheet through the registry instead
// of holding any.
TSheetUi& TSheetView::Ui()
{
    static TSheetViewUi ui;
    return ui;
}

// The map canvas has no painter; it is used only for converting between sheet units and pixels.
TSheetView::TSheetView(TPlatine* sheet, QWidget* parent)
    : QAbstractScrollArea(parent), mapCanvas_(std::make_unique<TCanvas>(nullptr))
{
    views().push_back(this);
    viewport()->setMouseTracking(true);
    // paintEvent fills its whole area itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus, so the view gets keys such as Delete after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    autoScrollTimer_ = new QTimer(this);
    // Each 20 ms tick runs autoScrollStep, which only scrolls while a drag has switched
    // auto-scroll on and the mouse is near an edge.
    autoScrollTimer_->setInterval(20);
    connect(autoScrollTimer_, &QTimer::timeout, this, [this] { autoScrollStep(); });
    SetSheet(sheet);
    updateScrollBars();
}

TSheetView::~TSheetView()
{
    // Clears the sheet's callbacks so the sheet cannot call into a destroyed view.
    detach();
    auto& v = views();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// ---- the sheet shown ----

void TSheetView::SetSheet(TPlatine* sheet)
{
    // Showing the same sheet again keeps its hooks, indexes and position as they are.
    if (sheet == sheet_)
        return;
    // The position of the sheet being left is saved under its address.
    if (sheet_)
        remembered_[sheet_] = {zoom_, ScrollX(), ScrollY()};
    detach();
    sheet_ = sheet;
    // Both paint indexes describe the old sheet's objects, so the run index is cleared and the
    // edit index marked stale.
    runGrid_.Clear();
    editStale();
    attach();
    // Each sheet comes back with the zoom and position it was left with.
    if (auto it = remembered_.find(sheet); sheet && it != remembered_.end()) {
        ApplyZoom(it->second.zoom);
        SetScroll(it->second.scrollX, it->second.scrollY);
    }
    viewport()->update();
}

void TSheetView::attach()
{
    // A null sheet leaves the view empty; paintEvent then draws only the background.
    if (!sheet_)
        return;
    sheet_->Visible = true;
    // The sheet calls these while this view shows it; detach() clears them again.
    sheet_->OnInvalidate = [this](TBauteil& o) { invalidateObject(o); };
    sheet_->OnRepaint = [this](TPlatine&) { ObjectsChanged(); };
    sheet_->OnPasteStarted = [this](TPlatine&, TRect r) { pasteStarted(r); };
    sheet_->OnSelectionChanged = [this](TPlatine&) { emit SelectionChanged(); };
}

void TSheetView::detach()
{
    // Every drag, band, wire and auto-scroll state belongs to the sheet being left, so all of it
    // ends here.
    if (!sheet_)
        return;
    band_.active = false;
    wireActive_ = false;
    crosshairShown_ = false;
    autoScrollOn_ = false;
    autoScrollTimer_->stop();
    dragging_ = false;
    sheet_->Visible = false;
    sheet_->OnInvalidate = nullptr;
    sheet_->OnRepaint = nullptr;
    sheet_->OnPasteStarted = nullptr;
    sheet_->OnSelectionChanged = nullptr;
    sheet_ = nullptr;
}

// ---- mapping ----

int TSheetView::Scale() const
{
    // Pixels per 254 sheet units, rounded half to even: zoom 1 gives 16, zoom 1.4 gives 22.4,
    // rounded to 22.
    return int(RoundHalfEven(Extended(zoom_) * 16));
}

int TSheetView::SheetPixels() const
{
    // The sheet width in pixels at the current zoom; the product is taken in 64 bits so a large
    // width times the scale cannot overflow an int.
    return int(int64_t(kSheetWidth) * Scale() / 254);
}

void TSheetView::ApplyZoom(double z)
{
    // A NaN zoom takes the minimum; values outside kMinZoom..kMaxZoom are clamped to the nearer
    // limit.
    if (std::isnan(z) || z < kMinZoom)
        z = kMinZoom;
    else if (z > kMaxZoom)
        z = kMaxZoom;
    zoom_ = z;
    updateScrollBars();
    viewport()->update();
    emit ViewChanged();
}

int TSheetView::ScrollX() const { return horizontalScrollBar()->value(); }
int TSheetView::ScrollY() const { return verticalScrollBar()->value(); }

void TSheetView::SetScroll(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void TSheetView::SetMapping(TCanvas& canvas) const
{
    // 254 window units map to Scale() viewport pixels on both axes, then the origin moves by the
    // scroll position; with Scale 16 and no scroll, the unit 508 lands on pixel 32.
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetWindowExt(254, 254);
    const int s = Scale();
    canvas.SetViewportExt(s, s);
    canvas.SetWindowOrg(0, 0);
    canvas.SetViewportOrg(-ScrollX(), -ScrollY());
}

const TCanvas& TSheetView::mapped() const
{
    // Set again on each call, so every conversion uses the current zoom and scroll position.
    SetMapping(*mapCanvas_);
    return *mapCanvas_;
}

TPoint TSheetView::ScreenToSheet(QPoint p) const
{
    return mapped().DPtoLP(TPoint{p.x(), p.y()});
}

QPoint TSheetView::SheetToScreen(TPoint p) const
{
    const TPoint d = mapped().LPtoDP(p);
    return {d.x, d.y};
}

TRect TSheetView::SheetToScreen(const TRect& r) const
{
    return mapped().LPtoDP(r);
}

TPoint TSheetView::SnapToGrid(TPoint p) const
{
    // Each coordinate is rounded half to even to a multiple of kGrid; if kGrid were 10, 15 would
    // go to 20 and 25 also to 20.
    auto snap = [](int32_t v) { return int32_t(RoundHalfEven(Extended(v) / kGrid) * kGrid); };
    return {snap(p.x), snap(p.y)};
}

void TSheetView::updateScrollBars()
{
    const int size = SheetPixels();
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    // The maximum is the sheet size less the viewport, never below 0, so a sheet smaller than the
    // view does not scroll.
    horizontalScrollBar()->setRange(0, std::max(0, size - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, size - vp.height()));
}

// ---- zoom commands ----

void TSheetView::CentreOn(TPoint s)
{
    const QSize vp = viewport()->size();
    // The sheet point now shown in the middle of the viewport.
    const TPoint m = ScreenToSheet(QPoint(vp.width() / 2, vp.height() / 2));
    const int sc = Scale();
    // The distance in sheet units becomes pixels at the current scale: at Scale 16, a point 254
    // units left of the middle scrolls 16 pixels left. The scroll bars clamp the value, so near
    // the sheet's border the point may stay off centre.
    const int dx = int(RoundHalfEven(Extended(m.x - s.x) * sc / 254));
    const int dy = int(RoundHalfEven(Extended(m.y - s.y) * sc / 254));
    SetScroll(ScrollX() - dx, ScrollY() - dy);
    viewport()->update();
    emit ViewChanged();
}

void TSheetView::ZoomBy(double factor, TPoint sheetCentre)
{
    // Computed in extended precision, clamped by ApplyZoom, then the given sheet point is centred.
    ApplyZoom(double(Extended(zoom_) * Extended(factor)));
    CentreOn(sheetCentre);
}

TPoint TSheetView::VisibleCentre() const
{
    return ScreenToSheet(QPoint(viewport()->width() / 2, viewport()->height() / 2));
}

void TSheetView::ZoomInAt(QPoint p)
{
    // The sheet point under the mouse is taken before the zoom changes, then centred afterwards;
    // each step multiplies or divides the zoom by 1.4.
    const TPoint s = ScreenToSheet(p);
    ApplyZoom(double(Extended(zoom_) * 1.4L));
    CentreOn(s);
}

void TSheetView::ZoomOutAt(QPoint p)
{
    const TPoint s = ScreenToSheet(p);
    ApplyZoom(double(Extended(zoom_) / 1.4L));
    CentreOn(s);
}

void TSheetView::WheelZoom(bool in, QPoint at)
{
    const TPoint s = ScreenToSheet(at);
    // Each wheel notch multiplies or divides the zoom by 1.1 and centres the point that was under
    // the mouse.
    ApplyZoom(double(in ? Extended(zoom_) * 1.1L : Extended(zoom_) / 1.1L));
    CentreOn(s);
    // The pointer follows the point it was over (where the window system allows).
    if (isVisible())
        QCursor::setPos(viewport()->mapToGlobal(SheetToScreen(s)));
}

void TSheetView::ZoomPage()
{
    const QSize vp = viewport()->size();
    // A zoom of 15 pixels per width gives Scale 240 per 254, so the whole sheet fills about 94
    // percent of the viewport's tighter side.
    ApplyZoom(std::min(double(vp.width()) * 15 / kSheetWidth, double(vp.height()) * 15 / kSheetHeight));
    SetScroll(0, 0);
    viewport()->update();
    emit ViewChanged();
}

void TSheetView::ZoomObjects(bool selectedOnly)
{
    if (!sheet_ || sheet_->Objects.empty())
        return;
    // With selectedOnly set, at least one selected object is needed; otherwise any object will do.
    bool any = false;
    for (auto& o : sheet_->Objects)
        any |= !selectedOnly || o->GetSelected();
    if (!any)
        return;
    const TRect b = sheet_->GetObjectsBounds(selectedOnly);
    const TRect r = normalised(SheetToScreen(b));
    const QSize vp = viewport()->size();
    // The new zoom makes the bounds fit the viewport less 30 pixels: a viewport 830 pixels wide
    // and bounds 400 pixels wide at zoom 1 give 2.0 across; the smaller of the two axes wins.
    const double zx = double(vp.width() - 30) / std::max(1, r.width()) * zoom_;
    const double zy = double(vp.height() - 30) / std::max(1, r.height()) * zoom_;
    ApplyZoom(std::min(zx, zy));
    CentreOn({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
}

void TSheetView::finishZoomRect(QPoint pos)
{
    if (band_.active) {
        const TRect band = band_.Rect();
        band_.active = false;
        updateOverlay();
        const TRect px = normalised(SheetToScreen(band));
        // A band under 5 pixels in either direction counts as a click and zooms in by one 1.4 step
        // at the release point.
        if (px.width() < 5 || px.height() < 5) {
            ZoomInAt(pos);
        } else {
            const QSize vp = viewport()->size();
            // Otherwise the zoom grows by how much smaller the band is than the viewport, on the
            // tighter axis, and the band's middle is centred.
            ApplyZoom(std::min(double(vp.width()) / px.width() * zoom_,
                               double(vp.height()) / px.height() * zoom_));
            CentreOn({(band.left + band.right) / 2, (band.top + band.bottom) / 2});
        }
    }
    viewport()->update();
    emit ViewChanged();
}

// ---- tool modes ----

uint8_t TSheetView::ToolMode() const
{
    // Without a sheet the view reports the select mode.
    return sheet_ ? sheet_->ToolMode : uint8_t(tmSelect);
}

bool TSheetView::IsDragging() const
{
    return sheet_ && dragging_;
}

void TSheetView::SetToolMode(uint8_t mode)
{
    // Values above tmText are ignored.
    if (!sheet_ || mode > tmText)
        return;
    // Ending with the left button keeps the placed objects, as a drop would.
    if (sheet_->ToolMode == tmPlace && dragging_)
        endDrag(Qt::LeftButton);   // what is being placed stays where it is
    // A wire in progress is dropped without adding its last piece.
    if (wireActive_) {
        wireActive_ = false;
        dragging_ = false;
        autoScrollOn_ = false;
    }
    band_.active = false;
    crosshairShown_ = false;
    sheet_->ToolMode = mode;
    updateCursor(lastMouse_);
    updateOverlay();
}

// Unlike SetToolMode it expects a sheet, ends no drag, and tells listeners through
// ToolModeChanged.
void TSheetView::setToolModeNotify(uint8_t mode)
{
    sheet_->ToolMode = mode;
    if (mode != tmWire)
        crosshairShown_ = false;
    updateCursor(lastMouse_);
    updateOverlay();
    emit ToolModeChanged(mode);
}

// ---- display ----

void TSheetView::SetGridVisible(bool v)
{
    gridVisible_ = v;
    viewport()->update();
}

void TSheetView::SetRunMode(bool v)
{
    runMode_ = v;
    // The run index is built afresh on the next paint, and the edit index, which run mode does not
    // keep up, is marked stale.
    runGrid_.Clear();
    editStale();
    viewport()->update();
}

void TSheetView::invalidateSheetRect(const TRect& r, int growPixels)
{
    QRect q = toQRect(SheetToScreen(r));
    // The rectangle is widened by growPixels on each side, for pen widths that reach past the
    // objects' bounds.
    viewport()->update(q.adjusted(-growPixels, -growPixels, growPixels, growPixels));
}

void TSheetView::ObjectsChanged()
{
    editStale();
    viewport()->update();
}

// Fills exposed_ with the indexes of the objects that may meet the area, in drawing order, or
// returns false when the index cannot be trusted and the paint must walk every object.
bool TSheetView::editCandidates(const TRect& area)
{
    const auto& objects = sheet_->Objects;
    // A stale index or a changed object count means the index no longer matches the objects.
    if (editStale_ || editOrder_.size() != objects.size())
        return false;
    editGrid_.Query(area, exposed_);
    if (!editChanged_.empty()) {
        // The address-to-position map is built only when a changed object first needs looking up,
        // and is kept until the next rebuild.
        if (editPlace_.empty()) {
            editPlace_.reserve(editOrder_.size());
            for (size_t i = 0; i < editOrder_.size(); ++i)
                editPlace_.emplace(AddressKey(editOrder_[i]), uint32_t(i));
        }
        // Changed objects are painted wherever they now are, because their new bounds may lie
        // outside what the grid recorded.
        for (const TBauteil* o : editChanged_) {
            const uint32_t* at = editPlace_.find(AddressKey(o));
            if (!at)
                return false;   // an object the index has not seen
            exposed_.push_back(*at);
        }
        // Sorting puts the candidates back in drawing order, and removing duplicates paints an
        // object found both by the grid and as changed only once.
        std::sort(exposed_.begin(), exposed_.end());
        exposed_.erase(std::unique(exposed_.begin(), exposed_.end()), exposed_.end());
    }
    // An object in another place than indexed: the order changed.
    for (uint32_t i : exposed_)
        if (objects[i].get() != editOrder_[i])
            return false;
    // Each candidate sits where the index saw it.
    return true;
}

void TSheetView::invalidateObject(TBauteil& o)
{
    // Records the object so the next paint includes it even if it moved. After kMaxEditChanged
    // objects the list stops growing and the index is marked stale, which makes the next paint
    // walk everything.
    if (!editStale_) {
        if (editChanged_.size() < kMaxEditChanged)
            editChanged_.push_back(&o);
        else
            editStale();
    }
    // Pens are a few units wide beyond the bounds.
    invalidateSheetRect(o.GetBounds(), 2 + Scale() * 8 / 254);
}

void TSheetView::LineStateRedraw()
{
    if (!sheet_)
        return;
    // The sheet's UpdateLineStates is given two callbacks that invalidate a segment or a
    // component, so only what it reports is repainted.
    sheet_->UpdateLineStates([this](TSegment& s) { invalidateObject(s); },
                             [this](TIOBauteil& c) { invalidateObject(c); });
}

void TSheetView::LiveStateRedraw()
{
    if (!sheet_)
        return;
    // What shows the same as last time is not painted again.
    for (TIOBauteil* c : sheet_->Plan.Components) {
        const uint64_t key = c->LiveStateKey();
        // kAlwaysRedraw forces a repaint every time; any other key repaints only when it differs
        // from the one stored when last shown.
        if (key == TIOBauteil::kAlwaysRedraw || key != c->ShownLiveKey) {
            c->ShownLiveKey = key;
            invalidateObject(*c);
        }
    }
}

// ---- painting ----

void TSheetView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const bool running = runMode_;
    // The whole damaged area is filled first, since the viewport is marked opaque and nothing else
    // clears it.
    painter.fillRect(e->rect(), TColorToQColor(running ? kRunBackground : kBackground));
    // A sheet being torn down is not painted.
    if (!sheet_ || sheet_->Destroying)
        return;
    {
        TCanvas canvas(&painter);
        SetMapping(canvas);
        const TRect clip = canvas.ClipRect();
        if (gridVisible_ && !running) {
            canvas.Pen.Width = 1;   // below a pixel: one pixel wide
            canvas.Pen.Style = psSolid;
            canvas.Pen.Color = kGridColour;
            // Halved grid, doubled at least once, until lines are over 9 pixels apart.
            int32_t step = kGrid / 2;
            do
                step *= 2;
            while (step < kSheetWidth &&
                   (canvas.LPtoDP(TPoint{step, 0}).x - canvas.LPtoDP(TPoint{0, 0}).x) <= 9);
            // The first line is the clip edge rounded down to a multiple of the step, so lines
            // stay on the grid whatever the clip, and never before 0 or past the sheet.
            const int32_t y0 = std::max(0, clip.top / step * step);
            const int32_t y1 = std::min(kSheetHeight, clip.bottom);
            const int32_t x0 = std::max(0, clip.left / step * step);
            const int32_t x1 = std::min(kSheetWidth, clip.right);
            for (int32_t y = y0; y <= y1; y += step) {
                canvas.MoveTo(std::max(0, clip.left), y);
                canvas.LineTo(std::min(kSheetWidth, clip.right + 1), y);
            }
            for (int32_t x = x0; x <= x1; x += step) {
                canvas.MoveTo(x, std::max(0, clip.top));
                canvas.LineTo(x, std::min(kSheetHeight, clip.bottom + 1));
            }
        }
        // Objects in drawing order, those that meet the clip area grown by a
        // pixel; of several areas asked for at once (live states), those
        // that meet one of them, not everything in the box around them.
        const TRect clipPx = canvas.LPtoDP(clip);
        const TRect grown{clipPx.left - 1, clipPx.top - 1, clipPx.right + 1, clipPx.bottom + 1};
        const QRegion& region = e->region();
        // Monochrome is copied from the sheet for the object's paint and reset afterwards. The
        // bounds test against the grown clip is cheap; the region test then drops objects lying
        // between several separate damaged areas.
        const auto paintObject = [&](TBauteil* o, const TRect& bounds) {
            o->Monochrome = sheet_->Monochrome;
            const TRect b = normalised(canvas.LPtoDP(bounds));
            if (intersects(b, grown) &&
                region.intersects(toQRect(TRect{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1})))
                o->Paint(canvas);
            o->Monochrome = false;
        };
        // The grown pixel area back in sheet units, for the index queries.
        const TRect area = canvas.DPtoLP(grown);
        if (running) {
            // Built on the first paint of a run; a changed object count
            // (a sheet rebuilt under a run) builds it again.
            if (!runGrid_.Built() || runGrid_.ObjectCount() != sheet_->Objects.size())
                runGrid_.Build(sheet_->Objects, kRunGridMargin);
            runGrid_.Query(area, exposed_);
        }
        if (running || editCandidates(area)) {
            // Candidates are painted in drawing order, so overlaps look as in a full walk.
            for (uint32_t i : exposed_)
                paintObject(sheet_->Objects[i].get(), sheet_->Objects[i]->GetBounds());
        } else {
            // Every object, and the index made from the bounds taken on the way.
            const size_t n = sheet_->Objects.size();
            editBounds_.resize(n);
            editOrder_.resize(n);
            for (size_t i = 0; i < n; ++i) {
                TBauteil* o = sheet_->Objects[i].get();
                editOrder_[i] = o;
                editBounds_[i] = o->GetBounds();
                paintObject(o, editBounds_[i]);
            }
            // A fresh index empties the changed list and the position map, which held positions
            // from the old order.
            editGrid_.Build(editBounds_, kEditGridMargin);
            editChanged_.clear();
            editPlace_.clear();
            editStale_ = false;
        }
        // Rubber-band lines while the first one is still straight.
        if (dragging_ && moved_ && !rubberBands_.empty() && rubberBands_.front().IsStraight()) {
            canvas.Pen.Style = psSolid;
            canvas.Pen.Color = kRubberLineColour;
            canvas.Pen.Width = 3;
            for (const TGummibandPoint& g : rubberBands_) {
                canvas.MoveTo(g.StartX, g.StartY);
                canvas.LineTo(g.EndX, g.EndY);
            }
        }
    }
    // Overlays in device pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The wire in progress runs from its anchor to the snapped end under the mouse.
    if (wireActive_) {
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.drawLine(SheetToScreen(anchorSheet_), SheetToScreen(wireEnd_));
    }
    if (band_.active) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const TRect r = normalised(SheetToScreen(band_.Rect()));
        // Drawn a pixel outside the band on each side.
        painter.drawRect(QRect(QPoint(r.left - 1, r.top - 1), QPoint(r.right + 1, r.bottom + 1)));
    }
    if (crosshairShown_) {
        // On the light sheet a silver line drawn with XOR comes out mid-grey.
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        const QPoint c = SheetToScreen(crosshair_);
        const QSize vp = viewport()->size();
        painter.drawLine(0, c.y(), vp.width(), c.y());
        painter.drawLine(c.x(), 0, c.x(), vp.height());
    }
}

// The pixel area each overlay covers, with margins for pen width; updateOverlay repaints it to
// draw or erase overlays.
QRegion TSheetView::overlayRegion() const
{
    QRegion r;
    if (!sheet_)
        return r;
    const QSize vp = viewport()->size();
    if (wireActive_) {
        const TRect t = normalised(TRect{anchorSheet_.x, anchorSheet_.y, wireEnd_.x, wireEnd_.y});
        // The wire's box is widened by 4 pixels for the 2-pixel pen.
        r += toQRect(SheetToScreen(t)).adjusted(-4, -4, 4, 4);
    }
    if (band_.active)
        r += toQRect(SheetToScreen(band_.Rect())).adjusted(-3, -3, 3, 3);
    if (crosshairShown_) {
        const QPoint c = SheetToScreen(crosshair_);
        // Each crosshair line gets a band 3 pixels wide across the whole viewport.
        r += QRect(0, c.y() - 1, vp.width(), 3);
        r += QRect(c.x() - 1, 0, 3, vp.height());
    }
    if (dragging_)
        for (const TGummibandPoint& g : rubberBands_) {
            const TRect t = normalised(TRect{g.StartX, g.StartY, g.EndX, g.EndY});
            // Rubber bands are widened by 4 sheet units and 2 more pixels, to cover their 3-wide
            // pen.
            r += toQRect(SheetToScreen({t.left - 4, t.top - 4, t.right + 4, t.bottom + 4})).adjusted(-2, -2, 2, 2);
        }
    return r;
}

void TSheetView::updateOverlay()
{
    const QRegion now = overlayRegion();
    // Repainting the old region together with the new one erases where an overlay was as well as
    // drawing where it is.
    viewport()->update(lastOverlay_ + now);
    lastOverlay_ = now;
}

void TSheetView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Page steps and ranges depend on the viewport size.
    updateScrollBars();
}

void TSheetView::scrollContentsBy(int, int)
{
    // Scrolling repaints the whole viewport rather than shifting pixels, so the recorded overlay
    // area is cleared as well.
    lastOverlay_ = QRegion();
    viewport()->update();
    emit ViewChanged();
}

TSegment* TSheetView::pinRootAt(QPoint pos) const
{
    // Measured in pixels, so that the reach does not shrink with the zoom and
    // the rounding of pixels to sheet units cannot move a press on the edge
    // into the body. Only the pin's side of the edge counts: a press just
    // inside the body is meant for the component. The first stub in the
    // sheet's order wins.
    constexpr int kReach = 4;
    // Only segments that report a pin root are considered.
    for (const auto& o : sheet_->Objects) {
        auto* s = dynamic_cast<TSegment*>(o.get());
        TPoint root;
        bool leftSide = false;
        if (!s || !s->PinRoot(root, leftSide))
            continue;
        const QPoint r = SheetToScreen(root);
        // For a left-side pin, a root at x = 100 and a press at 97 give out = 3, a hit; a press at
        // 101 gives -1, inside the body, no hit.
        const int out = leftSide ? r.x() - pos.x() : pos.x() - r.x();   // pixels off the body
        if (out >= 0 && out <= kReach && std::abs(pos.y() - r.y()) <= kReach)
            return s;
    }
    return nullptr;
}

void TSheetView::updateCursor(QPoint pos)
{
    if (!sheet_)
        return;
    // A pin root is checked before a wiring point, so a spot that is both shows the pin cursor.
    switch (sheet_->ToolMode) {
    case tmSelect:
        if (pinRootAt(pos))
            viewport()->setCursor(pinRootCursor());
        else if (sheet_->IsOverWiringPoint(ScreenToSheet(pos)))
            viewport()->setCursor(wiringPointCursor());
        else
            viewport()->unsetCursor();
        break;
    case tmWire:
        // A blank cursor, since the drawn crosshair marks the position in wire mode.
        viewport()->setCursor(Qt::BlankCursor);   // the crosshair stands in
        break;
    case tmPlace:
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    default:
        viewport()->unsetCursor();
    }
}

// ---- mouse ----

void TSheetView::mousePressEvent(QMouseEvent* e)
{
    // Whatever a click or a key does to the objects, the index looks again.
    editStale();
    if (!sheet_)
        return;
    setFocus(Qt::MouseFocusReason);
    // A press flagged by doubleClicked_ is consumed once and does nothing else.
    if (doubleClicked_) {
        doubleClicked_ = false;
        return;
    }
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    const Qt::MouseButton button = e->button();
    if (button == Qt::RightButton) {
        // A right press cancels a band being drawn.
        if (band_.active) {
            band_.active = false;
            updateOverlay();
        }
        // In select mode the right press selects what is under it, without starting a move, since
        // only the left button starts one.
        if (sheet_->ToolMode == tmSelect)
            selectPress(pos, e->modifiers(), button);
        else if (sheet_->ToolMode == tmText)
            setToolModeNotify(tmSelect);
    }
    const TPoint p = ScreenToSheet(pos);
    if (button == Qt::LeftButton) {
        // A left press on a wiring point switches to wire mode, so the switch below sends the same
        // press to wirePress and starts the wire there.
        if (sheet_->ToolMode == tmSelect && sheet_->IsOverWiringPoint(p))
            setToolModeNotify(tmWire);   // and the same click starts a wire
        // A left press beside a pin root flips the pin's inversion and lets its component know;
        // the press still goes on to selectPress.
        if (sheet_->ToolMode == tmSelect)
            if (TSegment* s = pinRootAt(pos))
                if (TBauteilPin* pin = s->Pin()) {
                    pin->Inverted = !pin->Inverted;
                    if (s->OwnerComponent)
                        s->OwnerComponent->PinInversionChanged();
                    viewport()->update();
                }
        switch (sheet_->ToolMode) {
        case tmZoom:
            // Zoom mode starts a band, finished on release by finishZoomRect.
            band_ = Band{true, false, false, p, p};
            updateOverlay();
            break;
        case tmSelect:
            selectPress(pos, e->modifiers(), button);
            break;
        case tmWire:
            wirePress(p, button);
            break;
        case tmText:
            placeTextLabel(p);
            break;
        default:
            break;
        }
    } else if (button == Qt::RightButton) {
        switch (sheet_->ToolMode) {
        case tmSelect:
            emit ContextMenuRequested(e->globalPosition().toPoint());
            break;
        case tmWire:
            wirePress(p, button);
            break;
        case tmPlace:
            // A right press while placing ends the drag with the right button, which deletes the
            // placed selection.
            if (dragging_)
                endDrag(button);
            break;
        case tmZoom:
            ZoomOutAt(pos);
            break;
        default:
            break;
        }
    }
}

void TSheetView::startMove(QPoint pos)
{
    // The anchor is kept in content coordinates (viewport plus scroll), so auto-scrolling during
    // the drag does not move it on the sheet.
    anchorPx_ = pos + QPoint(ScrollX(), ScrollY());
    dragging_ = true;
    rubberBands_ = sheet_->RubberBandPoints();
    autoScrollOn_ = true;
    autoScrollTimer_->start();
}

void TSheetView::selectPress(QPoint pos, Qt::KeyboardModifiers mods, Qt::MouseButton button)
{
    // The hit test is given the press in pixels together with the mapped canvas.
    const bool shift = mods & Qt::ShiftModifier;
    const TCanvas& c = mapped();
    bool hit = false;
    // Every object under the press is handled, not just the topmost.
    for (size_t i = 0; i < sheet_->Objects.size(); ++i) {
        TBauteil* o = sheet_->Objects[i].get();
        if (!o->HitTest(TPoint{pos.x(), pos.y()}, c))
            continue;
        hit = true;
        // With Shift held, each hit object flips its selection and no move starts.
        if (shift) {
            sheet_->SelectObject(o, !o->GetSelected());
            continue;
        }
        // A click on an unselected object selects it alone; on one already selected, the whole
        // selection stays so it moves as a group.
        if (!o->GetSelected()) {
            sheet_->SelectAll(false);
            sheet_->SelectObject(o, true);
        }
        if (button == Qt::LeftButton)
            startMove(pos);
    }
    // A left press on empty sheet starts a selection band, first clearing the selection unless
    // Shift is held.
    if (!hit && button == Qt::LeftButton) {
        if (!shift)
            sheet_->SelectAll(false);
        const TPoint p = ScreenToSheet(pos);
        band_ = Band{true, false, false, p, p};
        updateOverlay();
    }
}

void TSheetView::wirePress(TPoint p, Qt::MouseButton button)
{
    // With no wire in progress, right leaves wire mode and left starts a wire at the snapped
    // point, with auto-scroll on.
    if (!wireActive_) {
        if (button == Qt::RightButton) {
            crosshairShown_ = false;
            setToolModeNotify(tmSelect);
        } else if (button == Qt::LeftButton) {
            sheet_->SelectAll(false);
            dragging_ = true;
            wireActive_ = true;
            anchorSheet_ = SnapToGrid(p);
            wireEnd_ = anchorSheet_;
            autoScrollOn_ = true;
            autoScrollTimer_->start();
            updateOverlay();
        }
        return;
    }
    // Right ends the wire in progress without adding a piece.
    if (button == Qt::RightButton) {
        wireActive_ = false;
        dragging_ = false;
        autoScrollOn_ = false;
        autoScrollTimer_->stop();
        crosshairShown_ = false;
        updateOverlay();
    } else if (button == Qt::LeftButton) {
        // Left adds a straight piece to the snapped orthogonal end, and the next piece starts
        // where this one ends.
        const TPoint e = SnapToGrid(TPlatine::OrthogonalEnd(anchorSheet_, p));
        sheet_->AddWire(anchorSheet_, e);
        anchorSheet_ = e;
        wireEnd_ = e;
        updateOverlay();
    }
}

void TSheetView::placeTextLabel(TPoint p)
{
    auto label = MakeObject<TText>();
    const TPoint at = SnapToGrid(p);
    label->X = at.x;
    label->Y = at.y;
    // The sheet takes ownership of the label; the returned reference is used from here on.
    TBauteil& added = sheet_->AddObject(std::move(label));
    sheet_->SelectAll(false);
    sheet_->SelectObject(&added, true);
    invalidateObject(added);
    // The new label is selected alone and its properties opened at once, and then the mode returns
    // to select.
    added.EditProperties();
    setToolModeNotify(tmSelect);
}

void TSheetView::mouseMoveEvent(QMouseEvent* e)
{
    if (!sheet_)
        return;
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    const TPoint p = ScreenToSheet(pos);
    updateCursor(pos);
    if (band_.active) {
        // Modifiers are read on each move, so pressing or releasing Shift or Ctrl reshapes the
        // band at once.
        band_.square = e->modifiers() & Qt::ShiftModifier;
        band_.fromCentre = e->modifiers() & Qt::ControlModifier;
        band_.end = p;
        updateOverlay();
    }
    if (dragging_) {
        if (sheet_->ToolMode == tmSelect || sheet_->ToolMode == tmPlace) {
            moveSelectionTo(pos);
        } else if (sheet_->ToolMode == tmWire && wireActive_) {
            const TPoint end = SnapToGrid(TPlatine::OrthogonalEnd(anchorSheet_, p));
            // The overlay is repainted only when the snapped end changes.
            if (!(end == wireEnd_)) {
                wireEnd_ = end;
                updateOverlay();
            }
        }
    }
    if (sheet_->ToolMode == tmSelect) {
        ShowHintAt(pos);
    } else if (sheet_->ToolMode == tmWire) {
        const TPoint c = SnapToGrid(p);
        // Likewise, the crosshair moves only when its snapped position changes, to avoid needless
        // repaints.
        if (!crosshairShown_ || !(c == crosshair_)) {
            crosshairShown_ = true;
            crosshair_ = c;
            updateOverlay();
        }
    }
    // Runs on every move; autoScrollStep uses the direction only while auto-scroll is on.
    autoScrollCheck(pos);
}

// Lets a caller drive a drag with a viewport position; without a drag it does nothing.
void TSheetView::FollowMouse(QPoint viewportPos)
{
    if (!sheet_ || !dragging_)
        return;
    lastMouse_ = viewportPos;
    moveSelectionTo(viewportPos);
}

void TSheetView::Drop(Qt::MouseButton button)
{
    // Only a placing drag is ended here.
    if (sheet_ && dragging_ && sheet_->ToolMode == tmPlace) {
        endDrag(button);
        emit SelectionChanged();
    }
}

void TSheetView::moveSelectionTo(QPoint pos)
{
    const QPoint scroll(ScrollX(), ScrollY());
    // The anchor in content coordinates less the current scroll gives where it now shows; the
    // mouse's distance from it is snapped to the grid.
    const TPoint a = ScreenToSheet(anchorPx_ - scroll);
    const TPoint b = ScreenToSheet(pos);
    const TPoint d = SnapToGrid({b.x - a.x, b.y - a.y});
    const TRect r = sheet_->GetObjectsBounds(true);
    // A step that would take the selection's bounds past any sheet edge is refused as a whole.
    if (r.left + d.x < 0 || r.top + d.y < 0 || r.right + d.x > kSheetWidth || r.bottom + d.y > kSheetHeight)
        return;   // the selection stops at the border
    if (d.x == 0 && d.y == 0)
        return;
    moved_ = true;
    editStale();   // the selection moves without telling each object's change
    // Wires of the selection are detached on the first real step of each drag only; endDrag sets
    // firstMove_ again.
    if (firstMove_) {
        firstMove_ = false;
        sheet_->DetachSelectedWires();
    }
    // The old and new areas are repainted with 50 units of room on all sides.
    invalidateSheetRect({r.left - 50, r.top - 50, r.right + 50, r.bottom + 50}, 1);
    invalidateSheetRect({r.left + d.x - 50, r.top + d.y - 50, r.right + d.x + 50, r.bottom + d.y + 50}, 1);
    for (auto& o : sheet_->Objects)
        if (o->GetSelected())
            o->MoveBy(d.x, d.y);
    for (TGummibandPoint& g : rubberBands_)
        g.MoveBy(d.x, d.y);
    updateOverlay();
    // The anchor advances by the snapped step, not to the mouse, so what is left over counts
    // toward the next step: if kGrid were 10 and the mouse moved 14 units, objects move 10 and 4
    // units remain.
    const TPoint na = mapped().LPtoDP(TPoint{a.x + d.x, a.y + d.y});
    anchorPx_ = QPoint(na.x, na.y) + scroll;
}

void TSheetView::endDrag(Qt::MouseButton button)
{
    editStale();
    // Straight rubber bands become wire pieces after a real move, and the new pieces join the
    // selection.
    if (!rubberBands_.empty() && moved_) {
        for (const TGummibandPoint& g : rubberBands_)
            if (g.IsStraight()) {
                TSegment& w = sheet_->AddWirePiece({g.StartX, g.StartY}, {g.EndX, g.EndY});
                sheet_->SelectObject(&w, true);
            }
    }
    updateOverlay();
    rubberBands_.clear();
    // A left drop tidies the sheet around the selection; a right drop deletes what was dragged.
    if (button == Qt::LeftButton)
        sheet_->NormalizeAroundSelection();
    else if (button == Qt::RightButton)
        sheet_->DeleteSelected();
    moved_ = false;
    const bool placing = sheet_->ToolMode == tmPlace;
    // A placing drag returns the sheet to the mode it had before placing.
    if (placing) {
        sheet_->ToolMode = sheet_->PreviousToolMode;
        updateCursor(lastMouse_);
        emit ToolModeChanged(sheet_->ToolMode);
    }
    // Read before it is cleared below, for the check at the end.
    const bool fromPalette = sheet_->FromPalette;
    dragging_ = false;
    autoScrollOn_ = false;
    autoScrollTimer_->stop();
    sheet_->FromPalette = false;
    firstMove_ = true;
    viewport()->update();
    // A hardware object just dropped from the palette with the left button gets its editor opened.
    if (placing && fromPalette && button == Qt::LeftButton && !sheet_->Objects.empty() &&
        sheet_->Objects.back()->IsHardware())
        sheet_->EditSelection();
}

void TSheetView::pasteStarted(TRect bounds)
{
    // The anchor is the pasted objects' centre on screen, in content coordinates, as startMove
    // keeps it.
    const QPoint centre = SheetToScreen(TPoint{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
    anchorPx_ = centre + QPoint(ScrollX(), ScrollY());
    // A wire or a rectangle in progress ends: the click belongs to the placing.
    wireActive_ = false;
    crosshairShown_ = false;
    band_.active = false;
    updateOverlay();
    dragging_ = true;
    moved_ = false;
    firstMove_ = true;
    rubberBands_.clear();
    // Auto-scroll is off when the objects come from the palette.
    autoScrollOn_ = !sheet_->FromPalette;
    if (autoScrollOn_)
        autoScrollTimer_->start();
    updateCursor(lastMouse_);
    const QPoint mid(viewport()->width() / 2, viewport()->height() / 2);
    lastMouse_ = mid;
    // The cursor jumps to the viewport centre, which lastMouse_ also records.
    if (isVisible())
        QCursor::setPos(viewport()->mapToGlobal(mid));
    emit ToolModeChanged(tmPlace);
}

void TSheetView::mouseReleaseEvent(QMouseEvent* e)
{
    editStale();
    if (!sheet_)
        return;
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    if (e->button() == Qt::LeftButton) {
        if (sheet_->ToolMode == tmZoom) {
            finishZoomRect(pos);
        } else if (sheet_->ToolMode == tmSelect || sheet_->ToolMode == tmPlace) {
            if (band_.active) {
                const TRect band = band_.Rect();
                band_.active = false;
                updateOverlay();
                // The band adds every object whose bounds meet it; nothing already selected is
                // dropped.
                for (size_t i = 0; i < sheet_->Objects.size(); ++i) {
                    TBauteil* o = sheet_->Objects[i].get();
                    if (intersects(normalised(o->GetBounds()), band))
                        sheet_->SelectObject(o, true);
                }
            }
            if (dragging_)
                endDrag(Qt::LeftButton);
        }
    }
    // Sent after every release, whatever happened.
    emit SelectionChanged();
}

void TSheetView::mouseDoubleClickEvent(QMouseEvent* e)
{
    editStale();
    // A left double click in select mode on an editable selection opens its editor; any other
    // double click is handled as a press.
    if (sheet_ && sheet_->ToolMode == tmSelect && e->button() == Qt::LeftButton && sheet_->CanEditSelection()) {
        // The press that comes with the double click is not a new press.
        sheet_->EditSelection();
        return;
    }
    mousePressEvent(e);
}

void TSheetView::wheelEvent(QWheelEvent* e)
{
    // No zooming while a wire is drawn or objects are placed.
    if (!sheet_ || sheet_->ToolMode > tmSelect || e->angleDelta().y() == 0) {
        e->accept();
        return;
    }
    WheelZoom(e->angleDelta().y() > 0, e->position().toPoint());
    e->accept();
}

void TSheetView::keyPressEvent(QKeyEvent* e)
{
    editStale();
    // Delete removes the selection unless a drag is in progress; other keys go to the scroll area.
    if (sheet_ && e->key() == Qt::Key_Delete && !dragging_) {
        DeleteSelected();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// ---- auto-scroll ----

void TSheetView::autoScrollCheck(QPoint pos)
{
    // A 20-pixel band along each viewport edge. Later checks win, so vertical beats horizontal: in
    // the bottom-right corner the direction is asDown.
    const QRect r = viewport()->rect();
    uint8_t dir = asNone;
    if (pos.x() > r.right() - 20)
        dir = asRight;
    if (pos.x() < r.left() + 20)
        dir = asLeft;
    if (pos.y() > r.bottom() - 20)
        dir = asDown;
    if (pos.y() < r.top() + 20)
        dir = asUp;
    autoScrollDirection_ = dir;
}

void TSheetView::autoScrollStep()
{
    if (!sheet_ || !autoScrollOn_ || autoScrollDirection_ == asNone)
        return;
    // Pixels per 20 ms tick: zoom 1 gives 2, about 100 pixels a second; the scroll bars clamp at
    // the sheet's ends.
    const int step = int(RoundHalfEven(Extended(zoom_) * 2));
    switch (autoScrollDirection_) {
    case asUp: SetScroll(ScrollX(), ScrollY() - step); break;
    case asDown: SetScroll(ScrollX(), ScrollY() + step); break;
    case asLeft: SetScroll(ScrollX() - step, ScrollY()); break;
    case asRight: SetScroll(ScrollX() + step, ScrollY()); break;
    default: break;
    }
}

// ---- editing ----

void TSheetView::DeleteSelected()
{
    if (sheet_)
        sheet_->DeleteSelected();
}

void TSheetView::BringToFront()
{
    if (sheet_)
        sheet_->BringToFront();
}

void TSheetView::SendToBack()
{
    if (sheet_)
        sheet_->SendToBack();
}

// ---- services ----

void TSheetView::ShowHintAt(QPoint p)
{
    QString text;
    // The first object in sheet order under the pointer gives the hint; hints only show when the
    // program's ComponentHints setting is on.
    if (sheet_ && Program().ComponentHints) {
        const TCanvas& c = mapped();
        for (auto& o : sheet_->Objects)
            if (o->HitTest(TPoint{p.x(), p.y()}, c)) {
                text = QString::fromStdString(o->GetHintText());
                break;
            }
    }
    // The signal fires only when the text changes, including a change to empty.
    if (text != lastHint_) {
        lastHint_ = text;
        emit HintText(text);
    }
}

namespace {

// Paints the selected objects in their normal colours with the given
// mapping of sheet units to the painter.
void paintSelection(TPlatine& sheet, QPainter& painter, const TRect& bounds, int pixelsPer10Units)
{
    // The window origin is the bounds' top-left corner, so the selection starts at pixel (0, 0);
    // every 10 units become pixelsPer10Units pixels.
    TCanvas canvas(&painter);
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetWindowOrg(bounds.left, bounds.top);
    canvas.SetWindowExt(10, 10);
    canvas.SetViewportExt(pixelsPer10Units, pixelsPer10Units);
    canvas.SetViewportOrg(0, 0);
    for (auto& o : sheet.Objects) {
        if (!o->GetSelected())
            continue;
        // Each object is painted as unselected so the selection highlight does not show in the
        // picture, then its selection is restored.
        o->SetSelected(false);
        o->Paint(canvas);
        o->SetSelected(true);
    }
}

bool selectionBounds(TPlatine& sheet, TRect& b)
{
    // False with no selection or with bounds of zero width or height.
    if (!sheet.HasSelection())
        return false;
    b = normalised(sheet.GetObjectsBounds(true));
    return b.width() > 0 && b.height() > 0;
}

} // namespace

QImage TSheetView::SelectionImage(TPlatine& sheet)
{
    TRect b;
    if (!selectionBounds(sheet, b))
        return {};
    // Two pixels per unit at 254 dpi: a unit is 0.2 mm; large selections
    // come out coarser rather than as an image too big to handle.
    int per10 = 20;
    // Halves the resolution while the longer side would exceed 8000 pixels: a selection 5000 units
    // wide gives 10000 pixels at 20, so 10 is used and the image is 5000 pixels wide.
    while (per10 > 1 && int64_t(std::max(b.width(), b.height())) * per10 / 10 > 8000)
        per10 /= 2;
    // One extra pixel on each axis so lines on the right and bottom edges fit.
    QImage img(int(int64_t(b.width()) * per10 / 10) + 1, int(int64_t(b.height()) * per10 / 10) + 1,
               QImage::Format_ARGB32);
    img.fill(Qt::white);
    // 2 pixels per unit over 0.0002 m per unit gives 10000 dots per metre.
    const int dpm = int(std::lround(per10 / 10.0 / 0.0002));   // dots per metre
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter p(&img);
    paintSelection(sheet, p, b, per10);
    return img;
}

QByteArray TSheetView::SelectionSvg(TPlatine& sheet)
{
    TRect b;
    if (!selectionBounds(sheet, b))
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    // One unit per SVG pixel at 127 dpi: 0.2 mm.
    gen.setResolution(127);
    gen.setSize(QSize(b.width(), b.height()));
    gen.setViewBox(QRect(0, 0, b.width(), b.height()));
    {
        // The painter ends with this block, which finishes the SVG in the buffer before it is
        // returned.
        QPainter p(&gen);
        paintSelection(sheet, p, b, 10);
    }
    return out;
}

void TSheetView::CopySelectionPicture(TPlatine& sheet)
{
    // An empty selection yields a null image, and the clipboard is left alone.
    const QImage img = SelectionImage(sheet);
    if (img.isNull())
        return;
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    mime->setImageData(img);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    // The picture is offered three ways: as image data, as PNG bytes and as SVG.
    mime->setData("image/png", png);
    mime->setData("image/svg+xml", SelectionSvg(sheet));
    QApplication::clipboard()->setMimeData(mime);
}

} // namespace vk
