#pragma once
// The shared number display format of numeric displays, tables, recorders,
// string-format components and serial number output: a kind, digit counts,
// an optional plus sign and a prefix and suffix around the number.
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

class TReader;
class TWriter;

// Kind flags: exactly one kind bit, plus fmtNoLeadingZeros with any of them.
enum : uint8_t {
    fmtFixed = 1 << 0,
    fmtNoLeadingZeros = 1 << 1,
    fmtFloat = 1 << 2,
    fmtExponent = 1 << 3,
    fmtBinary = 1 << 4,
    fmtHex = 1 << 5,
    fmtUnformatted = 1 << 6,
    fmtKindMask = fmtFixed | fmtFloat | fmtExponent | fmtBinary | fmtHex | fmtUnformatted,
};

class TFormat {
public:
    uint8_t Flags = fmtFloat;
    // Fixed: digits before the point; float: significant digits; exponent:
    // precision; hexadecimal and binary: number of digits.
    int32_t Digits = 3;
    int32_t Decimals = 2; // fixed only
    std::string Prefix;
    std::string Suffix;
    bool PlusSign = false; // fixed, float and exponent only

    // Prefix + number text + suffix.
    std::string FormatValue(double x) const;
    // The same into a caller's text, reusing its storage.
    void FormatValue(double x, std::string& out) const;
    // Prefix + a ready number text + suffix, with the plus-sign rule.
    std::string FormatText(std::string_view s) const;

    // Integer 1 (version), digits, decimals, seven Booleans for flag bits
    // 0..6, plus sign, prefix, suffix.
    void SaveToStream(TWriter& w) const;
    // The version integer is read and ignored; fields change only when the
    // whole record was read.
    void LoadFromStream(TReader& r);
    void AssignFrom(const TFormat& other) { *this = other; }

    bool HasPlusKind() const { return Flags & (fmtFixed | fmtFloat | fmtExponent); }
};

// The translated name of the kind ("" when no kind bit is set).
std::string FormatKindName(uint8_t flags);

// The number as text by kind; ">" marks a number that does not fit. Every
// kind but unformatted ends with LocalizeDecimalPoint.
std::string FormatNumber(uint8_t flags, int digits, int decimals, Extended x);

// Every "." and "," replaced by the user's decimal separator.
std::string LocalizeDecimalPoint(std::string s);

// The user's decimal separator: the system locale's unless set. Tests and a
// settings page may set it; an empty text returns to the locale's.
std::string DecimalSeparator();
void SetDecimalSeparator(std::string sep);

// "%" and the bits n-1 .. 0 of v.
std::string IntToBinText(uint32_t v, int n);
// From the second character on, blanks skipped, each "0" or "1" shifts in one
// bit; any other character ends; shorter than 2 characters gives 0.
uint32_t BinTextToInt(std::string_view s);

} // namespace vk
