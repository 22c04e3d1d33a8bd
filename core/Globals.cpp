/*
 * Hands out the single program-wide state, created on first call.
 */
#include "core/Globals.h"

namespace vk {

ProgramState& Program()
{
    static ProgramState state;
    return state;
}

} // namespace vk
