#pragma once
// The formula evaluator of the formula component. It works by rewriting the
// formula text: it finds one operation, evaluates its operands, writes the
// result back into the text as a number and starts again, stage by stage
// (functions, "^", "/", "*", brackets, "-", "+"), until only a number is
// left. Every intermediate result is written with 15 significant digits, so
// results carry exactly that precision. Pure string functions, no state.
#include <string>
#include <string_view>

namespace vk {

// The error result.
inline constexpr std::string_view kFormulaError = "#";

// The result text: a number as FormulaNumberText writes it, or "#".
std::string EvaluateFormula(std::string_view formula);

// A number as the evaluator writes it: a sign place (blank or "-"), one
// digit, a point, 14 digits, "E", the exponent's sign and four digits.
// Empty when x is not finite.
std::string FormulaNumberText(double x);
// The same into a buffer of at least kFormulaNumberSize characters, without
// allocating; returns the length, 0 when x is not finite.
inline constexpr size_t kFormulaNumberSize = 24;
size_t WriteFormulaNumber(double x, char* out);
// Reads a text as the final stage does: leading blanks skipped, a sign, a
// point and an exponent accepted; a text that is not well formed gives the
// digits before the first wrong character as one whole number.
double FormulaTextValue(std::string_view text);

// The text between the first occurrence of token (which ends in "(") and its
// matching ")"; "#" when the text ends first.
std::string ExtractBracketArgument(std::string_view token, std::string_view text);
// The operand left or right of the first occurrence of a one-character
// operator; "#" on unbalanced brackets.
std::string LeftOperand(char op, std::string_view text);
std::string RightOperand(char op, std::string_view text);

// Removes blanks and folds sign runs ("++" "+", "+-" "-", "-+" "-", "--" "+"),
// then drops a leading "+".
void NormalizeSigns(std::string& text);
// "E+" becomes "EP" and "E-" "EM", so that an exponent's sign is never taken
// for an operator; RestoreExponents undoes it.
void ProtectExponents(std::string& text);
void RestoreExponents(std::string& text);
void ReplaceFirst(std::string& text, std::string_view oldText, std::string_view newText);

} // namespace vk
