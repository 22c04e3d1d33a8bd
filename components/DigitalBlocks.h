#pragma once
// Multiplexers, demultiplexers, bus driver, address decoder, adders and
// comparators.
namespace vk {

void RegisterDigitalBlockClasses();

} // namespace vk
