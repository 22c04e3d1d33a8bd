/*
 * LED elements of a front panel. A shared painter draws one of seven shapes with the canvas's pen
 * and brush, and TPLED picks the brush colour from its on state, its two-colour status or its RGB
 * value. State setters count each request in RepaintRequests and call ShowChange. The mouse
 * handlers keep LeftDown, RightDown and MouseInside current and hold the mouse while it is over
 * the LED or a button is down. The record adds colours, shape, text and font to the base element,
 * read according to the record version. Two helpers convert the font for the Qt dialog and back.
 */
#include "panel/controls/FP_PanelLED.h"

#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QFont>
#include <QMouseEvent>

namespace vk {

void DrawLedShape(TCanvas& canvas, const TRect& r, int shape, const TFont& font, const std::string& text)
{
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Midpoints of the rectangle, used as triangle tips and base centres: shape 2 points up, 3
    // down, 4 left and 5 right.
    const int32_t mx = L + (R - L) / 2;
    const int32_t my = T + (B - T) / 2;
    switch (shape) {
    case 0: canvas.Ellipse(L, T, R, B); break;
    case 1: canvas.Rectangle(L, T, R, B); break;
    case 2: {
        const TPoint p[3] = {{L, B - 1}, {mx, T}, {R, B - 1}};
        canvas.Polygon(p);
        break;
    }
    case 3: {
        const TPoint p[3] = {{L, T}, {mx, B}, {R, T}};
        canvas.Polygon(p);
        break;
    }
    case 4: {
        const TPoint p[3] = {{R - 1, T}, {L, my}, {R - 1, B}};
        canvas.Polygon(p);
        break;
    }
    case 5: {
        const TPoint p[3] = {{L, T}, {R, my}, {L, B}};
        canvas.Polygon(p);
        break;
    }
    default: break;   // 6: the text alone glows
    }
    if (text.empty())
        return;
    canvas.Font = font;
    // Glowing text takes as its font colour the LED colour that Paint has put in the brush.
    if (shape == 6)
        canvas.Font.Color = canvas.Brush.Color;
    // The clear brush keeps the text from painting a box over the shape; the solid brush is
    // restored afterwards for later drawing.
    canvas.Brush.Style = bsClear;
    const int32_t tw = canvas.TextWidth(text);
    const int32_t th = canvas.TextHeight(text);
    // Centred: for a 16×16 rectangle at 0,0 and a text 10 wide and 8 high, drawing starts at 3,4.
    canvas.TextOut(L + (R - L - tw) / 2, T + (B - T - th) / 2, text);
    canvas.Brush.Style = bsSolid;
}

QFont LedFontToQFont(const TFont& f)
{
    QFont q(QString::fromStdString(TCanvas::MapFontName(f.Name)));
    // A negative height is a pixel height turned into points at 96 per inch, so -16 gives 12 pt,
    // never below 1. A positive height is a Qt pixel size, and 0 keeps Qt's default size.
    if (f.Height < 0)
        q.setPointSize(std::max(1, int(RoundHalfEven(Extended(-f.Height) * 72 / 96))));
    else if (f.Height > 0)
        q.setPixelSize(f.Height);
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    return q;
}

void QFontToLedFont(const QFont& q, TFont& f)
{
    // Keep the stored family name while the dialog shows its substitute.
    const std::string family = q.family().toStdString();
    if (family != TCanvas::MapFontName(f.Name))
        f.Name = family;
    // Points go back as a negative pixel height, 12 pt giving -16; a pixel-sized font stores its
    // negated pixel size.
    if (q.pointSize() > 0)
        f.Height = int(-RoundHalfEven(Extended(q.pointSize()) * 96 / 72));
    else if (q.pixelSize() > 0)
        f.Height = -q.pixelSize();
    f.Style = uint8_t((q.bold() ? fsBold : 0) | (q.italic() ? fsItalic : 0) |
                      (q.underline() ? fsUnderline : 0) | (q.strikeOut() ? fsStrikeOut : 0));
}

// ---- TPLED ----

TPLED::TPLED(QWidget* parent)
    : TFP_Element(parent)
{
    // A new LED is 16×16, takes the panel colour and has a transparent background.
    resize(16, 16);
    BorderWidth = 1;
    Color = PanelGlobals().PanelColor;
    SetHint("LED");
    SetBisteTransparent(true);
}

TDuoLED::TDuoLED(QWidget* parent)
    : TPLED(parent)
{
    IsDuo = true;
    HelpContextNo = 18010;
    SetHint("Duo-LED");
}

TRGBLED::TRGBLED(QWidget* parent)
    : TPLED(parent)
{
    IsRgb = true;
    HelpContextNo = 18012;
    SetHint("RGB-LED");
}

void TPLED::Repaint()
{
    ++RepaintRequests;
    ShowChange();
}

void TPLED::SetEingeschaltet(bool on)
{
    // Setting the same state does nothing, so no repaint is counted.
    if (on == Eingeschaltet)
        return;
    Eingeschaltet = on;
    Repaint();
}

void TPLED::SetDuoLEDStatus(uint8_t status)
{
    // Status 0 is off and also clears Eingeschaltet. Unlike the other setters, this one repaints
    // even when nothing changed.
    if (status > 3)
        status = 0;
    DuoLEDStatus = status;
    Eingeschaltet = status != 0;
    Repaint();
}

void TPLED::SetRGBFarbe(TColor c)
{
    if (c == RGBFarbe)
        return;
    RGBFarbe = c;
    Repaint();
}

TColor TPLED::CurrentColor() const
{
    // An RGB LED shows RGBFarbe whatever Eingeschaltet says. Other LEDs show 0x808080 when off,
    // and a single LED keeps DuoLEDStatus 1 and so lights ColorLed1.
    if (IsRgb)
        return RGBFarbe;
    if (!Eingeschaltet)
        return 0x808080;
    switch (DuoLEDStatus) {
    case 1: return ColorLed1;
    case 2: return ColorLed2;
    case 3: return ColorBoth;
    default: return 0x808080;
    }
}

void TPLED::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t fw = FrameWidth();
    // The shape fills the client area inside the frame.
    const TRect r{fw, fw, width() - fw, height() - fw};
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = CurrentColor();
    DrawLedShape(canvas, r, Shape, LedFont, Text);
}

// ---- sensors ----

void TPLED::Capture(bool on)
{
    // A hidden widget cannot hold the mouse; the flags still follow.
    if (!isVisible())
        return;
    if (on)
        grabMouse();
    else
        releaseMouse();
}

void TPLED::SensorMouseDown(Qt::MouseButton b)
{
    Capture(true);
    // Capture comes before the flags, so every press starts holding the mouse.
    if (b == Qt::LeftButton)
        LeftDown = true;
    else if (b == Qt::RightButton)
        RightDown = true;
}

void TPLED::SensorMouseUp(Qt::MouseButton b)
{
    // The capture stays until the mouse leaves the LED.
    if (b == Qt::LeftButton)
        LeftDown = false;
    else if (b == Qt::RightButton)
        RightDown = false;
}

void TPLED::SensorMouseMove(int x, int y)
{
    // Only positions beyond width or height count as outside, so x equal to width is still inside.
    // The grab is released only when no button is held, so a drag that leaves the LED keeps being
    // reported.
    if (x < 0 || y < 0 || x > width() || y > height()) {
        MouseInside = false;
        if (!LeftDown && !RightDown)
            Capture(false);
    } else {
        Capture(true);
        MouseInside = true;
    }
}

void TPLED::mousePressEvent(QMouseEvent* e)
{
    TFP_Element::mousePressEvent(e);
    SensorMouseDown(e->button());
}

void TPLED::mouseReleaseEvent(QMouseEvent* e)
{
    TFP_Element::mouseReleaseEvent(e);
    SensorMouseUp(e->button());
}

void TPLED::mouseMoveEvent(QMouseEvent* e)
{
    TFP_Element::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    SensorMouseMove(p.x(), p.y());
}

// ---- record ----

void TPLED::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw32(w, ColorLed1);
    WriteRaw32(w, Color);
    WriteRaw8(w, Shape);
    // A zero where old records kept the LED size; ReadData uses that word to size LEDs from old
    // records.
    WriteRaw16(w, 0);   // the size of old files
    WriteRaw32(w, ColorLed2);
    WriteRaw32(w, ColorBoth);
    w.WriteString(Text);
    w.WriteString(LedFont.Name);
    w.WriteInteger(LedFont.Height);
    w.WriteBoolean(LedFont.Style & fsBold);
    w.WriteBoolean(LedFont.Style & fsItalic);
    w.WriteBoolean(LedFont.Style & fsUnderline);
    w.WriteBoolean(LedFont.Style & fsStrikeOut);
    w.WriteInteger(int32_t(LedFont.Color));
}

void TPLED::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    ColorLed1 = ReadRaw32(r);
    const uint32_t colour = ReadRaw32(r);
    // A colour with the top bit set, which reads as negative, leaves the current Color.
    if (int32_t(colour) >= 0)
        Color = colour;
    Shape = ReadRaw8(r);
    const int32_t size = ReadRaw16(r);
    // Version 3 added the two extra colours and version 40 the text and font; older records end
    // after the size word.
    if (version >= 3) {
        ColorLed2 = ReadRaw32(r);
        ColorBoth = ReadRaw32(r);
    }
    if (version >= 40) {
        Text = r.ReadString();
        LedFont.Name = r.ReadString();
        LedFont.Height = r.ReadInteger();
        uint8_t style = 0;
        if (r.ReadBoolean())
            style |= fsBold;
        if (r.ReadBoolean())
            style |= fsItalic;
        if (r.ReadBoolean())
            style |= fsUnderline;
        if (r.ReadBoolean())
            style |= fsStrikeOut;
        LedFont.Style = style;
        LedFont.Color = TColor(r.ReadInteger());
    } else {
        // Old files kept one size; the position stays.
        const int32_t s = std::max(size, 0);
        switch (Shape) {
        case 0: resize(s, s); break;
        case 1: resize(s, s / 2); break;
        case 2:
            resize(s / 2, s);
            Shape = 1;
            break;
        default: break;
        }
    }
    update();
}

// ---- dialog ----

int TPLED::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, HelpContextNo);
    TPropScrollbox& box = *dlg.PropScrollbox;
    if (IsDuo) {
        box.AddColor(Translate("Farbe") + " [LED1]", ColorLed1);
        box.AddColor(Translate("Farbe") + " [LED2]", ColorLed2);
        box.AddColor(Translate("Farbe") + " [LED1 + LED2]", ColorBoth);
    } else {
        box.AddColor(Translate("Farbe"), ColorLed1);
    }
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    int shape = Shape;
    // The seven entries follow the shape numbers DrawLedShape knows, so the combo index equals
    // Shape.
    box.AddCombo(Translate("Stil"), shape,
                 {Translate("Rund"), Translate("Eckig"), Translate("Dreieck oben"), Translate("Dreieck unten"),
                  Translate("Dreieck links"), Translate("Dreieck rechts"), Translate("Leuchttext")},
                 190);
    box.AddCaption(Translate("Text"));
    box.AddEdit(Translate("Text"), Text, 0, 190);
    // The dialog edits a QFont copy; QFontToLedFont writes it back after result 1.
    QFont font = LedFontToQFont(LedFont);
    box.AddFontName(Translate("Schriftart"), font);
    box.AddFontStyle(Translate("Stil"), font);
    TColor fontColour = LedFont.Color;
    box.AddColor(Translate("Farbe"), fontColour);
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        // Shape, font and hint change only on result 1, and an index outside 0..6 keeps the old
        // shape.
        if (shape >= 0 && shape <= 6)
            Shape = uint8_t(shape);
        QFontToLedFont(font, LedFont);
        LedFont.Color = fontColour;
        SetHint(hint);
    }
    update();
    return result;
}

} // namespace vk
