#pragma once
// Storage for components: objects of one size lie side by side in blocks,
// one cache line aligned, so that a step walking the components in drawing
// order reads memory nearly in sequence instead of hopping between pins,
// wires and names that were allocated in between.
#include <cstddef>

namespace vk {

void* AllocateComponent(std::size_t size);
void FreeComponent(void* p, std::size_t size) noexcept;

} // namespace vk
