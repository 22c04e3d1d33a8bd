#pragma once
// A clock instrument's component on a sheet with a settable level on each
// wired input, its element linked, on a hand-moved clock.
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/base/Bt_Front.h"
#include "platform/Clock.h"

#include <map>

namespace vk::test {

class TClockLevel : public TIOBauteil {
    VK_CLASS(TClockLevel)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "LV";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 5;
};

template <class C, class E>
struct ClockRig {
    FakeClock clock;
    ScopedClock scoped{clock};
    TPlatine sheet;
    C* comp = nullptr;
    E element;
    std::map<int, TClockLevel*> levels;

    explicit ClockRig(std::initializer_list<int> wired = {})
    {
        auto c = MakeObject<C>();
        c->MoveBy(1000 - c->X, 1000 - c->Y);
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i : wired) {
            auto o = MakeObject<TClockLevel>();
            o->MoveBy(300 - o->X, c->In(i).Y - 40 - o->Y);
            auto& s = static_cast<TClockLevel&>(sheet.AddObject(std::move(o)));
            wires.push_back({{s.Out(0).X, s.Out(0).Y}, {c->In(i).X, c->In(i).Y}});
            levels[i] = &s;
        }
        comp = static_cast<C*>(&sheet.AddObject(std::move(c)));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        LinkFrontElement(*comp, element);
        element.ElementName = comp->Name();
    }
    ~ClockRig() { sheet.Objects.clear(); }

    void Start()
    {
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
    void Set(int input, Extended v) { levels.at(input)->Value = v; }
    void Step() { sheet.SimStep(); }
    // A falling edge: high for one step, then low for one step.
    void Pulse(int input)
    {
        Set(input, 5);
        Step();
        Set(input, 0);
        Step();
        Set(input, 5);
    }
    // One second of 50 ms ticks.
    void Second()
    {
        for (int i = 0; i < 20; ++i)
            sheet.TimerTickAll();
    }
};

} // namespace vk::test
