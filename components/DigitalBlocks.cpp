/*
 * Registers the component classes of the multiplexer, bus and adder groups, one registration call
 * per group.
 */
#include "components/DigitalBlocks.h"

#include "components/Adder.h"
#include "components/Bus.h"
#include "components/Mux.h"

namespace vk {

void RegisterDigitalBlockClasses()
{
    RegisterMuxClasses();
    RegisterBusClasses();
    RegisterAdderClasses();
}

} // namespace vk
