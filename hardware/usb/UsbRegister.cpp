#include "hardware/usb/UsbRegister.h"

#include "hardware/core/InterfaceRegistry.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterUsbInterfaceClasses()
{
    RegisterInterfaceClass<TK8055>(); // Velleman
}

} // namespace vk
