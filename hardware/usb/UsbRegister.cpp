#include "hardware/usb/UsbRegister.h"

#include "hardware/core/InterfaceRegistry.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"
#include "hardware/usb/IO_Velleman_K8056_Relaiskarte.h"
#include "hardware/usb/io_Velleman_K8061_USB.h"
#include "hardware/usb/io_Velleman_K8000.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterUsbInterfaceClasses()
{
    RegisterInterfaceClass<TK8055>(); // Velleman
    RegisterInterfaceClass<TK8056>();
    RegisterInterfaceClass<TK8061>();
    RegisterInterfaceClass<TK8000>();
    RegisterInterfaceClass<TK8000N>();
}

} // namespace vk
