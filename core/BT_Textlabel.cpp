/*
 * TText is a free text label. Paint measures the text and stores Width and Height, which GetBounds
 * and HitTest use, so the bounds follow the last paint. The stream holds the base fields and then
 * a fixed 94-byte record: the font name as a 32-byte short string, height, style byte, colour, X
 * and Y, and the text as a 51-byte short string. Integers in the record are little-endian, and
 * strings are converted between UTF-8 and code page 1252.
 */
#include "core/BT_Textlabel.h"

#include "core/PropertyRequest.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vk {

namespace {

constexpr int kPixelsPerInch = 96;

// MulDiv of the Windows API: a * b / c rounded half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    const int64_t p = int64_t(a) * b;
    // Divides magnitudes and rounds half up, then restores the sign: MulDiv(-27, 72, 96) gives
    // -1944 / 96 = -20.25, rounded to -20, so FontHeightToSize(-27) is 20; FontSizeToHeight(20)
    // gives -(1920 / 72 = 26.67, rounded to 27) = -27.
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return int32_t(((p < 0) != (c < 0)) ? -q : q);
}

int16_t ClampInt16(int32_t v)
{
    // The record keeps 16-bit fields, so larger values are saturated rather than wrapped.
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// A short string in a fixed field: length byte, characters, zeros.
void PutShortString(uint8_t* field, size_t fieldSize, const std::string& utf8)
{
    std::string bytes = Utf8ToCp1252(utf8);
    // Cut to fieldSize - 1 bytes, which leaves room for the length byte: 31 for the font name and
    // 50 for the text. The array is zeroed by the caller, so the rest of the field stays zero.
    if (bytes.size() > fieldSize - 1)
        bytes.resize(fieldSize - 1);
    field[0] = uint8_t(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
}

// A length byte beyond the field would read into the next field: the
// characters end with the field.
std::string GetShortString(const uint8_t* field, size_t fieldSize)
{
    // For example, a length byte of 200 in the 32-byte font field yields 31 characters.
    const size_t n = std::min<size_t>(field[0], fieldSize - 1);
    return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(field + 1), n));
}

void PutInt16(uint8_t* p, int16_t v)
{
    // Low byte first.
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

int16_t GetInt16(const uint8_t* p)
{
    // Reassembles the low and high bytes and reinterprets them as signed, so 0xFF 0xFF reads back
    // as -1.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Record layout.
constexpr size_t kOffFontName = 0, kFontNameField = 32;
constexpr size_t kOffHeight = 32, kOffStyle = 34, kOffColor = 35;
constexpr size_t kOffX = 39, kOffY = 41;
constexpr size_t kOffText = 43, kTextField = 51;

} // namespace

int32_t FontHeightToSize(int32_t height)
{
    return -MulDiv(height, 72, kPixelsPerInch);
}

int32_t FontSizeToHeight(int32_t size)
{
    return -MulDiv(size, kPixelsPerInch, 72);
}

std::string Utf8Left(const std::string& s, size_t n)
{
    size_t i = 0, count = 0;
    // Each character is one lead byte followed by any continuation bytes (10xxxxxx), all of which
    // are skipped together: Utf8Left("äb", 1) returns the two bytes of "ä".
    while (i < s.size() && count < n) {
        ++i;
        while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80)
            ++i;
        ++count;
    }
    return s.substr(0, i);
}

TText::TText()
{
    X = 0;
    Y = 0;
    HasDialog = true;
    HelpContext = 9000;
}

void TText::SetText(const std::string& s)
{
    Text = Utf8Left(s, kMaxText);
}

// ---- painting and geometry ----

void TText::Paint(TCanvas& canvas)
{
    canvas.Font.Name = Font.Name;
    canvas.Font.Height = Font.Height;
    canvas.Font.Style = Font.Style;
    canvas.Font.Color = Font.Color;
    canvas.Brush.Style = bsClear;
    // 30 units beyond the text width: the text starts 10 units in.
    Width = ClampInt16(canvas.TextWidth(Text) + 30);
    Height = ClampInt16(canvas.TextHeight(Text));
    if (Selected) {
        canvas.Pen.Style = psSolid;
        canvas.Pen.Color = kSelectedColor;
        canvas.Pen.Width = 2;
        // The selection frame is inset by 2 units from the measured box.
        canvas.Rectangle(X + 2, Y + 2, X + Width - 2, Y + Height - 2);
        canvas.Font.Color = kSelectedColor;
    }
    canvas.TextOut(X + 10, Y, Text);
}

TRect TText::GetBounds() const
{
    return {X, Y, X + Width, Y + Height};
}

bool TText::HitTest(TPoint device, const TCanvas& canvas) const
{
    // The bounds are converted to device coordinates, because the point arrives in that form.
    return canvas.LPtoDP(GetBounds()).contains(device);
}

void TText::MoveBy(int32_t dx, int32_t dy)
{
    X += dx;
    Y += dy;
}

std::string TText::GetHintText() const
{
    std::string hint = "Text";
    if (!Text.empty())
        hint += "\r\"" + Text + "\"";
    return hint;
}

// ---- dialog ----

int TText::EditProperties()
{
    // The dialog's size box shows the label's height, which it gets back.
    int32_t size = std::abs(Font.Height);
    std::string text = Text;
    TPropRequest req;
    req.caption = Tr("Text");
    req.helpContext = 0;
    TPropRequestRow row;
    row.kind = TPropRequestRow::Text;
    row.caption = Tr("Text");
    row.text = &text;
    row.editWidth = 190;
    row.maxLength = int32_t(kMaxText);
    req.rows.push_back(row);
    row = {};
    row.kind = TPropRequestRow::Section;
    row.caption = Tr("Schriftart");
    req.rows.push_back(row);
    row = {};
    row.kind = TPropRequestRow::FontName;
    row.caption = Tr("Name");
    row.text = &Font.Name;
    row.size = &size;
    req.rows.push_back(row);
    row = {};
    row.kind = TPropRequestRow::FontStyle;
    row.caption = Tr("Stil");
    row.style = &Font.Style;
    req.rows.push_back(row);
    row = {};
    row.kind = TPropRequestRow::Colour;
    row.caption = Tr("Farbe");
    row.colour = &Font.Color;
    req.rows.push_back(row);

    const int result = ShowPropertyRequest(req);
    // The size, the font name, style and colour (edited through the pointers) and the text are
    // taken over whatever the dialog returns.
    Font.Height = size;
    // 31 characters is what the 32-byte font-name field holds.
    Font.Name = Utf8Left(Font.Name, kMaxFontName);
    SetText(text);
    // Lets the owner repaint with the new text and font.
    if (OnNeuZeichnen)
        OnNeuZeichnen(this);
    return result;
}

// ---- stream ----

void TText::SaveToStream(TWriter& w) const
{
    TBauteil::SaveToStream(w);
    uint8_t rec[kRecordSize] = {};
    PutShortString(rec + kOffFontName, kFontNameField, Font.Name);
    PutInt16(rec + kOffHeight, ClampInt16(Font.Height));
    // Only the four style bits are kept.
    rec[kOffStyle] = Font.Style & 0x0F;
    for (int i = 0; i < 4; ++i)
        rec[kOffColor + i] = uint8_t(Font.Color >> (8 * i));
    PutInt16(rec + kOffX, ClampInt16(X));
    PutInt16(rec + kOffY, ClampInt16(Y));
    PutShortString(rec + kOffText, kTextField, Text);
    w.Write(rec, sizeof rec);
}

void TText::LoadFromStream(TReader& r, int version)
{
    // A context is set only when none exists, so a load nested in a larger read keeps the outer
    // one; it is cleared again only if it was set here.
    const bool ownContext = r.context().empty();
    if (ownContext)
        r.setContext(std::string(ClassName()));
    TBauteil::LoadFromStream(r, version);
    const size_t at = r.stream().position();
    // The length is checked before reading, so a truncated stream is reported with its position
    // instead of reading past its end.
    if (r.stream().remaining() < kRecordSize)
        r.fail("stream ends inside the text label record (" + std::to_string(kRecordSize) +
                   " bytes wanted, " + std::to_string(r.stream().remaining()) + " left)",
               at);
    uint8_t rec[kRecordSize];
    r.Read(rec, sizeof rec);
    Font.Name = GetShortString(rec + kOffFontName, kFontNameField);
    Font.Height = GetInt16(rec + kOffHeight);
    Font.Style = rec[kOffStyle] & 0x0F;
    Font.Color = TColor(rec[kOffColor]) | TColor(rec[kOffColor + 1]) << 8 |
                 TColor(rec[kOffColor + 2]) << 16 | TColor(rec[kOffColor + 3]) << 24;
    X = GetInt16(rec + kOffX);
    Y = GetInt16(rec + kOffY);
    // The text is not passed through SetText, so it keeps whatever fits the 51-byte field.
    Text = GetShortString(rec + kOffText, kTextField);
    if (ownContext)
        r.setContext({});
}

} // namespace vk
