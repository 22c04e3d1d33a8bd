#pragma once
// A drawing surface with the habits of the Windows canvas, over a QPainter,
// so that drawing code reads as it was designed: logical units mapped to the
// device by a mapping mode, a pen for outlines and lines, a brush for fills,
// a font with a height in logical units, right and bottom edges excluded,
// lines without their last pixel, text anchored at its top-left corner.
//
// Coordinates are mapped to device pixels (the painter's coordinates when
// the canvas was made) and rounded before drawing, as the Windows canvas
// does, so a rectangle's edges land on whole pixels at every zoom. For
// drawing straight through the painter, LogicalTransform() gives the
// mapping as a QTransform.
//
// The canvas owns nothing: it saves the painter's state when made and
// restores it when destroyed.
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QPainter;
class QColor;
class QFont;
class QImage;
class QTransform;

namespace vk {

// Windows colours 0x00BBGGRR; a high byte of 0xFF names a system colour
// (0xFF000000 + index), 0x1FFFFFFF is "none".
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clBtnFace = clSystemColor | 15, clWindow = clSystemColor | 5,
                 clWindowText = clSystemColor | 8, clBtnShadow = clSystemColor | 16,
                 clBtnHighlight = clSystemColor | 20, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clGrayText = clSystemColor | 17,
                 clBtnText = clSystemColor | 18, clInfoBk = clSystemColor | 24,
                 clInfoText = clSystemColor | 23;
constexpr TColor clNone = 0x1FFFFFFF;

// A system colour becomes the classic Windows value of its index; other
// colours lose their high byte.
TColor ColorToRGB(TColor c);
QColor TColorToQColor(TColor c);
TColor QColorToTColor(const QColor& c);

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
// Bits of TFont::Style.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

enum TMapMode : uint8_t { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

struct TPen {
    TColor Color = clBlack;
    // In logical units; 0 and anything below one device pixel draw one pixel.
    int Width = 1;
    // Broken styles draw solid when wider than one pixel, as on Windows.
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TFont {
    std::string Name = "MS Sans Serif";
    // Logical units: negative is the character (em) height, positive the cell
    // height (ascent + descent), 0 the default.
    int Height = -11;
    uint8_t Style = 0;          // TFontStyle bits
    TColor Color = clBlack;
    int Orientation = 0;        // escapement, tenths of a degree counterclockwise

    // Points at 96 pixels per inch, linked to Height.
    int Size() const;
    void SetSize(int points);
};

class TCanvas {
public:
    // painter may be null: then nothing is drawn, and text is measured as
    // on a plain 96-dpi device.
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter* Painter() const { return painter_; }

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // ---- mapping ----
    void SetMapMode(TMapMode mode);
    TMapMode GetMapMode() const { return mode_; }
    void SetWindowOrg(int x, int y);
    void SetWindowExt(int x, int y);     // ignored in MM_TEXT and for 0
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int x, int y);   // ignored in MM_TEXT and for 0
    TPoint GetWindowOrg() const { return winOrg_; }
    TPoint GetWindowExt() const { return winExt_; }
    TPoint GetViewportOrg() const { return vpOrg_; }
    // In MM_ISOTROPIC as adjusted so that both axes have the same scale.
    TPoint GetViewportExt() const;
    TPoint LPtoDP(TPoint p) const;
    TPoint DPtoLP(TPoint p) const;
    TRect LPtoDP(const TRect& r) const;
    TRect DPtoLP(const TRect& r) const;
    // Logical -> painter coordinates, for drawing through the painter directly.
    QTransform LogicalTransform() const;
    // Device pixels per logical unit (signed).
    double ScaleX() const;
    double ScaleY() const;

    // ---- clipping (logical units) ----
    // The visible area: the painter's clip, else the whole device.
    TRect ClipRect() const;
    void IntersectClipRect(const TRect& r);

    // ---- lines ----
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    // From the pen position to (x, y), without the end point.
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    // Lines through the points; the last point is not drawn. The pen position is unchanged.
    void Polyline(std::span<const TPoint> points);
    // Counterclockwise from the ray through (x3,y3) to the ray through (x4,y4)
    // on the ellipse in (x1,y1,x2,y2); equal rays give the whole ellipse.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // ---- shapes: outline with the pen, inside with the brush ----
    // Right and bottom edges are outside.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
    // Closed; filled with the alternate (even-odd) rule.
    void Polygon(std::span<const TPoint> points);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // The brush only, right and bottom excluded; nothing with a clear brush.
    void FillRect(const TRect& r);
    // A border one logical unit wide in the brush colour.
    void FrameRect(const TRect& r);
    void SetPixel(int x, int y, TColor c);
    // The pixel's colour when the painter draws on an image; clNone otherwise.
    TColor GetPixel(int x, int y) const;

    // ---- pictures ----
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& r, const QImage& image);

    // ---- text ----
    // (x, y) is the top-left corner of the text cell, turned with the font's
    // orientation. With a clear brush only the glyphs are drawn, else the
    // cell is filled with the brush colour first. Moves the pen position to
    // the end of the text.
    void TextOut(int x, int y, const std::string& text);
    // TextOut clipped to r (filled first unless the brush is clear).
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // Width and cell height of the text in logical units, along the text's own direction.
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    TPoint TextExtent(const std::string& text) const;

    // The family the font name is drawn with ("ARIAL" -> "Liberation Sans").
    static std::string MapFontName(const std::string& name);

private:
    struct Impl;
    void applyPen() const;
    void applyBrush() const;
    bool penVisible() const { return Pen.Style != psClear; }
    bool brushVisible() const { return Brush.Style != bsClear; }
    int devicePenWidth() const;
    const QFont& deviceFont() const;
    void arcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void drawText(int x, int y, const std::string& text, bool fill);

    QPainter* painter_;
    TMapMode mode_ = MM_TEXT;
    TPoint winOrg_{0, 0}, winExt_{1, 1}, vpOrg_{0, 0}, vpExt_{1, 1};
    TPoint penPos_{0, 0};
    std::unique_ptr<Impl> d_;
};

} // namespace vk
