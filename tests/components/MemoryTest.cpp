// RAM and ROM: pins, stepping, records, the memory text file and the
// memory editor's model and dialog.
#include "components/HexEditor.h"
#include "components/HexEditorModel.h"
#include "components/Library.h"
#include "components/Memory.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/TempDir.h"

#include "LogicBench.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <fstream>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Rebuilds the byte on the data outputs, with bit i taken from output Di.
int shown(TIOBauteil& c)
{
    int v = 0;
    for (int i = 0; i < 8; ++i)
        if (LogicBench::high(c, "D" + std::to_string(i)))
            v |= 1 << i;
    return v;
}

// Records every message box while alive and answers with `answer`; the destructor removes the
// handler.
struct Messages {
    std::vector<MessageRequest> seen;
    int answer = IDOK;
    Messages()
    {
        SetMessageBoxHandler([this](const MessageRequest& r) {
            seen.push_back(r);
            return answer;
        });
    }
    ~Messages() { SetMessageBoxHandler(nullptr); }
};

} // namespace

// RAM inputs are 8 address lines, 8 data lines and R/W, 17 in all. Outputs are listed D7 first,
// down to D0. A ROM with 10 address lines holds 1024 bytes, and AcceptsPinCounts refuses other
// counts.
TEST(Memory, PinsAndClassValues)
{
    auto ram = MakeObject<TBTRAM>();
    ASSERT_EQ(ram->InputCount, 17);
    EXPECT_EQ(ram->In(7).Name, "A7");
    EXPECT_EQ(ram->In(8).Name, "Di0");
    EXPECT_EQ(ram->In(16).Name, "|R/W");
    ASSERT_EQ(ram->OutputCount, 8);
    EXPECT_EQ(ram->Out(0).Name, "D7");
    EXPECT_EQ(ram->Out(7).Name, "D0");
    EXPECT_EQ(ram->Prefix, "RAM");
    EXPECT_EQ(ram->HelpContext, 18385);
    EXPECT_EQ(ram->Size(), 256);
    auto rom = MakeObject<TBTROM>();
    EXPECT_EQ(rom->InputCount, 10);
    EXPECT_EQ(rom->Size(), 1024);
    EXPECT_EQ(rom->HelpContext, 18390);
    EXPECT_FALSE(rom->AcceptsPinCounts(17, 8));
    EXPECT_FALSE(ram->AcceptsPinCounts(26, 8));
    RegisterComponentClasses();
    EXPECT_NE(CreateObjectByName("TBTROM"), nullptr);

    // The hint matches a fresh RAM's hint and names the size. With LoadAtStart it ends with the
    // file name after the last backslash.
    EXPECT_EQ(ram->GetHintText(), MakeObject<TBTRAM>()->GetHintText());
    EXPECT_NE(ram->GetHintText().find("\r256 Bytes"), std::string::npos);
    ram->LoadAtStart = true;
    ram->FileName = "Data\\bytes.txt";
    EXPECT_EQ(ram->GetHintText().substr(ram->GetHintText().size() - 10), "\rbytes.txt");
}

TEST(Memory, RamWritesOnTheFallOfReadWrite)
{
    auto ram = MakeObject<TBTRAM>();
    LogicBench b;
    b.word(*ram, "A", 8, 0x12);
    b.word(*ram, "Di", 8, 0xA5);
    b.set(*ram, "|R/W", 0);
    ram->SimStart();
    // Low from the start: no fall, nothing written.
    for (int i = 0; i < 3; ++i)
        ram->Calculate();
    EXPECT_EQ(ram->Contents[0x12], 0);
    // R/W high reads address 0x12, which still holds 0.
    b.set(*ram, "|R/W", 1);
    ram->Calculate();
    EXPECT_EQ(shown(*ram), 0);
    b.set(*ram, "|R/W", 0);
    ram->Calculate();
    EXPECT_EQ(ram->Contents[0x12], 0xA5);
    EXPECT_EQ(shown(*ram), 0);   // the outputs keep the byte last shown
    b.word(*ram, "Di", 8, 0x3C);
    ram->Calculate();
    EXPECT_EQ(ram->Contents[0x12], 0xA5);   // once per fall
    b.set(*ram, "|R/W", 1);
    ram->Calculate();
    EXPECT_EQ(shown(*ram), 0xA5);
    // An unconnected address input reads high.
    ram->Contents[0xFF] = 0x81;
    // With every address input disconnected, all 8 bits read high, which selects 0xFF.
    for (int i = 0; i < 8; ++i)
        b.set(*ram, "A" + std::to_string(i), -1);
    ram->Calculate();
    EXPECT_EQ(shown(*ram), 0x81);
}

// The first step after SimStart writes all outputs. After that, an unchanged byte leaves the
// outputs alone, so a value set from outside stays.
TEST(Memory, OutputsWrittenOnlyOnChange)
{
    auto rom = MakeObject<TBTROM>();
    LogicBench b;
    b.word(*rom, "A", 10, 3);
    rom->Contents[3] = 0;
    for (int i = 0; i < 8; ++i)
        rom->Out(i).Value = 1.0L;   // not a level the ROM writes
    rom->SimStart();
    rom->Calculate();
    EXPECT_EQ(rom->Out(0).Value, 0.0L);   // the first step writes even a 0
    rom->Out(0).Value = 1.0L;
    rom->Calculate();
    EXPECT_EQ(rom->Out(0).Value, 1.0L);   // unchanged byte: not written
}

TEST(Memory, Records)
{
    auto ram = MakeObject<TBTRAM>();
    ram->LoadAtStart = true;
    ram->FileName = "mem.txt";
    ram->Contents[0] = 0x11;
    ram->Contents[255] = 0x22;
    ram->Contents[256] = 0x33;   // beyond the memory: not stored
    // The record ends with the Size() bytes of the contents, 256 for this RAM, so Contents[256] is
    // neither saved nor loaded.
    auto bytes = saved(*ram);
    ASSERT_GT(bytes.size(), 256u);
    EXPECT_EQ(bytes[bytes.size() - 256], 0x11);
    EXPECT_EQ(bytes.back(), 0x22);
    {
        TStream s(bytes, false);
        TReader r(s);
        auto back = MakeObject<TBTRAM>();
        back->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_TRUE(back->LoadAtStart);
        EXPECT_EQ(back->FileName, "mem.txt");
        EXPECT_EQ(back->Contents[255], 0x22);
        EXPECT_EQ(back->Contents[256], 0);
    }
    auto rom = MakeObject<TBTROM>();
    // 12 address lines give 4096 bytes, and all of them round-trip.
    rom->SetAddressBits(12);
    rom->Contents[4095] = 0x7E;
    bytes = saved(*rom);
    TStream s(bytes, false);
    TReader r(s);
    auto back = MakeObject<TBTROM>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back->Size(), 4096);
    EXPECT_EQ(back->Contents[4095], 0x7E);
}

TEST(Memory, MemoryTextFile)
{
    uint8_t bytes[4] = {9, 9, 9, 9};
    // Returns the number of bytes read and clears the bytes that were not supplied.
    EXPECT_EQ(ReadMemoryText("12 34 ab\r\n", bytes, 4), 2);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0);   // not supplied: 0
    // pairs do not overlap, do not span lines; reading stops when full
    EXPECT_EQ(ReadMemoryText("1A2\r\nB3C4\r\nFF\r\nEE", bytes, 4), 4);
    EXPECT_EQ(bytes[0], 0x1A);
    EXPECT_EQ(bytes[1], 0xB3);
    EXPECT_EQ(bytes[2], 0xC4);
    EXPECT_EQ(bytes[3], 0xFF);
    const uint8_t out[3] = {0x0F, 0xA0, 0};
    // Each byte is written as two upper-case hex digits followed by CRLF.
    EXPECT_EQ(MemoryText(out, 3), "0F\r\nA0\r\n00\r\n");
    // A line with more pairs than there is room for fills what is left and
    // leaves the bytes after the memory alone.
    uint8_t guarded[3] = {7, 7, 7};
    EXPECT_EQ(ReadMemoryText("00\r\nB3C4\r\n", guarded, 2), 2);
    EXPECT_EQ(guarded[1], 0xB3);
    EXPECT_EQ(guarded[2], 7) << "nothing written past the memory";
    uint8_t one[2] = {7, 7};
    EXPECT_EQ(ReadMemoryText("B3C4", one, 1), 1);
    EXPECT_EQ(one[0], 0xB3);
    EXPECT_EQ(one[1], 7);
    uint8_t kept[2] = {5, 5};
    // A file that cannot be opened returns -1 and still clears the buffer.
    EXPECT_EQ(LoadMemoryFile("/nonexistent/x.txt", kept, 2), -1);
    EXPECT_EQ(kept[0], 0);
}

TEST(Memory, RomReadsItsFileAtTheStart)
{
    TempDir dir;
    const std::string path = dir.path() + "/rom.txt";
    {
        std::ofstream f(path, std::ios::binary);
        // Line i holds C3 for even i and 5A for odd i, so byte 4095 is 5A and address 1 reads 5A.
        for (int i = 0; i < 5000; ++i)   // longer than the memory
            f << (i % 2 ? "5A" : "C3") << "\r\n";
    }
    auto rom = MakeObject<TBTROM>();
    rom->SetAddressBits(12);
    rom->LoadAtStart = true;
    rom->FileName = path;
    rom->Contents[4096] = 0x99;   // beyond the memory: untouched
    rom->SimStart();
    EXPECT_EQ(rom->Contents[0], 0xC3);
    EXPECT_EQ(rom->Contents[4095], 0x5A);
    EXPECT_EQ(rom->Contents[4096], 0x99);
    LogicBench b;
    b.word(*rom, "A", 12, 1);
    rom->Calculate();
    EXPECT_EQ(shown(*rom), 0x5A);
    // A file that cannot be opened leaves the contents cleared.
    rom->FileName = dir.path() + "/missing.txt";
    rom->SimStart();
    EXPECT_EQ(rom->Contents[0], 0);
}

TEST(HexEditorModel, RowsLabelsAndCellsPerView)
{
    // In hex and decimal a row shows 8 bytes, 256/8 = 32 rows; in binary a row is one byte. Row r,
    // column c shows byte (r-1)*8+(c-1), so (2,1) is byte 8, and the column heads read "+(c-1)".
    THexEditorModel m;
    m.Size = 256;
    m.Buffer[8] = 0xAB;
    m.Buffer[9] = 0x05;
    struct Case {
        int view, rows;
        const char *label2, *head3, *cell;
    } cases[] = {
        {THexEditorModel::kHex, 32, "$0008", "+2", "AB"},
        {THexEditorModel::kDec, 32, "8", "+2", "171"},
        {THexEditorModel::kBin, 256, "$0001", "bit 2", "0"},
    };
    for (const auto& c : cases) {
        m.View = c.view;
        EXPECT_EQ(m.RowCount(), c.rows);
        EXPECT_EQ(m.RowLabel(2), c.label2);
        EXPECT_EQ(m.ColumnHead(3), c.head3);
        EXPECT_EQ(m.CellText(2, 1), c.cell);
    }
    // binary: bit j-1 in column j of byte row-1
    m.View = THexEditorModel::kBin;
    // Byte 9 is 0x05, with bits 0 and 2 set, so columns 1 and 3 show 1. Flipping column 2 sets bit
    // 1 (0x07); flipping column 1 then clears bit 0 (0x06).
    EXPECT_EQ(m.CellText(10, 1), "1");
    EXPECT_EQ(m.CellText(10, 3), "1");
    EXPECT_EQ(m.CellText(10, 2), "0");
    m.FlipBit(10, 2);
    EXPECT_EQ(m.Buffer[9], 0x07);
    m.FlipBit(10, 1);
    EXPECT_EQ(m.Buffer[9], 0x06);
    // switching keeps the first byte shown
    m.SetView(THexEditorModel::kHex, 20);   // binary row 20 is byte 19
    EXPECT_EQ(m.FirstByte, 19);
    // Byte 19 lies in hex row 19/8+1 = 3. Switching back from hex row 3 shows that row's first
    // byte, 16.
    EXPECT_EQ(m.RowOfByte(m.FirstByte), 3);
    m.SetView(THexEditorModel::kBin, 3);
    EXPECT_EQ(m.FirstByte, 16);
}

TEST(HexEditorModel, CellChecks)
{
    THexEditorModel m;
    struct Case {
        int view;
        const char* text;
        bool ok;
        const char* normal;
        int value;
    } cases[] = {
        {THexEditorModel::kHex, "f", true, "0F", 15}, {THexEditorModel::kHex, "", true, "00", 0},
        {THexEditorModel::kHex, "a0", true, "A0", 160}, {THexEditorModel::kHex, "100", false, "", 0},
        {THexEditorModel::kHex, "G1", false, "", 0},    {THexEditorModel::kDec, "100", true, "100", 100},
        {THexEditorModel::kDec, "256", false, "", 0},   {THexEditorModel::kDec, "", true, "0", 0},
        {THexEditorModel::kDec, "-1", false, "", 0},    {THexEditorModel::kDec, "007", true, "7", 7},
        {THexEditorModel::kBin, "", true, "0", 0},      {THexEditorModel::kBin, "1", true, "1", 1},
        {THexEditorModel::kBin, "2", false, "", 0},
    };
    for (const auto& c : cases) {
        m.View = c.view;
        std::string normal;
        int value = -1;
        EXPECT_EQ(m.CheckCell(c.text, normal, value), c.ok) << c.view << " " << c.text;
        if (c.ok) {
            EXPECT_EQ(normal, c.normal) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    m.View = THexEditorModel::kDec;
    std::string normal;
    // In decimal, row 2, column 3 is byte (2-1)*8+(3-1) = 10. A refused value leaves the byte
    // unchanged.
    EXPECT_TRUE(m.StoreCell(2, 3, "200", normal));
    EXPECT_EQ(m.Buffer[10], 200);
    EXPECT_FALSE(m.StoreCell(2, 3, "300", normal));
    EXPECT_EQ(m.Buffer[10], 200);
    // The argument selects the language of the text, the same for each view.
    EXPECT_EQ(m.InvalidCellText(0), "Kein gültiger Dezimalwert");
    m.View = THexEditorModel::kHex;
    EXPECT_EQ(m.InvalidCellText(1), "Invalid HEX value");
    m.View = THexEditorModel::kBin;
    EXPECT_EQ(m.InvalidCellText(2), "Valeur binaire incorrecte");
    EXPECT_EQ(THexEditorModel::InvalidCellCaption(1), "Invalid entry");
}

TEST(HexEditorModel, FillSizeAndFiles)
{
    THexEditorModel m;
    m.Size = 1024;
    m.Buffer[600] = 0x42;
    // Size index 0 is 256 bytes and index 2 is 1024. Fill covers only Size bytes, and a size
    // change keeps the bytes beyond the old size.
    m.SetSizeIndex(0);
    EXPECT_EQ(m.Size, 256);
    m.Fill(0xEE);
    EXPECT_EQ(m.Buffer[255], 0xEE);
    EXPECT_EQ(m.Buffer[256], 0);
    m.SetSizeIndex(2);
    EXPECT_EQ(m.Size, 1024);
    EXPECT_EQ(m.SizeIndex(), 2);
    EXPECT_EQ(m.Buffer[600], 0x42);   // kept through the size change
    // LoadText clears what the text does not supply, so byte 600 becomes 0. SaveText writes 4
    // characters per byte: two digits and CRLF.
    EXPECT_EQ(m.LoadText("01\r\n02\r\n"), 2);
    EXPECT_EQ(m.Buffer[1], 2);
    EXPECT_EQ(m.Buffer[600], 0);
    EXPECT_EQ(m.SaveText().size(), 1024u * 4);
    EXPECT_EQ(THexEditorModel::BytesReadText(2, 0), "Es wurden 2 Bytes eingelesen.");
    EXPECT_EQ(THexEditorModel::BytesReadText(2, 1), "2 bytes imported.");
    EXPECT_EQ(THexEditorModel::BytesReadText(2, 2), "2 octets importés.");
}

// At its opening size the editor shows all eight columns of every view,
// each wide enough for its head and its cells.
TEST(HexEditor, AllEightColumnsShowAtTheOpeningSize)
{
    THexEditor dlg;
    dlg.Model.Buffer[0] = 255;
    dlg.show();
    QCoreApplication::processEvents();
    for (QRadioButton* view : {dlg.RB_Hex, dlg.RB_Dez, dlg.RB_Bin}) {
        SCOPED_TRACE(view->text().toStdString());
        view->setChecked(true);
        QCoreApplication::processEvents();
        ASSERT_EQ(dlg.HexGrid->columnCount(), 8);
        const QTableWidget& grid = *dlg.HexGrid;
        // The right edge of the last column must fit in the viewport, so no horizontal scrolling
        // is needed.
        EXPECT_LE(grid.columnViewportPosition(7) + grid.columnWidth(7), grid.viewport()->width())
            << "the last column lies inside the grid";
        const QFontMetrics heads(grid.horizontalHeader()->font());
        const QFontMetrics cells(grid.font());
        for (int c = 0; c < 8; ++c) {
            EXPECT_GE(grid.columnWidth(c), heads.horizontalAdvance(grid.horizontalHeaderItem(c)->text())) << c;
            EXPECT_GE(grid.columnWidth(c), cells.horizontalAdvance(grid.item(0, c)->text())) << c;
        }
    }
}

TEST(HexEditor, DialogEditsTheMemory)
{
    Messages messages;
    TempDir dir;
    const std::string path = dir.path() + "/m.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f << "7F\r\n80\r\n";
    }
    for (bool ok : {true, false}) {
        auto ram = MakeObject<TBTRAM>();
        ram->Contents[0] = 1;
        messages.seen.clear();
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<THexEditor&>(d);
            EXPECT_EQ(dlg.HelpContext, 18385);
            EXPECT_EQ(dlg.cb_Groesse->currentIndex(), 0);
            EXPECT_EQ(dlg.HexGrid->rowCount(), 32);
            EXPECT_EQ(dlg.HexGrid->item(0, 0)->text(), "01");
            // an invalid cell is reported and stays
            dlg.HexGrid->setCurrentCell(0, 1);
            dlg.HexGrid->item(0, 1)->setText("xyz");
            dlg.HexGrid->setCurrentCell(3, 3);
            EXPECT_EQ(dlg.HexGrid->currentRow(), 0);
            EXPECT_EQ(dlg.HexGrid->currentColumn(), 1);
            dlg.HexGrid->item(0, 1)->setText("c");
            dlg.HexGrid->setCurrentCell(3, 3);
            EXPECT_EQ(dlg.HexGrid->item(0, 1)->text(), "0C");
            EXPECT_EQ(dlg.LoadFile(path), 2);
            EXPECT_EQ(dlg.HexGrid->item(0, 0)->text(), "7F");
            dlg.RB_Bin->setChecked(true);
            EXPECT_EQ(dlg.HexGrid->rowCount(), 256);
            // In binary, widget row 1, column 0 is bit 0 of byte 1, so the double-click turns 0x80
            // into 0x81.
            emit dlg.HexGrid->cellDoubleClicked(1, 0);   // 0x80 -> 0x81
            // Size index 1 is 512 bytes, which needs 9 address lines, 18 inputs in all.
            dlg.cb_Groesse->setCurrentIndex(1);
            dlg.CB_AutoLoad->setChecked(true);
            dlg.E_Datei->setText("m.txt");
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result() == QDialog::Accepted ? 1 : 2;
        };
        EXPECT_EQ(ram->EditProperties(), ok ? 1 : 2);
        ASSERT_GE(messages.seen.size(), 2u);
        EXPECT_EQ(messages.seen[0].text, "Kein gültiger HEX-Wert");
        EXPECT_EQ(messages.seen[0].caption, "Fehleingabe");
        EXPECT_EQ(messages.seen[1].text, "Es wurden 2 Bytes eingelesen.");
        EXPECT_EQ(messages.seen[1].caption, "Velmarok");
        // OK applies the size, the contents, the load-at-start file and the view. Cancel leaves
        // the RAM as it was, though both messages were shown during editing.
        EXPECT_EQ(ram->Size(), ok ? 512 : 256);
        EXPECT_EQ(ram->InputCount, ok ? 18 : 17);
        EXPECT_EQ(ram->Contents[0], ok ? 0x7F : 1);
        EXPECT_EQ(ram->Contents[1], ok ? 0x81 : 0);
        EXPECT_EQ(ram->LoadAtStart, ok);
        EXPECT_EQ(ram->View, ok ? 1 : 0);
    }
    DialogHooks() = TDialogHooks{};
}
