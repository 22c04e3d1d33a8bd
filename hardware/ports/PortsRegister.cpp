/*
 * Registers each port, card and printer-port driver interface class by handing it to
 * RegisterInterfaceClass, one template call per class, so that projects can find the class again
 * by its stored class name. The list covers the port drivers included above, from the printer-port
 * and single-port classes to the Meilhaus, ELV, Kolter and Velleman cards. It ends with the five
 * UART-clocked converter modules from UartConverters.
 */
#include "hardware/ports/PortsRegister.h"

#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/ports/Chip8255.h"
#include "hardware/ports/ElvCards.h"
#include "hardware/ports/ElvLptModules.h"
#include "hardware/ports/IO_LCD.h"
#include "hardware/ports/IO_Meilhaus_8254_Counter.h"
#include "hardware/ports/IO_Meilhaus_ME4600.h"
#include "hardware/ports/IO_Meilhaus_ME9x.h"
#include "hardware/ports/IO_Meilhaus_Ports.h"
#include "hardware/ports/IO_WASCO_PCI.h"
#include "hardware/ports/KolterAD.h"
#include "hardware/ports/KolterCards.h"
#include "hardware/ports/LPTInterface.h"
#include "hardware/ports/PortRegisters.h"
#include "hardware/ports/UartConverters.h"
#include "hardware/ports/io_Hygrotec_Relaiskarte.h"
#include "hardware/ports/io_Velleman_K8000.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterPortInterfaceClasses()
{
    // The calls run in this order at each start-up, so a class added later goes after TADS12
    // rather than between existing lines.
    RegisterInterfaceClass<TLPTInterface>();
    RegisterInterfaceClass<TwPort>();
    RegisterInterfaceClass<TrPort>();
    RegisterInterfaceClass<TwPort16>();
    RegisterInterfaceClass<TrPort16>();
    RegisterInterfaceClass<T8255Interface>();
    RegisterInterfaceClass<TK8000>();
    RegisterInterfaceClass<TK8000N>();
    RegisterInterfaceClass<TWatchdogRel>();
    RegisterInterfaceClass<TADA8>();
    RegisterInterfaceClass<TADA162>();
    RegisterInterfaceClass<TDAC4>();
    RegisterInterfaceClass<TDAC416>();
    RegisterInterfaceClass<TPCIDigitalkarte>();
    RegisterInterfaceClass<TPIO32>();
    RegisterInterfaceClass<TOpto3>();
    RegisterInterfaceClass<TCounter1>();
    RegisterInterfaceClass<TAD12LC>();
    RegisterInterfaceClass<TADGVT>();
    RegisterInterfaceClass<TCSI7001>();
    RegisterInterfaceClass<TELVAnalyser>();
    RegisterInterfaceClass<TPCIAnalogkarte>();
    RegisterInterfaceClass<TLCD>();
    RegisterInterfaceClass<TWasco>();
    RegisterInterfaceClass<TME1000>();
    RegisterInterfaceClass<TME94>();
    RegisterInterfaceClass<TME95>();
    RegisterInterfaceClass<TME96>();
    RegisterInterfaceClass<TME630>();
    RegisterInterfaceClass<TME1400>();
    RegisterInterfaceClass<TME8100>();
    RegisterInterfaceClass<TME8254>();
    RegisterInterfaceClass<TME4600>();
    // TSerai18, TSerai610, TSerai812, T8KanalInterface and TADS12 are the register-clocked modules
    // of UartConverters, whose palette names end in "(UART)".
    RegisterInterfaceClass<TSerai18>();
    RegisterInterfaceClass<TSerai610>();
    RegisterInterfaceClass<TSerai812>();
    RegisterInterfaceClass<T8KanalInterface>();
    RegisterInterfaceClass<TADS12>();
}

} // namespace vk
