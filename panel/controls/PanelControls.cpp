/*
 * Registers every front-panel control: four LED and lamp component types and their four element
 * types here, then each further control family through its own register function.
 */
#include "panel/controls/PanelControls.h"

#include "panel/base/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/controls/BT_LED.h"
#include "panel/controls/BT_LED_RGB.h"
#include "panel/controls/BT_Lampe.h"
#include "panel/controls/BT_Led_Duo.h"
#include "panel/controls/FP_Lampe.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/SwitchDisplayClasses.h"
#include "panel/controls/PotSliderClasses.h"
#include "panel/controls/InputClasses.h"
#include "panel/controls/PanelDisplayClasses.h"
#include "panel/controls/MediaControlClasses.h"

namespace vk {

void RegisterPanelControlClasses()
{
    RegisterClass<TBTLed>();
    RegisterClass<TBTDuoLED>();
    RegisterClass<TBTRGB_LED>();
    RegisterClass<TBTLampe>();
    RegisterElementClass<TPLED>();
    RegisterElementClass<TDuoLED>();
    RegisterElementClass<TRGBLED>();
    RegisterElementClass<TPLampe>();
    // The remaining families each register through their own function, in the order listed.
    RegisterSwitchDisplayClasses();
    RegisterPotSliderClasses();
    RegisterInputClasses();
    RegisterPanelDisplayClasses();
    RegisterMediaControlClasses();
}

} // namespace vk
