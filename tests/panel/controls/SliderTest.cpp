// The slider element and its two components: track geometry, value and grip
// position both ways on the three curves, the step rule, turning and
// resizing, the detent drag, the stream, the dialog's whole numbers, the web
// map and what each orientation paints.
#include "panel/controls/Bt_dslid.h"
#include "panel/controls/Bt_slide.h"
#include "panel/controls/ControlsKit.h"
#include "panel/controls/EntryField.h"
#include "panel/controls/FP_Slider.h"
#include "panel/controls/PotSliderClasses.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vk;
using namespace vk::test;

namespace {

// Exercises TSlider, TDSlider and the components TBTSlider and TBTDSlider built on them. A new
// slider is 32 by 160, with usable positions 11 to 149 for values 0 to 255. Most tests trace
// values through PositionToValue and ValueToPosition in both directions. The helpers serialise an
// element through WriteData, type into a labelled row of an open property dialog, wire a component
// to its element on a running sheet, and render an element into an image. The rendered pixels are
// then compared with the panel, scale and track colours.
std::vector<uint8_t> SliderSave(const TFP_Element& e)
{
    TStream s(true);
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

void EditRow(const std::string& label, int which, const std::string& text)
{
    TProp* row = RowNamed(label);
    ASSERT_NE(row, nullptr) << label;
    auto edits = row->Editor->findChildren<QLineEdit*>();
    ASSERT_GT(edits.size(), which);
    edits[which]->setText(QString::fromStdString(text));
}

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(SliderTest, NewSliderGeometry)
{
    TSlider s;
    // The track rect spans x 14 to 17 and y 5 to 154. Positions run from 11 (value 0) to 149
    // (value 255), which gives 138 pixels of travel.
    EXPECT_EQ(s.size(), QSize(32, 160));
    EXPECT_EQ(s.TrackRect.left, 14);
    EXPECT_EQ(s.TrackRect.right, 17);
    EXPECT_EQ(s.TrackRect.top, 5);
    EXPECT_EQ(s.TrackRect.bottom, 154);
    EXPECT_EQ(s.TrackStart, 11);
    EXPECT_EQ(s.TrackEnd, 149);
    EXPECT_EQ(s.GetStellung(), 11);
    EXPECT_EQ(s.GetWert(), 0);
    // The grip's centre is the position, measured from the bottom edge.
    EXPECT_EQ(s.Grip->geometry(), QRect(3, 160 - 11 - 5, 26, 10));
    // Positions outside 11 to 149 are clamped, so 0 gives 11 and 999 gives 149 with value 255.
    s.SetStellung(0);
    EXPECT_EQ(s.GetStellung(), 11);
    s.SetStellung(999);
    EXPECT_EQ(s.GetStellung(), 149);
    EXPECT_EQ(s.GetWert(), 255);
}

TEST_F(SliderTest, ValueOfThePixelNotOfTheRequest)
{
    TSlider s;
    s.GanzWert = false;
    // 100.4 of 255 over 138 pixels is 54.33, which rounds to 54 pixels past the start, so position
    // 65. Reading back gives 54 * 255 / 138 = 99.7826.
    s.SetWert(100.4L);
    EXPECT_EQ(s.GetStellung(), 65);
    EXPECT_DOUBLE_EQ(double(s.GetWert()), 99.78260869565217);
    // Whole values: the rounded value of the pixel.
    s.GanzWert = true;
    EXPECT_EQ(s.GetWert(), 100);
    // Far outside the range: the ends, never a wrapped pixel.
    s.SetWert(1e30L);
    EXPECT_EQ(s.GetStellung(), 149);
    s.SetWert(-1e30L);
    EXPECT_EQ(s.GetStellung(), 11);
}

TEST_F(SliderTest, LogarithmicCurvesAreExactInverses)
{
    // For each of the three curves, every pixel's value must map back to the same pixel, and the
    // two ends must give exactly -20 and 80.
    for (int characteristic : {0, 1, 2}) {
        SCOPED_TRACE(characteristic);
        TSlider s;
        s.GanzWert = false;
        s.Characteristic = uint8_t(characteristic);
        s.SetMinWert(-20);
        s.SetMaxWert(80);
        for (int a = s.TrackStart; a <= s.TrackEnd; ++a)
            ASSERT_EQ(s.ValueToPosition(s.PositionToValue(a)), a) << a;
        EXPECT_NEAR(double(s.PositionToValue(s.TrackStart)), -20, 1e-12);
        EXPECT_NEAR(double(s.PositionToValue(s.TrackEnd)), 80, 1e-12);
    }
    // Halfway along the track: (sqrt(10) - 1) / 9 of the range on the rising
    // curve, the rest on the falling one.
    TSlider s;
    s.GanzWert = false;
    s.Characteristic = 1;
    // Position 80 is (80 - 11) / 138 = 0.5 of the track. 10 to the power 0.5 is 3.1623, so the
    // rising curve gives 2.1623 / 9 * 255 = 61.26. The falling curve gives 193.74, which rounds to
    // 194 as a whole value.
    const double rising = (std::sqrt(10.0) - 1) / 9 * 255;
    EXPECT_NEAR(double(s.PositionToValue(80)), rising, 1e-12);
    s.Characteristic = 2;
    EXPECT_NEAR(double(s.PositionToValue(80)), 255 - rising, 1e-12);
    s.GanzWert = true;
    EXPECT_EQ(s.PositionToValue(80), 194);
}

TEST_F(SliderTest, StepsAreValuesWhenTheTrackHasAPixelForEach)
{
    // 160 high: 138 pixels for 256 values, a step is one pixel.
    TSlider small;
    small.SetWert(100);
    // With fewer pixels than values, a wheel step moves one pixel and so skips values.
    const int before = small.GetStellung();
    small.WheelUpHandler();
    EXPECT_EQ(small.GetStellung(), before + 1);

    // 400 high: 378 pixels, every step is one whole value.
    TSlider tall;
    // At 400 high, positions run 11 to 389, with more pixels than values, so each step changes the
    // value by exactly one.
    tall.resize(32, 400);
    tall.SetWert(100);
    ASSERT_EQ(tall.TrackEnd - tall.TrackStart, 378);
    ASSERT_EQ(tall.GetWert(), 100);
    // Hotkey slots 0 and 1 get actions 5 and 6, which step up and down like the wheel and the page
    // keys.
    THotkey& inc = *tall.HotkeyList[0];
    inc.Action = 5;
    inc.Key = 'I';
    THotkey& dec = *tall.HotkeyList[1];
    dec.Action = 6;
    dec.Key = 'D';
    const struct {
        std::function<void()> act;
        int value;
    } steps[] = {
        {[&] { tall.WheelUpHandler(); }, 101},
        {[&] { tall.KeyDownHandler(Qt::Key_PageUp); }, 102},
        {[&] { tall.HotkeyDown('I', 0); tall.HotkeyUp('I', 0); }, 103},
        {[&] { tall.WheelDownHandler(); }, 102},
        {[&] { tall.KeyDownHandler(Qt::Key_PageDown); }, 101},
        {[&] { tall.HotkeyDown('D', 0); tall.HotkeyUp('D', 0); }, 100},
    };
    // The six inputs go three steps up from 100 and three back down, each changing the value by
    // one.
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(tall.GetWert(), s.value);
    }
    // End and Home jump to the ends of the range.
    tall.KeyDownHandler(Qt::Key_End);
    EXPECT_EQ(tall.GetWert(), 255);
    tall.KeyDownHandler(Qt::Key_Home);
    EXPECT_EQ(tall.GetWert(), 0);
}

TEST_F(SliderTest, HotkeysByAction)
{
    TSlider s;
    s.DefaultValue = 50;
    struct Row {
        int action, position;
    } rows[] = {{2, 149}, {1, 11}, {3, 80}, {4, s.ValueToPosition(50)}, {5, s.ValueToPosition(50) + 1}, {0, s.ValueToPosition(50) + 1}};
    for (const Row& r : rows) {
        // Slot 9 is rebound for each row, so the rows act one after another on the same slider.
        THotkey& h = *s.HotkeyList[9];
        h.Action = r.action;
        h.Key = 'Z';
        s.HotkeyDown('Z', 0);
        s.HotkeyUp('Z', 0);
        EXPECT_EQ(s.GetStellung(), r.position) << r.action;
    }
}

TEST_F(SliderTest, TurningAndResizingKeepTheValue)
{
    TSlider s;
    s.SetWert(100);
    ASSERT_EQ(s.GetWert(), 100);
    // Lying down swaps width and height and turns the grip. The track is centred across at y 14,
    // while its ends stay at 11 and 149.
    s.SetSenkrecht(false);
    EXPECT_EQ(s.size(), QSize(160, 32));
    EXPECT_EQ(s.Grip->size(), QSize(10, 26));
    EXPECT_EQ(s.TrackRect.top, 14);
    EXPECT_EQ(s.TrackStart, 11);
    EXPECT_EQ(s.TrackEnd, 149);
    EXPECT_EQ(s.GetWert(), 100);
    EXPECT_EQ(s.Grip->x() + 5, s.GetStellung()) << "lying, the position is the grip centre's x";
    // Widening to 400 moves the end to 389 and keeps value 100, so the grip moves to that value's
    // new pixel.
    s.resize(400, 32);
    EXPECT_EQ(s.GetWert(), 100);
    EXPECT_EQ(s.TrackEnd, 389);
    s.SetSenkrecht(true);
    EXPECT_EQ(s.size(), QSize(32, 400));
    EXPECT_EQ(s.GetWert(), 100);
    EXPECT_EQ(s.Grip->x(), 3) << "centred across the track";
}

TEST_F(SliderTest, DragFollowsTheMouseAndTheDetentHoldsTheCentre)
{
    TSlider s;
    s.Detent = true;
    // A point in grip coordinates that lies at position c of the element.
    auto at = [&](int c) { return QPoint(5, s.height() - c - s.Grip->y()); };
    s.GripMouseDown(Qt::LeftButton);
    ASSERT_TRUE(s.Dragging);
    // An ordinary move lands on the pixel whose value round-trips from the mouse pixel.
    s.GripMouseMove(at(40));
    EXPECT_EQ(s.GetStellung(), s.ValueToPosition(s.PositionToValue(40)));
    // With the detent on, crossing the centre snaps the grip to 80.
    s.GripMouseMove(at(120));
    EXPECT_EQ(s.GetStellung(), 80) << "snaps to the centre";
    // The next ten moves away from the centre are swallowed; the eleventh, at 130, takes the grip
    // again.
    for (int i = 0; i < 10; ++i) {
        s.GripMouseMove(at(130 + i));
        EXPECT_EQ(s.GetStellung(), 80) << "move " << i + 1 << " is swallowed";
    }
    s.GripMouseMove(at(130));
    EXPECT_EQ(s.GetStellung(), s.ValueToPosition(s.PositionToValue(130)));
    s.GripMouseUp(Qt::LeftButton);
    EXPECT_FALSE(s.Dragging);
    s.GripMouseMove(at(20));
    EXPECT_EQ(s.GetStellung(), s.ValueToPosition(s.PositionToValue(130))) << "no drag, no move";
}

TEST_F(SliderTest, StreamRoundTripHeightBeforeWidth)
{
    TSlider s;
    s.SetSkalenFarbe(0x102030);
    s.SetHintergrundFarbe(0x405060);
    s.GanzWert = false;
    s.SetMaxWert(1000);
    s.SetMinWert(-100);
    s.SetSenkrecht(false);
    s.resize(300, 40);
    s.DefaultValue = 250;
    s.Characteristic = 1;
    s.ScaleCharacteristic = 3;
    s.Divisions = 7;
    s.ScaleStart = 2;
    s.ScaleDistance = 3;
    s.Detent = true;
    // Every field is set away from its default, so the round trip shows that each one is both
    // written and read.
    const auto bytes = SliderSave(s);
    // The sizes follow the range and the orientation byte: height, then width.
    const uint8_t pattern[] = {0xE8, 0x03, 0x9C, 0xFF, 0x00, 40, 0, 0x2C, 0x01};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern)), bytes.end());

    TSlider back;
    TStream st(bytes, false);
    TReader r(st);
    back.ReadData(r, kCurrentVersion);
    // Reading consumes exactly the written bytes, and writing the result again must reproduce them
    // byte for byte.
    EXPECT_EQ(st.remaining(), 0u);
    EXPECT_EQ(back.SkalenFarbe, 0x102030u);
    EXPECT_EQ(back.HintergrundFarbe, 0x405060u);
    EXPECT_FALSE(back.GanzWert);
    EXPECT_EQ(back.MaxWert, 1000);
    EXPECT_EQ(back.MinWert, -100);
    EXPECT_FALSE(back.GetSenkrecht());
    EXPECT_EQ(back.size(), QSize(300, 40));
    EXPECT_EQ(back.Characteristic, 1);
    EXPECT_EQ(back.ScaleCharacteristic, 3);
    EXPECT_EQ(back.Divisions, 7);
    EXPECT_EQ(back.ScaleStart, 2);
    EXPECT_EQ(back.ScaleDistance, 3);
    EXPECT_TRUE(back.Detent);
    EXPECT_EQ(back.GetStellung(), back.ValueToPosition(250)) << "the grip goes to the default";
    EXPECT_EQ(SliderSave(back), bytes);

    // A record of version 2: the short element record, then the fields up
    // to the default; the scale keeps its defaults.
    TStream raw(true);
    TWriter w(raw);
    // This record is written by hand in the layout read for version 2. Height 200 comes before
    // width 40, so the element comes back 40 wide and 200 high. The final integer 60 ends up as
    // the grip's value.
    w.WriteInteger(3);
    w.WriteBoolean(false);
    WriteRaw32(w, 0x00FF00);
    WriteRaw32(w, 0x0000FF);
    WriteRaw8(w, 1);
    WriteRaw16(w, 100);
    WriteRaw16(w, 0);
    WriteRaw8(w, 1);
    WriteRaw16(w, 200);
    WriteRaw16(w, 40);
    w.WriteInteger(60);
    TStream st2(raw.bytes(), false);
    TReader r2(st2);
    TSlider old;
    old.ReadData(r2, 2);
    EXPECT_EQ(st2.remaining(), 0u);
    EXPECT_EQ(old.size(), QSize(40, 200));
    EXPECT_EQ(old.MaxWert, 100);
    EXPECT_EQ(old.Divisions, 20);
    EXPECT_EQ(old.GetWert(), 60);
}

TEST_F(SliderTest, EqualEndsFromAFileDoNotDivideByZero)
{
    TSlider s;
    // Equal ends make a range of zero width. Reading it back and stepping must leave the value at
    // 7.
    s.SetMaxWert(7);
    s.SetMinWert(7);
    const auto bytes = SliderSave(s);
    TSlider back;
    TStream st(bytes, false);
    TReader r(st);
    back.ReadData(r, kCurrentVersion);
    EXPECT_EQ(back.GetWert(), 7);
    back.WheelUpHandler();
    EXPECT_EQ(back.GetWert(), 7);
}

TEST_F(SliderTest, RetainedValue)
{
    test::TempDir dir;
    TSlider s;
    s.ElementName = "SR3";
    s.SetWert(200);
    {
        TIniFile ini(dir.file("state.set"));
        s.SaveState(ini, "Top");
        ini.UpdateFile();
    }
    TIniFile ini(dir.file("state.set"));
    TSlider back;
    back.ElementName = "SR3";
    // The true form only reports that a stored value exists, and the value stays 0; the false form
    // applies it.
    EXPECT_TRUE(back.LoadState(ini, "Top", true));
    EXPECT_EQ(back.GetWert(), 0);
    EXPECT_TRUE(back.LoadState(ini, "Top", false));
    EXPECT_EQ(back.GetWert(), s.GetWert());
}

TEST_F(SliderTest, DialogTakesWholeNumbersAndClampsTheDefault)
{
    std::vector<std::string> boxes;
    // Message boxes are recorded instead of shown, and each is answered OK.
    SetMessageBoxHandler([&](const MessageRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    struct Row {
        const char* text;
        int16_t stored;
    } rows[] = {{"300", 255}, {"-5", 0}, {" 17 ", 17}, {"$10", 16}};
    for (const Row& r : rows) {
        TSlider s;
        DialogAnswer answer([&] { EditRow("Vorgabe", 0, r.text); });
        EXPECT_EQ(s.EditProperties(), 1);
        EXPECT_EQ(s.DefaultValue, r.stored) << r.text;
    }
    EXPECT_TRUE(boxes.empty());

    // A text that is no whole number refuses the whole dialog.
    TSlider s;
    {
        DialogAnswer answer([&] {
            EditRow("Bereich", 0, "10");
            EditRow("Bereich", 1, "12.5");
            EditRow("Vorgabe", 0, "11");
            EditRow("Hinweistext", 0, "Level");
            auto* upright = RowNamed("Senkrecht")->Editor->findChild<QCheckBox*>();
            upright->setChecked(false);
        });
        // The bad upper bound raises a single box, and nothing from the dialog is applied,
        // including the valid default, hint and orientation.
        EXPECT_NE(s.EditProperties(), 1);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"'12.5' ist kein gültiger Integerwert"});
    EXPECT_EQ(s.MinWert, 0);
    EXPECT_EQ(s.MaxWert, 255);
    EXPECT_EQ(s.DefaultValue, 0);
    EXPECT_EQ(s.Hint, "Einsteller");
    EXPECT_TRUE(s.GetSenkrecht());

    // A good dialog applies range, default and orientation.
    {
        DialogAnswer answer([&] {
            EditRow("Bereich", 0, "10");
            EditRow("Bereich", 1, "20");
            EditRow("Vorgabe", 0, "25");
            RowNamed("Senkrecht")->Editor->findChild<QCheckBox*>()->setChecked(false);
        });
        // Default 25 lies above the new upper bound 20 and is clamped to it; unticking Senkrecht
        // turns the slider to 160 by 32.
        EXPECT_EQ(s.EditProperties(), 1);
    }
    EXPECT_EQ(s.MinWert, 10);
    EXPECT_EQ(s.MaxWert, 20);
    EXPECT_EQ(s.DefaultValue, 20);
    EXPECT_FALSE(s.GetSenkrecht());
    EXPECT_EQ(s.size(), QSize(160, 32));
    // The digital slider has no range row.
    TDSlider d;
    {
        // TDSlider's dialog must not offer a Bereich row.
        DialogAnswer answer([&] { EXPECT_EQ(RowNamed("Bereich"), nullptr); });
        d.EditProperties();
    }
    // Restores the default message box handler for later tests.
    SetMessageBoxHandler({});
}

TEST(WholeNumbers, AsTheDialogReadsThem)
{
    struct Row {
        const char* text;
        bool ok;
        int32_t value;
    } rows[] = {{"12", true, 12},   {"-7", true, -7},  {"+3", true, 3},     {" 4 ", true, 4},
                {"$FF", true, 255}, {"-$10", true, -16}, {"12.5", false, 0}, {"", false, 0},
                {"abc", false, 0},  {"1e3", false, 0}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}};
    // An optional sign, surrounding spaces and $ hex are accepted. Decimals, exponents, empty text
    // and values past int32 are rejected: 2147483648 fails, while -2147483648 is INT32_MIN.
    for (const Row& r : rows) {
        int32_t v = 0;
        EXPECT_EQ(ParseWholeNumber(r.text, v), r.ok) << r.text;
        if (r.ok)
            EXPECT_EQ(v, r.value) << r.text;
    }
}

TEST_F(SliderTest, WebMapAndActions)
{
    test::TempDir dir;
    // Web output goes to a temporary root, which is cleared again at the end.
    PanelGlobals().WebRootFolder = dir.path();
    TSlider s;
    s.FullName = "Top.SR1";
    TStringList lines;
    s.WebBody(lines);
    // The 24 lines are one line before the map, the map tag, 21 areas for 0% to 100% in 5% steps,
    // and the closing tag.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[1], "<map name=\"Top.SR1\">");
    // Area 0 runs up from the end pixel: 138 / 21 pixels per area.
    EXPECT_NE(lines[2].find("coords=\"0,149,32,142\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("title=\"0%\""), std::string::npos);
    EXPECT_NE(lines[12].find("title=\"50%\""), std::string::npos);
    EXPECT_NE(lines[22].find("Action=120"), std::string::npos);
    EXPECT_NE(lines[22].find("title=\"100%\""), std::string::npos);
    EXPECT_EQ(lines[23], "</map>");

    struct Row {
        int code, position;
    } rows[] = {{110, 80}, {100, 11}, {120, 149}, {105, 46}, {9999, 149}, {99, 149}};
    for (const Row& r : rows) {
        s.WebAction(r.code);
        EXPECT_EQ(s.GetStellung(), r.position) << r.code;
    }
    s.SetSenkrecht(false);
    lines.clear();
    s.WebBody(lines);
    // Lying down, the same area spans x 11 to 18 across the full height of 32.
    EXPECT_NE(lines[2].find("coords=\"11,0,18,32\""), std::string::npos) << lines[2];
    PanelGlobals().WebRootFolder.clear();
}

// ---- components ----

struct SliderRig {
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    std::unique_ptr<TSlider> element = std::make_unique<TSlider>();
    // Registers the classes, puts a component of the named class on the sheet, links it to the
    // element and starts the simulation, so each SimStep copies the element's state to the
    // outputs.
    explicit SliderRig(const char* cls)
    {
        RegisterCoreClasses();
        RegisterPotSliderClasses();
        comp = &static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName(cls)));
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
    // Reads the eight outputs as logic levels, H for 2.5 or more, starting with Out(0).
    std::string bits() const
    {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += comp->Out(i).Value >= 2.5L ? 'H' : 'L';
        return s;
    }
};

TEST_F(SliderTest, Components)
{
    {
        SliderRig rig("TBTSlider");
        EXPECT_EQ(rig.comp->Prefix, "SR");
        EXPECT_EQ(rig.comp->FrontElementClass, "TSlider");
        EXPECT_EQ(rig.comp->HelpContext, 18155);
        // A whole value of 128 appears unchanged on output 0. With whole values off, output 0
        // carries the pixel value 99.7826, not the requested 100.4.
        rig.element->SetWert(128);
        rig.sheet.SimStep();
        EXPECT_EQ(rig.comp->Out(0).Value, 128.0L);
        rig.element->GanzWert = false;
        rig.element->SetWert(100.4L);
        rig.sheet.SimStep();
        EXPECT_EQ(rig.comp->Out(0).Value, Extended(99.78260869565217));
    }
    {
        SliderRig rig("TBTDSlider");
        EXPECT_EQ(rig.comp->Prefix, "DSR");
        EXPECT_EQ(rig.comp->FrontElementClass, "TDSlider");
        EXPECT_EQ(rig.comp->OutputCount, 8);
        EXPECT_EQ(rig.comp->Out(0).Name, "D7");
        EXPECT_EQ(rig.comp->Out(7).Name, "D0");
        EXPECT_TRUE(rig.element->GetBisteDigital());
        rig.element->resize(32, 400);   // a pixel for every value
        rig.element->SetWert(200);
        ASSERT_EQ(rig.element->GetWert(), 200);
        rig.sheet.SimStep();
        // 200 is 11001000 in binary; Out(0) is D7, so the levels read HHLLHLLL.
        EXPECT_EQ(rig.bits(), "HHLLHLLL");
    }
}

// ---- painting ----

QImage SliderRender(TSlider& s)
{
    // The image starts black, so any pixel the element leaves unpainted shows as black.
    QImage img(s.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    s.render(&img);
    return img;
}

TEST_F(SliderTest, BothOrientationsPaintScaleTrackAndGrip)
{
    PanelGlobals().PanelColor = 0xECE9D8;
    // Panel colour 0xECE9D8 appears as qRgb(D8, E9, EC), and scale colour 0xFF0000 as pure blue,
    // because stored colours have red and blue in the opposite order to QRgb.
    const QRgb panel = qRgb(0xD8, 0xE9, 0xEC), scale = qRgb(0, 0, 255);
    for (bool upright : {true, false}) {
        SCOPED_TRACE(upright);
        TSlider s;
        s.SetSenkrecht(upright);
        s.SetSkalenFarbe(0xFF0000);
        s.SetWert(128);
        const QImage img = SliderRender(s);
        // To look at them: VK_SAVE_LOOKS=1 writes the renders into the build folder.
        if (qEnvironmentVariableIsSet("VK_SAVE_LOOKS"))
            img.save(QString(VK_BINARY_DIR "/slider-look-%1.png").arg(upright ? "upright" : "lying"));
        // Line 1 (long) at the start pixel, line 2 (short) one division on.
        const int start = s.TrackEnd, second = int(std::nearbyint(1 * (11.0 - 149) / 20 + 149));
        // px takes one coordinate along the track and one across it, swapping them for a lying
        // slider. second works out as (11 - 149) / 20 + 149 = 142.1, so pixel 142.
        auto px = [&](int along, int across) { return upright ? img.pixel(across, along) : img.pixel(along, across); };
        EXPECT_EQ(px(start, 3), scale) << "long line reaches the frame";
        EXPECT_EQ(px(second, 3), panel) << "short line stays inside";
        EXPECT_EQ(px(second, 8), scale);
        // The slot: black top-left edge, grey inside.
        const TRect& t = s.TrackRect;
        EXPECT_EQ(img.pixel(t.left, t.top + 2), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(t.left + 1, t.top + 1), qRgb(0xC0, 0xC0, 0xC0));
        // The grip's gradient runs from white to grey across its short side.
        const QRect g = s.Grip->geometry();
        const QRgb a = img.pixel(g.center().x(), g.center().y());
        EXPECT_GT(qRed(a), 0x80);
        EXPECT_LT(qRed(a), 0xFF);
    }
    // No scale: no lines.
    TSlider s;
    s.ScaleCharacteristic = 0;
    s.SetWert(255);   // the grip out of the way
    const QImage img = SliderRender(s);
    // Column 3 at pixel 149 is where the long start line would lie; with ScaleCharacteristic 0 it
    // keeps the panel colour.
    EXPECT_EQ(img.pixel(3, 149), panel);
}

} // namespace
