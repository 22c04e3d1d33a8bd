/*
 * Evaluates a formula by rewriting its text until one number is left: functions first, then
 * powers, quotients and products, then brackets, then differences and finally sums. Each step
 * picks the operands around the first operator, evaluates them recursively through Run, and
 * replaces that piece of text with the result in the fixed number form of WriteFormulaNumber.
 * Exponent signs are kept as "EP"/"EM" while operators are searched, so that "1E-3" is not split
 * at its minus. Any failure returns kFormulaError, and one evaluation shares a depth count and a
 * work budget across all its recursive calls.
 */
#include "core/Formel_Berechnung.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vk {

namespace {

// Nesting drives the recursion, and each operation rewrites the whole text:
// both are bounded so that a pathological formula ends with "#" instead of
// exhausting the stack or the user's patience.
constexpr int kMaxDepth = 200;
constexpr long long kWorkBudget = 20'000'000;   // characters rewritten per evaluation

// Shared by every Run of one TEvaluator, since Value calls Run on the same object, so nested
// operands draw from the same budget.
struct TContext {
    int depth = 0;
    long long budget = kWorkBudget;
};

bool IsSign(char c) { return c == '+' || c == '-'; }

// Example: folding "++" into "+" in "+++" gives "++" in the first pass, because the scan resumes
// after the replaced pair, and "+" in the second pass.
void ReplaceAllRepeated(std::string& text, std::string_view from, std::string_view to)
{
    // Each pass replaces every occurrence; passes repeat while any is left,
    // so that a replacement that forms the pattern anew is folded too.
    for (;;) {
        size_t p = text.find(from);
        if (p == std::string::npos)
            return;
        std::string out;
        out.reserve(text.size());
        size_t last = 0;
        while (p != std::string::npos) {
            out.append(text, last, p - last);
            out.append(to);
            last = p + from.size();
            p = text.find(from, last);
        }
        out.append(text, last, std::string::npos);
        text.swap(out);
    }
}

// Operands come back with "E+"/"E-" restored while the working text holds "EP"/"EM", so each
// search pattern must be protected again to match.
std::string Protected(std::string_view s)
{
    std::string t(s);
    ProtectExponents(t);
    return t;
}

bool Failed(const std::string& s) { return s == kFormulaError || s.empty(); }

class TEvaluator {
public:
    std::string Run(std::string_view formula);

private:
    struct TDepth {
        // Raises the depth for the life of a Run and lowers it on every return path.
        explicit TDepth(int& d) : d_(d) { ++d_; }
        ~TDepth() { --d_; }
        int& d_;
    };

    // Takes the cost of one rewrite of s; false when the budget is spent.
    bool Charge(const std::string& s)
    {
        // The fixed 16 makes even an empty text cost something; a 100-character text costs 116.
        ctx_.budget -= static_cast<long long>(s.size()) + 16;
        return ctx_.budget >= 0;
    }
    // Evaluates an operand; false on "#".
    bool Value(const std::string& operand, double& x)
    {
        if (operand.empty() || operand == kFormulaError)
            return false;
        const std::string r = Run(operand);
        if (r == kFormulaError)
            return false;
        x = FormulaTextValue(r);
        return true;
    }

    TContext ctx_;
};

// The last branch is reached for "INT(" only because Run passes no other tokens; the !(x > 0) test
// also rejects NaN for the logarithms.
bool ApplyFunction(std::string_view token, double x, double& y)
{
    if (token == "SIN(") {
        y = std::sin(x);
    } else if (token == "COS(") {
        y = std::cos(x);
    } else if (token == "ABS(") {
        y = std::fabs(x);
    } else if (token == "LOG(") {
        if (!(x > 0))
            return false;
        y = std::log(x) * (1.0 / std::log(10.0));
    } else if (token == "LN(") {
        if (!(x > 0))
            return false;
        y = std::log(x);
    } else {   // "INT("
        y = std::floor(x);
    }
    return true;
}

// The text of a power, a quotient or a product; empty when it fails.
std::string Operation(char op, double x, double y)
{
    // A positive base goes through exp(y ln x), so 2^3 is exp(3 ln 2), and a zero base gives "0"
    // for any exponent. A negative base needs a whole exponent: (-2)^3 multiplies three times to
    // -8, and (-2)^-2 gives 1/4. An empty result marks failure, which FormulaNumberText also
    // returns for a non-finite value.
    switch (op) {
    case '^': {
        if (x == 0)
            return "0";
        if (x > 0)
            return FormulaNumberText(std::exp(y * std::log(x)));
        if (y != std::floor(y) || !std::isfinite(y))
            return {};
        // A negative base: repeated multiplication, so the sign comes out right.
        const double n = std::fabs(y);
        if (n > 1e6)
            return FormulaNumberText(std::pow(x, y));
        double r = 1;
        for (long i = 0; i < static_cast<long>(n); ++i)
            r *= x;
        return FormulaNumberText(y < 0 ? 1 / r : r);
    }
    case '/':
        if (y == 0)
            return {};
        return FormulaNumberText(x / y);
    default:
        return FormulaNumberText(x * y);
    }
}

std::string TEvaluator::Run(std::string_view formula)
{
    const TDepth depth(ctx_.depth);
    // The depth is raised before the check, so the outermost call counts as 1 and the 201st nested
    // Run fails.
    if (ctx_.depth > kMaxDepth)
        return std::string(kFormulaError);
    std::string s(formula);
    ProtectExponents(s);
    if (s.find_first_not_of(' ') == std::string::npos)
        return std::string(kFormulaError);
    const std::string error(kFormulaError);

    // Functions.
    for (std::string_view token : {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("}) {
        // Example "SIN(0)": the argument "0" evaluates to zero, and s becomes
        // "(0.00000000000000EP0000)" once NormalizeSigns drops the sign blank; the bracket stage
        // removes the brackets.
        while (s.find(token) != std::string::npos) {
            if (!Charge(s))
                return error;
            const std::string arg = ExtractBracketArgument(token, s);
            double x = 0, y = 0;
            if (!Value(arg, x) || !ApplyFunction(token, x, y))
                return error;
            const std::string number = FormulaNumberText(y);
            if (number.empty())
                return error;
            const std::string before = s;
            ReplaceFirst(s, std::string(token) + Protected(arg) + ")", "(" + Protected(number) + ")");
            NormalizeSigns(s);
            // When the pattern was not found the text is unchanged; failing here keeps the loop
            // from running forever.
            if (s == before)
                return error;
        }
    }

    // Power, division, multiplication, in this order.
    for (char op : {'^', '/', '*'}) {
        while (s.find(op) != std::string::npos) {
            if (!Charge(s))
                return error;
            const std::string left = LeftOperand(op, s);
            const std::string right = RightOperand(op, s);
            double x = 0, y = 0;
            if (!Value(left, x) || !Value(right, y))
                return error;
            // The bracketed result is taken as one operand by the later operator searches and is
            // unwrapped in the bracket stage.
            const std::string result = Operation(op, x, y);
            if (result.empty())
                return error;
            const std::string before = s;
            ReplaceFirst(s, Protected(left) + op + Protected(right), "(" + Protected(result) + ")");
            NormalizeSigns(s);
            if (s == before)
                return error;
        }
    }

    // Brackets.
    while (s.find('(') != std::string::npos) {
        if (!Charge(s))
            return error;
        const std::string arg = ExtractBracketArgument("(", s);
        if (Failed(arg))
            return error;
        const std::string r = Run(arg);
        if (r == kFormulaError)
            return error;
        const std::string before = s;
        ReplaceFirst(s, "(" + Protected(arg) + ")", Protected(r));
        NormalizeSigns(s);
        if (s == before)
            return error;
    }

    // Differences: a leading minus is a sign, marked "M" so that it is not
    // taken for the operator.
    if (!s.empty() && s[0] == '-')
        s[0] = 'M';
    while (s.find('-', 1) != std::string::npos) {
        if (!Charge(s))
            return error;
        std::string left = LeftOperand('-', s);
        if (!left.empty() && left[0] == 'M')
            left[0] = '-';
        const std::string right = RightOperand('-', s);
        double x = 0, y = 0;
        if (!Value(left, x) || !Value(right, y))
            return error;
        const std::string number = FormulaNumberText(x - y);
        if (number.empty())
            return error;
        const std::string before = s;
        if (s[0] == 'M')
            s[0] = '-';
        ReplaceFirst(s, left + "-" + right, Protected(number));
        NormalizeSigns(s);
        if (!s.empty() && s[0] == '-')
            s[0] = 'M';
        if (s == before)
            return error;
    }
    if (!s.empty() && s[0] == 'M')
        s[0] = '-';

    // Sums.
    while (s.find('+', 1) != std::string::npos) {
        if (!Charge(s))
            return error;
        const std::string left = LeftOperand('+', s);
        const std::string right = RightOperand('+', s);
        double x = 0, y = 0;
        if (!Value(left, x) || !Value(right, y))
            return error;
        const std::string number = FormulaNumberText(x + y);
        if (number.empty())
            return error;
        const std::string before = s;
        ReplaceFirst(s, left + "+" + right, Protected(number));
        NormalizeSigns(s);
        if (s == before)
            return error;
    }

    RestoreExponents(s);
    // The remaining text is read and written again, so even "7" comes back as "
    // 7.00000000000000E+0000".
    std::string result = FormulaNumberText(FormulaTextValue(s));
    return result.empty() ? error : result;
}

} // namespace

std::string EvaluateFormula(std::string_view formula)
{
    // A fresh evaluator for each call starts the depth at 0 and the budget full.
    TEvaluator evaluator;
    return evaluator.Run(formula);
}

// Writes a sign character (a blank when positive), a 16-character mantissa, "E", the exponent sign
// and four exponent digits. For example, 1234.5 gives " 1.23450000000000E+0003", 23 characters. A
// non-finite value writes nothing and returns 0.
size_t WriteFormulaNumber(double x, char* out)
{
    if (!std::isfinite(x))
        return 0;
    // -0.0 compares equal to 0, so this assignment turns it into +0.0.
    if (x == 0)
        x = 0;   // no "-0"
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string_view t(buf, size_t(res.ptr - buf));
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        t.remove_prefix(1);
    const size_t e = t.find('e');
    const std::string_view mantissa = t.substr(0, e);
    int exponent = 0;
    std::string_view ex = t.substr(e + 1);
    const bool negativeExponent = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+'))
        ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    size_t n = 0;
    out[n++] = negative ? '-' : ' ';
    for (char c : mantissa)
        out[n++] = c;
    out[n++] = 'E';
    out[n++] = negativeExponent ? '-' : '+';
    out[n++] = char('0' + exponent / 1000 % 10);
    out[n++] = char('0' + exponent / 100 % 10);
    out[n++] = char('0' + exponent / 10 % 10);
    out[n++] = char('0' + exponent % 10);
    return n;
}

std::string FormulaNumberText(double x)
{
    char buf[kFormulaNumberSize];
    return std::string(buf, WriteFormulaNumber(x, buf));
}

// A well-formed number is read exactly. Otherwise the digits seen before the fault are joined and
// read as one whole number, with sign and point dropped: "12x" gives 12, "-1.5x" gives 15, and
// "1.0EP0003" gives 10 because "P" is no exponent sign, which is why Run restores exponents first.
double FormulaTextValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const size_t start = i;
    const auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    bool negative = false;
    if (i < text.size() && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    int mantissaDigits = 0;
    while (digit(i)) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++mantissaDigits;
        }
    }
    bool wellFormed = mantissaDigits > 0;
    if (wellFormed && i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && IsSign(text[i]))
            ++i;
        if (!digit(i))
            wellFormed = false;
        while (digit(i))
            ++i;
    }
    if (i != text.size())
        wellFormed = false;
    if (wellFormed) {
        double v = 0;
        // Reading starts after the sign, since from_chars does not accept a leading "+"; the sign
        // is applied afterwards.
        const auto r = std::from_chars(text.data() + numberStart, text.data() + text.size(), v);
        if (r.ec == std::errc::result_out_of_range)
            v = HUGE_VAL;
        return negative ? -v : v;
    }
    // The digits read before the fault, as one whole number.
    std::string digits;
    for (size_t k = start; k < i && k < text.size(); ++k)
        if (digit(k))
            digits += text[k];
    if (digits.empty())
        return 0;
    double v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    return v;
}

void ReplaceFirst(std::string& text, std::string_view oldText, std::string_view newText)
{
    const size_t p = text.find(oldText);
    if (p != std::string::npos)
        text.replace(p, oldText.size(), newText);
}

void ProtectExponents(std::string& text)
{
    ReplaceAllRepeated(text, "E+", "EP");
    ReplaceAllRepeated(text, "E-", "EM");
}

void RestoreExponents(std::string& text)
{
    ReplaceAllRepeated(text, "EP", "E+");
    ReplaceAllRepeated(text, "EM", "E-");
}

// Example: "3 - -2" becomes "3+2". "*-" is not folded, so "2*-3" keeps its sign for the operand
// readers.
void NormalizeSigns(std::string& text)
{
    ReplaceAllRepeated(text, " ", "");
    ReplaceAllRepeated(text, "++", "+");
    ReplaceAllRepeated(text, "+-", "-");
    ReplaceAllRepeated(text, "-+", "-");
    ReplaceAllRepeated(text, "--", "+");
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
}

std::string ExtractBracketArgument(std::string_view token, std::string_view text)
{
    std::string s(text);
    // Restoring the exponents makes the argument carry "E+"/"E-", the form that Value and
    // Protected expect.
    RestoreExponents(s);
    const size_t p = s.find(token);
    if (p == std::string::npos)
        return std::string(kFormulaError);
    const size_t start = p + token.size();
    int depth = 1;
    for (size_t i = start; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')' && --depth == 0)
            return s.substr(start, i - start);
    }
    return std::string(kFormulaError);
}

// Scans left from the first op until it meets "*", "/", an unmatched "(" or a sign that does not
// follow "E". For "*" and "/" the exponents are restored, so the "E" test skips them: in
// "1.5E-2*3" the left operand is "1.5E-2".
std::string LeftOperand(char op, std::string_view text)
{
    std::string s(text);
    const bool additive = IsSign(op);
    if (additive)
        ProtectExponents(s);
    else
        RestoreExponents(s);
    NormalizeSigns(s);
    const size_t p = s.find(op);
    if (p == std::string::npos)
        return std::string(kFormulaError);
    const std::string l = s.substr(0, p);
    int count = 0;
    for (size_t k = l.size(); k-- > 0;) {
        const char c = l[k];
        if (c == ')') {
            ++count;
        } else if (c == '(') {
            if (--count < 0)
                return l.substr(k + 1);
        } else if (count == 0) {
            if (c == '*' || c == '/')
                return l.substr(k + 1);
            if (IsSign(c)) {
                // A leading sign stays with the operand of a sum or difference but not with a
                // product's operand. In "-2*3" the left operand is "2", so the product replaces
                // "2*3" and the minus stays in front.
                if (k == 0)
                    return additive ? l : l.substr(1);
                if (l[k - 1] != 'E')
                    return l.substr(k + 1);
            }
        }
    }
    // Closing brackets left unmatched keep count above zero, and the result fails.
    return count == 0 ? l : std::string(kFormulaError);
}

// Unlike LeftOperand, this does not fold signs first. A sign right after the operator belongs to
// the operand, so in "3*-2" the right operand is "-2".
std::string RightOperand(char op, std::string_view text)
{
    std::string s(text);
    if (IsSign(op))
        ProtectExponents(s);
    else
        RestoreExponents(s);
    const size_t p = s.find(op);
    if (p == std::string::npos)
        return std::string(kFormulaError);
    const std::string r = s.substr(p + 1);
    int count = 0;
    for (size_t k = 0; k < r.size(); ++k) {
        const char c = r[k];
        if (c == '(') {
            ++count;
        } else if (c == ')') {
            if (--count < 0)
                return r.substr(0, k);
        } else if (count == 0) {
            if (c == '*' || c == '/')
                return r.substr(0, k);
            if (IsSign(c) && k > 0 && r[k - 1] != 'E')
                return r.substr(0, k);
        }
    }
    return count == 0 ? r : std::string(kFormulaError);
}

} // namespace vk
