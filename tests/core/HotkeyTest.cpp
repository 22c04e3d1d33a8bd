/*
 * Tests the hotkey type: which key and shift-state combinations start and end a press, its stored
 * record and load behaviour, the list of choosable keys with its index mapping, and the conversion
 * of Qt key and modifier values. Counter hooks both event callbacks so a test can count the down
 * and up events that reach them. HotkeyRecord serialises one hotkey and returns the bytes.
 */
#include "core/Hotkey.h"

#include "core/Translation.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Attach captures this in both callbacks, so a Counter must outlive every key event sent to the
// hotkey it was attached to.
struct Counter {
    int downs = 0, ups = 0;
    void Attach(THotkey& h)
    {
        h.OnKeyDown = [this](THotkey&) { ++downs; };
        h.OnKeyUp = [this](THotkey&) { ++ups; };
    }
};

// The writer starts on an empty in-memory stream, so the returned bytes are exactly one hotkey
// record.
std::vector<uint8_t> HotkeyRecord(const THotkey& h)
{
    TStream s;
    TWriter w(s);
    h.SaveToStream(w);
    return s.bytes();
}

} // namespace

TEST(Hotkey, MatchesKeyAndWholeShiftState)
{
    THotkey h;
    h.Key = 'A';
    h.ShiftFlags = ssCtrl;
    Counter c;
    c.Attach(h);

    h.KeyDown(65, ssCtrl | ssShift); // Ctrl+Shift: no match
    h.KeyDown(65, ssCtrl | ssLeft);  // a held mouse button: no match
    // A match needs the right key and a shift state equal to ShiftFlags as a whole, so a wrong key
    // or missing Ctrl also leave downs at 0.
    h.KeyDown(66, ssCtrl);
    h.KeyDown(65, 0);
    EXPECT_EQ(c.downs, 0);
    h.KeyUp(65); // not down: nothing
    EXPECT_EQ(c.ups, 0);

    // Only the first matching KeyDown fires; further calls while IsDown is true are swallowed, so
    // three calls give one down event.
    h.KeyDown(65, ssCtrl);
    h.KeyDown(65, ssCtrl); // auto-repeat
    h.KeyDown(65, ssCtrl);
    EXPECT_EQ(c.downs, 1);
    EXPECT_TRUE(h.IsDown());
    // KeyUp of another key leaves the press running.
    h.KeyUp(66);
    EXPECT_EQ(c.ups, 0);
    h.KeyUp(65); // Ctrl already released: still ends the press
    // The hotkey is already released, so this second KeyUp adds no up event.
    h.KeyUp(65);
    EXPECT_EQ(c.ups, 1);
    EXPECT_FALSE(h.IsDown());

    h.KeyDown(65, ssCtrl); // a new press fires again
    EXPECT_EQ(c.downs, 2);
}

// Key 0 is what the None entry of the key list maps to, so even KeyDown(0, 0) on a default hotkey
// must fire nothing.
TEST(Hotkey, KeyZeroNeverFires)
{
    THotkey h;
    Counter c;
    c.Attach(h);
    h.KeyDown(0, 0);
    h.KeyUp(0);
    EXPECT_EQ(c.downs + c.ups, 0);
}

TEST(Hotkey, RecordBytesAndRoundTrip)
{
    THotkey h;
    h.Key = 'A';
    h.ShiftFlags = ssCtrl;
    h.Action = 2;
    // The record is compared byte for byte, so any change to the order or encoding of the written
    // fields fails here.
    EXPECT_EQ(HotkeyRecord(h), (std::vector<uint8_t>{0x02, 0x41, 0x08, 0x09, 0x08, 0x02, 0x02}));

    // Shift true, Ctrl false, Alt true reads back as flags 3.
    TStream s(std::vector<uint8_t>{0x02, 0x20, 0x09, 0x08, 0x09, 0x03, 0x2C, 0x01}, false);
    TReader r(s);
    THotkey back;
    // Loading sets Key, ShiftFlags and Action and leaves the hotkey not down.
    back.LoadFromStream(r);
    EXPECT_EQ(back.Key, 32);
    EXPECT_EQ(back.ShiftFlags, 3);
    EXPECT_EQ(back.Action, 300);
    EXPECT_FALSE(back.IsDown());
}

TEST(Hotkey, TruncatedRecordFailsAndChangesNothing)
{
    THotkey h;
    h.Key = 'Q';
    h.Action = 5;
    // These four bytes end before the record does; the load must throw before assigning any field,
    // so Key and Action keep their earlier values.
    TStream s(std::vector<uint8_t>{0x02, 0x41, 0x08, 0x09}, false);
    TReader r(s);
    EXPECT_THROW(h.LoadFromStream(r), StreamError);
    EXPECT_EQ(h.Key, 'Q');
    EXPECT_EQ(h.Action, 5);
}

TEST(Hotkey, KeyListAndIndexMapping)
{
    SetUiLanguage(LangEnglish);
    const auto names = HotkeyKeyNames();
    // names was built while English was active; after switching back, the copy keeps the English
    // texts while a fresh call returns the German None entry, so the list is built from the
    // current language on each call.
    SetUiLanguage(LangGerman);
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(names[0], "None");
    EXPECT_EQ(names[1], " < 0 >");
    EXPECT_EQ(names[10], " < 9 >");
    EXPECT_EQ(names[11], " < A >");
    EXPECT_EQ(names[36], " < Z >");
    EXPECT_EQ(names[37], "<SPC>");
    EXPECT_EQ(HotkeyKeyNames()[0], "Kein");

    // Index 0 is None, 1 to 10 are '0' to '9', 11 to 36 are 'A' to 'Z' and 37 is space; codes
    // outside the list, such as lower-case 'a' (97), map to index 0, and indices outside 0..37 map
    // to key 0.
    EXPECT_EQ(HotkeyKeyToIndex(32), 37);
    EXPECT_EQ(HotkeyIndexToKey(37), 32);
    EXPECT_EQ(HotkeyKeyToIndex(97), 0); // lower-case a
    EXPECT_EQ(HotkeyIndexToKey(0), 0);
    EXPECT_EQ(HotkeyIndexToKey(38), 0);
    EXPECT_EQ(HotkeyIndexToKey(-1), 0);
    for (int i = 1; i <= 37; ++i)
        EXPECT_EQ(HotkeyKeyToIndex(HotkeyIndexToKey(i)), i);
    EXPECT_EQ(HotkeyIndexToKey(1), '0');
    EXPECT_EQ(HotkeyIndexToKey(11), 'A');
}

TEST(Hotkey, QtEventsMapToKeyAndShiftState)
{
    // Letters, digits and space keep Qt's codes, which equal their ASCII codes; keys outside the
    // list, such as F1, give 0.
    EXPECT_EQ(HotkeyCodeFromQt(Qt::Key_A), 65);
    EXPECT_EQ(HotkeyCodeFromQt(Qt::Key_5), 53);
    EXPECT_EQ(HotkeyCodeFromQt(Qt::Key_Space), 32);
    EXPECT_EQ(HotkeyCodeFromQt(Qt::Key_F1), 0);
    // Keyboard modifiers and, when given, mouse buttons merge into one shift state, which KeyDown
    // then compares as a whole.
    EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier), ssCtrl);
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::AltModifier), ssShift | ssAlt);
    EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier, Qt::LeftButton), ssCtrl | ssLeft);
}
