#pragma once
// A component's pins as one step's logic sees them, in two forms that the
// same logic is written against: through the component (its Calculate,
// which takes any pin) and through the plan's arrays (its step kernel, for
// components whose pins are all plain cells). Writing the logic once as a
// template over these keeps the two paths from drifting apart.
#include "core/Iobt.h"

namespace vk {

// Calculate's view.
struct TObjectPins {
    TIOBauteil& c;
    bool High(int i) const { return c.InputHigh(i); }
    Extended Value(int i) const { return c.InputValue(i); }
    void SetHigh(int j, bool h) const { c.SetOutputHigh(j, h); }
    void SetValue(int j, Extended x) const { c.SetOutputValue(j, x); }
    int Inputs() const { return c.InputCount; }
};

// A kernel's view of one slot: its references and the cells.
struct TRefPins {
    const TPinRef* in;
    Extended* cells;
    int inputs;
    TRefPins(const TStepSlot& s, Extended* cellArray) : in(s.Refs), cells(cellArray), inputs(s.Inputs) {}
    bool High(int i) const { return RefHigh(in[i], cells); }
    Extended Value(int i) const
    {
        const TPinRef r = in[i];
        const Extended v = r.cell >= 0 ? cells[r.cell] : 0.0L;
        return r.inverted ? -v : v;
    }
    void SetHigh(int j, bool h) const { SetRefHigh(in[inputs + j], cells, h); }
    void SetValue(int j, Extended x) const
    {
        const TPinRef r = in[inputs + j];
        cells[r.cell] = r.inverted ? -x : x;
    }
    int Inputs() const { return inputs; }
};

// The number formed by n inputs from `first` on, the first the lowest bit.
template <class P>
inline uint32_t PinBits(const P& p, int first, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint32_t(p.High(first + i)) << i;
    return v;
}

// A kernel that runs Logic(pins) for each slot of a run; for classes
// without state of their own.
template <void (*Logic)(const TRefPins&)>
void PlainKernel(const TStepSlot* s, size_t count, Extended* cells)
{
    for (const TStepSlot* end = s + count; s != end; ++s)
        Logic(TRefPins(*s, cells));
}

// A kernel for classes that keep state in the component: C::StepWith(pins)
// on the slot's component, called directly (no virtual call).
template <class C>
void StateKernel(const TStepSlot* s, size_t count, Extended* cells)
{
    for (const TStepSlot* end = s + count; s != end; ++s)
        static_cast<C*>(s->Component)->StepWith(TRefPins(*s, cells));
}

// Whether a component's pins are those of its class, so a kernel written
// for that class's pin layout fits.
inline TStepKernel KernelIfWhole(const TIOBauteil& c, TStepKernel k)
{
    return c.InputCount == int32_t(c.Inputs.size()) && c.OutputCount == int32_t(c.Outputs.size()) ? k : nullptr;
}

} // namespace vk
