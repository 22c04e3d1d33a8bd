/*
 * Implements the counter element and its digit-cell child. TCounter owns a TZiffern painter that
 * holds the count, the number of digits, the preset and the digit colour, so every getter and
 * setter of TCounter reads or writes through Painter. A count change goes through
 * SetCZaehlerstand, which wraps the value and has UpdateDigits invalidate only the cells whose
 * character changed; paintEvent then draws each cell. DoResize derives the font from the inner
 * height and the element width from the digit advance, and it runs on every resize and after the
 * number of digits changes. The stream record, the state file and the property dialog all end in
 * these same setters.
 */
#include "panel/controls/FP_COUNTER.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <charconv>
#include <cmath>
#include <optional>

namespace vk {

namespace {

// "ARIAL" bold whose cell (ascent + descent) is the given height, as a
// positive font height asks for.
QFont CellFont(int cellHeight)
{
    // The first pass sets the pixel size to the wanted cell. If the measured height differs, the
    // size is scaled by cell / measured. Example: a cell of 24 that measures 28 gives round(24 *
    // 24 / 28) = 21.
    QFont f(QString::fromStdString(TCanvas::MapFontName("ARIAL")));
    f.setBold(true);
    f.setPixelSize(std::max(1, cellHeight));
    const int h = QFontMetrics(f).height();
    if (h > 0 && h != cellHeight)
        f.setPixelSize(std::max(1, int(std::lround(double(cellHeight) * cellHeight / h))));
    return f;
}

// A decimal integer with an optional sign and blanks around it.
std::optional<int32_t> ParseInteger(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    // Empty or all-blank text yields no value.
    if (first == std::string::npos)
        return std::nullopt;
    text = text.substr(first, last - first + 1);
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over here.
    const char* b = text.data() + (text[0] == '+' ? 1 : 0);
    const char* e = text.data() + text.size();
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    // Any trailing character rejects the whole text, as in "12x", and so does a value outside
    // int32 range.
    if (ec != std::errc() || ptr != e)
        return std::nullopt;
    return v;
}

// 10^digits - 1 by repeated multiplication: 4 digits give 9999. For the 1..8 that SetCStellen
// allows, the result stays within int32.
int32_t MaxCount(int digits)
{
    int32_t m = 1;
    for (int i = 0; i < digits; ++i)
        m *= 10;
    return m - 1;
}

} // namespace

// ---- digit cells ----

TZiffern::TZiffern(TCounter& owner)
    : QWidget(&owner)
    , owner_(owner)
{
    // Mouse input goes to the counter element underneath rather than to the cells.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A starting font for a 24-pixel cell; DoResize replaces it with one matching the real height.
    Font = CellFont(24);
}

int32_t TZiffern::DigitX(int i) const
{
    // Splits the width evenly and rounds each edge, so cells may differ by a pixel but together
    // cover the width exactly. Example: width 61 with 3 digits gives edges 0, 20, 41 and 61. The
    // max() guards against a division by zero.
    return int32_t(RoundHalfEven(Extended(width()) / std::max<int>(1, CStellen) * i));
}

void TZiffern::UpdateDigits()
{
    // The count is padded with leading zeros to CStellen characters, which matches what paintEvent
    // shows.
    std::string text = std::to_string(CZaehlerstand);
    if (text.size() < size_t(CStellen))
        text.insert(0, size_t(CStellen) - text.size(), '0');
    // While the stored text is shorter than the number of cells, as on the first call or after the
    // digits grew, there is nothing to compare, so the whole painter is invalidated.
    if (lastText_.size() < size_t(CStellen)) {
        owner_.InvalidateOn(*this);
    } else {
        // Otherwise only each changed cell is invalidated; for example, 0099 → 0100 repaints cells
        // 1, 2 and 3.
        for (int i = 0; i < CStellen && size_t(i) < text.size(); ++i)
            if (text[size_t(i)] != lastText_[size_t(i)])
                owner_.InvalidateOn(*this, {DigitX(i), 0, DigitX(i + 1), height()});
    }
    // Kept for the next comparison.
    lastText_ = text;
}

void TZiffern::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor background = TColorToQColor(owner_.BackgroundColor());
    // The lines between cells use the owner's Color, and the cell fill uses its background.
    const QColor separator = TColorToQColor(owner_.Color);
    p.setFont(Font);
    const QFontMetrics fm(Font);
    const std::string text = std::to_string(CZaehlerstand);
    const int n = CStellen;
    for (int i = 0; i < n; ++i) {
        // In transparent mode both the cell fill and the separators are skipped, so only the
        // digits are drawn.
        if (!Transparent)
            p.fillRect(QRect(DigitX(i), 0, DigitX(i + 1) - DigitX(i), height()), background);
        // Right-aligned to the cells; "0" where the text is shorter.
        const int fromEnd = n - 1 - i;
        const char ch = fromEnd < int(text.size()) ? text[text.size() - 1 - size_t(fromEnd)] : '0';
        p.setPen(TColorToQColor(DigitColor));
        // With the baseline at the font ascent, the glyph starts at the top of the cell, one pixel
        // in from its left edge.
        p.drawText(DigitX(i) + 1, fm.ascent(), QString(QChar(ch)));
        if (!Transparent && i > 0) {
            p.setPen(separator);
            // A vertical line one pixel left of each cell edge, except the first.
            p.drawLine(DigitX(i) - 1, 0, DigitX(i) - 1, height());
        }
    }
}

// ---- element ----

TCounter::TCounter()
{
    // Ten hotkeys, each passing its chosen action number to HotkeyAction.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= NUL", "= RST", "= INC", "= DEC"});
    BevelOuter = bvLowered;
    BevelInner = bvLowered;
    HintergrundFarbe = 0;
    // The painter must exist before DoResize, which sets its font and geometry.
    Painter = new TZiffern(*this);
    Painter->setObjectName("Ziffern");
    resize(width(), 32);
    SetHint(ByLanguage("Z\xC3\xA4hler", "Counter", "Compteur"));
    // Sizes the element for the default digits at height 32 before the first paint.
    DoResize();
    // The stored text is still empty here, so this invalidates the whole painter.
    Painter->UpdateDigits();
}

void TCounter::DoResize()
{
    const int fw = FrameWidth();
    const int h = std::max(0, height() - 2 * fw);
    Painter->Font = CellFont(h);
    // The advance of '5' stands for every digit's width.
    const int digitWidth = QFontMetrics(Painter->Font).horizontalAdvance(QChar('5'));
    // Each cell gets two extra pixels. Example: a frame of 2, an advance of 14 and 4 digits give
    // 16 * 4 + 4 - 1 = 67.
    const int w = (digitWidth + 2) * Painter->CStellen + 2 * fw - 1;
    // This resize comes back through resizeEvent. With the height unchanged, the second pass
    // computes the same width, so it stops there.
    if (w != width())
        resize(w, height());
    // The painter covers the area inside the frame.
    Painter->setGeometry(fw, fw, std::max(0, width() - 2 * fw), h);
}

void TCounter::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    DoResize();
}

void TCounter::SetCZaehlerstand(int32_t v)
{
    // An unchanged count does no work and causes no repaint.
    if (v == Painter->CZaehlerstand)
        return;
    const int32_t max = MaxCount(Painter->CStellen);
    // Wraps only at the ends, without reducing modulo. With 4 digits, 10000 or any larger value
    // becomes 0, and -1 or anything below becomes 9999.
    if (v > max)
        v = 0;
    else if (v < 0)
        v = max;
    Painter->CZaehlerstand = v;
    Painter->UpdateDigits();
}

void TCounter::SetCStellen(int32_t n)
{
    // Keeping 1..8 digits keeps 10^n - 1 within int32.
    Painter->CStellen = int16_t(std::clamp(n, 1, 8));
    SetCZaehlerstand(Count());
    DoResize();
}

void TCounter::HotkeyAction(int action)
{
    switch (action) {
    case 1: SetCZaehlerstand(0); break;
    case 2: SetCZaehlerstand(Preset()); break;
    case 3: Increment(); break;
    case 4: Decrement(); break;
    default: break;
    }
}

void TCounter::SetBisteTransparent(bool on)
{
    TFP_Element::SetBisteTransparent(on);
    // Mirrors the flag into the painter, which reads it in paintEvent.
    Painter->Transparent = on;
}

void TCounter::ApplyDefaultState()
{
    SetCZaehlerstand(Preset());
}

void TCounter::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The section is the prefix joined to the element name with a dot; for example, "P" and "C1"
    // give "P.C1".
    ini.WriteInteger(prefix + "." + ElementName, "Count", Count());
    InvalidateOn(*this);
}

bool TCounter::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    // With checkOnly set, this only reports whether the key exists and changes nothing.
    if (checkOnly)
        return ini.ValueExists(section, "Count");
    // Through the setter, so that a damaged file still shows a count in range.
    SetCZaehlerstand(ini.ReadInteger(section, "Count", Preset()));
    InvalidateOn(*this);
    return true;
}

// ---- stream ----

void TCounter::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // The order is digits (16 bit), preset (32 bit), height, width and then the digit colour;
    // ReadData reads them back in this order.
    WriteRaw16(w, Painter->CStellen);
    WriteRaw32(w, uint32_t(Painter->Preset));
    WriteRaw16(w, height());
    WriteRaw16(w, width());
    w.WriteInteger(int32_t(Painter->DigitColor));
}

void TCounter::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int16_t digits = ReadRaw16(r);
    Painter->Preset = int32_t(ReadRaw32(r));
    // The digits are set before the count so that the count wraps against the right maximum.
    SetCStellen(digits);
    SetCZaehlerstand(Painter->Preset);
    const int16_t h = ReadRaw16(r);
    const int16_t w = ReadRaw16(r);
    // Keeps the position and takes the stored size, with negative values read as 0.
    setGeometry(x(), y(), std::max<int>(0, w), std::max<int>(0, h));
    // Records before version 40 carry no digit colour and get white.
    Painter->DigitColor = version >= 40 ? TColor(r.ReadInteger()) : 0xFFFFFF;
    // Called explicitly, because setGeometry with an unchanged size sends no resize event.
    DoResize();
}

// ---- dialog ----

int TCounter::EditProperties()
{
    // Edits go into local copies; colour, background and hint are taken over only when the dialog
    // returns 1.
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18050);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int digits = Digits();
    std::string preset = std::to_string(Preset());
    TColor colour = Painter->DigitColor;
    TColor background = HintergrundFarbe;
    std::string hint = Hint;
    // The spin bounds 1..8 match the clamp in SetCStellen.
    box.AddSpin(Translate("Stellen"), digits, 1, 8, 64);
    box.AddEdit(Translate("Vorgabe"), preset, 8, 64);
    box.AddColor(Translate("Farbe"), colour);
    // There is no background row while the background follows the panel.
    if (!BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    // The runtime-adjustable check appears only in userEdit mode and is bound directly to the
    // field.
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        Painter->DigitColor = colour;
        SetHintergrundFarbe(background);
        SetHint(hint);
    }
    if (const auto p = ParseInteger(preset))
        Painter->Preset = *p;
    SetCStellen(digits);
    // In userEdit mode the count is also reset to the preset.
    if (userEdit)
        SetCZaehlerstand(Preset());
    // Up and back down, so that every digit is drawn again.
    Increment();
    Decrement();
    Painter->update();
    return result;
}

} // namespace vk
