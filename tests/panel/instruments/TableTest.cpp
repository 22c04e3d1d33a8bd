// The table: rows added on "|Add" edges in a stepped circuit, the reset,
// the channel count, the exported bytes of every format, the hand-over to
// another program through the opener, and the element record.
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "panel/instruments/BT_Tabelle.h"
#include "panel/instruments/FP_TABELLE.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/TableOpener.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QTest>
#include <QFileDialog>
#include "core/ui/ModalRun.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <fstream>
#include <sstream>

using namespace vk;

namespace {

// A source component whose single output holds Value, 5 by default, so setting 0 and then 5 again
// makes one falling edge.
class TTableLevel : public TIOBauteil {
    VK_CLASS(TTableLevel)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "LV";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 5;
};

// A source whose single output, named "$T", carries Text as a text value.
class TTextSource : public TIOBauteil {
    VK_CLASS(TTextSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Out(0).SetName("$T");
        Prefix = "TX";
    }
    void Calculate() override { SetOutputText(0, Text); }
    std::string Text;
};

// Creates a T, moves it to (x, y), adds it to the sheet and returns the object that the sheet now
// holds.
template <class T>
T& tablePlace(TPlatine& sheet, int x, int y)
{
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return static_cast<T&>(sheet.AddObject(std::move(o)));
}

// Reads the whole file in binary mode so that exported CRLF line ends are compared exactly.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A table on a sheet with its element; sources wired to chosen inputs.
struct Table {
    TPlatine sheet;
    // A non-owning pointer, because the sheet owns the component.
    TBTTabelle* c = nullptr;
    std::unique_ptr<TTabelle> e = std::make_unique<TTabelle>();

    explicit Table(int channels = 1)
    {
        auto obj = MakeObject<TBTTabelle>();
        c = obj.get();
        c->MoveBy(2000 - c->X, 2000 - c->Y);
        sheet.AddObject(std::move(obj));
        AttachFrontElement(*c, *e, nullptr);
        c->SetChannels(channels);
    }
    // Unlinks the element first, because members are destroyed in reverse order and e goes before
    // the sheet and its component.
    ~Table() { c->SetFrontElement(nullptr); }
    template <class T>
    T& source(int input)
    {
        const TBauteilPin& in = c->In(input);
        // Places the source 400 units left of the input pin and 40 above it, then wires its output
        // to that pin.
        T& s = tablePlace<T>(sheet, in.X - 400, in.Y - 40);
        sheet.AddWire({s.Out(0).X, s.Out(0).Y}, {in.X, in.Y});
        return s;
    }
    // The sources are calculated after the table within a step, so the table sees each level one
    // step late. The first step makes the output 0; the second step shows the table that 0, a
    // falling edge, while the output returns to 5.
    void fall(TTableLevel& l)
    {
        l.Value = 0;
        sheet.SimStep();
        l.Value = 5;
        sheet.SimStep();
    }
};

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        RegisterCoreClasses();
        RegisterInstrumentClasses();
        Locale().ShortDateFormat = "dd.MM.yyyy";
        Locale().LongTimeFormat = "HH:mm:ss";
        // Fixes the clock so that the stamped time and date columns are predictable.
        clock.SetNow(EncodeDateTime(2026, 12, 11, 10, 15, 30));
        // Records the text of each message box and answers OK, so tests can count and inspect
        // messages without a user.
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    // Resets the process-wide hooks and settings that the tests change, so they do not carry over
    // into later tests.
    void TearDown() override
    {
        SetModalRunner({});
        SetMessageBoxHandler({});
        SetDecimalSeparator("");
        SetTableFileOpener(nullptr);
        TTabelle::HandOverFolder.clear();
    }
    // The export's file dialog answers with this file; empty cancels it.
    static void SaveAs(const std::string& file)
    {
        SetModalRunner([file](QDialog& d) {
            auto* f = qobject_cast<QFileDialog*>(&d);
            // Rejects the dialog when it is not a file dialog or when no file was given.
            if (!f || file.empty())
                return int(QDialog::Rejected);
            f->selectFile(QString::fromStdString(file));
            return int(QDialog::Accepted);
        });
    }
    // Kanal 2 with headers "U" and "I"; one row: "1.50" as text and 0.25 in
    // the default fixed format.
    void fillExample(TTabelle& t)
    {
        t.SetKanal(2);
        t.SetCell(0, 0, "U");
        t.SetCell(1, 0, "I");
        const int row = t.NewRow();
        t.SetCell(0, row, "1.50");
        t.SetCell(1, row, t.Formats[1].FormatValue(0.25));
        // StampRow fills the time and date columns from the fixed clock.
        t.StampRow(row);
    }
    test::TempDir dir;
    FakeClock clock;
    ScopedClock scoped{clock};
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(TableFixture, PinsFollowTheChannelCount)
{
    Table t;
    EXPECT_EQ(t.c->Prefix, "TAB");
    EXPECT_EQ(t.c->FrontElementClass, "TTabelle");
    EXPECT_EQ(t.c->HelpContext, 18060);
    EXPECT_EQ(t.c->GetDefaultName(), "Tabelle");
    EXPECT_FALSE(t.c->WantsTicks);
    // One channel gives three inputs: the channel itself, the |Add edge and /RST.
    ASSERT_EQ(t.c->InputCount, 3);
    EXPECT_EQ(t.c->In(0).Name, "E1");
    EXPECT_EQ(t.c->In(1).Name, "|Add");
    EXPECT_EQ(t.c->In(2).Name, "/RST");
    t.e->SetCell(0, 0, "U");
    t.c->SetChannels(3);
    ASSERT_EQ(t.c->InputCount, 5);
    const char* names[] = {"E1", "E2", "E3", "|Add", "/RST"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.c->In(i).Name, names[i]);
    // The old time and date headers are cleared; new channels start empty.
    EXPECT_EQ(t.e->GetKanal(), 3);
    EXPECT_EQ(t.e->Grid->columnCount(), 5);
    const char* heads[] = {"U", "", "", "Zeit", "Datum"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(t.e->Cell(c, 0), heads[c]) << c;
    // The input count is the channel count plus two: 2 inputs (no channel) are refused, 66 (64
    // channels) are accepted and 67 are refused.
    EXPECT_FALSE(t.c->AcceptsPinCounts(2, 0));
    EXPECT_TRUE(t.c->AcceptsPinCounts(66, 0));
    EXPECT_FALSE(t.c->AcceptsPinCounts(67, 0));
}

TEST_F(TableFixture, FallingEdgesAddRowsAndTheFirstRowIsFilledFirst)
{
    Table t(2);
    TTableLevel& e1 = t.source<TTableLevel>(0);
    TTableLevel& add = t.source<TTableLevel>(2);
    e1.Value = 1.25;
    t.sheet.PrepareSimulation();
    t.sheet.SimStep();
    // Before any edge the table holds the header and one empty data row.
    EXPECT_EQ(t.e->RowCount(), 2);
    EXPECT_EQ(t.e->Cell(0, 1), "");
    t.fall(add);
    EXPECT_EQ(t.e->RowCount(), 2) << "the first edge fills row 1";
    EXPECT_EQ(t.e->Cell(0, 1), t.e->Formats[0].FormatValue(1.25));
    // An open channel reads 0.
    EXPECT_EQ(t.e->Cell(1, 1), t.e->Formats[1].FormatValue(0));
    EXPECT_EQ(t.e->Cell(2, 1), "10:15:30");
    EXPECT_EQ(t.e->Cell(3, 1), "11.12.2026");
    e1.Value = -2;
    clock.SetNow(EncodeDateTime(2026, 12, 12, 8, 0, 5));
    t.fall(add);
    ASSERT_EQ(t.e->RowCount(), 3);
    EXPECT_EQ(t.e->Cell(0, 2), t.e->Formats[0].FormatValue(-2));
    EXPECT_EQ(t.e->Cell(2, 2), "08:00:05");
    EXPECT_EQ(t.e->Cell(3, 2), "12.12.2026");
    // A high level and a rising edge add nothing.
    t.sheet.SimStep();
    add.Value = 0;
    // The 0 set here reaches the table only in the next step, so no row is added yet.
    t.sheet.SimStep();
    EXPECT_EQ(t.e->RowCount(), 3);
    add.Value = 5;
    // This step shows the table the 0 from before; that falling edge adds a row although add is
    // high again.
    t.sheet.SimStep();
    EXPECT_EQ(t.e->RowCount(), 4);

    // A new run starts empty.
    t.c->SimStart();
    EXPECT_EQ(t.e->RowCount(), 2);
    EXPECT_EQ(t.e->Cell(0, 1), "");
}

TEST_F(TableFixture, UnformattedColumnsTakeTheTextAndAnEmptyFirstCellIsOverwritten)
{
    Table t(2);
    TTextSource& text = t.source<TTextSource>(0);
    TTableLevel& e2 = t.source<TTableLevel>(1);
    TTableLevel& add = t.source<TTableLevel>(2);
    // An unformatted column takes the source's text instead of a formatted number; the text is
    // still empty at the first edge.
    t.e->Formats[0].Flags = fmtUnformatted;
    e2.Value = 3;
    t.sheet.PrepareSimulation();
    t.sheet.SimStep();
    t.fall(add);
    ASSERT_EQ(t.e->RowCount(), 2);
    EXPECT_EQ(t.e->Cell(0, 1), "");
    EXPECT_EQ(t.e->Cell(1, 1), t.e->Formats[1].FormatValue(3));
    text.Text = "1.50 V";
    // Row 1's first cell was empty, so this edge writes over row 1 instead of adding a row.
    t.fall(add);
    ASSERT_EQ(t.e->RowCount(), 2) << "a row with an empty first cell is overwritten";
    EXPECT_EQ(t.e->Cell(0, 1), "1.50 V");
    // The prefix and suffix wrap the text of the column.
    t.e->Formats[0].Prefix = "<";
    t.e->Formats[0].Suffix = ">";
    text.Text = "next";
    t.fall(add);
    ASSERT_EQ(t.e->RowCount(), 3);
    EXPECT_EQ(t.e->Cell(0, 2), "<next>");
}

TEST_F(TableFixture, ResetHeldLowClearsEveryStepAndIgnoresEdges)
{
    Table t;
    TTableLevel& add = t.source<TTableLevel>(1);
    TTableLevel& rst = t.source<TTableLevel>(2);
    t.source<TTableLevel>(0).Value = 7;
    t.sheet.PrepareSimulation();
    t.sheet.SimStep();
    t.fall(add);
    t.fall(add);
    ASSERT_EQ(t.e->RowCount(), 3);
    rst.Value = 0;
    t.sheet.SimStep();   // the sources follow the table in the step order
    // The second step is the first in which the table sees the low reset.
    t.sheet.SimStep();
    EXPECT_EQ(t.e->RowCount(), 2);
    EXPECT_EQ(t.e->Cell(0, 1), "");
    t.fall(add);
    EXPECT_EQ(t.e->Cell(0, 1), "") << "no row while the reset is low";
    // A row put in by hand goes at the next step.
    t.e->SetCell(0, t.e->NewRow(), "x");
    t.sheet.SimStep();
    EXPECT_EQ(t.e->Cell(0, 1), "");
    rst.Value = 5;
    t.fall(add);
    // Once the reset is high again, the next falling edge fills row 1 with E1's 7.
    EXPECT_EQ(t.e->Cell(0, 1), t.e->Formats[0].FormatValue(7));
}

TEST_F(TableFixture, TheOldestRowGoesAtTheRowLimit)
{
    TTabelle e;
    e.Grid->setRowCount(kTableRowLimit - 2);   // 29999 rows with the header
    e.SetCell(0, 1, "oldest");
    e.SetCell(0, 2, "second");
    const int row = e.NewRow();
    EXPECT_EQ(e.RowCount(), kTableRowLimit);
    EXPECT_EQ(row, kTableRowLimit - 1);
    // At the limit NewRow drops row 1, the oldest, and returns the same last index.
    const int next = e.NewRow();
    EXPECT_EQ(next, kTableRowLimit - 1);
    EXPECT_EQ(e.RowCount(), kTableRowLimit) << "at most 29999 data rows";
    EXPECT_EQ(e.Cell(0, 1), "second");
}

TEST_F(TableFixture, HotkeysAddResetAndCopy)
{
    Table t;
    t.source<TTableLevel>(0).Value = 2;
    t.sheet.PrepareSimulation();
    t.sheet.SimStep();
    // The element offers seven hotkey actions, the fifth of which is "= XLS".
    ASSERT_EQ(t.e->HotkeyActions->size(), 7u);
    EXPECT_EQ((*t.e->HotkeyActions)[4], "= XLS");
    THotkey& h = *t.e->HotkeyList[0];
    h.Key = 'A';
    h.Action = 1;
    // Action 1 adds a row on each key press: the first press fills row 1 and the second adds row
    // 2, giving 3 rows with the header.
    t.e->HotkeyDown('A', 0);
    t.e->HotkeyUp('A', 0);
    t.e->HotkeyDown('A', 0);
    t.e->HotkeyUp('A', 0);
    EXPECT_EQ(t.e->RowCount(), 3);
    h.Action = 3;
    t.e->HotkeyDown('A', 0);
    t.e->HotkeyUp('A', 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), t.e->ClipboardText());
    h.Action = 2;
    // Action 2 resets on key down already, without a key release.
    t.e->HotkeyDown('A', 0);
    EXPECT_EQ(t.e->RowCount(), 2);
}

TEST_F(TableFixture, ExportBytesOfEveryFormat)
{
    struct Case {
        const char* separator;
        const char* clipboard;
        const char* file;
        const char* webRow;
    };
    // Each case sets the decimal separator and gives the expected clipboard text (tab-separated),
    // file bytes (semicolon-separated) and web page data row. The clipboard and file lines end in
    // CRLF, and only the web row drops the leading space of " 0000,25".
    const Case cases[] = {
        {",", "U\tI\tZeit\tDatum\r\n1,50\t 0000,25\t10:15:30\t11.12.2026\r\n",
         "U;I;Zeit;Datum\r\n1,50; 0000,25;10:15:30;11.12.2026\r\n", "1,50;0000,25;10:15:30;11.12.2026</BR>"},
        {".", "U\tI\tZeit\tDatum\r\n1.50\t 0000.25\t10:15:30\t11.12.2026\r\n",
         "U;I;Zeit;Datum\r\n1.50; 0000.25;10:15:30;11.12.2026\r\n", "1.50;0000.25;10:15:30;11.12.2026</BR>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.separator);
        SetDecimalSeparator(k.separator);
        TTabelle t;
        fillExample(t);
        EXPECT_EQ(t.ClipboardText(), k.clipboard);
        EXPECT_EQ(t.TextFileBytes(), k.file);
        t.WriteTextFile(dir.file("t.txt"));
        EXPECT_EQ(ReadFile(dir.file("t.txt")), k.file);
        TStringList page;
        // The snapshot appends the table at the end of the page as a PRE block, with each row
        // ending in </BR>.
        t.WebPageSnapshot(page);
        ASSERT_GE(page.size(), 5u);
        EXPECT_EQ(page[page.size() - 5], "</BR></BR>");
        EXPECT_EQ(page[page.size() - 4], "<PRE>");
        EXPECT_EQ(page[page.size() - 3], "U;I;Zeit;Datum</BR>");
        EXPECT_EQ(page[page.size() - 2], k.webRow);
        EXPECT_EQ(page.back(), "</PRE>");
    }
    SetDecimalSeparator(",");
    TTabelle t;
    fillExample(t);
    // The HTML document keeps the leading space of " 0000,25" that the web snapshot drops.
    EXPECT_EQ(t.HtmlDocument(),
              "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tabelle</title>\n</head>\n<body>\n"
              "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"font-family: 'Arial'; font-size: 8pt\">\n"
              "<tr><th>U</th><th>I</th><th>Zeit</th><th>Datum</th></tr>\n"
              "<tr><td>1,50</td><td> 0000,25</td><td>10:15:30</td><td>11.12.2026</td></tr>\n"
              "</table>\n</body>\n</html>\n");

    // An empty table: the header and one line of empty fields; the file is
    // in the Windows code page and the header words follow the UI language.
    SetUiLanguage(1);
    TTabelle empty;
    empty.SetCell(0, 0, "\xC3\x9C");   // "Ü"
    // The header words follow UI language 1 ("Time", "Date"). The file turns the two UTF-8 bytes
    // of the header into a single byte, while the clipboard keeps UTF-8. An empty table still gets
    // one line of empty fields.
    EXPECT_EQ(empty.TextFileBytes(), "\xDC;Time;Date\r\n;;\r\n");
    EXPECT_EQ(empty.ClipboardText(), "\xC3\x9C\tTime\tDate\r\n\t\t\r\n");
    SetUiLanguage(0);
}

TEST_F(TableFixture, CellsAreEscapedInEveryHtmlExport)
{
    TTabelle t;
    t.SetCell(0, 0, "a<b");
    t.SetCell(0, t.NewRow(), "<&>");
    TStringList page;
    t.WebPageSnapshot(page);
    // In the snapshot, "<" and "&" in headers and cells become entities, and the empty time and
    // date columns give empty fields.
    EXPECT_EQ(page[page.size() - 3], "a&lt;b;Zeit;Datum</BR>");
    EXPECT_EQ(page[page.size() - 2], "&lt;&amp;&gt;;;</BR>");
    const std::string doc = t.HtmlDocument();
    EXPECT_NE(doc.find("<th>a&lt;b</th>"), std::string::npos);
    EXPECT_NE(doc.find("<td>&lt;&amp;&gt;</td>"), std::string::npos);
    // No raw cell text is left in the document.
    EXPECT_EQ(doc.find("<&>"), std::string::npos);
}

TEST_F(TableFixture, TheOpenerReceivesTheWrittenFile)
{
    std::vector<std::string> opened;
    SetTableFileOpener([&](const std::string& f) {
        opened.push_back(f);
        return true;
    });
    // Hand-over files are written into this folder and named after ElementName with the target's
    // extension.
    TTabelle::HandOverFolder = dir.path();
    SetDecimalSeparator(",");
    TTabelle t;
    t.ElementName = "TAB1";
    fillExample(t);
    struct Case {
        int tag;
        const char* file;
        std::string bytes;
    };
    // Menu tags 3, 4 and 5 hand over as CSV, HTML and text; each file holds the same bytes as the
    // matching export.
    const Case cases[] = {
        {3, "TAB1.csv", t.TextFileBytes()},
        {4, "TAB1.html", t.HtmlDocument()},
        {5, "TAB1.txt", t.ClipboardText()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        opened.clear();
        QApplication::clipboard()->clear();
        t.MenuClick(k.tag);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], dir.file(k.file));
        EXPECT_EQ(ReadFile(opened[0]), k.bytes);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), t.ClipboardText()) << "copied first";
    }
    // The hotkeys hand over when the key is released.
    THotkey& h = *t.HotkeyList[0];
    h.Key = 'X';
    h.Action = 4;
    opened.clear();
    t.HotkeyDown('X', 0);
    EXPECT_TRUE(opened.empty());
    // Action 4 writes and opens TAB1.csv only when the key is released.
    t.HotkeyUp('X', 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dir.file("TAB1.csv"));
    // An opener that fails is reported.
    SetTableFileOpener([](const std::string&) { return false; });
    // The text editor target writes TAB1.txt, and the failing opener leads to one message that
    // names that file.
    t.HandOver(TTableTarget::TextEditor);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("TAB1.txt"), std::string::npos);
    // The menu names the five ways.
    const QList<QAction*> items = t.PopupMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Exportieren");
    EXPECT_EQ(items[1]->text(), "Kopieren");
    ASSERT_TRUE(items[2]->menu());
    EXPECT_EQ(items[2]->menu()->actions().size(), 3);
}

TEST_F(TableFixture, AnUnwritableFolderGivesAMessageAndKeepsTheTable)
{
    // "plain" is a file, so no path under "plain/" can be created.
    dir.write("plain", "not a folder");
    int opened = 0;
    SetTableFileOpener([&](const std::string&) {
        ++opened;
        return true;
    });
    TTabelle t;
    fillExample(t);
    const std::string before = t.ClipboardText();

    SaveAs(dir.file("plain/t.txt"));
    // Menu tag 1 exports through the file dialog; the write fails and one message names the path.
    t.MenuClick(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("plain/t.txt"), std::string::npos) << boxes[0];
    TTabelle::HandOverFolder = dir.file("plain");
    // A hand-over into the same file-as-folder returns an empty path, adds a second message and
    // never calls the opener.
    EXPECT_EQ(t.HandOver(TTableTarget::Spreadsheet), "");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(t.ClipboardText(), before);
    // The failed writes left the blocking file and the table contents untouched.
    EXPECT_EQ(ReadFile(dir.file("plain")), "not a folder");

    // A cancelled dialog writes nothing and says nothing.
    SaveAs("");
    t.MenuClick(1);
    EXPECT_EQ(boxes.size(), 2u);
    // The export replaces an existing file as a whole.
    dir.write("old.txt", "a much longer old content that must not survive");
    SaveAs(dir.file("old.txt"));
    t.MenuClick(1);
    EXPECT_EQ(ReadFile(dir.file("old.txt")), t.TextFileBytes());
}

TEST_F(TableFixture, RecordReadsBackAndOldAndDamagedRecords)
{
    TTabelle e;
    e.SetKanal(3);
    e.SetCell(0, 0, "U");
    e.SetCell(2, 0, "Temp");
    e.Formats[1].Flags = fmtExponent;
    e.Formats[1].Digits = 6;
    e.Grid->setColumnWidth(2, 123);
    e.GridFontColor = 0x0000FF;
    e.TitleColor = 0x00FF00;
    e.WordTemplate = "a.dot";
    e.ExcelTemplate = "b.xlt";
    e.resize(250, 140);
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    const std::vector<uint8_t> bytes = s.bytes();
    {
        TTabelle back;
        TStream in(bytes, false);
        TReader r(in);
        // Read back as version 46, every setting returns, and writing again gives the same bytes.
        back.ReadData(r, 46);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(back.GetKanal(), 3);
        EXPECT_EQ(back.Cell(0, 0), "U");
        EXPECT_EQ(back.Cell(2, 0), "Temp");
        EXPECT_EQ(back.Cell(3, 0), "Zeit");
        EXPECT_EQ(back.Formats[1].Flags, fmtExponent);
        EXPECT_EQ(back.Formats[1].Digits, 6);
        EXPECT_EQ(back.Grid->columnWidth(2), 123);
        EXPECT_EQ(back.GridFontColor, 0x0000FFu);
        EXPECT_EQ(back.TitleColor, 0x00FF00u);
        EXPECT_EQ(back.WordTemplate, "a.dot");
        EXPECT_EQ(back.ExcelTemplate, "b.xlt");
        EXPECT_EQ(back.height(), 140);
        TStream again;
        TWriter w2(again);
        back.WriteData(w2);
        EXPECT_EQ(again.bytes(), bytes);
    }
    // Version 1: always four 5-byte headers, of which the first Kanal count.
    {
        TStream old;
        TWriter ow(old);
        ow.WriteInteger(1);
        ow.WriteBoolean(false);
        WriteRaw16(ow, 120);
        WriteRaw32(ow, 0xFF000008);   // a system colour: not applied
        WriteRaw32(ow, 0x00FFFF);
        WriteRaw16(ow, 2);
        for (const char* h : {"A", "Bb", "Ccc", "Dddd"})
            WriteTextBlock(ow, h, 4);
        old.seek(0);
        TReader r(old);
        TTabelle v1;
        // Read as version 1, the stored channel count of 2 keeps only the first two headers, and
        // the third column gets the time header.
        v1.ReadData(r, 1);
        EXPECT_EQ(old.remaining(), 0u);
        EXPECT_EQ(v1.GetKanal(), 2);
        EXPECT_EQ(v1.Cell(0, 0), "A");
        EXPECT_EQ(v1.Cell(1, 0), "Bb");
        EXPECT_EQ(v1.Cell(2, 0), "Zeit");
        EXPECT_EQ(v1.GridFontColor, 0u);
        EXPECT_EQ(v1.GridColor, 0x00FFFFu);
    }
    // A channel count out of range is damage: the element stays as it was.
    {
        std::vector<uint8_t> bad = bytes;
        TStream base;
        TWriter bw(base);
        e.TFP_Element::WriteData(bw);
        // The channel count sits after the base element record and a further 2 + 4 + 4 bytes; it
        // is overwritten with 99.
        const size_t kanalAt = base.size() + 2 + 4 + 4;
        bad[kanalAt] = 99;
        TTabelle victim;
        victim.SetCell(0, 0, "kept");
        TStream in(bad, false);
        TReader r(in);
        // The throw leaves victim with its earlier channel count and header.
        EXPECT_THROW(victim.ReadData(r, 46), StreamError);
        EXPECT_EQ(victim.GetKanal(), 1);
        EXPECT_EQ(victim.Cell(0, 0), "kept");
        // Records cut short by 1 or 9 bytes also throw and leave the channel count at the default
        // of 1.
        for (size_t cut : {size_t(1), size_t(9)}) {
            std::vector<uint8_t> shortened(bytes.begin(), bytes.end() - long(cut));
            TTabelle v;
            TStream st(shortened, false);
            TReader rr(st);
            EXPECT_THROW(v.ReadData(rr, 46), StreamError) << cut;
            EXPECT_EQ(v.GetKanal(), 1);
        }
    }
}

// Painting hands the element's background to the grid each time; restyling
// the grid then must not ask for the next paint, or a shown table repaints
// without end and slows the whole run.
TEST_F(TableFixture, AShownTableComesToRest)
{
    Table t(2);
    t.e->resize(320, 120);
    t.e->show();
    // Waits until the window is shown, then 50 ms more, so the first paints are done before
    // counting starts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.e.get()));
    QTest::qWait(50);
    struct PaintCount : QObject {
        int paints = 0;
        // Counts paint events and returns false so that each one is still delivered.
        bool eventFilter(QObject*, QEvent* ev) override
        {
            if (ev->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } count;
    t.e->installEventFilter(&count);
    QTest::qWait(300);
    t.e->removeEventFilter(&count);
    // Once repainting has come to rest, 300 ms bring at most two paints.
    EXPECT_LE(count.paints, 2);
}

TEST_F(TableFixture, RendersItsRows)
{
    Table t(2);
    t.e->SetCell(0, 0, "U");
    // Adds three rows with channel 1 values 0, 1.5 and 3 and channel 2 values 0, -1 and -2, each
    // stamped with time and date.
    for (int i = 0; i < 3; ++i) {
        const int row = t.e->NewRow();
        t.e->SetCell(0, row, t.e->Formats[0].FormatValue(i * 1.5));
        t.e->SetCell(1, row, t.e->Formats[1].FormatValue(-i));
        t.e->StampRow(row);
    }
    t.e->resize(320, 120);
    const QImage img = t.e->grab().toImage();
    img.save(QString::fromStdString(std::string(VK_BINARY_DIR) + "/table-element.png"));
    ASSERT_EQ(img.width(), 320);
    // The grid's white cells and its grey header band.
    EXPECT_EQ(img.pixelColor(160, 100), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10, 6), QColor(0xC0, 0xC0, 0xC0));
    // The symbol: a table picture inside the box.
    QImage sym(300, 300, QImage::Format_RGB32);
    sym.fill(Qt::white);
    {
        QPainter p(&sym);
        TCanvas canvas(&p);
        // Moves the component so its centre lands at (150, 150), the middle of the 300×300 image.
        t.c->MoveBy(150 - t.c->CenterX(), 150 - t.c->CenterY());
        t.c->Paint(canvas);
    }
    sym.save(QString::fromStdString(std::string(VK_BINARY_DIR) + "/table-symbol.png"));
    int dark = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            dark += qGray(sym.pixel(x, y)) < 100;
    // More than 200 dark pixels show that the symbol was drawn.
    EXPECT_GT(dark, 200);
}
