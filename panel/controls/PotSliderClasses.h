#pragma once
// Registration of the knob and slider adjustors and their elements.

namespace vk {

void RegisterPotSliderClasses();

} // namespace vk
