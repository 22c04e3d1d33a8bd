#pragma once
// Registration of the switch, push-button and display components and their
// elements.
namespace vk {
// Components into the class registry, elements into the element registry.
void RegisterSwitchDisplayClasses();
} // namespace vk
