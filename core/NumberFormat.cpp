#include "core/NumberFormat.h"

#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vk {

namespace {

// Digit counts come from files too; beyond this no display makes sense and a
// damaged record must not make us build giant texts.
constexpr int kMaxDigits = 64;

int ClampCount(int n) { return n < 0 ? 0 : (n > kMaxDigits ? kMaxDigits : n); }

// ---------------------------------------------------------------------------
// Decimal digits of a value, rounded the way the Windows program rounds its
// number texts: first to 18 significant digits, then half away from zero at
// the wanted place (12.125 with two decimals shows 12.13).

struct DecimalRec {
    bool negative = false;
    char digits[20] = {}; // significant digits, no trailing zeros
    int count = 0;        // 0 means zero
    int exponent = 0;     // value = 0.digits * 10^exponent
};

void StripZeros(DecimalRec& d)
{
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    if (d.count == 0) {
        d.exponent = 0;
        d.negative = false; // a value that rounds to zero shows no sign
    }
}

DecimalRec ToDecimal(Extended x)
{
    DecimalRec d;
    if (x == 0 || !std::isfinite(x))
        return d;
    d.negative = std::signbit(x);
    // d.ddddddddddddddddde+XXXX fits the buffer; a number text is made in
    // steps, so this stays off the heap.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
    const char* e = std::find(buf, r.ptr, 'e');
    d.digits[d.count++] = buf[0];
    for (const char* p = buf + 2; p < e && d.count < 18; ++p)
        d.digits[d.count++] = *p;
    int exponent = 0;
    const char* p = e + 1;
    const bool negative = p < r.ptr && *p == '-';
    if (p < r.ptr && (*p == '+' || *p == '-'))
        ++p;
    std::from_chars(p, r.ptr, exponent);
    d.exponent = (negative ? -exponent : exponent) + 1;
    StripZeros(d);
    return d;
}

// Keep the first `keep` significant digits, rounding half up on the rest.
void RoundAt(DecimalRec& d, int keep)
{
    if (d.count <= keep)
        return;
    if (keep < 0) {
        d.count = 0;
        StripZeros(d);
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0) {
            // All nines: 0.999 becomes 0.1 with the next exponent.
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    StripZeros(d);
}

char DigitAt(const DecimalRec& d, int pos)
{
    return pos >= 0 && pos < d.count ? d.digits[pos] : '0';
}

// Like printf's %.nf: sign, integer digits, "." and n decimals.
std::string FixedText(Extended x, int decimals)
{
    DecimalRec d = ToDecimal(x);
    RoundAt(d, d.exponent + decimals);
    std::string s;
    if (d.negative)
        s.push_back('-');
    if (d.exponent <= 0)
        s.push_back('0');
    else
        for (int i = 0; i < d.exponent; ++i)
            s.push_back(DigitAt(d, i));
    if (decimals > 0) {
        s.push_back('.');
        for (int i = 0; i < decimals; ++i)
            s.push_back(DigitAt(d, d.exponent + i));
    }
    return s;
}

// d.dddE+XX with `precision` significant digits and at least two exponent digits.
std::string ScientificText(Extended x, int precision)
{
    precision = precision < 1 ? 1 : (precision > 18 ? 18 : precision);
    DecimalRec d = ToDecimal(x);
    RoundAt(d, precision);
    std::string s;
    if (d.negative)
        s.push_back('-');
    s.push_back(DigitAt(d, 0));
    if (precision > 1) {
        s.push_back('.');
        for (int i = 1; i < precision; ++i)
            s.push_back(DigitAt(d, i));
    }
    const int e = d.count == 0 ? 0 : d.exponent - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    return s + buf;
}

// The general format with 15 significant digits: fixed notation unless the
// number needs more than 15 integer digits or is below 0.0001.
std::string GeneralText(Extended x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    DecimalRec d = ToDecimal(x);
    RoundAt(d, 15);
    if (d.count == 0)
        return "0";
    const std::string_view digits(d.digits, d.count);
    std::string s = d.negative ? "-" : "";
    if (d.exponent > 15 || d.exponent < -3) {
        s.push_back(d.digits[0]);
        if (d.count > 1)
            s.append(".").append(digits.substr(1));
        s += "E" + std::to_string(d.exponent - 1);
    } else if (d.exponent <= 0) {
        s.append("0.").append(-d.exponent, '0').append(digits);
    } else {
        for (int i = 0; i < d.exponent; ++i)
            s.push_back(DigitAt(d, i));
        if (d.count > d.exponent)
            s.append(".").append(digits.substr(d.exponent));
    }
    return s;
}

void ReplaceAll(std::string& s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
}

// Moves a sign found after the first character into the first one.
void SignToFront(std::string& s)
{
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == '-' || s[i] == '+') {
            s[0] = s[i];
            s[i] = ' ';
            return;
        }
}

std::string FormatFixed(uint8_t flags, int digits, int decimals, Extended x)
{
    const int w = decimals == 0 ? digits + 1 : digits + decimals + 2;
    const std::string marks(w > 1 ? w - 1 : 0, '>');
    // Beyond 1E140 no field (at most 130 wide) can hold the integer digits.
    if (!std::isfinite(x) || std::fabs(x) >= 1e140L)
        return (x < 0 ? "-" : " ") + marks;
    std::string s = FixedText(x, decimals);
    if (static_cast<int>(s.size()) < w)
        s.insert(0, w - s.size(), ' ');
    if (x < 0 && static_cast<int>(s.size()) > w)
        return "-" + marks;
    if (x > 0 && (static_cast<int>(s.size()) > w || s[0] != ' '))
        return " " + marks;
    SignToFront(s);
    if (!(flags & fmtNoLeadingZeros)) {
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i] == ' ')
                s[i] = '0';
    } else {
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i] == ' ')
                std::swap(s[i], s[i - 1]);
    }
    ReplaceAll(s, '.', ',');
    return s;
}

std::string FormatFloat(int digits, Extended x)
{
    const std::string overflow = (x < 0 ? "-" : " ") + std::string(digits + 1, '>');
    if (!std::isfinite(x) || x > 1e12L || x < -1e12L)
        return overflow;
    const std::string t = FixedText(x, digits);
    const int neg = t[0] == '-' ? 1 : 0;
    const int intDigits = static_cast<int>(t.size()) - digits - 1 - neg;
    const int k = digits - intDigits; // the decimals that fit
    if (k < 0)
        return overflow;
    std::string s = neg ? t.substr(0, intDigits + 1) : " " + t.substr(0, intDigits);
    if (k > 0)
        s += "." + t.substr(neg + intDigits + 1, k); // cut, not rounded again
    ReplaceAll(s, '.', ',');
    if (s.find(',') == std::string::npos)
        s.push_back(' ');
    SignToFront(s);
    return s;
}

std::string FormatHex(int digits, Extended x)
{
    const std::string overflow(digits, '>');
    if (!std::isfinite(x) || x < 0 || x > 4294967295.0L)
        return overflow;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(RoundHalfEven(x)));
    std::string s = buf;
    if (static_cast<int>(s.size()) > digits)
        return overflow;
    s.insert(0, digits - s.size(), '0');
    return s;
}

std::string FormatBinary(int digits, Extended x)
{
    const std::string overflow(digits, '>');
    if (!std::isfinite(x) || x < 0 || x > 4294967295.0L)
        return overflow;
    const uint64_t v = static_cast<uint64_t>(RoundHalfEven(x));
    // All 32 bits allowed from 32 digits on (a 32-bit shift would wrap to 0).
    const uint64_t limit = digits >= 32 ? 0xFFFFFFFFull : (1ull << digits) - 1;
    if (v > limit)
        return overflow;
    std::string s(digits, '0');
    for (int i = 0; i < digits && i < 64; ++i)
        if ((v >> i) & 1)
            s[digits - 1 - i] = '1';
    return s;
}

std::mutex g_sepMutex;
std::string g_separator; // empty: the locale's

} // namespace

// ---------------------------------------------------------------------------

std::string DecimalSeparator()
{
    std::lock_guard lock(g_sepMutex);
    if (g_separator.empty()) {
        g_separator = QLocale::system().decimalPoint().toStdString();
        if (g_separator.empty())
            g_separator = ".";
    }
    return g_separator;
}

void SetDecimalSeparator(std::string sep)
{
    std::lock_guard lock(g_sepMutex);
    g_separator = std::move(sep);
}

std::string LocalizeDecimalPoint(std::string s)
{
    const std::string sep = DecimalSeparator();
    if (sep.size() == 1) {
        ReplaceAll(s, '.', sep[0]);
        ReplaceAll(s, ',', sep[0]);
        return s;
    }
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c == '.' || c == ',')
            out += sep;
        else
            out.push_back(c);
    return out;
}

std::string FormatNumber(uint8_t flags, int digits, int decimals, Extended x)
{
    digits = ClampCount(digits);
    decimals = ClampCount(decimals);
    std::string s;
    if (flags & fmtUnformatted) {
        // Only the decimal point becomes the locale's separator here.
        s = GeneralText(x);
        const size_t dot = s.find('.');
        if (dot != std::string::npos)
            s.replace(dot, 1, DecimalSeparator());
        return s;
    }
    if (flags & fmtExponent)
        s = !std::isfinite(x) ? (x < 0 ? "-" : " ") + std::string(digits + 5, '>')
                              : (x >= 0 ? " " : "") + ScientificText(x, digits);
    else if (flags & fmtFixed)
        s = FormatFixed(flags, digits, decimals, x);
    else if (flags & fmtFloat)
        s = FormatFloat(digits, x);
    else if (flags & fmtHex)
        s = FormatHex(digits, x);
    else if (flags & fmtBinary)
        s = FormatBinary(digits, x);
    return LocalizeDecimalPoint(std::move(s));
}

std::string FormatKindName(uint8_t flags)
{
    std::string name;
    if (flags & fmtFloat)
        name = Translate("Fliesskomma");
    if (flags & fmtFixed)
        name = Translate("Fest");
    if (flags & fmtHex)
        name = Translate("Hexadezimal");
    if (flags & fmtBinary)
        name = Translate("Binär");
    if (flags & fmtExponent)
        name = Translate("Exponentiell");
    if (flags & fmtUnformatted)
        name = Translate("Unformatiert") + "/$String";
    return name;
}

std::string IntToBinText(uint32_t v, int n)
{
    std::string s = "%";
    for (int i = n - 1; i >= 0; --i)
        s.push_back(i < 32 && ((v >> i) & 1) ? '1' : '0');
    return s;
}

uint32_t BinTextToInt(std::string_view s)
{
    uint32_t v = 0;
    if (s.size() < 2)
        return 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == ' ')
            continue;
        if (s[i] != '0' && s[i] != '1')
            break;
        v = (v << 1) | uint32_t(s[i] - '0');
    }
    return v;
}

// ---------------------------------------------------------------------------

std::string TFormat::FormatValue(double x) const
{
    std::string out;
    FormatValue(x, out);
    return out;
}

void TFormat::FormatValue(double x, std::string& out) const
{
    // A number text is short enough to stay in the string itself, so a
    // reused `out` makes this free of heap use.
    std::string s = FormatNumber(Flags, Digits, Decimals, x);
    if (PlusSign && HasPlusKind() && !s.empty()) {
        if (Flags & fmtNoLeadingZeros) {
            size_t i = 0;
            while (i + 1 < s.size() && s[i] == ' ')
                ++i;
            if (i != 0 && s[i] != '-')
                s[i - 1] = '+';
        } else if (s[0] == ' ') {
            s[0] = '+';
        }
    }
    out.assign(Prefix);
    out += s;
    out += Suffix;
}

std::string TFormat::FormatText(std::string_view s) const
{
    std::string t(s);
    if (PlusSign && HasPlusKind() && !t.empty() && t[0] == ' ')
        t[0] = '+';
    return Prefix + t + Suffix;
}

void TFormat::SaveToStream(TWriter& w) const
{
    w.WriteInteger(1);
    w.WriteInteger(Digits);
    w.WriteInteger(Decimals);
    for (int bit = 0; bit <= 6; ++bit)
        w.WriteBoolean(Flags & (1 << bit));
    w.WriteBoolean(PlusSign);
    w.WriteString(Prefix);
    w.WriteString(Suffix);
}

void TFormat::LoadFromStream(TReader& r)
{
    TFormat f;
    r.ReadInteger(); // version: every version reads the same
    f.Digits = r.ReadInteger();
    f.Decimals = r.ReadInteger();
    f.Flags = 0;
    for (int bit = 0; bit <= 6; ++bit)
        if (r.ReadBoolean())
            f.Flags |= uint8_t(1 << bit);
    f.PlusSign = r.ReadBoolean();
    f.Prefix = r.ReadString();
    f.Suffix = r.ReadString();
    *this = std::move(f);
}

} // namespace vk
