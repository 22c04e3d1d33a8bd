// The switch and push-button element: input state tables, the web press on
// a hand-moved clock, retained state, the stream of all four looks (with
// embedded pictures, also damaged ones) and the property dialog.
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/SchalterDlg.h"

#include "panel/base/PanelGlobals.h"
#include "core/ui/DialogHooks.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vk;

namespace {

class SchalterTest : public ::testing::Test {
protected:
    // Each test starts with interface language 0, so the hints, hotkey action texts and dialog
    // strings checked below are those of that language; a test that changes the language restores
    // 0 itself.
    void SetUp() override { SetUiLanguage(0); }
};

// Serialises through WriteData into a fresh stream and returns the raw bytes, so two saves can be
// compared byte for byte.
std::vector<uint8_t> SchalterSave(const TSchalter& s)
{
    TStream st;
    TWriter w(st);
    s.WriteData(w);
    return st.bytes();
}

// Reads with stream version 46 unless a test passes an older one, and fails the test if any byte
// is left over, so a load that skips or misreads a field shows up even when the checked fields
// look right.
void SchalterLoad(TSchalter& s, const std::vector<uint8_t>& bytes, int version = 46)
{
    TStream st(bytes, false);
    TReader r(st);
    s.ReadData(r, version);
    EXPECT_EQ(st.remaining(), 0u);
}

// A fresh element is an off Kippschalter2 of 33 by 46 with ten hotkey slots; turning it into a
// push button changes the type, the hint and the offered hotkey actions.
TEST_F(SchalterTest, NewElementIsAnOffSwitchOfTheDefaultSize)
{
    TSchalter s;
    EXPECT_FALSE(s.IsOn());
    EXPECT_FALSE(s.GetTaster());
    EXPECT_EQ(s.GetTyp(), Kippschalter2);
    EXPECT_EQ(s.size(), QSize(33, 46));
    EXPECT_EQ(s.Hint, "Schalter");
    EXPECT_EQ(s.HotkeyList.size(), 10u);
    // The five switch actions are addressed by index 0 to 4 in the HotkeyActions test: none,
    // toggle, on, off and back to the default.
    EXPECT_EQ(*s.HotkeyActions, (TStringList{" ---", "= TOG", "= ON", "= OFF", "= RST"}));
    s.SetTaster(true);
    EXPECT_EQ(s.GetTyp(), Druckschalter);
    EXPECT_EQ(s.Hint, "Taster");
    EXPECT_EQ(*s.HotkeyActions, (TStringList{" --- ", "= PSH"}));
}

// One row: the input, and the state after it for a switch starting off,
// a switch starting on and a push button starting off.
struct InputRow {
    // Label shown by SCOPED_TRACE when a row fails.
    const char* what;
    std::function<void(TSchalter&)> act;
    bool fromOff, fromOn, push;
};

TEST_F(SchalterTest, InputStateTable)
{
    // Left click and space toggle a switch but hold a push button only while down. A right click
    // changes nothing. Page up and End force on, page down and Home force off, even for a push
    // button. Any other key does nothing. The wheel sets a switch on or off but leaves a push
    // button alone.
    const std::vector<InputRow> rows = {
        {"left click", [](TSchalter& s) { s.MouseDown(Qt::LeftButton); }, true, false, true},
        {"left click and release", [](TSchalter& s) { s.MouseDown(Qt::LeftButton); s.MouseUp(Qt::LeftButton); }, true, false, false},
        {"right click", [](TSchalter& s) { s.MouseDown(Qt::RightButton); s.MouseUp(Qt::RightButton); }, false, true, false},
        {"space", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_Space); }, true, false, true},
        {"space released", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_Space); s.KeyUpHandler(Qt::Key_Space); }, true, false, false},
        {"page up", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_PageUp); }, true, true, true},
        {"end", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_End); }, true, true, true},
        {"page down", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_PageDown); }, false, false, true},
        {"home", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_Home); }, false, false, true},
        {"other key", [](TSchalter& s) { s.KeyDownHandler(Qt::Key_A); }, false, true, false},
        {"wheel up", [](TSchalter& s) { s.WheelUpHandler(); }, true, true, false},
        {"wheel down", [](TSchalter& s) { s.WheelDownHandler(); }, false, false, false},
    };
    for (const InputRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Three fresh elements per row, so no state carries over from an earlier row.
        TSchalter off, on, push;
        on.SetEingeschaltet(true);
        push.SetTaster(true);
        row.act(off);
        row.act(on);
        row.act(push);
        EXPECT_EQ(off.IsOn(), row.fromOff);
        EXPECT_EQ(on.IsOn(), row.fromOn);
        EXPECT_EQ(push.IsOn(), row.push);
    }
}

// Real Qt events go through the widget's event handling rather than calling the handlers directly.
// The wheel delta of -120 is one notch downward and turns the switch off, as WheelDownHandler
// does.
TEST_F(SchalterTest, WidgetEventsReachTheHandlers)
{
    TSchalter s;
    s.show();
    const QPointF c(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, c, s.mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&s, &press);
    EXPECT_TRUE(s.IsOn());
    QWheelEvent down(c, s.mapToGlobal(c), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&s, &down);
    EXPECT_FALSE(s.IsOn());
    // The space press toggles from off to on. This matches the "space" row of the table.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&s, &space);
    EXPECT_TRUE(s.IsOn());
    // A held key repeats; a switch must not flutter.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(&s, &repeat);
    EXPECT_TRUE(s.IsOn());
}

// Look 1 shows ButtonCtl over the whole element with LampCtl hidden. Look 3 shows only LampCtl.
TEST_F(SchalterTest, ChildControlsOfTheButtonAndLampLooks)
{
    TSchalter s;
    s.resize(80, 30);
    s.SetDisplayMode(1);
    s.show();
    ASSERT_TRUE(s.ButtonCtl->isVisible());
    EXPECT_FALSE(s.LampCtl->isVisible());
    EXPECT_EQ(s.ButtonCtl->geometry(), s.rect());
    // A click on the button goes to the element; only the left button counts.
    const QPointF c(5, 5);
    QMouseEvent right(QEvent::MouseButtonPress, c, s.ButtonCtl->mapToGlobal(c), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(s.ButtonCtl, &right);
    EXPECT_FALSE(s.IsOn());
    QMouseEvent left(QEvent::MouseButtonPress, c, s.ButtonCtl->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s.ButtonCtl, &left);
    EXPECT_TRUE(s.IsOn());
    // OwnerDown follows the element's state: it is set by the left press and cleared when
    // SetEingeschaltet(false) turns the element off.
    EXPECT_TRUE(s.ButtonCtl->OwnerDown);
    // While down the control shows the colours exchanged; the model keeps the released ones.
    EXPECT_EQ(s.ButtonCtl->BeginColor(), 0x808080u);
    EXPECT_EQ(s.Button.BeginColor, 0xC0C0C0u);
    s.SetEingeschaltet(false);
    EXPECT_FALSE(s.ButtonCtl->OwnerDown);

    s.SetDisplayMode(3);
    EXPECT_FALSE(s.ButtonCtl->isVisible());
    ASSERT_TRUE(s.LampCtl->isVisible());
    s.SetEingeschaltet(true);
    EXPECT_TRUE(s.LampCtl->LedOn());
    // The lamp's outer border is drawn down while on and up while off.
    EXPECT_EQ(s.LampCtl->OuterBorderStyle(), iablsDown);
    s.SetEingeschaltet(false);
    EXPECT_EQ(s.LampCtl->OuterBorderStyle(), iablsUp);
}

// RepaintCount grows only on a real state change. Setting off on an off element leaves it
// unchanged, and turning it on adds exactly one.
TEST_F(SchalterTest, SettingTheSameStateRepaintsNothing)
{
    TSchalter s;
    const int before = s.RepaintCount;
    s.SetEingeschaltet(false);
    EXPECT_EQ(s.RepaintCount, before);
    s.SetEingeschaltet(true);
    EXPECT_EQ(s.RepaintCount, before + 1);
}

TEST_F(SchalterTest, HotkeyActions)
{
    // Row fields: push button or switch, DefaultOn, the state before the key, the action index,
    // and the states after the key goes down and after it comes up.
    struct Row {
        bool taster, defaultOn, start;
        int action;
        bool afterDown, afterUp;
    };
    // Action 4 returns to DefaultOn: true from off and false from on. Action 0 leaves the element
    // alone. The push button is on only between down and up.
    const Row rows[] = {
        {false, false, false, 1, true, true},   // toggle
        {false, false, true, 1, false, false},
        {false, false, false, 2, true, true},   // on
        {false, false, true, 3, false, false},  // off
        {false, true, false, 4, true, true},    // back to the default
        {false, false, true, 4, false, false},
        {false, false, false, 0, false, false}, // no action
        {true, false, false, 1, true, false},   // push while held
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        TSchalter s;
        s.SetTaster(row.taster);
        s.DefaultOn = row.defaultOn;
        s.SetEingeschaltet(row.start);
        // Slot 3 is bound to Ctrl+K. The release below is sent without Ctrl, yet the push row
        // still drops, so the release is matched on the key alone.
        THotkey& h = *s.HotkeyList[3];
        h.Key = 'K';
        h.ShiftFlags = ssCtrl;
        h.Action = row.action;
        s.HotkeyDown('K', ssCtrl);
        EXPECT_EQ(s.IsOn(), row.afterDown);
        s.HotkeyUp('K', 0);
        EXPECT_EQ(s.IsOn(), row.afterUp);
    }
}

// ScopedClock puts FakeClock in place of the tick source for the test's lifetime. WebAction(2) on
// a push button stores the current tick in WebPressTime, and each GetEingeschaltet call is a poll
// that may end the press.
TEST_F(SchalterTest, WebPressHoldsForAQuarterSecondAndOneMorePoll)
{
    FakeClock clock;
    ScopedClock use(clock);
    clock.SetTickCountMs(5000);
    TSchalter s;
    s.SetTaster(true);
    s.WebAction(2);
    EXPECT_EQ(s.WebPressTime, 5000u);
    clock.AdvanceMs(100);
    EXPECT_TRUE(s.GetEingeschaltet());
    clock.AdvanceMs(150);   // 250 ms: still held
    EXPECT_TRUE(s.GetEingeschaltet());
    // Traced from 5000: at 5100 and 5250 the elapsed time is at most 250 ms, so the press holds.
    // At 5251 it is 251, so this poll clears WebPressTime but still returns on, and only the next
    // poll returns off.
    clock.AdvanceMs(1);     // 251 ms: released, but this poll still sees the press
    EXPECT_TRUE(s.GetEingeschaltet());
    EXPECT_EQ(s.WebPressTime, 0u);
    EXPECT_FALSE(s.GetEingeschaltet());

    // Across the wrap of the tick count.
    clock.SetTickCountMs(0xFFFFFF00u);
    s.WebAction(2);
    // Unsigned subtraction gives 0x10 - 0xFFFFFF00 = 0x110 = 272 ms, beyond the 250 ms hold. As
    // before, the first poll still reports the press.
    clock.SetTickCountMs(0x00000010u);   // 272 ms later
    EXPECT_TRUE(s.GetEingeschaltet());
    EXPECT_FALSE(s.GetEingeschaltet());

    // A press at tick 0 still ends.
    clock.SetTickCountMs(0);
    s.WebAction(2);
    clock.SetTickCountMs(300);
    s.GetEingeschaltet();
    EXPECT_FALSE(s.GetEingeschaltet());

    // A switch toggles and stays.
    TSchalter sw;
    // A switch has no hold: the web action toggles it on, and it stays on 1000 ms later through
    // repeated polls.
    sw.WebAction(2);
    clock.AdvanceMs(1000);
    EXPECT_TRUE(sw.GetEingeschaltet());
    EXPECT_TRUE(sw.GetEingeschaltet());
}

TEST_F(SchalterTest, RetainedState)
{
    test::TempDir dir;
    // State goes to an ini file in a temporary directory, keyed by section
    // "MainModul.<ElementName>".
    TIniFile ini(dir.file("state.ini"));
    TSchalter sw, push;
    sw.ElementName = "S1";
    push.ElementName = "T1";
    push.SetTaster(true);
    sw.SetEingeschaltet(true);
    push.SetEingeschaltet(true);
    sw.SaveState(ini, "MainModul");
    push.SaveState(ini, "MainModul");
    // A switch writes key Status in its own section. A push button writes no section at all, since
    // its on state is not kept.
    EXPECT_TRUE(ini.ValueExists("MainModul.S1", "Status"));
    EXPECT_FALSE(ini.SectionExists("MainModul.T1"));

    TSchalter back, backPush;
    back.ElementName = "S1";
    backPush.ElementName = "T1";
    backPush.SetTaster(true);
    // With true, LoadState only checks and returns whether the state can be applied. With false it
    // applies the state. The push button passes the check although nothing was stored, and
    // applying leaves it off.
    EXPECT_TRUE(back.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(backPush.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(back.LoadState(ini, "MainModul", false));
    EXPECT_TRUE(back.IsOn());
    EXPECT_TRUE(backPush.LoadState(ini, "MainModul", false));
    EXPECT_FALSE(backPush.IsOn());

    // A missing key: the check fails, applying gives the default.
    TSchalter other;
    other.ElementName = "S9";
    other.DefaultOn = true;
    EXPECT_FALSE(other.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(other.LoadState(ini, "MainModul", false));
    EXPECT_TRUE(other.IsOn());
}

TEST_F(SchalterTest, SizeFollowsTypeAndRotation)
{
    // Each type sets its own size. Rotation 1 with ReloadBitmaps swaps width and height: 31 by 40
    // becomes 40 by 31.
    TSchalter s;
    s.SetTyp(Kippschalter);
    EXPECT_EQ(s.size(), QSize(26, 26));
    s.SetTyp(Wippschalter);
    EXPECT_EQ(s.size(), QSize(31, 40));
    s.SetRotation(1);
    s.ReloadBitmaps();
    EXPECT_EQ(s.size(), QSize(40, 31));
    // Rockers of the large kinds may be resized; a type change keeps the size.
    s.SetRotation(0);
    // Wippe1 and Wippe2 may be resized, and a change between them keeps 70 by 90. Drehschalter is
    // not scalable and goes back to its fixed 46 by 46.
    s.SetTyp(Wippe1);
    s.resize(70, 90);
    s.SetTyp(Wippe2);
    EXPECT_EQ(s.size(), QSize(70, 90));
    EXPECT_TRUE(s.GetBisteHSkalierbar());
    s.SetTyp(Drehschalter);
    EXPECT_FALSE(s.GetBisteVSkalierbar());
    EXPECT_EQ(s.size(), QSize(46, 46));
}

TEST_F(SchalterTest, BuiltInPicturesHaveTheirSizes)
{
    // Picture ids here are a base plus twice the type, and the next odd id is the partner picture:
    // the Wippe4 pair is 65 and 66 wide. Ids 12522 and 12000 have no picture and give a null
    // image.
    EXPECT_EQ(SwitchResourceBitmap(12100 + 2 * Kippschalter2).size(), QSize(27, 40));
    EXPECT_EQ(SwitchResourceBitmap(12400 + 2 * Wippe4).size(), QSize(65, 104));
    EXPECT_EQ(SwitchResourceBitmap(12400 + 2 * Wippe4 + 1).size(), QSize(66, 104));
    EXPECT_EQ(SwitchResourceBitmap(12521).size(), QSize(33, 33));
    EXPECT_TRUE(SwitchResourceBitmap(12522).isNull());
    EXPECT_TRUE(SwitchResourceBitmap(12000).isNull());
    // The pictures differ between off and on.
    EXPECT_NE(SwitchResourceBitmap(12300), SwitchResourceBitmap(12301));
}

// Each pixel's colour encodes its own x and y, so any pixel that ends up in the wrong place fails
// the check.
TEST_F(SchalterTest, RotationMovesPixelsByTheRule)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.setPixel(x, y, qRgba(x * 50, y * 50, 7, 255));
    QImage left = img;
    RotateBitmapLeft(left);
    // A left turn maps pixel (x, y) of the 3 by 2 image to (y, 2 - x) in the 2 by 3 result; for
    // example, (0, 0) goes to (0, 2).
    ASSERT_EQ(left.size(), QSize(2, 3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(left.pixel(y, 2 - x), img.pixel(x, y));
    QImage full = img;
    for (int i = 0; i < 4; ++i)
        RotateBitmapRight(full);
    // Four right turns must give back the exact image, and a half turn maps (0, 0) to the opposite
    // corner (2, 1).
    EXPECT_EQ(full, img);
    QImage half = img;
    RotateBitmap180(half);
    EXPECT_EQ(half.pixel(0, 0), img.pixel(2, 1));
}

TEST_F(SchalterTest, StreamRoundTripOfEveryLook)
{
    // The two pictures differ in size and colour, and one has a stray pixel, so swapped, resized
    // or flattened pictures fail the comparison.
    QImage onPic(5, 4, QImage::Format_RGB32), offPic(3, 6, QImage::Format_RGB32);
    onPic.fill(QColor(10, 200, 30));
    offPic.fill(QColor(250, 0, 0));
    onPic.setPixel(1, 2, qRgb(1, 2, 3));
    // All four looks are written and read back. User pictures are only set for look 2, and the
    // lamp fields are only compared for look 3.
    for (int look = 0; look < 4; ++look) {
        SCOPED_TRACE(look);
        TSchalter s;
        s.SetFarbe(rot);
        s.SetTyp(Drehschalter2);
        s.SetRotation(2);
        s.DefaultOn = true;
        s.SetDisplayMode(int16_t(look));
        s.Button.Caption = "Pump";
        // The stream keeps 31 characters of the font name: "A font name that is longer than" is
        // exactly 31 long.
        s.Button.FontName = "A font name that is longer than thirty-one characters";
        s.Lamp.LedClass = ialcTriangle;
        s.Lamp.Angle = -900;
        s.Lamp.PlasticColor = 0x00FF00;
        if (look == 2) {
            s.OnBitmap = onPic;
            s.OffBitmap = offPic;
        }
        if (look != 0)
            s.resize(60, 61);   // look 0 keeps the picture's size
        const auto bytes = SchalterSave(s);
        TSchalter back;
        SchalterLoad(back, bytes);
        EXPECT_EQ(back.GetDisplayMode(), look);
        EXPECT_EQ(back.GetFarbe(), rot);
        EXPECT_EQ(back.GetTyp(), Drehschalter2);
        EXPECT_EQ(back.GetRotation(), 2);
        EXPECT_TRUE(back.DefaultOn);
        // The loaded element is on because DefaultOn is true, not because the saved element was
        // on.
        EXPECT_TRUE(back.IsOn());
        EXPECT_EQ(back.Button.Caption, "Pump");
        EXPECT_EQ(back.Button.FontName, "A font name that is longer than");
        if (look == 2) {
            EXPECT_EQ(back.OnBitmap.convertToFormat(QImage::Format_RGB32), onPic);
            EXPECT_EQ(back.OffBitmap.convertToFormat(QImage::Format_RGB32), offPic);
        }
        if (look == 3) {
            EXPECT_EQ(back.Lamp.LedClass, ialcTriangle);
            EXPECT_EQ(back.Lamp.Angle, -900);
            EXPECT_EQ(back.Lamp.PlasticColor, 0x00FF00u);
        }
        // Saving the loaded element must give the same bytes, so reading and writing are exact
        // inverses for every look.
        EXPECT_EQ(SchalterSave(back), bytes);
    }
}

// The element is saved in look 1 while on, then loaded and saved three times. The released colours
// and identical bytes each time show that the swap shown while pressed never reaches the stream.
TEST_F(SchalterTest, ButtonLookKeepsItsReleasedColoursWhileOn)
{
    TSchalter s;
    s.SetDisplayMode(1);
    s.DefaultOn = true;
    s.SetEingeschaltet(true);
    std::vector<uint8_t> bytes = SchalterSave(s);
    for (int i = 0; i < 3; ++i) {
        TSchalter back;
        SchalterLoad(back, bytes);
        EXPECT_TRUE(back.IsOn());
        EXPECT_EQ(back.Button.BeginColor, 0xC0C0C0u);
        EXPECT_EQ(back.Button.EndColor, 0x808080u);
        EXPECT_EQ(SchalterSave(back), bytes);
    }
}

TEST_F(SchalterTest, OldStreamsReadWithLookZero)
{
    // The version 1 record has an integer id, a transparency flag, one raw byte for the colour,
    // one for the type, and a flag for the on state. It has no look field, so the look defaults to
    // 0.
    TStream st;
    TWriter w(st);
    w.WriteInteger(0);        // the element record of version 1: id, transparency
    w.WriteBoolean(false);
    WriteRaw8(w, gelb);
    WriteRaw8(w, Kippschalter);
    w.WriteBoolean(true);
    TSchalter s;
    SchalterLoad(s, st.bytes(), 1);
    EXPECT_EQ(s.GetDisplayMode(), 0);
    EXPECT_EQ(s.GetFarbe(), gelb);
    EXPECT_TRUE(s.IsOn());
}

TEST_F(SchalterTest, DamagedEmbeddedPictureGivesTheDefaultLookAndAMessage)
{
    std::vector<std::string> messages;
    // Message texts are collected instead of showing a box, and IDOK answers each one.
    SetMessageBoxHandler([&](const MessageRequest& m) {
        messages.push_back(m.text);
        return IDOK;
    });
    TSchalter s;
    s.ElementName = "S3";
    s.SetDisplayMode(2);
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    s.OnBitmap = pic;
    s.OffBitmap = pic;
    std::vector<uint8_t> bytes = SchalterSave(s);
    // The on picture's info header claims an impossible depth.
    const std::vector<uint8_t> bmp = EncodeBmp(pic);
    // Both pictures are the same 4 by 4 image, so each encodes to bmp.size() bytes. The on picture
    // is therefore taken to start 2 * bmp.size() bytes before the end of the stream.
    const size_t at = bytes.size() - 2 * bmp.size();
    bytes[at + 28] = 0x77;
    TSchalter back;
    back.ElementName = "S3";
    SchalterLoad(back, bytes);
    // The damaged picture is refused. The element falls back to look 0 with its built-in pictures,
    // and exactly one message names S3.
    EXPECT_EQ(back.GetDisplayMode(), 0);
    EXPECT_FALSE(back.OnBitmap.isNull());   // the built-in pictures again
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("S3"), std::string::npos);

    // A file length beyond the stream cannot be skipped: a stream error.
    std::vector<uint8_t> cut = SchalterSave(s);
    // Unlike the depth damage above, this overlong length makes ReadData throw StreamError instead
    // of falling back with a message.
    cut[at + 2] = 0xFF;
    cut[at + 3] = 0xFF;
    TStream st(cut, false);
    TReader r(st);
    TSchalter bad;
    EXPECT_THROW(bad.ReadData(r, 46), StreamError);
    SetMessageBoxHandler(nullptr);
}

// Null pictures in look 2 with transparency survive the round trip as null, and rendering them
// must still work.
TEST_F(SchalterTest, EmptyUserPicturesRoundTrip)
{
    TSchalter s;
    s.SetDisplayMode(2);
    s.OnBitmap = QImage();
    s.OffBitmap = QImage();
    s.SetBisteTransparent(true);
    const auto bytes = SchalterSave(s);
    TSchalter back;
    SchalterLoad(back, bytes);
    EXPECT_EQ(back.GetDisplayMode(), 2);
    EXPECT_TRUE(back.OnBitmap.isNull());
    EXPECT_TRUE(back.OffBitmap.isNull());
    QImage canvas(back.size(), QImage::Format_ARGB32);
    back.render(&canvas);   // draws nothing, crashes nothing
}

TEST_F(SchalterTest, WebBodyLinksTheSnapshotWithActionTwo)
{
    test::TempDir dir;
    // The global web root is pointed at a temporary directory and cleared before the assertions,
    // so a failing check does not leave it set for later tests.
    PanelGlobals().WebRootFolder = dir.path();
    TSchalter s;
    s.FullName = "S1";
    TStringList lines;
    s.WebBody(lines);
    PanelGlobals().WebRootFolder.clear();
    ASSERT_EQ(lines.size(), 1u);
    // The link uses forward slashes under /TempFiles and is named after FullName. The whole line
    // must equal WebImageLink with the hint and action 2.
    EXPECT_NE(lines[0].find("/TempFiles/S1.jpg"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("\\TempFiles"), std::string::npos);
    EXPECT_EQ(lines[0], s.WebImageLink("/TempFiles/S1.jpg", s.Hint, 2));
}

// ---- dialog ----

class SchalterDlgTest : public SchalterTest {
protected:
    // RunModal stands in for showing the dialog and returns its result. Clearing it after each
    // test keeps one test's lambda from running in the next.
    void TearDown() override { DialogHooks().RunModal = nullptr; }
};

// For a push button, the default group is disabled and shows off. Even with the on radio checked
// and OK returned, DefaultOn and the state stay off.
TEST_F(SchalterDlgTest, PushButtonDefaultIsLockedOff)
{
    TSchalter push;
    push.SetTaster(true);
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TSchalterDlg&>(d);
        EXPECT_FALSE(dlg.DefaultBox->isEnabled());
        EXPECT_TRUE(dlg.RB_DefOff->isChecked());
        dlg.RB_DefOn->setChecked(true);   // even so
        return 1;
    };
    EXPECT_EQ(push.EditProperties(), 1);
    EXPECT_FALSE(push.DefaultOn);
    EXPECT_FALSE(push.IsOn());
}

TEST_F(SchalterDlgTest, OkAppliesLookDefaultAndHint)
{
    TSchalter s;
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TSchalterDlg&>(d);
        // TypCombo 0 picks the picture look. One BitBtn2Click from rotation 0 gives rotation 1,
        // and choosing default on also turns the element on when OK is returned.
        dlg.TypCombo->setCurrentIndex(0);
        dlg.Typ->setCurrentIndex(Kippschalter);
        dlg.Farbe->setCurrentIndex(blau);
        dlg.BitBtn2Click();
        dlg.RB_DefOn->setChecked(true);
        dlg.HintEdit->setText("Pump");
        return 1;
    };
    s.EditProperties();
    EXPECT_EQ(s.GetTyp(), Kippschalter);
    EXPECT_EQ(s.GetFarbe(), blau);
    EXPECT_EQ(s.GetRotation(), 1);
    EXPECT_TRUE(s.DefaultOn);
    EXPECT_TRUE(s.IsOn());
    EXPECT_EQ(s.Hint, "Pump");

    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TSchalterDlg&>(d);
        // TypCombo 3 is the lamp look. The preview follows the shape and angle combos at once,
        // before OK, and the same values then reach Lamp.
        dlg.TypCombo->setCurrentIndex(3);
        dlg.CB_Form->setCurrentIndex(5);   // "Raute"
        dlg.cbWinkel->setCurrentIndex(3);  // "270°"
        EXPECT_EQ(dlg.LampePreview->LedClass(), ialcRomb);
        EXPECT_EQ(dlg.LampePreview->Angle(), -900);
        return 1;
    };
    s.EditProperties();
    EXPECT_EQ(s.GetDisplayMode(), 3);
    EXPECT_EQ(s.Lamp.LedClass, ialcRomb);
    EXPECT_EQ(s.Lamp.Angle, -900);
}

// A dialog result of 2 is taken as cancel. The stream bytes must be unchanged even though type,
// text and default were edited.
TEST_F(SchalterDlgTest, CancelLeavesTheElement)
{
    TSchalter s;
    const auto before = SchalterSave(s);
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TSchalterDlg&>(d);
        dlg.TypCombo->setCurrentIndex(1);
        dlg.Text->setText("changed");
        dlg.RB_DefOn->setChecked(true);
        return 2;
    };
    EXPECT_EQ(s.EditProperties(), 2);
    EXPECT_EQ(SchalterSave(s), before);
}

TEST_F(SchalterDlgTest, MappingsAndRotationCounter)
{
    // ShapeOfIndex and IndexOfShape are inverses over the six combo entries.
    const uint8_t shapes[] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TSchalterDlg::ShapeOfIndex(i), shapes[i]);
        EXPECT_EQ(TSchalterDlg::IndexOfShape(shapes[i]), i);
    }
    EXPECT_EQ(TSwitchLampLook::NormaliseAngle(TSchalterDlg::AngleOfIndex(3)), -900);
    EXPECT_EQ(TSchalterDlg::IndexOfAngle(-900), 3);
    // Angles are normalised, so 1800 finds index 2. 450 matches no entry and gives -1.
    EXPECT_EQ(TSchalterDlg::IndexOfAngle(1800), 2);
    EXPECT_EQ(TSchalterDlg::IndexOfAngle(450), -1);

    TSchalterDlg dlg;
    TSchalter s;
    s.Lamp.Angle = 450;
    dlg.cbWinkel->setCurrentIndex(2);
    // With an angle that has no entry, FillFrom leaves the combo at its previous index but copies
    // the angle itself into Lampe.
    dlg.FillFrom(s);
    EXPECT_EQ(dlg.cbWinkel->currentIndex(), 2);   // left as it was
    EXPECT_EQ(dlg.Lampe.Angle, 450);
    dlg.Rotation = 0;
    // BitBtn1Click counts down and wraps 0 to 3. Four BitBtn2Click steps come back to 3, so
    // rotation counts modulo 4.
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.Rotation, 3);
    for (int i = 0; i < 4; ++i)
        dlg.BitBtn2Click();
    EXPECT_EQ(dlg.Rotation, 3);
}

TEST_F(SchalterDlgTest, EnglishTexts)
{
    // Language 1 gives the English texts. It is set back to 0 at the end, although SetUp would
    // reset it before the next test anyway.
    SetUiLanguage(1);
    TSchalterDlg dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Switch / Push button");
    EXPECT_EQ(dlg.TypCombo->itemText(1).toStdString(), "Active area");
    EXPECT_EQ(dlg.GB_Hint->title().toStdString(), "Hint");
    SetUiLanguage(0);
}

} // namespace
