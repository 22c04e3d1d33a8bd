#pragma once
// Registers the pointer meter, the bars, the counter and the digit and text
// displays with their components.
namespace vk {

void RegisterPanelDisplayClasses();

} // namespace vk
