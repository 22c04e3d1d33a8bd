#pragma once

namespace vk {

// Registers the interface classes of the USB, HID, FTDI and vendor-library
// device drivers by their stored class names; the program calls it at
// start-up.
void RegisterUsbInterfaceClasses();

} // namespace vk
