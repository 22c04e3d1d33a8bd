// The formula evaluator: result texts of whole formulas, the operand scans
// and sign folding it is built from, and its limits.
#include "core/Formel_Berechnung.h"
#include "support/GermanNumbers.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

using namespace vk;

namespace {

// As the formula component hands a formula over: signs folded first.
std::string Eval(std::string formula)
{
    // Signs are folded before the formula is evaluated; for example "1---2" becomes "1+-2" (see
    // SignFolding), which the table expects to give -1.
    NormalizeSigns(formula);
    return EvaluateFormula(formula);
}

// Each expected result is either "#" for an error or a text made of a sign place (a space or '-'),
// a mantissa with 15 significant digits and a signed four-digit exponent.
struct FormulaCase {
    const char* formula;
    const char* result;
};

// Both result-text tests below run this one table, so every case must give the same text with and
// without the German number setting.
const FormulaCase kTable[] = {
    // precedence and associativity
    {"2+3*4", " 1.40000000000000E+0001"},
    {"(2+3)*4", " 2.00000000000000E+0001"},
    {"8/4/2", " 1.00000000000000E+0000"},
    {"1-2-3", "-4.00000000000000E+0000"},
    {"2^3^2", " 5.12000000000000E+0002"},
    {"-2^2", "-4.00000000000000E+0000"},
    {"2^-1", " 5.00000000000000E-0001"},
    {"2*-3", "-6.00000000000000E+0000"},
    {"1---2", "-1.00000000000000E+0000"},
    {"-1+2", " 1.00000000000000E+0000"},
    {" 2 + 3 ", " 5.00000000000000E+0000"},
    // powers with negative and zero bases
    {"(-8)^(1/3)", "#"},
    {"(-2)^3", "-8.00000000000000E+0000"},
    {"(-2)^-2", " 2.50000000000000E-0001"},
    {"(-2)^0", " 1.00000000000000E+0000"},
    {"0^-1", " 0.00000000000000E+0000"},
    {"0^0", " 0.00000000000000E+0000"},
    // functions
    {"INT(-2.5)", "-3.00000000000000E+0000"},
    {"INT(2.5)", " 2.00000000000000E+0000"},
    {"INT(-3)", "-3.00000000000000E+0000"},
    {"SIN(0)", " 0.00000000000000E+0000"},
    {"COS(0)*2", " 2.00000000000000E+0000"},
    {"ABS(1-3.5)", " 2.50000000000000E+0000"},
    {"LOG(1000)", " 3.00000000000000E+0000"},
    {"LN(1)", " 0.00000000000000E+0000"},
    {"SIN(0)^2+COS(0)^2", " 1.00000000000000E+0000"},
    // 15 significant digits after every operation
    {"2/3", " 6.66666666666667E-0001"},
    {"1/3*3", " 9.99999999999999E-0001"},
    // exponents written in the formula are numbers, not operators
    {"1E5", " 1.00000000000000E+0005"},
    {"1.5E-3*2", " 3.00000000000000E-0003"},
    {"2E+2-1E-1", " 1.99900000000000E+0002"},
    // errors
    {"LN(0)", "#"},
    {"LOG(-1)", "#"},
    {"1/0", "#"},
    {"1/(2-2)", "#"},
    {"SIN(", "#"},
    {"(2+3", "#"},
    {"(2+3))*4", "#"},
    {"1E300*1E300", "#"},
    // an empty side of an operator or bracket
    {"", "#"},
    {"   ", "#"},
    {"2+", "#"},
    {"*3", "#"},
    {"2^", "#"},
    {"()", "#"},
    {"SIN()", "#"},
    // unknown words stay in the text; the final reading takes the digits
    {"ABC", " 0.00000000000000E+0000"},
    {"12X", " 1.20000000000000E+0001"},
    {"1.5X", " 1.50000000000000E+0001"},
};

} // namespace

TEST(FormulaEvaluator, ResultTexts)
{
    for (const FormulaCase& c : kTable)
        EXPECT_EQ(Eval(c.formula), c.result) << c.formula;
}

TEST(FormulaEvaluator, ResultTextsUnderGermanNumbers)
{
    // While the guard lives, every table case must still produce its text, and FormulaTextValue
    // must still read the point in " 2.50000000000000E-0001" as a decimal mark, giving 0.25.
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    for (const FormulaCase& c : kTable)
        EXPECT_EQ(Eval(c.formula), c.result) << c.formula;
    EXPECT_DOUBLE_EQ(FormulaTextValue(" 2.50000000000000E-0001"), 0.25);
}

TEST(FormulaEvaluator, NumberTexts)
{
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {14, " 1.40000000000000E+0001"},
        {-0.25, "-2.50000000000000E-0001"},
        {0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {1.0 / 3, " 3.33333333333333E-0001"},
        {1.5e-300, " 1.50000000000000E-0300"},
        {123456789012345678.0, " 1.23456789012346E+0017"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormulaNumberText(c.x), c.text) << c.x;
    // An infinite value has no number text, so an empty string comes back; negative zero is
    // printed with a space, as plain zero is.
    EXPECT_EQ(FormulaNumberText(1.0 / 0.0), "");
}

// Text with stray characters is read by its digits alone: "1.2.3" gives 12 and "-3X" gives 3. A
// well-formed number such as "  -1.5E+0002" keeps its sign and its exponent and gives -150.
TEST(FormulaEvaluator, FinalReading)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"  -1.5E+0002", -150}, {"+7", 7}, {".5", 0.5}, {"5.", 5},
        {"1.2.3", 12}, {"2e", 2}, {"1.5-3", 15}, {"-3X", 3}, {"X1", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FormulaTextValue(c.text), c.value) << c.text;
}

// A single pass removes spaces, folds "+-" and "-+" into "-" and drops a leading "+". Three minus
// signs become "+-", and four become "++".
TEST(FormulaEvaluator, SignFolding)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" 1 + - 2", "1-2"}, {"1---2", "1+-2"}, {"1----2", "1++2"}, {"+-3", "-3"},
        {"++3", "3"}, {"1-+2", "1-2"}, {"-3", "-3"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        NormalizeSigns(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    // "++" is folded before "+-" is: "1----2" gives "1++2", and the next call "1+2".
    std::string twice = "1----2";
    NormalizeSigns(twice);
    NormalizeSigns(twice);
    EXPECT_EQ(twice, "1+2");
}

// Exponent signs are masked as "EP" and "EM", so the operand scans do not take them for operators;
// RestoreExponents undoes the masks.
TEST(FormulaEvaluator, ExponentMasks)
{
    std::string s = "1E+5-2E-3";
    ProtectExponents(s);
    EXPECT_EQ(s, "1EP5-2EM3");
    RestoreExponents(s);
    EXPECT_EQ(s, "1E+5-2E-3");

    std::string r = "a-b-a";
    ReplaceFirst(r, "a", "c");
    EXPECT_EQ(r, "c-b-a");
    // ReplaceFirst changes only the first match and leaves the text as it is when nothing matches.
    ReplaceFirst(r, "x", "y");
    EXPECT_EQ(r, "c-b-a");
}

// Power groups from the right: the right operand of "2^3^2" is "3^2". A leading minus stays
// outside the left operand, so "-2^2" is -(2^2). The brackets around a whole expression are not
// taken into its operands, and a bracket without its partner gives "#".
TEST(FormulaEvaluator, OperandScans)
{
    const struct {
        char op;
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {
        {'*', "1+2*3+4", "2", "3"},
        {'^', "2^3^2", "2", "3^2"},
        {'^', "-2^2", "2", "2"},
        {'-', "M2-3", "M2", "3"},
        {'*', "(1+2)*(3-4)", "(1+2)", "(3-4)"},
        {'*', "(2*3)", "2", "3"},
        {'*', "2*-3", "2", "-3"},
        {'*', "1E-5*2E+3", "1E-5", "2E+3"},
        {'-', "1EM5-2", "1EM5", "2"},
        {'*', "1)*2", "#", "2"},
        {'*', "2*(3", "2", "#"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftOperand(c.op, c.text), c.left) << c.text;
        EXPECT_EQ(RightOperand(c.op, c.text), c.right) << c.text;
    }
    // The argument after the first opener is cut at its matching close, and masked exponents are
    // restored ("1EP5" gives "1E+5"). An opener that is never closed gives "#".
    EXPECT_EQ(ExtractBracketArgument("SIN(", "2*SIN(1+(2*3))+1"), "1+(2*3)");
    EXPECT_EQ(ExtractBracketArgument("(", "(1EP5)"), "1E+5");
    EXPECT_EQ(ExtractBracketArgument("SIN(", "SIN((1)"), "#");
}

TEST(FormulaEvaluator, DeepNestingEndsWithinLimits)
{
    // Builds n openers, then "1", then n closing brackets; for n = 2 and "(" this gives "((1))".
    const auto nested = [](int n, const std::string& open) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        s += "1";
        for (int i = 0; i < n; ++i)
            s += ")";
        return s;
    };
    EXPECT_EQ(Eval(nested(100, "(")), " 1.00000000000000E+0000");
    EXPECT_EQ(Eval(nested(100, "ABS(")), " 1.00000000000000E+0000");
    // Far beyond any formula a user types: an error, not a crashed stack.
    EXPECT_EQ(Eval(nested(5000, "(")), "#");
    // The trailing "+(" leaves a bracket open at the end of the deep nesting, and that too must
    // give "#".
    EXPECT_EQ(Eval(nested(5000, "(") + "+("), "#");
}

TEST(FormulaEvaluator, LongFormulas)
{
    std::string sum = "1";
    for (int i = 0; i < 999; ++i)
        sum += "+1";
    EXPECT_EQ(Eval(sum), " 1.00000000000000E+0003");

    std::string huge = "1";
    for (int i = 0; i < 200000; ++i)
        huge += "+1";
    // A sum of 200001 terms must give "#" and must also finish within five seconds, not grind
    // through every term.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Eval(huge), "#");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}
