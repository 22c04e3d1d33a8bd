/*
 * Matches key events against a hotkey binding, stores the binding in a stream, and maps between
 * key codes, key-list indices and Qt events. KeyDown and KeyUp bracket a press: Down blocks
 * repeated KeyDown calls until the matching KeyUp, and each edge calls its callback if one is set.
 * HotkeyReceivers keeps one shared list of bindings.
 */
#include "core/Hotkey.h"

#include "core/Translation.h"
#include "platform/Filer.h"

namespace vk {

void THotkey::KeyDown(uint16_t code, uint8_t shift)
{
    // The shift byte must equal ShiftFlags exactly, so Shift+A does not fire a binding for plain
    // A.
    if (Key == 0 || Down || code != Key || shift != ShiftFlags)
        return;
    Down = true;
    if (OnKeyDown)
        OnKeyDown(*this);
}

void THotkey::KeyUp(uint16_t code)
{
    if (Key == 0 || !Down || code != Key)
        return;
    Down = false;
    if (OnKeyUp)
        OnKeyUp(*this);
}

void THotkey::SaveToStream(TWriter& w) const
{
    w.WriteInteger(Key);
    w.WriteBoolean(ShiftFlags & ssShift);
    w.WriteBoolean(ShiftFlags & ssCtrl);
    w.WriteBoolean(ShiftFlags & ssAlt);
    w.WriteInteger(Action);
}

void THotkey::LoadFromStream(TReader& r)
{
    const uint16_t key = static_cast<uint16_t>(r.ReadInteger());
    uint8_t flags = 0;
    if (r.ReadBoolean())
        flags |= ssShift;
    if (r.ReadBoolean())
        flags |= ssCtrl;
    if (r.ReadBoolean())
        flags |= ssAlt;
    const int32_t action = r.ReadInteger();
    // Assigned only once the whole record was read.
    Key = key;
    ShiftFlags = flags;
    Action = action;
}

std::vector<std::string> HotkeyKeyNames()
{
    std::vector<std::string> names;
    names.reserve(38);
    names.push_back(Translate("Kein"));
    for (char c = '0'; c <= '9'; ++c)
        names.push_back(std::string(" < ") + c + " >");
    for (char c = 'A'; c <= 'Z'; ++c)
        names.push_back(std::string(" < ") + c + " >");
    names.push_back("<SPC>");
    return names;
}

uint16_t HotkeyIndexToKey(int index)
{
    // Index 37 is space (32). Indices 11..36 are 'A'..'Z' (11+54=65), and 1..10 are '0'..'9'
    // (1+47=48). Index 0 ("none") and any other value give 0.
    if (index == 37)
        return 32;
    if (index >= 11 && index <= 36)
        return static_cast<uint16_t>(index + 54);
    if (index >= 1 && index <= 10)
        return static_cast<uint16_t>(index + 47);
    return 0;
}

int HotkeyKeyToIndex(int key)
{
    // The inverse of HotkeyIndexToKey: 'Z' (90) gives 36, and any key outside the list gives index
    // 0.
    if (key == 32)
        return 37;
    if (key >= 65 && key <= 90)
        return key - 54;
    if (key >= 48 && key <= 57)
        return key - 47;
    return 0;
}

uint16_t HotkeyCodeFromQt(int qtKey)
{
    // Any other key gives 0, and 0 never fires a binding, because KeyDown ignores a binding whose
    // Key is 0.
    if (qtKey == Qt::Key_Space || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<uint16_t>(qtKey);
    return 0;
}

uint8_t ShiftStateFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, bool doubleClick)
{
    uint8_t s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    if (doubleClick)
        s |= ssDouble;
    return s;
}

std::vector<THotkey*>& HotkeyReceivers()
{
    static std::vector<THotkey*> list;
    return list;
}

} // namespace vk
