#pragma once
// Registration of the front-panel controls: their components in the class
// registry, their elements in the element registry.

namespace vk {

void RegisterPanelControlClasses();

} // namespace vk
