// The knob element and its two components: the value of a position on the
// three curves, setting a value, the drag with the centre detent, keys,
// wheel and hotkeys, the stream and retained state, the dialog with a bad
// number, the web map, the bit outputs and what each look paints.
#include "panel/controls/BT_Poti_analog.h"
#include "panel/controls/BT_Poti_digital.h"
#include "panel/controls/ControlsKit.h"
#include "panel/controls/FP_Poti.h"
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
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTest>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <functional>

using namespace vk;
using namespace vk::test;

namespace {

// Serialises an element through WriteData into a stream opened for writing and returns the raw
// bytes. A test can then compare two saves byte for byte, or patch single bytes before reading
// them back.
std::vector<uint8_t> PotiSave(const TFP_Element& e)
{
    TStream s(true);
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

// The row of the shared dialog with this label.

// Fills the next property dialog with fill, then presses OK.

class PotiTest : public ::testing::Test {
protected:
    // Language 0 supplies the labels and messages the dialog tests look for, such as "Bereich",
    // "Vorgabe" and the float error text. Tests that switch to language 2 switch back, and this
    // reset also keeps one test's language from reaching the next.
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(PotiTest, SetValueLandsOnTheStepNotAboveTheTarget)
{
    // Each row gives both ends, the target, and the step and value SetValue must reach. With the
    // default 200 steps over 0..100 a step is 0.5. So 50.3 lies between 50.0 at step 100 and 50.5
    // at step 101, and step 100 is chosen; 150 and -3 clamp to the ends. On the reversed range
    // 100..0, step 140 means 100 - 140 * 0.5 = 30, which also serves 30.2.
    struct Row {
        double left, right, target;
        int position;
        double value;
    } rows[] = {
        {0, 100, 50.3, 100, 50.0}, {0, 100, 50.5, 101, 50.5}, {0, 100, 150, 200, 100},
        {0, 100, -3, 0, 0},        {100, 0, 30, 140, 30},     {100, 0, 30.2, 140, 30},
        {-10, 10, 0.05, 100, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        TPoti p;
        p.LeftValue = r.left;
        p.RightValue = r.right;
        // The ends were set as plain fields, so the value is recomputed from the unchanged
        // position before the target is applied.
        p.ComputeValue();
        p.SetValue(r.target);
        EXPECT_EQ(p.Position, r.position);
        EXPECT_DOUBLE_EQ(p.GetValue(), r.value);
    }
    // Both ends equal: nothing moves at all.
    TPoti p;
    // 40 on the default 0..100 range is 40 / 0.5, which is step 80.
    p.SetValue(40);
    ASSERT_EQ(p.Position, 80);
    p.LeftValue = p.RightValue = 7;
    // With a zero span no step can be derived from the target, so the position stays at 80.
    p.SetValue(3);
    EXPECT_EQ(p.Position, 80);
}

TEST_F(PotiTest, CurvesOfThePosition)
{
    // At the middle of 200 steps: (sqrt(10) - 1) / 9 of the range on the
    // rising curve, the mirror image on the falling one.
    const double rising = (std::sqrt(10.0) - 1) / 9 * 100;
    // The characteristic picks the curve: 0 linear, 1 rising, 2 falling. Both curves give 0 at
    // step 0 and 100 at step 200, as the last four rows show.
    struct Row {
        uint8_t characteristic;
        int position;
        double value;
    } rows[] = {
        {0, 100, 50}, {1, 100, rising}, {2, 100, 100 - rising}, {1, 0, 0}, {1, 200, 100}, {2, 0, 0}, {2, 200, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.characteristic) * 1000 + r.position);
        TPoti p;
        p.Position = int16_t(r.position);
        // The characteristic is set after the position and no ComputeValue follows, so
        // SetCharacteristic itself recomputes the value.
        p.SetCharacteristic(r.characteristic);
        EXPECT_NEAR(p.GetValue(), r.value, 1e-12);
    }
    // Pins the formula to a number: (3.1622777 - 1) / 9 * 100 is about 24.0253.
    EXPECT_NEAR(rising, 24.0253073, 1e-7);
    // Setting a value on a curve finds the step below it.
    TPoti p;
    p.SetCharacteristic(1);
    // 24.03 is just above the 24.0253 of step 100, and step 101 lies higher still, so SetValue
    // stays on step 100.
    p.SetValue(24.03);
    EXPECT_EQ(p.Position, 100);
    // An unknown characteristic leaves the value as it was.
    p.SetCharacteristic(7);
    p.Position = 3;
    // With the unknown characteristic 7, moving to step 3 and calling ComputeValue still leaves
    // the rising-curve value of step 100.
    p.ComputeValue();
    EXPECT_NEAR(p.GetValue(), rising, 1e-12);
}

TEST_F(PotiTest, ResolutionAndDigitalMode)
{
    TPoti p;
    // Resolution is clamped to 10..1000 steps: 5 becomes 10 and 5000 becomes 1000.
    p.SetResolution(5);
    EXPECT_EQ(p.Resolution, 10);
    p.SetResolution(5000);
    EXPECT_EQ(p.Resolution, 1000);
    // The digital knob starts on 0..255 with 255 steps, so each step is one unit and 200 is
    // reached exactly.
    TDPoti d;
    EXPECT_TRUE(d.GetDigital());
    EXPECT_EQ(d.LeftValue, 0);
    EXPECT_EQ(d.RightValue, 255);
    EXPECT_EQ(d.Resolution, 255);
    d.SetValue(200);
    EXPECT_DOUBLE_EQ(d.GetValue(), 200);
}

TEST_F(PotiTest, DragTurnsOneStepPerPixelAndTheDetentHoldsTheCentre)
{
    TPoti p;
    p.Detent = true;
    p.Position = 90;
    // The press at (20, 20) starts the drag. Each later move is measured from the previous point,
    // and up and right each turn the knob forward one step per pixel.
    p.MouseDownHandler(Qt::LeftButton, {20, 20});
    ASSERT_TRUE(p.Dragging);
    EXPECT_TRUE(p.toolTip().isEmpty()) << "no hint while turning";
    // From step 90, 12 pixels up would reach 102, but with the detent the turn stops at the centre
    // step 100.
    p.MouseMoveHandler({20, 8});   // 12 pixels up
    EXPECT_EQ(p.Position, 100) << "stops at the centre";
    // The next fifteen moves of 2 pixels up each, 30 pixels in all, are all absorbed at the
    // centre.
    for (int i = 0; i < 15; ++i) {
        p.MouseMoveHandler({20, 8 - 2 * (i + 1)});
        EXPECT_EQ(p.Position, 100) << "move " << i + 1 << " is swallowed";
    }
    // The last point was (20, -22): 3 right adds 3 and 1 down takes 1, so the knob leaves the
    // centre and goes from 100 to 102.
    p.MouseMoveHandler({23, -21});   // right 3, down 1 from the last point
    EXPECT_EQ(p.Position, 102);
    // Moving 23 left and 979 up goes far past the end, so the position clamps at 200.
    p.MouseMoveHandler({0, -1000});
    EXPECT_EQ(p.Position, 200) << "clamped to the last step";
    // Releasing ends the drag and restores the hint as tooltip, which was empty while turning.
    p.MouseUpHandler(Qt::LeftButton);
    EXPECT_FALSE(p.Dragging);
    EXPECT_EQ(p.toolTip().toStdString(), "Potentiometer");
    p.MouseMoveHandler({0, 0});
    EXPECT_EQ(p.Position, 200) << "no drag, no turn";
    // Crossing the centre downward snaps as well.
    p.MouseDownHandler(Qt::LeftButton, {0, 0});
    // From 200, 150 pixels down would reach 50, but passing the centre snaps to 100.
    p.MouseMoveHandler({0, 150});
    EXPECT_EQ(p.Position, 100);
    // The press after the dialog only clears the flag.
    p.MouseUpHandler(Qt::LeftButton);
    // A dialog OK sets IgnoreNextPress, as the dialog test shows; the next press only clears the
    // flag and starts no drag.
    p.IgnoreNextPress = true;
    p.MouseDownHandler(Qt::LeftButton, {0, 0});
    EXPECT_FALSE(p.Dragging);
    EXPECT_FALSE(p.IgnoreNextPress);
}

TEST_F(PotiTest, KeysWheelAndHotkeys)
{
    TPoti p;
    // PageDown cannot go below step 0 and PageUp then moves one step. End and Home jump to 200 and
    // 0, the wheel moves one step and stops at 200, and other keys such as A do nothing.
    p.KeyDownHandler(Qt::Key_PageDown);
    EXPECT_EQ(p.Position, 0);
    p.KeyDownHandler(Qt::Key_PageUp);
    EXPECT_EQ(p.Position, 1);
    p.KeyDownHandler(Qt::Key_End);
    EXPECT_EQ(p.Position, 200);
    p.WheelUpHandler();
    EXPECT_EQ(p.Position, 200);
    p.WheelDownHandler();
    EXPECT_EQ(p.Position, 199);
    p.KeyDownHandler(Qt::Key_A);
    EXPECT_EQ(p.Position, 199);
    p.KeyDownHandler(Qt::Key_Home);
    EXPECT_EQ(p.Position, 0);

    // With default 30 on 0..100, the reset target is 30 / 0.5, which is step 60.
    p.DefaultValue = 30;
    // Each row gives the hotkey action, the start step and the expected step. Actions 1 to 4 set
    // the minimum, the maximum, centre 100 and default step 60. Actions 5 and 6 move one step and
    // stop at 200 and 0, and action 0 does nothing.
    struct Row {
        int action, from, to;
    } rows[] = {{1, 50, 0}, {2, 50, 200}, {3, 7, 100}, {4, 7, 60}, {5, 200, 200}, {5, 7, 8}, {6, 0, 0}, {6, 7, 6}, {0, 7, 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action * 1000 + r.from);
        p.Position = int16_t(r.from);
        p.ComputeValue();
        // Only the fourth entry of HotkeyList is bound to 'K', and it is rebound for every row.
        THotkey& h = *p.HotkeyList[3];
        h.Action = r.action;
        h.Key = 'K';
        // Down and up are both sent, and INC/DEC still move a single step per press.
        p.HotkeyDown('K', 0);
        p.HotkeyUp('K', 0);
        EXPECT_EQ(p.Position, r.to);
    }
    // The action names are listed by action number, 0 to 6, matching the rows above.
    EXPECT_EQ(*p.HotkeyActions, (TStringList{" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"}));
}

TEST_F(PotiTest, StreamRoundTripAndOlderRecords)
{
    TPoti p;
    // Every saved field gets a value unlike its default, so a field lost on the way shows up in
    // the checks.
    p.PointerColor = 0x112233;
    p.SetLeftValue(-5);
    p.SetRightValue(5.5);
    p.SetResolution(400);
    p.SetCharacteristic(2);
    p.DefaultValue = 1.25;
    p.SetKnobStyle(7);
    p.ScaleColor = 0x445566;
    p.ScaleCharacteristic = 3;
    p.Divisions = 12;
    p.ScaleStart = 2;
    p.ScaleDistance = 3;
    p.Detent = true;
    p.resize(90, 90);
    const auto bytes = PotiSave(p);

    TPoti back;
    TStream s(bytes, false);
    TReader r(s);
    back.ReadData(r, kCurrentVersion);
    // ReadData must consume exactly the bytes WriteData produced; a leftover or a short read shows
    // in remaining().
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.PointerColor, 0x112233u);
    EXPECT_EQ(back.LeftValue, -5);
    EXPECT_EQ(back.RightValue, 5.5);
    EXPECT_EQ(back.Resolution, 400);
    EXPECT_EQ(back.GetCharacteristic(), 2);
    EXPECT_EQ(back.KnobStyle, 7);
    EXPECT_EQ(back.ScaleColor, 0x445566u);
    EXPECT_EQ(back.ScaleCharacteristic, 3);
    EXPECT_EQ(back.Divisions, 12);
    EXPECT_EQ(back.ScaleStart, 2);
    EXPECT_EQ(back.ScaleDistance, 3);
    EXPECT_TRUE(back.Detent);
    EXPECT_EQ(back.size(), QSize(90, 90));
    // The loaded knob is moved to its default and lands at or just below 1.25, on a 400-step
    // falling curve over -5..5.5.
    EXPECT_LE(back.GetValue(), 1.25) << "the knob goes to its default";
    EXPECT_GT(back.GetValue(), 1.2);
    // Saving the loaded knob again gives the same bytes, so reading and writing keep every field.
    EXPECT_EQ(PotiSave(back), bytes);

    // A record of version 2: the short element record, then the fields up
    // to the default value; the knob becomes 40 x 40.
    {
        TStream s2(true);
        TWriter w(s2);
        // A version 2 record holds the short element record (an integer and a flag), then the
        // colour and both ends as raw doubles. A 16-bit resolution, an 8-bit characteristic and
        // the default as a raw double follow.
        w.WriteInteger(5);
        w.WriteBoolean(false);
        WriteRaw32(w, 0x0000FF);
        const double ends[2] = {0, 10};
        w.Write(ends, 16);
        WriteRaw16(w, 20);
        WriteRaw8(w, 0);
        const double def = 4;
        w.Write(&def, 8);
        TStream in(s2.bytes(), false);
        TReader r2(in);
        TPoti v2;
        // The default 4 on 0..10 with 20 steps (0.5 per step) puts the knob on step 8; the size
        // comes out as 40 x 40.
        v2.ReadData(r2, 2);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(v2.size(), QSize(40, 40));
        EXPECT_EQ(v2.PointerColor, 0x0000FFu);
        EXPECT_EQ(v2.Resolution, 20);
        EXPECT_EQ(v2.Position, 8);
        EXPECT_DOUBLE_EQ(v2.GetValue(), 4);
    }

    // A damaged record that ends early is an error, not a crash.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
    TStream s3(cut, false);
    TReader r3(s3);
    TPoti damaged;
    EXPECT_THROW(damaged.ReadData(r3, kCurrentVersion), std::exception);
}

TEST_F(PotiTest, ResolutionOutOfRangeInAStream)
{
    // The resolution follows the base record, the colour and two doubles.
    TPoti p;
    auto bytes = PotiSave(p);
    // Find the resolution 200 (0xC8 0x00) right after the right value 100.0.
    const double hundred = 100.0;
    uint8_t pattern[10];
    std::memcpy(pattern, &hundred, 8);
    pattern[8] = 0xC8;
    pattern[9] = 0x00;
    auto it = std::search(bytes.begin(), bytes.end(), pattern, pattern + 10);
    ASSERT_NE(it, bytes.end());
    // Each patched resolution is clamped on reading as SetResolution does: 5 to 10, 5000 to 1000,
    // and -3 (stored as 0xFD 0xFF) to 10.
    for (auto [stored, read] : {std::pair{5, 10}, {5000, 1000}, {-3, 10}}) {
        // The same two bytes are overwritten on every pass, so each row changes only the
        // resolution.
        it[8] = uint8_t(stored & 0xFF);
        it[9] = uint8_t((stored >> 8) & 0xFF);
        TStream s(bytes, false);
        TReader r(s);
        TPoti back;
        back.ReadData(r, kCurrentVersion);
        EXPECT_EQ(back.Resolution, read) << stored;
    }
}

TEST_F(PotiTest, RetainedValue)
{
    // The inner block writes the file and closes it before a second TIniFile reads it back. The
    // name PT1 identifies the knob: a knob named PT2 finds nothing.
    test::TempDir dir;
    TPoti p;
    p.ElementName = "PT1";
    p.SetValue(62.5);
    {
        TIniFile ini(dir.file("state.set"));
        p.SaveState(ini, "Top");
        ini.UpdateFile();
    }
    TIniFile ini(dir.file("state.set"));
    TPoti back;
    back.ElementName = "PT1";
    // With the check flag true, LoadState only reports whether a value is stored and leaves the
    // knob at step 0; with false it applies 62.5.
    EXPECT_TRUE(back.LoadState(ini, "Top", true));
    EXPECT_EQ(back.Position, 0) << "the check pass changes nothing";
    EXPECT_TRUE(back.LoadState(ini, "Top", false));
    EXPECT_DOUBLE_EQ(back.GetValue(), 62.5);
    TPoti other;
    other.ElementName = "PT2";
    EXPECT_FALSE(other.LoadState(ini, "Top", true));
}

TEST_F(PotiTest, DialogAppliesAllOrNothing)
{
    std::vector<std::string> boxes;
    // Every message box is recorded and answered with OK, so the invalid number shows up as text
    // instead of blocking the test.
    SetMessageBoxHandler([&](const MessageRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    TPoti p;
    p.SetValue(50);
    // Sets the which-th line edit in the dialog row with this label; the range row has two edits,
    // the left end and the right end.
    auto edit = [](const std::string& label, int which, const std::string& text) {
        TProp* row = RowNamed(label);
        ASSERT_NE(row, nullptr) << label;
        auto edits = row->Editor->findChildren<QLineEdit*>();
        ASSERT_GT(edits.size(), which);
        edits[which]->setText(QString::fromStdString(text));
    };
    {
        // The invalid default "abc" makes the whole dialog fail. The valid range and hint typed
        // with it are dropped too, and IgnoreNextPress stays false.
        DialogAnswer answer([&] {
            edit("Bereich", 0, "10");
            edit("Bereich", 1, "20");
            edit("Vorgabe", 0, "abc");
            edit("Hinweistext", 0, "Gain");
        });
        EXPECT_NE(p.EditProperties(), 1);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert"});
    EXPECT_EQ(p.LeftValue, 0);
    EXPECT_EQ(p.RightValue, 100);
    EXPECT_EQ(p.Hint, "Potentiometer");
    EXPECT_FALSE(p.IgnoreNextPress);
    {
        DialogAnswer answer([&] {
            edit("Bereich", 0, "10");
            // "20,5" with a comma is read as 20.5.
            edit("Bereich", 1, "20,5");
            edit("Vorgabe", 0, "12");
            edit("Hinweistext", 0, "Gain");
        });
        EXPECT_EQ(p.EditProperties(), 1);
    }
    EXPECT_EQ(p.LeftValue, 10);
    EXPECT_EQ(p.RightValue, 20.5);
    EXPECT_EQ(p.DefaultValue, 12);
    EXPECT_EQ(p.Hint, "Gain");
    // A successful OK sets IgnoreNextPress, which the next mouse press consumes.
    EXPECT_TRUE(p.IgnoreNextPress);
    EXPECT_EQ(p.Position, 100) << "the position stays, the value follows the new ends";
    // Step 100 of 200 on the new range 10..20.5 gives 10 + 0.5 * 10.5 = 15.25.
    EXPECT_DOUBLE_EQ(p.GetValue(), 15.25);
    // The digital knob offers neither range nor resolution.
    TDPoti d;
    {
        DialogAnswer answer([&] {
            // RowNamed returns null for labels the dialog lacks; the digital knob shows the
            // default row but no range or resolution row.
            EXPECT_EQ(RowNamed("Bereich"), nullptr);
            EXPECT_EQ(RowNamed("Auflösung"), nullptr);
            EXPECT_NE(RowNamed("Vorgabe"), nullptr);
        });
        d.EditProperties();
    }
    // Clears the handler, so the lambda that refers to the local list is not called after this
    // test returns.
    SetMessageBoxHandler({});
}

TEST_F(PotiTest, WebMapAndActions)
{
    test::TempDir dir;
    // WebBody writes the knob image into TempFiles below this folder, which the last check looks
    // for.
    PanelGlobals().WebRootFolder = dir.path();
    TPoti p;
    p.FullName = "Top.PT:1";
    p.SetHint("Gain <dB>");
    TStringList lines;
    // The colon in the full name becomes a space in the image file and map name, and the hint is
    // HTML-escaped into the alt text.
    p.WebBody(lines);
    // The 14 lines are the image, the map start, eleven areas for 0 % to 100 % in steps of 10 %
    // with actions 100 to 110, and the map end.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "<img src=\"\\TempFiles\\Top.PT 1.jpg\" border=\"0\" alt=\"Gain &lt;dB&gt;\" usemap=\"#Top.PT 1\">");
    EXPECT_EQ(lines[1], "<map name=\"Top.PT 1\">");
    EXPECT_EQ(lines[13], "</map>");
    // Triangle 0: the centre, (20 %, 100 %) and (0 %, 70 %) of 48 x 48.
    EXPECT_NE(lines[2].find("coords=\"24,24,10,48,0,34\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Action=100"), std::string::npos);
    EXPECT_NE(lines[2].find("title=\"0%\""), std::string::npos);
    EXPECT_NE(lines[12].find("coords=\"24,24,48,34,38,48\""), std::string::npos) << lines[12];
    EXPECT_NE(lines[12].find("Action=110"), std::string::npos);
    EXPECT_NE(lines[12].find("title=\"100%\""), std::string::npos);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("TempFiles/Top.PT 1.jpg"))));

    TStringList page;
    p.WebPageSnapshot(page);
    // The snapshot page reloads itself every 3 seconds.
    EXPECT_NE(std::find(page.begin(), page.end(), "<meta http-equiv=\"refresh\" content=\"3\">"), page.end());

    struct Row {
        int code, position;
    } rows[] = {{105, 100}, {110, 200}, {100, 0}, {103, 60}, {1000, 200}, {99, 200}};
    // Action 100 + n moves to n tenths of the range: 105 gives step 100 and 103 gives step 60.
    // Code 1000 ends at the last step, and 99 leaves the knob where it was.
    for (const Row& r : rows) {
        p.WebAction(r.code);
        EXPECT_EQ(p.Position, r.position) << r.code;
    }
    // WebRootFolder is global panel state, so it is cleared before the temp folder goes away.
    PanelGlobals().WebRootFolder.clear();
}

TEST_F(PotiTest, WebActionFromTheLinkThreadRunsOnTheElementsThread)
{
    TPoti p;
    std::atomic<bool> done{false};
    std::thread link([&] {
        // Called from another thread, WebAction does not move the knob itself; it waits until this
        // thread handles events.
        p.WebAction(105);
        done = true;
    });
    // The link thread waits until this thread has moved the knob: without
    // events handled here, nothing happens.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // For 100 ms this thread handled no events, so the knob is still at 0 and the worker has not
    // returned.
    EXPECT_FALSE(done.load());
    EXPECT_EQ(p.Position, 0);
    // qWaitFor handles events while it polls, which lets the action run; the worker then returns
    // and is joined.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 3000));
    link.join();
    EXPECT_EQ(p.Position, 100);
}

// ---- components ----

struct PotiRig {
    TPlatine sheet;
    // The sheet owns the component after AddObject; comp only points into it.
    TIOBauteil* comp = nullptr;
    // The knob is owned here, not by the sheet.
    std::unique_ptr<TPoti> element;
    // Registers the classes, builds the component by class name, adds it to the sheet, links it to
    // the knob and starts the simulation, so a test can step right away.
    explicit PotiRig(const char* cls, std::unique_ptr<TPoti> e) : element(std::move(e))
    {
        RegisterCoreClasses();
        RegisterPotSliderClasses();
        auto obj = CreateObjectByName(cls);
        comp = &static_cast<TIOBauteil&>(sheet.AddObject(std::move(obj)));
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
};

TEST_F(PotiTest, ComponentsNamesAndPins)
{
    // Each row gives the component class, the element class it links, the name prefix, the output
    // count, the help context and the output pin names in order.
    struct Row {
        const char* cls;
        const char* element;
        const char* prefix;
        int outputs;
        int help;
        std::vector<std::string> names;
    } rows[] = {
        {"TBTPoti", "TPoti", "PT", 1, 18150, {""}},
        {"TBTDPoti", "TDPoti", "DPT", 8, 18110, {"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}},
    };
    RegisterCoreClasses();
    RegisterPotSliderClasses();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cls);
        auto obj = CreateObjectByName(r.cls);
        auto& c = static_cast<TIOBauteil&>(*obj);
        EXPECT_EQ(c.FrontElementClass, r.element);
        EXPECT_EQ(c.Prefix, r.prefix);
        EXPECT_EQ(c.InputCount, 0);
        EXPECT_EQ(c.OutputCount, r.outputs);
        EXPECT_EQ(c.HelpContext, r.help);
        std::vector<std::string> names;
        // The analogue component has one unnamed output; the digital one names its eight outputs
        // from D7 down to D0.
        for (auto& p : c.Outputs)
            names.push_back(p->Name);
        EXPECT_EQ(names, r.names);
    }
    // Language 2 gives a French default name with \r splitting its two lines; language 0 is set
    // back afterwards.
    SetUiLanguage(2);
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTDPoti")).GetDefaultName(),
              "Ajusteur digital\r(Potentiom\xC3\xA8tre)");
    SetUiLanguage(0);
}

TEST_F(PotiTest, AnalogueOutputFollowsTheKnob)
{
    PotiRig rig("TBTPoti", std::make_unique<TPoti>());
    rig.sheet.SimStep();
    // The first step writes 0 instead of leaving the output at its start value.
    EXPECT_EQ(rig.comp->Out(0).Value, 0.0L) << "the first step writes 0, unlike the start value";
    rig.element->SetValue(37.5);
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(0).Value, 37.5L);
    // Written only on a change.
    rig.comp->SetOutputValue(0, 3);
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(0).Value, 3.0L);
}

TEST_F(PotiTest, DigitalOutputsCarryTheBits)
{
    // A plain knob becomes digital when its component links it.
    PotiRig rig("TBTDPoti", std::make_unique<TPoti>());
    // Linking to TBTDPoti switched the plain TPoti into digital mode.
    ASSERT_TRUE(rig.element->GetDigital());
    // Output 0 carries D7, so the string reads most significant bit first; 2.5 or more counts as
    // high.
    auto bits = [&] {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += rig.comp->Out(i).Value >= 2.5L ? 'H' : 'L';
        return s;
    };
    rig.element->SetValue(200);
    rig.sheet.SimStep();
    // 200 is 11001000 in binary.
    EXPECT_EQ(bits(), "HHLLHLLL");
    rig.element->SetValue(1);
    rig.sheet.SimStep();
    EXPECT_EQ(bits(), "LLLLLLLH");
    rig.element->SetValue(255);
    rig.sheet.SimStep();
    EXPECT_EQ(bits(), "HHHHHHHH");
    // A value written meanwhile stays while the knob rests.
    rig.comp->SetOutputHigh(3, false);
    rig.sheet.SimStep();
    EXPECT_EQ(bits(), "HHHLHHHH");
}

// ---- painting ----

QImage PotiRender(TPoti& p)
{
    QImage img(p.size(), QImage::Format_RGB32);
    // The image starts black, so any pixel the element leaves unpainted stays black.
    img.fill(Qt::black);
    p.render(&img);
    return img;
}

TEST_F(PotiTest, EveryKnobLookPaintsKnobDotAndScale)
{
    // Colours are kept with red in the low byte. So 0xECE9D8 paints as qRgb(0xD8, 0xE9, 0xEC),
    // pointer 0x00FF00 as green, and scale 0x0000FF as qRgb(255, 0, 0).
    PanelGlobals().PanelColor = 0xECE9D8;
    for (int style = 0; style < kKnobStyleCount; ++style) {
        SCOPED_TRACE(style);
        TPoti p;
        p.resize(120, 120);
        p.SetKnobStyle(style);
        p.PointerColor = 0x00FF00;
        p.ScaleColor = 0x0000FF;
        p.SetValue(75);
        const QImage img = PotiRender(p);
        // To look at them: VK_SAVE_LOOKS=1 writes the renders into the build folder.
        if (qEnvironmentVariableIsSet("VK_SAVE_LOOKS"))
            img.save(QString(VK_BINARY_DIR "/poti-look-%1.png").arg(style));
        // MarkerPoint gives the pixel of the pointer dot for the current value.
        const QPoint m = p.MarkerPoint();
        EXPECT_EQ(img.pixel(m), qRgb(0, 255, 0)) << "the dot in the pointer colour";
        // The knob covers the centre: neither panel nor scale colour there.
        const QRgb centre = img.pixel(60, 60);
        EXPECT_NE(centre, qRgb(0xD8, 0xE9, 0xEC));
        EXPECT_NE(centre, qRgb(255, 0, 0));
        // The first tick at the lower left, outside the knob, in the scale colour.
        const int t = (120 - 4) / 8;
        const int r0 = int(std::nearbyint((120 - 4) / 2.0 - t));
        const double theta = 5.5415926535897935;
        const int x = 60 + int(std::nearbyint(std::sin(theta) * (t + r0 - 2)));
        const int y = 60 + int(std::nearbyint(std::cos(theta) * (t + r0 - 2)));
        EXPECT_EQ(img.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
        // Corners stay panel coloured.
        EXPECT_EQ(img.pixel(3, 3), qRgb(0xD8, 0xE9, 0xEC));
    }
    // Without a scale the same spot shows the panel.
    TPoti p;
    p.resize(120, 120);
    // Scale characteristic 0 draws no ticks.
    p.ScaleCharacteristic = 0;
    const QImage img = PotiRender(p);
    const int t = (120 - 4) / 8;
    const int r0 = int(std::nearbyint((120 - 4) / 2.0 - t));
    const int x = 60 + int(std::nearbyint(std::sin(5.5415926535897935) * (t + r0 - 2)));
    const int y = 60 + int(std::nearbyint(std::cos(5.5415926535897935) * (t + r0 - 2)));
    EXPECT_EQ(img.pixel(x, y), qRgb(0xD8, 0xE9, 0xEC));
}

TEST_F(PotiTest, MarkerTurnsClockwiseFromLowerLeftToLowerRight)
{
    TPoti p;
    p.resize(100, 100);
    // Angle -4.0 at 0, -1.6 at the centre, 0.8 at the end; radius (W - F) / 5.
    struct Row {
        int position;
        double phi;
    } rows[] = {{0, -4.0}, {100, -1.6}, {200, 0.8}, {50, -2.8}};
    for (const Row& r : rows) {
        p.Position = int16_t(r.position);
        const QPoint m = p.MarkerPoint();
        // The dot sits 98 / 5 = 19.6 pixels from the centre (50, 50).
        EXPECT_EQ(m.x(), int(std::nearbyint(std::cos(r.phi) * 98 / 5 + 50))) << r.position;
        EXPECT_EQ(m.y(), int(std::nearbyint(std::sin(r.phi) * 98 / 5 + 50))) << r.position;
    }
    // Integer division: 96 / 30 is 3, so the dot's radius is 5.
    EXPECT_EQ(p.MarkerRadius(), 96 / 30 + 2);
}

TEST(ScaleTicks, LongTicksAreStartAndEveryDistanceAfter)
{
    // j starts at 0 for each row, and the same variable goes into all twelve calls. Start 3 with
    // distance 4 marks ticks 3, 7 and 11 long; start 0 marks none.
    struct Row {
        int start, distance;
        std::string pattern;   // ticks 1..12, L long, s short
    } rows[] = {
        {1, 1, "LLLLLLLLLLLL"}, {1, 2, "LsLsLsLsLsLs"}, {3, 4, "ssLsssLsssLs"}, {5, 2, "ssssLsLsLsLs"},
        {0, 2, "ssssssssssss"},
    };
    for (const Row& r : rows) {
        int j = 0;
        std::string got;
        for (int k = 1; k <= 12; ++k)
            got += ScaleTickIsLong(k, j, r.start, r.distance) ? 'L' : 's';
        EXPECT_EQ(got, r.pattern) << r.start << "/" << r.distance;
    }
}

} // namespace
