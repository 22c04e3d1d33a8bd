#pragma once
// Joystick, thumbwheel, slide projector, media player and web browser.

namespace vk {

void RegisterMediaControlClasses();

} // namespace vk
