/*
 * Tests the system information component TBTStrInfo by picking an item through its display name,
 * running Calculate and reading the name and value outputs. Most values are checked against the
 * same fact read independently from /proc, the environment, the default QLocale or the global
 * Program() state. Processor items run on a FakeCpu placed into the component's Cpu pointer, under
 * a FakeClock, so a test controls both the busy shares and the passing of seconds. The /proc/stat
 * reader is fed from a file in a temporary folder. Tests that change global state put it back to
 * its saved or default value before they return.
 */
#include "components/SystemInfo.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include "support/ComponentKit.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vk;

namespace {

// Returns an empty string when the file cannot be opened or is empty, because line starts empty
// and a failed getline leaves nothing in it.
std::string firstLine(const char* file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Reads "Key: value unit" lines as a word, a number and the rest of the line. For example
// "MemTotal: 16318480 kB" makes meminfo("MemTotal") return 16318480, in the file's own unit. It
// returns -1 when the key is absent.
long long meminfo(const std::string& key)
{
    std::ifstream in("/proc/meminfo");
    std::string k;
    long long v = -1;
    std::string unit;
    // The loop also ends at the first line whose second field does not parse as a number, and any
    // key after that line reads as -1.
    while (in >> k >> v) {
        std::getline(in, unit);
        if (k == key + ":")
            return v;
    }
    return -1;
}

// Linear search of the item table by name. An unknown name records a non-fatal failure and falls
// back to index 0, so the caller goes on with the first item instead of indexing out of range.
int item(const std::string& name)
{
    const auto& names = SystemInfoItemNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    ADD_FAILURE() << "no item " << name;
    return 0;
}

// A fresh component for every call keeps earlier items from influencing the result. The name
// output must echo the requested name, which checks that the index and the table agree.
std::string valueOf(const std::string& name)
{
    auto c = MakeObject<TBTStrInfo>();
    c->Item = item(name);
    c->Calculate();
    EXPECT_EQ(c->Out(TBTStrInfo::outName).Text, name);
    return c->Out(TBTStrInfo::outValue).Text;
}

// Processors whose busy shares a test sets.
struct FakeCpu : TCpuUsageReader {
    // One busy share per processor, indexed by the cpu number passed to Usage. Count is the size
    // of this vector.
    std::vector<double> shares;
    // Lets a test see whether Calculate actually measured or skipped the reader.
    int refreshes = 0;
    explicit FakeCpu(std::vector<double> s) : shares(std::move(s)) {}
    void Refresh() override { ++refreshes; }
    int Count() const override { return int(shares.size()); }
    double Usage(int cpu) const override { return shares[size_t(cpu)]; }
};

} // namespace

TEST(SystemInfo, ItemsAgreeWithWhatTheSystemReportsElsewhere)
{
    // Each value against the same fact read from another place.
    std::ifstream cpuinfo("/proc/cpuinfo");
    // rfind with position 0 is a starts-with test, so each "processor" line counts once.
    int processors = 0;
    for (std::string l; std::getline(cpuinfo, l);)
        processors += l.rfind("processor", 0) == 0;
    const std::string version = firstLine("/proc/sys/kernel/version");   // "#1 SMP ..."
    std::string release = firstLine("/proc/sys/kernel/osrelease");        // "6.1.0-18-amd64"
    // Keeps major.minor by cutting at the second dot, e.g. "6.1.0-18-amd64" becomes "6.1".
    release = release.substr(0, release.find('.', release.find('.') + 1));

    EXPECT_EQ(valueOf("SYS - ComputerName"), firstLine("/proc/sys/kernel/hostname"));
    // The expected value keeps only the low 8 bits of the processor count.
    EXPECT_EQ(valueOf("SYS - ProcessorNumber"), std::to_string(processors & 0xFF));
    EXPECT_EQ(valueOf("SYS - MemPhysTotal"), std::to_string(meminfo("MemTotal")));
    EXPECT_EQ(valueOf("SYS - MemPageTotal"), std::to_string(meminfo("CommitLimit")));
    // The +1 skips the leading '#', and atoll reads digits up to the first non-digit, so "#1 SMP
    // ..." gives 1. Only the low 16 bits are expected.
    EXPECT_EQ(valueOf("SYS - BuildNumber"), std::to_string(std::atoll(version.c_str() + 1) & 0xFFFF));
    EXPECT_EQ(valueOf("SYS - VersionWIN"), release);
    // Free memory changes between the two reads, so only its range is checked, in the same unit as
    // MemTotal.
    const long long free = std::stoll(valueOf("SYS - MemPhysFree"));
    EXPECT_GT(free, 0);
    EXPECT_LE(free, meminfo("MemTotal"));
    const std::string load = valueOf("SYS - MemoryLoaded");
    ASSERT_GE(load.size(), 3u);
    EXPECT_EQ(load.substr(load.size() - 2), " %");
    // stoi stops at the space before " %", so "37 %" gives 37.
    const int percent = std::stoi(load);
    EXPECT_TRUE(percent >= 0 && percent <= 100) << load;

    {
        // The inner block ends the TempDir and EnvVar objects right after this check.
        test::TempDir dir;
        std::string folder = dir.path();
        // TMPDIR gets the folder without the last character of dir.path(), yet the item must
        // report dir.path() in full, so the item has to add that character back.
        folder.pop_back();
        test::EnvVar tmp("TMPDIR", folder.c_str());
        EXPECT_EQ(valueOf("SYS - TempPath"), dir.path());
    }
    if (const char* user = std::getenv("USER"); user && *user)
        EXPECT_EQ(valueOf("SYS - CurrentUser"), user);
    EXPECT_EQ(valueOf("VK - CompiledApplication"), "False");
    // CompiledApplication follows Program().RunOnly and SimFreq follows MeasuredStepRate.
    // Program() is reset to a default ProgramState afterwards so later tests start from defaults.
    Program().RunOnly = true;
    Program().MeasuredStepRate = 1234;
    EXPECT_EQ(valueOf("VK - CompiledApplication"), "True");
    EXPECT_EQ(valueOf("VK - SimFreq"), "1234");
    Program() = ProgramState{};

    // What this system has no counterpart for.
    for (const char* name : {"SYS - RegisteredOwner", "SYS - RegisteredCompany", "SYS - WinPath",
                             "SYS - ScreenSaverDelay", "SYS - Platform"})
        EXPECT_EQ(valueOf(name), "(Unbekannt)") << name;
    EXPECT_EQ(valueOf("SYS - LocaleFirstWeekOfYear"), "Hallo");
    EXPECT_EQ(valueOf("SYS - PlusAvailable"), "False");
}

TEST(SystemInfo, EveryItemHasItsNameAndSource)
{
    const auto& names = SystemInfoItemNames();
    // Indexes 0, 68 and 79 are pinned because stored components keep Item as a number, as
    // ItemIsStoredAndReadBack does with 68. Inserting or reordering items would change what saved
    // files show.
    ASSERT_EQ(names.size(), size_t(kSystemInfoItemCount));
    EXPECT_EQ(names[0], "SYS - BuildNumber");
    EXPECT_EQ(names[68], "VK - SimFreq");
    EXPECT_EQ(names[79], "CPU - Count");
    for (int i = 0; i < kSystemInfoItemCount; ++i)
        EXPECT_STRNE(SystemInfoItemSource(i), "") << names[size_t(i)];
    // every item but the processors' gives a text without failing
    for (int i = 0; i < TBTStrInfo::kFirstCpuItem; ++i)
        EXPECT_NO_THROW(SystemInfoValue(i)) << names[size_t(i)];
}

TEST(SystemInfo, LocaleItemsFollowTheLocale)
{
    // Captures the current default locale before the cases replace it, so it can be restored at
    // the end.
    const QLocale saved;
    const struct {
        QLocale::Language lang;
        QLocale::Territory land;
        std::vector<std::pair<const char*, const char*>> expect;
    } cases[] = {
        {QLocale::German, QLocale::Germany,
         {{"SYS - LocaleDecimalSeparator", ","}, {"SYS - LocaleThousand", "."}, {"SYS - LocaleListSeparator", ";"},
          {"SYS - LocaleFirstDayOfWeek", "0"}, {"SYS - LocaleTime", "1"}, {"SYS - LocaleMeasureSystem", "0"},
          {"SYS - LocaleCurrency", "3"}, {"SYS - LocaleNegativeCurrencyFormat", "8"},
          {"SYS - LocaleNegativeNumberFormat", "1"}, {"SYS - LocaleCurrencyDigits", "2"},
          {"SYS - LocaleNumericGrouping", "3;0"}, {"SYS - LocaleDateSeparator", "."},
          {"SYS - LocaleTimeSeparator", ":"}, {"SYS - LocaleZero", "1"}, {"SYS - LocaleCurrencySymbol", "€"}}},
        {QLocale::English, QLocale::UnitedStates,
         {{"SYS - LocaleDecimalSeparator", "."}, {"SYS - LocaleThousand", ","}, {"SYS - LocaleListSeparator", ","},
          {"SYS - LocaleFirstDayOfWeek", "6"}, {"SYS - LocaleTime", "0"}, {"SYS - LocaleMeasureSystem", "1"},
          {"SYS - LocaleCurrency", "0"}, {"SYS - LocaleNegativeCurrencyFormat", "0"},
          {"SYS - LocaleMorningSymbol", "AM"}, {"SYS - LocaleAfternoonSymbol", "PM"},
          {"SYS - LocaleDateSeparator", "/"}, {"SYS - LocaleCurrencySymbol", "$"}}},
    };
    for (const auto& c : cases) {
        // setDefault changes QLocale() process-wide, and the locale items are expected to follow
        // it without any other setup.
        QLocale::setDefault(QLocale(c.lang, c.land));
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(valueOf(name), value) << name << " in " << QLocale().name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(SystemInfo, ProcessorItemsChangeOnlyWhenTheSecondDoes)
{
    FakeClock clock;
    ScopedClock use(clock);
    // A comma separator makes shares format as "50,00%". It is reset to empty after the loop.
    SetDecimalSeparator(",");
    const struct {
        const char* item;
        std::vector<double> shares;
        const char* text;
    } cases[] = {
        {"CPU - TotalUsage", {0.5, 0.25, 0.75, 0.5}, "50,00%"},
        {"CPU - CPU0_Usage", {0.05}, " 5,00%"},
        {"CPU - CPU3_Usage", {0, 0, 0, 1}, "100,00%"},
        {"CPU - CPU5_Usage", {0.1, 0.1, 0.1, 0.1}, "-1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.item);
        auto c = MakeObject<TBTStrInfo>();
        c->Item = item(k.item);
        // Cpu takes ownership of the FakeCpu; the raw pointer stays usable for reading refreshes
        // while c lives.
        auto* cpu = new FakeCpu(k.shares);
        c->Cpu.reset(cpu);
        c->Calculate();
        EXPECT_EQ(c->Out(TBTStrInfo::outValue).Text, k.text);
        EXPECT_EQ(c->Out(TBTStrInfo::outName).Text, k.item);
        // within the same second nothing is measured or written
        c->Out(TBTStrInfo::outValue).SetText("kept");
        // Clock values are in days, so 0.4 / 86400 is 0.4 s, still inside the same second. The
        // later 0.7 s brings the total to 1.1 s and crosses it, which causes the second Refresh.
        clock.SetNow(clock.Now() + 0.4 / 86400);
        c->Calculate();
        EXPECT_EQ(c->Out(TBTStrInfo::outValue).Text, "kept");
        EXPECT_EQ(cpu->refreshes, 1);
        clock.SetNow(clock.Now() + 0.7 / 86400);
        c->Calculate();
        EXPECT_EQ(c->Out(TBTStrInfo::outValue).Text, k.text);
        EXPECT_EQ(cpu->refreshes, 2);
    }
    SetDecimalSeparator("");

    // the count, in every step
    auto c = MakeObject<TBTStrInfo>();
    // No clock step is needed here: the first Calculate already writes the count, 3 from the three
    // shares.
    c->Item = TBTStrInfo::kCpuCountItem;
    c->Cpu.reset(new FakeCpu({0, 0, 0}));
    c->Calculate();
    EXPECT_EQ(c->Out(TBTStrInfo::outValue).Text, "3");
}

TEST(SystemInfo, ProcStatReaderMeasuresBusySharesBetweenRefreshes)
{
    test::TempDir dir;
    const std::string file = dir.file("stat");
    auto write = [&](const char* text) { std::ofstream(file) << text; };
    // The aggregate "cpu" line and the "intr" line are not counted, so Count is 2 from cpu0 and
    // cpu1.
    write("cpu  10 0 10 80 0 0 0 0\ncpu0 0 0 0 100 0 0 0 0 0 0\ncpu1 50 0 0 50 0 0 0 0\nintr 1 2\n");
    TProcStatCpuReader r(file);
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Usage(0), 0.0);
    // cpu0: 30 busy of 100 (iowait counts idle); cpu1: no time passed
    write("cpu  0 0 0 0 0 0 0 0\ncpu0 20 0 10 160 10 0 0 0\ncpu1 50 0 0 50 0 0 0 0\n");
    r.Refresh();
    // Deltas from the first snapshot for cpu0 are user 20, system 10, idle 60 and iowait 10, so
    // the total is 100 and busy is 30.
    EXPECT_DOUBLE_EQ(r.Usage(0), 0.3);
    // A processor whose counters did not move reads 0, and so does an index past Count.
    EXPECT_EQ(r.Usage(1), 0.0);
    EXPECT_EQ(r.Usage(7), 0.0);
}

TEST(SystemInfo, ItemIsStoredAndReadBack)
{
    // Item 68 must survive a save and a load at version 46 with no bytes left over. The pin names
    // "$N" and "$I" must be there after loading.
    auto c = MakeObject<TBTStrInfo>();
    c->Item = 68;
    TStream s(test::saved(*c), true);
    TReader r(s);
    auto back = MakeObject<TBTStrInfo>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back->Item, 68);
    back->Calculate();
    EXPECT_EQ(back->Out(TBTStrInfo::outName).Text, "VK - SimFreq");
    EXPECT_EQ(back->Out(0).Name, "$N");
    EXPECT_EQ(back->Out(1).Name, "$I");
}
