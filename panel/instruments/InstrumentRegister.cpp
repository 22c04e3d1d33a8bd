/*
 * Registers the instruments in pairs. Each RegisterClass call adds a component class to the class
 * registry, and the RegisterElementClass call right after it adds the matching panel element class
 * to the element registry. Ten such pairs are registered, one after the other.
 */
#include "panel/instruments/InstrumentRegister.h"

#include "panel/base/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/instruments/BT_Logikanalyser.h"
#include "panel/instruments/BT_Oszillograph.h"
#include "panel/instruments/Bt_graf.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/BT_Tabelle.h"
#include "panel/instruments/FP_TABELLE.h"
#include "panel/instruments/BT_XY_Schreiber.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "panel/instruments/BT_Stoppuhr.h"
#include "panel/instruments/BT_WochenSchaltuhr.h"
#include "panel/instruments/BT_Schaltuhr.h"
#include "panel/instruments/BT_Stiftplotter.h"

namespace vk {

// Each pair keeps a component and its element next to each other. A new instrument is added here
// as one more such pair, with both of its lines.
void RegisterInstrumentClasses()
{
    RegisterClass<TBTGraf>();
    RegisterElementClass<TFPGraf>();
    RegisterClass<TBT_Scope>();
    RegisterElementClass<TFP_Scope>();
    RegisterClass<TBT_Analyser>();
    RegisterElementClass<TFP_Analyser>();
    RegisterClass<TBTTabelle>();
    RegisterElementClass<TTabelle>();
    RegisterClass<TBTXY>();
    RegisterElementClass<TFPXY>();
    RegisterClass<TBTStopUhr>();
    RegisterElementClass<TStopUhr>();
    RegisterClass<TBTWochenSchaltuhr>();
    RegisterElementClass<TWochenSchaltuhr>();
    RegisterClass<TBTTagesSchaltuhr>();
    RegisterElementClass<TTagesSchaltuhr>();
    RegisterClass<TBTSchaltUhr>();
    RegisterElementClass<TSchaltUhr>();
    RegisterClass<TBTStiftplotter>();
    RegisterElementClass<TStiftplotter>();
}

} // namespace vk
