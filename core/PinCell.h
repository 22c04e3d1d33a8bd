#pragma once
// Where a run keeps pin values: cells of the run plan's value array, which
// the step reads and writes by index.
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

namespace vk {

// An output's value. From a run's preparation on it lives in a cell of the
// run plan's value array, where the step reads and writes it by index (and
// keeps its last value after the run); before, and for pins the plan does
// not hold, in the pin itself.
class TPinValue {
public:
    TPinValue() = default;
    explicit TPinValue(Extended v) : own_(v) {}
    TPinValue(const TPinValue& o) : own_(Extended(o)) {}
    TPinValue& operator=(const TPinValue& o) { return *this = Extended(o); }
    TPinValue& operator=(Extended v)
    {
        (cell_ ? *cell_ : own_) = v;
        return *this;
    }
    operator Extended() const { return cell_ ? *cell_ : own_; }

    // The value moves into the cell (or back into the pin for null).
    void Bind(Extended* cell)
    {
        const Extended v = *this;
        cell_ = cell;
        *this = v;
    }

private:
    Extended own_ = 0;
    Extended* cell_ = nullptr;
};

// A pin of a prepared run as the step sees it: a cell of the plan's value
// array, or how else it is read.
struct TPinRef {
    static constexpr int32_t kOpen = -1;     // inputs: nothing drives it
    static constexpr int32_t kViaPin = -2;   // read or written through the pin
    int32_t cell = kViaPin;
    bool inverted = false;
    bool shared = false;                     // outputs: other outputs drive the net too
};

class TIOBauteil;
struct TStepSlot;

// What a simple component does in a step, as a plain function of the plan's
// arrays: it reads and writes cells through its pin references alone, so
// the step does not have to visit the component's object (in a large
// circuit that object is one more cache line to fetch per component). One
// call runs `count` slots in a row that share the kernel, in their order.
using TStepKernel = void (*)(const TStepSlot* slots, size_t count, Extended* cells);

// One entry of a sheet's step, in step order.
struct TStepSlot {
    TStepKernel Kernel = nullptr;   // null: the component's Calculate
    TIOBauteil* Component = nullptr;   // null for a kernel that never reads it
    const TPinRef* Refs = nullptr;  // the inputs, then the outputs
    int16_t Inputs = 0;
    uint16_t StateAt = 0;           // where in the component its kernel's state lies
    int32_t Run = 0;                // slots from this one on that share its kernel
};

// The slot's component reads its pins one by one from now on (they were
// made anew): the step calls its Calculate again.
void LeaveStepKernel(TStepSlot& slot, TIOBauteil& component);

} // namespace vk
