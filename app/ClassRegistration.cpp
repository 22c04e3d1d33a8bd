/*
 * Registers the classes of every area with the class registry, so that objects stored by class
 * name can be created again; core classes go first and communication components last.
 */
#include "app/ClassRegistration.h"

#include "app/Frontpl.h"
#include "comm/CommRegister.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "hardware/serial/SerialRegister.h"
#include "hardware/ports/PortsRegister.h"
#include "hardware/usb/UsbRegister.h"
#include "hardware/framework/BT_Hardware.h"
#include "panel/base/BT_FrontplatteAktivieren.h"
#include "panel/base/ElementRegistry.h"
#include "panel/controls/PanelControls.h"
#include "panel/instruments/InstrumentRegister.h"

namespace vk {

void RegisterAllClasses()
{
    // Core classes come before every other area, then panel, component, hardware and interface
    // classes, in the order of these calls.
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterDecorationClasses();
    RegisterFrontComponentClasses();
    RegisterComponentClasses();
    RegisterPanelControlClasses();
    RegisterInstrumentClasses();
    RegisterHardwareClasses();
    RegisterSerialInterfaceClasses();
    RegisterPortInterfaceClasses();
    RegisterUsbInterfaceClasses();
    RegisterCommInterfaceClasses();
    RegisterCommComponentClasses();
}

} // namespace vk
