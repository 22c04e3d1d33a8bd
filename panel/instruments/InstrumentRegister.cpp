#include "panel/instruments/InstrumentRegister.h"

#include "panel/base/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/instruments/BT_Oszillograph.h"
#include "panel/instruments/Bt_graf.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/FP_Yt_Schreiber.h"

namespace vk {

void RegisterInstrumentClasses()
{
    RegisterClass<TBTGraf>();
    RegisterElementClass<TFPGraf>();
    RegisterClass<TBT_Scope>();
    RegisterElementClass<TFP_Scope>();
}

} // namespace vk
