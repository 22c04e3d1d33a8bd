#pragma once

namespace vk {

// The input elements and their components: numeric, text and ASCII input,
// hex digit selector, selection list and settings-file list.
void RegisterInputClasses();

} // namespace vk
