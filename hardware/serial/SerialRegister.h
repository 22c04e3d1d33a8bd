#pragma once

namespace vk {

// Registers the interface classes of the drivers on a COM port by their
// stored class names; the program calls it at start-up.
void RegisterSerialInterfaceClasses();

} // namespace vk
