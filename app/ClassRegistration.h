#pragma once
// Every area's classes, registered for creation by their stored names.

namespace vk {

// Registers the classes of every area, in layer order. Safe to call twice.
void RegisterAllClasses();

} // namespace vk
