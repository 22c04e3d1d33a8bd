/*
 * Implements the settings file kept as lines in memory. The constructor reads the file's bytes and
 * converts a UTF-8 file marked by a byte-order mark into Windows-1252. parse splits the bytes into
 * a preamble and sections of lines, and an index maps each folded section name to its first
 * section. Readers convert their UTF-8 arguments to file bytes, find the section and then the key
 * by folded name, and convert the value back. Writers edit a line in place or insert a new one and
 * set modified_. UpdateFile rebuilds the whole text with "\r\n" line ends and replaces the file;
 * the destructor calls it while changes are unsaved.
 */
#include "platform/IniFile.h"

#include "platform/Codepage.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

// Lines are kept as the file's Windows-1252 bytes, so untouched lines are
// written back exactly and names compare in the file's own code page.
struct TIniFile::Data {
    // One line of a section, as its file bytes; the key fields are filled by parseLine and are not
    // kept in step when raw is rewritten by hand.
    struct Line {
        std::string raw;      // without line end
        bool isKey = false;   // a key line (with or without "=")
        // Compared with the folded lookup name, so "WIDTH" and "width" are the same key.
        std::string folded;   // folded key name when isKey
    };
    // The header line is kept verbatim, so an untouched "  [ Main ]  " is written back with its
    // blanks.
    struct Section {
        std::string header;   // the "[name]" line as found
        std::string name;     // trimmed name
        std::string folded;
        std::vector<Line> lines;
    };

    std::vector<std::string> preamble;   // lines before the first section
    std::vector<Section> sections;
    // Built with emplace, which keeps an existing entry, so for duplicate sections the lowest
    // index stays; this is what makes the first duplicate the one read and written.
    std::unordered_map<std::string, size_t> first;   // folded name -> first section

    // Must run after any removal from sections, because erasing shifts the indices the map holds.
    void reindex()
    {
        first.clear();
        for (size_t i = 0; i < sections.size(); ++i)
            first.emplace(sections[i].folded, i);
    }
};

namespace {

using Data = TIniFile::Data;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only blanks and tabs count; a '\r' before the line end is removed by parse instead.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Windows-1252 lower case: ASCII, the Latin-1 letters and the four pairs in 0x80..0x9F.
unsigned char foldByte(unsigned char c)
{
    // 'A'..'Z' become 'a'..'z' by adding 32, e.g. 'K' (0x4B) gives 'k' (0x6B).
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

// Folds byte by byte, so it is meant for Windows-1252 text, not for UTF-8.
std::string fold(std::string_view cp)
{
    std::string out(cp);
    for (char& c : out)
        c = char(foldByte(static_cast<unsigned char>(c)));
    return out;
}

// A UTF-8 name or value from the caller, in file bytes, without line breaks.
std::string toFile(std::string_view utf8)
{
    // The conversion comes first, then any '\r' or '\n' becomes a blank, so a value can never
    // split into two lines when written.
    std::string cp = Utf8ToCp1252(utf8);
    for (char& c : cp)
        if (c == '\r' || c == '\n')
            c = ' ';
    return cp;
}

// The text before the first '=', trimmed: "  Width = 10" gives "Width"; a line without '=' is all
// key.
std::string_view keyOf(const std::string& raw)
{
    size_t eq = raw.find('=');
    return trim(eq == std::string::npos ? std::string_view(raw) : std::string_view(raw).substr(0, eq));
}

// The text after the first '=', trimmed: "a = b=c " gives "b=c"; a line without '=' gives an empty
// value.
std::string_view valueOf(const std::string& raw)
{
    size_t eq = raw.find('=');
    return eq == std::string::npos ? std::string_view() : trim(std::string_view(raw).substr(eq + 1));
}

// The raw line is kept whole, whatever it holds, so comments and blank lines are written back
// unchanged.
Data::Line parseLine(std::string raw)
{
    Data::Line l;
    std::string_view t = trim(raw);
    // Blank lines and ";" comments are no keys; a line without "=" is a key
    // without value, as the Windows profile functions list it.
    if (!t.empty() && t.front() != ';') {
        l.isKey = true;
        l.folded = fold(keyOf(raw));
    }
    l.raw = std::move(raw);
    return l;
}

// Text after the last '\n' still forms a line; a final '\n' adds no empty line, so reading and
// writing back a file that ends in a line end leaves its line count unchanged.
void parse(Data& d, std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::string_view t = trim(line);
        // A header needs only a leading '['; when no ']' follows, find gives npos and the name is
        // the whole rest, so "[Main" names "Main".
        if (!t.empty() && t.front() == '[') {
            t.remove_prefix(1);
            size_t close = t.find(']');
            Data::Section s;
            s.header = std::string(line);
            s.name = std::string(trim(t.substr(0, close)));
            s.folded = fold(s.name);
            d.sections.push_back(std::move(s));
        } else if (d.sections.empty()) {
            d.preamble.emplace_back(line);
        } else {
            d.sections.back().lines.push_back(parseLine(std::string(line)));
        }
    }
    // The index is built once, after all sections are in place.
    d.reindex();
}

const Data::Section* findSection(const Data& d, std::string_view cpName)
{
    // The name is trimmed and folded the same way as when it was stored, so " main " finds
    // "[Main]".
    auto it = d.first.find(fold(trim(cpName)));
    return it == d.first.end() ? nullptr : &d.sections[it->second];
}

Data::Section* findSection(Data& d, std::string_view cpName)
{
    // The const_cast is sound here because d itself is not const.
    return const_cast<Data::Section*>(findSection(static_cast<const Data&>(d), cpName));
}

// A linear scan that returns the first matching key line, so later duplicates are never seen by
// readers or writers.
const Data::Line* findKey(const Data::Section& s, std::string_view cpKey)
{
    std::string f = fold(trim(cpKey));
    for (const auto& l : s.lines)
        if (l.isKey && l.folded == f)
            return &l;
    return nullptr;
}

// Looks at the very last line of the file; with no lines at all it answers true, so a new file
// does not start with a blank line.
bool lastLineBlank(const Data& d)
{
    const std::string* last = nullptr;
    if (!d.sections.empty()) {
        const auto& s = d.sections.back();
        // A section without lines ends with its header.
        last = s.lines.empty() ? &s.header : &s.lines.back().raw;
    } else if (!d.preamble.empty()) {
        last = &d.preamble.back();
    }
    return !last || trim(*last).empty();
}

bool hexDigit(char c, unsigned& v)
{
    if (c >= '0' && c <= '9') v = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') v = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = unsigned(c - 'A' + 10);
    else return false;
    return true;
}

// Byte-wise case-insensitive comparison by foldByte; lengths must match.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldByte(static_cast<unsigned char>(a[i])) != foldByte(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// ---- construction ----

TIniFile::TIniFile(std::string path)
    : path_(ToLocalPath(path)), d_(std::make_unique<Data>())
{
    // Stored names may differ in case from the file on disk
    // ("Settings\Hardware.ini"); a new file goes into the existing folder
    // of whatever case rather than a second folder.
    if (!path_.empty() && !FileExists(path_) && !DirectoryExists(path_)) {
        // Searches only when the exact path is neither a file nor a folder.
        std::string found = FindFileNoCase(std::string(), path_);
        // When no file matches, the folder alone is looked up, so a new file goes into an existing
        // folder whose name differs only in case.
        if (found.empty()) {
            std::string folder = ExtractFilePath(path_);
            // A one-character folder such as "/" is not searched.
            if (folder.size() > 1 && !DirectoryExists(folder)) {
                std::string realFolder = FindFileNoCase(std::string(), folder);
                if (!realFolder.empty())
                    found = IncludeTrailingPathDelimiter(realFolder) + ExtractFileName(path_);
            }
        }
        if (!found.empty())
            path_ = found;
    }

    // An empty path opens nothing and goes to the error branch below.
    int fd = path_.empty() ? -1 : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file (ENOENT) is no error: loadError_ stays empty and the object starts empty.
        // Any other failure sets loadError_, which later makes UpdateFile refuse to write. path_
        // is checked first because errno means nothing when open was not called.
        if (path_.empty() || errno != ENOENT)
            loadError_ = "cannot read " + path_ + ": " + (path_.empty() ? "no file name" : std::strerror(errno));
        return;
    }
    struct stat st;
    // Opening a folder read-only succeeds on POSIX systems, so it is caught here to give a clear
    // message instead of a read error.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        loadError_ = "cannot read " + path_ + ": it is a folder";
        return;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // An interrupted read is retried rather than treated as a failure.
            if (errno == EINTR)
                continue;
            loadError_ = "cannot read " + path_ + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        if (n == 0)
            break;
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    // A file saved by a Unicode editor says so with a byte-order mark; its
    // text is taken over into the file's code page.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes = Utf8ToCp1252(std::string_view(bytes).substr(3));
    // parse runs only on bytes that were read completely.
    parse(*d_, bytes);
}

TIniFile::~TIniFile()
{
    // Nothing is written when nothing changed, so just reading a file never rewrites it.
    if (!modified_)
        return;
    // A destructor must not throw, so a failed save is only reported on stderr.
    try {
        UpdateFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings not saved: %s\n", e.what());
    }
}

// ---- strings ----

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    // The lookup names are converted from UTF-8 to file bytes before folding.
    const Data::Section* s = findSection(*d_, Utf8ToCp1252(section));
    const Data::Line* l = s ? findKey(*s, Utf8ToCp1252(key)) : nullptr;
    if (!l)
        return std::string(def);
    // A key line without '=' exists and gives an empty string, not def.
    return Cp1252ToUtf8(valueOf(l->raw));
}

// Names are trimmed so the stored header and key match later lookups; the value is not trimmed,
// but a reader gets it trimmed, so " a " reads back as "a".
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string cpSection(trim(toFile(section)));
    std::string cpKey(trim(toFile(key)));
    std::string cpValue = toFile(value);
    // Set even when the value equals the old one, so the file is rewritten on the next save.
    modified_ = true;

    Data::Section* s = findSection(*d_, cpSection);
    if (!s) {
        // New sections go to the end, set off by a blank line.
        if (!lastLineBlank(*d_)) {
            if (d_->sections.empty())
                d_->preamble.emplace_back();
            else
                d_->sections.back().lines.push_back(Data::Line{});
        }
        Data::Section ns;
        ns.header = "[" + cpSection + "]";
        ns.name = cpSection;
        ns.folded = fold(cpSection);
        d_->sections.push_back(std::move(ns));
        // findSection just failed, so no entry of this folded name exists and emplace inserts the
        // new index.
        d_->first.emplace(d_->sections.back().folded, d_->sections.size() - 1);
        // The pointer into sections stays valid only until the next push_back.
        s = &d_->sections.back();
    }

    // The const_cast is sound because s points into the non-const d_.
    if (auto* l = const_cast<Data::Line*>(findKey(*s, cpKey))) {
        // Keep the key as it is spelled in the file.
        l->raw = std::string(keyOf(l->raw)) + "=" + cpValue;
        return;
    }
    // A new key follows the section's last non-blank line, before the blank
    // lines that separate it from the next section.
    size_t at = s->lines.size();
    // With lines "a=1", "b=2", "", "" the scan stops at index 2, so the new key goes after "b=2"
    // and the blank lines stay before the next section.
    while (at > 0 && trim(s->lines[at - 1].raw).empty())
        --at;
    // parseLine marks the line as a key and fills its folded name.
    s->lines.insert(s->lines.begin() + ptrdiff_t(at), parseLine(cpKey + "=" + cpValue));
}

// ---- numbers ----

bool TIniFile::ParseInteger(std::string_view text, int32_t& out)
{
    std::string_view t = trim(text);
    bool neg = false;
    // The sign comes before any hex prefix: "-$10" gives -16.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        neg = t.front() == '-';
        t.remove_prefix(1);
    }
    bool hex = false;
    if (!t.empty() && t.front() == '$') {
        hex = true;
        t.remove_prefix(1);
    } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        hex = true;
        t.remove_prefix(2);
    }
    if (t.empty())
        return false;
    // A 64-bit accumulator with a check after every digit cannot overflow, since the value stays
    // below 2^32 before each step.
    uint64_t v = 0;
    for (char c : t) {
        unsigned dv;
        if (hex) {
            if (!hexDigit(c, dv))
                return false;
            v = v * 16 + dv;
            // Hexadecimal allows all 32 bits, up to "$FFFFFFFF".
            if (v > 0xFFFFFFFFull)
                return false;
        } else {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + unsigned(c - '0');
            // Decimal allows up to 2147483648, so that "-2147483648" can pass; the positive case
            // is checked below.
            if (v > 0x80000000ull)
                return false;
        }
    }
    if (hex) {
        // Hexadecimal covers the whole 32 bits: "$FFFFFFFF" is -1.
        int32_t r = int32_t(uint32_t(v));
        // Negation is done on unsigned values to avoid signed overflow: "-$1" gives 0xFFFFFFFF,
        // which is -1, and "-$80000000" gives INT32_MIN.
        out = neg ? int32_t(0u - uint32_t(r)) : r;
        return true;
    }
    // "2147483648" is rejected; with a minus sign it is INT32_MIN, which the int64 negation below
    // gives exactly.
    if (!neg && v > 0x7FFFFFFFull)
        return false;
    out = neg ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

bool TIniFile::ParseFloat(std::string_view text, double& out)
{
    std::string t(trim(text));
    // The names are matched without case; "-NAN" is not among them and fails the grammar below.
    if (equalsNoCase(t, "INF") || equalsNoCase(t, "+INF")) {
        out = HUGE_VAL;
        return true;
    }
    if (equalsNoCase(t, "-INF")) {
        out = -HUGE_VAL;
        return true;
    }
    if (equalsNoCase(t, "NAN")) {
        out = std::nan("");
        return true;
    }
    // Every ',' becomes '.', so "1,5" reads as 1.5, while "1,000.5" becomes "1.000.5" and fails at
    // its second '.'.
    for (char& c : t)
        if (c == ',')
            c = '.';
    // sign? digits [. digits] [e sign? digits], at least one mantissa digit
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        neg = t[i++] == '-';
    // The sign is left out of what from_chars sees, because from_chars does not accept a leading
    // '+'; it is applied again at the end.
    size_t start = i;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    // "5." and ".5" pass, "." and "e5" do not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    // Anything after the number, such as "1.5 kg", makes the text malformed.
    if (i != t.size())
        return false;
    double v = 0;
    auto r = std::from_chars(t.data() + start, t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return false;   // also beyond the double range
    // "-0" gives negative zero.
    out = neg ? -v : v;
    return true;
}

std::string TIniFile::FormatFloat(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero also compares equal to 0 and is written as "0".
    if (value == 0)
        return "0";

    // 15 significant digits, as d.dddddddddddddde[+-]x
    char buf[64];
    // Scientific notation with 14 decimals gives 15 significant digits, e.g. 0.1 gives
    // "1.00000000000000e-01".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, r.ptr);
    bool neg = sci[0] == '-';
    if (neg)
        sci.erase(0, 1);
    size_t e = sci.find('e');
    // atoi reads the exponent with its sign, "-01" giving -1.
    int exp = std::atoi(sci.c_str() + e + 1);
    // The leading digit and the decimals with the '.' at index 1 skipped, then trailing zeros
    // dropped: 0.1 leaves "1".
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = neg ? "-" : "";
    // Large or tiny exponents keep the E form: 1e20 gives "1E20" and -2.5e-7 gives "-2.5E-7".
    if (exp >= 15 || exp < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    } else if (exp < 0) {
        // 0.1 has exponent -1: "0." followed by no zeros and "1".
        out += "0." + std::string(size_t(-exp - 1), '0') + digits;
    } else {
        // 123.45 has digits "12345" and exponent 2, so three integer digits give "123.45"; 1500
        // has digits "15" and exponent 3, padded to "1500".
        size_t intDigits = size_t(exp) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return out;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    int32_t v;
    // A missing key reads as "", which ParseInteger rejects, so a missing key and a malformed
    // value both give def.
    return ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // Any integer other than 0 is true ("2" too); a text such as "yes" gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    double v;
    return ParseFloat(ReadString(section, key, ""), v) ? v : def;
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

// ---- sections and keys ----

bool TIniFile::SectionExists(std::string_view section) const
{
    return findSection(*d_, Utf8ToCp1252(section)) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    const Data::Section* s = findSection(*d_, Utf8ToCp1252(section));
    return s && findKey(*s, Utf8ToCp1252(key));
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    const Data::Section* s = findSection(*d_, Utf8ToCp1252(section));
    if (!s)
        return keys;
    // Points into s->lines, which stays unchanged during the loop; a key repeated in another case
    // is listed once, as spelled in its first line.
    std::vector<const std::string*> seen;
    for (const auto& l : s->lines) {
        if (!l.isKey)
            continue;
        bool dup = false;
        for (const std::string* f : seen)
            dup = dup || *f == l.folded;
        if (dup)
            continue;
        seen.push_back(&l.folded);
        keys.push_back(Cp1252ToUtf8(keyOf(l.raw)));
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (size_t i = 0; i < d_->sections.size(); ++i) {
        const auto& s = d_->sections[i];
        // Only the first of duplicate sections is listed; at cannot throw, because every folded
        // name in sections has an entry in first.
        if (d_->first.at(s.folded) == i)
            names.push_back(Cp1252ToUtf8(s.name));
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::string> out;
    for (const std::string& k : ReadSection(section))
        out.push_back(k + "=" + ReadString(section, k, ""));
    return out;
}

void TIniFile::EraseSection(std::string_view section)
{
    std::string f = fold(trim(Utf8ToCp1252(section)));
    auto& v = d_->sections;
    // Removes every section of that folded name, not only the first one.
    auto end = std::remove_if(v.begin(), v.end(), [&](const Data::Section& s) { return s.folded == f; });
    if (end == v.end())
        return;
    v.erase(end, v.end());
    // The indices in first shift after the erase, so the index is rebuilt.
    d_->reindex();
    modified_ = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    // Only the first section of that name is searched, but every matching key line in it is
    // removed.
    Data::Section* s = findSection(*d_, Utf8ToCp1252(section));
    if (!s)
        return;
    std::string f = fold(trim(Utf8ToCp1252(key)));
    auto& v = s->lines;
    auto end = std::remove_if(v.begin(), v.end(), [&](const Data::Line& l) { return l.isKey && l.folded == f; });
    // Nothing is marked modified when no line matched.
    if (end == v.end())
        return;
    v.erase(end, v.end());
    modified_ = true;
}

// ---- file ----

void TIniFile::UpdateFile()
{
    // A file that exists but could not be read is never overwritten by the empty in-memory copy.
    if (!loadError_.empty())
        throw std::runtime_error(loadError_ + " (not overwritten)");
    std::string out;
    // Every line, the last one too, ends in "\r\n"; a file read from UTF-8 with a byte-order mark
    // is saved as Windows-1252 without one.
    auto add = [&out](const std::string& line) {
        out += line;
        out += "\r\n";
    };
    for (const auto& l : d_->preamble)
        add(l);
    for (const auto& s : d_->sections) {
        add(s.header);
        for (const auto& l : s.lines)
            add(l.raw);
    }
    std::string folder = ExtractFilePath(path_);
    if (!folder.empty() && !ForceDirectories(folder))
        throw std::runtime_error("cannot create the folder " + folder + " for " + path_);
    AtomicWriteFile(path_, out);
    // Cleared only after the write succeeded; after a throw the changes stay marked, so the
    // destructor tries again.
    modified_ = false;
}

} // namespace vk
