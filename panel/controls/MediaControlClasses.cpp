/*
 * Registers five element types with RegisterElementClass and five component types with
 * RegisterClass; RegisterPanelControlClasses calls it last.
 */
#include "panel/controls/MediaControlClasses.h"

#include "core/ClassRegistry.h"
#include "panel/base/ElementRegistry.h"
#include "panel/controls/BT_Browser.h"
#include "panel/controls/BT_Joystick.h"
#include "panel/controls/BT_MediaPlayer.h"
#include "panel/controls/BT_Projektor.h"

namespace vk {

// Elements and components are interleaved per control rather than grouped.
void RegisterMediaControlClasses()
{
    RegisterElementClass<TFPJoystick>();
    RegisterElementClass<TFPRaendel>();
    RegisterClass<TBTJoyst>();
    RegisterClass<TBTRaendel>();
    RegisterElementClass<TProjektor>();
    RegisterClass<TBTProjektor>();
    RegisterElementClass<TMediPlayer>();
    RegisterClass<TBTMediaPlayer>();
    RegisterElementClass<TFP_Browser>();
    RegisterClass<TBTBrowser>();
}

} // namespace vk
