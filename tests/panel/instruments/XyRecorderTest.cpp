// The XY recorder: pixel-column slots, edges of a stepped circuit, the
// marker, the element record with its 6-byte reals, the retained state and
// a Lissajous figure drawn offscreen.
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "panel/instruments/BT_XY_Schreiber.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <cmath>

using namespace vk;

namespace {

// A source with one output that always equals Value, 5 by default; changing Value between
// simulation steps drives the recorder's inputs and edges.
class TXyRecorderLevel : public TIOBauteil {
    VK_CLASS(TXyRecorderLevel)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "LV";
    }
    // Copies Value to the output on every calculation, so a change shows from the next step on.
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 5;
};

// MoveBy takes offsets, hence the subtraction from the current position; the returned reference is
// the sheet's object, because the unique_ptr is moved into the sheet.
template <class T>
T& xyRecorderPlace(TPlatine& sheet, int x, int y)
{
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return static_cast<T&>(sheet.AddObject(std::move(o)));
}

// Sizes the element so that its plot is `plot` pixels wide.
void SetPlotWidth(TFPXY& e, int plot)
{
    // Whatever the element needs beyond the plot stays constant, so width = plot + extra; Layout
    // recomputes PlotWidth and the assertion catches a mismatch.
    const int extra = e.width() - e.PlotWidth();
    e.resize(plot + extra, e.height());
    e.Layout();
    ASSERT_EQ(e.PlotWidth(), plot);
}

// A recorder at (2000, 2000) with its front element and four sources wired to inputs 0 to 3: x, y,
// add and reset.
struct XyRecorderRecorder {
    TPlatine sheet;
    TBTXY* c = nullptr;
    std::unique_ptr<TFPXY> e = std::make_unique<TFPXY>();
    TXyRecorderLevel* x = nullptr;
    TXyRecorderLevel* y = nullptr;
    TXyRecorderLevel* add = nullptr;
    TXyRecorderLevel* rst = nullptr;

    XyRecorderRecorder()
    {
        auto obj = MakeObject<TBTXY>();
        c = obj.get();
        c->MoveBy(2000 - c->X, 2000 - c->Y);
        sheet.AddObject(std::move(obj));
        // Links the component with the element that e owns.
        AttachFrontElement(*c, *e, nullptr);
        x = &source(0);
        y = &source(1);
        add = &source(2);
        rst = &source(3);
    }
    // Members are destroyed in reverse order, e before sheet, so the component is unlinked from e
    // before e goes away.
    ~XyRecorderRecorder() { c->SetFrontElement(nullptr); }
    TXyRecorderLevel& source(int input)
    {
        const TBauteilPin& in = c->In(input);
        // Each source sits 400 units left of and 40 above its pin, wired from its output to the
        // pin.
        TXyRecorderLevel& s = xyRecorderPlace<TXyRecorderLevel>(sheet, in.X - 400, in.Y - 40);
        sheet.AddWire({s.Out(0).X, s.Out(0).Y}, {in.X, in.Y});
        return s;
    }
    // Two steps because the recorder runs before its sources: in the first the source drops to 0,
    // in the second the recorder sees the fall while the source returns to 5, so each call gives
    // exactly one falling edge.
    void fall(TXyRecorderLevel& l)
    {
        l.Value = 0;
        sheet.SimStep();
        l.Value = 5;
        sheet.SimStep();
    }
    void point(double px, double py)
    {
        // x and y are set before the edge so the recorder reads the new coordinates in the same
        // step as the fall on add.
        x->Value = px;
        y->Value = py;
        fall(*add);
    }
};

std::vector<std::pair<double, double>> Pairs(const TFPXY& e)
{
    std::vector<std::pair<double, double>> out;
    for (const TPlotPoint& p : e.StoredPoints())
        out.emplace_back(p.X, p.Y);
    return out;
}

using PairList = std::vector<std::pair<double, double>>;

class XyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        RegisterCoreClasses();
        RegisterInstrumentClasses();
    }
    test::TempDir dir;
};

} // namespace

// Default range -10..10 on 300 columns gives column = (x + 10) * 15: 0 gives 150 and 5 gives 225;
// -9.96 and -9.94 give 0.6 and 0.9, both column 1; outside the range gives -1.
TEST_F(XyFixture, ColumnMappingOnA300PixelPlot)
{
    TFPXY e;
    SetPlotWidth(e, 300);
    struct Case {
        double x;
        int column;
    };
    const Case cases[] = {{0, 150}, {-10, 0}, {10, 300}, {10.001, -1}, {-10.001, -1},
                          {-9.96, 1}, {-9.94, 1}, {9.97, 300}, {5, 225}};
    for (const Case& k : cases)
        EXPECT_EQ(e.XToColumn(k.x), k.column) << k.x;
    EXPECT_DOUBLE_EQ(e.ColumnToX(0), -10);
    EXPECT_DOUBLE_EQ(e.ColumnToX(150), 0);
    // A range without width maps nothing.
    e.XMin = e.XMax = 2;
    EXPECT_EQ(e.XToColumn(2), -1);
}

TEST_F(XyFixture, OnePointPerColumnLeftToRight)
{
    TFPXY e;
    SetPlotWidth(e, 300);
    // Clear sizes Points to the plot width, one empty slot per column.
    e.Clear();
    ASSERT_EQ(e.Points.size(), 300u);
    EXPECT_TRUE(e.StoredPoints().empty());
    e.AddPoint(5, 1);
    e.AddPoint(-5, 2);
    // StoredPoints lists filled slots by column, not by arrival order.
    EXPECT_EQ(Pairs(e), (PairList{{-5, 2}, {5, 1}})) << "drawn from left to right";
    e.AddPoint(5.01, 3);   // the same column: the later y replaces the earlier
    EXPECT_EQ(Pairs(e), (PairList{{-5, 2}, {5.01, 3}}));
    e.AddPoint(10, 4);     // x max itself is dropped
    e.AddPoint(11, 4);
    EXPECT_EQ(e.StoredPoints().size(), 2u);
    // A resized plot starts again at the next point.
    SetPlotWidth(e, 200);
    EXPECT_EQ(e.StoredPoints().size(), 2u);
    e.AddPoint(0, 7);
    EXPECT_EQ(e.Points.size(), 200u);
    EXPECT_EQ(Pairs(e), (PairList{{0, 7}}));
}

TEST_F(XyFixture, EdgesAddAndResetAndTheMarkerFollows)
{
    XyRecorderRecorder r;
    TBTXY& c = *r.c;
    EXPECT_EQ(c.Prefix, "XY");
    EXPECT_EQ(c.FrontElementClass, "TFPXY");
    EXPECT_EQ(c.HelpContext, 18070);
    EXPECT_TRUE(c.WantsTicks);
    EXPECT_EQ(c.GetDefaultName(), "X/Y-Schreiber");
    ASSERT_EQ(c.InputCount, 4);
    const char* names[] = {"Xin", "Yin", "|Add", "|RST"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.In(i).Name, names[i]);
    SetPlotWidth(*r.e, 300);
    r.e->Clear();
    r.sheet.PrepareSimulation();
    // One step first so the sources' outputs are settled before any edge is made.
    r.sheet.SimStep();
    r.point(1, 2);
    // x 1 again lands in the same column, so (1, 3) replaces (1, 2).
    r.point(1, 3);
    r.point(-4, -1);
    EXPECT_EQ(Pairs(*r.e), (PairList{{-4, -1}, {1, 3}}));
    // A rising "|RST" does nothing; the falling edge clears.
    r.rst->Value = 0;
    r.sheet.SimStep();   // the sources follow the recorder in the step order
    EXPECT_EQ(r.e->StoredPoints().size(), 2u);
    r.sheet.SimStep();
    EXPECT_TRUE(r.e->StoredPoints().empty());
    r.rst->Value = 5;
    r.sheet.SimStep();
    r.point(2, 2);
    EXPECT_EQ(r.e->StoredPoints().size(), 1u);
    // A new run keeps the plot; the hotkey adds through the component.
    c.SimStart();
    EXPECT_EQ(r.e->StoredPoints().size(), 1u);
    // Action 2 adds a point from the current inputs and Action 1 clears, as the results below
    // show.
    THotkey& h = *r.e->HotkeyList[0];
    h.Key = 'P';
    h.Action = 2;
    r.x->Value = -6;
    r.y->Value = 6;
    // The step lets the recorder read x -6 and y 6 before the key adds a point.
    r.sheet.SimStep();
    r.e->HotkeyDown('P', 0);
    EXPECT_EQ(Pairs(*r.e), (PairList{{-6, 6}, {2, 2}}));
    h.Action = 1;
    r.e->HotkeyUp('P', 0);
    r.e->HotkeyDown('P', 0);
    EXPECT_TRUE(r.e->StoredPoints().empty());
    // The marker's centre sits on the inputs' xyRecorderPlace in the raster.
    c.TimerTick();
    const QPoint centre = r.e->Marker->geometry().center();
    EXPECT_NEAR(centre.x(), r.e->Graf->Raster->ValueToX(-6) + 2, 1);
    EXPECT_NEAR(centre.y(), r.e->Graf->Raster->ValueToY(6) + 2, 1);
    // The menu: reset, properties, print, clipboard.
    const QList<QAction*> items = r.e->PopupMenu()->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), "Reset");
    EXPECT_EQ(items[4]->text(), "Drucken...");
}

TEST_F(XyFixture, AComponentStoredWithThreeInputsLoadsWithFour)
{
    auto c = MakeObject<TBTXY>();
    // Stored as a component with three inputs.
    c->SetInputCount(3);
    TStream s;
    TWriter w(s);
    c->SaveToStream(w);
    s.seek(0);
    TReader r(s);
    auto back = MakeObject<TBTXY>();
    back->LoadFromStream(r, 46);
    ASSERT_EQ(back->InputCount, 4);
    EXPECT_EQ(back->In(3).Name, "|RST");
    // Loading brings the count up to four with |RST last, and five inputs are refused.
    EXPECT_FALSE(back->AcceptsPinCounts(5, 0));
}

TEST_F(XyFixture, RecordWithSixByteRealsOldAndDamaged)
{
    TFPXY e;
    e.resize(330, 200);
    e.Layout();
    TStream base;
    TWriter bw(base);
    // Only the base part is written here, to learn where the element's own bytes start.
    e.TFP_Element::WriteData(bw);
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    const std::vector<uint8_t> b = s.bytes();
    const size_t at = base.size();
    // The first 39 of the element's own bytes: the size, then the y range, y unit, x min and x
    // max.
    const std::vector<uint8_t> own(b.begin() + long(at), b.begin() + long(at) + 39);
    const std::vector<uint8_t> expected = {
        0x4A, 0x01, 0xC8, 0x00,                                  // 330 x 200
        0x84, 0, 0, 0, 0, 0xA0,                                  // y min -10
        0x84, 0, 0, 0, 0, 0x20,                                  // y max 10
        2, 'm', 'A', 0, 0, 0, 0, 0, 0, 0, 0,                     // y unit
        0x84, 0, 0, 0, 0, 0xA0,                                  // x min -10
        0x84, 0, 0, 0, 0, 0x20,                                  // x max (first bytes)
    };
    EXPECT_EQ(own, expected);

    e.XMin = 0;
    e.XMax = 2.5;
    e.YUnit = "V";
    e.Graf->Headline = "Head";
    e.Graf->Comments = {"one"};
    e.Graf->PrinterIndex = 1;
    TStream s2;
    TWriter w2(s2);
    e.WriteData(w2);
    const std::vector<uint8_t> bytes = s2.bytes();
    {
        TFPXY back;
        TStream in(bytes, false);
        TReader r(in);
        back.ReadData(r, 46);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_DOUBLE_EQ(back.XMax, 2.5);
        EXPECT_EQ(back.YUnit, "V");
        EXPECT_EQ(back.Graf->YUnitLabel->text(), "V");
        EXPECT_EQ(back.Graf->Headline, "Head");
        EXPECT_EQ(back.Graf->Comments, std::vector<std::string>{"one"});
        EXPECT_EQ(back.width(), 330);
        TStream again;
        TWriter w3(again);
        back.WriteData(w3);
        // Writing the loaded record again yields identical bytes, so nothing is lost on a round
        // trip.
        EXPECT_EQ(again.bytes(), bytes);
    }
    // Version 39 ends after the units: colours and print settings stay.
    {
        TFPXY old;
        // Set beforehand to show that a version 39 record leaves the print settings alone;
        // PrintZoom and ZoomScrollerPos keep their values from construction.
        old.Graf->PrinterIndex = -1;
        TStream cut;
        TWriter cw(cut);
        // The base part written by hand for version 39, followed by the element's first 50 bytes:
        // size, both ranges and both 11-byte units.
        cw.WriteInteger(1);
        cw.WriteBoolean(false);
        cw.WriteInteger(0);
        cw.WriteString("XY");
        cw.WriteBoolean(false);
        cut.write(bytes.data() + at, 4 + 6 + 6 + 11 + 6 + 6 + 11);
        cut.seek(0);
        TReader r(cut);
        old.ReadData(r, 39);
        EXPECT_EQ(cut.remaining(), 0u);
        EXPECT_DOUBLE_EQ(old.XMax, 2.5);
        EXPECT_EQ(old.Graf->PrinterIndex, -1);
        EXPECT_DOUBLE_EQ(old.Graf->PrintZoom, 0.5);
        EXPECT_EQ(old.Graf->ZoomScrollerPos, 120);
    }
    // A damaged record fails clearly and loses nothing already there.
    for (size_t cutAt : {size_t(1), size_t(12), bytes.size() - at - 20}) {
        // Cuts of 1 byte, 12 bytes, and all but 20 of the element's own bytes; each read must
        // throw and leave the victim's range, unit and point untouched.
        SCOPED_TRACE(cutAt);
        std::vector<uint8_t> shortened(bytes.begin(), bytes.end() - long(cutAt));
        TFPXY victim;
        SetPlotWidth(victim, 300);
        victim.Clear();
        victim.AddPoint(1, 1);
        TStream in(shortened, false);
        TReader r(in);
        EXPECT_THROW(victim.ReadData(r, 46), StreamError);
        EXPECT_DOUBLE_EQ(victim.XMax, 10);
        EXPECT_EQ(victim.YUnit, "mA");
        EXPECT_EQ(victim.StoredPoints().size(), 1u);
    }
}

TEST_F(XyFixture, RetainedStateKeys)
{
    TFPXY e;
    e.ElementName = "XY1";
    SetPlotWidth(e, 300);
    e.Clear();
    e.AddPoint(1, 1);
    e.XMin = -1;
    e.XUnit = "s";
    {
        TIniFile ini(dir.file("s.ini"));
        // No section exists yet, so the check reports false.
        EXPECT_FALSE(e.LoadState(ini, "P", true));
        e.SaveState(ini, "P");
        // Exactly these six keys in this order; the points are not written.
        EXPECT_EQ(ini.ReadSection("P.XY1"), (std::vector<std::string>{"yRangeLow", "yRangeHigh", "yRangeUnit",
                                                                        "xRangeLow", "xRangeHigh", "xRangeUnit"}));
        EXPECT_TRUE(e.LoadState(ini, "P", true));
        // 16 characters, cut to the first 10 on load.
        ini.WriteString("P.XY1", "yRangeUnit", "a very long unit");
        TFPXY other;
        other.ElementName = "XY1";
        EXPECT_TRUE(other.LoadState(ini, "P", false));
        EXPECT_DOUBLE_EQ(other.XMin, -1);
        EXPECT_EQ(other.XUnit, "s");
        EXPECT_EQ(other.YUnit, "a very lon");
        EXPECT_TRUE(e.LoadState(ini, "P", false));
        EXPECT_EQ(e.StoredPoints().size(), 1u) << "the points stay";
    }
}

TEST_F(XyFixture, LissajousFigureOffscreen)
{
    XyRecorderRecorder r;
    r.e->resize(420, 300);
    r.e->Layout();
    r.e->Clear();
    r.sheet.PrepareSimulation();
    r.sheet.SimStep();
    for (int i = 0; i < 3000; ++i) {
        // x = 9 sin 3t and y = 8 sin 2t stay inside the default range; points sharing a column
        // replace one another, so fewer than 3000 remain.
        const double t = i * 0.01;
        r.point(9 * std::sin(3 * t), 8 * std::sin(2 * t));
    }
    // A tick places the marker at the last point.
    r.c->TimerTick();
    EXPECT_GT(r.e->StoredPoints().size(), 250u);
    const QImage img = r.e->grab().toImage();
    img.save(QString::fromStdString(std::string(VK_BINARY_DIR) + "/xy-lissajous.png"));
    // Red curve pixels, and the yellow marker at the last point.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 300);
    // The marker's centre is in plot panel coordinates, mapped into the element's so it can index
    // the grabbed image.
    const QPoint m = r.e->Marker->geometry().center() + r.e->Graf->PlotPanel->mapTo(r.e.get(), QPoint(0, 0));
    const QColor mc = img.pixelColor(m);
    EXPECT_GT(mc.red(), 200);
    EXPECT_GT(mc.green(), 200);
    EXPECT_LT(mc.blue(), 80);

    // The symbol.
    QImage sym(300, 300, QImage::Format_RGB32);
    sym.fill(Qt::white);
    {
        QPainter p(&sym);
        TCanvas canvas(&p);
        // Moves the symbol's centre to the middle of the 300 by 300 image.
        r.c->MoveBy(150 - r.c->CenterX(), 150 - r.c->CenterY());
        r.c->Paint(canvas);
    }
    sym.save(QString::fromStdString(std::string(VK_BINARY_DIR) + "/xy-symbol.png"));
    int yellow = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const QColor c = sym.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    EXPECT_GT(yellow, 20);
}
