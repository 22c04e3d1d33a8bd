#include "hardware/cards/CardsRegister.h"

#include "hardware/cards/ElvCards.h"
#include "hardware/cards/ElvLptModules.h"
#include "hardware/cards/KolterAD.h"
#include "hardware/cards/KolterCards.h"
#include "hardware/core/InterfaceRegistry.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterCardInterfaceClasses()
{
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
}

} // namespace vk
