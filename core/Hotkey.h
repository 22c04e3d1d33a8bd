#pragma once
// A keyboard binding of a front-panel element or hotkey component: a key
// (digit, letter or space) with the exact Shift/Alt/Ctrl state it needs and
// the index of the owner's action.
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

class TReader;
class TWriter;

// Shift-state bits as the key events deliver them.
enum : uint8_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
    ssDouble = 1 << 6,
};

class THotkey {
public:
    THotkey() = default;

    // Fires OnKeyDown once per press: the key must be set, equal code, and the
    // whole shift byte must equal ShiftFlags (a held mouse button prevents it).
    void KeyDown(uint16_t code, uint8_t shift);
    // Ends a press whatever the shift state (Ctrl may be released first).
    void KeyUp(uint16_t code);

    // Key code, Shift, Ctrl, Alt, action; no version, no count.
    void SaveToStream(TWriter& w) const;
    void LoadFromStream(TReader& r);

    bool IsDown() const { return Down; }

    uint16_t Key = 0;       // 0 none, '0'..'9', 'A'..'Z', 32 space
    uint8_t ShiftFlags = 0; // ssShift | ssAlt | ssCtrl
    int32_t Action = 0;     // index into the owner's list of actions
    std::function<void(THotkey&)> OnKeyDown;
    std::function<void(THotkey&)> OnKeyUp;

private:
    bool Down = false; // not stored
};

// The 38 entries of the key list: "None" in the current language, " < 0 >"
// .. " < 9 >", " < A >" .. " < Z >", "<SPC>".
std::vector<std::string> HotkeyKeyNames();
uint16_t HotkeyIndexToKey(int index);
int HotkeyKeyToIndex(int key);

// Key events from Qt in the form THotkey expects. Qt's codes for digits,
// upper-case letters and space are the key codes themselves.
uint16_t HotkeyCodeFromQt(int qtKey);
uint8_t ShiftStateFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton,
                         bool doubleClick = false);

// Hotkeys of the hotkey receiver components: they enter their hotkey when
// created and leave when freed; a run passes every key to them.
std::vector<THotkey*>& HotkeyReceivers();

} // namespace vk
