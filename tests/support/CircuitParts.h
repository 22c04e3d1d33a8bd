#pragma once
// Small components and placing helpers for tests that build a circuit on a
// sheet, prepare it and step it as a run does.
#include "core/Iobt.h"
#include "core/Schaltung.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vk::test {

// Drives its one output with Value in every step (SetHigh for logic levels).
class TTestSource : public TIOBauteil {
    VK_CLASS(TTestSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    void SetHigh(bool high) { Value = high ? kHigh : kLow; }
    Extended Value = 0;
};

// Reads its one input in every step.
class TTestProbe : public TIOBauteil {
    VK_CLASS(TTestProbe)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        Prefix = "PRB";
    }
    void Calculate() override
    {
        Value = InputValue(0);
        Level = InputLevel(0);
        High = InputHigh(0);
    }
    Extended Value = -1;
    Extended Level = -1;
    bool High = false;
};

// Moves a new object to (x, y) and adds it to the sheet.
template <class T>
T& Place(TPlatine& sheet, std::unique_ptr<T> o, int32_t x, int32_t y)
{
    o->MoveBy(x - o->X, y - o->Y);
    return static_cast<T&>(sheet.AddObject(std::move(o)));
}

inline TPoint WiringPoint(const TBauteilPin& p)
{
    return {p.X, p.Y};
}

inline TBauteilPin& PinNamed(std::vector<std::unique_ptr<TBauteilPin>>& pins, const std::string& name)
{
    for (auto& p : pins)
        if (p->Name == name)
            return *p;
    throw std::runtime_error("no pin " + name);
}

} // namespace vk::test
