/*
 * Finds and decodes the frames that several serial multimeter protocols send. FindFrame slides a
 * protocol's check over a buffer to find the first complete frame. Each Decode function turns such
 * a frame into a TMeterReading: a display number with sign and decimal point, a unit with its
 * prefix, and an overload flag. Finish then derives the value, scaled by the unit prefix, and the
 * text. PlacePoint, Signed, PrefixFactor and MeterNumber are shared by every decoder.
 */
#include "hardware/framework/MeterProtocols.h"
#include "hardware/framework/MeterBytes.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

using namespace meterbytes;

// A two-byte UTF-8 sequence, so PrefixFactor compares the unit's first two bytes against it.
const char* const kMicro = "\u00B5";

// Nibbles 10 to 15 become the ASCII characters ':' to '?'. The decoders test for ':' and '?' to
// detect an overload display.
char Nibble(std::string_view b, size_t i) { return char('0' + (At(b, i) & 0x0F)); }

// A frame of fixed length whose byte i must satisfy ok(i, byte).
template <class Ok> TFrameCheck CheckFixed(std::string_view b, size_t length, Ok ok)
{
    // Only the bytes present are tested, so a bad byte rejects even a frame that is not yet
    // complete. Invalid carries length 0, which makes FindFrame move on by one byte.
    const size_t n = std::min(b.size(), length);
    for (size_t i = 0; i < n; ++i)
        if (!ok(i, uint8_t(b[i])))
            return {TFrameState::Invalid, 0};
    if (b.size() < length)
        return {TFrameState::NeedMore, 0};
    return {TFrameState::Valid, length};
}

std::string Signed(bool negative, std::string number)
{
    number.insert(number.begin(), negative ? '-' : ' ');
    // Keeps at most 8 characters, sign included. For example, "12.345" becomes " 12.345", which
    // has 7.
    if (number.size() > 8)
        number.resize(8);
    return number;
}

void Finish(TMeterReading& r)
{
    // An overload gives the value 0. Otherwise, " 1.234" with unit "kOhm" gives 1.234 × 1e3 =
    // 1234.
    r.Value = r.Overload ? 0.0 : MeterNumber(r.Number) * PrefixFactor(r.Unit);
    r.Text = r.Number + " " + r.Unit;
}

} // namespace

TFrameFind FindFrame(std::string_view bytes, TFrameChecker check)
{
    for (size_t p = 0; p < bytes.size(); ++p) {
        const TFrameCheck c = check(bytes.substr(p));
        if (c.State == TFrameState::Valid)
            return {true, p, c.Length};
        // An incomplete frame at offset p stops the search. The returned position tells the caller
        // to keep the bytes from p on and wait for more.
        if (c.State == TFrameState::NeedMore)
            return {false, p, 0};
        // A check that knows where the damaged piece ends skips all of it.
        if (c.Length > 1)
            p += std::min(c.Length, bytes.size() - p) - 1;
    }
    return {false, bytes.size(), 0};
}

double PrefixFactor(std::string_view unit)
{
    // "psi" is tested first because its 'p' would otherwise be read as pico. The empty test also
    // guards unit[0] below.
    if (unit == "psi" || unit.empty())
        return 1.0;
    // The UTF-8 micro sign is tested before the switch. '\xB5' in the switch is the single-byte
    // form.
    if (unit.substr(0, 2) == kMicro)
        return 1e-6;
    switch (unit[0]) {
    case 'p': return 1e-12;
    case 'n': return 1e-9;
    case 'u':
    case '\xB5': return 1e-6;
    case 'm': return 1e-3;
    case 'k':
    case 'K': return 1e3;
    case 'M': return 1e6;
    case 'G': return 1e9;
    default: return 1.0;
    }
}

std::string ExtractNumber(std::string_view text)
{
    static const char kSet[] = "+-.0123456789E";
    // The test c != 0 is needed because strchr also finds the set's terminator when asked for
    // '\0'.
    auto in = [](char c) { return c != 0 && std::strchr(kSet, c) != nullptr; };
    size_t i = 0;
    // Skips to the first character of the set, then takes the longest run of them. "DC -1.234 V"
    // gives "-1.234"; text with none of them gives an empty string.
    while (i < text.size() && !in(text[i]))
        ++i;
    size_t j = i;
    while (j < text.size() && in(text[j]))
        ++j;
    return std::string(text.substr(i, j - i));
}

double MeterNumber(std::string_view text)
{
    return ParseLeadingNumber(text);
}

std::string TrimBlanks(std::string_view text)
{
    size_t a = 0, e = text.size();
    // Only spaces are trimmed, not tabs or line ends.
    while (a < e && text[a] == ' ')
        ++a;
    while (e > a && text[e - 1] == ' ')
        --e;
    return std::string(text.substr(a, e - a));
}

std::string PlacePoint(std::string digits, int before)
{
    if (before < 0)
        before = 0;
    const size_t at = std::min(size_t(before), digits.size());
    // before counts the digits ahead of the point. When before is at least the number of digits, a
    // blank is appended instead of a point. For example, "12345" with 2 gives "12.345", and "1234"
    // with 4 gives "1234 ". A negative count is clamped to 0 and gives ".12345".
    digits.insert(at, 1, size_t(before) < digits.size() ? '.' : ' ');
    return digits;
}

// ---------------------------------------------------------------------------
// VC 920/940/960: digit nibbles 0..4 (10 in digit 2: overload), range 5,
// function 6, byte 8 bit 2 minus.

TFrameCheck CheckVC9x0(std::string_view b)
{
    // Every byte carries its bits in the low nibble under one high nibble.
    // The digits are not tested: an overload display puts letters (nibbles
    // above 9, such as "::0<:") into any digit, and the decoder reads them.
    const size_t n = std::min<size_t>(b.size(), 9);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(b[i]);
        // Every byte of the first nine must share byte 0's high nibble.
        if ((c >> 4) != (uint8_t(b[0]) >> 4))
            return {TFrameState::Invalid, 0};
    }
    if (b.size() < 9)
        return {TFrameState::NeedMore, 0};
    // A trailing CR LF is taken into the frame. Without it, or while it has not arrived yet, the
    // frame is 9 bytes long.
    if (b.size() >= 11 && b[9] == '\r' && b[10] == '\n')
        return {TFrameState::Valid, 11};
    return {TFrameState::Valid, 9};
}

namespace {

// Digits ahead of the point for function f and range r, where r is a nibble from 0 to 15. Pairs
// the tables do not cover fall back to r itself.
int VC9x0PointPos(int f, int r)
{
    switch (f) {
    case 3: return r + 3;
    case 4: { static const int c[] = {0, 3, 1, 2, 3, 1, 2}; return r >= 1 && r <= 6 ? c[r] : r; }
    case 5: { static const int c[] = {0, 2, 3, 1, 2, 3, 1, 2}; return r >= 1 && r <= 7 ? c[r] : r; }
    case 6: return 4;
    case 7: return r == 0 ? 3 : r == 1 ? 4 : r;
    case 8: return r == 0 ? 2 : r == 1 ? 3 : r;
    case 9: return 2;
    case 10: return 3;
    case 11: return 1;
    case 12: { static const int c[] = {2, 3, 1, 2, 3, 1, 2, 3}; return r <= 7 ? c[r] : r; }
    case 13:
    case 14: return 4;
    // Duty cycle: the meter shows 050.00 %, whatever the range nibble says.
    case 15: return 3;
    default: return r;
    }
}

std::string VC9x0Unit(int f, int r)
{
    switch (f) {
    case 1:
    case 2:
    case 11: return "V";
    case 3: return "mV";
    case 4: return std::string(r >= 2 && r <= 4 ? "k" : r == 5 || r == 6 ? "M" : "") + "Ohm";
    case 5: return std::string(r == 1 || r == 2 ? "n" : r >= 3 && r <= 5 ? "u" : r == 6 || r == 7 ? "m" : "") + "F";
    case 6: return kDegC;
    case 7: return "uA";
    case 8: return "mA";
    case 9: return "A";
    case 10: return "Ohm";
    case 12: return std::string(r >= 2 && r <= 4 ? "k" : r >= 5 && r <= 7 ? "M" : "") + "Hz";
    case 13: return kDegF;
    case 14: return "W";
    case 15: return "%";
    default: return "";
    }
}

} // namespace

TMeterReading DecodeVC9x0(std::string_view b)
{
    TMeterReading r;
    // Function 4 with range 2 keeps four digits and puts one ahead of the point, so "1234" becomes
    // "1.234" with unit kOhm.
    const int range = At(b, 5) & 0x0F, f = At(b, 6) & 0x0F;
    r.Function = f;
    r.Range = range;
    std::string digits;
    for (size_t i = 0; i < 4; ++i)
        digits += Nibble(b, i);
    // Functions 4 and 10 show four digits; all others show five.
    if (f != 4 && f != 10)
        digits += Nibble(b, 4);
    // The point is never placed past the last digit.
    const size_t at = size_t(std::max(0, VC9x0PointPos(f, range)));
    digits.insert(std::min(at, digits.size()), 1, '.');
    r.Number = Signed(Bit(b, 8, 2), digits);
    // The second digit's nibble reads 10 (':') on an overload display.
    r.Overload = Nibble(b, 1) == ':';
    if (r.Overload)
        r.Number = " O.L";
    r.Unit = VC9x0Unit(f, range);
    Finish(r);
    return r;
}

// ---------------------------------------------------------------------------
// VC 820/840, UT60E: 14 bytes, byte k carries k + 1 in its high nibble;
// byte 13 is 0xE8 for a measurement, 0xE1 for a temperature in °C.

TFrameCheck CheckVC8x0(std::string_view b)
{
    return CheckFixed(b, 14, [](size_t i, uint8_t c) {
        // Bytes 0 to 12 carry 1 to 13 in their high nibble, and byte 13 must be one of the two
        // markers.
        return i < 13 ? (c >> 4) == i + 1 : (c == 0xE8 || c == 0xE1);
    });
}

namespace {

// Segment bits a..g as bit 0..6 to a digit, 255 for anything else.
uint8_t VC8x0Segments(uint8_t code)
{
    static const uint8_t kPatterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (uint8_t d = 0; d < 10; ++d)
        if (kPatterns[d] == code)
            return d;
    return 255;
}

uint8_t VC8x0Digit(std::string_view b, int n)
{
    // Digit n, from 1 to 4, is spread over the low nibbles of bytes 2n-1 and 2n. The segments are
    // gathered into the order a to g before the table lookup. Bit 3 of byte 2n-1 is the minus sign
    // for n = 1 and the point ahead of the digit otherwise.
    const uint8_t hi = At(b, size_t(2 * n - 1)), lo = At(b, size_t(2 * n));
    const uint8_t code = uint8_t((hi & 1)             // a
                                 | (lo & 1) << 1      // b
                                 | ((lo >> 2) & 1) << 2 // c
                                 | ((lo >> 3) & 1) << 3 // d
                                 | ((hi >> 2) & 1) << 4 // e
                                 | ((hi >> 1) & 1) << 5 // f
                                 | ((lo >> 1) & 1) << 6); // g
    return VC8x0Segments(code);
}

} // namespace

TMeterReading DecodeVC8x0(std::string_view b)
{
    TMeterReading r;
    const bool celsius = At(b, 13) == 0xE1;
    std::string t;
    if (Bit(b, 1, 3))
        t += '-';
    bool blankOrLetter = false;
    for (int n = 1; n <= 4; ++n) {
        if (n > 1 && Bit(b, size_t(2 * n - 1), 3))
            t += '.';
        const uint8_t d = VC8x0Digit(b, n);
        // A blank or a letter in any digit matches no pattern, and the whole reading counts as an
        // overload.
        blankOrLetter |= d == 255;
        t += char('0' + (d == 255 ? 0 : d));
    }
    if (t.size() > 8)
        t.resize(8);
    r.Overload = blankOrLetter;
    if (r.Overload)
        t = " O.L";
    if (t[0] != '-')
        t.insert(t.begin(), ' ');
    r.Number = t;

    std::string prefix;
    // Each later test overrides the earlier ones, so nano wins over M, K, m and u when several
    // bits are set.
    if (Bit(b, 9, 3)) prefix = "u";
    if (Bit(b, 10, 3)) prefix = "m";
    if (Bit(b, 9, 1)) prefix = "K";
    if (Bit(b, 10, 1)) prefix = "M";
    if (Bit(b, 9, 2)) prefix = "n";
    std::string unit = prefix;
    if (Bit(b, 12, 3)) unit += "A";
    if (Bit(b, 12, 2)) unit += "V";
    if (Bit(b, 12, 1)) unit += "Hz";
    if (Bit(b, 11, 2)) unit += "Ohm";
    if (Bit(b, 11, 3)) unit += "F";
    // Percent and °C replace the unit built so far, including its prefix.
    if (Bit(b, 10, 2)) unit = "%";
    if (celsius) unit = kDegC;
    r.Unit = unit;
    Finish(r);
    // AC and DC are put ahead of the text only after Finish, so they never affect the parsed
    // value. When both bits are set, the text starts with "DC AC".
    if (!celsius) {
        if (Bit(b, 0, 3)) r.Text = "AC " + r.Text;
        if (Bit(b, 0, 2)) r.Text = "DC " + r.Text;
    }
    return r;
}

// ---------------------------------------------------------------------------
// UT803: range, digits 1..4, function, status (bit 0 overload, bit 2 minus,
// bit 3 °C), optionally two option bytes, CR LF; every byte 0x30 + bits.

TFrameCheck CheckUT803(std::string_view b)
{
    const size_t n = std::min<size_t>(b.size(), 11);
    // Byte 7 decides the length. A CR there means a 9-byte frame without option bytes; otherwise
    // the frame has 11 bytes, ending in CR LF at positions 9 and 10.
    size_t length = 11;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(b[i]);
        if (i == 7 && c == '\r')
            length = 9;
        const bool ok = i < 7 ? IsCharByte(c)
                        : i + 2 == length ? c == '\r'
                        : i + 1 == length ? c == '\n'
                        : i < length && IsCharByte(c);
        if (!ok)
            return {TFrameState::Invalid, 0};
        // The check returns as soon as the LF at the frame's last position has been tested.
        if (i + 1 == length)
            return {TFrameState::Valid, length};
    }
    return {TFrameState::NeedMore, 0};
}

TMeterReading DecodeUT803(std::string_view b)
{
    TMeterReading r;
    const int range = At(b, 0) & 0x0F;
    const char f = char(At(b, 5));
    r.Function = uint8_t(f);
    r.Range = range;
    std::string digits;
    for (size_t i = 1; i <= 4; ++i)
        digits += Nibble(b, i);
    std::string base, prefix;
    // Functions that set no count of their own put range + 1 digits ahead of the point. Function
    // '3' with range 2 gives prefix k and 2 digits, so "1234" becomes "12.34 kOhm", which is
    // 12340.
    int c = range + 1;
    switch (f) {
    case '1': base = "V"; c = 1; break;
    case '2':
        base = "Hz";
        prefix = range == 1 || range == 2 ? "k" : range == 3 || range == 4 ? "M" : "";
        { static const int t[] = {4, 2, 3, 1, 2, 3, 4, 4}; c = range <= 7 ? t[range] : range + 1; }
        break;
    case '3':
        base = "Ohm";
        prefix = range >= 1 && range <= 3 ? "k" : range == 4 || range == 5 ? "M" : "";
        { static const int t[] = {3, 1, 2, 3, 1, 2}; c = range <= 5 ? t[range] : range + 1; }
        break;
    // Bit 3 of the status byte picks °C rather than °F.
    case '4': base = Bit(b, 6, 3) ? kDegC : kDegF; c = 4; break;
    case '5': base = "Ohm"; c = 4; break;
    case '6':
        base = "F";
        prefix = range <= 2 ? "n" : range <= 5 ? "u" : range == 6 ? "m" : "";
        { static const int t[] = {1, 2, 3, 1, 2, 3, 1}; c = range <= 6 ? t[range] : range + 1; }
        break;
    case '9': base = "A"; c = 2; break;
    case ';': base = "V"; prefix = range == 4 ? "m" : ""; c = range == 4 ? 3 : range + 1; break;
    case '=': base = "A"; prefix = "u"; c = range == 0 ? 3 : range == 1 ? 4 : range + 1; break;
    case '>': c = 4; break;
    case '?': base = "A"; prefix = "m"; c = range == 0 ? 2 : range == 1 ? 3 : range + 1; break;
    default: break;
    }
    r.Number = Signed(Bit(b, 6, 2), PlacePoint(digits, c));
    // Digit 2 at 10 shows O.L without digits; the overload flag alone leaves
    // valid digits, whose value the meter still gives.
    const bool noDigits = Nibble(b, 2) == ':';
    r.Overload = Bit(b, 6, 0) || noDigits;
    r.Unit = prefix + base;
    // The value is taken before " O.L" replaces the number, and is set again after Finish, because
    // Finish gives 0 for every overload.
    const double shown = noDigits ? 0.0 : MeterNumber(r.Number) * PrefixFactor(r.Unit);
    if (r.Overload)
        r.Number = " O.L";
    Finish(r);
    r.Value = shown;
    return r;
}

// ---------------------------------------------------------------------------
// VC 830/850: sign, four digit characters ("?0:?" on overload), blank, point
// code, status bytes SB1..SB4, bar graph, CR LF.
//   SB2 (byte 8): bit 1 nano.  SB3 (byte 9): bit 7 µ, 6 m, 5 k, 4 M, bit 2
//   diode (its forward voltage), bit 1 %.
//   SB4 (byte 10): bit 7 V, 6 A, 5 Ohm, 3 Hz, 2 F, 1 °C, 0 °F.

TFrameCheck CheckVC850(std::string_view b)
{
    return CheckFixed(b, 14, [](size_t i, uint8_t c) {
        // Only the sign, the four digit characters and the CR LF are tested; any other byte is
        // accepted.
        switch (i) {
        case 0: return c == '+' || c == '-';
        case 1: case 2: case 3: case 4: return IsCharByte(c);
        case 12: return c == '\r';
        case 13: return c == '\n';
        default: return true;
        }
    });
}

TMeterReading DecodeVC850(std::string_view b)
{
    TMeterReading r;
    std::string digits;
    for (size_t i = 1; i <= 4; ++i)
        digits += Nibble(b, i);
    const int code = At(b, 6) & 7;
    // Point codes 1, 2 and 4 give 1, 2 and 3 digits ahead of the point. Any other code gives 4, so
    // the four digits get a trailing blank instead of a point.
    const int c = code == 1 ? 1 : code == 2 ? 2 : code == 4 ? 3 : 4;
    // '+' (0x2B) has bit 1 set and '-' (0x2D) has it clear, so a clear bit means the reading is
    // negative.
    r.Number = Signed(!Bit(b, 0, 1), PlacePoint(digits, c));
    r.Overload = digits[0] == '?';
    if (r.Overload)
        r.Number = " O.L";
    std::string base;
    if (Bit(b, 9, 1)) base = "%";
    // The diode test shows its forward voltage with the diode symbol alone.
    if (Bit(b, 9, 2)) base = "V";
    // The SB4 unit bits are tested after SB3's, so they override percent and the diode's volts.
    if (Bit(b, 10, 7)) base = "V";
    if (Bit(b, 10, 6)) base = "A";
    if (Bit(b, 10, 5)) base = "Ohm";
    if (Bit(b, 10, 3)) base = "Hz";
    if (Bit(b, 10, 2)) base = "F";
    if (Bit(b, 10, 1)) base = kDegC;
    if (Bit(b, 10, 0)) base = kDegF;
    std::string prefix;
    // A prefix is only set when exactly one of the four high bits is on. Nano, tested next,
    // overrides it.
    switch (At(b, 9) >> 4) {
    case 1: prefix = "M"; break;
    case 2: prefix = "K"; break;
    case 4: prefix = "m"; break;
    case 8: prefix = kMicro; break;
    default: break;
    }
    if (Bit(b, 8, 1))
        prefix = "n";
    r.Unit = prefix + base;
    Finish(r);
    return r;
}

// ---------------------------------------------------------------------------
// VC 870: function (bits 5..0), mode (bit 0 alternate), range, main digits
// 3..7, secondary digits 8..12, status byte 15 (bit 0 overload, bit 2
// minus), byte 20 bit 0 secondary display on, CR LF.

TFrameCheck CheckVC870(std::string_view b)
{
    return CheckFixed(b, 23, [](size_t i, uint8_t c) {
        if (i == 21)
            return c == '\r';
        if (i == 22)
            return c == '\n';
        // A CR or LF anywhere else rejects the frame, so a line end received too early starts the
        // search again after it.
        return c != '\r' && c != '\n';
    });
}

TMeterReading DecodeVC870(std::string_view b)
{
    TMeterReading r;
    const char f = char(At(b, 0) & 0x3F);
    const bool alt = Bit(b, 1, 0);
    const char rc = char(At(b, 2));
    // A range character that is not a digit gives -1. pick then falls back to 2 digits ahead of
    // the point.
    const int range = rc >= '0' && rc <= '9' ? rc - '0' : -1;
    r.Function = uint8_t(f);
    r.Range = uint8_t(rc);
    r.SubDisplay = Bit(b, 20, 0);
    auto pick = [&](std::initializer_list<int> t) {
        return range >= 0 && size_t(range) < t.size() ? *(t.begin() + range) : 2;
    };
    std::string base, prefix;
    int c = 2;
    switch (f) {
    case '0': base = "V"; c = pick({1, 2, 3, 4}); break;
    case '1':
        // Alternate mode turns function '1' into a temperature shown as a bare degree sign with 4
        // digits ahead of the point.
        base = alt ? "\u00B0" : "V";
        prefix = alt ? "" : "m";
        c = alt ? 4 : 3;
        break;
    case '2':
        base = alt ? "" : "Ohm";
        prefix = range == 0 ? "" : range >= 1 && range <= 3 ? "k" : "M";
        // The VC 870's resistance ranges: range 2 shows 047.00 kOhm.
        c = alt ? 3 : pick({3, 1, 3, 4, 2, 3});
        break;
    case '3':
        base = "F";
        prefix = range == 0 || range == 1 ? "n" : range >= 2 && range <= 5 ? "u" : "m";
        c = pick({2, 3, 1, 2, 3, 4, 2});
        break;
    case '4': base = "V"; c = 1; break;
    case '5':
        base = alt ? "%" : "Hz";
        prefix = range == 0 || range == 1 ? "" : range >= 2 && range <= 4 ? "k" : "M";
        // Duty cycle: the display shows 050.00 %.
        c = alt ? 3 : pick({2, 3, 1, 2, 3, 1, 2, 3});
        break;
    case '6': base = "A"; prefix = "u"; c = pick({3, 4}); break;
    case '7': base = "A"; prefix = "m"; c = pick({2, 3}); break;
    case '8': base = "A"; c = 2; break;
    case '9': base = alt ? "" : "W"; c = alt ? 2 : 4; break;
    default: break;
    }
    std::string digits, sub;
    for (size_t i = 0; i < 5; ++i) {
        digits += Nibble(b, 3 + i);
        sub += Nibble(b, 8 + i);
    }
    r.Number = Signed(Bit(b, 15, 2), PlacePoint(digits, c));
    r.Overload = Bit(b, 15, 0);
    if (r.Overload)
        r.Number = " O.L";
    r.Unit = prefix + base;
    Finish(r);
    // For function '9', the secondary display shows VA or Hz with 4 digits ahead of the point. For
    // every other function, it uses the main display's unit and point.
    if (r.SubDisplay) {
        const std::string subUnit = f == '9' ? (alt ? "VA" : "Hz") : r.Unit;
        r.SubValue = MeterNumber(PlacePoint(sub, f == '9' ? 4 : c)) * PrefixFactor(subUnit);
    }
    return r;
}

// ---------------------------------------------------------------------------
// UT61E: range, digits 1..5, function, status (bit 0 overload, bit 2 minus,
// bit 3 duty cycle), options 8..11 (byte 10 bit 0: frequency of a voltage
// or current), CR LF; every byte 0x30 + bits.

TFrameCheck CheckUT61E(std::string_view b)
{
    return CheckFixed(b, 14, [](size_t i, uint8_t c) {
        // Bytes 0 to 11 must be display characters, byte 12 a CR and byte 13 an LF.
        return i < 12 ? IsCharByte(c) : i == 12 ? c == '\r' : c == '\n';
    });
}

namespace {

int UT61EFrequencyPoint(char r)
{
    // Digits before the point by range: 220.00 Hz, 2200.0 Hz, 220.00 Hz,
    // 22.000 kHz, 220.00 kHz, 2.2000 MHz, 22.000 MHz, 220.00 MHz.
    static const int t[] = {3, 4, 3, 2, 3, 1, 2, 3};
    // Range characters outside '0' to '7' give 2 digits ahead of the point.
    return r >= '0' && r <= '7' ? t[r - '0'] : 2;
}

std::string UT61EFrequencyPrefix(char r) { return r <= '2' ? "" : r <= '4' ? "k" : "M"; }

} // namespace

TMeterReading DecodeUT61E(std::string_view b)
{
    TMeterReading r;
    const char rc = char(At(b, 0));
    const char f = char(At(b, 6));
    const bool percent = Bit(b, 7, 3), freq = Bit(b, 10, 0);
    r.Function = uint8_t(f);
    r.Range = uint8_t(rc);
    const int ri = rc >= '0' && rc <= '9' ? rc - '0' : -1;
    auto pick = [&](std::initializer_list<int> t) {
        return ri >= 0 && size_t(ri) < t.size() ? *(t.begin() + ri) : 2;
    };
    int c = 2;
    switch (f) {
    case '0': c = rc == '1' ? 3 : 2; break;
    case '1': c = 1; break;
    case '2': c = UT61EFrequencyPoint(rc); break;
    case '3': c = pick({3, 1, 2, 3, 1, 2, 3}); break;
    case '4': c = 4; break;
    case '5': c = 3; break;
    case '6': c = pick({2, 3, 1, 2, 3, 1, 2, 3}); break;
    // Function '3' with range '2' gives pick index 2, which is 2, and prefix k, so "12345" becomes
    // "12.345 kOhm".
    case ';': c = pick({1, 2, 3, 4, 3}); break;
    case '=': c = pick({3, 4}); break;
    case '?': c = pick({2, 3}); break;
    default: break;
    }
    // The frequency bit overrides the point, the base unit and the prefix that the function chose.
    // The percent bit, applied after it, overrides the frequency bit and clears the prefix.
    if (freq && rc >= '0' && rc <= '7')
        c = UT61EFrequencyPoint(rc);
    if (percent)
        c = 4;
    std::string base;
    switch (f) {
    case '0': base = "A"; break;
    case '1': base = "V"; break;
    case '2': base = "Hz"; break;
    case '3': base = "Ohm"; break;
    case '6': base = "F"; break;
    case ';': base = "V"; break;
    case '=': base = "A"; break;
    case '?': base = "mA"; break;
    default: break;
    }
    if (freq)
        base = "Hz";
    if (percent)
        base = "%";
    std::string prefix;
    switch (f) {
    case '2': prefix = UT61EFrequencyPrefix(rc); break;
    case '3': prefix = rc == '0' ? "" : rc >= '1' && rc <= '3' ? "k" : "M"; break;
    case '6': prefix = rc == '0' || rc == '1' ? "n" : rc >= '2' && rc <= '4' ? "u" : "m"; break;
    case '9': prefix = "m"; break;
    case ';': prefix = rc == '4' ? "m" : ""; break;
    case '=': prefix = "u"; break;
    default: break;
    }
    if (percent)
        prefix.clear();
    else if (freq)
        prefix = UT61EFrequencyPrefix(rc);
    std::string digits;
    for (size_t i = 1; i <= 5; ++i)
        digits += Nibble(b, i);
    r.Number = Signed(Bit(b, 7, 2), PlacePoint(digits, c));
    r.Overload = Bit(b, 7, 0);
    if (r.Overload)
        r.Number = " O.L";
    r.Unit = prefix + base;
    Finish(r);
    return r;
}

// ---------------------------------------------------------------------------
// Text lines: 13 printable characters and a CR.

TFrameCheck CheckMetexLine(std::string_view b)
{
    // Thirteen printable ASCII characters followed by a CR; a line that ends in CR LF leaves its
    // LF ahead of the next frame.
    return CheckFixed(b, 14, [](size_t i, uint8_t c) { return i < 13 ? c >= 0x20 && c < 0x7F : c == '\r'; });
}

TMetexLine SplitMetexLine(std::string_view line)
{
    // A part that starts past the end of a short line is empty. substr cuts any part that runs
    // past the end.
    auto part = [&](size_t from, size_t n) { return TrimBlanks(from < line.size() ? line.substr(from, n) : ""); };
    // The three parts are taken from offsets 0 to 1, 2 to 8 and 9 to 12, each without its
    // surrounding blanks.
    return {part(0, 2), part(2, 7), part(9, 4)};
}

} // namespace vk
