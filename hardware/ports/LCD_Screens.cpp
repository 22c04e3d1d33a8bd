/*
 * Builds the byte text a character LCD shows: a table of display types gives rows, columns and the
 * memory address of each row, and each insert renders its value or text as display bytes in one of
 * twelve formats. TInsert::Render takes the value from ValueRef (or a sample built from the format
 * when it is unset), formats it and clips it to the insert's digit count. TLCDScreen::Render then
 * lays every insert's text over four blank 50-character lines in list order. Inserts and screens
 * also copy themselves and go to and from a stream; the reader mirrors the writer's field order.
 */
#include "hardware/ports/LCD_Screens.h"

#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <cmath>
#include <cstdio>

namespace vk {

// ---- display types ----------------------------------------------------------------

namespace {

// One display type: its name, size, and the display-memory address of rows 1..4; unlisted address
// entries are zero by aggregate initialisation.
struct TTypeRow {
    const char* Name;
    int Rows;
    int Columns;
    uint8_t Address[4];
};

// Indexed by type number, so the row order is the type numbering that LCDTypeName and the other
// lookups rely on.
const TTypeRow kTypes[kLcdTypeCount] = {
    {"1x8", 1, 8, {0x00}},
    {"1x16", 1, 16, {0x00}},
    // One row of 16, wired as two halves: characters 9..16 at 0x40.
    {"8+8", 1, 16, {0x00, 0x40}},
    {"1x20", 1, 20, {0x00}},
    {"1x40", 1, 40, {0x00}},
    {"2x8", 2, 8, {0x00, 0x40}},
    {"2x12", 2, 12, {0x00, 0x40}},
    {"2x16", 2, 16, {0x00, 0x40}},
    {"2x20", 2, 20, {0x00, 0x40}},
    {"2x24", 2, 24, {0x00, 0x40}},
    {"2x40", 2, 40, {0x00, 0x40}},
    {"4x16", 4, 16, {0x00, 0x40, 0x10, 0x50}},
    {"4x20", 4, 20, {0x00, 0x40, 0x14, 0x54}},
};

// Null for any type outside 0..kLcdTypeCount-1; each public lookup turns that into its own
// fallback.
const TTypeRow* TypeRow(int type) { return type >= 0 && type < kLcdTypeCount ? &kTypes[type] : nullptr; }

const char* const kKindNames[kLcdInsertKindCount] = {"TEXT", "INT",  "FIXED", "FLOAT", "EXP",  "HEX",
                                                     "BOOL", "BIN",  "%BAR",  "TIME",  "DATE", "STRING"};

// Digit counts come from files too: nothing wider than a line can show.
int Width(int32_t n) { return n < 0 ? 0 : (n > TLCDScreen::kLineLength ? TLCDScreen::kLineLength : n); }

// Pads with spaces on the left up to width; a text already as wide or wider is left as it is.
void PadLeft(std::string& s, int width)
{
    if (int(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), ' ');
}

// A value that does not fit shows as a run of '>' exactly as wide as the field, e.g. 3 digits
// gives ">>>".
void Overflow(std::string& out, int digits) { out.assign(size_t(digits), '>'); }

// Strips spaces at both ends; the end is cut first so the start offset b stays valid for the
// second erase.
void Trim(std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    s.erase(e);
    s.erase(0, b);
}

// The formatter writes the program's separator; the display wants the
// environment's.
void UseSeparator(std::string& s, const std::string& sep)
{
    // Nothing is replaced when the separators agree or the program separator is empty, since an
    // empty needle would match everywhere.
    const std::string program = DecimalSeparator();
    if (program == sep || program.empty())
        return;
    // The search restarts after the inserted separator, so a separator that contains the program's
    // one is not replaced again.
    for (size_t p = s.find(program); p != std::string::npos; p = s.find(program, p + sep.size()))
        s.replace(p, program.size(), sep);
}

// The value as a 32-bit integer, halves to even; false when it has none
// (not a number, or beyond the 32-bit range).
bool ToInt32(Extended x, int32_t& v)
{
    // The range check comes before rounding so NaN and huge values never reach RoundHalfEven; the
    // negated test also rejects NaN.
    if (!(x >= -2147483648.5L && x <= 2147483647.5L))
        return false;
    // 2147483647.5 passes the first check but rounds half-to-even to 2147483648, which the second
    // check rejects; -2147483648.5 rounds to -2147483648 and is kept.
    const long long r = RoundHalfEven(x);
    if (r < -2147483648LL || r > 2147483647LL)
        return false;
    v = int32_t(r);
    return true;
}

// The first character of a UTF-8 text as a display character.
char FirstDisplayChar(const std::string& utf8)
{
    if (utf8.empty())
        return ' ';
    const unsigned char c0 = static_cast<unsigned char>(utf8[0]);
    if (c0 < 0x80)
        return char(c0);
    // Sequence length comes from the lead byte; a stray continuation byte counts as a one-byte
    // character, and a truncated sequence decodes only the bytes present.
    int extra = c0 >= 0xF0 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC0 ? 1 : 0;
    char32_t cp = c0 & (0x3F >> extra);
    for (int i = 1; i <= extra && size_t(i) < utf8.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[size_t(i)]) & 0x3F);
    return UnicodeToCp1252(cp);
}

std::string Nines(int n) { return std::string(size_t(n), '9'); }

} // namespace

const char* LCDTypeName(int type)
{
    const TTypeRow* r = TypeRow(type);
    return r ? r->Name : "";
}

int LCDRows(int type)
{
    const TTypeRow* r = TypeRow(type);
    return r ? r->Rows : 1;
}

int LCDColumns(int type)
{
    const TTypeRow* r = TypeRow(type);
    return r ? r->Columns : 1;
}

uint8_t LCDRowAddress(int type, int row)
{
    const TTypeRow* r = TypeRow(type);
    return r && row >= 1 && row <= 4 ? r->Address[row - 1] : 0x00;
}

const char* LcdInsertKindName(int kind) { return kind >= 0 && kind < kLcdInsertKindCount ? kKindNames[kind] : "???"; }

// ---- inserts ----------------------------------------------------------------------

void TInsert::Assign(const TInsert& s)
{
    Row = s.Row;
    Column = s.Column;
    Kind = s.Kind;
    Text = s.Text;
    Channel = s.Channel;
    Digits = s.Digits;
    LeadingZeros = s.LeadingZeros;
    ShowSign = s.ShowSign;
    RightAlign = s.RightAlign;
    Decimals = s.Decimals;
    HighText = s.HighText;
    LowText = s.LowText;
}

Extended TInsert::Value() const
{
    // A bound value is used unchanged; everything below builds the editor's sample.
    if (ValueRef)
        return *ValueRef;
    // Not running: the widest value of the format, as its text reads.
    const int d = Width(Digits);
    const std::string sign = ShowSign ? "-" : "";
    switch (Kind) {
    // With 5 digits and a sign, INT samples "-99999", FIXED with 2 decimals "-99999.99", FLOAT
    // "-9999.9" (one digit goes to the fraction).
    case lkInt: return TextToNumber(sign + Nines(d));
    case lkFixed: return TextToNumber(sign + Nines(d) + "." + Nines(Width(Decimals)));
    case lkFloat: return TextToNumber(sign + Nines(d > 0 ? d - 1 : 0) + ".9");
    case lkExp: return -1.2345678e12L;
    case lkHex: return TextToNumber(Nines(d));
    case lkBar: return 100;
    default: return 0;
    }
}

std::string TInsert::Render(const TLcdEnvironment& env)
{
    std::string s;
    Render(s, env);
    return s;
}

void TInsert::Render(std::string& out, const TLcdEnvironment& env)
{
    // Clamped to 0..50 so a digit count read from a file cannot ask for a field wider than a line.
    const int digits = Width(Digits);
    const Extended x = Value();
    out.clear();
    switch (Kind) {
    case lkText:
        Utf8ToCp1252(Text, out);
        return;
    case lkInt: {
        int32_t v = 0;
        bool fits = ToInt32(x, v);
        // Without a sign, negative values show 0, however far below.
        if (!ShowSign && x < 0) {
            v = 0;
            fits = true;
        }
        const bool negative = fits ? v < 0 : x < 0;
        char buf[16];
        // With 3 digits, a sign and -1234: "1234" is too wide, becomes ">>>", then "->>>"; 7 with
        // leading zeros becomes " 007".
        std::snprintf(buf, sizeof buf, "%u", negative ? 0u - uint32_t(v) : uint32_t(v));
        out = buf;
        if (!fits || int(out.size()) > digits)
            Overflow(out, digits);
        else if (LeadingZeros)
            out.insert(0, size_t(digits) - out.size(), '0');
        if (ShowSign)
            out.insert(out.begin(), negative ? '-' : ' ');
        if (RightAlign)
            PadLeft(out, ShowSign ? digits + 1 : digits);
        return;
    }
    case lkFixed:
    case lkFloat:
    case lkExp: {
        uint8_t flags = Kind == lkFixed ? fmtFixed : Kind == lkFloat ? fmtFloat : fmtExponent;
        // Exponent format never gets the no-leading-zeros flag.
        if (!LeadingZeros && Kind != lkExp)
            flags |= fmtNoLeadingZeros;
        out = FormatNumber(flags, digits, Width(Decimals), x);
        // Trimmed before realigning so the formatter's own padding does not add to RightAlign's
        // width.
        Trim(out);
        UseSeparator(out, env.DecimalSeparator);
        if (!ShowSign && !out.empty() && out[0] == '-')
            out.erase(0, 1);
        if (RightAlign) {
            // Widths per kind: FIXED digits plus decimals plus the separator, FLOAT digits plus
            // the separator, EXP digits plus five places for the exponent part.
            const int width = Kind == lkFixed ? digits + Width(Decimals) + 1 : Kind == lkFloat ? digits + 1 : digits + 5;
            PadLeft(out, ShowSign ? width + 1 : width);
        }
        return;
    }
    case lkHex: {
        // Negative values show their 32-bit two's complement; up to 2^32 - 1
        // the value has its own eight digits.
        long long r = 0;
        // r is only assigned when the range test passes, so an out-of-range or NaN value leaves r
        // at 0 and fits false.
        const bool fits = x >= -2147483648.5L && x < 4294967295.5L && (r = RoundHalfEven(x)) >= -2147483648LL &&
                          r <= 4294967295LL;
        char buf[16];
        // The printf width stops at 8 since a 32-bit value never needs more; wider fields get
        // their extra zeros from the insert below.
        std::snprintf(buf, sizeof buf, "%0*X", digits < 8 ? digits : 8, uint32_t(r));
        out = buf;
        // E.g. 0x1FF with 2 digits prints "1FF", three characters, and shows as ">>".
        if (!fits || int(out.size()) > digits)
            Overflow(out, digits);
        else
            out.insert(0, size_t(digits) - out.size(), '0');
        return;
    }
    case lkBool:
        // Values above 2.5 count as high, the same threshold the port drivers use for a pin level.
        Utf8ToCp1252(x > 2.5L ? HighText : LowText, out);
        return;
    case lkBin: {
        // Empty high or low texts are filled in on the insert itself, which is why Render is not
        // const.
        if (HighText.empty())
            HighText = "1";
        if (LowText.empty())
            LowText = "0";
        int32_t v = 0;
        // Negative values and values needing more than digits bits overflow; with 31 or more
        // digits every non-negative int32_t fits.
        if (!ToInt32(x, v) || v < 0 || (digits < 31 && v >= (int32_t(1) << digits))) {
            Overflow(out, digits);
            return;
        }
        // 5 with 4 digits gives "0101" in the first characters of LowText and HighText; bits 31
        // and up always show the low character.
        const char one = FirstDisplayChar(HighText), zero = FirstDisplayChar(LowText);
        for (int bit = digits - 1; bit >= 0; --bit)
            out.push_back(bit < 31 && (v >> bit) & 1 ? one : zero);
        return;
    }
    case lkBar: {
        // Not a number fails the test too.
        if (!(x >= 0 && x <= 100)) {
            Overflow(out, digits);
            return;
        }
        // Full blocks in proportion to the percentage: 10 digits at 45 gives 4.5, which rounds
        // half-to-even to 4 blocks.
        out.assign(size_t(RoundHalfEven(Extended(digits) * x / 100)), '\xFF');
        if (RightAlign)
            PadLeft(out, digits);
        return;
    }
    case lkTime:
    case lkDate: {
        // A clock set in the environment takes precedence over the program's clock.
        const IClock& clock = env.Clock ? *env.Clock : GetClock();
        const DateTimeParts now = DecodeDateTime(clock.Now());
        const auto& text = Kind == lkTime ? env.TimeText : env.DateText;
        // With no text function set, TIME and DATE render empty.
        if (text)
            text(now, out);
        return;
    }
    case lkString: {
        if (TextRef) {
            Utf8ToCp1252(*TextRef, out);
        } else {
            out = "$";
            // Sample text: with 5 digits the loop gives "$ABBCC", which the clip below cuts to
            // "$ABBC".
            for (int k = 1; k <= digits; ++k)
                out.push_back(char('A' + k / 2));
        }
        if (int(out.size()) > digits)
            out.resize(size_t(digits));
        if (RightAlign)
            PadLeft(out, digits);
        return;
    }
    default:
        return;
    }
}

std::string TInsert::Describe() const
{
    switch (Kind) {
    case lkText: return "TEXT(\"" + Text + "\")";
    case lkTime: return "TIME";
    case lkDate: return "DATE";
    case lkString: return "$STRING";
    default:
        if (Kind <= lkBar)
            return std::string(kKindNames[Kind]) + "(IN" + std::to_string(Channel) + ")";
        return "???";
    }
}

void TInsert::WriteToStream(TWriter& w) const
{
    w.WriteInteger(Row);
    w.WriteInteger(Column);
    w.WriteInteger(Kind);
    w.WriteString(Text);
    w.WriteInteger(Channel);
    w.WriteInteger(Digits);
    w.WriteInteger(Decimals);
    w.WriteBoolean(ShowSign);
    w.WriteBoolean(LeadingZeros);
    w.WriteBoolean(RightAlign);
    w.WriteString(HighText);
    w.WriteString(LowText);
}

void TInsert::ReadFromStream(TReader& r)
{
    // Fields are read into a temporary and copied over in one Assign, so a read that stops partway
    // leaves this insert's fields as they were.
    TInsert t;
    t.Row = r.ReadInteger();
    t.Column = r.ReadInteger();
    const size_t at = r.stream().position();
    const int32_t kind = r.ReadInteger();
    if (kind < 0 || kind > 255)
        r.fail("LCD insert kind " + std::to_string(kind) + " unknown", at);
    t.Kind = uint8_t(kind);
    t.Text = r.ReadString();
    t.Channel = r.ReadInteger();
    t.Digits = r.ReadInteger();
    t.Decimals = r.ReadInteger();
    t.ShowSign = r.ReadBoolean();
    t.LeadingZeros = r.ReadBoolean();
    t.RightAlign = r.ReadBoolean();
    t.HighText = r.ReadString();
    t.LowText = r.ReadString();
    Assign(t);
}

// ---- screens ----------------------------------------------------------------------

TLCDScreen::TLCDScreen()
{
    // Storage is reserved up front so Render can reuse these strings without reallocating.
    for (auto& l : Lines)
        l.reserve(kLineLength);
    scratch_.reserve(2 * kLineLength);
    // A new screen is never empty: it starts with one default TEXT insert.
    Inserts.push_back(std::make_unique<TInsert>());
}

void TLCDScreen::Render(const TLcdEnvironment& env)
{
    for (auto& l : Lines)
        l.assign(kLineLength, ' ');
    for (auto& ins : Inserts) {
        // scratch_ is rendered before the row check, so inserts on rows outside 1..4 still run
        // their Render but are then skipped.
        ins->Render(scratch_, env);
        if (ins->Row < 1 || ins->Row > 4)
            continue;
        std::string& line = Lines[size_t(ins->Row - 1)];
        for (size_t k = 0; k < scratch_.size(); ++k) {
            // Column arithmetic is 64-bit so a huge Column cannot overflow; characters left of
            // column 1 are clipped, e.g. Column -1 with "ABCD" puts 'C' in column 1.
            const int64_t pos = int64_t(ins->Column) + int64_t(k);
            if (pos > kLineLength)
                break;
            if (pos >= 1)
                line[size_t(pos - 1)] = scratch_[k];
        }
    }
}

void TLCDScreen::Assign(const TLCDScreen& s)
{
    // Without this check ClearInserts would destroy the very inserts about to be copied.
    if (&s == this)
        return;
    ClearInserts();
    for (size_t i = 0; i < Lines.size(); ++i)
        Lines[i] = s.Lines[i].substr(0, kLineLength);
    for (auto& ins : s.Inserts) {
        auto copy = std::make_unique<TInsert>();
        copy->Assign(*ins);
        Inserts.push_back(std::move(copy));
    }
}

void TLCDScreen::ClearInserts() { Inserts.clear(); }

void TLCDScreen::WriteToStream(TWriter& w) const
{
    w.WriteInteger(int32_t(Inserts.size()));
    for (auto& ins : Inserts)
        ins->WriteToStream(w);
}

void TLCDScreen::ReadFromStream(TReader& r)
{
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    // Each insert needs at least kMinInsertRecord bytes, so a count larger than the remaining
    // bytes allow is rejected before any memory is reserved.
    if (n < 0 || size_t(n) > r.stream().remaining() / kMinInsertRecord)
        r.fail("LCD screen with " + std::to_string(n) + " inserts exceeds what the stream holds", at);
    std::vector<std::unique_ptr<TInsert>> fresh;
    fresh.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto ins = std::make_unique<TInsert>();
        ins->ReadFromStream(r);
        fresh.push_back(std::move(ins));
    }
    // The old inserts are replaced only after all n records were read.
    Inserts = std::move(fresh);
}

} // namespace vk
