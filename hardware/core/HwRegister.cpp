#include "hardware/core/Io_ports.h"
#include "hardware/core/LPTInterface.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterCoreInterfaceClasses()
{
    RegisterInterfaceClass<TIOInterface>();
    RegisterInterfaceClass<TLPTInterface>();
}

} // namespace vk
