/*
 * Tests the base panel element TFP_Element: its stored record written with TWriter and read back
 * at several file versions, frame width, the placement grid and construction defaults drawn from
 * the panel globals, background painting and transparency, hotkeys, value texts, names, the HTML
 * it emits for web pages, JPEG snapshots (also asked for from another thread), and its frame and
 * property dialogs. The ElementTest fixture saves the panel globals before each test and restores
 * them afterwards, along with the Running flag and the modal hook, so changes made by one test do
 * not reach the next. Dialog tests replace DialogHooks().RunModal with a lambda that sets the
 * dialog's controls and returns its result code. The last test builds a TDesign from a registered
 * element class and checks what transparent elements capture, in creation order.
 */
#include "panel/base/FP_Element.h"
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Designer.h"
#include "platform/Canvas.h"
#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/GrundBT.h"
#include "core/Hotkey.h"
#include "core/NumberFormat.h"
#include "core/ui/PanelDlg.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <thread>
#include <cstdio>
#include <jpeglib.h>

using namespace vk;
using vk::test::ByteVector;

namespace {

// Serialises an element into a fresh stream through WriteData and returns the bytes, so records
// can be compared byte for byte.
std::vector<uint8_t> Written(const TFP_Element& e)
{
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

// An element class whose constructor makes two hotkeys.
class TwoKeys : public TFP_Element {
public:
    // The two AddHotkey calls give HotkeyList exactly the entries 0 and 1, which the round-trip,
    // version and hotkey-order tests set and compare directly.
    TwoKeys()
    {
        AddHotkey(*this);
        AddHotkey(*this);
    }
};

class ElementTest : public ::testing::Test {
protected:
    // Fixed panel colour, placement start, empty root panel name and client number 0 make
    // constructed elements and web texts the same in every test.
    void SetUp() override
    {
        // TearDown assigns this copy back, which also undoes globals that single tests change,
        // such as HiddenPanel and WebRootFolder.
        saved_ = PanelGlobals();
        PanelGlobals().PanelColor = 0xD8E9EC;
        PanelGlobals().NextElementPos = {32, 32};
        PanelGlobals().RootPanelName.clear();
        PanelGlobals().WebClientNo = 0;
        // Running false is design mode, where WebTitle shows the element name and owner label.
        Program().Running = false;
    }
    void TearDown() override
    {
        PanelGlobals() = saved_;
        Program().Running = false;
        // Cleared so that no later dialog calls a lambda that captured a finished test's locals.
        DialogHooks().RunModal = nullptr;
    }
    TPanelGlobals saved_;
};

} // namespace

// Only ElementId and size differ from the constructor's defaults and the fixture's panel colour,
// so the expected bytes pin down the order and encoding of every field of the current record.
TEST_F(ElementTest, RecordBytesOfAFreshElement)
{
    TFP_Element e;
    e.ElementId = 3;
    e.resize(100, 50);
    EXPECT_EQ(Written(e),
              ByteVector({0x02, 0x03, 0x08, 0x03, 0xF0, 0xD8, 0x64, 0x00, 0x32, 0x00, 0x06, 0x00, 0x08,
                     0x02, 0x00, 0x02, 0x01, 0x02, 0x00, 0x02, 0x00, 0x04, 0xEC, 0xE9, 0xD8, 0x00,
                     0x04, 0xEC, 0xE9, 0xD8, 0x00, 0x09, 0x08, 0x02, 0x00, 0x09, 0x09, 0x02, 0x00,
                     0x02, 0x00}));
}

// Every field is set away from its default, so a field that is dropped or swapped on the way
// through WriteData and ReadData shows up as a failed comparison.
TEST_F(ElementTest, CurrentRecordReadBackRestoresEveryField)
{
    TwoKeys a;
    a.ElementId = 7;
    a.SetBisteTransparent(true);
    a.SetFrontplattenNR(2);
    a.resize(123, 45);
    a.SetHint("Drehzahl");
    a.RuntimeAdjustable = true;
    a.BorderWidth = 2;
    a.BevelWidth = 3;
    a.BevelInner = bvLowered;
    a.BevelOuter = bvRaised;
    a.HintergrundFarbe = 0x112233;
    a.Color = 0x445566;
    a.ColorFollowsPanel = false;
    a.BackgroundFollowsPanel = true;
    a.HotkeyList[0]->Key = 'A';
    a.HotkeyList[0]->ShiftFlags = ssCtrl;
    a.HotkeyList[1]->Key = '7';
    a.HotkeyList[1]->Action = 2;
    a.WebSort = 12;
    a.WebPublished = false;
    a.ShowWebTitle = false;
    a.WebHead = {"<b>", "x"};
    a.WebFoot = {"</b>"};

    TStream s;
    TWriter w(s);
    a.WriteData(w);
    w.WriteInteger(99);   // what follows the record must stay in place
    s.seek(0);
    TReader r(s);
    TwoKeys b;
    // A record read with kMemoryCopyVersion must take exactly the bytes WriteData wrote; the 99
    // read afterwards proves the reader stopped at the record's end.
    b.ReadData(r, kMemoryCopyVersion);
    EXPECT_EQ(r.ReadInteger(), 99);

    EXPECT_EQ(b.ElementId, 7);
    EXPECT_TRUE(b.GetBisteTransparent());
    EXPECT_EQ(b.FrontplattenNR, 2);
    EXPECT_EQ(b.size(), QSize(123, 45));
    EXPECT_EQ(b.Hint, "Drehzahl");
    EXPECT_TRUE(b.RuntimeAdjustable);
    // Worked: border 2 plus bevel width 3 for the lowered inner bevel plus 3 for the raised outer
    // one gives 8.
    EXPECT_EQ(b.FrameWidth(), 8);
    EXPECT_EQ(b.BevelInner, bvLowered);
    EXPECT_EQ(b.BevelOuter, bvRaised);
    EXPECT_EQ(b.HintergrundFarbe, 0x112233u);
    EXPECT_EQ(b.Color, 0x445566u);
    EXPECT_FALSE(b.ColorFollowsPanel);
    EXPECT_TRUE(b.BackgroundFollowsPanel);
    EXPECT_EQ(b.HotkeyList[0]->Key, 'A');
    EXPECT_EQ(b.HotkeyList[0]->ShiftFlags, ssCtrl);
    EXPECT_EQ(b.HotkeyList[1]->Key, '7');
    EXPECT_EQ(b.HotkeyList[1]->Action, 2);
    EXPECT_EQ(b.WebSort, 12);
    EXPECT_FALSE(b.WebPublished);
    EXPECT_FALSE(b.ShowWebTitle);
    EXPECT_EQ(b.WebHead, (TStringList{"<b>", "x"}));
    EXPECT_EQ(b.WebFoot, (TStringList{"</b>"}));
    // Re-serialising the read-back element gives the same bytes, so nothing was lost or changed in
    // the round trip.
    EXPECT_EQ(Written(a), Written(b));
}

// ReadData takes only the fields that the given version holds, and leaves the rest at the values a
// freshly constructed element has.
TEST_F(ElementTest, OlderRecordsEndAtTheirVersionLimits)
{
    TwoKeys a;
    a.ElementId = 5;
    a.SetBisteTransparent(true);
    a.SetFrontplattenNR(1);
    a.SetHint("h");
    a.RuntimeAdjustable = true;
    a.BorderWidth = 4;
    a.WebSort = 77;
    a.WebPublished = false;
    a.resize(90, 70);
    TStream full;
    TWriter w(full);
    a.WriteData(w);

    // Where each version's record ends: ElementId and flag take 3 bytes; the
    // panel number, size, hint and flag 11 more; the frame and colour fields
    // and two hotkeys follow.
    TStream probe(full.bytes(), true);
    struct Case {
        int version;
        size_t end;
        bool hintRead, frameRead, webRead;
    };
    // The end of the version 42 record is measured by reading the full record at version 42 and
    // taking the stream position, not by counting bytes.
    const size_t frameEnd = [&] {
        TReader r(probe);
        TwoKeys x;
        x.ReadData(r, 42);
        return probe.position();
    }();
    // Versions 2, 39, 42 and 43 stop after the ElementId block, the hint block, the frame block
    // and the full record respectively.
    for (Case c : {Case{2, 3, false, false, false}, Case{39, 14, true, false, false},
                   Case{42, frameEnd, true, true, false}, Case{43, full.size(), true, true, true}}) {
        SCOPED_TRACE(c.version);
        // A file of that version holds only its fields, then the next value.
        std::vector<uint8_t> bytes(full.bytes().begin(), full.bytes().begin() + long(c.end));
        // The record is cut to its version's length and a -1 is appended, so a read that ran past
        // the version's fields would consume the -1 and fail both checks below.
        TStream s(bytes, true);
        s.seek(s.size());
        TWriter(s).WriteInteger(-1);
        s.seek(0);
        TReader r(s);
        TwoKeys b;
        // The constructor's size, which a record before version 39 must leave untouched.
        const QSize before = b.size();
        b.ReadData(r, c.version);
        EXPECT_EQ(s.position(), c.end);
        EXPECT_EQ(r.ReadInteger(), -1);
        EXPECT_EQ(b.ElementId, 5);
        EXPECT_TRUE(b.GetBisteTransparent());
        EXPECT_EQ(b.Hint, c.hintRead ? "h" : "");
        EXPECT_EQ(b.RuntimeAdjustable, c.hintRead);
        // The size is read only from version 39 on; version 2 keeps the created size.
        EXPECT_EQ(b.size(), c.hintRead ? QSize(90, 70) : before);
        EXPECT_EQ(b.BorderWidth, c.frameRead ? 4 : 0);
        // Before version 43 the sort key is the id, however short the record.
        EXPECT_EQ(b.WebSort, c.webRead ? 77 : 5);
        // WebPublished is read only from version 43 on; before that it keeps the constructor's
        // true, and the record itself holds false.
        EXPECT_EQ(b.WebPublished, !c.webRead);
    }
    // The last 8 bytes of this record are read only from version 43 on.
    EXPECT_EQ(frameEnd, full.size() - 2 - 1 - 1 - 2 - 2);
}

// At version 39 the integer after the flag is written alone, with no size after it, unlike
// WriteData's record; it is taken as the panel number and the 77 by 33 size stays.
TEST_F(ElementTest, OldPanelNumberWithoutSizeKeepsTheCreatedSize)
{
    TStream s;
    TWriter w(s);
    w.WriteInteger(4);        // ElementId
    w.WriteBoolean(false);
    w.WriteInteger(2);        // panel number as such, no size
    w.WriteString("old");
    w.WriteBoolean(false);
    s.seek(0);
    TReader r(s);
    TFP_Element e;
    e.resize(77, 33);
    e.ReadData(r, 39);
    EXPECT_EQ(e.FrontplattenNR, 2);
    EXPECT_EQ(e.size(), QSize(77, 33));
    EXPECT_EQ(e.Hint, "old");
    // Nothing is left, so the read took exactly ElementId, flag, number, hint and flag.
    EXPECT_EQ(s.remaining(), 0u);
}

// A current-version record built by hand, with the bevel kind and the head-line count as
// parameters, must read cleanly when both are 0 and throw StreamError for bevel 7 or a head count
// of 1000000 or -1.
TEST_F(ElementTest, DamagedRecordsFailWithAStreamError)
{
    TFP_Element a;
    auto good = Written(a);
    // The bevel kinds and the head-line count are checked.
    auto record = [&](int bevel, int headCount) {
        TStream s;
        TWriter w(s);
        w.WriteInteger(1);
        w.WriteBoolean(false);
        w.WriteInteger(-10000);
        WriteRaw16(w, 10);
        WriteRaw16(w, 10);
        w.WriteString("");
        w.WriteBoolean(false);
        w.WriteInteger(0);
        w.WriteInteger(1);
        w.WriteInteger(bevel);
        w.WriteInteger(0);
        w.WriteInteger(0);
        w.WriteInteger(0);
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        w.WriteInteger(0);
        w.WriteBoolean(true);
        w.WriteBoolean(true);
        w.WriteInteger(headCount);
        w.WriteInteger(0);
        return s.bytes();
    };
    for (auto [bevel, head, ok] : {std::tuple{0, 0, true}, std::tuple{7, 0, false},
                                   std::tuple{0, 1000000, false}, std::tuple{0, -1, false}}) {
        TStream s(record(bevel, head), true);
        TReader r(s);
        TFP_Element e;
        if (ok)
            EXPECT_NO_THROW(e.ReadData(r, kCurrentVersion));
        else
            EXPECT_THROW(e.ReadData(r, kCurrentVersion), StreamError);
    }
    // The good record cut short by 3 bytes must throw rather than fill the missing fields with
    // defaults.
    TStream cut(std::vector<uint8_t>(good.begin(), good.end() - 3), true);
    TReader r(cut);
    TFP_Element e;
    EXPECT_THROW(e.ReadData(r, kCurrentVersion), StreamError);
}

// The frame width is BorderWidth plus BevelWidth once for each bevel that is not bvNone: in the
// second case the bevel width 1 adds nothing because both bevels are none.
TEST_F(ElementTest, FrameWidthAddsBorderAndEachBevel)
{
    struct Case {
        int border, bevel, inner, outer, expected;
    };
    for (Case c : {Case{2, 3, bvNone, bvRaised, 5}, Case{0, 1, bvNone, bvNone, 0},
                   Case{1, 2, bvLowered, bvRaised, 5}, Case{4, 9, bvLowered, bvNone, 13}}) {
        TFP_Element e;
        e.BorderWidth = c.border;
        e.BevelWidth = c.bevel;
        e.BevelInner = c.inner;
        e.BevelOuter = c.outer;
        EXPECT_EQ(e.FrameWidth(), c.expected);
    }
}

// New elements are placed on a grid of five columns and five rows, 32 apart from 32 to 160, so
// index 4 is at (160,32), 5 starts the next row at (32,64) and the 26th wraps back to (32,32).
TEST_F(ElementTest, NewElementsWalkThePlacementGrid)
{
    std::vector<QPoint> at;
    for (int i = 0; i < 26; ++i) {
        TFP_Element e;
        at.push_back(e.pos());
    }
    EXPECT_EQ(at[0], QPoint(32, 32));
    EXPECT_EQ(at[4], QPoint(160, 32));
    EXPECT_EQ(at[5], QPoint(32, 64));
    EXPECT_EQ(at[10], QPoint(32, 96));
    EXPECT_EQ(at[24], QPoint(160, 160));
    EXPECT_EQ(at[25], QPoint(32, 32));

    PanelGlobals().NextElementPos = {0, 5};   // raised to 32 first
    TFP_Element e;
    EXPECT_EQ(e.pos(), QPoint(32, 32));
}

// HintergrundFarbe takes the PanelColor in force when the element is constructed.
TEST_F(ElementTest, ConstructionDefaults)
{
    PanelGlobals().PanelColor = 0x010203;
    TFP_Element e;
    EXPECT_EQ(e.HintergrundFarbe, 0x010203u);
    EXPECT_TRUE(e.ColorFollowsPanel);
    EXPECT_FALSE(e.BackgroundFollowsPanel);
    EXPECT_TRUE(e.WebPublished);
    EXPECT_TRUE(e.ShowWebTitle);
    EXPECT_FALSE(e.GetBisteTransparent());
    EXPECT_EQ(e.BevelWidth, 1);
    EXPECT_EQ(e.BorderWidth, 0);
    EXPECT_EQ(e.BevelInner, bvNone);
    EXPECT_EQ(e.BevelOuter, bvNone);
    EXPECT_TRUE(e.GetBisteHSkalierbar());
    EXPECT_TRUE(e.GetBisteVSkalierbar());
    EXPECT_EQ(e.FrontplattenNR, 0);
}

namespace {

class Meter : public TFP_Element {
public:
    // A width-to-height ratio of 5 to 3, used by FitAspect.
    double AspectRatio() const override { return 5.0 / 3.0; }
};

} // namespace

// Worked: frame width 1 and height 62 leave an inner height of 60, so the inner width is 60 * 5 /
// 3 = 100 and the outer width 100 + 2 * 1 = 102.
TEST_F(ElementTest, AspectFitSetsTheWidthFromTheInnerHeight)
{
    Meter m;
    m.BevelOuter = bvRaised;   // frame width 1
    m.resize(10, 62);
    m.FitAspect();
    EXPECT_EQ(m.size(), QSize(102, 62));

    // The base element has no aspect ratio of its own, so FitAspect keeps the width of 10.
    TFP_Element free;
    free.resize(10, 62);
    free.FitAspect();
    EXPECT_EQ(free.width(), 10);
}

// A following element copies the PanelColor into HintergrundFarbe and Color when it paints, not
// when it is created; 0x00FF00 reads as green in either byte order, so the pixel check holds.
TEST_F(ElementTest, PaintStoresThePanelColourAsBackgroundWhenFollowing)
{
    TFP_Element e;
    e.BackgroundFollowsPanel = true;
    e.resize(20, 20);
    PanelGlobals().PanelColor = 0x00FF00;
    QImage img(20, 20, QImage::Format_RGB32);
    e.render(&img);
    EXPECT_EQ(e.HintergrundFarbe, 0x00FF00u);
    EXPECT_EQ(e.Color, 0x00FF00u);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 255, 0));
}

// CaptureBackground stores what the parent shows under the element's 40 by 40 area.
TEST_F(ElementTest, TransparentElementShowsWhatLiesBehindIt)
{
    QWidget parent;
    parent.resize(100, 100);
    parent.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(200, 10, 10));
    parent.setPalette(pal);
    PanelGlobals().PanelColor = 0x00FF00;
    // An opaque element partly under the transparent one.
    auto* under = new TFP_Element(&parent);
    under->setGeometry(0, 0, 30, 100);
    auto* e = new TFP_Element(&parent);
    e->setGeometry(20, 20, 40, 40);
    e->SetBisteTransparent(true);
    e->CaptureBackground();
    EXPECT_EQ(e->BackgroundCapture.size(), QSize(40, 40));
    // Element pixel (30,30) lies at parent (50,50), outside the opaque element, where the red
    // parent background shows.
    EXPECT_EQ(e->BackgroundCapture.pixelColor(30, 30), QColor(200, 10, 10));
    // Element pixel (5,5) lies at parent (25,25), inside the opaque element, which paints the
    // panel colour.
    EXPECT_EQ(e->BackgroundCapture.pixelColor(5, 5), QColor(0, 255, 0));
    QImage img(40, 40, QImage::Format_RGB32);
    e->render(&img);
    EXPECT_EQ(img.pixelColor(30, 30), QColor(200, 10, 10));
    EXPECT_FALSE(e->isHidden());

    // Parked on the hidden panel it paints as an opaque element.
    PanelGlobals().HiddenPanel = &parent;
    e->render(&img);
    EXPECT_EQ(img.pixelColor(30, 30), QColor(0, 255, 0));
}

// Both hotkeys use 'A' and the second also needs Shift: a plain down fires only the first, a
// shifted down only the second, and one unshifted key-up releases both in list order.
TEST_F(ElementTest, HotkeysFireInListOrder)
{
    TwoKeys e;
    std::vector<std::string> log;
    e.HotkeyList[0]->Key = 'A';
    e.HotkeyList[1]->Key = 'A';
    e.HotkeyList[1]->ShiftFlags = ssShift;
    e.HotkeyList[0]->OnKeyDown = [&](THotkey&) { log.push_back("0 down"); };
    e.HotkeyList[1]->OnKeyDown = [&](THotkey&) { log.push_back("1 down"); };
    e.HotkeyList[0]->OnKeyUp = [&](THotkey&) { log.push_back("0 up"); };
    e.HotkeyList[1]->OnKeyUp = [&](THotkey&) { log.push_back("1 up"); };
    e.HotkeyDown('A', 0);
    e.HotkeyDown('A', ssShift);
    e.HotkeyUp('A', 0);
    EXPECT_EQ(log, (std::vector<std::string>{"0 down", "1 down", "0 up", "1 up"}));
}

// ParseValue takes a comma as decimal point as well, stops at trailing text and gives 0 when no
// number starts the text; FormatValue writes 12345678 plainly but switches to an exponent with a
// four-digit exponent for 123456789 and for 0.000001.
TEST_F(ElementTest, ValueTexts)
{
    SetDecimalSeparator(".");   // a German desktop would show a comma
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("2.25abc"), 2.25);
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("x"), 0.0);
    EXPECT_EQ(TFP_Element::FormatValue(0), "0");
    EXPECT_EQ(TFP_Element::FormatValue(12345678), "12345678");
    EXPECT_EQ(TFP_Element::FormatValue(123456789), "1.2345679E+0008");
    EXPECT_EQ(TFP_Element::FormatValue(-0.25), "-0.25");
    EXPECT_EQ(TFP_Element::FormatValue(0.000001), "1E-0006");
    SetDecimalSeparator("");
}

// IsNamed stores prefix, dot and ElementName in FullName and compares it with the name given,
// case-sensitively.
TEST_F(ElementTest, IsNamedBuildsTheFullName)
{
    TFP_Element e;
    e.ElementName = "LED3";
    EXPECT_TRUE(e.IsNamed("MainModul.Panel", "MainModul.Panel.LED3"));
    EXPECT_EQ(e.FullName, "MainModul.Panel.LED3");
    EXPECT_FALSE(e.IsNamed("MainModul.Panel", "mainmodul.panel.led3"));
}

// Only the root panel segment straight after the module is dropped; a nested panel of the same
// name, as in the third case, stays.
TEST_F(ElementTest, WebNamesDropOnlyTheRootPanelSegment)
{
    PanelGlobals().RootPanelName = "Panel";
    struct Case {
        const char* full;
        const char* web;
    };
    for (Case c : {Case{"MainModul.Panel.LED1", "MainModul.LED1"},
                   Case{"MainModul.Panel.MyPanel.LED1", "MainModul.MyPanel.LED1"},
                   Case{"MainModul.Panel.Panel.LED1", "MainModul.Panel.LED1"},
                   Case{"MainModul.Panel.M:1.A:2", "MainModul.M:1.A:2"}}) {
        TFP_Element e;
        e.FullName = c.full;
        EXPECT_EQ(e.GetWebName(), c.web);
    }
    TFP_Element e;
    e.FullName = "MainModul.Panel.M:1.A:2";
    // SnapshotName drops the root segment as well and turns each ':' into a space, which keeps it
    // usable as a file name.
    EXPECT_EQ(e.SnapshotName(), "MainModul.M 1.A 2");
}

TEST_F(ElementTest, WebLinksAndAreas)
{
    PanelGlobals().RootPanelName = "P";
    PanelGlobals().WebClientNo = 4;
    TFP_Element e;
    e.FullName = "MainModul.P.SW1";
    e.SetFrontplattenNR(2);
    // The query joins WebClientNo, FrontplattenNR, the web name and the action number.
    EXPECT_EQ(e.WebDetailsQuery(3), "ClientNo=4&FPLNo=2&Control=MainModul.SW1&Action=3");
    // The alt text is HTML-escaped, so '<' becomes &lt;.
    EXPECT_EQ(e.WebImageLink("\\TempFiles\\x.jpg", "a<b", 1),
              "<A HREF=\"/Details?ClientNo=4&FPLNo=2&Control=MainModul.SW1&Action=1\"><IMG "
              "BORDER=\"0\" SRC=\"\\TempFiles\\x.jpg\" Alt=\"a&lt;b\"></A> ");
    EXPECT_EQ(e.WebAreaRect(5, TRect{1, 2, 30, 40}, "On"),
              "<area shape=\"rect\" coords=\"1,2,30,40\" "
              "HREF=\"/Details?ClientNo=4&FPLNo=2&Control=MainModul.SW1&Action=5\"alt=\"On\" "
              "title=\"On\">");
    const TPoint tri[3] = {{0, 0}, {10, 5}, {0, 10}};
    EXPECT_EQ(e.WebAreaPoly(6, tri, "Up"),
              "<area shape=\"poly\" coords=\"0,0,10,5,0,10\" "
              "HREF=\"/Details?ClientNo=4&FPLNo=2&Control=MainModul.SW1&Action=6\"alt=\"Up\" "
              "title=\"Up\">");
    TStringList lines;
    // The select is named after client, panel number and web name; each option value is the given
    // letter plus its index, and index 1 is marked selected.
    e.WebSelect(lines, {"Aus", "Ein"}, 1, 41, "Modus", 'S');
    EXPECT_EQ(lines, (TStringList{"<select style=\"width:62px;\" name=\"Client4.FPL2.MainModul.SW1\">",
                                  "<option VALUE=\"S0\">Aus", "<option VALUE=\"S1\"selected>Ein",
                                  "</select> Modus</BR>"}));
}

// In design mode the title shows the element name, the owner's label and the hint; while running
// only the hint, with '&' escaped as &amp;.
TEST_F(ElementTest, WebTitleInDesignAndRunMode)
{
    TFP_Element e;
    e.ElementName = "LED1";
    e.SetHint("Alarm & Co");
    TGrundBT owner;
    owner.Label = "Kessel";
    e.OwnerComponent = &owner;
    const std::string open =
        "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\"><col "
        "width=\"100\"><col width=\"150\"></colgroup><tr>";
    auto cell = [](const std::string& t) {
        return "<th><div align=\"left\"><FONT SIZE=\"2\">" + t + "</div></th>";
    };
    TStringList design;
    e.WebTitle(design);
    EXPECT_EQ(design, (TStringList{open, cell("LED1"), cell("Kessel"), cell("Alarm &amp; Co"),
                                   "</tr></table></BR>"}));
    Program().Running = true;
    TStringList run;
    e.WebTitle(run);
    EXPECT_EQ(run, (TStringList{open, cell(""), cell(""), cell("Alarm &amp; Co"), "</tr></table></BR>"}));
}

namespace {

// Decodes the whole JPEG with libjpeg, reading every scanline before finishing, and returns its
// size; an empty QSize means the file could not be opened.
QSize JpegSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> row(cinfo.output_width * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
    }
    QSize s(int(cinfo.output_width), int(cinfo.output_height));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return s;
}

} // namespace

// WebPage saves a JPEG named after SnapshotName under TempFiles in WebRootFolder and emits head
// lines, an image link with a backslash path, and foot lines.
TEST_F(ElementTest, WebPagesWriteASnapshotThatDecodesToTheElementSize)
{
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    PanelGlobals().RootPanelName = "P";
    TFP_Element e;
    e.resize(57, 31);
    e.FullName = "MainModul.P.M:1";
    e.SetHint("Hinweis");
    e.WebHead = {"<h1>"};
    e.WebFoot = {"</h1>"};
    e.ShowWebTitle = false;
    TStringList page;
    e.WebPage(page);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0], "<h1>");
    EXPECT_EQ(page[1], e.WebImageLink("\\TempFiles\\MainModul.M 1.jpg", "Hinweis", 1));
    EXPECT_EQ(page[2], "</h1>");
    EXPECT_EQ(JpegSize(dir.path() + "TempFiles/MainModul.M 1.jpg"), QSize(57, 31));

    TStringList detail;
    e.WebPageSnapshot(detail);
    ASSERT_EQ(detail.size(), 7u);   // title (4), head, image, foot
    EXPECT_EQ(detail[0].rfind("</BR><table", 0), 0u);
    EXPECT_EQ(detail[5], "<meta http-equiv=\"refresh\" content=\"3\"><img "
                         "src=\"/TempFiles/MainModul.M 1.jpg\" Alt=\"Hinweis\"> ");

    // With the title shown, the four title lines come first and the page has seven.
    e.ShowWebTitle = true;
    TStringList titled;
    e.WebPage(titled);
    EXPECT_EQ(titled.size(), 7u);

    // A snapshot that cannot be written is reported to the caller.
    PanelGlobals().WebRootFolder = dir.write("plainfile", "x");
    EXPECT_THROW(e.SaveSnapshot(), std::runtime_error);
}

// CanBePublished calls GetPublished with WebPublished set to true, and afterwards WebPublished
// holds false again; a class whose GetPublished returns false cannot be published.
TEST_F(ElementTest, CanBePublishedAsksWithThePublishedFlagSet)
{
    class Never : public TFP_Element {
    public:
        bool GetPublished() const override { return false; }
    };
    TFP_Element e;
    e.WebPublished = false;
    EXPECT_TRUE(TFP_Element::CanBePublished(&e));
    EXPECT_FALSE(e.WebPublished);
    Never n;
    EXPECT_FALSE(TFP_Element::CanBePublished(&n));
}

// Neither userEdit nor RuntimeAdjustable is set on the first double click, so only the second and
// third reach EditProperties.
TEST_F(ElementTest, DoubleClickEditsOnlyInDesignModeOrWhenAdjustable)
{
    class Counting : public TFP_Element {
    public:
        int EditProperties() override { return ++edits; }
        int edits = 0;
    };
    Counting e;
    e.DoDblClick();
    EXPECT_EQ(e.edits, 0);
    e.userEdit = true;
    e.DoDblClick();
    e.userEdit = false;
    e.RuntimeAdjustable = true;
    e.DoDblClick();
    EXPECT_EQ(e.edits, 2);
}

// The hook returns 1 for OK and 2 otherwise; the dialog starts with the two following options
// matching the defaults, and only an OK applies the changed controls.
TEST_F(ElementTest, FrameDialogAppliesOnOkOnly)
{
    TFP_Element e;
    e.SetHint("Anzeige");
    e.ElementName = "DSP1";
    QString seenCaption;
    bool ok = false;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TPanelDlg&>(d);
        seenCaption = dlg.windowTitle();
        EXPECT_TRUE(dlg.rb_Anpassen->isChecked());
        EXPECT_TRUE(dlg.rb_BK_Individuell->isChecked());
        dlg.cb_Transparent->setChecked(true);
        // Combo index 1 gives bvLowered and index 2 gives bvRaised.
        dlg.cb_Inner->setCurrentIndex(1);
        dlg.cb_Outer->setCurrentIndex(2);
        dlg.se_Border->setValue(3);
        dlg.se_Bevel->setValue(2);
        dlg.rb_BK_Anpassen->setChecked(true);
        dlg.BK_Shape->SetColor(0x0000FF);
        dlg.rb_Individuell->setChecked(true);
        dlg.ColorShape->SetColor(0x00FF00);
        return ok ? 1 : 2;
    };
    const QString before = PanelDlg().windowTitle();
    e.EditFrame();
    // The cancelled dialog left transparency and frame as they were.
    EXPECT_FALSE(e.GetBisteTransparent());
    EXPECT_EQ(e.FrameWidth(), 0);
    EXPECT_TRUE(seenCaption.endsWith(" - Anzeige DSP1"));
    // The caption carries the hint and name only while the element's dialog runs; the shared
    // dialog's title is restored.
    EXPECT_EQ(PanelDlg().windowTitle(), before);

    ok = true;
    e.EditFrame();
    EXPECT_TRUE(e.GetBisteTransparent());
    EXPECT_EQ(e.BevelInner, bvLowered);
    EXPECT_EQ(e.BevelOuter, bvRaised);
    EXPECT_EQ(e.BorderWidth, 3);
    EXPECT_EQ(e.BevelWidth, 2);
    EXPECT_TRUE(e.BackgroundFollowsPanel);
    EXPECT_EQ(e.HintergrundFarbe, 0x0000FFu);
    EXPECT_FALSE(e.ColorFollowsPanel);
    EXPECT_EQ(e.Color, 0x00FF00u);
}

// AddWebPage adds the web rows to the property dialog: row 3 is a spin box for WebSort from -1 to
// 10000 and row 1 a check box for WebPublished.
TEST_F(ElementTest, WebPageRowsOfThePropertyDialog)
{
    TFP_Element e;
    e.SetHint("Schalter");
    e.WebSort = 3;
    int help = -1;
    std::string caption;
    size_t rows = 0;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        help = dlg.HelpContext;
        caption = dlg.Caption();
        rows = dlg.PropScrollbox->Rows.size();
        dlg.show();
        auto* spin = static_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows[3]->Editor);
        EXPECT_EQ(spin->Spin->minimum(), -1);
        EXPECT_EQ(spin->Spin->maximum(), 10000);
        spin->Spin->setValue(9);
        static_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows[1]->Editor)->Check->setChecked(false);
        dlg.OKBtn->click();
        return dlg.result();
    };
    e.AddWebPage();
    EXPECT_EQ(e.ShowPropertyDialog(), 1);
    EXPECT_EQ(help, 48100);
    EXPECT_EQ(caption, "Schalter");
    EXPECT_EQ(rows, 6u);
    EXPECT_EQ(e.WebSort, 9);
    EXPECT_FALSE(e.WebPublished);
}

// The worker thread calls SaveSnapshot while the main thread keeps processing events for up to 10
// seconds, so work the element hands to the user interface thread can run; an exception is carried
// back through error.
TEST_F(ElementTest, SnapshotAskedFromAnotherThreadIsDrawnOnTheUserInterfaceThread)
{
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    TFP_Element e;
    e.resize(33, 22);
    e.FullName = "MainModul.T1";
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread web([&] {
        try {
            e.SaveSnapshot();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    web.join();
    EXPECT_FALSE(error);
    EXPECT_EQ(JpegSize(dir.path() + "TempFiles/MainModul.T1.jpg"), QSize(33, 22));
}

namespace vk::test {
// A solid block, drawn over whatever it captured.
class TSolidPatch : public TFP_Element {
    VK_ELEMENT(TSolidPatch)
public:
    void Paint(TCanvas& canvas) override
    {
        // Only a Solid patch paints; otherwise it paints nothing of its own.
        if (Solid) {
            canvas.Brush.Color = 0x0000FF;   // red in BGR
            canvas.Pen.Color = 0x0000FF;
            canvas.Rectangle(0, 0, width(), height());
        }
    }
    bool Solid = false;
};
} // namespace vk::test

// Transparent elements take what lies behind them at the moment they are
// shown, in the panel's order: the same whether each renders the panel or
// all cut from one picture of it (when none overlaps another).
TEST(DesignTransparency, EachTransparentElementSeesThoseShownBeforeIt)
{
    // Registration lets CreateElement make the class from its name.
    RegisterElementClass<test::TSolidPatch>();
    PanelGlobals().PanelColor = 0x00FF00;
    struct Case {
        const char* name;
        QRect second;
    };
    for (const Case& c : {Case{"apart", QRect(120, 10, 40, 40)}, Case{"overlapping", QRect(30, 30, 40, 40)}}) {
        SCOPED_TRACE(c.name);
        TDesign d;
        d.resize(300, 200);
        // Created in the order under, first, second, which is the order in which transparent
        // elements take what lies behind them.
        auto* under = static_cast<test::TSolidPatch*>(d.CreateElement("TSolidPatch"));
        under->Solid = true;
        under->setGeometry(0, 0, 30, 200);
        auto* first = static_cast<test::TSolidPatch*>(d.CreateElement("TSolidPatch"));
        first->Solid = true;   // transparent, but with a block of its own
        first->setGeometry(10, 10, 40, 40);
        first->SetBisteTransparent(true);
        auto* second = static_cast<test::TSolidPatch*>(d.CreateElement("TSolidPatch"));
        second->setGeometry(c.second);
        second->SetBisteTransparent(true);
        d.RefreshTransparency();
        // First's pixel (5,5) is panel (15,15), inside under's red block; its (30,30) is panel
        // (40,40), where the panel shows.
        EXPECT_EQ(first->BackgroundCapture.pixelColor(5, 5), QColor(255, 0, 0)) << "the opaque block under it";
        EXPECT_EQ(first->BackgroundCapture.pixelColor(30, 30), QColor(0, 255, 0)) << "the panel";
        // Overlapping, second's pixel (5,5) is panel (35,35), inside first's own red block; apart,
        // it is panel (125,15), where the panel shows.
        const QColor expected = c.second.left() == 30 ? QColor(255, 0, 0) : QColor(0, 255, 0);
        EXPECT_EQ(second->BackgroundCapture.pixelColor(5, 5), expected) << "what the first shows there";
        EXPECT_FALSE(first->isHidden());
        EXPECT_FALSE(second->isHidden());
    }
}
