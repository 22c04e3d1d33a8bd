#pragma once

namespace vk {

// Registers the interface classes of the drivers on I/O ports, printer
// ports and cards by their stored class names; the program calls it
// at start-up.
void RegisterPortInterfaceClasses();

} // namespace vk
