#pragma once

namespace vk {

// Registers the interface classes of the USB device drivers; the main window
// calls it at start-up.
void RegisterUsbInterfaceClasses();

} // namespace vk
