// The component palette: library files, layout, hit regions, the pick stream
// and the paste of a picked part onto a sheet.
#include "core/ui/Bibo.h"

#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/ports/PortsRegister.h"
#include "support/TempDir.h"
#include "comm/CommRegister.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BT_Textlabel.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/ModalRun.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <fstream>

using namespace vk;

namespace {

// A part whose default name runs over two lines.
class TTwoLinePart : public TIOBauteil {
    VK_CLASS(TTwoLinePart)
public:
    // One input and a help context; its default name holds a carriage return, which PartCaptions
    // checks is turned into a space.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        Prefix = "TL";
        HelpContext = 4711;
    }
    std::string GetDefaultName() const override { return "Two\rLines"; }
};

// Writes a library file of the given objects as they are.
std::string WriteLibrary(const test::TempDir& dir, const std::string& name,
                         const std::vector<TBauteil*>& parts)
{
    TStream s(true);
    TWriter w(s);
    WriteProjectHeader(w);
    w.WriteInteger(int32_t(parts.size()));
    for (TBauteil* p : parts) {
        w.WriteString(p->ClassName());
        p->SaveToStream(w);
    }
    const std::string path = dir.file(name);
    s.saveToFile(path);
    return path;
}

// A hardware part that counts the openings of its vendor information.
class TVendorCountingHardware : public TBTHardware {
    // ShowVendorLinks only counts calls, so the press tests can see whether the info box reached
    // it; Shown is static and each case resets it.
    VK_CLASS(TVendorCountingHardware)
public:
    void ShowVendorLinks() override { ++Shown; }
    static inline int Shown = 0;
};

// Makes a hardware part of type T and gives it an interface created by class name; whether the
// palette treats it as legacy follows from that interface class.
template <class T = TBTHardware>
std::unique_ptr<TBTHardware> HardwarePart(const std::string& interfaceClass)
{
    auto h = MakeObject<T>();
    h->SetInterface(CreateInterface(interfaceClass));
    return h;
}

// Class names of the palette's parts in palette order, which can differ from file order.
std::vector<std::string> ClassNames(const TBibo& b)
{
    std::vector<std::string> v;
    for (const auto& p : b.Parts)
        v.emplace_back(p->ClassName());
    return v;
}

class BiboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterComponentClasses();
        RegisterHardwareClasses();
        RegisterPortInterfaceClasses();
        RegisterCommInterfaceClasses();
        RegisterClass<TTwoLinePart>();
        RegisterClass<TVendorCountingHardware>();
        // Later checks expect the library-read mode to be off, so each test starts with it off.
        Program().LibraryLoadMode = false;
        bibo.resize(160, 100);   // 508 palette units wide
        // Help requests are recorded instead of shown, so tests can compare the help context.
        DialogHooks().ShowHelpContext = [this](int c) { helpShown.push_back(c); };
    }
    void TearDown() override
    {
        // Restores every hook and global the tests change, so one test's callback, modal runner or
        // program folder does not reach the next.
        DialogHooks().ShowHelpContext = nullptr;
        Program().LibraryLoadMode = false;
        SetModalRunner({});
        SetProgramFolder("");
    }

    std::string StandardLibrary()
    {
        // Each call writes a fresh copy of the standard library into the test's temp folder.
        const std::string path = dir.file("standard.bib");
        WriteStandardLibrary(path);
        return path;
    }

    test::TempDir dir;
    TBibo bibo;
    std::vector<int> helpShown;
};

} // namespace

TEST_F(BiboTest, ReadsTheStandardLibraryInFileOrder)
{
    bibo.LoadLibrary(StandardLibrary());
    EXPECT_EQ(ClassNames(bibo),
              (std::vector<std::string>{"TBTInverter", "TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor",
                                        "TBTJump", "TText", "TBTPin"}));
    // The file version is taken from the library's header.
    EXPECT_EQ(bibo.FileVersion, 46);
    EXPECT_EQ(bibo.PartBottoms.size(), bibo.Parts.size());
    EXPECT_FALSE(Program().LibraryLoadMode);
    // Parts held by the palette belong to no sheet.
    for (const auto& p : bibo.Parts)
        EXPECT_EQ(p->Sheet, nullptr);
}

TEST_F(BiboTest, LabelsAreNotReadFromALibrary)
{
    auto gate = CreateObjectByName("TBTAnd");
    auto& c = static_cast<TIOBauteil&>(*gate);
    c.SetLabel("Stored label");
    bool modeDuringRead = false;
    // Replaces the header read: it records whether library-read mode is on at that moment,
    // consumes the kHeaderSize header bytes itself and takes the file version from byte 3.
    bibo.OnReadHeader = [&](TStream&, TReader& r) {
        modeDuringRead = Program().LibraryLoadMode;
        uint8_t header[kHeaderSize];
        r.Read(header, sizeof header);
        bibo.FileVersion = header[3];
    };
    bibo.LoadLibrary(WriteLibrary(dir, "label.bib", {gate.get()}));
    ASSERT_EQ(bibo.Parts.size(), 1u);
    EXPECT_TRUE(modeDuringRead);
    // The label set before saving is not taken over by the palette's part.
    EXPECT_NE(static_cast<TIOBauteil&>(*bibo.Parts[0]).Label, "Stored label");
    // The mode is switched off again once reading is done.
    EXPECT_FALSE(Program().LibraryLoadMode);
}

TEST_F(BiboTest, PictureAndTextLayout)
{
    bibo.LoadLibrary(StandardLibrary());
    ASSERT_EQ(bibo.WidthUnits, 508);

    // Picture mode: 20 on top, each entry its symbol's height + 75, then 45 apart.
    int32_t y = 20;
    std::vector<int32_t> picture;
    for (size_t i = 0; i < bibo.Parts.size(); ++i) {
        TBauteil& p = *bibo.Parts[i];
        const TRect b = p.GetBounds();
        EXPECT_EQ(p.Y, y) << i;
        auto* c = dynamic_cast<TIOBauteil*>(&p);
        const int32_t extra = c && c->InputCount > 0 && c->OutputCount > 0 ? 30 : 0;
        // Centres the symbol on 254, half the 508-unit width, then adds 20, and 30 more for parts
        // with both inputs and outputs; a 100-wide gate with both sits at 254 - 50 + 20 + 30 =
        // 254.
        EXPECT_EQ(p.X, 254 - (b.right - b.left) / 2 + 20 + extra) << i;
        // Example: a first part 60 high has its bottom at 20 + 60 + 75 = 155 and the next part's
        // top at 200.
        y += b.bottom - b.top + 75;
        EXPECT_EQ(bibo.PartBottoms[i], y) << i;
        picture.push_back(y);
        y += 45;
        // Every input of a palette part is marked as connected.
        if (c)
            for (auto& pin : c->Inputs)
                EXPECT_TRUE(pin->Connected);
    }
    // The widget's height matches the layout's final y in pixels.
    EXPECT_EQ(bibo.height(), bibo.UnitsToPixels(bibo.LayoutY));

    // Text mode: 99 units per part; switching back restores the symbols
    // without reading the file again.
    std::remove(bibo.LibraryFile.c_str());
    bibo.TextMode = true;
    bibo.ArrangeParts();
    for (size_t i = 0; i < bibo.Parts.size(); ++i)
        EXPECT_EQ(bibo.PartBottoms[i], int32_t(99 * (i + 1)));
    bibo.TextMode = false;
    bibo.ArrangeParts();
    EXPECT_EQ(bibo.PartBottoms, picture);
    // All nine parts are still there after both switches.
    EXPECT_EQ(bibo.Parts.size(), 9u);
}

TEST_F(BiboTest, ShortListFillsTheScrollBox)
{
    QScrollArea area;
    area.resize(200, 600);
    // The scroll area takes ownership of the palette through setWidget, so it is not deleted here.
    auto* b = new TBibo;
    b->resize(160, 10);
    area.setWidget(b);
    area.show();
    // An empty library file leaves the palette with no parts, yet its height still grows to at
    // least the viewport's.
    b->LoadLibrary(dir.write("one.bib", ""));
    EXPECT_GE(b->height(), area.viewport()->height());
}

TEST_F(BiboTest, LegacyHardwarePartsGoLastInReverseOrder)
{
    // File order is legacy LPT, gate, legacy Modbus, current; the palette puts the gate and
    // current hardware first, then the legacy parts in reverse file order.
    auto lpt = HardwarePart("TLPTInterface");        // legacy
    auto gate = CreateObjectByName("TBTAnd");
    auto modbus = HardwarePart("TModbus_ReadCoils");  // legacy
    auto plain = HardwarePart("TIOInterface");        // current
    bibo.LoadLibrary(WriteLibrary(dir, "hw.bib", {lpt.get(), gate.get(), modbus.get(), plain.get()}));
    ASSERT_EQ(bibo.Parts.size(), 4u);
    auto itf = [&](size_t i) {
        return static_cast<TBTHardware&>(*bibo.Parts[i]).Interface->ClassName();
    };
    EXPECT_EQ(bibo.Parts[0]->ClassName(), "TBTAnd");
    EXPECT_EQ(itf(1), "TIOInterface");
    EXPECT_EQ(itf(2), "TModbus_ReadCoils");
    EXPECT_EQ(itf(3), "TLPTInterface");
    // The bottoms follow the new order.
    EXPECT_LT(bibo.PartBottoms[0], bibo.PartBottoms[1]);
    // Each entry covers the y values below its bottom; the bottom itself already belongs to the
    // next entry.
    EXPECT_EQ(bibo.PartIndexAt(bibo.PartBottoms[0] - 1), 0);
    EXPECT_EQ(bibo.PartIndexAt(bibo.PartBottoms[0]), 1);
}

TEST_F(BiboTest, EmptyAndDamagedLibraries)
{
    // 0 or 1 byte: an empty palette.
    for (const char* bytes : {"", "\x02"}) {
        // Such short files load without throwing.
        bibo.LoadLibrary(dir.write("small.bib", bytes));
        EXPECT_TRUE(bibo.Parts.empty());
    }
    // A missing file throws a runtime_error and leaves the palette empty.
    EXPECT_THROW(bibo.LoadLibrary(dir.file("missing.bib")), std::runtime_error);
    EXPECT_TRUE(bibo.Parts.empty());

    // Cut inside the second part: the whole first part stays, the error
    // reaches the caller and the library-read mode is off again.
    TStream full = TStream::fromFile(StandardLibrary());
    auto gates = CreateObjectByName("TBTInverter");
    TStream two;
    {
        TWriter w(two);
        WriteProjectHeader(w);
        w.WriteInteger(2);
        w.WriteString("TBTInverter");
        gates->SaveToStream(w);
    }
    // Header, count and the first part, then the second's class name and a few bytes.
    const size_t cut = two.size() + 12;
    // The cut must fall within the standard file for the prefix to be a real truncation.
    ASSERT_LT(cut, full.size());
    std::string bytes(full.bytes().begin(), full.bytes().begin() + long(cut));
    // The truncated read ends with a StreamError, not a runtime_error.
    EXPECT_THROW(bibo.LoadLibrary(dir.write("cut.bib", bytes)), StreamError);
    EXPECT_FALSE(Program().LibraryLoadMode);
    EXPECT_EQ(ClassNames(bibo), (std::vector<std::string>{"TBTInverter"}));

    // An unknown class stops the read with the registry's message.
    TStream s(true);
    {
        // A library naming one unregistered class, followed by a zero.
        TWriter w(s);
        WriteProjectHeader(w);
        w.WriteInteger(1);
        w.WriteString("TNoSuchPart");
        w.WriteInteger(0);
    }
    const std::string path = dir.file("unknown.bib");
    s.saveToFile(path);
    try {
        bibo.LoadLibrary(path);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        // The error text has to name the unknown class.
        EXPECT_NE(std::string(e.what()).find("TNoSuchPart"), std::string::npos);
    }
    EXPECT_FALSE(Program().LibraryLoadMode);

    // A count larger than the file can hold.
    TStream big(true);
    {
        // A header and a count of 100000 with no part records after it.
        TWriter w(big);
        WriteProjectHeader(w);
        w.WriteInteger(100000);
    }
    big.saveToFile(path);
    // Running out of bytes before the count is reached raises StreamError and still resets the
    // read mode.
    EXPECT_THROW(bibo.LoadLibrary(path), StreamError);
    EXPECT_FALSE(Program().LibraryLoadMode);
}

TEST_F(BiboTest, PickStreamBytes)
{
    bibo.LoadLibrary(StandardLibrary());
    // Index 1 is the AND gate in the standard library's order.
    TBauteil& gate = *bibo.Parts[1];   // TBTAnd
    const int32_t x = gate.X, y = gate.Y;
    // The gate must sit away from 0 so the zero X and Y in the stream show that the writer moves
    // it there.
    ASSERT_NE(x, 0);
    TStream s;
    TBibo::WritePickStream(gate, s);
    const auto& b = s.bytes();
    const std::vector<uint8_t> head{0x02, 0x01,                           // integer 1
                                    0x06, 0x06, 'T', 'B', 'T', 'A', 'n', 'd', // class name
                                    0x02, 0x00,                           // reserved
                                    0x02, 0x00, 0x02, 0x00};              // X = Y = 0
    ASSERT_GT(b.size(), head.size() + 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + long(head.size())), head);
    EXPECT_EQ(b.back(), 0x08);   // no panel element
    // The stream is rewound after writing, ready to be read from its start.
    EXPECT_EQ(s.position(), 0u);
    // The palette part keeps its own position after the write.
    EXPECT_EQ(gate.X, x);
    EXPECT_EQ(gate.Y, y);

    // The data between is the part's own record at 0,0.
    TStream own;
    TWriter w(own);
    // The part is saved at 0,0 and then put back, to build the record the pick stream should hold.
    gate.X = gate.Y = 0;
    gate.SaveToStream(w);
    gate.X = x;
    gate.Y = y;
    // Skipping the 2 bytes of the integer and the 8 of the class name shows that the reserved word
    // and the zero X and Y belong to the part's own record.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 10, b.end() - 1), own.bytes());
}

namespace {

// One press on the palette and what it should lead to: a pick, a help request, or the vendor
// information.
struct PressCase {
    const char* what;
    size_t part;             // index in the library below
    int dx, dyFromBottom;    // palette point: x, and y measured up from the part's bottom
    Qt::MouseButton button;
    bool picked;
    bool help;
    bool vendor;
};

} // namespace

TEST_F(BiboTest, PressRegions)
{
    auto gate = CreateObjectByName("TBTAnd");
    auto hw = HardwarePart<TVendorCountingHardware>("TIOInterface");
    auto legacy = HardwarePart<TVendorCountingHardware>("TLPTInterface");
    const std::string path = WriteLibrary(dir, "press.bib", {gate.get(), hw.get(), legacy.get()});

    // The parts are the gate, current hardware and legacy hardware. A gate's help box lies at 10,
    // 10 up from its bottom; the info box at x 10, 60 up; for hardware, x 44 at 1 up is still in
    // the help box while x 45 at 10 up lies beside both boxes.
    const PressCase cases[] = {
        {"left on the symbol picks", 0, 300, 200, Qt::LeftButton, true, false, false},
        {"right on the symbol does nothing", 0, 300, 200, Qt::RightButton, false, false, false},
        {"right in the help box does nothing", 0, 10, 10, Qt::RightButton, false, false, false},
        {"help box of a gate", 0, 10, 10, Qt::LeftButton, false, true, false},
        {"info area of a gate picks", 0, 10, 60, Qt::LeftButton, true, false, false},
        {"help box of hardware", 1, 44, 1, Qt::LeftButton, false, true, false},
        {"info box of hardware", 1, 10, 60, Qt::LeftButton, false, false, true},
        {"info box of legacy hardware", 2, 10, 60, Qt::LeftButton, false, false, false},
        {"beside the boxes picks", 1, 45, 10, Qt::LeftButton, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The library is read again for every case, so nothing a previous press left behind
        // carries over.
        bibo.LoadLibrary(path);
        ASSERT_EQ(bibo.Parts.size(), 3u);
        int picks = 0;
        TVendorCountingHardware::Shown = 0;
        helpShown.clear();
        bool streamDuringCall = false;
        bibo.OnPartPicked = [&](TBibo& b) {
            ++picks;
            // The drag stream must exist and hold data while the pick callback runs; afterwards it
            // is cleared.
            streamDuringCall = b.DragStream && b.DragStream->size() > 3;
        };
        bibo.OnMacroPicked = [&](TBibo&) { ADD_FAILURE() << "macro callback"; };
        const int32_t bottom = bibo.PartBottoms[c.part];
        bibo.PressAt(TPoint{c.dx, bottom - c.dyFromBottom}, c.button);
        EXPECT_EQ(picks, c.picked ? 1 : 0);
        EXPECT_EQ(streamDuringCall, c.picked);
        EXPECT_EQ(bibo.DragStream, nullptr);
        EXPECT_EQ(TVendorCountingHardware::Shown, c.vendor ? 1 : 0);
        // Help is asked for with the pressed part's own help context.
        if (c.help)
            EXPECT_EQ(helpShown, std::vector<int>{bibo.Parts[c.part]->HelpContext});
        else
            EXPECT_TRUE(helpShown.empty());
    }
    // Below the last part: nothing.
    int picks = 0;
    bibo.OnPartPicked = [&](TBibo&) { ++picks; };
    // A press 5 units below the last bottom hits no entry.
    bibo.PressAt(TPoint{300, bibo.PartBottoms.back() + 5}, Qt::LeftButton);
    EXPECT_EQ(picks, 0);
}

TEST_F(BiboTest, MouseDownMapsPixelsToPaletteUnits)
{
    bibo.LoadLibrary(StandardLibrary());
    size_t picked = 99;
    // Reads the leading integer and then the class name from the drag stream, and looks that name
    // up among the palette's parts.
    bibo.OnPartPicked = [&](TBibo& b) {
        TReader r(*b.DragStream);
        r.ReadInteger();
        const std::string name = r.ReadString();
        for (size_t i = 0; i < b.Parts.size(); ++i)
            if (b.Parts[i]->ClassName() == name)
                picked = i;
    };
    // The middle of the third entry, in pixels.
    const int32_t mid = (bibo.PartBottoms[1] + bibo.PartBottoms[2]) / 2;
    // The event carries pixels: x 80 is the middle of the 160-pixel width, and the y is converted
    // from units, so the palette must convert it back.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(80, bibo.UnitsToPixels(mid)), QPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bibo, &press);
    EXPECT_EQ(picked, 2u);
}

TEST_F(BiboTest, InfoBoxOfAHardwarePartOpensItsVendorLinks)
{
    // The link settings are read from Settings/HardwareLinks.ini under the program folder, here
    // the temp folder.
    SetProgramFolder(dir.path());
    dir.write("Settings/HardwareLinks.ini", "[TIOInterface]\r\nLink1=https://example.invalid/io\r\n");
    auto hw = HardwarePart("TIOInterface");
    bibo.LoadLibrary(WriteLibrary(dir, "hw.bib", {hw.get()}));
    std::string seen, shownLink;
    // Runs in place of the dialog's own loop: records its object name, reads the shown Link1,
    // types a new Link2 and accepts.
    SetModalRunner([&](QDialog& d) {
        seen = d.objectName().toStdString();
        shownLink = d.findChild<QLineEdit*>("Link1")->text().toStdString();
        d.findChild<QLineEdit*>("Link2")->setText("https://example.invalid/sheet");
        return int(QDialog::Accepted);
    });
    int picks = 0;
    bibo.OnPartPicked = [&](TBibo&) { ++picks; };
    // The info box lies 10 units in and 60 up from the entry's bottom, turned into pixels for the
    // event.
    const QPoint infoBox(bibo.UnitsToPixels(10), bibo.UnitsToPixels(bibo.PartBottoms[0] - 60));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(infoBox), bibo.mapToGlobal(QPointF(infoBox)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bibo, &press);
    EXPECT_EQ(seen, "HerstellerDlg");
    EXPECT_EQ(shownLink, "https://example.invalid/io");
    // Opening the vendor dialog is not a pick.
    EXPECT_EQ(picks, 0);
    // Accepting the dialog writes the edited Link2 back into the settings file.
    EXPECT_EQ(TIniFile(dir.file("Settings/HardwareLinks.ini")).ReadString("TIOInterface", "Link2", ""),
              "https://example.invalid/sheet");
}

TEST_F(BiboTest, APickHoldsTheMouseUntilRelease)
{
    bibo.LoadLibrary(StandardLibrary());
    std::vector<std::string> events;
    bibo.OnPartPicked = [&](TBibo&) { events.push_back("pick"); };
    bibo.OnDragMove = [&](TBibo&, QPoint g) { events.push_back("move " + std::to_string(g.x())); };
    bibo.OnDragEnd = [&](TBibo&, QPoint g) { events.push_back("end " + std::to_string(g.x())); };
    // Sends one mouse event whose global position is 1000 pixels right of the local one, so the
    // callbacks' x values show they get global coordinates; a release holds no buttons and a move
    // reports none pressed.
    auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButton button) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(x, y), QPointF(x + 1000, y), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(&bibo, &e);
    };
    // 100 units above the first bottom is on the gate's symbol; 10 above is in its help box.
    const int onGate = bibo.UnitsToPixels(bibo.PartBottoms[0] - 100);
    const int helpBox = bibo.UnitsToPixels(bibo.PartBottoms[0] - 10);

    send(QEvent::MouseButtonPress, 80, onGate, Qt::LeftButton);
    send(QEvent::MouseMove, 200, onGate, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 300, onGate, Qt::LeftButton);
    // Moves after the release no longer reach the drag callbacks.
    send(QEvent::MouseMove, 90, onGate, Qt::NoButton);   // after the release: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"pick", "move 1200", "end 1300"}));

    // A press that picks nothing, or with the right button, holds nothing.
    events.clear();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        // A left press in the help box and a right press on the symbol both pick nothing, so the
        // following move and release report nothing.
        send(QEvent::MouseButtonPress, 5, b == Qt::LeftButton ? helpBox : onGate, b);
        send(QEvent::MouseMove, 200, onGate, b);
        send(QEvent::MouseButtonRelease, 300, onGate, b);
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(BiboTest, MacroPartsAreRememberedAndForgotten)
{
    auto gate = CreateObjectByName("TBTAnd");
    auto macro = CreateObjectByName("TMakro");
    bibo.LoadLibrary(WriteLibrary(dir, "macro.bib", {gate.get(), macro.get()}));
    ASSERT_EQ(bibo.Parts.size(), 2u);
    auto* m = dynamic_cast<TMakro*>(bibo.Parts[1].get());
    ASSERT_NE(m, nullptr);
    int macroCalls = 0, partCalls = 0;
    // The macro callback sees the macro part as PickedMacro while it runs.
    bibo.OnMacroPicked = [&](TBibo& b) {
        ++macroCalls;
        EXPECT_EQ(b.PickedMacro, m);
    };
    bibo.OnPartPicked = [&](TBibo&) { ++partCalls; };
    const TPoint onMacro{300, bibo.PartBottoms[1] - 100};

    // A left press on a macro calls the macro callback, not the part callback.
    bibo.PressAt(onMacro, Qt::LeftButton);
    EXPECT_EQ(macroCalls, 1);
    EXPECT_EQ(partCalls, 0);
    EXPECT_EQ(bibo.PickedMacro, m);

    // Elsewhere (here below every part) the macro is forgotten.
    bibo.PressAt(TPoint{300, bibo.PartBottoms[1] + 10}, Qt::RightButton);
    EXPECT_EQ(bibo.PickedMacro, nullptr);

    // The right button only remembers it, for the palette's menu.
    bibo.PressAt(onMacro, Qt::RightButton);
    EXPECT_EQ(bibo.PickedMacro, m);
    EXPECT_EQ(macroCalls, 1);
    // A left press on the gate picks it as a part and also clears the remembered macro.
    bibo.PressAt(TPoint{300, bibo.PartBottoms[0] - 100}, Qt::LeftButton);
    EXPECT_EQ(bibo.PickedMacro, nullptr);
    EXPECT_EQ(partCalls, 1);
}

TEST_F(BiboTest, PartCaptions)
{
    auto two = CreateObjectByName("TTwoLinePart");
    // The carriage return in the default name becomes a space.
    EXPECT_EQ(TBibo::PartCaption(*two), "Two Lines");
    auto text = CreateObjectByName("TText");
    EXPECT_EQ(TBibo::PartCaption(*text), "Text");
    auto gate = CreateObjectByName("TBTAnd");
    // Other parts show their default name unchanged.
    EXPECT_EQ(TBibo::PartCaption(*gate), static_cast<TIOBauteil&>(*gate).GetDefaultName());
}

TEST_F(BiboTest, PickedPartIsPastedOntoTheSheet)
{
    // The sheet already holds one AND gate, so the pasted one gets number 2.
    TPlatine sheet;
    sheet.AddObject(CreateObjectByName("TBTAnd"));
    bibo.LoadLibrary(StandardLibrary());
    // Pastes while the pick callback runs, that is while the drag stream still exists.
    bibo.OnPartPicked = [&](TBibo& b) { PastePickedPart(b, sheet); };
    TRect pastedBounds;
    // Records the bounds handed over when the paste starts.
    sheet.OnPasteStarted = [&](TPlatine&, TRect r) { pastedBounds = r; };

    bibo.PressAt(TPoint{300, bibo.PartBottoms[1] - 100}, Qt::LeftButton);   // TBTAnd
    std::vector<TIOBauteil*> parts;
    for (auto& o : sheet.Objects)
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get()))
            parts.push_back(c);
    ASSERT_EQ(parts.size(), 2u);
    TIOBauteil& pasted = *parts[1];
    EXPECT_EQ(pasted.ClassName(), "TBTAnd");
    EXPECT_EQ(pasted.Number, 2);
    // Only the pasted part is selected.
    EXPECT_TRUE(pasted.GetSelected());
    EXPECT_FALSE(parts[0]->GetSelected());
    // Every pin of the pasted part has a stub.
    for (auto& p : pasted.Inputs)
        EXPECT_NE(p->Stub, nullptr);
    for (auto& p : pasted.Outputs)
        EXPECT_NE(p->Stub, nullptr);
    // The pasted part keeps the 0,0 position from the pick stream.
    EXPECT_EQ(pasted.X, 0);
    EXPECT_EQ(pasted.Y, 0);
    EXPECT_EQ(sheet.ToolMode, 3);
    EXPECT_TRUE(sheet.FromPalette);
    // The paste reports bounds of non-zero width.
    EXPECT_NE(pastedBounds.right, pastedBounds.left);
    EXPECT_EQ(bibo.DragStream, nullptr);

    // While it still hangs at the mouse, another pick pastes nothing.
    const size_t objects = sheet.Objects.size();
    bibo.PressAt(TPoint{300, bibo.PartBottoms[0] - 100}, Qt::LeftButton);
    EXPECT_EQ(sheet.Objects.size(), objects);
}

TEST_F(BiboTest, PickedHardwarePartBringsItsInterface)
{
    auto hw = HardwarePart("TLPTInterface");
    bibo.LoadLibrary(WriteLibrary(dir, "lpt.bib", {hw.get()}));
    TPlatine sheet;
    bibo.OnPartPicked = [&](TBibo& b) { PastePickedPart(b, sheet); };
    bibo.PressAt(TPoint{300, bibo.PartBottoms[0] - 100}, Qt::LeftButton);
    ASSERT_FALSE(sheet.Objects.empty());
    // The pasted hardware keeps its interface class, is numbered 1 on an empty sheet and has the
    // library part's pin counts.
    auto* pasted = dynamic_cast<TBTHardware*>(sheet.Objects[0].get());
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->Interface, nullptr);
    EXPECT_EQ(pasted->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(pasted->Number, 1);
    EXPECT_EQ(pasted->InputCount, hw->InputCount);
    EXPECT_EQ(pasted->OutputCount, hw->OutputCount);
}

TEST_F(BiboTest, StandardLibrariesAreInstalledOnce)
{
    const std::string folder = dir.file("Library");
    // Two library files are written the first time, none when they exist already, and both again
    // when forced.
    EXPECT_EQ(InstallStandardLibraries(folder), 2);
    EXPECT_EQ(InstallStandardLibraries(folder), 0);
    EXPECT_EQ(InstallStandardLibraries(folder, true), 2);
    // The standard parts are split into gatter.bib with the gates and diverses.bib with the rest.
    bibo.LoadLibrary(folder + "/gatter.bib");
    EXPECT_EQ(ClassNames(bibo), (std::vector<std::string>{"TBTInverter", "TBTAnd", "TBTNand", "TBTOr",
                                                          "TBTNor", "TBTExor"}));
    bibo.LoadLibrary(folder + "/diverses.bib");
    EXPECT_EQ(ClassNames(bibo), (std::vector<std::string>{"TBTJump", "TText", "TBTPin"}));
    // An unknown class name makes the writer throw EClassNotFound and leave no file behind.
    EXPECT_THROW(WriteLibraryFile(dir.file("bad.bib"), {"TBTAnd", "TNoSuchPart"}), EClassNotFound);
    EXPECT_FALSE(FileExists(dir.file("bad.bib")));
}

TEST_F(BiboTest, PaintsSymbolsAndNames)
{
    auto hw = HardwarePart("TIOInterface");
    auto gate = CreateObjectByName("TBTAnd");
    auto two = CreateObjectByName("TTwoLinePart");
    auto jump = CreateObjectByName("TBTJump");
    auto label = CreateObjectByName("TText");
    auto pin = CreateObjectByName("TBTPin");
    bibo.LoadLibrary(WriteLibrary(dir, "paint.bib",
                                  {gate.get(), two.get(), hw.get(), jump.get(), label.get(), pin.get()}));
    // Arranges the palette for the mode and renders it into a white image; setting VK_SAVE_PALETTE
    // to a path prefix also saves the image.
    auto paint = [&](bool textMode) {
        bibo.TextMode = textMode;
        bibo.ArrangeParts();
        QImage img(bibo.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        bibo.render(&img);
        if (qEnvironmentVariableIsSet("VK_SAVE_PALETTE"))
            img.save(QString::fromLocal8Bit(qgetenv("VK_SAVE_PALETTE")) + (textMode ? "_text.png" : ".png"));
        return img;
    };
    // Counts the pixels darker than grey level 100 in the rows from top up to bottom.
    auto dark = [](const QImage& img, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    ++n;
        return n;
    };
    // The gate's symbol is black above its grey name; in text mode the names
    // are black and no symbol is drawn.
    const QImage picture = paint(false);
    // 100 units above the gate's bottom is taken as the top of its name, so dark pixels above it
    // come from the symbol.
    const int nameTop = bibo.UnitsToPixels(bibo.PartBottoms[0] - 100);
    EXPECT_GT(dark(picture, 0, nameTop), 0);
    const QImage text = paint(true);
    // In text mode the first entry still has dark pixels, from its black name.
    EXPECT_GT(dark(text, 0, bibo.UnitsToPixels(bibo.PartBottoms[0])), 0);
    // Below the last entry nothing dark is drawn.
    EXPECT_EQ(dark(text, bibo.UnitsToPixels(bibo.PartBottoms.back()), text.height()), 0);
    // With painting suppressed the render leaves the image white.
    bibo.PaintingSuppressed = true;
    QImage img(bibo.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    bibo.render(&img);
    EXPECT_EQ(img.pixel(bibo.width() / 2, 5), QColor(Qt::white).rgb());
}
