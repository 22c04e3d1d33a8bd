// Text-line, segment-image, fixed-frame and instrument protocols (see
// MeterProtocols.h). Each check bounds what its decoder reads: a decoder is
// only ever handed a frame its check called valid, so device bytes never
// index past a frame.
#include "hardware/framework/MeterProtocols.h"
#include "hardware/framework/MeterBytes.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace vk {

namespace {

using namespace meterbytes;

// UTF-8 degree sign. It replaces the meters' own degree byte 0xF8, and the "^" of the PR506 lines.
const char* const kDeg = "\u00B0";

// Low nibble of byte i, read through At; Hi below gives the high nibble.
uint8_t Lo(std::string_view b, size_t i) { return At(b, i) & 0x0F; }
uint8_t Hi(std::string_view b, size_t i) { return At(b, i) >> 4; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// The meters' own character set: printable ASCII, 0xF8 degree, 0xEA ohm.
bool IsMeterChar(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == 0xF8 || c == 0xEA; }

// Substring of at most n characters from `from`. A field that starts at or past the end of s gives
// an empty string, so a decoder may name fixed columns of a short record. Example: Part("abc", 1,
// 5) is "bc".
std::string Part(std::string_view s, size_t from, size_t n)
{
    return from < s.size() ? std::string(s.substr(from, n)) : std::string();
}

// A number text as the meters write it; false when it is none.
bool Convert(std::string_view text, double& out)
{
    // Blanks are trimmed before parsing, so an all-blank field fails as "no number" instead of
    // reading as 0.
    const std::string t = TrimBlanks(text);
    return !t.empty() && ParseNumber(t, out);
}

// The meters' degree and ohm bytes as UTF-8 text.
std::string MeterText(std::string_view s)
{
    // Copies byte by byte: 0xF8 becomes "°" and 0xEA becomes "Ohm"; every other byte passes
    // unchanged.
    std::string out;
    for (char c : s) {
        if (uint8_t(c) == 0xF8)
            out += kDeg;
        else if (uint8_t(c) == 0xEA)
            out += "Ohm";
        else
            out += c;
    }
    return out;
}

// Each byte already present is tested against ok(i, c) before the length is checked. A wrong byte
// is rejected as soon as it arrives, not after `length` bytes. Example with length 12: five good
// bytes give NeedMore, and a bad third byte gives Invalid (skip one).
template <class Ok> TFrameCheck CheckFixed(std::string_view b, size_t length, Ok ok)
{
    const size_t n = std::min(b.size(), length);
    for (size_t i = 0; i < n; ++i)
        if (!ok(i, uint8_t(b[i])))
            return {TFrameState::Invalid, 0};
    if (b.size() < length)
        return {TFrameState::NeedMore, 0};
    return {TFrameState::Valid, length};
}

// Characters up to a CR, min..max of them, a LF after the CR (required or
// optional) part of the frame.
TFrameCheck CheckLine(std::string_view b, size_t min, size_t max, bool needLf, bool (*ok)(uint8_t))
{
    // Scans for the CR. Each byte before it must pass ok and lie below index max. A CR at index
    // max is still accepted, so a line holds min..max characters before its CR.
    for (size_t i = 0; i < b.size(); ++i) {
        const uint8_t c = uint8_t(b[i]);
        if (c == '\r') {
            if (i < min)
                return {TFrameState::Invalid, 0};
            // The CR is the last byte buffered. With needLf the frame waits for its LF; otherwise
            // the line is taken without it. For CheckTextLine, a LF that arrives later then starts
            // the next scan and fails IsMeterChar.
            if (i + 1 >= b.size())
                return needLf ? TFrameCheck{TFrameState::NeedMore, 0} : TFrameCheck{TFrameState::Valid, i + 1};
            if (b[i + 1] == '\n')
                return {TFrameState::Valid, i + 2};
            // Something other than LF follows the CR.
            return needLf ? TFrameCheck{TFrameState::Invalid, 0} : TFrameCheck{TFrameState::Valid, i + 1};
        }
        // A line that runs past max characters without a CR is rejected at the first extra byte,
        // not when its CR finally comes.
        if (i >= max || !ok(c))
            return {TFrameState::Invalid, 0};
    }
    return {TFrameState::NeedMore, 0};
}

// Strips every trailing CR and LF, in any order or count.
std::string WithoutLineEnd(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// Replaces only the first occurrence; the text is left as it is when `what` is absent.
void ReplaceFirst(std::string& s, std::string_view what, std::string_view with)
{
    const size_t p = s.find(what);
    if (p != std::string::npos)
        s.replace(p, what.size(), with);
}

// Decimal digits as a number; 0 when any is not a digit.
int DigitsValue(std::string_view s)
{
    // An empty string gives 0, as does any non-digit. Example: "0123" gives 123.
    int n = 0;
    for (char c : s) {
        if (!IsDigit(uint8_t(c)))
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// True for "OL" or "O.L" anywhere in the text.
bool HasOverloadText(std::string_view s)
{
    return s.find("OL") != std::string_view::npos || s.find("O.L") != std::string_view::npos;
}

} // namespace

// ToFixed always gives three decimals. Commas then go in every three digits, from the point
// towards the front.
std::string GroupedNumber(double v)
{
    std::string s = ToFixed(v, 3);
    const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    size_t point = s.find('.');
    if (point == std::string::npos)
        point = s.size();
    // p > start + 3 keeps at least one digit ahead of each comma and never puts one right after
    // the sign. Example: "-1234567.500" has start 1 and point 8. A comma goes in at 5, then at 2,
    // giving "-1,234,567.500"; p = 2 ends the loop.
    for (size_t p = point; p > start + 3; p -= 3)
        s.insert(p - 3, 1, ',');
    return s;
}

// ---------------------------------------------------------------------------
// Text lines

TFrameCheck CheckTextLine(std::string_view b) { return CheckLine(b, 5, 32, false, IsMeterChar); }

TMeterReading DecodePR506(std::string_view frame)
{
    TMeterReading r;
    const std::string line = WithoutLineEnd(frame);
    // The mode word goes; the number runs to the next blank (8 characters at most).
    const size_t mode = line.find(' ');
    // Without a blank there is no mode word in front of a number, so nothing is shown.
    if (mode == std::string::npos) {
        r.Valid = false;
        return r;
    }
    // First non-blank after the mode word. Example: "DC -1.234 V" has mode 2 and from 3.
    size_t from = line.find_first_not_of(' ', mode);
    if (from == std::string::npos) {
        r.Valid = false;
        return r;
    }
    const size_t end = line.find(' ', from);
    // The number runs to the next blank, at most 8 characters. In the example, end is 9 and number
    // is "-1.234".
    std::string number = line.substr(from, std::min<size_t>(end == std::string::npos ? line.size() - from : end - from, 8));
    // The unit is the last word of what follows the number, so "DC -1.234  mV" gives "mV".
    const std::string rest = end == std::string::npos ? std::string() : TrimBlanks(line.substr(end + 1));
    const size_t lastBlank = rest.rfind(' ');
    std::string unit = lastBlank == std::string::npos ? rest : rest.substr(lastBlank + 1);
    // number is never empty here, because `from` points at a non-blank. A positive number gets a
    // leading blank, so its digits line up with a "-" or with " O.L".
    if (number[0] != '-')
        number.insert(0, 1, ' ');
    // The display text gets the meter's byte conversions plus "^" as degree and "ohm" as "Ohm".
    std::string text = MeterText(number + " " + unit);
    ReplaceFirst(text, "^", kDeg);
    ReplaceFirst(text, "ohm", "Ohm");
    r.Number = number;
    // Unit is cut from the converted text after the number and its blank, so it carries these
    // replacements too.
    r.Unit = text.substr(number.size() + 1);
    r.Text = text;
    // An overload returns here, still valid, with Value left at 0.
    r.Overload = HasOverloadText(text);
    double v = 0;
    if (r.Overload)
        return r;
    if (!Convert(number, v)) {
        r.Valid = false;
        return r;
    }
    r.Value = v * PrefixFactor(unit);
    return r;
}

// Twelve bytes: the 11th (index 10) is a blank or 'z', the 12th may be anything, and the rest are
// meter characters.
TFrameCheck CheckVC350(std::string_view b)
{
    return CheckFixed(b, 12, [](size_t i, uint8_t c) {
        if (i == 10)
            return c == ' ' || c == 'z';
        return i == 11 || IsMeterChar(c);
    });
}

TMeterReading DecodeVC350(std::string_view frame)
{
    TMeterReading r;
    // The display is the first 11 bytes. An ohm byte ends it: whatever follows that byte is
    // dropped, and "Ohm" is appended.
    std::string display(frame.substr(0, std::min<size_t>(frame.size(), 11)));
    const size_t ohm = display.find('\xEA');
    if (ohm != std::string::npos)
        display = display.substr(0, ohm) + "Ohm";
    const size_t deg = display.find('\xF8');
    if (deg != std::string::npos)
        display.replace(deg, 1, kDeg);
    r.Text = display;
    // Overload is looked for in the whole frame, so "OL" in either field counts.
    if (HasOverloadText(frame)) {
        r.Overload = true;
        return r;
    }
    const std::string number = TrimBlanks(Part(frame, 0, 8));
    const std::string unit = TrimBlanks(Part(frame, 8, 3));
    // The number may hold only sign, point and digits. The unit may hold only letters, blanks and
    // the ohm and degree bytes.
    bool ok = !number.empty() && number.find_first_not_of("-.0123456789") == std::string::npos;
    for (char c : unit)
        ok = ok && (c == ' ' || std::isalpha(uint8_t(c)) || uint8_t(c) == 0xEA || uint8_t(c) == 0xF8);
    double v = 0;
    if (!ok || !Convert(number, v)) {
        r.Valid = false;
        return r;
    }
    r.Number = number;
    r.Unit = MeterText(unit);
    // A missing unit scales by 1.
    r.Value = v * (unit.empty() ? 1.0 : PrefixFactor(unit));
    return r;
}

TFrameCheck CheckVC6x5(std::string_view b)
{
    // Nothing is decided until a LF is buffered.
    const size_t lf = b.find('\n');
    if (lf == std::string_view::npos)
        return {TFrameState::NeedMore, 0};
    // A line without its CR in the first 15 characters is skipped whole:
    // the tail of "DC -1.234 V   xx" would pass for a line and read +1.234.
    // Noise in front of a line is skipped byte by byte.
    const size_t cr = b.substr(0, lf).find('\r');
    // Invalid with Length lf + 1 skips the whole line together with its LF. Example: "DC -1.234 V
    // xx\r\n" has its CR at 16, so all 18 bytes go.
    if (cr == std::string_view::npos || cr > 14)
        return {TFrameState::Invalid, lf + 1};
    // The CR lies within the first 15 characters: a normal line check with a required LF, 1..14
    // characters.
    return CheckLine(b, 1, 14, true, IsMeterChar);
}

TMeterReading DecodeVC6x5(std::string_view frame)
{
    TMeterReading r;
    const std::string line = WithoutLineEnd(frame);
    std::string display = line;
    const size_t ohm = display.find('\xEA');
    if (ohm != std::string::npos)
        display = display.substr(0, ohm) + "Ohm";
    const size_t deg = display.find('\xF8');
    if (deg != std::string::npos)
        display.replace(deg, 1, kDeg);
    r.Text = display;
    // The last digit splits number from unit. Below index 2 there are no digits after the two mode
    // characters, and the line is valid only as an "O.L" overload.
    const size_t last = line.find_last_of("0123456789");
    if (last == std::string::npos || last < 2) {
        r.Overload = display.find("O.L") != std::string::npos;
        r.Valid = r.Overload;
        return r;
    }
    // At most four unit characters are kept.
    std::string unit = TrimBlanks(line.substr(last + 1));
    if (unit.size() > 4)
        unit.resize(4);
    std::string number;
    // Takes the text from index 2 up to the last digit (8 characters at most) and drops inner
    // blanks. Example: "DC+1 234 mV" has last digit 7. "+1 234" becomes "+1234", then " 1234"
    // below, with unit "mV".
    for (char c : TrimBlanks(line.substr(2, std::min<size_t>(last - 1, 8))))
        if (c != ' ')
            number += c;
    // A leading "+" becomes the blank of the sign column.
    ReplaceFirst(number, "+", " ");
    double v = 0;
    if (!Convert(number, v)) {
        r.Valid = false;
        return r;
    }
    r.Number = number;
    r.Unit = MeterText(unit);
    r.Value = v * PrefixFactor(unit);
    return r;
}

TFrameCheck CheckGDM70x(std::string_view b)
{
    // A record must start with STX. Anything else is skipped byte by byte.
    if (b.empty())
        return {TFrameState::NeedMore, 0};
    if (b[0] != '\x02')
        return {TFrameState::Invalid, 0};
    // A record is short: a stream that never shows the next STX is out of step.
    constexpr size_t kMaxRecord = 64;
    // The next STX ends this record and is not part of it. A record longer than 64 bytes is
    // refused.
    const size_t next = b.find('\x02', 1);
    if (next != std::string_view::npos)
        return next <= kMaxRecord ? TFrameCheck{TFrameState::Valid, next} : TFrameCheck{TFrameState::Invalid, 0};
    // More than 64 bytes without a second STX: the leading STX is dropped so the scan can move on.
    return b.size() > kMaxRecord ? TFrameCheck{TFrameState::Invalid, 0} : TFrameCheck{TFrameState::NeedMore, 0};
}

TMeterReading DecodeGDM70x(std::string_view frame)
{
    TMeterReading r;
    // The columns below count from after the STX.
    const std::string_view rec = frame.substr(std::min<size_t>(frame.size(), 1));
    // First reading: number in record characters 2..7, unit in 8..11.
    const std::string n1 = TrimBlanks(Part(rec, 2, 6)), u1 = TrimBlanks(Part(rec, 8, 4));
    double v1 = 0;
    if (!Convert(n1, v1)) {
        r.Valid = false;
        return r;
    }
    r.Number = n1;
    r.Unit = u1;
    ReplaceFirst(r.Unit, "OHM", "Ohm");
    r.Text = n1 + " " + r.Unit;
    r.Value = v1 * PrefixFactor(u1);
    double v2 = 0;
    // The second reading (characters 14..19, unit 20..23) is shown only when it parses. A bad
    // second field leaves the first reading valid.
    if (Convert(Part(rec, 14, 6), v2)) {
        r.SubDisplay = true;
        r.SubValue = v2 * PrefixFactor(TrimBlanks(Part(rec, 20, 4)));
    }
    return r;
}

// ---------------------------------------------------------------------------
// Segment images

namespace {

constexpr size_t kHC608Bytes = 15;   // the decoder reads bits up to 120
// At most 24 nibble pairs, 48 nibble bytes, between the start byte and "]".
constexpr size_t kHC608MaxPairs = 24;

// Pairs bytes i and i+1 from index 1, the second as the high nibble: packed = b[i+1] * 16 + b[i].
// The loop stops before the final "]". Example: a start byte, 30 nibbles and "]" pack into 15
// bytes.
std::string HC608Pack(std::string_view frame)
{
    std::string packed;
    // Byte 0 starts the frame, the last is "]"; the nibbles between pair up.
    for (size_t i = 1; i + 2 < frame.size(); i += 2)
        packed += char(uint8_t(At(frame, i + 1) * 16 + At(frame, i)));
    return packed;
}

} // namespace

TFrameCheck CheckHC608(std::string_view b)
{
    if (b.empty())
        return {TFrameState::NeedMore, 0};
    // Any byte may start a frame except "]".
    if (b[0] == ']')
        return {TFrameState::Invalid, 0};
    for (size_t i = 1; i < b.size(); ++i) {
        const uint8_t c = uint8_t(b[i]);
        // A "]" at index i follows i - 1 nibbles, which pack into (i - 1) / 2 bytes. Example: "]"
        // at 31 gives 15 bytes and a valid 32-byte frame; "]" at 30 gives 14 bytes and is refused.
        if (c == ']')
            return (i - 1) / 2 >= kHC608Bytes ? TFrameCheck{TFrameState::Valid, i + 1}
                                              : TFrameCheck{TFrameState::Invalid, 0};
        // Between start and "]" only nibble values pass, and a "]" must come by index 49.
        if (c > 0x0F || i > 2 * kHC608MaxPairs)
            return {TFrameState::Invalid, 0};
    }
    return {TFrameState::NeedMore, 0};
}

TMeterReading DecodeHC608(std::string_view frame)
{
    TMeterReading r;
    const std::string p = HC608Pack(frame);
    if (p.size() < kHC608Bytes) {
        r.Valid = false;
        return r;
    }
    // Bit numbers count from 1 across the packed bytes. Bit n is bit (n-1) % 8 of byte (n-1) / 8,
    // so bit 43 is bit 2 of byte 5.
    auto bit = [&](int n) { return Bit(p, size_t(n - 1) / 8, (n - 1) % 8); };
    // Collects seven bits from base into a segment code, through `order`, and looks it up. A digit
    // with no bits set reads as '0'. Any unlisted pattern gives '/', which marks the reading as
    // overload below.
    auto digit = [&](int base) -> char {
        // a f e d b g c from the base bit on
        static const int order[] = {0, 5, 4, 3, 1, 6, 2};
        uint8_t code = 0;
        for (int k = 0; k < 7; ++k)
            if (bit(base + k))
                code |= uint8_t(1 << order[k]);
        switch (code) {
        case 0x00:
        case 0x3F: return '0';
        case 0x06: return '1';
        case 0x5B: return '2';
        case 0x4F: return '3';
        case 0x66: return '4';
        case 0x6D: return '5';
        case 0x7D: return '6';
        case 0x27: return '7';
        case 0x7F: return '8';
        case 0x6F: return '9';
        default: return '/';
        }
    };
    // Sign bit, then five digits. A point bit after each of the first four digits puts the decimal
    // point there.
    std::string n = bit(43) ? "-" : "";
    n += digit(45);
    if (bit(52)) n += '.';
    n += digit(53);
    if (bit(60)) n += '.';
    n += digit(61);
    if (bit(68)) n += '.';
    n += digit(89);
    if (bit(96)) n += '.';
    n += digit(97);
    // One unreadable digit turns the whole number into " O.L", and Value stays 0.
    r.Overload = n.find('/') != std::string::npos;
    if (r.Overload)
        n = " O.L";
    // The highest point bit wins. Example: bit 60 alone gives Range 2, a point after the second
    // digit.
    r.Range = bit(96) ? 4 : bit(68) ? 3 : bit(60) ? 2 : bit(52) ? 1 : 0;
    std::string unit;
    // Prefix bits are tried in table order, and a later set bit replaces an earlier one. Unit bits
    // are appended after the prefix.
    const struct { int bit; const char* text; } prefixes[] = {
        {118, "u"}, {119, "m"}, {113, "K"}, {117, "M"}, {120, "n"}};
    for (const auto& x : prefixes)
        if (bit(x.bit))
            unit = x.text;
    const struct { int bit; const char* text; } units[] = {
        {111, "A"}, {114, "V"}, {106, "Hz"}, {110, "Ohm"}, {112, "F"}, {115, "S"}, {116, kDegC}, {107, kDegF}};
    for (const auto& x : units)
        if (bit(x.bit))
            unit += x.text;
    r.Number = n;
    r.Unit = unit;
    r.Text = n + " " + unit;
    r.Value = r.Overload ? 0.0 : MeterNumber(n) * PrefixFactor(unit);
    return r;
}

namespace {

// Bytes counting 1.. in their high nibbles.
bool CountsAt(size_t i, uint8_t c) { return (c >> 4) == i + 1; }

// Digit k (1..4) comes from bytes 2k-1 and 2k. The low 3 bits of the first byte join the low
// nibble of the second, shifted up by 3. A blank or unlisted pattern counts as 0.
int SegmentDigit14(std::string_view b, size_t k)
{
    const int code = (At(b, 2 * k - 1) & 7) + Lo(b, 2 * k) * 8;
    switch (code) {
    case 40: return 1;
    case 41: return 7;
    case 58: return 4;
    case 93: return 2;
    case 115: return 5;
    case 119: return 6;
    case 121: return 3;
    case 123: return 9;
    case 127: return 8;
    default: return 0;
    }
}

// As SegmentDigit14 for the 15-byte layout. Bits 1..3 of byte 2k-1 move to bits 5..7, next to the
// low nibble of byte 2k.
int SegmentDigit15(std::string_view b, size_t k)
{
    const int code = ((At(b, 2 * k - 1) * 16) & 0xE0) | Lo(b, 2 * k);
    switch (code) {
    case 10: return 1;
    case 78: return 4;
    case 138: return 7;
    case 143: return 3;
    case 173: return 2;
    case 199: return 5;
    case 207: return 9;
    case 231: return 6;
    case 239: return 8;
    default: return 0;
    }
}

// The DT 4000 ZC image and both VA18B images. mask e marks point and sign;
// (a, b, c) the prefix and unit bits.
TMeterReading DecodeImage(std::string_view f, bool fifteen, bool dt4000)
{
    TMeterReading r;
    // e is the bit of the point and sign flags. a, bm and c are the bits of the prefix and unit
    // flags. All differ between the two layouts.
    const int e = fifteen ? 1 : 8;
    const int a = fifteen ? 4 : 2, bm = fifteen ? 1 : 8, c = fifteen ? 2 : 4;
    int n = 0;
    // Four digits make an integer: digits 1, 2, 3, 4 give 1234.
    for (size_t k = 1; k <= 4; ++k)
        n = n * 10 + (fifteen ? SegmentDigit15(f, k) : SegmentDigit14(f, k));
    double v = n;
    // Point flags in bytes 3, 5 and 7 divide by 1000, 100 or 10. The first match wins, so 1234
    // with the byte-3 flag is 1.234.
    if (At(f, 3) & e)
        v /= 1000;
    else if (At(f, 5) & e)
        v /= 100;
    else if (At(f, 7) & e)
        v /= 10;
    if (At(f, 1) & e)
        v = -v;
    double factor = 1;
    std::string unit;
    // Prefix flags are tested in order, and a later set flag overrides both factor and letter.
    // Unit flags then append their text.
    if (At(f, 10) & a) { factor = 1e6; unit = "M"; }
    if (At(f, 9) & a) { factor = 1e3; unit = "K"; }
    if (At(f, 10) & bm) { factor = 1e-3; unit = "m"; }
    if (At(f, 9) & bm) { factor = 1e-6; unit = "u"; }
    if (At(f, 9) & c) { factor = 1e-9; unit = "n"; }
    if (At(f, 11) & c) unit += "Ohm";
    if (At(f, 11) & bm) unit += "F";
    if (At(f, 12) & a) unit += "Hz";
    if (At(f, 12) & c) unit += "V";
    if (At(f, 12) & bm) unit += "A";
    if (dt4000) {
        if (Bit(f, 13, 1)) unit += "hFE";
        if (Bit(f, 13, 2)) unit += kDegC;
    } else {
        if (Bit(f, 13, 1)) unit += kDegC;
        if (fifteen && Bit(f, 13, 0)) unit += kDegF;
    }
    // Number always shows three decimals and thousands commas: 1234 is "1,234.000".
    r.Number = GroupedNumber(v);
    r.Unit = unit;
    r.Text = r.Number + " " + unit;
    r.Value = v * factor;
    return r;
}

} // namespace

// Fourteen bytes whose high nibbles count 1..14.
TFrameCheck CheckDT4000ZC(std::string_view b) { return CheckFixed(b, 14, CountsAt); }

TMeterReading DecodeDT4000ZC(std::string_view frame) { return DecodeImage(frame, false, true); }

TFrameCheck CheckVA18B(std::string_view b)
{
    // The first 14 bytes must count 1..14 like a DT 4000 ZC image.
    const TFrameCheck head = CheckFixed(b, 14, CountsAt);
    if (head.State != TFrameState::Valid)
        return head;
    // The 15th byte says which layout: its own count, or the next image.
    if (b.size() < 15)
        return {TFrameState::NeedMore, 0};
    // A 15th byte with high nibble 15 completes a 15-byte image. Any other byte starts the next
    // image and leaves this one at 14. Example: 0xF3 gives 15, 0x1A gives 14.
    return {TFrameState::Valid, (uint8_t(b[14]) >> 4) == 15 ? size_t(15) : size_t(14)};
}

TMeterReading DecodeVA18B(std::string_view frame)
{
    // The frame length chosen by CheckVA18B selects the layout.
    return DecodeImage(frame, frame.size() >= 15, false);
}

// ---------------------------------------------------------------------------
// HYGROSENS instruments

TChannelReading DecodeAnemometer8903(std::string_view rec)
{
    TChannelReading out;
    double v = 0;
    // Channel 1 is the first number run in characters 8..15, counted from 0.
    if (Convert(ExtractNumber(Part(rec, 8, 8)), v))
        out.Put(1, v);
    // The prefix letter is at character 6. A blank there scales by 1.
    const std::string prefix = TrimBlanks(Part(rec, 6, 1));
    // Characters 0..6 include the prefix letter itself. ExtractNumber keeps only the first run of
    // number characters.
    if (Convert(ExtractNumber(Part(rec, 0, 7)), v))
        out.Put(2, v * (prefix.empty() ? 1.0 : PrefixFactor(prefix)));
    return out;
}

TChannelReading DecodeHygrometer8711(std::string_view rec)
{
    TChannelReading out;
    std::string s = Part(rec, 7, 8);
    size_t l = s.find('%');
    double v = 0;
    // Without a '%' the record gives no channel at all, not even the temperature.
    if (l == std::string::npos)
        return out;
    // The humidity text starts one character after the slice's start and ends before the '%'.
    // Example: " 45.2%" reads 45.2.
    if (l >= 1 && Convert(s.substr(1, l - 1), v))
        out.Put(1, v);
    s = Part(rec, 0, 9);
    // A 'C' is looked for first, then an 'F'. The number lies between the slice's second character
    // and that letter.
    l = s.find('C');
    if (l == std::string::npos)
        l = s.find('F');
    if (l != std::string::npos && l >= 1 && Convert(s.substr(1, l - 1), v))
        out.Put(2, v);
    return out;
}

TChannelReading DecodeThermometer8851(std::string_view rec, int channels)
{
    TChannelReading out;
    // Two channels at most, whatever `channels` asks for.
    for (int ch = 1; ch <= std::min(channels, 2); ++ch) {
        // Sensor 1 is read from characters 0..8, sensor 2 from 9..22.
        const std::string s = ch == 1 ? Part(rec, 0, 9) : Part(rec, 9, 14);
        // A field without 'C' or 'F' ends the loop, so a missing first sensor leaves the second
        // unread as well.
        if (s.find_first_of("CF") == std::string::npos)
            break;
        double v = 0;
        if (Convert(ExtractNumber(s), v))
            out.Put(ch, v);
    }
    return out;
}

TChannelReading DecodeManometer82xxx(std::string_view rec)
{
    TChannelReading out;
    double v = 0;
    if (Convert(ExtractNumber(Part(rec, 0, 8)), v))
        out.Put(1, v);
    return out;
}

// ---------------------------------------------------------------------------
// PCE records

TFrameCheck CheckPCERecord(std::string_view b)
{
    // Characters 2..6 (channel, unit code, sign, decimals) must be digits. Characters 7..14 are
    // digits or 0x18. Characters 0, 1 and 15 may be anything.
    return CheckFixed(b, 16, [](size_t i, uint8_t c) {
        if (i >= 2 && i <= 6)
            return IsDigit(c);
        if (i >= 7 && i <= 14)
            return IsDigit(c) || c == 0x18;
        return true;
    });
}

namespace {

// The record's number with its decimals, negative by the sign digit.
bool PCENumber(std::string_view rec, double& v)
{
    // The eight digits are at characters 7..14.
    std::string number = Part(rec, 7, 8);
    // The decimals digit puts the point that many places from the end. Example: "00012345" with 2
    // becomes "000123.45", which is 123.45. A count of 0, or one over 8, adds no point.
    const int d = At(rec, 6) - '0';
    if (d > 0 && size_t(d) <= number.size())
        number.insert(number.size() - size_t(d), 1, '.');
    if (!Convert(number, v))
        return false;
    // A sign digit of '1' makes the value negative.
    if (At(rec, 5) == '1')
        v = -v;
    return true;
}

} // namespace

TChannelReading DecodePCE910Record(std::string_view rec)
{
    TChannelReading out;
    static const struct {
        int code;
        const char* unit;
        double toPa;
    } kUnits[] = {{23, "psi", 6894.757293178},      {25, "inch(H2O)", 249.08891}, {26, "Atm", 101325},
                  {77, "Kg/cm\u00B2", 98066.5},     {78, "mm(Hg)", 133.3223684211},
                  {79, "m(H2O)", 9806.65},          {80, "inch(Hg)", 3386.388157896448},
                  {86, "mbar", 100}};
    // The unit code is the two digits at characters 3 and 4. Each code in kUnits gives both a
    // display unit and a factor to Pa.
    const int code = (At(rec, 3) - '0') * 10 + (At(rec, 4) - '0');
    // An unknown code gives no channels and no text.
    for (const auto& u : kUnits) {
        if (u.code != code)
            continue;
        double v = 0;
        if (!PCENumber(rec, v))
            return out;
        // Channel 1 is converted to Pa, channel 2 is as displayed. Example: 12.5 mbar puts 1250 on
        // channel 1 and 12.5 on channel 2.
        out.Put(1, v * u.toPa);
        out.Put(2, v);
        out.Text = ToFixed(v, 3) + " " + u.unit;
        out.HasText = true;
    }
    return out;
}

TPCET390Record DecodePCET390Record(std::string_view rec)
{
    TPCET390Record out;
    out.Channel = At(rec, 2) - '0';
    const int code = (At(rec, 3) - '0') * 10 + (At(rec, 4) - '0');
    // Valid only for channels 1..4 and unit codes 1 (°C) or 2 (°F).
    if (out.Channel < 1 || out.Channel > 4 || (code != 1 && code != 2))
        return out;
    out.Unit = code == 1 ? kDegC : kDegF;
    // When characters 11..14 are all 0x18 the sensor is missing. The record is still valid, with
    // Value 0.
    out.NoSensor = Part(rec, 11, 4) == std::string(4, '\x18');
    if (!out.NoSensor && !PCENumber(rec, out.Value))
        return out;
    out.Valid = true;
    return out;
}

// ---------------------------------------------------------------------------
// Fixed frames

TFrameCheck CheckLX1108(std::string_view b)
{
    // Bytes 11..14 are digits, 0x18 or 0x19. Byte 6 must be one of the scale codes the decoder
    // handles.
    return CheckFixed(b, 16, [](size_t i, uint8_t c) {
        if (i >= 11 && i <= 14)
            return IsDigit(c) || c == 0x18 || c == 0x19;
        if (i == 6)
            return c == '0' || c == '1' || c == '2' || c == '3' || c == '7' || c == '8';
        return true;
    });
}

TChannelReading DecodeLX1108(std::string_view f)
{
    TChannelReading out;
    std::string digits = Part(f, 11, 4);
    // 0x19 in the digits marks underrange and 0x18 overrange. Either shows as "0000".
    const bool under = digits.find('\x19') != std::string::npos;
    const bool over = digits.find('\x18') != std::string::npos;
    if (under || over)
        digits = "0000";
    out.Put(2, over ? 5.0 : 0.0);
    out.Put(3, under ? 5.0 : 0.0);
    // Byte 4 being '5' selects lux; anything else selects foot-candle.
    const bool lux = At(f, 4) == '5';
    out.Put(4, lux ? 5.0 : 0.0);
    const int n = DigitsValue(digits);
    double factor = 1;
    std::string text = digits;
    // Byte 6 sets both the scale and the point in the text. Example: "1234" with '2' is 12.34,
    // text "12.34"; with '7' it is 12340, text "12340". Code '0' keeps factor 1.
    switch (At(f, 6)) {
    case '1': factor = 0.1; text.insert(3, 1, '.'); break;
    case '2': factor = 0.01; text.insert(2, 1, '.'); break;
    case '3': factor = 0.001; text.insert(1, 1, '.'); break;
    case '7': factor = 10; text += "0"; break;
    case '8': factor = 100; text += "00"; break;
    default: break;
    }
    out.Put(1, n * factor);
    out.Text = text + (lux ? " Lux" : " Fc");
    out.HasText = true;
    return out;
}

TFrameCheck CheckMS1280(std::string_view b)
{
    // Only exactly nine buffered bytes make a frame. With more, Invalid drops one byte at a time
    // until nine remain.
    if (b.size() < 9)
        return {TFrameState::NeedMore, 0};
    return b.size() == 9 ? TFrameCheck{TFrameState::Valid, 9} : TFrameCheck{TFrameState::Invalid, 0};
}

namespace {

// Four BCD digits from two bytes, points by the low nibble of the flag byte.
std::string MS1280Digits(std::string_view f, size_t flags, size_t first)
{
    // Four BCD digits come from the nibbles of bytes first and first+1. The flag byte's low nibble
    // puts the point: 8 after the first digit, 4 after the second, 2 after the third. Bit 4 adds
    // the minus. Example: 0x12 0x34 with 4 gives "12.34".
    const uint8_t p = Lo(f, flags);
    std::string s;
    s += char('0' + Hi(f, first));
    if (p == 8) s += '.';
    s += char('0' + Lo(f, first));
    if (p == 4) s += '.';
    s += char('0' + Hi(f, first + 1));
    if (p == 2) s += '.';
    s += char('0' + Lo(f, first + 1));
    if (Bit(f, flags, 4))
        s.insert(0, 1, '-');
    return s;
}

// Unknown codes leave both units empty. Code 225 sets only the main unit.
void MS1280Units(int code, std::string& main, std::string& sub)
{
    switch (code) {
    case 0: main = sub = "mV"; break;
    case 1: main = sub = "V"; break;
    case 17: main = "V"; sub = "KHz"; break;
    case 32: main = sub = "Ohm"; break;
    case 33: main = sub = "KOhm"; break;
    case 34: main = sub = "MOhm"; break;
    case 48: main = sub = "uA"; break;
    case 65: main = sub = "mA"; break;
    case 96: main = "uA"; sub = "KHz"; break;
    case 113: main = "mA"; sub = "KHz"; break;
    case 144:
    case 145: main = "MHz"; sub = "V"; break;
    case 146:
    case 147:
    case 148: main = "KHz"; sub = "V"; break;
    case 160: main = sub = "nF"; break;
    case 176: main = "Hz"; sub = "V"; break;
    case 225: main = "mV"; break;
    case 227: main = kDegC; sub = kDegF; break;
    default: break;
    }
}

} // namespace

TMeterReading DecodeMS1280(std::string_view f)
{
    TMeterReading r;
    const uint8_t code = At(f, 1);
    r.Function = code;
    std::string main;
    // Bit 5 of byte 2 shows overload, before anything else is read.
    if (Bit(f, 2, 5)) {
        main = "O.L";
    } else if ((code & 0xB0) == 0xB0) {
        static const char* const kFixed[] = {"1",   "5",    "10",   "50",   "60",   "100",  "400",
                                             "500", "1000", "2000", "4000", "5000", "10000"};
        const uint8_t b4 = At(f, 4);
        if ((b4 >> 4) == (b4 & 0x0F) && b4 >= 0x11 && b4 <= 0xDD)
            main = kFixed[(b4 >> 4) - 1];
    } else {
        main = MS1280Digits(f, 2, 3);
    }
    std::string unit, subUnit;
    MS1280Units(code, unit, subUnit);
    r.Number = main;
    r.Unit = unit;
    r.Text = main + " " + unit;
    r.Overload = main.find("O.L") != std::string::npos;
    r.Value = r.Overload ? 0.0 : MeterNumber(main) * PrefixFactor(unit);
    // The secondary display shows when bit 5 of byte 5 is clear. Its digits come from bytes 6 and
    // 7, with byte 5 as their flag byte.
    if (!Bit(f, 5, 5)) {
        r.SubDisplay = true;
        r.SubValue = MeterNumber(MS1280Digits(f, 5, 6)) * PrefixFactor(subUnit);
    }
    return r;
}

TFrameCheck CheckDPM8xx(std::string_view b)
{
    // Eleven bytes: range character, four digits at 1..4, then printable bytes, with CR at 9 and
    // LF at 10.
    return CheckFixed(b, 11, [](size_t i, uint8_t c) {
        if (i == 9)
            return c == '\r';
        if (i == 10)
            return c == '\n';
        if (i >= 1 && i <= 4)
            return IsDigit(c);
        return c >= 0x20 && c < 0x7F;
    });
}

TMeterReading DecodeDPM8xx(std::string_view f)
{
    TMeterReading r;
    const std::string digits = Part(f, 1, 4);
    double v = 0;
    // The check already made bytes 1..4 digits, so the conversion has a number to read.
    Convert(digits, v);
    const bool minus = Bit(f, 6, 2);
    if (minus)
        v = -v;
    // The range digit takes the power of ten. Each kRows entry holds the factor for range 0.
    const int range = At(f, 0) - '0';
    // Each row steps by ten over the ranges "0".."6".
    static const struct {
        char function;
        const char* unit;
        double range0;
    } kRows[] = {{'9', "mA", 1e-5}, {';', "V", 1e-4}, {'=', "mA", 1e-7}, {'?', "A", 0.01}};
    double factor = 1;
    r.Unit.clear();
    // Byte 5 selects the row, and the factor is range0 * 10^range. Example: ';' with range '2' is
    // 1e-4 * 100 = 0.01 V a count, so "1234" reads 12.34 V. An unknown function or range keeps
    // factor 1 and an empty unit.
    for (const auto& row : kRows) {
        if (row.function != char(At(f, 5)))
            continue;
        r.Unit = row.unit;
        if (range >= 0 && range <= 6)
            factor = row.range0 * std::pow(10.0, range);
    }
    r.Function = At(f, 5);
    // Range holds the range byte itself ('2' is stored as 50), not the digit used above.
    r.Range = At(f, 0);
    r.Number = (minus ? "-" : " ") + digits;
    r.Text = r.Number + " " + r.Unit;
    r.Value = v * factor;
    return r;
}

TFrameCheck CheckBenningMM10(std::string_view b)
{
    // Digits at 1..4; every byte must be below 0x80.
    return CheckFixed(b, 11, [](size_t i, uint8_t c) { return (i >= 1 && i <= 4) ? IsDigit(c) : c < 0x80; });
}

TMeterReading DecodeBenningMM10(std::string_view f, double& factor)
{
    TMeterReading r;
    // The range is the low nibble of byte 0. The four digits are a count, negated by bit 2 of byte
    // 6.
    const int rr = Lo(f, 0);
    int n = DigitsValue(Part(f, 1, 4));
    if (Bit(f, 6, 2))
        n = -n;
    auto p10 = [](int e) { return std::pow(10.0, e); };
    const char fn = char(At(f, 5));
    std::string unit;
    // Each function sets the factor from the range. Example: '1' gives 0.001, so a count of 1234
    // is 1.234 V.
    switch (fn) {
    case '0': unit = "A"; factor = 0.01 / p10(1 - rr); break;
    case '1': unit = "V"; factor = 0.001; break;
    case '2': unit = rr >= 3 && rr <= 5 ? "MHz" : "kHz"; factor = 1e6 / p10(6 - rr); break;
    case '3':
        unit = rr >= 1 && rr <= 3 ? "KOhm" : rr == 4 || rr == 5 ? "MOhm" : "Ohm";
        factor = 10000 / p10(5 - rr);
        break;
    // Continuity and unknown functions leave `factor` untouched, so the previous frame's scale
    // applies.
    case '5': unit = "Cont"; break;
    case '6':
        unit = rr >= 3 && rr <= 5 ? "\u00B5F" : rr == 6 ? "mF" : "nF";
        factor = 1e-5 / p10(7 - rr);
        break;
    case ';':
        unit = rr == 4 ? "mV" : "V";
        factor = 1 / p10(3 - rr);
        if (rr == 4)
            factor /= 1e5;
        break;
    case '=': unit = "\u00B5A"; factor = 1e-6 / p10(1 - rr); break;
    default: unit = "??"; break;
    }
    r.Function = uint8_t(fn);
    r.Range = rr;
    r.Unit = unit;
    // Continuity and unknown functions on the first frame: no scale is known yet.
    if (std::isnan(factor)) {
        r.Valid = false;
        return r;
    }
    r.Value = n * factor;
    // Number shows Value in the displayed unit: Value divided by the factor of the unit's prefix.
    r.Number = GroupedNumber(r.Value / PrefixFactor(unit));
    r.Text = r.Number + " " + unit;
    return r;
}

// ---------------------------------------------------------------------------
// UT70D, UT70B, PeakTech 3430

TFrameCheck CheckUT70D(std::string_view b)
{
    // A leading 0xE2 is accepted and counted in the frame's length.
    const size_t at = !b.empty() && uint8_t(b[0]) == 0xE2 ? 1 : 0;
    const TFrameCheck c = CheckFixed(b.substr(at), 12, [](size_t i, uint8_t c) {
        // Digits are nibbles, 10 (":") on overload.
        return i < 5 || i > 9 || (c & 0x0F) <= 10;
    });
    // The 12-byte check runs after the 0xE2, so its length gets that byte back.
    if (c.State == TFrameState::Valid)
        return {TFrameState::Valid, c.Length + at};
    return c;
}

namespace {

// A position up to 3 puts a '.' there. A larger one puts a blank at the end, a whole number.
// Example: ("1234", 2) gives "12.34", and ("1234", 4) gives "1234 ".
std::string PointAt(std::string digits, int c)
{
    digits.insert(std::min(size_t(c), digits.size()), 1, c <= 3 ? '.' : ' ');
    return digits;
}

// Point position from the function byte and the range byte, with frequency on its own table.
// Unlisted combinations give 2.
int UT70DPoint(uint8_t f, uint8_t rc, bool freq)
{
    if (freq)
        return rc == 0x8C || rc == 0xA4 ? 3 : rc == 0x94 || rc == 0xAC ? 1 : 2;
    switch (f) {
    case 0xA8:
    case 0xA9: return rc == 0x82 ? 1 : 2;
    case 0xD8: return 1;
    case 0xB0:
    case 0xB1: return rc == 0x8A ? 3 : 2;
    case 0xE0: return rc == 0x82 || rc == 0x9A ? 3 : rc == 0x8A || rc == 0xA2 ? 1 : 2;
    case 0xE1: return rc == 0x80 || rc == 0x98 ? 1 : rc == 0x90 || rc == 0xA8 ? 3 : 2;
    case 0xE8: return rc == 0x8A ? 3 : 2;
    case 0xF0: return rc == 0x82 ? 1 : rc == 0x92 ? 3 : rc == 0x9A ? 4 : 2;
    case 0xF8: return rc == 0x82 || rc == 0x9A ? 3 : rc == 0x8A ? 1 : rc == 0xA2 ? 4 : 2;
    default: return 2;
    }
}

std::string UT70DPrefix(uint8_t f, uint8_t rc, bool freq)
{
    // Range 0x9D shows a percentage and takes no prefix.
    if (rc == 0x9D)
        return "";
    if (freq)
        return rc == 0x94 || rc == 0x9C || rc == 0xA4 ? "k" : rc == 0xAC ? "M" : "";
    switch (f) {
    case 0xB0:
    case 0xB1:
    case 0xE8: return "m";
    case 0xE0:
        return rc == 0x6A || rc == 0xA2 || rc == 0xAA ? "M"
               : rc == 0x8A || rc == 0x92 || rc == 0x9A ? "k"
               : rc == 0xB2 ? "n" : "";
    case 0xE1:
        return rc == 0x80 || rc == 0x88 || rc == 0x90 ? "n"
               : rc == 0x98 || rc == 0xA0 || rc == 0xA8 ? "u" : "";
    case 0xF8: return rc == 0x82 ? "m" : "";
    default: return "";
    }
}

} // namespace

TMeterReading DecodeUT70D(std::string_view frame)
{
    // The optional 0xE2 is dropped, so every index below counts from the frame's own start.
    const std::string_view b = !frame.empty() && uint8_t(frame[0]) == 0xE2 ? frame.substr(1) : frame;
    TMeterReading r;
    // The range byte is read with bit 6 cleared.
    const uint8_t f = At(b, 1), rc = At(b, 2) & uint8_t(~0x40);
    // Flags in byte 4: bit 2 frequency, bit 3 overload, bit 4 minus.
    const bool freq = Bit(b, 4, 2), over = Bit(b, 4, 3), minus = Bit(b, 4, 4);
    auto digit = [&](size_t i) { return char('0' + Lo(b, i)); };
    std::string digits;
    // Frequency shows five digits (bytes 5..9), every other function four (6..9).
    if (freq)
        digits += digit(5);
    for (size_t i = 6; i <= 9; ++i)
        digits += digit(i);
    std::string number = (minus ? "-" : " ") + PointAt(digits, UT70DPoint(f, rc, freq));
    if (number.size() > 8)
        number.resize(8);
    // A nibble of 10 in byte 6 shows ':' and means O.L without digits.
    if (digit(6) == ':')
        number = " O.L";
    std::string unit;
    switch (f) {
    case 0xA8: case 0xA9: case 0xB0: case 0xB1: unit = "A"; break;
    case 0xD8: case 0xE8: case 0xF0: case 0xF8: unit = "V"; break;
    case 0xE0: unit = rc == 0xB2 ? "S" : "Ohm"; break;
    case 0xE1: unit = "F"; break;
    default: break;
    }
    // Frequency, then the 0x9D percentage, override the unit the function byte chose.
    if (freq)
        unit = "Hz";
    if (rc == 0x9D)
        unit = "%";
    r.Function = f;
    r.Range = rc;
    r.Unit = UT70DPrefix(f, rc, freq) + unit;
    r.Overload = over || number == " O.L";
    r.Number = r.Overload ? " O.L" : number;
    r.Text = r.Number + " " + r.Unit;
    r.Value = r.Overload ? 0.0 : MeterNumber(r.Number) * PrefixFactor(r.Unit);
    return r;
}

TFrameCheck CheckUT70B(std::string_view b)
{
    for (size_t i = 0; i < b.size(); ++i) {
        const uint8_t c = uint8_t(b[i]);
        // A CR counts only from index 7, so the frame has 7..12 characters before its CR LF.
        if (c == '\r' && i >= 7) {
            if (i + 1 >= b.size())
                return {TFrameState::NeedMore, 0};
            return b[i + 1] == '\n' ? TFrameCheck{TFrameState::Valid, i + 2} : TFrameCheck{TFrameState::Invalid, 0};
        }
        if (!IsCharByte(c) || i >= 12)
            return {TFrameState::Invalid, 0};
    }
    return {TFrameState::NeedMore, 0};
}

TMeterReading DecodeUT70B(std::string_view b)
{
    TMeterReading r;
    const char rc = char(At(b, 0)), f = char(At(b, 5));
    // True when the range character is one of `set`.
    auto in = [&](const char* set) { return std::string_view(set).find(rc) != std::string_view::npos; };
    std::string base, prefix;
    // Each function picks the point position c for PointAt from the range. Example: ';' with range
    // '1' gives c 1 and unit "V".
    int c = 2;
    switch (f) {
    case '1': base = "V"; c = 1; break;
    case '2': base = "Hz"; prefix = in("012") ? "k" : "M"; c = in("03") ? 1 : in("25") ? 3 : 2; break;
    case '3': base = "Ohm"; prefix = rc == '0' ? "" : in("123") ? "k" : "M"; c = in("03") ? 3 : in("14") ? 1 : 2; break;
    // Temperature shows a whole number (c 4). Bit 3 of byte 6 picks °C over °F.
    case '4': base = Bit(b, 6, 3) ? kDegC : kDegF; c = 4; break;
    case '6':
        base = "F";
        prefix = in("012") ? "n" : in("345") ? "u" : "m";
        c = in("036") ? 1 : in("25") ? 3 : 2;
        break;
    case '9': base = "A"; prefix = "m"; c = rc == '1' ? 3 : 2; break;
    case ';': base = "V"; prefix = rc == '0' ? "m" : ""; c = in("03") ? 3 : rc == '1' ? 1 : rc == '4' ? 4 : 2; break;
    case '=': base = "A"; prefix = "u"; c = rc == '0' ? 3 : rc == '1' ? 4 : 2; break;
    case '?': base = "A"; c = 2; break;
    default: break;
    }
    std::string digits;
    // The four digits are the low nibbles of bytes 1..4.
    for (size_t i = 1; i <= 4; ++i)
        digits += char('0' + Lo(b, i));
    r.Function = uint8_t(f);
    r.Range = uint8_t(rc);
    // As the UT803: digit 2 at 10 shows O.L without digits; the overload
    // flag alone leaves valid digits, whose value the meter still gives.
    const bool noDigits = digits[1] == ':';
    r.Overload = Bit(b, 6, 0) || noDigits;
    const std::string number = (Bit(b, 6, 2) ? "-" : " ") + PointAt(digits, c);
    r.Number = r.Overload ? " O.L" : number;
    r.Unit = prefix + base;
    r.Text = r.Number + " " + r.Unit;
    r.Value = noDigits ? 0.0 : MeterNumber(number) * PrefixFactor(r.Unit);
    return r;
}

TFrameCheck CheckPeakTech3430(std::string_view b)
{
    // Fourteen bytes: a range digit first, LF only as the last byte.
    return CheckFixed(b, 14, [](size_t i, uint8_t c) {
        if (i == 13)
            return c == '\n';
        if (i == 0)
            return IsDigit(c);
        return c != '\n';
    });
}

TMeterReading DecodePeakTech3430(std::string_view b)
{
    TMeterReading r;
    const int rr = At(b, 0) - '0';
    // The function is the low nibble of byte 6.
    const int f = Lo(b, 6);
    r.Range = rr;
    r.Function = f;
    // Bit 0 of byte 7 is overload. The reading returns at once with Value 0 and an empty unit.
    if (Bit(b, 7, 0)) {
        r.Overload = true;
        r.Number = "O.L";
        r.Text = "O.L ";
        return r;
    }
    double n = 0;
    // The five digits count only when all are digits; anything else reads 0.
    if (!Convert(Part(b, 1, 5), n) || Part(b, 1, 5).find_first_not_of("0123456789") != std::string::npos)
        n = 0;
    if (Bit(b, 7, 2))
        n = -n;
    std::string unit;
    int e = 0;
    // The range picks the frequency unit and its power of ten. Example: range 3 is KHz with e =
    // -3, so 12345 shows 12.345.
    auto frequency = [&] {
        if (rr <= 1) { unit = "Hz"; e = rr - 2; }
        else if (rr <= 4 && rr >= 3) { unit = "KHz"; e = rr - 6; }
        else if (rr >= 5 && rr <= 7) { unit = "MHz"; e = rr - 9; }
        else { unit = "Hz"; e = rr - 2; }
    };
    // e turns the five-digit count into the displayed number. Example: function 1, V with e = -4,
    // shows 12345 as 1.2345.
    switch (f) {
    case 0: unit = "A"; e = rr - 3; break;
    case 1: unit = "V"; e = -4; break;
    case 2: frequency(); break;
    case 3:
        if (rr == 0) { unit = "Ohm"; e = -2; }
        else if (rr >= 4 && rr <= 6) { unit = "MOhm"; e = rr - 8; }
        else { unit = "KOhm"; e = rr - 5; }
        break;
    case 5: unit = "Ohm"; e = -2; break;
    case 6:
        if (rr <= 1) { unit = "nF"; e = rr - 3; }
        else if (rr <= 4) { unit = "uF"; e = rr - 6; }
        else { unit = "mF"; e = rr - 9; }
        break;
    case 11:
        if (rr == 4) { unit = "mV"; e = -2; }
        else { unit = "V"; e = rr - 4; }
        break;
    case 13: unit = "\u00B5A"; e = rr - 2; break;
    case 15: unit = "mA"; e = rr - 3; break;
    default: unit = "?"; e = 0; break;
    }
    // Bit 0 of byte 10 replaces the function's reading: a frequency when bit 1 is set as well,
    // otherwise a percentage.
    if (Bit(b, 10, 0)) {
        if (Bit(b, 10, 1))
            frequency();
        else {
            unit = "%";
            e = f == 2 ? -2 : -1;
        }
    }
    // Number always shows four decimals. Value scales the shown number by the unit's prefix.
    const double shown = n * std::pow(10.0, e);
    r.Number = ToFixed(shown, 4);
    r.Unit = unit;
    r.Text = r.Number + " " + unit;
    r.Value = shown * PrefixFactor(unit);
    return r;
}

// ---------------------------------------------------------------------------
// Sartorius balance

const char* const kSartoriusRequest = "\x1B" "P\r\n";

TFrameCheck CheckSartorius(std::string_view b)
{
    // A LF must come by index 40.
    constexpr size_t kMaxLine = 40;
    for (size_t i = 0; i < b.size(); ++i) {
        const uint8_t c = uint8_t(b[i]);
        if (c == '\n') {
            size_t chars = i;
            // A CR right before the LF does not count towards the 13 characters.
            if (chars > 0 && b[i - 1] == '\r')
                --chars;
            return chars >= 13 ? TFrameCheck{TFrameState::Valid, i + 1} : TFrameCheck{TFrameState::Invalid, 0};
        }
        // Printable bytes pass. A CR passes only directly before a LF, or as the last byte
        // buffered while the LF is awaited.
        const bool ok = (c >= 0x20 && c < 0x7F) || (c == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ||
                        (c == '\r' && i + 1 == b.size());
        if (!ok || i >= kMaxLine)
            return {TFrameState::Invalid, 0};
    }
    return {TFrameState::NeedMore, 0};
}

TMeterReading DecodeSartorius(std::string_view frame)
{
    TMeterReading r;
    const std::string line = Part(frame, 0, 13);
    // Sign at character 0, number in 2..9, unit in 11..12, all within the first 13.
    const std::string number = TrimBlanks(Part(line, 2, 8));
    const std::string unit = TrimBlanks(Part(line, 11, 2));
    double v = 0;
    if (!Convert(number, v)) {
        r.Valid = false;
        return r;
    }
    const bool negative = At(line, 0) == '-';
    r.Value = negative ? -v : v;
    r.Number = (negative ? "-" : "") + number;
    r.Unit = unit;
    // A shown unit marks a stable weight. SubValue repeats it as 5 or 0.
    r.SubDisplay = !unit.empty();
    r.SubValue = r.SubDisplay ? 5.0 : 0.0;
    r.Text = unit.empty() ? r.Number : r.Number + " " + unit;
    return r;
}

} // namespace vk
