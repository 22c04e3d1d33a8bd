/*
 * Registers the switch, push-button and display types so they can be looked up by class. Three
 * types (TSchalter, TNumDisplay, TLEDDisplay, TTDisplay among them) go through
 * RegisterElementClass and the rest through RegisterClass.
 */
#include "panel/controls/SwitchDisplayClasses.h"

#include "panel/base/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/controls/BT_NumDisplay.h"
#include "panel/controls/BT_Schalter.h"
#include "panel/controls/BT_String_Display.h"
#include "panel/controls/BT_TextDisplay.h"
#include "panel/controls/BT_Schalter_analog_2.h"
#include "panel/controls/BT_Taster.h"
#include "panel/controls/BT_Taster_Analog_1.h"
#include "panel/controls/BT_Taster_Analog_2.h"
#include "panel/controls/Bt_Schalter_Analog_1.h"
#include "panel/controls/FP_NumDisplay.h"
#include "panel/controls/FP_Schalter.h"

namespace vk {

// Each type is registered once per call, in the order listed. Element types and component types go
// to different registration calls.
void RegisterSwitchDisplayClasses()
{
    RegisterElementClass<TSchalter>();
    RegisterClass<TBTSchalter>();
    RegisterClass<TBTAnalogSchalter>();
    RegisterClass<TBTAnalogSchalter2>();
    RegisterClass<TBTTaster>();
    RegisterClass<TBTAnalogTaster>();
    RegisterClass<TBTAnalogTaster2>();
    RegisterElementClass<TNumDisplay>();
    RegisterElementClass<TLEDDisplay>();
    RegisterElementClass<TTDisplay>();
    RegisterClass<TBTNumDisplay>();
    RegisterClass<TBTLEDDisplay>();
    RegisterClass<TBTTextDisplay>();
    RegisterClass<TBTStrDisplay>();
}

} // namespace vk
