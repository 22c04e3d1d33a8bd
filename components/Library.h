#pragma once
// The component library as a whole.
namespace vk {

// Registers every component class of the library with the class registry.
void RegisterComponentClasses();

} // namespace vk
