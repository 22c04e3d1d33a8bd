/*
 * Registers four element types with RegisterElementClass, then four component types with
 * RegisterClass.
 */
#include "panel/controls/PotSliderClasses.h"

#include "core/ClassRegistry.h"
#include "panel/base/ElementRegistry.h"
#include "panel/controls/BT_Poti_analog.h"
#include "panel/controls/BT_Poti_digital.h"
#include "panel/controls/Bt_dslid.h"
#include "panel/controls/Bt_slide.h"

namespace vk {

// Elements first, then components, as in the display registration.
void RegisterPotSliderClasses()
{
    RegisterElementClass<TPoti>();
    RegisterElementClass<TDPoti>();
    RegisterElementClass<TSlider>();
    RegisterElementClass<TDSlider>();
    RegisterClass<TBTDPoti>();
    RegisterClass<TBTDSlider>();
    RegisterClass<TBTPoti>();
    RegisterClass<TBTSlider>();
}

} // namespace vk
