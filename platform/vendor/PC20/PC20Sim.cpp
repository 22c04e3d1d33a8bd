// Simulated PC20 control library; every call is journaled.
#include "PC20.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

// One object holds the journal and the simulated values for all controls, so two created controls
// read and write the same values.
TControlSim S;

// Used by the four direction setters. It journals the direction and stores it under "dir" at the
// group number 1..4.
void Direction(const char* entry, int32_t group, void* c, int32_t d)
{
    S.Log(entry, c, {N(d)});
    S.Put("dir", group, d);
}

} // namespace

extern "C" {

void* Pc20Create(void) { return S.Create("Pc20Create"); }
void Pc20Free(void* c) { S.Free("Pc20Free", c); }
void Pc20SetCardId(void* c, int32_t card)
{
    S.Log("Pc20SetCardId", c, {N(card)});
    // Only one card id is kept, in slot 0, so the last call wins.
    S.Put("card", 0, card);
}
void Pc20SetDirPin01to08(void* c, int32_t d) { Direction("Pc20SetDirPin01to08", 1, c, d); }
void Pc20SetDirPin09to16(void* c, int32_t d) { Direction("Pc20SetDirPin09to16", 2, c, d); }
void Pc20SetDirPin17to24(void* c, int32_t d) { Direction("Pc20SetDirPin17to24", 3, c, d); }
void Pc20SetDirPin25to32(void* c, int32_t d) { Direction("Pc20SetDirPin25to32", 4, c, d); }
void Pc20SetAnalogInRange(void* c, int32_t range)
{
    S.Log("Pc20SetAnalogInRange", c, {N(range)});
    S.Put("range", 0, range);
}
double Pc20AnalogIn(void* c, int16_t channel)
{
    S.Log("Pc20AnalogIn", c, {N(channel)});
    // Returns the "ain" value a test set for this channel. The selected range is not applied to
    // it.
    return S.Get("ain", channel);
}
void Pc20AnalogOut(void* c, int16_t channel, double volts)
{
    S.Log("Pc20AnalogOut", c, {N(channel), R(volts)});
    S.Put("aout", channel, volts);
}
int32_t Pc20LineRead(void* c, int16_t line)
{
    S.Log("Pc20LineRead", c, {N(line)});
    return int32_t(S.Get("line", line));
}
void Pc20LineWrite(void* c, int16_t line, int32_t value)
{
    S.Log("Pc20LineWrite", c, {N(line), N(value)});
    // Stored under "line", so a later Pc20LineRead of the same line returns the value written.
    S.Put("line", line, value);
}

} // extern "C"

// Exports the test control entries of ControlSim.h over S.
VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&Pc20Create), vk::pc20::Create_t>);
// The build fails if an entry's signature differs from the PC20.h type the program casts it to.
static_assert(std::is_same_v<decltype(&Pc20Free), vk::pc20::Free_t>);
static_assert(std::is_same_v<decltype(&Pc20SetCardId), vk::pc20::SetCardId_t>);
static_assert(std::is_same_v<decltype(&Pc20SetDirPin01to08), vk::pc20::SetDirection_t>);
static_assert(std::is_same_v<decltype(&Pc20SetAnalogInRange), vk::pc20::SetAnalogInRange_t>);
static_assert(std::is_same_v<decltype(&Pc20AnalogIn), vk::pc20::AnalogIn_t>);
static_assert(std::is_same_v<decltype(&Pc20AnalogOut), vk::pc20::AnalogOut_t>);
static_assert(std::is_same_v<decltype(&Pc20LineRead), vk::pc20::LineRead_t>);
static_assert(std::is_same_v<decltype(&Pc20LineWrite), vk::pc20::LineWrite_t>);
