#pragma once

namespace vk {

// Registers the drivers of the port cards by their stored class names.
void RegisterCardInterfaceClasses();

} // namespace vk
