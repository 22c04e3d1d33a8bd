/*
 * Tests TIniFile against Windows profile-file rules. Section and key names match regardless of
 * case, including Windows-1252 letters; the first of duplicate keys or sections wins; values are
 * trimmed; and Windows-1252 bytes come back as UTF-8. Changes are written by UpdateFile or the
 * destructor, only when something changed, with CRLF line ends and Windows-1252 bytes, and
 * untouched lines are kept. Also tested are the integer, boolean and float parsing, line breaks in
 * names and values, file names in the wrong case, UTF-8 files with a byte-order mark, and
 * unreadable paths.
 */
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace vk;
using vk::test::TempDir;

namespace {

// A file as the Windows program leaves it: mixed line ends, odd case and
// blanks, duplicates, comments and Windows-1252 bytes ("Größe", "€").
const std::string kWindowsFile =
    "; written by hand\r\n"
    "[Options]\r\n"
    "  Speed =  fast  \r\n"
    "speed=second\n"
    "Path=C:\\Data\\x.prj\r\n"
    "Gr\xF6\xDF" "e=\x80 5\r\n"
    "; a comment = no key\r\n"
    "Flag\r\n"
    "\r\n"
    "[OPTIONS]\r\n"
    "Hidden=1\r\n"
    "[ Empty ]\n";

} // namespace

TEST(IniFile, ReadsWindowsFilesWithProfileRules)
{
    TempDir dir;
    TIniFile ini(dir.write("a.ini", kWindowsFile));
    EXPECT_TRUE(ini.LoadError().empty());

    EXPECT_EQ(ini.ReadString("options", "SPEED", "?"), "fast");            // trimmed, first wins
    EXPECT_EQ(ini.ReadString("Options", "path", "?"), "C:\\Data\\x.prj");  // no escaping
    EXPECT_EQ(ini.ReadString("Options", "GRÖSSE", "?"), "?");              // no folding of ß to ss
    EXPECT_EQ(ini.ReadString("Options", "GRÖßE", "?"), "€ 5");             // 1252 letters fold
    EXPECT_EQ(ini.ReadString("Options", "Hidden", "?"), "?");              // second section unseen
    EXPECT_EQ(ini.ReadString("Options", "flag", "?"), "");
    EXPECT_EQ(ini.ReadString("Options", "; a comment", "?"), "?");
    EXPECT_EQ(ini.ReadString("Missing", "x", "  def  "), "  def  ");      // default as given

    EXPECT_TRUE(ini.SectionExists("EMPTY"));
    EXPECT_FALSE(ini.SectionExists("Nope"));
    EXPECT_TRUE(ini.ValueExists("OPTIONS", "flag"));
    EXPECT_FALSE(ini.ValueExists("OPTIONS", "hidden"));

    // Each section name appears once, in file order and with its first spelling, and a padded
    // header reads trimmed.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Options", "Empty"}));
    // Keys come in file order, and the later duplicate 'speed' is left out. The bytes F6 DF come
    // back as 'ö' and 'ß' in UTF-8.
    EXPECT_EQ(ini.ReadSection("options"), (std::vector<std::string>{"Speed", "Path", "Größe", "Flag"}));
    EXPECT_EQ(ini.ReadSectionValues("options"),
              (std::vector<std::string>{"Speed=fast", "Path=C:\\Data\\x.prj", "Größe=€ 5", "Flag="}));
    EXPECT_TRUE(ini.ReadSection("nope").empty());
}

TEST(IniFile, NewFileIsWrittenInWindowsForm)
{
    TempDir dir;
    std::string path = dir.file("Settings/Sub/NEW.INI");   // folders do not exist yet
    {
        TIniFile ini(path);
        EXPECT_TRUE(ini.LoadError().empty());
        ini.WriteString("Main", "Name", "Größe €");
        ini.WriteInteger("Main", "Count", -12);
        ini.WriteBool("Second", "On", true);
        ini.WriteBool("Second", "Off", false);
        ini.WriteFloat("Second", "X", 0.25);
        ini.WriteString("MAIN", "name", "again");   // existing key keeps its spelling
        EXPECT_TRUE(ini.Modified());
    }   // the destructor writes
    // The destructor created the missing folders. Sections are separated by a blank line, booleans
    // are written as 1 and 0, and the second write to Name replaced its value.
    EXPECT_EQ(TempDir::read(path),
              "[Main]\r\nName=again\r\nCount=-12\r\n\r\n[Second]\r\nOn=1\r\nOff=0\r\nX=0.25\r\n");

    TIniFile back(path);
    back.WriteString("Main", "Text", "Gr\u00f6\u00dfe \u20ac");
    // UpdateFile writes at once and clears the modified flag.
    back.UpdateFile();
    EXPECT_FALSE(back.Modified());
    std::string bytes = TempDir::read(path);
    // The new key goes after the last key of Main, before the blank line that separates the next
    // section.
    EXPECT_NE(bytes.find("Text=Gr\xF6\xDF" "e \x80\r\n\r\n[Second]"), std::string::npos) << bytes;
    EXPECT_EQ(TIniFile(path).ReadString("main", "text", ""), "Größe €");
}

TEST(IniFile, UpdatingKeepsUntouchedLinesAndLayout)
{
    TempDir dir;
    std::string path = dir.write("a.ini", kWindowsFile);
    {
        TIniFile ini(path);
        ini.WriteString("options", "SPEED", "slow");   // the first of the duplicates
        ini.WriteString("Options", "New", "v");        // before the blank line
        ini.WriteString("Empty", "k", "1");
    }
    // Only the changed line is rewritten, in its first spelling and without the blanks, and every
    // line end, LF ones included, becomes CRLF. The new key in Options goes after 'Flag', the last
    // line before the blank one, and the key in Empty goes right after its header.
    EXPECT_EQ(TempDir::read(path),
              "; written by hand\r\n"
              "[Options]\r\n"
              "Speed=slow\r\n"
              "speed=second\r\n"
              "Path=C:\\Data\\x.prj\r\n"
              "Gr\xF6\xDF" "e=\x80 5\r\n"
              "; a comment = no key\r\n"
              "Flag\r\n"
              "New=v\r\n"
              "\r\n"
              "[OPTIONS]\r\n"
              "Hidden=1\r\n"
              "[ Empty ]\r\n"
              "k=1\r\n");
}

TEST(IniFile, ReadingOnlyNeverRewritesTheFile)
{
    TempDir dir;
    std::string path = dir.write("a.ini", "[A]\nx=1\n");
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("a", "x", 0), 1);
        ini.DeleteKey("A", "missing");
        ini.EraseSection("missing");
        EXPECT_FALSE(ini.Modified());
    }
    // With nothing changed the file is not written, so even its LF line ends stay.
    EXPECT_EQ(TempDir::read(path), "[A]\nx=1\n");
}

TEST(IniFile, IntegersFollowStrToIntDef)
{
    // Accepted forms are decimal with an optional sign and blanks around it, or hex after '$' or
    // '0x'. Hex wraps at 32 bits, so $FFFFFFFF is -1. A decimal outside the int32 range, a
    // trailing character or a missing digit gives the default.
    struct Case { const char* text; int32_t want; } cases[] = {
        {"42", 42}, {"-7", -7}, {"+8", 8}, {"  9  ", 9},
        {"$FF", 255}, {"$ff", 255}, {"0x10", 16}, {"0X1f", 31}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN},
        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        // failures give the default
        {"2147483648", 99}, {"$100000000", 99}, {"12abc", 99}, {"1.5", 99}, {"", 99},
        {"$", 99}, {"0x", 99}, {"-", 99}, {"true", 99}, {"1 2", 99},
    };
    TempDir dir;
    TIniFile ini(dir.file("n.ini"));
    for (const auto& c : cases) {
        ini.WriteString("N", "v", c.text);
        EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.want) << '"' << c.text << '"';
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", -5), -5);
}

TEST(IniFile, BooleansAreIntegers)
{
    // A value is true when it parses as a nonzero integer and false when it parses as zero. Text
    // that does not parse, the empty string included, gives the default.
    struct Case { const char* text; bool def; bool want; } cases[] = {
        {"1", false, true}, {"0", true, false}, {"-3", false, true}, {"$0", true, false},
        {"yes", true, true}, {"yes", false, false}, {"", true, true},
    };
    TempDir dir;
    TIniFile ini(dir.file("b.ini"));
    for (const auto& c : cases) {
        ini.WriteString("B", "v", c.text);
        EXPECT_EQ(ini.ReadBool("B", "v", c.def), c.want) << c.text << " default " << c.def;
    }
    EXPECT_TRUE(ini.ReadBool("B", "missing", true));
    EXPECT_FALSE(ini.ReadBool("B", "missing", false));
}

TEST(IniFile, FloatsAreWrittenWithPointAndReadWithEither)
{
    // Floats are written with a point and up to 15 significant digits, so 1/3 stops at fifteen
    // threes and 0.9999999999999999 rounds to 1. 0.00001, -2.5e-7 and 1e15 take the exponent form,
    // while the fifteen-digit 123456789012345 stays plain.
    struct Out { double v; const char* text; } outs[] = {
        {0, "0"}, {3, "3"}, {-1.5, "-1.5"}, {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {-2.5e-7, "-2.5E-7"}, {1e20, "1E20"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {1234.5678, "1234.5678"},
        {0.9999999999999999, "1"},
    };
    TempDir dir;
    TIniFile ini(dir.file("f.ini"));
    for (const auto& c : outs) {
        ini.WriteFloat("F", "v", c.v);
        EXPECT_EQ(ini.ReadString("F", "v", ""), c.text) << c.v;
        double text = 0;   // read with "." whatever the test's locale
        std::from_chars(c.text, c.text + std::strlen(c.text), text);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "v", -99), text) << c.text;
    }

    // Reading accepts a comma or a point as the separator and blanks around the number. Hex, a
    // second separator, a bare exponent, and an overflow to infinity such as 1e999 give the
    // default.
    struct In { const char* text; double want; } ins[] = {
        {"3,5", 3.5}, {" -0.25 ", -0.25}, {"1E3", 1000}, {"+2e-2", 0.02}, {".5", 0.5}, {"7.", 7},
        {"abc", -99}, {"1.2.3", -99}, {"1e", -99}, {"1,5,0", -99}, {"0x10", -99}, {"1e999", -99}, {"", -99},
    };
    for (const auto& c : ins) {
        ini.WriteString("F", "v", c.text);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "v", -99), c.want) << '"' << c.text << '"';
    }
    // Infinity is written as '-INF' and reads back as infinity, and 'NAN' reads as not-a-number.
    ini.WriteFloat("F", "v", -INFINITY);
    EXPECT_EQ(ini.ReadString("F", "v", ""), "-INF");
    EXPECT_EQ(ini.ReadFloat("F", "v", 0), -INFINITY);
    ini.WriteString("F", "v", "NAN");
    EXPECT_TRUE(std::isnan(ini.ReadFloat("F", "v", 0)));
}

TEST(IniFile, EraseSectionAndDeleteKeyRemoveEveryDuplicate)
{
    TempDir dir;
    std::string path = dir.write("a.ini", kWindowsFile);
    {
        TIniFile ini(path);
        ini.DeleteKey("OPTIONS", "speed");
        EXPECT_FALSE(ini.ValueExists("Options", "Speed"));   // the second copy does not show up
        EXPECT_TRUE(ini.Modified());
        ini.EraseSection("options");
        EXPECT_FALSE(ini.SectionExists("Options"));   // the duplicate section is gone too
        EXPECT_EQ(ini.ReadString("Options", "Hidden", "gone"), "gone");
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Empty"}));
        ini.WriteString("Options", "A", "1");   // a fresh section at the end
    }
    // Erasing removed both [Options] and [OPTIONS] with all their lines, while the leading comment
    // stays. The new section follows a blank line after '[ Empty ]'.
    EXPECT_EQ(TempDir::read(path), "; written by hand\r\n[ Empty ]\r\n\r\n[Options]\r\nA=1\r\n");
}

TEST(IniFile, LineBreaksCannotInjectKeysOrSections)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    {
        TIniFile ini(path);
        // Each CR or LF in names and values is stored as a space, so the CRLF in 'a\r\n[Evil]'
        // becomes two spaces. This way no written line can start a new section or key.
        ini.WriteString("S", "K", "a\r\n[Evil]\nx=1");
        ini.WriteString("S\n[T", "K2\r", "v");
    }
    TIniFile back(path);
    EXPECT_FALSE(back.SectionExists("Evil"));
    EXPECT_EQ(back.ReadString("S", "K", ""), "a  [Evil] x=1");
    EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"S", "S [T"}));
    // The trailing CR of the key became a blank, which reading trims, so 'K2' finds it.
    EXPECT_EQ(back.ReadString("s [t", "K2", ""), "v");
}

TEST(IniFile, FileIsFoundWhateverTheCaseOfItsName)
{
    TempDir dir;
    dir.write("Settings/HARDWARE.INI", "[Card]\r\nPort=3\r\n");
    std::string stored = dir.path() + "SETTINGS\\hardware.ini";
    TIniFile ini(stored);
    // FileName reports the spelling found on disk, with forward slashes, though the stored name
    // used backslashes and other case.
    EXPECT_EQ(ini.FileName(), dir.path() + "Settings/HARDWARE.INI");
    EXPECT_EQ(ini.ReadInteger("card", "port", 0), 3);

    // A new file goes into the folder that exists, whatever its case.
    {
        TIniFile fresh(dir.path() + "settings\\NEW.ini");
        EXPECT_EQ(fresh.FileName(), dir.path() + "Settings/NEW.ini");
        fresh.WriteString("a", "b", "c");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "Settings/NEW.ini"));
    // No second folder in the requested case was created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "settings"));
}

TEST(IniFile, Utf8FileWithByteOrderMarkIsRead)
{
    TempDir dir;
    std::string path = dir.write("u.ini", "\xEF\xBB\xBF[Größe]\r\nName=Müller €\r\n");
    {
        TIniFile ini(path);
        // The text after the mark is read as UTF-8, and ß still does not fold to SS.
        EXPECT_EQ(ini.ReadString("GRÖSSE", "name", "?"), "?");
        EXPECT_EQ(ini.ReadString("größe", "name", "?"), "Müller €");
        ini.WriteString("Größe", "x", "1");
    }
    // Written back in the file's own code page.
    EXPECT_EQ(TempDir::read(path), "[Gr\xF6\xDF" "e]\r\nName=M\xFC" "ller \x80\r\nx=1\r\n");
}

TEST(IniFile, UnreadableFileIsNeverOverwritten)
{
    TempDir dir;
    std::string path = dir.file("folder.ini");
    std::filesystem::create_directory(path);
    {
        // The path is a folder, so loading fails and LoadError holds a message.
        TIniFile ini(path);
        EXPECT_FALSE(ini.LoadError().empty());
        EXPECT_EQ(ini.ReadString("a", "b", "def"), "def");
        ini.WriteString("a", "b", "c");
        EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    }   // the destructor reports and does not throw
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(IniFile, UpdateLeavesNoTemporaryFiles)
{
    TempDir dir;
    std::string path = dir.write("a.ini", "[A]\r\nx=1\r\n");
    for (int i = 0; i < 3; ++i) {
        TIniFile ini(path);
        ini.WriteInteger("A", "x", i);
    }
    // Any entry other than a.ini adds 100, so only a count of 1 means no temporary files were
    // left.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.path().filename() == "a.ini" ? 1 : 100;
    EXPECT_EQ(files, 1);
    // The last of the three writes, 2, is the value that stays.
    EXPECT_EQ(TIniFile(path).ReadInteger("a", "X", -1), 2);
}
