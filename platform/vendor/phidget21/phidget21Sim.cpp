// Simulated Phidget21 control library; every call is journaled with the
// kind of control it was made for ("InterfaceKit 1 ...").
#include "phidget21.h"

#include "../ControlSim.h"

#include <map>
#include <type_traits>

namespace {

// The control simulation behind every entry: it creates and frees controls, journals calls, and
// holds the count, property, get and set values and the fail switch.
TControlSim S;

// A member's result: 1 for a null control or while the fail switch is on, else 0. Callers check it
// only after journaling, so refused calls still appear in the journal.
int32_t Refused(void* c) { return !c || S.On("fail") ? 1 : 0; }

// Each create entry passes its own name as the kind the control is journaled with.
void* Make(const char* kind) { return S.Create(kind); }

} // namespace

extern "C" {

void* PhidgetCreateManager(void) { return Make("CreateManager"); }
void* PhidgetCreateInterfaceKit(void) { return Make("CreateInterfaceKit"); }
void* PhidgetCreateServo(void) { return Make("CreateServo"); }
void* PhidgetCreateMotorControl(void) { return Make("CreateMotorControl"); }
void* PhidgetCreateAdvancedServo(void) { return Make("CreateAdvancedServo"); }
void* PhidgetCreateEncoder(void) { return Make("CreateEncoder"); }
void* PhidgetCreateTemperatureSensor(void) { return Make("CreateTemperatureSensor"); }
void* PhidgetCreateAccelerometer(void) { return Make("CreateAccelerometer"); }
void* PhidgetCreateSpatial(void) { return Make("CreateSpatial"); }
// Freeing returns no result, so the fail switch does not affect it.
void PhidgetFree(void* c) { S.Free("Free", c); }

// Open, Close and WaitForAttachment only journal and return Refused; the serial and the timeout
// change no state.
int32_t PhidgetOpen(void* c, int32_t serial)
{
    auto call = S.Call("Open", c, {N(serial)});
    return Refused(c);
}

int32_t PhidgetClose(void* c)
{
    auto call = S.Call("Close", c, {});
    return Refused(c);
}

int32_t PhidgetWaitForAttachment(void* c, int32_t ms)
{
    auto call = S.Call("WaitForAttachment", c, {N(ms)});
    return Refused(c);
}

// Counts and properties are keyed by dispatch id alone; on refusal the output is left unwritten.
int32_t PhidgetGetCount(void* c, int32_t id, int32_t* count)
{
    auto call = S.Call("GetCount", c, {N(id)});
    if (Refused(c))
        return 1;
    if (count)
        *count = int32_t(S.Get("count", id));
    return 0;
}

int32_t PhidgetGetProperty(void* c, int32_t id, double* value)
{
    auto call = S.Call("GetProperty", c, {N(id)});
    if (Refused(c))
        return 1;
    if (value)
        *value = S.Get("property", id);
    return 0;
}

// A nonzero stored value comes back as -1, the all-bits-set true of ActiveX booleans, and zero as
// 0. The key is slot * 100 + index, so slot 2, index 5 reads key 205.
int32_t PhidgetGetBool(void* c, int32_t slot, int32_t index, int16_t* value)
{
    auto call = S.Call("GetBool", c, {N(slot), N(index)});
    if (Refused(c))
        return 1;
    if (value)
        *value = S.Get("get", slot * 100 + index) != 0 ? -1 : 0;
    return 0;
}

// Stores the 16-bit value unchanged, so a true given as -1 is recorded as -1.
int32_t PhidgetSetBool(void* c, int32_t slot, int32_t index, int16_t value)
{
    auto call = S.Call("SetBool", c, {N(slot), N(index), N(value)});
    if (Refused(c))
        return 1;
    S.Put("set", slot * 100 + index, value);
    return 0;
}

// The stored double is converted to int32, dropping any fraction.
int32_t PhidgetGetInt(void* c, int32_t slot, int32_t index, int32_t* value)
{
    auto call = S.Call("GetInt", c, {N(slot), N(index)});
    if (Refused(c))
        return 1;
    if (value)
        *value = int32_t(S.Get("get", slot * 100 + index));
    return 0;
}

int32_t PhidgetGetDouble(void* c, int32_t slot, int32_t index, double* value)
{
    auto call = S.Call("GetDouble", c, {N(slot), N(index)});
    if (Refused(c))
        return 1;
    if (value)
        *value = S.Get("get", slot * 100 + index);
    return 0;
}

// Writes go to "set", not "get", so a later GetDouble of the same slot and index still returns the
// value the test put there.
int32_t PhidgetSetDouble(void* c, int32_t slot, int32_t index, double value)
{
    auto call = S.Call("SetDouble", c, {N(slot), N(index), R(value)});
    if (Refused(c))
        return 1;
    S.Put("set", slot * 100 + index, value);
    return 0;
}

} // extern "C"

// Adds the test-only control entries of ControlSim.h, bound to S.
VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&PhidgetCreateInterfaceKit), vk::phidget::Create_t>);
// Build-time checks that each entry matches the pointer type phidget21.h declares for it.
static_assert(std::is_same_v<decltype(&PhidgetFree), vk::phidget::Free_t>);
static_assert(std::is_same_v<decltype(&PhidgetOpen), vk::phidget::Open_t>);
static_assert(std::is_same_v<decltype(&PhidgetClose), vk::phidget::Close_t>);
static_assert(std::is_same_v<decltype(&PhidgetWaitForAttachment), vk::phidget::WaitForAttachment_t>);
static_assert(std::is_same_v<decltype(&PhidgetGetCount), vk::phidget::GetCount_t>);
static_assert(std::is_same_v<decltype(&PhidgetGetProperty), vk::phidget::GetProperty_t>);
static_assert(std::is_same_v<decltype(&PhidgetGetBool), vk::phidget::GetBool_t>);
static_assert(std::is_same_v<decltype(&PhidgetSetBool), vk::phidget::SetBool_t>);
static_assert(std::is_same_v<decltype(&PhidgetGetInt), vk::phidget::GetInt_t>);
static_assert(std::is_same_v<decltype(&PhidgetGetDouble), vk::phidget::GetDouble_t>);
static_assert(std::is_same_v<decltype(&PhidgetSetDouble), vk::phidget::SetDouble_t>);
