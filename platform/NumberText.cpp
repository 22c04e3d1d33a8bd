/*
 * Formats and parses numbers with std::to_chars and std::from_chars, which ignore the process
 * locale, and bends them to printf and strtod habits. Formatting goes through one helper that
 * retries with a bigger buffer until to_chars fits, and ToScientific splits that output at the
 * 'e'. Parsing trims blanks and drops a single leading '+' before from_chars, which accepts
 * neither. ParseNumber needs the whole trimmed text to be consumed. ParseLeadingNumber reports how
 * far it read and turns out-of-range values into zero or infinity.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vk {

namespace {

// to_chars into a growing buffer: %f of 1E4000 needs thousands of digits.
std::string format(long double v, std::chars_format fmt, int precision)
{
    // Starts at 64 characters and quadruples after each failure (64, 256, 1024, 4096 …); the loop
    // ends only when to_chars succeeds.
    std::string buf(64, '\0');
    for (;;) {
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, precision);
        if (r.ec == std::errc()) {
            buf.resize(size_t(r.ptr - buf.data()));
            return buf;
        }
        buf.resize(buf.size() * 4);
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// from_chars takes no "+" and no blanks; returns the end of the number or
// nullptr when there is none.
template <class T>
const char* parseAt(const char* first, const char* last, T& v, std::errc& ec)
{
    // A '+' followed by another sign, as in "+-5", is refused; without this check from_chars would
    // read the "-5" and accept it.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+'))
            return nullptr;
    }
    const auto r = std::from_chars(first, last, v);
    ec = r.ec;
    // Only invalid_argument means there is no number at all. result_out_of_range still gives a ptr
    // past the digits, so callers get the length and decide on the range themselves.
    if (r.ec == std::errc::invalid_argument)
        return nullptr;
    return r.ptr;
}

template <class T>
bool parseWhole(std::string_view text, T& out)
{
    // Only spaces and tabs are trimmed, at both ends; an empty or all-blank text fails.
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    if (b == e)
        return false;
    T v{};
    std::errc ec{};
    const char* end = parseAt(text.data() + b, text.data() + e, v, ec);
    // Fails when characters follow the number inside the trimmed range ("1.5x") or when the value
    // is beyond T, so "1e400" is refused for double.
    if (!end || end != text.data() + e || ec != std::errc())
        return false;
    out = v;
    return true;
}

} // namespace

ScientificParts ToScientific(long double v, int decimals)
{
    // A negative count counts as 0. Infinity and NaN come out without an 'e', and the check below
    // relies on that.
    const std::string s = format(v, std::chars_format::scientific, decimals < 0 ? 0 : decimals);
    ScientificParts t;
    const size_t e = s.find('e');
    if (e == std::string::npos) {   // inf or nan
        t.mantissa = s;
        return t;
    }
    t.mantissa = s.substr(0, e);
    int exponent = 0;
    // to_chars writes the exponent with a sign, as in "1.50e+03". The sign is stepped over because
    // from_chars takes '-' but not '+', and it is applied again after parsing.
    const char* p = s.data() + e + 1;
    const char* last = s.data() + s.size();
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    std::from_chars(p, last, exponent);
    t.exponent = negative ? -exponent : exponent;
    return t;
}

std::string PadDigits(unsigned long long v, int width)
{
    std::string s = std::to_string(v);
    // A width at or below the digit count leaves the digits as they are: 42 with width 5 gives
    // "00042", and with width 1 it gives "42".
    if (static_cast<int>(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

std::string ToFixed(long double v, int decimals)
{
    return format(v, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

std::string ToGeneral(long double v, int precision)
{
    return format(v, std::chars_format::general, precision < 0 ? 0 : precision);
}

bool ParseNumber(std::string_view text, double& out) { return parseWhole(text, out); }
bool ParseNumber(std::string_view text, long double& out) { return parseWhole(text, out); }

double ParseLeadingNumber(std::string_view text, size_t* used)
{
    if (used)
        *used = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const char* p = first;
    while (p != last && isBlank(*p))
        ++p;
    double v = 0;
    std::errc ec{};
    const char* end = parseAt(p, last, v, ec);
    if (!end)
        return 0;
    // When the text fits long double (for example 1e-400), that wider value is narrowed to double.
    if (ec == std::errc::result_out_of_range) {
        // Outside double: the wider type tells overflow from underflow.
        long double w = 0;
        std::errc wide{};
        parseAt(p, last, w, wide);
        if (wide == std::errc()) {
            v = double(w);
        } else {
            // Beyond even long double, the sign after the 'e' decides: "1e-5000" gives 0 and
            // "1e5000" gives infinity. A leading '-' then negates either result, so "-1e-5000"
            // gives -0.
            const std::string_view num(p, size_t(end - p));
            const size_t e = num.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < num.size() && num[e + 1] == '-';
            const bool negative = num[0] == '-';
            v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (negative)
                v = -v;
        }
    }
    // used is counted from the start of text, so leading blanks and any '+' are included; it stays
    // 0 when no number was found.
    if (used)
        *used = size_t(end - first);
    return v;
}

} // namespace vk
