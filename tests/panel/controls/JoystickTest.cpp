// The joystick and the thumbwheel with their components: geometry and
// values of the stick, the drag with the centre snap, hotkeys with auto
// return, the browser grid and its delayed return read once per step, the
// stream and retained state; the wheel's queue, its clock pulse timeline,
// drag, web areas and the change of orientation; what both paint.
#include "panel/controls/BT_Joystick.h"
#include "panel/controls/ControlsKit.h"
#include "panel/controls/MediaControlClasses.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QPushButton>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace vk;
using namespace vk::test;

namespace {

// A component on a sheet with its element linked, started.
template <class E>
struct JoystickRig {
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    std::unique_ptr<E> element = std::make_unique<E>();
    // Registers the class sets before creating the component by name. The element is linked before
    // the sheet is prepared and started.
    explicit JoystickRig(const char* cls)
    {
        RegisterCoreClasses();
        RegisterMediaControlClasses();
        comp = &static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName(cls)));
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
    // Runs before the members are destroyed, so the sheet's components are removed while the
    // linked element still exists.
    ~JoystickRig() { sheet.Objects.clear(); }
    // Any output value of 2.5 or more counts as high.
    bool High(int out) const { return comp->Out(out).Value >= 2.5L; }
};

QImage JoystickRender(QWidget& w, const char* name)
{
    // Works like the input-look shot, but saves the PNG only when VK_SAVE_LOOKS is set.
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img);
    if (qEnvironmentVariableIsSet("VK_SAVE_LOOKS"))
        img.save(QStringLiteral(VK_BINARY_DIR "/") + name + ".png");
    return img;
}

// Fills the next property dialog with fill, then presses OK.

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(JoystickTest, FieldLimitsAndValuePixelMapping)
{
    TFPJoystick j;
    ASSERT_EQ(j.FrameWidth(), 8);
    EXPECT_EQ(j.size(), QSize(96, 96));
    EXPECT_EQ(j.Field.left(), 13);
    EXPECT_EQ(j.Field.right(), 83);
    EXPECT_EQ(j.MinX, 18);
    EXPECT_EQ(j.MinY, 18);
    EXPECT_EQ(j.MaxX, 78);
    EXPECT_EQ(j.MaxY, 78);
    // A new stick sits in the lower left corner until its default is applied.
    EXPECT_EQ(j.GetValue(), QPoint(-100, -100));
    j.ApplyDefaultState();
    EXPECT_EQ(j.GetValue(), QPoint(0, 0));

    // The knob range 18..78 gives 60 pixels for 200 values, centred on pixel 48, so one pixel is
    // about 3.33 values. x 50 lands on 48 + 15 = 63. y grows upward, so the widget row is 96 minus
    // that offset. GetValue reads back from the pixel: 49 reads 3.
    struct Row {
        QPoint value;
        QPoint centre;   // knob centre in widget coordinates
        QPoint readBack;
    } rows[] = {
        {{50, 0}, {63, 96 - 48}, {50, 0}},
        {{-100, 100}, {18, 96 - 78}, {-100, 100}},
        {{100, -100}, {78, 96 - 18}, {100, -100}},
        // 60 pixels for 200 values: 1 lands on the centre pixel and reads 0.
        {{1, -1}, {48, 48}, {0, 0}},
        {{3, 0}, {49, 48}, {3, 0}},
    };
    for (const Row& r : rows) {
        // Folds x and y into one number, so a failing row can be identified.
        SCOPED_TRACE(r.value.x() * 1000 + r.value.y());
        j.SetValue(r.value);
        EXPECT_EQ(j.Knob->geometry().center(), r.centre);
        EXPECT_EQ(j.GetValue(), r.readBack);
        // The crosshair runs through the knob centre.
        EXPECT_EQ(j.HLine.top(), r.centre.y());
        EXPECT_EQ(j.VLine.left(), r.centre.x());
    }
    // Out of range values stay on the field.
    j.SetValue({500, -500});
    EXPECT_EQ(j.GetValue(), QPoint(100, -100));
    // A resize lays the field out again and returns to the default.
    j.DefaultValue = {-50, 50};
    // The element is shown offscreen before resizing. A width of 136 moves MaxX to 136 - 18 = 118
    // and puts the stick back at DefaultValue.
    j.setAttribute(Qt::WA_DontShowOnScreen);
    j.show();
    j.resize(136, 96);
    EXPECT_EQ(j.MaxX, 118);
    EXPECT_EQ(j.GetValue(), QPoint(-50, 50));
}

TEST_F(JoystickTest, DragFollowsTheMouseAndSnapsNearTheCentre)
{
    TFPJoystick j;
    j.ApplyDefaultState();
    // Mouse positions in element coordinates, given to the knob in its own.
    auto moveTo = [&](int x, int y) { j.KnobMouseMove(QPoint(x, y) - j.Knob->pos()); };
    j.KnobMouseMove({0, 0});
    EXPECT_EQ(j.GetValue(), QPoint(0, 0)) << "no drag without a press";
    j.KnobMouseDown(Qt::LeftButton);
    EXPECT_TRUE(j.KnobHeld);
    // With snap on, an axis within 4 pixels of the centre reads 0. Five pixels off gives 5 × 10/3
    // ≈ 17. Without snap, 4 pixels reads 13. y counts upward, and points beyond the field clamp to
    // its edge.
    struct Row {
        int x, y;
        bool snap;
        QPoint value;
    } rows[] = {
        {52, 44, true, {0, 0}},          // 4 pixels from the centre on both axes
        {53, 48, true, {17, 0}},         // 5 pixels: no snap on x
        {48, 43, true, {0, 17}},
        {52, 44, false, {13, 13}},
        {78, 18, true, {100, 100}},
        {200, 200, true, {100, -100}},   // beyond the field: its edge
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x * 1000 + r.y);
        j.CentreSnap = r.snap;
        moveTo(r.x, r.y);
        EXPECT_EQ(j.GetValue(), r.value);
    }
    j.KnobMouseUp(Qt::LeftButton);
    EXPECT_FALSE(j.KnobHeld);
    EXPECT_EQ(j.GetValue(), QPoint(100, -100)) << "without auto return the stick stays";

    j.AutoReturn = true;
    j.DefaultValue = {20, 40};
    j.KnobMouseDown(Qt::LeftButton);
    moveTo(30, 30);
    // A right-button release leaves the drag on and the stick where it is. A left release with
    // AutoReturn puts the knob on the pixel of the default, which is compared through
    // ValueToPoint.
    j.KnobMouseUp(Qt::RightButton);
    EXPECT_TRUE(j.Dragging) << "only the left button ends the drag";
    EXPECT_NE(j.GetValue(), QPoint(20, 40));
    j.KnobMouseUp(Qt::LeftButton);
    EXPECT_EQ(j.KnobPoint(), j.ValueToPoint({20, 40}));
}

TEST_F(JoystickTest, KeysWheelAndDirectionHotkeys)
{
    TFPJoystick j;
    j.ApplyDefaultState();
    const QPoint c = j.KnobPoint();
    // PageUp and wheel up add one pixel, PageDown and wheel down take one away, End jumps to the
    // maximum and Home to the minimum. The boolean moves X instead of Y, which ends at (MinX + 1,
    // MaxY - 1).
    j.KeyDownHandler(Qt::Key_PageUp, false);
    EXPECT_EQ(j.KnobPoint(), c + QPoint(0, 1));
    j.KeyDownHandler(Qt::Key_PageDown, true);
    EXPECT_EQ(j.KnobPoint(), c + QPoint(-1, 1));
    j.KeyDownHandler(Qt::Key_End, false);
    EXPECT_EQ(j.GetValue().y(), 100);
    j.KeyDownHandler(Qt::Key_Home, true);
    EXPECT_EQ(j.GetValue().x(), -100);
    j.WheelDownHandler(false);
    j.WheelUpHandler(true);
    EXPECT_EQ(j.KnobPoint(), QPoint(j.MinX + 1, j.MaxY - 1));

    j.AutoReturn = true;
    j.DefaultValue = {10, -10};
    struct Row {
        int action;
        QPoint held;
        bool returns;
    } rows[] = {
        {1, {0, 0}, true},      {3, {0, 100}, true},     {4, {-100, 100}, true},  {5, {-100, 0}, true},
        {6, {-100, -100}, true}, {7, {0, -100}, true},    {8, {100, -100}, true},  {9, {100, 0}, true},
        {10, {100, 100}, true},  {2, {10, -10}, false},
    };
    // Actions 1 and 3 to 10 hold the stick at the centre or at one of eight edge points and return
    // it to DefaultValue on release. Action 2 sets the default itself and does not move the stick
    // on release. The value is reset before the release, so its effect shows separately.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        j.SetValue({-60, 60});
        THotkey& h = *j.HotkeyList[4];
        h.Key = 'J';
        h.Action = r.action;
        j.HotkeyDown('J', 0);
        EXPECT_EQ(j.GetValue(), r.held);
        j.SetValue({-60, 60});
        j.HotkeyUp('J', 0);
        EXPECT_EQ(j.GetValue(), r.returns ? QPoint(10, -10) : QPoint(-60, 60));
    }
    EXPECT_EQ(j.HotkeyActions->size(), 11u);
    // Entry 6 belongs to action 6, which sends the stick to (-100, -100).
    EXPECT_EQ((*j.HotkeyActions)[6], "= SW");
}

TEST_F(JoystickTest, WebGridSetsTheStickAndAutoReturnFollowsAfter251ms)
{
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    TFPJoystick j;
    j.FullName = "Top.JST:1";
    TStringList lines;
    j.WebBody(lines);
    // Two leading lines, one area per cell of the 5 × 5 grid, and the closing tag.
    ASSERT_EQ(lines.size(), 2u + 25u + 1u);
    EXPECT_EQ(lines[1], "<map name=\"Top.JST 1\">");
    EXPECT_NE(lines[2].find("coords=\"0,0,19,19\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Action=100"), std::string::npos);
    EXPECT_NE(lines[14].find("coords=\"38,38,58,58\""), std::string::npos) << lines[14];
    EXPECT_NE(lines[14].find("Action=112"), std::string::npos);
    EXPECT_NE(lines[26].find("coords=\"77,77,96,96\""), std::string::npos) << lines[26];
    EXPECT_NE(lines[26].find("Action=124"), std::string::npos);
    EXPECT_EQ(lines.back(), "</map>");
    PanelGlobals().WebRootFolder.clear();

    FakeClock clock;
    ScopedClock use(clock);
    struct Row {
        int code;
        QPoint value;
    } rows[] = {{100, {-100, 100}}, {112, {0, 0}}, {124, {100, -100}}, {107, {0, 50}}, {121, {-50, -100}}};
    // Codes run 100 + row × 5 + column from the top left in steps of 50. For 107 that is row 1,
    // column 2, so x = -100 + 2 × 50 = 0 and y = 100 - 50 = 50.
    for (const Row& r : rows) {
        j.WebAction(r.code);
        EXPECT_EQ(j.GetValue(), r.value) << r.code;
    }
    // Without auto return the stick stays.
    clock.AdvanceMs(1000);
    // Without AutoReturn, repeated reads keep the value and no press time is recorded.
    EXPECT_EQ(j.ReadValue(), QPoint(-50, -100));
    EXPECT_EQ(j.ReadValue(), QPoint(-50, -100));
    EXPECT_EQ(j.WebPressTime, 0u);

    // With auto return, through the component: both outputs come from one read.
    JoystickRig<TFPJoystick> rig("TBTJoyst");
    rig.element->AutoReturn = true;
    rig.element->DefaultValue = {30, -30};
    rig.element->WebAction(104);
    clock.AdvanceMs(250);
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(2).Value, 100.0L);
    EXPECT_EQ(rig.comp->Out(1).Value, 100.0L);
    clock.AdvanceMs(1);
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(2).Value, 100.0L) << "the step of the return puts out the web value";
    EXPECT_EQ(rig.comp->Out(1).Value, 100.0L) << "X and Y from the same read";
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(2).Value, 30.0L);
    EXPECT_EQ(rig.comp->Out(1).Value, -30.0L);
    // A tick count that wrapped meanwhile still counts the time.
    clock.SetTickCountMs(0xFFFFFF00u);
    rig.element->WebAction(100);
    clock.AdvanceMs(300);
    rig.element->ReadValue();
    EXPECT_EQ(rig.element->GetValue(), QPoint(30, -30));
}

TEST_F(JoystickTest, ComponentPinsAndOutputsEveryStep)
{
    JoystickRig<TFPJoystick> rig("TBTJoyst");
    EXPECT_EQ(rig.comp->Prefix, "JST");
    EXPECT_EQ(rig.comp->FrontElementClass, "TFPJoystick");
    EXPECT_EQ(rig.comp->HelpContext, 18175);
    EXPECT_EQ(rig.comp->InputCount, 0);
    ASSERT_EQ(rig.comp->OutputCount, 3);
    // Output 2 is X and output 1 is Y, as the value checks below rely on.
    EXPECT_EQ(rig.comp->Out(0).Name, "MOV");
    EXPECT_EQ(rig.comp->Out(1).Name, "Y");
    EXPECT_EQ(rig.comp->Out(2).Name, "X");
    EXPECT_EQ(rig.comp->GetDefaultName(), "Joystick\r(virt.)");

    rig.element->SetValue({-40, 70});
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(2).Value, -40.0L);
    EXPECT_EQ(rig.comp->Out(1).Value, 70.0L);
    EXPECT_FALSE(rig.High(0));
    // Written every step, also when the stick did not move.
    rig.comp->SetOutputValue(2, 5);
    rig.element->KnobMouseDown(Qt::RightButton);
    rig.sheet.SimStep();
    EXPECT_EQ(rig.comp->Out(2).Value, -40.0L);
    // MOV goes high while any mouse button holds the knob and falls on release.
    EXPECT_TRUE(rig.High(0)) << "any button holds the knob";
    rig.element->KnobMouseUp(Qt::RightButton);
    rig.sheet.SimStep();
    EXPECT_FALSE(rig.High(0));
}

TEST_F(JoystickTest, StreamAndRetainedState)
{
    TFPJoystick j;
    // 100 pixels for X, 80 for Y: the values below fall on whole pixels.
    j.resize(136, 116);
    j.DefaultValue = {-20, 60};
    j.CentreSnap = false;
    j.AutoReturn = true;
    j.Knob->KnobColor = 0x00AA00;
    TStream s(true);
    {
        TWriter w(s);
        j.WriteData(w);
    }
    TFPJoystick back;
    TStream in(s.bytes(), false);
    TReader r(in);
    back.ReadData(r, kCurrentVersion);
    // Nothing left over means ReadData consumed exactly what WriteData wrote.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.size(), QSize(136, 116));
    EXPECT_EQ(back.DefaultValue, QPoint(-20, 60));
    EXPECT_FALSE(back.CentreSnap);
    EXPECT_TRUE(back.AutoReturn);
    EXPECT_EQ(back.Knob->KnobColor, 0x00AA00u);
    EXPECT_EQ(back.MaxX, 136 - 18);
    EXPECT_EQ(back.GetValue(), QPoint(-20, 60)) << "reading applies the default";
    // Showing the read element keeps the stick where it is.
    back.SetValue({90, 90});
    back.setAttribute(Qt::WA_DontShowOnScreen);
    back.show();
    EXPECT_EQ(back.GetValue(), QPoint(90, 90));

    test::TempDir dir;
    j.ElementName = "JST1";
    j.SetValue({46, -75});
    {
        // The ini lives in its own scope and UpdateFile writes it before the second instance opens
        // the same file. Values go to the section "Top.<ElementName>".
        TIniFile ini(dir.file("state.set"));
        j.SaveState(ini, "Top");
        ini.UpdateFile();
    }
    TIniFile ini(dir.file("state.set"));
    EXPECT_EQ(ini.ReadInteger("Top.JST1", "ValueX", 0), 46);
    EXPECT_EQ(ini.ReadInteger("Top.JST1", "ValueY", 0), -75);
    back.ElementName = "JST1";
    // The check pass (true) only reports whether the section exists. The second call applies the
    // stored values, and a name with no section yields false.
    EXPECT_TRUE(back.LoadState(ini, "Top", true));
    EXPECT_EQ(back.GetValue(), QPoint(90, 90)) << "the check pass changes nothing";
    EXPECT_TRUE(back.LoadState(ini, "Top", false));
    EXPECT_EQ(back.GetValue(), QPoint(46, -75));
    back.ElementName = "JST2";
    EXPECT_FALSE(back.LoadState(ini, "Top", true));
}

TEST_F(JoystickTest, LookHasKnobCrosshairAndBlackField)
{
    // Sets the panel colour before the element is created.
    PanelGlobals().PanelColor = 0xECE9D8;
    TFPJoystick j;
    j.SetValue({50, 50});
    const QImage img = JoystickRender(j, "joystick");
    const QPoint c = j.Knob->geometry().center();
    // Checks the knob's red, its white highlight up and left of centre, and the black field,
    // including a column crossed by the crosshair.
    EXPECT_EQ(img.pixel(c + QPoint(3, 3)), qRgb(255, 0, 0)) << "red knob";
    EXPECT_EQ(img.pixel(c.x() - 5, c.y() - 4), qRgb(255, 255, 255)) << "its highlight";
    EXPECT_EQ(img.pixel(25, 30), qRgb(0, 0, 0)) << "black field";
    EXPECT_EQ(img.pixel(c.x(), 25), qRgb(0, 0, 0));
}

// ---- thumbwheel ----

class ThumbwheelTest : public JoystickTest {};

std::string Queue(TFPRaendel& w)
{
    // Drains the queue in arrival order, writing U for an up step and D for a down step, and
    // leaves it empty.
    std::string s;
    TWheelEvent e;
    while (w.TakeEvent(e))
        s += e.Up ? 'U' : 'D';
    return s;
}

TEST_F(ThumbwheelTest, StepsFromEverySourceQueueInOrder)
{
    TFPRaendel w;
    EXPECT_EQ(w.size(), QSize(16, 32));
    // Keys, the hotkey and web actions all feed one queue, which keeps their order of arrival: six
    // steps alternating from U.
    w.KeyDownHandler(Qt::Key_PageUp);
    w.KeyDownHandler(Qt::Key_End);
    w.KeyDownHandler(Qt::Key_Home);
    w.KeyDownHandler(Qt::Key_A);
    THotkey& h = *w.HotkeyList[0];
    h.Key = 'W';
    h.Action = 2;
    w.HotkeyDown('W', 0);
    w.HotkeyUp('W', 0);
    w.WebAction(4);
    w.WebAction(5);
    w.WebAction(6);
    EXPECT_EQ(Queue(w), "UDUDUD");

    // An upright wheel dragged down by 10 pixels in 4 moves: 4 down steps.
    w.KnurlMouseDown(Qt::LeftButton, {5, 5});
    for (int y : {8, 10, 13, 15})
        w.KnurlMouseMove({5, y});
    w.KnurlMouseMove({9, 15});
    w.KnurlMouseUp(Qt::LeftButton);
    w.KnurlMouseMove({5, 2});
    EXPECT_EQ(Queue(w), "DDDD");
    EXPECT_EQ(w.DragStart, QPoint(5, 5));

    w.SetHorizontal(true);
    EXPECT_EQ(w.size(), QSize(32, 16));
    // On a lying wheel, a move to the right steps up and a move to the left steps down.
    w.KnurlMouseDown(Qt::LeftButton, {10, 5});
    w.KnurlMouseMove({12, 9});
    w.KnurlMouseMove({4, 0});
    w.KnurlMouseUp(Qt::LeftButton);
    EXPECT_EQ(Queue(w), "UD");

    // The knurl lines move with the steps: right on a lying wheel's step up,
    // up on an upright wheel's step up; the phase runs 0..4.
    struct Row {
        bool horizontal, up;
        int from, to;
    } rows[] = {{true, true, 1, 2}, {true, true, 3, 0}, {true, false, 1, 4}, {true, false, 3, 2},
                {false, true, 2, 1}, {false, false, 3, 0}, {false, false, 0, 1}};
    for (const Row& r : rows) {
        w.Horizontal = r.horizontal;
        w.Knurl->Phase = r.from;
        r.up ? w.StepUp() : w.StepDown();
        EXPECT_EQ(w.Knurl->Phase, r.to) << r.horizontal << r.up << r.from;
    }
}

TEST_F(ThumbwheelTest, BrowserStepsStopAtTheQueueLimit)
{
    TFPRaendel w;
    // Web steps beyond kWebQueueLimit are dropped, while the panel's own StepDown is still queued.
    for (size_t i = 0; i < TFPRaendel::kWebQueueLimit + 5; ++i)
        w.WebAction(4);
    EXPECT_EQ(w.PendingEvents(), TFPRaendel::kWebQueueLimit);
    // The panel's own steps are never refused.
    w.StepDown();
    EXPECT_EQ(w.PendingEvents(), TFPRaendel::kWebQueueLimit + 1);
}

TEST_F(ThumbwheelTest, EachStepIsOnePulseSixHighSixLow)
{
    JoystickRig<TFPRaendel> rig("TBTRaendel");
    EXPECT_EQ(rig.comp->Prefix, "RDL");
    EXPECT_EQ(rig.comp->Out(0).Name, "|CLK");
    EXPECT_EQ(rig.comp->Out(1).Name, "U/D");
    EXPECT_EQ(rig.comp->HelpContext, 18135);
    // Steps made before the start are dropped.
    rig.element->StepDown();
    rig.sheet.SimStopAll();
    rig.sheet.SimStartAll();
    EXPECT_EQ(rig.element->PendingEvents(), 0u);

    rig.element->StepUp();
    rig.element->StepUp();
    rig.element->StepDown();
    std::string clk, ud;
    // Each step is six high and six low CLK steps, with U/D held for all twelve. Two ups give 24 U
    // and one down gives 12 D, and CLK stays low once the queue is empty.
    for (int i = 0; i < 40; ++i) {
        rig.sheet.SimStep();
        clk += rig.High(0) ? '1' : '0';
        ud += rig.High(1) ? 'U' : 'D';
    }
    EXPECT_EQ(clk, "111111000000111111000000111111000000" "0000");
    EXPECT_EQ(ud.substr(0, 24), std::string(24, 'U'));
    EXPECT_EQ(ud.substr(24, 12), std::string(12, 'D'));
    EXPECT_EQ(rig.element->PendingEvents(), 0u);
    // A step while idle starts at once.
    rig.element->StepUp();
    rig.sheet.SimStep();
    EXPECT_TRUE(rig.High(0));
    EXPECT_TRUE(rig.High(1));
}

TEST_F(ThumbwheelTest, WebAreasFollowTheOrientation)
{
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    TFPRaendel w;
    w.FullName = "Top.RDL:1";
    struct Row {
        bool horizontal;
        const char* up;
        const char* down;
    } rows[] = {{false, "0,0,16,16", "0,16,16,32"}, {true, "16,0,32,16", "0,0,16,16"}};
    for (const Row& r : rows) {
        w.SetHorizontal(r.horizontal);
        TStringList lines;
        w.WebBody(lines);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_NE(lines[2].find(std::string("coords=\"") + r.up + "\""), std::string::npos) << lines[2];
        EXPECT_NE(lines[2].find("Action=4"), std::string::npos);
        EXPECT_NE(lines[2].find("title=\"UP\""), std::string::npos);
        EXPECT_NE(lines[3].find(std::string("coords=\"") + r.down + "\""), std::string::npos) << lines[3];
        EXPECT_NE(lines[3].find("Action=5"), std::string::npos);
    }
    PanelGlobals().WebRootFolder.clear();
}

TEST_F(ThumbwheelTest, DialogTurnsTheWheelAndStreamKeepsIt)
{
    TFPRaendel w;
    {
        // The callback fills the dialog when it opens by ticking the "Waagerecht" row. The test
        // expects EditProperties to return 1 and the wheel to be lying afterwards.
        DialogAnswer answer([] {
            auto* row = RowNamed("Waagerecht");
            ASSERT_NE(row, nullptr);
            static_cast<TCheckPropEditor*>(row->Editor)->Check->setChecked(true);
        });
        EXPECT_EQ(w.EditProperties(), 1);
    }
    EXPECT_TRUE(w.Horizontal);
    EXPECT_EQ(w.size(), QSize(32, 16));
    w.Knurl->KnurlColor = 0x0000FF;
    TStream s(true);
    {
        TWriter wr(s);
        w.WriteData(wr);
    }
    TFPRaendel back;
    TStream in(s.bytes(), false);
    TReader r(in);
    back.ReadData(r, kCurrentVersion);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(back.Horizontal);
    EXPECT_EQ(back.size(), QSize(32, 16));
    EXPECT_EQ(back.Knurl->KnurlColor, 0x0000FFu);
}

TEST_F(ThumbwheelTest, LookIsAShadedCylinderWithKnurlLines)
{
    TFPRaendel w;
    w.resize(24, 48);
    const QImage img = JoystickRender(w, "thumbwheel-upright");
    // Upright: dark grey at the top and bottom edges, light in the middle.
    const QColor top = img.pixel(12, 2), middle = img.pixel(12, 23), bottom = img.pixel(12, 45);
    // Red serves as brightness: the middle must beat both edges by more than 60.
    EXPECT_GT(middle.red(), top.red() + 60);
    EXPECT_GT(middle.red(), bottom.red() + 60);
    // Knurl lines every 4 pixels across the wheel, in the knurl grey.
    int lines = 0;
    for (int y = 2; y < 46; ++y)
        if (img.pixel(12, y) == qRgb(128, 128, 128))
            ++lines;
    EXPECT_GE(lines, 10);
    w.SetHorizontal(true);
    const QImage lying = JoystickRender(w, "thumbwheel-lying");
    // Lying, the wheel is lighter at column 23 than at its left edge.
    EXPECT_GT(QColor(lying.pixel(23, 12)).red(), QColor(lying.pixel(2, 12)).red() + 60);
}

} // namespace
