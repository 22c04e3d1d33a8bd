/*
 * Implements the "$Info" text component and the table of system facts it can show. Each table
 * entry pairs an item name with a description of its source and a function that reads the value at
 * call time from Linux files and system calls, from Qt's locale, screen and time-zone classes, or
 * from the program's own state. Entries with no function are the processor items, which the
 * component works out from a TProcStatCpuReader it owns. SystemInfoItemNames, SystemInfoItemSource
 * and SystemInfoValue give access to the table by index and return empty results for an index
 * outside it. On each step the component writes the chosen item's value and its name to its two
 * text outputs.
 */
#include "components/SystemInfo.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vk {

const TComponentRow kStrInfoRow{
    .ClassName = "TBTStrInfo", .Prefix = {"$Inf"}, .DefaultName = {"$Info"}, .Caption = {"INFO"},
    .HelpContext = 35010, .Inputs = 0, .Outputs = 2, .InputNames = "", .OutputNames = "$N $I",
    .HasDialog = true};

// ---------------------------------------------------------------- processors

TProcStatCpuReader::TProcStatCpuReader(std::string file) : file_(std::move(file))
{
    // The first refresh only sets the start of the first interval and the count.
    Refresh();
}

// Each refresh compares the counters with those of the previous refresh; on the first call there
// are none, so every share is 0 until the next call.
void TProcStatCpuReader::Refresh()
{
    std::ifstream in(file_);
    std::vector<Times> now;
    std::string line;
    while (std::getline(in, line)) {
        // "cpuN user nice system idle iowait irq softirq steal ..."; the
        // line "cpu " is the sum and is not a processor.
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        // A field that fails to parse, and every field after it, counts as 0, because the stream
        // stays failed.
        std::istringstream s(line.substr(line.find(' ')));
        unsigned long long v[8] = {};
        for (auto& x : v)
            if (!(s >> x))
                x = 0;
        Times t;
        t.total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
        // Busy time is everything except idle (fourth field) and iowait (fifth field).
        t.busy = t.total - v[3] - v[4];
        now.push_back(t);
    }
    busy_.assign(now.size(), 0.0);
    // Only processors present in both readings are compared; one that appears new keeps a share of
    // 0.
    for (size_t i = 0; i < now.size() && i < last_.size(); ++i) {
        const unsigned long long total = now[i].total - last_[i].total;
        const unsigned long long busy = now[i].busy - last_[i].busy;
        // Counters that went backwards or did not move leave the share at 0; otherwise the share
        // is busy over total, for example 100 busy of 400 ticks gives 0.25, capped at 1.
        if (now[i].total > last_[i].total && now[i].busy >= last_[i].busy)
            busy_[i] = std::min(1.0, double(busy) / double(total));
    }
    last_ = std::move(now);
}

double TProcStatCpuReader::Usage(int cpu) const
{
    // An index outside the last reading gives 0.
    return cpu >= 0 && size_t(cpu) < busy_.size() ? busy_[size_t(cpu)] : 0.0;
}

TProgramInfoSource& ProgramInfoSource()
{
    // One shared source, whose hooks are read by the "VK" items below; unset hooks give the
    // defaults chosen there.
    static TProgramInfoSource source;
    return source;
}

// ---------------------------------------------------------------- items

namespace {

// kUnknown answers items this system cannot give; kNoLocaleValue answers locale items with no
// counterpart here or no matching pattern.
const char* const kUnknown = "(Unbekannt)";
const char* const kNoLocaleValue = "Hallo";

std::string yesNo(bool b) { return b ? "True" : "False"; }
std::string number(long long v) { return std::to_string(v); }

// One "Key: value kB" of a /proc status file; -1 when it is missing.
long long procValue(const char* file, const char* key)
{
    // The key must be followed directly by ':', so "MemTotal" does not match a longer key with the
    // same start; atoll skips the blanks and stops at " kB", so "MemTotal:  16318524 kB" gives
    // 16318524. A missing file or key gives -1.
    std::ifstream in(file);
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    return -1;
}
long long memInfo(const char* key) { return procValue("/proc/meminfo", key); }
std::string memText(long long kib) { return kib < 0 ? std::string(kUnknown) : number(kib); }

// The toggle state of a keyboard lock as its LED shows it; unknown when the
// system has no such LED.
std::string lockLed(const char* name)
{
    // Matches LED folders whose names end in "::" and the lock name; any lit LED gives "True", and
    // an unreadable brightness counts as off.
    QDir leds("/sys/class/leds");
    const QStringList entries = leds.entryList({QString("*::") + name}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return kUnknown;
    for (const QString& e : entries) {
        std::ifstream in(leds.filePath(e + "/brightness").toStdString());
        int b = 0;
        if (in >> b && b > 0)
            return "True";
    }
    return "False";
}

QScreen* screen() { return QGuiApplication::primaryScreen(); }

std::string kernelRelease()
{
    utsname u{};
    // A failed uname gives an empty release, which makes the version item report kUnknown.
    return ::uname(&u) == 0 ? u.release : "";
}

// The address space a process may use: its limit, else the x86-64 user half.
long long virtualTotalKiB()
{
    rlimit r{};
    // A finite limit is used as it stands; with no limit the result is 2^47 bytes, that is 2^37
    // KiB (128 TiB).
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        return (long long)(r.rlim_cur / 1024);
    return (1LL << 47) / 1024;
}

// The group sizes of a number as ";"-separated digits ending in 0 ("3;0",
// "3;2;0").
std::string grouping(const QLocale& l)
{
    // A number long enough to show several groups is formatted and split at the group separator.
    // "123,456,789,012" gives "3;0"; "1,23,45,67,89,012" gives "3;2;0", because the second-last
    // group has 2 digits. Only the last two groups are examined, and no separator gives "0".
    const QString s = l.toString(123456789012LL);
    const QString g = l.groupSeparator();
    if (g.isEmpty() || !s.contains(g))
        return "0";
    QStringList parts = s.split(g);
    std::string out;
    const int first = int(parts.last().size());
    out += std::to_string(first);
    if (parts.size() > 2 && parts[parts.size() - 2].size() != first)
        out += ";" + std::to_string(parts[parts.size() - 2].size());
    return out + ";0";
}

// The first character of a format that is no field letter: the separator.
std::string separatorOf(const QString& format)
{
    // For example "dd.MM.yyyy" gives "." and "h:mm AP" gives ":"; a format made only of letters,
    // blanks and quotes gives kNoLocaleValue.
    for (QChar c : format)
        if (!c.isLetter() && c != ' ' && c != '\'')
            return QString(c).toStdString();
    return kNoLocaleValue;
}

// A locale's text with its own symbols replaced by neutral ones, so that it
// can be compared with the patterns of the format codes.
QString neutral(const QLocale& l, QString s)
{
    // No-break and narrow no-break spaces become plain blanks, so that the patterns' blanks can
    // match them.
    s.replace(QChar(0x00A0), ' ').replace(QChar(0x202F), ' ');
    if (!l.currencySymbol().isEmpty())
        s.replace(l.currencySymbol(), "$");
    s.replace(l.negativeSign(), "-");
    s.replace(l.decimalPoint(), ".");
    return s;
}

std::string formatCode(const QString& text, std::initializer_list<const char*> patterns)
{
    // Returns the index of the first pattern equal to the text, so "-$1.10" in the
    // negative-currency list gives "1".
    int i = 0;
    for (const char* p : patterns) {
        if (text == p)
            return number(i);
        ++i;
    }
    return kNoLocaleValue;
}

std::string currencyDigits(const QLocale& l)
{
    // Counts the digits after the decimal point of one unit of currency: "1,00 €" becomes "1.00 $"
    // and gives "2"; a text with no decimal point gives "0".
    const QString s = neutral(l, l.toCurrencyString(1.0));
    const int dot = int(s.indexOf('.'));
    if (dot < 0)
        return "0";
    int n = 0;
    for (int i = dot + 1; i < s.size() && s[i].isDigit(); ++i)
        ++n;
    return number(n);
}

// A null Value marks an item that TBTStrInfo::Calculate works out itself.
struct TItem {
    const char* Name;
    const char* Source;   // where the value comes from on this system
    std::string (*Value)();
};

// Each use becomes a lambda that builds a default QLocale named l, evaluates the expression with
// it and returns the result as a string.
#define LOC(expr) [] { const QLocale l; return std::string(expr); }

// An item's index is its place in this table; TBTStrInfo stores that index in files and compares
// it with the processor item numbers in Calculate, so reordering entries changes what saved
// components show.
const TItem kItems[kSystemInfoItemCount] = {
    {"SYS - BuildNumber", "kernel build count (uname version \"#n\"), low 16 bits",
     [] {
         utsname u{};
         if (::uname(&u) != 0 || u.version[0] != '#')
             return std::string(kUnknown);
         // atoll stops at the first non-digit of a version such as "#1 SMP ...", and the mask
         // keeps the low 16 bits, so 70000 gives 4464.
         return number(std::atoll(u.version + 1) & 0xFFFF);
     }},
    {"SYS - CapsLock", "Caps Lock LED (/sys/class/leds/*::capslock)", [] { return lockLed("capslock"); }},
    {"SYS - ColorDepth", "primary screen depth (QScreen), low 8 bits",
     [] { return screen() ? number(screen()->depth() & 0xFF) : std::string(kUnknown); }},
    {"SYS - ComputerName", "host name (gethostname)",
     [] {
         char buf[256] = {};
         // Passing one byte less than the buffer keeps a final zero from the zero-filled buffer,
         // even if the name is cut without one.
         return ::gethostname(buf, sizeof buf - 1) == 0 ? std::string(buf) : std::string(kUnknown);
     }},
    {"SYS - CurrentUser", "user name of the process's user (getpwuid)",
     [] {
         const passwd* p = ::getpwuid(::geteuid());
         // The user name is cut to 62 characters.
         return p && p->pw_name ? std::string(p->pw_name).substr(0, 62) : std::string(kUnknown);
     }},
    {"SYS - DefaultLanguage", "system locale's language in its own words (QLocale)",
     [] { return QLocale::system().nativeLanguageName().toStdString(); }},
    {"SYS - FontSmoothing", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - KeyboardDelay", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - KeyboardSpeed", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - LocaleAfternoonSymbol", "QLocale pm text", LOC(l.pmText().toStdString())},
    {"SYS - LocaleCalendarType", "Gregorian: 1", [] { return std::string("1"); }},
    {"SYS - LocaleCurrencyDigits", "decimals of QLocale's currency text", LOC(currencyDigits(l))},
    {"SYS - LocaleCurrencyGrouping", "group sizes of QLocale's numbers", LOC(grouping(l))},
    {"SYS - LocaleCurrencySymbol", "QLocale currency symbol", LOC(l.currencySymbol().toStdString())},
    {"SYS - LocaleDateSeparator", "separator of QLocale's short date format",
     LOC(separatorOf(l.dateFormat(QLocale::ShortFormat)))},
    {"SYS - LocaleDecimalSeparator", "QLocale decimal point", LOC(l.decimalPoint().toStdString())},
    {"SYS - LocaleDigits", "none: Hallo", [] { return std::string(kNoLocaleValue); }},
    {"SYS - LocaleFirstDayOfWeek", "QLocale first day of week, 0 Monday .. 6 Sunday",
     LOC(number(int(l.firstDayOfWeek()) - 1))},
    {"SYS - LocaleFirstWeekOfYear", "none: Hallo", [] { return std::string(kNoLocaleValue); }},
    {"SYS - LocaleCurrency", "position of the symbol in QLocale's currency text, 0..3",
     LOC(formatCode(neutral(l, l.toCurrencyString(1.1)), {"$1.10", "1.10$", "$ 1.10", "1.10 $"}))},
    {"SYS - LocaleListSeparator", "\";\" where the decimal point is a comma, else \",\"",
     LOC(std::string(l.decimalPoint() == "," ? ";" : ","))},
    {"SYS - LocaleLongDateFormat", "QLocale long date format", LOC(l.dateFormat(QLocale::LongFormat).toStdString())},
    {"SYS - LocaleMeasureSystem", "QLocale measurement system: 0 metric, 1 US",
     LOC(std::string(l.measurementSystem() == QLocale::MetricSystem ? "0" : "1"))},
    {"SYS - LocaleMonthDecimalSeparator", "QLocale decimal point", LOC(l.decimalPoint().toStdString())},
    {"SYS - LocaleMorningSymbol", "QLocale am text", LOC(l.amText().toStdString())},
    {"SYS - LocaleNegativeCurrencyFormat", "pattern of QLocale's negative currency text, 0..15",
     LOC(formatCode(neutral(l, l.toCurrencyString(-1.1)),
                    {"($1.10)", "-$1.10", "$-1.10", "$1.10-", "(1.10$)", "-1.10$", "1.10-$", "1.10$-", "-1.10 $",
                     "-$ 1.10", "1.10 $-", "$ 1.10-", "$ -1.10", "1.10- $", "($ 1.10)", "(1.10 $)"}))},
    {"SYS - LocaleNegativeNumberFormat", "pattern of QLocale's negative numbers, 0..4",
     LOC(formatCode(neutral(l, l.toString(-1.1, 'f', 1)), {"(1.1)", "-1.1", "- 1.1", "1.1-", "1.1 -"}))},
    {"SYS - LocaleNegativeSign", "QLocale negative sign", LOC(l.negativeSign().toStdString())},
    {"SYS - LocaleNumericGrouping", "group sizes of QLocale's numbers", LOC(grouping(l))},
    {"SYS - LocalePositiveSign", "QLocale positive sign", LOC(l.positiveSign().toStdString())},
    {"SYS - LocaleShortDateFormat", "QLocale short date format", LOC(l.dateFormat(QLocale::ShortFormat).toStdString())},
    {"SYS - LocaleShortTimeFormat", "QLocale short time format", LOC(l.timeFormat(QLocale::ShortFormat).toStdString())},
    {"SYS - LocaleThousand", "QLocale group separator", LOC(l.groupSeparator().toStdString())},
    {"SYS - LocaleThousandSeparator", "QLocale group separator", LOC(l.groupSeparator().toStdString())},
    {"SYS - LocaleTime", "QLocale time format: 1 for 24 hours, 0 for AM/PM",
     LOC(std::string(l.timeFormat(QLocale::ShortFormat).contains('H') ? "1" : "0"))},
    {"SYS - LocaleTimeSeparator", "separator of QLocale's short time format",
     LOC(separatorOf(l.timeFormat(QLocale::ShortFormat)))},
    {"SYS - LocaleZero", "QLocale's 0.5: 1 with the leading zero",
     LOC(std::string(l.toString(0.5, 'f', 1).startsWith(l.zeroDigit()) ? "1" : "0"))},
    {"SYS - MemoryLoaded", "/proc/meminfo: 100 - MemAvailable / MemTotal",
     [] {
         const long long total = memInfo("MemTotal"), avail = memInfo("MemAvailable");
         if (total <= 0 || avail < 0)
             return std::string(kUnknown);
         // Integer percentage of memory in use, rounded down: a total of 16000000 with 4000000
         // available gives "75 %".
         return number((total - avail) * 100 / total) + " %";
     }},
    {"SYS - MemPageFree", "/proc/meminfo: CommitLimit - Committed_AS, KiB",
     [] {
         const long long limit = memInfo("CommitLimit"), used = memInfo("Committed_AS");
         // Committed memory can exceed the limit, so the difference is held at 0 or more.
         return limit < 0 || used < 0 ? std::string(kUnknown) : number(std::max(0LL, limit - used));
     }},
    {"SYS - MemPageTotal", "/proc/meminfo: CommitLimit, KiB", [] { return memText(memInfo("CommitLimit")); }},
    {"SYS - MemPhysFree", "/proc/meminfo: MemAvailable, KiB", [] { return memText(memInfo("MemAvailable")); }},
    {"SYS - MemPhysTotal", "/proc/meminfo: MemTotal, KiB", [] { return memText(memInfo("MemTotal")); }},
    {"SYS - MemVirtExtended", "none: 0", [] { return std::string("0"); }},
    {"SYS - MemVirtFree", "address space (limit or 128 TiB) - /proc/self/status VmSize, KiB",
     [] {
         const long long used = procValue("/proc/self/status", "VmSize");
         // Free address space is the total from virtualTotalKiB minus this process's VmSize, held
         // at 0 or more.
         return used < 0 ? std::string(kUnknown) : number(std::max(0LL, virtualTotalKiB() - used));
     }},
    {"SYS - MemVirtTotal", "address space: limit or 128 TiB, KiB", [] { return number(virtualTotalKiB()); }},
    {"SYS - NumLockState", "Num Lock LED (/sys/class/leds/*::numlock)", [] { return lockLed("numlock"); }},
    {"SYS - Platform", "not the NT family: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - PlusAvailable", "not the NT family: False", [] { return std::string("False"); }},
    {"SYS - ProcessorNumber", "processors online (sysconf), low 8 bits",
     [] { return number(::sysconf(_SC_NPROCESSORS_ONLN) & 0xFF); }},
    {"SYS - ProcessorType", "architecture: x86_64 8664, i386..i686 Intel Pentium",
     [] {
         const QString a = QSysInfo::currentCpuArchitecture();
         // Only these two architecture names are mapped; any other gives kUnknown.
         if (a == "x86_64")
             return std::string("8664");
         if (a == "i386")
             return std::string("Intel Pentium");
         return std::string(kUnknown);
     }},
    {"SYS - RegisteredCompany", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - RegisteredOwner", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - ScreenHeight", "primary screen height in device pixels (QScreen)",
     [] {
         // Geometry is in device-independent pixels, so it is scaled by the pixel ratio and
         // rounded: 1280 at ratio 2 gives 2560.
         return screen() ? number(std::lround(screen()->geometry().height() * screen()->devicePixelRatio()))
                         : std::string(kUnknown);
     }},
    {"SYS - ScreenPPI", "primary screen logical dots per inch (QScreen)",
     [] { return screen() ? number(std::lround(screen()->logicalDotsPerInch())) : std::string(kUnknown); }},
    {"SYS - ScreenSaveActive", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - ScreenSaverDelay", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - ScreenWidth", "primary screen width in device pixels (QScreen)",
     [] {
         return screen() ? number(std::lround(screen()->geometry().width() * screen()->devicePixelRatio()))
                         : std::string(kUnknown);
     }},
    {"SYS - ScrollLockState", "Scroll Lock LED (/sys/class/leds/*::scrolllock)", [] { return lockLed("scrolllock"); }},
    {"SYS - SnapToDefaultButton", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - TempPath", "temporary folder (QDir::tempPath) with \"/\"",
     [] { return QDir::tempPath().toStdString() + "/"; }},
    {"SYS - TimeZone", "system time zone's standard-time name (QTimeZone)",
     [] {
         return QTimeZone::systemTimeZone().displayName(QTimeZone::StandardTime, QTimeZone::LongName).toStdString();
     }},
    {"SYS - TimeZoneDiff", "minus the system time zone's standard offset, minutes",
     [] {
         const QTimeZone tz = QTimeZone::systemTimeZone();
         // The offset is in seconds east of UTC and is negated and turned into minutes, so UTC+1
         // gives "-60".
         return number(-tz.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 60);
     }},
    {"SYS - VersionWIN", "kernel release major.minor (uname)",
     [] {
         int major = 0, minor = 0;
         // A release such as "6.8.0-45-generic" gives "6.8"; anything without two leading numbers
         // gives kUnknown.
         if (std::sscanf(kernelRelease().c_str(), "%d.%d", &major, &minor) != 2)
             return std::string(kUnknown);
         return number(major) + "." + number(minor);
     }},
    {"SYS - WarningBeep", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - WindowAnimation", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - WinPath", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"SYS - WinSysPath", "none: (Unbekannt)", [] { return std::string(kUnknown); }},
    {"VK - Caption", "front-panel window caption",
     [] { return ProgramInfoSource().PanelCaption ? ProgramInfoSource().PanelCaption() : std::string(); }},
    {"VK - SimFreq", "steps of the last second", [] { return number(Program().MeasuredStepRate); }},
    {"VK - ActiveFrontPanel", "panel shown, from 1",
     [] { return number(ProgramInfoSource().ActivePanel ? ProgramInfoSource().ActivePanel() : 1); }},
    {"VK - CompiledApplication", "stand-alone program", [] { return yesNo(Program().RunOnly); }},
    {"VK - WebServerRunning", "the web link is connected to the web-server program",
     [] { return yesNo(ProgramInfoSource().WebServerRunning && ProgramInfoSource().WebServerRunning()); }},
    {"CPU - TotalUsage", "/proc/stat: mean busy share", nullptr},
    {"CPU - CPU0_Usage", "/proc/stat: cpu0 busy share", nullptr},
    {"CPU - CPU1_Usage", "/proc/stat: cpu1 busy share", nullptr},
    {"CPU - CPU2_Usage", "/proc/stat: cpu2 busy share", nullptr},
    {"CPU - CPU3_Usage", "/proc/stat: cpu3 busy share", nullptr},
    {"CPU - CPU4_Usage", "/proc/stat: cpu4 busy share", nullptr},
    {"CPU - CPU5_Usage", "/proc/stat: cpu5 busy share", nullptr},
    {"CPU - Count", "/proc/stat: processor lines", nullptr},
};

#undef LOC

} // namespace

const std::vector<std::string>& SystemInfoItemNames()
{
    // Built once on the first call, in table order, so a name's place in the list is its item
    // index.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const TItem& i : kItems)
            v.emplace_back(i.Name);
        return v;
    }();
    return names;
}

const char* SystemInfoItemSource(int item)
{
    return item >= 0 && item < kSystemInfoItemCount ? kItems[item].Source : "";
}

std::string SystemInfoValue(int item)
{
    // Out-of-range items and the processor items, which have no Value function, give an empty
    // text.
    if (item < 0 || item >= kSystemInfoItemCount || !kItems[item].Value)
        return {};
    return kItems[item].Value();
}

// ---------------------------------------------------------------- component

TBTStrInfo::TBTStrInfo() : Cpu(std::make_unique<TProcStatCpuReader>()) {}

TBTStrInfo::~TBTStrInfo() = default;

void TBTStrInfo::SaveToStream(TWriter& w) const
{
    TStrBT::SaveToStream(w);
    // Item is written after the base data, and LoadFromStream reads it back in the same order.
    w.WriteInteger(Item);
}

void TBTStrInfo::LoadFromStream(TReader& r, int version)
{
    TStrBT::LoadFromStream(r, version);
    // The loaded index is not checked here; Calculate writes empty texts for an index outside the
    // table.
    Item = r.ReadInteger();
}

int TBTStrInfo::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int item = Item;
    dlg.PropScrollbox->AddCombo("Info", item, SystemInfoItemNames(), 200);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // A choice outside the table leaves Item as it was.
    if (item >= 0 && item < kSystemInfoItemCount)
        Item = item;
    optionRows.Apply(*this);
    return result;
}

void TBTStrInfo::Calculate()
{
    // Covers the total-usage item and the per-processor usage items; the count item is handled
    // separately below.
    if (Item >= kFirstCpuItem && Item <= kLastCpuUsageItem) {
        // At most once a second: when the clock's text changes.
        const DateTimeParts t = DecodeDateTime(GetClock().Now());
        // The text has no milliseconds, so with a format that shows seconds it changes once a
        // second, and the counters are read only then.
        const std::string now = QTime(t.hour, t.minute, t.second)
                                    .toString(QString::fromStdString(Locale().LongTimeFormat))
                                    .toStdString();
        if (now != LastCpuTime) {
            LastCpuTime = now;
            Cpu->Refresh();
            double share = 0;
            if (Item == kFirstCpuItem) {
                for (int i = 0; i < Cpu->Count(); ++i)
                    share += Cpu->Usage(i);
                // The total item is the mean of all processors' shares, or 0 when none were read.
                share = Cpu->Count() > 0 ? share / Cpu->Count() : 0.0;
            }
            // The item after the total one is processor 0, the next one processor 1, and so on.
            const int cpu = Item - kFirstCpuItem - 1;
            std::string text;
            // A processor this system lacks reports "-1".
            if (Item != kFirstCpuItem && cpu >= Cpu->Count()) {
                text = "-1";
            } else {
                if (Item != kFirstCpuItem)
                    share = Cpu->Usage(cpu);
                char buf[32];
                // The field is five characters wide with two decimals, so 0.2537 gives "25.37%"
                // and 0.05 gives " 5.00%"; the point is then replaced by the program's decimal
                // separator.
                std::snprintf(buf, sizeof buf, "%5.2f%%", share * 100.0);
                text = buf;
                const size_t dot = text.find('.');
                if (dot != std::string::npos)
                    text.replace(dot, 1, DecimalSeparator());
            }
            // Only steps that refresh write the value; other steps leave this output untouched.
            SetOutputText(outValue, text);
        }
    } else if (Item == kCpuCountItem) {
        // The count comes from the reader's last refresh, and the constructor's refresh provides
        // one from the start.
        SetOutputText(outValue, std::to_string(Cpu->Count()));
    } else {
        SetOutputText(outValue, SystemInfoValue(Item));
    }
    const bool known = Item >= 0 && Item < kSystemInfoItemCount;
    // The name is written on every step, and is empty for an index outside the table.
    SetOutputText(outName, known ? SystemInfoItemNames()[size_t(Item)] : std::string());
}

void RegisterSystemInfoClasses()
{
    RegisterClass<TBTStrInfo>();
}

} // namespace vk
