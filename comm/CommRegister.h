#pragma once

namespace vk {

// Registers the interface classes of this folder by their stored class names.
void RegisterCommInterfaceClasses();

} // namespace vk
