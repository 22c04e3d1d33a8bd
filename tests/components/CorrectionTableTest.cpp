// The correction table: interpolation, its stream, the import of point
// lists and the dialog's editing rules.
#include "components/BT_Korrekturtabelle.h"
#include "components/DLG_Korrekturtabelle.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include "support/ComponentKit.h"
#include "support/GermanNumbers.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

namespace {

const std::string kFixture = std::string(VK_TEST_SOURCE_DIR) + "/components/data/correction-import.txt";

TKorrekturwerte listOf(std::initializer_list<TKorrekturwert> points)
{
    TKorrekturwerte l;
    l.Clear();
    for (const TKorrekturwert& p : points)
        l.AddPoint(p.Input, p.Output);
    return l;
}

using Points = std::vector<TKorrekturwert>;

class CorrectionDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        separator = DecimalSeparator();
        SetDecimalSeparator(".");
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetDecimalSeparator(separator);
        DialogHooks() = TDialogHooks{};
        Program() = ProgramState{};
    }
    static void type(QLineEdit* edit, const char* text) { edit->setText(QString::fromUtf8(text)); }
    static std::string cell(const TKorrekturtabelleDlg& d, int row, int col)
    {
        return d.Grid->item(row, col)->text().toStdString();
    }

    std::string separator;
    std::vector<MessageRequest> boxes;
    int answer = IDYES;
    test::TempDir dir;
};

} // namespace

TEST(CorrectionTable, InterpolatesBetweenAndBeyondThePoints)
{
    const TKorrekturwerte defaults;
    EXPECT_EQ(defaults.Points, (Points{{0, 0}, {1, 1}}));
    const TKorrekturwerte three = listOf({{20, 150}, {0, 0}, {10, 100}});
    const TKorrekturwerte step = listOf({{0, 0}, {5, 1}, {5, 3}, {10, 4}});
    struct Case { const TKorrekturwerte* table; Extended x, y; } cases[] = {
        {&defaults, -3, -3}, {&defaults, 0.5L, 0.5L}, {&defaults, 7, 7},
        {&three, 5, 50}, {&three, 15, 125},
        {&three, 30, 200},                  // the line through the last two points
        {&three, -10, -100},                // and through the first two
        {&three, 0, 0}, {&three, 10, 100}, {&three, 20, 150},   // on a point: its output
        // two points of the same input: the first one's output, never a division by zero
        {&step, 5, 1}, {&step, 7.5L, 3.5L}, {&step, 2.5L, 0.5L},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(c.table->Interpolate(c.x)), double(c.y), 1e-12) << double(c.x);

    // the component: "A" from "E" in every step, 0 at the start and after a run
    auto k = MakeObject<TBTKorrekturtabelle>();
    k->Points = three;
    Drive e(*k, 0);
    e = 15;
    k->Calculate();
    EXPECT_EQ(k->Out(0).Value, 125.0L);
    k->SimStop();
    EXPECT_EQ(k->Out(0).Value, 0.0L);
}

TEST(CorrectionTable, PointListOperations)
{
    TKorrekturwerte l = listOf({{3, 30}, {1, 10}, {2, 20}});
    EXPECT_EQ(l.Points, (Points{{1, 10}, {2, 20}, {3, 30}}));
    struct Case { Extended x; int row; } rows[] = {{-5, 0}, {1, 0}, {1.5L, 1}, {3, 2}, {99, 2}};
    for (const Case& c : rows)
        EXPECT_EQ(l.FindRow(c.x), c.row) << double(c.x);
    l.SetPoint(0, 9, 90);          // in place, unsorted
    l.SetPoint(7, 1, 1);           // outside: nothing
    l.DeletePoint(-1);
    EXPECT_EQ(l.Points, (Points{{9, 90}, {2, 20}, {3, 30}}));
    TKorrekturwerte copy;
    copy.CopyFrom(l);              // the copy is sorted
    EXPECT_EQ(copy.Points, (Points{{2, 20}, {3, 30}, {9, 90}}));
    copy.DeletePoint(1);
    EXPECT_EQ(copy.Points, (Points{{2, 20}, {9, 90}}));
    copy.ResetToDefault();
    EXPECT_EQ(copy.Points, (Points{{0, 0}, {1, 1}}));
}

TEST(CorrectionTable, StreamSortsAndCompletesThePoints)
{
    auto k = MakeObject<TBTKorrekturtabelle>();
    // count, then input and output of each point as tagged extended values
    const Bytes one = {5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    const Bytes zero = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes expected = {2, 2};
    for (const Bytes* b : {&zero, &zero, &one, &one})
        expected.insert(expected.end(), b->begin(), b->end());
    EXPECT_EQ(tail(saved(*k), expected.size()), expected);

    // points stored out of order come back sorted
    k->Points.Points = {{20, 150}, {0, 0}, {10, 100}};
    {
        TStream s(saved(*k), true);
        TReader r(s);
        auto back = MakeObject<TBTKorrekturtabelle>();
        back->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(back->Points.Points, (Points{{0, 0}, {10, 100}, {20, 150}}));
    }
    // fewer than two points are completed as a new list would be
    for (auto [stored, read] : {std::pair{Points{}, Points{{0, 0}, {1, 1}}},
                                {Points{{5, 7}}, Points{{1, 1}, {5, 7}}}}) {
        k->Points.Points = stored;
        TStream s(saved(*k), true);
        TReader r(s);
        auto back = MakeObject<TBTKorrekturtabelle>();
        back->LoadFromStream(r, 46);
        EXPECT_EQ(back->Points.Points, read);
    }
    // a count beyond the data is refused, not allocated
    Bytes damaged = saved(*MakeObject<TBTKorrekturtabelle>());
    damaged.resize(damaged.size() - expected.size());
    for (uint8_t b : {4, 0xFF, 0xFF, 0xFF, 0x7F})   // Integer 2147483647
        damaged.push_back(b);
    TStream s(damaged, true);
    TReader r(s);
    auto back = MakeObject<TBTKorrekturtabelle>();
    EXPECT_THROW(back->LoadFromStream(r, 46), StreamError);
}

TEST(CorrectionTable, ImportKeepsOnePointPerInput)
{
    // under the German number conventions the file reads the same
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "de_DE" : "C");
        std::unique_ptr<test::GermanNumbers> de;
        if (german) {
            de = std::make_unique<test::GermanNumbers>();
            ASSERT_TRUE(de->ok()) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
        }
        const TImportResult r = ImportCorrectionFile(kFixture);
        ASSERT_TRUE(r.Ok) << r.Error;
        // the second line of input 10 goes; "20,5" is 20.5; blanks and CR are no part of a number
        EXPECT_EQ(r.Points.Points, (Points{{0, 0.5L}, {10, 12.5L}, {20.5L, 25}, {30, -15}}));
    }

    struct Case { const char* text; Points points; } cases[] = {
        {"", {{0, 0}, {1, 1}}},                     // nothing: the default points
        {"\n\n", {{0, 0}, {1, 1}}},
        {"5;7", {{1, 1}, {5, 7}}},                  // one point: (1, 1) added
        // one point left after the duplicates: (1, 1) is added, even on the same input
        {"1;2\n1;3\n1;4", {{1, 2}, {1, 1}}},
        {"-2,5;1E3\n+4;-0.25", {{-2.5L, 1000}, {4, -0.25L}}},
    };
    for (const Case& c : cases) {
        const TImportResult r = ParseCorrectionImport(c.text);
        ASSERT_TRUE(r.Ok) << c.text;
        EXPECT_EQ(r.Points.Points, c.points) << c.text;
    }
}

TEST(CorrectionTable, ImportRefusesWhatItCannotUse)
{
    std::string tooMany;
    for (int i = 0; i <= kMaxImportPoints; ++i)
        tooMany += std::to_string(i) + ";1\n";
    struct Case { std::string text; const char* message; } cases[] = {
        {"1;2\n3", "Line 2: two values separated by \";\" expected."},
        {"1;2;3", "Line 1: two values separated by \";\" expected."},
        {"1;2\n\nx;4", "Line 3: \"x\" is not a number."},
        {"1;", "Line 1: \"\" is not a number."},
        {"1;2V", "Line 1: \"2V\" is not a number."},
        {"1.000,5;2", "Line 1: \"1.000,5\" is not a number."},
        {"$10;2", "Line 1: \"$10\" is not a number."},
        {"inf;2", "Line 1: \"inf\" is not a number."},
        {tooMany, "The file holds more than 10000 value pairs."},
    };
    SetUiLanguage(1);
    for (const Case& c : cases) {
        const TImportResult r = ParseCorrectionImport(c.text);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, c.message);
    }
    SetUiLanguage(0);
    EXPECT_EQ(ParseCorrectionImport("a;1").Error, "Zeile 1: \"a\" ist keine Zahl.");
    const TImportResult missing = ImportCorrectionFile("/nonexistent/points.txt");
    EXPECT_FALSE(missing.Ok);
    EXPECT_NE(missing.Error.find("/nonexistent/points.txt"), std::string::npos);
}

TEST_F(CorrectionDialog, EnableRulesAndEditing)
{
    TKorrekturtabelleDlg d;
    d.FormShow();
    // the default points: the first row copied into the edits, nothing to
    // add or change, and no deleting below two points
    ASSERT_EQ(d.Grid->rowCount(), 2);
    EXPECT_EQ(cell(d, 1, 0), "1");
    EXPECT_EQ(d.SelectedPoint(), 0);
    EXPECT_EQ(d.E_Edit->text(), "0");
    EXPECT_FALSE(d.AddBtn->isEnabled());
    EXPECT_FALSE(d.ChangeBtn->isEnabled());
    EXPECT_FALSE(d.DeleteBtn->isEnabled());
    EXPECT_FALSE(d.DeleteAllBtn->isEnabled());

    // typing an input selects the row of the first point at or above it
    type(d.E_Edit, "0,5");
    EXPECT_EQ(d.SelectedPoint(), 1);
    EXPECT_EQ(d.A_Edit->text(), "0") << "the typed row is not copied into the edits";
    type(d.A_Edit, "7");
    EXPECT_TRUE(d.AddBtn->isEnabled());
    EXPECT_TRUE(d.ChangeBtn->isEnabled());
    d.AddBtn->click();
    EXPECT_EQ(d.Points.Points, (Points{{0, 0}, {0.5L, 7}, {1, 1}}));
    EXPECT_EQ(d.SelectedPoint(), 1);
    EXPECT_FALSE(d.AddBtn->isEnabled()) << "the input is in the table now";
    EXPECT_FALSE(d.ChangeBtn->isEnabled());
    EXPECT_TRUE(d.DeleteBtn->isEnabled());
    EXPECT_TRUE(d.DeleteAllBtn->isEnabled());

    // same input, other output: change only
    type(d.A_Edit, "8");
    EXPECT_FALSE(d.AddBtn->isEnabled());
    EXPECT_TRUE(d.ChangeBtn->isEnabled());
    d.ChangeBtn->click();
    EXPECT_EQ(d.Points.Points, (Points{{0, 0}, {0.5L, 8}, {1, 1}}));

    // a row the user picks goes into the edits
    d.Grid->setCurrentCell(2, 1);
    EXPECT_EQ(d.E_Edit->text(), "1");
    EXPECT_EQ(d.A_Edit->text(), "1");
    d.DeleteBtn->click();
    EXPECT_EQ(d.Points.Points, (Points{{0, 0}, {0.5L, 8}}));
    EXPECT_FALSE(d.DeleteBtn->isEnabled());
    d.DeleteBtn->click();   // never below two points
    EXPECT_EQ(d.Points.Count(), 2);

    // delete all asks first
    d.Points.AddPoint(3, 3);
    d.RefreshGrid();
    answer = IDNO;
    d.DeleteAllBtn->click();
    EXPECT_EQ(d.Points.Count(), 3);
    answer = IDYES;
    d.DeleteAllBtn->click();
    EXPECT_EQ(d.Points.Points, (Points{{0, 0}, {1, 1}}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Liste mit Korrekturwerten komplett löschen?");
    EXPECT_EQ(boxes[0].buttons, MB_YESNO);
}

// At its opening size the dialog shows the whole note below the grid, in
// every language, with the check box and the buttons below it.
TEST_F(CorrectionDialog, TheNoteShowsWholeAtTheOpeningSize)
{
    for (int language : {LangGerman, LangEnglish, LangFrench}) {
        SCOPED_TRACE(language);
        SetUiLanguage(language);
        TKorrekturtabelleDlg d;
        d.FormShow();
        d.show();
        QCoreApplication::processEvents();
        const QRect note = d.Label3->geometry();
        EXPECT_GE(note.height(), d.Label3->heightForWidth(note.width())) << "every line of the note fits";
        EXPECT_LT(note.bottom(), d.cb_RuntimeEdit->geometry().top());
        EXPECT_LT(note.bottom(), d.OKBtn->geometry().top());
        EXPECT_LE(d.OKBtn->geometry().bottom(), d.height());
        EXPECT_LE(d.cb_RuntimeEdit->geometry().bottom(), d.height());
        EXPECT_TRUE(d.rect().contains(note));
    }
    SetUiLanguage(LangGerman);
}

TEST_F(CorrectionDialog, ImportThroughTheFileDialog)
{
    const std::string bad = dir.write("bad.txt", "0;1\n2;zwei\n");
    std::string pick;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto* files = dynamic_cast<QFileDialog*>(&d);
        EXPECT_NE(files, nullptr);
        if (!files || pick.empty())
            return 2;
        files->selectFile(QString::fromStdString(pick));
        return 1;
    };
    TKorrekturtabelleDlg d;
    d.Points.AddPoint(4, 44);
    d.FormShow();
    const Points before = d.Points.Points;

    d.ImportBtn->click();   // cancelled
    EXPECT_EQ(d.Points.Points, before);
    pick = bad;
    d.ImportBtn->click();   // refused: a message, the table as it was
    EXPECT_EQ(d.Points.Points, before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Zeile 2: \"zwei\" ist keine Zahl.");
    EXPECT_EQ(d.Grid->rowCount(), 3);
    pick = dir.path() + "missing.txt";
    d.ImportFile(pick);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(d.Points.Points, before);

    pick = kFixture;
    d.ImportBtn->click();
    EXPECT_EQ(d.Points.Points, (Points{{0, 0.5L}, {10, 12.5L}, {20.5L, 25}, {30, -15}}));
    ASSERT_EQ(d.Grid->rowCount(), 4);
    EXPECT_EQ(cell(d, 2, 0), "20.5");
    EXPECT_EQ(boxes.size(), 2u);

    // with a decimal comma the grid shows one, and a picked row reads back
    // as the point it shows
    SetDecimalSeparator(",");
    d.RefreshGrid();
    EXPECT_EQ(cell(d, 2, 0), "20,5");
    d.Grid->setCurrentCell(2, 0);
    EXPECT_EQ(d.E_Edit->text(), "20,5");
    EXPECT_FALSE(d.ChangeBtn->isEnabled());
    EXPECT_FALSE(d.AddBtn->isEnabled());
}

TEST_F(CorrectionDialog, ComponentTakesThePointsBackOnOK)
{
    auto k = MakeObject<TBTKorrekturtabelle>();
    k->SetLabel("KT1");
    for (bool running : {false, true}) {
        for (bool ok : {false, true}) {
            SCOPED_TRACE(testing::Message() << (running ? "running" : "design") << (ok ? " OK" : " Cancel"));
            Program().Running = running;
            const Points before = k->Points.Points;
            const bool adjustable = k->RuntimeAdjustable;
            DialogHooks().RunModal = [&](QDialog& dl) {
                auto& d = static_cast<TKorrekturtabelleDlg&>(dl);
                EXPECT_EQ(d.windowTitle(), "KT1");
                EXPECT_EQ(d.Points.Points, before);
                EXPECT_EQ(d.cb_RuntimeEdit->isVisibleTo(&d), !running);
                // a change that breaks the order is sorted when taken back
                d.Grid->setCurrentCell(0, 0);
                type(d.E_Edit, "50");
                type(d.A_Edit, "-5");
                d.ChangeBtn->click();
                d.cb_RuntimeEdit->setChecked(true);
                (ok ? d.OKBtn : d.CancelBtn)->click();
                return d.result();
            };
            EXPECT_EQ(k->EditProperties(), ok ? 1 : 2);
            if (!ok) {
                EXPECT_EQ(k->Points.Points, before);
                EXPECT_EQ(k->RuntimeAdjustable, adjustable);
            } else {
                EXPECT_TRUE(k->RuntimeAdjustable);
                EXPECT_TRUE(std::is_sorted(k->Points.Points.begin(), k->Points.Points.end(),
                                           [](auto& a, auto& b) { return a.Input < b.Input; }));
                EXPECT_EQ(k->Points.Points.back(), (TKorrekturwert{50, -5}));
            }
        }
    }
}
