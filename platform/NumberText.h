#pragma once
// Number texts with "." as the decimal point whatever the process locale:
// file formats and the program's own number texts are built and read with
// these, never with printf/strtod (which follow LC_NUMERIC). Where the user's
// language wants a decimal comma, the caller applies it afterwards.
#include <string>
#include <string_view>

namespace vk {

// printf's %.<decimals>e split in two: the mantissa "[-]d.ddd" (no point when
// decimals is 0) and the decimal exponent. Finite values only.
struct ScientificParts {
    std::string mantissa;
    int exponent = 0;
};
ScientificParts ToScientific(long double v, int decimals);

// The digits of v, with leading zeros up to width (printf's %0<width>d).
std::string PadDigits(unsigned long long v, int width);

// printf's %.<decimals>f.
std::string ToFixed(long double v, int decimals);

// printf's %.<precision>g.
std::string ToGeneral(long double v, int precision);

// The whole text (blanks around it allowed, a leading "+" too) as a decimal
// number with "."; false for anything else and for values beyond the type.
bool ParseNumber(std::string_view text, double& out);
bool ParseNumber(std::string_view text, long double& out);

// Like strtod: the longest number at the start of text after blanks; its
// length (with the blanks) goes to `used`, 0 when there is none. Beyond the
// range gives +-infinity or 0, as strtod does.
double ParseLeadingNumber(std::string_view text, size_t* used = nullptr);

} // namespace vk
