/*
 * Converts between texts and numbers, writes time, date and duration texts, turns colours into
 * HTML codes and finds data and help files. TextToNumber tries a "$" hex form, then a "%" binary
 * form, then the words TRUE and FALSE, and otherwise reads the first run of number characters
 * through convertNumberText. Time and date texts format through Qt with the patterns held in the
 * shared LocaleFormats, which LoadSystemLocale fills from the system locale. Data files are
 * searched in the projects folder and the program's Data folder, and help is copied into the
 * temporary folder before OpenHelpHook opens it.
 */
#include "core/Publics.h"

#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace vk {

namespace {

// Only text is upper-cased, so upperWord must already be upper case; for example "is True" matches
// "TRUE".
bool containsNoCase(std::string_view text, std::string_view upperWord)
{
    if (upperWord.size() > text.size())
        return false;
    for (size_t i = 0; i + upperWord.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < upperWord.size() &&
               std::toupper(static_cast<unsigned char>(text[i + k])) == upperWord[k])
            ++k;
        if (k == upperWord.size())
            return true;
    }
    return false;
}

// Gives -1 for a character that is not a hex digit, which TextToNumber uses to reject the "$"
// form.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses digits [. digits] [E [sign] digits] over the whole text; on a fault
// returns the digits read before it as one whole number.
Extended convertNumberText(const std::string& t)
{
    size_t i = 0;
    const size_t n = t.size();
    // Collects every digit before end and skips points, signs and E, so "1.2.3" stops at the
    // second point and gives 12.
    auto digitsBefore = [&](size_t end) {
        Extended v = 0;
        for (size_t k = 0; k < end; ++k)
            if (isDigit(t[k]))
                v = v * 10 + (t[k] - '0');
        return v;
    };
    while (i < n && isDigit(t[i])) ++i;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && isDigit(t[i])) ++i;
    }
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        size_t e = i + 1;
        if (e < n && (t[e] == '+' || t[e] == '-')) ++e;
        if (e < n && isDigit(t[e])) {
            while (e < n && isDigit(t[e])) ++e;
            i = e;
        } else {
            // "3E" or "3E+" is read as the digits of the whole text: 3.
            return digitsBefore(n);   // exponent without digits
        }
    }
    if (i != n)
        return digitsBefore(i);
    // Read with "." whatever the process locale. No digit at all ("." or
    // "E5") gives 0; beyond the range gives 1E99, below it 0.
    Extended v = 0;
    const auto r = std::from_chars(t.data(), t.data() + n, v);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        const size_t e = t.find_first_of("eE");
        return e != std::string::npos && e + 1 < n && t[e + 1] == '-' ? 0.0L : 1E99L;
    }
    if (std::isinf(v))
        return 1E99L;
    return v;
}

} // namespace

Extended TextToNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '$') {
        size_t nd = text.size() - 1;
        // One to eight digits, read as int32, so "$FFFFFFFF" gives -1. Any other length or a
        // non-hex digit falls through to the decimal path: "$1G" yields the run "1" and gives 1.
        if (nd >= 1 && nd <= 8) {
            uint32_t v = 0;
            bool ok = true;
            for (size_t k = 1; k < text.size() && ok; ++k) {
                int d = hexDigit(text[k]);
                ok = d >= 0;
                v = (v << 4) | uint32_t(d < 0 ? 0 : d);
            }
            if (ok)
                return Extended(int32_t(v));
        }
    } else if (!text.empty() && text[0] == '%') {
        // A bare "%" gives 0.
        if (text.size() < 2)
            return 0;
        uint32_t v = 0;
        // Spaces are skipped and the first character other than 0 or 1 ends the number: "%10 1"
        // gives 5 and "%102" gives 2. This form never falls through to the decimal path.
        for (size_t k = 1; k < text.size(); ++k) {
            char c = text[k];
            if (c == ' ')
                continue;
            if (c != '0' && c != '1')
                break;
            v = v * 2 + uint32_t(c - '0');
        }
        return Extended(v);
    }
    // TRUE is tested first, so a text holding both words gives 5.
    if (containsNoCase(text, "TRUE"))
        return 5.0L;
    if (containsNoCase(text, "FALSE"))
        return 0.0L;
    std::string t;
    t.reserve(text.size());
    // Spaces go and commas become points, so "1 234,5" is read as "1234.5".
    for (char c : text) {
        if (c == ' ')
            continue;
        t += c == ',' ? '.' : c;
    }
    size_t first = 0;
    // Leading non-digits are skipped. Only the character right before the first digit can make the
    // result negative: "x-3" gives -3.
    while (first < t.size() && !isDigit(t[first]))
        ++first;
    if (first == t.size())
        return 0.0L;
    size_t last = first;
    // The run stops at the first character that cannot belong to a number. convertNumberText then
    // cuts it at its own first fault, so "12-3" gives 12.
    while (last < t.size()) {
        char c = t[last];
        if (!(isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'))
            break;
        ++last;
    }
    Extended v = convertNumberText(t.substr(first, last - first));
    if (first > 0 && t[first - 1] == '-')
        v = -v;
    return v;
}

Extended TextToValue(std::string_view text)
{
    if (containsNoCase(text, "TRUE"))
        return 5.0L;
    return TextToNumber(text);
}

std::string FloatToText(Extended x)
{
    std::string out;
    if (std::isnan(x))
        out = "NAN";
    else if (std::isinf(x))
        out = x < 0 ? "-INF" : "INF";
    else if (x == 0)
        out = "0";
    else {
        // The mantissa has one digit before the point, so the point sits at index 1. Dropping it
        // and any trailing zeros turns 1234.5 (exponent 3) into the digits "12345".
        const ScientificParts sci = ToScientific(x, 7);   // d.ddddddd, rounded to 8 digits
        std::string s = sci.mantissa;
        bool neg = s[0] == '-';
        if (neg)
            s.erase(0, 1);
        const int exp = sci.exponent;
        std::string digits = s.substr(0, 1) + s.substr(2);
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        // Exponents from -4 to 7 are written out in full. 1234.5 becomes "1234.5", 100 becomes "1"
        // plus "00", and 0.00012 becomes "0." plus "000" plus "12". Other exponents use the E
        // form.
        if (exp < 8 && exp >= -4) {
            if (exp >= 0) {
                if (digits.size() <= size_t(exp) + 1)
                    out = digits + std::string(size_t(exp) + 1 - digits.size(), '0');
                else
                    out = digits.substr(0, size_t(exp) + 1) + "." + digits.substr(size_t(exp) + 1);
            } else {
                out = "0." + std::string(size_t(-exp - 1), '0') + digits;
            }
        } else {
            out = digits.substr(0, 1);
            if (digits.size() > 1)
                out += "." + digits.substr(1);
            out += std::string("E") + (exp < 0 ? "-" : "") + PadDigits(unsigned(std::abs(exp)), 4);
        }
        if (neg)
            out.insert(0, "-");
    }
    return LocalizeDecimalPoint(std::move(out));
}

// ---- locale ----

LocaleFormats& Locale()
{
    // One shared instance, created on first use. Every time and date text reads it on each call,
    // so a change applies to the next text.
    static LocaleFormats formats;
    return formats;
}

void LoadSystemLocale()
{
    QLocale loc = QLocale::system();
    LocaleFormats& f = Locale();
    QString tf = loc.timeFormat(QLocale::LongFormat);
    // " t" is removed first so that the space before the zone name goes too.
    tf.remove(QLatin1String(" t")).remove(QLatin1Char('t'));   // no time-zone names
    f.LongTimeFormat = tf.trimmed().toStdString();
    f.ShortDateFormat = loc.dateFormat(QLocale::ShortFormat).toStdString();
}

// ---- time texts ----

namespace {

// Whole days are added first, then the fraction as milliseconds. floor keeps negative values
// right: -0.25 is day -1 plus 18 hours.
QDateTime fromDateTime(double dt)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    double days = std::floor(dt);
    qint64 ms = qint64(std::llround((dt - days) * 86400000.0));
    return epoch.addDays(qint64(days)).addMSecs(ms);
}

} // namespace

std::string SecondsToTimeText(bool cut, double start, double seconds)
{
    // A negative number of seconds gives an empty text.
    if (seconds < 0)
        return {};
    double whole = std::trunc(seconds);
    // Seconds at or beyond the int32 range count as 0.
    int64_t s = whole < 2147483647.0 ? int64_t(whole) : 0;
    int64_t hours = s / 3600;
    // Whole days move the start date, and only the hour of the day stays in the time.
    start += double(hours / 24);
    int64_t hour = hours % 24;
    int64_t minute = (s % 3600) / 60;
    int64_t second = s % 60;
    // Milliseconds are rounded half to even. 0.9996 s rounds to 1000, which carries into the
    // seconds.
    int64_t ms = RoundHalfEven((Extended(seconds) - Extended(whole)) * 1000.0L);
    if (ms >= 1000) {
        ms = 0;
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24)
                    hour = 0;
            }
        }
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", int(ms));
    std::string msText = buf;
    // With cut, trailing zeros go: 250 becomes "25", and 0 becomes empty, so no ",part" is
    // appended. With cut, 3661.25 s gives "01:01:01,25" in the default pattern.
    if (cut)
        while (!msText.empty() && msText.back() == '0')
            msText.pop_back();
    double t = start + double(hour * 3600 + minute * 60 + second) / 86400.0;
    std::string out = fromDateTime(t).toString(QString::fromStdString(Locale().LongTimeFormat)).toStdString();
    if (!msText.empty())
        out += "," + msText;
    return out;
}

std::string SecondsToDateText(double start, double seconds)
{
    // Written this way so that NaN is rejected as well.
    if (!(seconds >= 0))
        return {};
    double h = std::trunc(seconds / 3600);
    double m = std::trunc((seconds - 3600 * h) / 60);
    double s = std::trunc(seconds - 3600 * h - 60 * m);
    double hh = std::fmod(h, 24.0);
    double dt = start + std::trunc(h / 24) + (hh * 3600 + m * 60 + s) / 86400.0;
    return fromDateTime(dt).toString(QString::fromStdString(Locale().ShortDateFormat)).toStdString();
}

std::string SecondsToDurationText(double seconds)
{
    double whole = std::trunc(seconds);
    // Example: 90061.5 gives "1d ", then "1h ", then "01:" with a leading zero because text
    // already exists, then "01". The fraction then adds ".500", giving "1d 1h 01:01.500".
    int64_t v = std::llabs(int64_t(whole));
    std::string text;
    if (v > 86399) {
        text += std::to_string(v / 86400) + "d ";
        v %= 86400;
    }
    if (v >= 3600) {
        text += std::to_string(v / 3600) + "h ";
        v %= 3600;
    }
    if (v >= 60) {
        if (!text.empty() && v / 60 < 10)
            text += "0";
        text += std::to_string(v / 60) + ":";
        v %= 60;
    }
    if (!text.empty() && v < 10)
        text += "0";
    text += std::to_string(v);
    // The sign is placed before all parts, so -5.25 gives "-5.250".
    if (seconds < 0)
        text.insert(0, "-");
    double frac = std::fabs(seconds - whole);
    const std::string f = ToFixed(frac, 3);   // "0.ddd"
    // The fraction is shown only when it has a digit other than zero; 0.0004 rounds to "0.000" and
    // is left out.
    if (f.find_first_not_of("0.") != std::string::npos) {
        size_t p = f.find('.');
        if (p != std::string::npos)
            text += "." + f.substr(p + 1);
    }
    return text;
}

std::string ColorToHtml(TColor c)
{
    // A negative colour value is replaced by a fixed colour.
    if (int32_t(c) < 0)
        c = 14215660;
    char buf[8];
    // The low byte of TColor is red, so 0x0000FF gives "#FF0000".
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

std::string SanitizeFileName(std::string_view text)
{
    std::string out(text);
    // Each of the nine listed characters becomes '_'; the length stays the same.
    for (char& c : out)
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            c = '_';
            break;
        default:
            break;
        }
    return out;
}

std::string IncludeTrailingBackslash(std::string_view path)
{
    std::string p(path);
    // Appends '/' unless the path already ends in either slash; an empty path stays empty.
    if (!p.empty() && p.back() != '\\' && p.back() != '/')
        p += '/';
    return p;
}

// ---- folders and files ----

namespace {

std::string fileNamePart(std::string_view name)
{
    size_t p = name.find_last_of("\\/");
    return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

std::string dataFolder()
{
    const std::string prog = ProgramFolder();
    // FindFileNoCase's match for "Data" in the program folder, or else the plain "Data" path.
    std::string found = FindFileNoCase(prog, "Data");
    return found.empty() ? prog + "Data" : found;
}

} // namespace

std::string GetWebServerFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location, the program folder is used instead.
    std::string folder = base.isEmpty() ? ProgramFolder() : base.toStdString() + "/";
    return folder + "VKWebServer10/";
}

std::string FindDataFile(std::string_view name)
{
    std::string file = fileNamePart(name);
    std::string local(name);
    for (char& c : local)
        if (c == '\\')
            c = '/';
    // Backslashes become '/' so that the name given also works as a path.
    std::string result = local;
    std::error_code ec;
    if (!file.empty()) {
        if (!Program().ProjectsFolder.empty()) {
            std::string p = FindFileNoCase(Program().ProjectsFolder, file);
            if (!p.empty())
                result = p;
        }
        // Searched after the projects folder and assigned over it, so a copy in the data folder
        // wins.
        std::string d = FindFileNoCase(dataFolder(), file);
        if (!d.empty())
            result = d;
    }
    // A name found nowhere ends as its file-name part inside the data folder, whether or not that
    // file exists. An empty name is returned empty.
    if (!name.empty() && !fs::exists(result, ec))
        result = dataFolder() + "/" + file;
    return result;
}

std::string GetTempFolder()
{
    return ProgramTempFolder();
}

void CopyToTempFolder(const std::string& path)
{
    std::string local = path;
    for (char& c : local)
        if (c == '\\')
            c = '/';
    std::error_code ec;
    // Errors go into ec and do not throw; an existing copy is overwritten.
    fs::copy_file(local, GetTempFolder() + fileNamePart(path), fs::copy_options::overwrite_existing, ec);
}

// By default the file is opened with the desktop's handler and the context is ignored.
std::function<void(const std::string& file, int context)> OpenHelpHook =
    [](const std::string& file, int) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    };

void ShowHelpContext(int context)
{
    if (Program().RunOnly)
        return;
    std::string help = ProgramFolder() + "Velmarok40.CHM";
    try {
        // A failed copy does not throw, so the hook is still called with the temporary path.
        CopyToTempFolder(help);
        if (OpenHelpHook)
            OpenHelpHook(GetTempFolder() + "Velmarok40.CHM", context == 0 ? 1000 : context);
    } catch (const std::exception&) {
        // no temporary folder: there is nothing to show
    }
}

} // namespace vk
