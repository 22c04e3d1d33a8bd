/*
 * Provides a numeric display that formats a value, optionally with an automatic SI prefix, and
 * draws it digit by digit in fixed-width cells so changing digits do not shift. UpdateDisplay
 * compares the new text with the last text and invalidates only the cells that changed, or the
 * whole interior when the length changes. TLEDDisplay turns off the element's own text drawing and
 * instead feeds a composed caption to a TSevenSegmentLabel child, which draws each character as
 * seven rectangles. TTDisplay is the same element in text mode. Streaming writes a fixed field
 * sequence; ReadData mirrors it and reads the format and alignment only for version 40 and later.
 */
#include "panel/controls/FP_NumDisplay.h"

#include "panel/base/ElementRepaints.h"
#include "core/ui/Default_Dlg.h"
#include "core/Gradient_Fill.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vk {

// ---- seven-segment label ----

TSevenSegmentLabel::TSevenSegmentLabel(QWidget* parent)
    : QWidget(parent)
{
    // The label keeps receiving mouse events so double-clicks reach OnDblClick.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TSevenSegmentLabel::SetCaption(const std::string& text)
{
    // Both setters skip the repaint when nothing changed; a caption is set on every LED paint.
    if (text == caption_)
        return;
    caption_ = text;
    RepaintPart(*this);
}

void TSevenSegmentLabel::SetActiveColor(TColor c)
{
    if (c == active_)
        return;
    active_ = c;
    RepaintPart(*this);
}

uint8_t TSevenSegmentLabel::Segments(char c)
{
    // Bits: a top, b top right, c bottom right, d bottom, e bottom left,
    // f top left, g middle.
    switch (c) {
    // Bit i of the result lights seg[i] in paintEvent's a–g order. Characters with no entry,
    // including space, return 0, so every segment shows in the inactive colour.
    case '0': case 'O': return 0x3F;
    case '1': return 0x06;
    case '2': return 0x5B;
    case '3': return 0x4F;
    case '4': return 0x66;
    case '5': case 'S': case 's': return 0x6D;
    case '6': return 0x7D;
    case '7': return 0x07;
    case '8': return 0x7F;
    case '9': return 0x6F;
    case '-': return 0x40;
    case 'A': case 'a': return 0x77;
    case 'b': case 'B': return 0x7C;
    case 'C': return 0x39;
    case 'c': return 0x58;
    case 'd': case 'D': return 0x5E;
    case 'E': case 'e': return 0x79;
    case 'F': case 'f': return 0x71;
    case 'G': case 'g': return 0x3D;
    case 'H': return 0x76;
    case 'h': return 0x74;
    case 'I': case 'i': return 0x06;
    case 'J': case 'j': return 0x1E;
    case 'L': case 'l': return 0x38;
    case 'n': case 'N': case 'M': case 'm': return 0x54;
    case 'o': return 0x5C;
    case 'P': case 'p': return 0x73;
    case 'r': case 'R': return 0x50;
    case 't': case 'T': return 0x78;
    case 'U': case 'V': case 'W': return 0x3E;
    case 'u': case 'v': case 'w': return 0x1C;
    case 'y': case 'Y': return 0x6E;
    case '_': return 0x08;
    case '=': return 0x48;
    case '\'': return 0x02;
    case '"': return 0x22;
    default: return 0;
    }
}

void TSevenSegmentLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!Transparent)
        p.fillRect(rect(), TColorToQColor(Colour));
    p.setPen(QPen(TColorToQColor(BevelBorderColor), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int pad = BevelInnerWidth + 1;
    // For example, with Vertsize 5, Horzsize 8 and Thickness 2, a digit is 16 pixels high and 12
    // wide, the gap is 3, and each character advances 15 pixels.
    const int h = Vertsize * 2 + Thickness * 3;   // digit height
    const int w = Horzsize + Thickness * 2;       // digit width
    const int gap = std::max(2, Thickness + 1);
    int x = pad;
    // Digits are centred vertically but never start above the padding.
    const int y = std::max(pad, (height() - h) / 2);
    const QColor on = TColorToQColor(active_), off = TColorToQColor(InActiveColor);
    const int t = Thickness;
    for (char ch : caption_) {
        if (ch == '.' || ch == ',') {
            // A decimal point or comma is drawn in the gap after the previous digit and does not
            // advance x, so "1.5" takes two digit cells.
            p.fillRect(x - gap + 1, y + h - t, t, t, on);
            continue;
        }
        const uint8_t s = Segments(ch);
        const QRect seg[7] = {
            {x + t, y, Horzsize, t},                          // a
            {x + t + Horzsize, y + t, t, Vertsize},           // b
            {x + t + Horzsize, y + 2 * t + Vertsize, t, Vertsize}, // c
            {x + t, y + 2 * t + 2 * Vertsize, Horzsize, t},   // d
            {x, y + 2 * t + Vertsize, t, Vertsize},           // e
            {x, y + t, t, Vertsize},                          // f
            {x + t, y + t + Vertsize, Horzsize, t},           // g
        };
        for (int i = 0; i < 7; ++i)
            p.fillRect(seg[i], (s >> i) & 1 ? on : off);
        x += w + gap;
    }
}

void TSevenSegmentLabel::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDblClick)
        OnDblClick();
}

// ---- numeric display ----

TNumDisplay::TNumDisplay()
{
    Format.Flags = fmtFloat;
    Format.Digits = 6;
    Format.Decimals = 2;
    Alignment = AlignCenter;
    HintergrundFarbe = 0xC0C0C0;
    // The panel colour starts equal to the display background, a light grey.
    Color = HintergrundFarbe;
    BevelOuter = bvLowered;
    BevelWidth = 2;
    resize(160, 32);
    setFocusPolicy(Qt::NoFocus);
    SetHint(ByLanguage("Anzeige", "Display", "Afficheur"));
    ComputeCellWidth();
}

TNumDisplay::~TNumDisplay() = default;

QFont TNumDisplay::ElementFont() const
{
    QFont f(QString::fromStdString(TCanvas::MapFontName(FontName)));
    // FontHeight is stored as a negative pixel size (see SetElementFont); its magnitude is used,
    // and never less than 1.
    f.setPixelSize(std::max(1, std::abs(int(FontHeight))));
    f.setBold(FontStyle & fsBold);
    f.setItalic(FontStyle & fsItalic);
    f.setUnderline(FontStyle & fsUnderline);
    f.setStrikeOut(FontStyle & fsStrikeOut);
    return f;
}

void TNumDisplay::SetElementFont(const QFont& f)
{
    const std::string family = f.family().toStdString();
    // The name is only replaced when the mapped name gives a different family, so a stored name
    // that maps to the same family is kept.
    if (family != TCanvas::MapFontName(FontName))
        FontName = family;
    if (f.pixelSize() > 0)
        FontHeight = int16_t(-f.pixelSize());
    else if (f.pointSizeF() > 0)
        FontHeight = int16_t(-std::lround(f.pointSizeF() * 96 / 72));
    FontStyle = uint8_t((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
                        (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0));
}

void TNumDisplay::invalidate(const TRect& r)
{
    if (InvalidateHook)
        InvalidateHook(r);
    else
        update(QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
}

void TNumDisplay::SetNDValue(double v)
{
    NDValue = v;
    UpdateDisplay();
}

void TNumDisplay::SetNDEinheit(const std::string& unit)
{
    // A short string: 255 characters at most.
    NDEinheit = unit.size() > 255 ? unit.substr(0, 255) : unit;
    ComputeCellWidth();
    UpdateDisplay();
}

void TNumDisplay::SetNDFormat(uint8_t flags)
{
    Format.Flags = flags;
    update();
    UpdateDisplay();
}

void TNumDisplay::SetNDVorKomma(int v)
{
    // Digit counts above 12 are capped to 12; smaller values are kept as given.
    NDVorKomma = int16_t(std::min(v, 12));
    ComputeCellWidth();
}

void TNumDisplay::SetNDNachKomma(int v)
{
    NDNachKomma = int16_t(std::min(v, 12));
    ComputeCellWidth();
}

void TNumDisplay::SetNDEingeschaltet(bool on)
{
    if (on == NDEingeschaltet)
        return;
    NDEingeschaltet = on;
    UpdateDisplay();
    ShowChange();
}

void TNumDisplay::SetNDUserText(const std::string& text)
{
    NDUserText = text;
    // No unit equals this, so the next update repaints the unit area.
    lastUnitText_ = std::string(7, '\xA7');
    // Clearing the old number makes its length differ from any non-empty new text, so the next
    // UpdateDisplay invalidates the whole number area.
    lastNumberText_.clear();
    update();
}

void TNumDisplay::SetBisteTransparent(bool on)
{
    TFP_Element::SetBisteTransparent(on);
}

void TNumDisplay::SetHintergrundFarbe(TColor c)
{
    if (c == HintergrundFarbe)
        return;
    HintergrundFarbe = c;
    update();
}

void TNumDisplay::ApplyAutoRange()
{
    // Each test that holds overrides the one before; runs every step, so
    // the unit text reuses its buffer.
    const double v = NDValue;
    const double a = std::fabs(v);
    double factor = 1e-12;
    const char* prefix = "p";
    // Example: v = -0.0047 passes the 1e-9, 1e-6 and 0.001 tests, giving factor 0.001, prefix "m"
    // and ScaledValue -4.7. Values of 1e9 and more stay in G, so 5e12 shows as 5000 G.
    if (a >= 1e-9) factor = 1e-9, prefix = "n";
    if (a >= 1e-6) factor = 1e-6, prefix = "\xC2\xB5";
    if (a >= 0.001) factor = 0.001, prefix = "m";
    if (a >= 1) factor = 1, prefix = "";
    if (a >= 1000) factor = 1000, prefix = "k";
    if (a >= 1e6) factor = 1e6, prefix = "M";
    if (a >= 1e9) factor = 1e9, prefix = "G";
    ScaledValue = factor == 1 ? v : v / factor;
    // Magnitudes at or below 1e-12 show as a plain 0 with no prefix.
    if (a <= 1e-12) {
        ScaledValue = 0;
        prefix = "";
    }
    RangedUnit.assign(prefix);
    RangedUnit.append(NDEinheit);
}

void TNumDisplay::UpdateDisplay()
{
    if (AutoRange) {
        ApplyAutoRange();
        numberText_ = Format.FormatValue(ScaledValue);
    } else {
        numberText_ = Format.FormatValue(NDValue);
    }
    const int fw = FrameWidth();
    const int w = width(), h = height();
    // Character i's cell starts at fw - 3/4 cell + (i+1) cells; Paint uses the same start. With
    // CellWidth 10, x starts at fw - 7.
    int x = fw + (-3 * CellWidth) / 4;
    if (numberText_.size() != lastNumberText_.size()) {
        invalidate({fw, fw, w - fw - 1, h - fw - 1});
    } else {
        // A changed character invalidates 1.5 cells on each side of its position, 15 pixels for
        // CellWidth 10, so a glyph overhanging its cell is cleared too.
        const int r = int(std::lround(1.5 * CellWidth));
        for (size_t i = 0; i < numberText_.size(); ++i) {
            const char c = numberText_[i];
            x += CellWidth;
            // A '+' is shifted left by PlusWidth - CellWidth for its own invalidation, then
            // shifted back so later cells keep their fixed positions.
            if (c == '+')
                x -= PlusWidth - CellWidth;
            if (c != lastNumberText_[i])
                invalidate({x - r, fw, x + r, h - fw - 1});
            if (c == '+')
                x += PlusWidth - CellWidth;
        }
    }
    // The unit starts two cells after the last character, as in Paint.
    x += 2 * CellWidth;
    const std::string& unit = AutoRange ? RangedUnit : NDEinheit;
    if (unit != lastUnitText_)
        invalidate({x, fw, w - fw - 1, h - fw - 1});
    if (lastNumberText_ != numberText_)
        lastNumberText_ = numberText_;
    if (lastUnitText_ != unit)
        lastUnitText_ = unit;
}

void TNumDisplay::ComputeCellWidth()
{
    const QFontMetrics fm(ElementFont());
    int cw = 0;
    for (char c = '0'; c <= '9'; ++c)
        cw = std::max(cw, int(1.1 * fm.horizontalAdvance(QChar(c))));
    if ((Format.Flags & fmtKindMask) == fmtHex)
        for (char c = 'A'; c <= 'F'; ++c)
            cw = std::max(cw, fm.horizontalAdvance(QChar(c)));
    CellWidth = cw;
}

void TNumDisplay::DoResize()
{
    ComputeCellWidth();
}

void TNumDisplay::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    DoResize();
}

void TNumDisplay::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int fw = FrameWidth();
    const int w = width(), h = height();
    QPainter& p = *canvas.Painter();
    // The gradient is drawn only when the element has its own opaque background.
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        GradientRect(p, {fw, fw, w - fw, h - fw}, HintergrundFarbe, true, true, ScaleColor(HintergrundFarbe, 0.92));
    // An LED display draws its text through the label child, so only the background is painted
    // here.
    if (!NDEingeschaltet || LEDMode)
        return;
    p.save();
    p.setClipRect(QRect(fw, fw, w - 2 * fw, h - 2 * fw));
    const QFont font = ElementFont();
    p.setFont(font);
    p.setPen(TColorToQColor(FontColor));
    const QFontMetrics fm(font);
    const int baseTop = fw + h / 10 - 2;
    auto draw = [&](int x, const std::string& s) {
        p.drawText(x, baseTop + fm.ascent(), QString::fromStdString(s));
    };
    auto textWidth = [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    if (TextMode || IsUnformatted()) {
        const std::string text = IsUnformatted() ? Format.FormatText(NDUserText) : NDUserText;
        const int iw = textWidth("I");
        // Text is centred by default; left and right alignment keep an inset one "I" wide from the
        // frame.
        int x = w / 2 - textWidth(text) / 2;
        if (Alignment == AlignLeft)
            x = fw + iw;
        else if (Alignment == AlignRight)
            x = w - fw - textWidth(text) - iw;
        draw(x, text);
    } else {
        int x = fw + (-3 * CellWidth) / 4;
        // Characters step through fixed cells so that changing digits do not shift.
        size_t i = 0;
        while (i < numberText_.size()) {
            const unsigned char c = static_cast<unsigned char>(numberText_[i]);
            size_t len = 1;
            // The lead byte gives the length of a UTF-8 sequence, so a multi-byte character such
            // as a prefix takes one cell, not several.
            if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
            const std::string ch = numberText_.substr(i, len);
            i += len;
            x += CellWidth;
            if (ch == "+") {
                // PlusWidth is measured while drawing and then reused by UpdateDisplay. The '+' is
                // right-aligned to the end of its cell.
                PlusWidth = textWidth("+");
                draw(x - PlusWidth + CellWidth, ch);
            } else if (ch == "," || ch == ".") {
                // Separators move a quarter cell right so they sit near the digit before them.
                draw(x + CellWidth / 4, ch);
            } else {
                draw(x, ch);
            }
        }
        x += 2 * CellWidth;
        draw(x, AutoRange ? RangedUnit : NDEinheit);
    }
    p.restore();
}

// ---- stream ----

void TNumDisplay::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // Fixed field order: font name (up to 31 characters), size, style, colours, AutoRange, unit
    // (up to 255), flags, digit counts, size, the format block and alignment.
    WriteTextBlock(w, FontName, 31);
    WriteRaw16(w, FontHeight);
    WriteRaw8(w, FontStyle);
    WriteRaw32(w, FontColor);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw8(w, AutoRange ? 1 : 0);
    WriteTextBlock(w, NDEinheit, 255);
    WriteRaw8(w, Format.Flags);
    WriteRaw16(w, NDVorKomma);
    WriteRaw16(w, NDNachKomma);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    Format.SaveToStream(w);
    w.WriteInteger(Alignment);
}

void TNumDisplay::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    FontName = ReadTextBlock(r, 31);
    FontHeight = ReadRaw16(r);
    // Only the four style bits are kept. Negative colour values leave the current colours
    // unchanged.
    FontStyle = uint8_t(ReadRaw8(r) & 0x0F);
    const int32_t colour = int32_t(ReadRaw32(r));
    if (colour >= 0)
        FontColor = TColor(colour);
    const int32_t background = int32_t(ReadRaw32(r));
    if (background >= 0)
        SetHintergrundFarbe(TColor(background));
    AutoRange = ReadRaw8(r) != 0;
    const std::string unit = ReadTextBlock(r, 255);
    Format.Flags = ReadRaw8(r);
    SetNDVorKomma(ReadRaw16(r));
    SetNDNachKomma(ReadRaw16(r));
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    // The digit counts read just above, capped at 12, also set the format's digits and decimals.
    // For version 40 and later the full format block read next can replace them.
    Format.Digits = NDVorKomma;
    Format.Decimals = NDNachKomma;
    if (version >= 40) {
        Format.LoadFromStream(r);
        const int32_t a = r.ReadInteger();
        // Any stored alignment other than left or right becomes centre.
        Alignment = a == AlignLeft || a == AlignRight ? a : AlignCenter;
    }
    ComputeCellWidth();
    SetNDEinheit(unit);
    // Position is kept; negative stored sizes become 0.
    setGeometry(x(), y(), std::max<int>(0, w), std::max<int>(0, h));
}

// ---- dialog ----

int TNumDisplay::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, HelpContextId);
    TPropScrollbox& box = *dlg.PropScrollbox;
    QFont font = ElementFont();
    std::string unit = NDEinheit;
    std::string hint = Hint;
    // Maps alignment to the combo index: left 0, centre 1, right 2.
    int align = Alignment == AlignLeft ? 0 : Alignment == AlignRight ? 2 : 1;
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Text"), FontColor);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    box.AddCaption(Translate("Schriftart"));
    box.AddFontName(Translate("Schriftart"), font);
    box.AddFontStyle(Translate("Stil"), font);
    if (TextMode)
        box.AddCombo(Translate("Ausrichtung"), align, {Translate("Links"), Translate("Mitte"), Translate("Rechts")}, 80);
    else {
        box.AddCaption(Translate("Anzeige"));
        box.AddFormat(Translate("Format"), Format);
        box.AddEdit(Translate("Einheit"), unit, 10, 64);
        box.AddCheck("AutoRange", AutoRange);
    }
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    // Font and hint are applied only on result 1; unit and alignment are applied whatever the
    // result.
    if (result == 1) {
        SetElementFont(font);
        SetHint(hint);
    }
    SetNDEinheit(unit);
    Alignment = align == 0 ? AlignLeft : align == 2 ? AlignRight : AlignCenter;
    ComputeCellWidth();
    UpdateDisplay();
    update();
    return result;
}

// ---- LED display ----

TLEDDisplay::TLEDDisplay()
{
    // TextMode and LEDMode together stop TNumDisplay::Paint from drawing text, so the label child
    // shows the value.
    TextMode = true;
    LEDMode = true;
    Format.Digits = 4;
    numberText_ = " 0,000";
    HelpContextId = 18044;
    Label = new TSevenSegmentLabel(this);
    Label->setObjectName("LEDLabel");
    Label->setGeometry(rect());
    Label->BevelInnerWidth = 3;
    Label->BevelBorderColor = 0;
    Label->SetActiveColor(0xFFFFFF);
    Label->InActiveColor = 0x808080;
    Label->Vertsize = 5;
    Label->Horzsize = 8;
    Label->Transparent = true;
    // Double-clicks on the label child go to the element's own double-click handling.
    Label->OnDblClick = [this] { DoDblClick(); };
    Label->show();
}

std::string TLEDDisplay::ComposeCaption() const
{
    std::string text = IsUnformatted() ? Format.FormatText(NDUserText) : numberText_;
    if (AutoRange) {
        text += " " + RangedUnit;
        // When the ranged unit is no longer than the plain unit (no prefix was added), a space is
        // appended. For a unit "V", "mV" and "V " then give the same caption length.
        if (RangedUnit.size() <= NDEinheit.size())
            text += " ";
    } else {
        text += " " + NDEinheit;
    }
    for (char& c : text)
        if (c == ',')
            c = '.';
    if (!NDEingeschaltet)
        for (char& c : text)
            c = ' ';
    return text;
}

void TLEDDisplay::Paint(TCanvas& canvas)
{
    TNumDisplay::Paint(canvas);
    // The label is resized to the whole element on each paint, and SetCaption repaints it only
    // when the text changed.
    Label->setGeometry(rect());
    Label->SetCaption(ComposeCaption());
}

void TLEDDisplay::WriteData(TWriter& w) const
{
    TNumDisplay::WriteData(w);
    // Appends the label's segment sizes and inactive colour after the TNumDisplay fields; ReadData
    // reads them in the same order.
    w.WriteInteger(Label->Thickness);
    w.WriteInteger(Label->Vertsize);
    w.WriteInteger(Label->Horzsize);
    w.WriteInteger(int32_t(Label->InActiveColor));
}

void TLEDDisplay::ReadData(TReader& r, int version)
{
    TNumDisplay::ReadData(r, version);
    // Segment sizes are bytes of the label.
    Label->Thickness = std::clamp(r.ReadInteger(), 0, 255);
    Label->Vertsize = std::clamp(r.ReadInteger(), 0, 255);
    Label->Horzsize = std::clamp(r.ReadInteger(), 0, 255);
    Label->InActiveColor = TColor(r.ReadInteger());
    Label->update();
}

void TLEDDisplay::SetBisteTransparent(bool on)
{
    Label->Transparent = on;
    TNumDisplay::SetBisteTransparent(on);
}

void TLEDDisplay::SetHintergrundFarbe(TColor c)
{
    // The label's fill and its border both follow the background colour, so the border blends in.
    // The label is updated even when the base setter returns early on an unchanged colour.
    if (Label->Colour != c)
        Label->Colour = c;
    if (Label->BevelBorderColor != c)
        Label->BevelBorderColor = c;
    TNumDisplay::SetHintergrundFarbe(c);
}

int TLEDDisplay::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18044);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TColor inactive = Label->InActiveColor;
    int vert = Label->Vertsize, horz = Label->Horzsize, thick = Label->Thickness;
    std::string unit = NDEinheit;
    std::string hint = Hint;
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Inaktive Segmente"), inactive);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    box.AddCaption("LED");
    // The spins limit segment sizes to 1..255, which fits the label's byte fields.
    box.AddSpin(Translate("Höhe"), vert, 1, 255, 64);
    box.AddSpin(Translate("Breite"), horz, 1, 255, 64);
    box.AddSpin(Translate("Dicke"), thick, 1, 255, 64);
    box.AddCaption(Translate("Anzeige"));
    box.AddFormat(Translate("Format"), Format);
    box.AddEdit(Translate("Einheit"), unit, 10, 64);
    box.AddCheck("AutoRange", AutoRange);
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1)
        SetHint(hint);
    // Label sizes, inactive colour and unit are applied whatever the result; the hint only on
    // result 1.
    Label->InActiveColor = inactive;
    Label->Vertsize = uint8_t(vert);
    Label->Horzsize = uint8_t(horz);
    Label->Thickness = uint8_t(thick);
    SetNDEinheit(unit);
    Label->update();
    update();
    return result;
}

// ---- text display ----

TTDisplay::TTDisplay()
{
    // A text display shows NDUserText in text mode and starts with a translated "Text".
    TextMode = true;
    HelpContextId = 18042;
    NDUserText = Translate("Text");
}

} // namespace vk
