/*
 * Supplies a test element and a test component for other panel tests. The lamp keeps its State in
 * an INI section named prefix, a dot and ElementName. It counts presses and releases of its single
 * hotkey 'A'. The component names the lamp's class as a string in FrontElementClass, and
 * RegisterTestPanelClasses registers both classes.
 */
#pragma once
// An element with retained state and one hotkey, and a component that owns
// one, for the panel window and designer tests.
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Element.h"
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Iobt.h"
#include "platform/IniFile.h"

#include <string>

namespace vk::test {

class TTestLamp : public TFP_Element {
    VK_ELEMENT(TTestLamp)
public:
    TTestLamp()
    {
        THotkey& h = AddHotkey(*this);
        h.Key = 'A';
        h.OnKeyDown = [this](THotkey&) { ++Downs; };
        h.OnKeyUp = [this](THotkey&) { ++Ups; };
    }
    void SaveState(TIniFile& ini, const std::string& prefix) override
    {
        ini.WriteInteger(prefix + "." + ElementName, "State", State);
    }
    // Returns false when the section has no State value. With checkOnly it only reports that the
    // value exists and leaves State alone.
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override
    {
        const std::string sec = prefix + "." + ElementName;
        if (!ini.ValueExists(sec, "State"))
            return false;
        if (!checkOnly)
            State = ini.ReadInteger(sec, "State", 0);
        return true;
    }
    // Resets State to 0, the same value ReadInteger falls back to.
    void ApplyDefaultState() override { State = 0; }
    int State = 0;
    int Downs = 0, Ups = 0;
};

class TTestLampBT : public TIOBauteil {
    VK_CLASS(TTestLampBT)
public:
    TTestLampBT()
    {
        // The element is given by its class name, not built here.
        FrontElementClass = "TTestLamp";
        Prefix = "LMP";
    }
};

inline void RegisterTestPanelClasses()
{
    RegisterElementClass<TTestLamp>();
    RegisterClass<TTestLampBT>();
}

} // namespace vk::test
