#pragma once
// The editor view of one circuit sheet: maps sheet units to pixels with zoom
// and scrolling, paints the grid and the objects, and turns mouse and key
// input into the editing operations of the sheet model (select, move with
// rubber-band lines, draw wires, place pasted objects, zoom). Transient
// feedback (selection rectangle, wire being drawn, crosshair, rubber-band
// lines) is painted as an overlay over the sheet.
//
// The view takes the sheet's OnInvalidate, OnRepaint, OnPasteStarted and
// OnSelectionChanged while it shows the sheet; owners listen to its signals
// instead.
#include "core/FlatMap.h"
#include "core/ui/ObjectGrid.h"
#include "platform/Types.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QTimer;
class QImage;
class QByteArray;

namespace vk {

class TBauteil;
class TCanvas;
class TPlatine;
class TSegment;
class TSheetUi;
struct TGummibandPoint;

class TSheetView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Tool modes (the sheet's ToolMode).
    enum : uint8_t { tmZoom = 0, tmSelect = 1, tmWire = 2, tmPlace = 3, tmText = 4 };
    // Auto-scroll directions.
    enum : uint8_t { asNone = 0, asUp = 1, asDown = 2, asLeft = 3, asRight = 4 };

    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 20.0;
    static constexpr int32_t kSheetWidth = 20000;
    static constexpr int32_t kSheetHeight = 20000;

    explicit TSheetView(TPlatine* sheet, QWidget* parent = nullptr);
    ~TSheetView() override;

    // ---- the sheet shown ----
    TPlatine* Sheet() const { return sheet_; }
    // Shows another sheet (or none). A sheet shown before gets back its zoom
    // and scroll position; a new one keeps the current ones. Call with
    // nullptr (or another sheet) before the shown sheet is destroyed.
    void SetSheet(TPlatine* sheet);
    // Drops what is remembered of a sheet that is about to be destroyed.
    void ForgetSheet(const TPlatine* sheet) { remembered_.erase(sheet); }
    // Objects of the sheet changed outside the view and the sheet: the view
    // looks at all of them again and repaints.
    void ObjectsChanged();

    // ---- mapping ----
    double Zoom() const { return zoom_; }
    // Zoom within 0.5..20 (0.5 for not-a-number); the sheet's pixel size follows.
    void ApplyZoom(double z);
    // Pixels per 254 sheet units: Zoom x 16 to the nearest integer.
    int Scale() const;
    // The whole sheet's width (and height) in pixels at the current zoom.
    int SheetPixels() const;
    int ScrollX() const;
    int ScrollY() const;
    void SetScroll(int x, int y);
    // Viewport pixels <-> sheet units.
    TPoint ScreenToSheet(QPoint p) const;
    QPoint SheetToScreen(TPoint p) const;
    TRect SheetToScreen(const TRect& r) const;
    TPoint SnapToGrid(TPoint p) const;
    // Sets the sheet mapping on a canvas that paints the viewport.
    void SetMapping(TCanvas& canvas) const;

    // ---- zoom commands ----
    void ZoomPage();
    void ZoomObjects(bool selectedOnly);
    void ZoomInAt(QPoint p);
    void ZoomOutAt(QPoint p);
    // Zoom by 1.1 keeping the sheet point under `at` (viewport pixels) in view.
    void WheelZoom(bool in, QPoint at);
    // Zoom x factor, then the sheet point comes to the centre (zoom buttons).
    void ZoomBy(double factor, TPoint sheetCentre);
    // Scrolls so that the sheet point comes to the centre of the viewport.
    void CentreOn(TPoint sheetPoint);
    // The sheet point at the centre of the viewport.
    TPoint VisibleCentre() const;

    // ---- tool modes and editing ----
    uint8_t ToolMode() const;
    // Set by the owner's tool buttons; ends a wire or a rubber band in progress.
    void SetToolMode(uint8_t mode);
    bool IsDragging() const;
    // Placing from elsewhere (the palette holds the mouse while a part is
    // dragged out of it): the pasted objects follow this viewport point, and
    // the button drops them (left) or discards them (right).
    void FollowMouse(QPoint viewportPos);
    void Drop(Qt::MouseButton button);
    void DeleteSelected();
    void BringToFront();
    void SendToBack();

    // ---- display ----
    bool GridVisible() const { return gridVisible_; }
    void SetGridVisible(bool v);
    // A run is shown: tinted background and no grid.
    bool RunMode() const { return runMode_; }
    void SetRunMode(bool v);
    // Redraws during a run: changed wire pieces and pin stubs, live states.
    void LineStateRedraw();
    void LiveStateRedraw();

    // ---- services ----
    // Emits HintText with the hint of the first object under p (viewport
    // pixels), or an empty text when none is hit or hints are off.
    void ShowHintAt(QPoint p);
    // Pictures of the selected objects in their normal colours, one sheet
    // unit being 0.2 mm; PNG and SVG on the system clipboard.
    static QImage SelectionImage(TPlatine& sheet);
    static QByteArray SelectionSvg(TPlatine& sheet);
    static void CopySelectionPicture(TPlatine& sheet);
    // The editor's side of the sheet (core/SheetUi.h): progress window,
    // clipboard picture and the run's redraws of the views showing a sheet.
    // The program installs it.
    static TSheetUi& Ui();

    // Rubber band of the selection or zoom tool, for tests and the owner.
    bool RubberBandActive() const { return band_.active; }
    // The lines that keep wires attached while the selection is dragged.
    const std::vector<TGummibandPoint>& RubberBands() const { return rubberBands_; }

signals:
    void SelectionChanged();
    void ToolModeChanged(int mode);
    // The hint of the component under the mouse; empty hides it.
    void HintText(const QString& text);
    // A right click in select mode (global position).
    void ContextMenuRequested(const QPoint& globalPos);
    // Zoom or scroll position changed.
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Band {
        bool active = false;
        bool square = false, fromCentre = false;
        TPoint start, end;   // sheet units
        TRect Rect() const;
    };

    void attach();
    void detach();
    void updateScrollBars();
    void setToolModeNotify(uint8_t mode);
    void invalidateSheetRect(const TRect& r, int growPixels);
    void invalidateObject(TBauteil& o);
    void updateOverlay();
    void updateCursor(QPoint pos);   // viewport pixels
    // The pin stub whose root lies under the viewport point, or nullptr.
    TSegment* pinRootAt(QPoint pos) const;
    // A canvas without a device carrying the sheet mapping, for hit tests
    // and conversions.
    const TCanvas& mapped() const;
    QRegion overlayRegion() const;

    void selectPress(QPoint pos, Qt::KeyboardModifiers mods, Qt::MouseButton button);
    void wirePress(TPoint p, Qt::MouseButton button);
    void moveSelectionTo(QPoint pos);
    void endDrag(Qt::MouseButton button);
    void finishZoomRect(QPoint pos);
    void placeTextLabel(TPoint p);
    void pasteStarted(TRect bounds);
    void autoScrollCheck(QPoint pos);
    void autoScrollStep();
    void startMove(QPoint pos);

    TPlatine* sheet_ = nullptr;
    double zoom_ = 5.0;
    bool gridVisible_ = true;
    bool runMode_ = false;
    // During a run nothing moves: paints look up what meets the exposed area
    // instead of walking every object.
    TObjectGrid runGrid_;
    std::vector<uint32_t> exposed_;
    // While editing, paints of an unchanged sheet (scrolling, zooming, the
    // mouse's overlays) look up what meets the exposed area as well. Whatever
    // may move objects without telling marks the index stale; the objects the
    // sheet reports changed are drawn from their bounds of now besides.
    void editStale() { editStale_ = true; }
    // The places of the objects that may meet area (sheet units), in drawing
    // order, into exposed_; false when the index cannot tell.
    bool editCandidates(const TRect& area);
    TObjectGrid editGrid_;
    bool editStale_ = true;
    std::vector<const TBauteil*> editOrder_;   // the objects as indexed
    std::vector<TRect> editBounds_;
    std::vector<const TBauteil*> editChanged_;
    TFlatMap<uint32_t> editPlace_;   // object address -> place, made when first asked
    bool doubleClicked_ = false;
    bool moved_ = false;
    bool firstMove_ = true;
    bool autoScrollOn_ = false;
    uint8_t autoScrollDirection_ = asNone;
    QPoint anchorPx_;           // start of a move, in sheet pixels (viewport + scroll)
    QPoint lastMouse_;
    QString lastHint_;
    QRegion lastOverlay_;
    std::unique_ptr<TCanvas> mapCanvas_;
    struct Place {
        double zoom;
        int scrollX, scrollY;
    };
    std::unordered_map<const TPlatine*, Place> remembered_;
    TPoint anchorSheet_;        // start of the wire piece being drawn
    TPoint wireEnd_;
    bool wireActive_ = false;
    bool crosshairShown_ = false;
    TPoint crosshair_;
    bool rubberLinesShown_ = false;
    bool dragging_ = false;
    std::vector<TGummibandPoint> rubberBands_;
    Band band_;
    QTimer* autoScrollTimer_ = nullptr;
};

} // namespace vk
