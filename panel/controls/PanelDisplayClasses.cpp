/*
 * Registers seven element types with RegisterElementClass, then seven component types with
 * RegisterClass.
 */
#include "panel/controls/PanelDisplayClasses.h"

#include "core/ClassRegistry.h"
#include "panel/base/ElementRegistry.h"
#include "panel/controls/BT_7Segment.h"
#include "panel/controls/BT_ASCII_Display.h"
#include "panel/controls/BT_Counter.h"
#include "panel/controls/BT_HEX_Display.h"
#include "panel/controls/BT_LEDbar.h"
#include "panel/controls/BT_Leuchtbalken.h"
#include "panel/controls/BT_Zeigerinstrument.h"

namespace vk {

// Unlike the input registration, all elements here are registered before any component.
void RegisterPanelDisplayClasses()
{
    RegisterElementClass<TMeter>();
    RegisterElementClass<TLEDBAR>();
    RegisterElementClass<TLeuchtbalken>();
    RegisterElementClass<TCounter>();
    RegisterElementClass<T7Segment>();
    RegisterElementClass<THexDisplay>();
    RegisterElementClass<TASCII_Display>();
    RegisterClass<TBTZeiger>();
    RegisterClass<TBTLedBar>();
    RegisterClass<TBTLeuchtbalken>();
    RegisterClass<TBTCounter>();
    RegisterClass<TBT7Segment>();
    RegisterClass<TBTHexDisplay>();
    RegisterClass<TBTASCII_Display>();
}

} // namespace vk
