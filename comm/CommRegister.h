#pragma once

namespace vk {

// Registers the interface classes of this folder by their stored class names.
void RegisterCommInterfaceClasses();
// Registers the circuit components of this folder (the DDE components).
void RegisterCommComponentClasses();

} // namespace vk
