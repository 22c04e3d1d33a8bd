/*
 * Holds and paints a single line of text with its own font, colour and alignment. SetText cuts the
 * text to MaxText characters and is used by the dialog path; ReadData takes the stored block as
 * read. LabelFont and SetLabelFont convert between the stored font fields (a negative height in
 * pixels, four style bits) and a QFont for the dialog. WriteData and ReadData share the order font
 * name, height, style, colour, alignment, text and size after the base record.
 */
#include "panel/base/FP_Label.h"

#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QFont>
#include <QPainter>

namespace vk {

TBeschriftung::TBeschriftung(QWidget* parent)
    : TFP_Element(parent)
{
    // A new label is 60 x 20, takes the panel's background and shows no title on its web page.
    resize(60, 20);
    BackgroundFollowsPanel = true;
    ShowWebTitle = false;
}

void TBeschriftung::SetText(const std::string& t)
{
    // Cut at a character, not inside one: the limit counts stored bytes,
    // which are Windows-1252, one per character.
    std::string s;
    size_t chars = 0;
    // Counts characters rather than bytes, stopping at MaxText characters; for example "Grüße" is
    // 6 bytes but 5 characters, because the lead byte of "ü" makes one 2-byte step.
    for (size_t i = 0; i < t.size() && chars < MaxText; ++chars) {
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(t[i]);
        // The lead byte gives the step: 0xF0 and above take 4 bytes, 0xE0 and above 3, 0xC0 and
        // above 2, anything else 1.
        if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
        s += t.substr(i, len);
        i += len;
    }
    text_ = s;
    update();
}

QFont TBeschriftung::LabelFont() const
{
    QFont f(QString::fromStdString(TCanvas::MapFontName(FontName)));
    // A negative height is pixels at 96 per inch turned into points: -12 gives 9 pt and -13 gives
    // 9.75, rounded to 10. A positive height is used as a pixel size; 0 leaves the font's default
    // size.
    if (FontHeight < 0)
        f.setPointSize(std::max(1, int(RoundHalfEven(Extended(-FontHeight) * 72 / 96))));
    else if (FontHeight > 0)
        f.setPixelSize(FontHeight);
    f.setBold(FontStyle & fsBold);
    f.setItalic(FontStyle & fsItalic);
    f.setUnderline(FontStyle & fsUnderline);
    f.setStrikeOut(FontStyle & fsStrikeOut);
    return f;
}

void TBeschriftung::SetLabelFont(const QFont& f)
{
    // Keep the stored family name when the dialog shows its substitute.
    const std::string family = f.family().toStdString();
    if (family != TCanvas::MapFontName(FontName))
        FontName = family;
    // Points go back to a negative pixel height (9 pt gives -12), so a font that passes through
    // the dialog is always stored as a pixel height.
    if (f.pointSize() > 0)
        FontHeight = int16_t(-RoundHalfEven(Extended(f.pointSize()) * 96 / 72));
    else if (f.pixelSize() > 0)
        FontHeight = int16_t(-f.pixelSize());
    FontStyle = uint8_t((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
                        (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0));
}

void TBeschriftung::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteTextBlock(w, FontName, 31);
    WriteRaw16(w, FontHeight);
    WriteRaw8(w, FontStyle);
    WriteRaw32(w, FontColor);
    WriteRaw32(w, uint32_t(Alignment));
    WriteTextBlock(w, text_, MaxText);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
}

void TBeschriftung::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    FontName = ReadTextBlock(r, 31);
    FontHeight = ReadRaw16(r);
    // Only the four style bits are kept; higher bits in the stored byte are dropped.
    FontStyle = ReadRaw8(r) & 0x0F;
    FontColor = ReadRaw32(r);
    const int32_t align = int32_t(ReadRaw32(r));
    text_ = ReadTextBlock(r, MaxText);
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    // Alignment is taken only from version 3 files and only when it is a known value; otherwise
    // the current alignment, left for a new label, stays.
    if (version >= 3 && align >= AlignLeft && align <= AlignCenter)
        Alignment = align;
    resize(w, h);
    update();
}

int TBeschriftung::EditProperties()
{
    std::string text = text_;
    QFont font = LabelFont();
    // The combo order is left, centre, right, while the stored values are left 0, right 1, centre
    // 2, so the index is mapped explicitly both ways.
    int listIndex = Alignment == AlignCenter ? 1 : Alignment == AlignRight ? 2 : 0;
    TDefault_Dlg& dlg = PropertyDialog(Translate("Text"), 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddEdit(Translate("Text"), text, int(MaxText), 190);
    box.AddFontName(Translate("Schriftart"), font);
    box.AddFontStyle(Translate("Stil"), font);
    box.AddColor(Translate("Farbe"), FontColor);
    // A background colour is offered only when the label has a background of its own, neither the
    // panel's nor the transparent capture.
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    box.AddCombo(Translate("Ausrichtung"),
                 listIndex, {Translate("Links"), Translate("Mitte"), Translate("Rechts")}, 80);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1)
        SetLabelFont(font);
    SetText(text);
    Alignment = listIndex == 1 ? AlignCenter : listIndex == 2 ? AlignRight : AlignLeft;
    update();
    return result;
}

void TBeschriftung::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t fw = FrameWidth();
    QPainter& p = *canvas.Painter();
    p.save();
    // Clipping to the inner area keeps long text from painting over the frame.
    p.setClipRect(QRect(fw, fw, width() - 2 * fw, height() - 2 * fw));
    canvas.Font.Name = FontName;
    canvas.Font.Height = FontHeight;
    canvas.Font.Style = FontStyle;
    canvas.Font.Color = FontColor;
    canvas.Brush.Style = bsClear;
    const int32_t tw = canvas.TextWidth(text_), th = canvas.TextHeight(text_);
    int32_t x = fw;
    // With width 60, frame 1 and text width 30, right alignment starts at x 29 and centring at x
    // 15; vertical placement is always centred.
    if (Alignment == AlignRight)
        x = width() - fw - tw;
    else if (Alignment == AlignCenter)
        x = (width() - tw) / 2;
    canvas.TextOut(x, (height() - th) / 2, text_);
    p.restore();
}

} // namespace vk
