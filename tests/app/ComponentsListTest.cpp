// The components list: parts counted by palette part, gates split by input
// count, macros counted by name and broken down, headings only where
// something stands under them; read from the program's own libraries.
#include "app/ComponentsList.h"
#include "app/PaletteCategories.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>

namespace vk {
namespace {

using Lines = std::vector<std::string>;

class ComponentsListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterComponentClasses();
    }

    // Builds the object by class name, adds it to the sheet and sets the input count only when
    // inputs is positive, so the default 0 keeps the class's own count; the cast expects every
    // class passed here to be a TIOBauteil.
    TIOBauteil& add(TPlatine& sheet, const char* cls, int inputs = 0)
    {
        auto& c = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName(cls)));
        if (inputs > 0)
            c.SetInputCount(inputs);
        return c;
    }
    // Adds a named macro whose inner sheet holds one inverter, so a broken-down macro shows "1x
    // NICHT" from the Logik row of libs.
    TMakro& macro(TPlatine& sheet, const std::string& name)
    {
        auto& m = static_cast<TMakro&>(sheet.AddObject(CreateObjectByName("TMakro")));
        m.SetName(name);
        add(m.EnsureSheet(sheet), "TBTInverter");
        return m;
    }

    // Hand-made libraries: the captions show which row a line comes from.
    std::vector<TListedCategory> libs{
        {"Logik", {{"TBTAnd", "", "UND"}, {"TBTInverter", "", "NICHT"}}},
        {"Analog", {{"TBTADC", "", "A/D-Wandler"}}},
    };
    // The sheet under test, empty at the start of every test.
    TPlatine sheet;
};

TEST_F(ComponentsListTest, GatesAreSplitByInputCountInEveryLanguage)
{
    // Three two-input AND gates collapse into the single line "3x UND, 2 Eingänge".
    for (int i = 0; i < 3; ++i)
        add(sheet, "TBTAnd", 2);
    add(sheet, "TBTAnd", 4);
    add(sheet, "TBTAnd", 17);   // beyond what the list splits: not listed
    add(sheet, "TBTInverter");
    add(sheet, "TBTInverter");
    // Both languages expect the same lines, because the captions and the input-count text come
    // from libs; the language is streamed into the failure message so a mismatch names it.
    for (int language : {0, 1}) {
        Lines lines;
        // The options are {macro breakdown, group headings, language}, as the later tests show by
        // turning the first two on.
        FillComponentsList(lines, sheet, 0, libs, {false, false, language});
        EXPECT_EQ(lines, (Lines{"3x UND, 2 Eingänge", "1x UND, 4 Eingänge", "2x NICHT"})) << language;
    }
}

TEST_F(ComponentsListTest, HeadingsStandOnlyOverWhatIsListed)
{
    add(sheet, "TBTInverter");
    Lines lines;
    // Each heading follows an empty line, and Analog gets no heading because nothing from that
    // category is on the sheet.
    FillComponentsList(lines, sheet, 0, libs, {false, true, 0});
    EXPECT_EQ(lines, (Lines{"", "--- Logik ---", "1x NICHT"})) << "no macro heading without macros";

    macro(sheet, "Filter");
    lines.clear();
    FillComponentsList(lines, sheet, 0, libs, {false, true, 1});
    EXPECT_EQ(lines, (Lines{"", "--- Logik ---", "1x NICHT", "", "--- Macros ---", "1x Filter"}));
}

TEST_F(ComponentsListTest, MacrosOfOneNameAreOneLineAndBrokenDownOnce)
{
    macro(sheet, "Filter");
    macro(sheet, "Zaehler");
    // The second "Filter" is added after "Zaehler", yet the list has one "2x Filter" line first,
    // so macros are grouped by name.
    macro(sheet, "Filter");
    Lines lines;
    FillComponentsList(lines, sheet, 0, libs, {false, false, 0});
    EXPECT_EQ(lines, (Lines{"2x Filter", "1x Zaehler"}));

    lines.clear();
    // With the breakdown on, each name is followed by its contents indented three spaces and an
    // empty line, once per name although two Filter macros exist.
    FillComponentsList(lines, sheet, 0, libs, {true, false, 0});
    EXPECT_EQ(lines, (Lines{"2x Filter", "   1x NICHT", "", "1x Zaehler", "   1x NICHT", ""}));
}

// The program's own libraries: every part a category shows, and a library
// that two categories share counted once.
TEST_F(ComponentsListTest, ReadsTheInstalledLibrariesAndCountsEachPartOnce)
{
    test::TempDir dir;
    // ASSERT stops the test if nothing was installed, since the count below would then prove
    // nothing.
    ASSERT_GT(InstallPaletteLibraries(dir.path()), 0);
    const auto installed = ReadPaletteLibraries(dir.path(), 0);
    int andRows = 0;
    std::string andCaption;
    // The caption is read from the installed libraries rather than written into the test, and
    // andRows of 1 shows that a library shared by two categories yields its AND row once.
    for (const auto& cat : installed)
        for (const auto& part : cat.Parts)
            if (part.ClassName == "TBTAnd") {
                ++andRows;
                andCaption = part.Caption;
            }
    EXPECT_EQ(andRows, 1);
    add(sheet, "TBTAnd", 3);
    // Unlike FillComponentsList, ComponentsListLines puts the title "Stückliste" and an empty line
    // before the parts.
    const Lines lines = ComponentsListLines(sheet, installed, {false, false, 0});
    EXPECT_EQ(lines, (Lines{"Stückliste", "", "1x " + andCaption + ", 3 Eingänge"}));
}

TEST_F(ComponentsListTest, WindowRefillsOnItsOptionsAndKeepsTheTextOnAFailedLoad)
{
    TSList list;
    int refills = 0;
    // Each click on an option checkbox must ask for exactly one refill.
    list.OnRefill = [&] { ++refills; };
    list.CB_Gruppen->click();
    list.CB_Makros->click();
    EXPECT_EQ(refills, 2);
    // After one click each both options read true, so both checkboxes start unchecked.
    EXPECT_TRUE(list.Options().Groups);
    EXPECT_TRUE(list.Options().Macros);

    test::TempDir dir;
    list.SetLines({"Stückliste", "", "1x UND"});
    // ChooseFile replaces the file dialog; the save is given "liste" and writes "liste.TXT",
    // adding the extension.
    list.ChooseFile = [&](const std::string&, const std::string&, const std::string&, bool) {
        return dir.file("liste");
    };
    list.SB_SaveClick();
    // Lines are joined with CRLF, one after the last line as well.
    EXPECT_EQ(test::TempDir::read(dir.file("liste.TXT")), "Stückliste\r\n\r\n1x UND\r\n");
    // The memo is changed first, so the load has to replace the text for the check below to pass.
    list.Memo->setPlainText("bearbeitet");
    list.ChooseFile = [&](const std::string&, const std::string&, const std::string&, bool) {
        return dir.file("liste.TXT");
    };
    list.SB_LoadClick();
    // The fourth, empty line comes from the CRLF that closes the saved file.
    EXPECT_EQ(list.Lines(), (Lines{"Stückliste", "", "1x UND", ""}));

    std::vector<std::string> boxes;
    // Records each box text and answers OK, so the failed load does not wait on a dialog.
    SetMessageBoxHandler([&](const MessageRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    list.ChooseFile = [&](const std::string&, const std::string&, const std::string&, bool) {
        return dir.file("fehlt.txt");
    };
    list.SB_LoadClick();
    // The handler is removed before the checks, so a failing check cannot leave it installed for
    // later tests.
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes.size(), 1u);
    // The failed load shows one message and keeps the lines of the previous load.
    EXPECT_EQ(list.Lines(), (Lines{"Stückliste", "", "1x UND", ""}));
}

} // namespace
} // namespace vk
