#pragma once
// Registration of the front-panel instruments: their components in the
// class registry and their elements in the element registry.
namespace vk {

void RegisterInstrumentClasses();

} // namespace vk
