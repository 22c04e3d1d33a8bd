#include "panel/controls/PanelControls.h"

#include "app/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/controls/SwitchDisplayClasses.h"

namespace vk {

void RegisterPanelControlClasses()
{
    RegisterSwitchDisplayClasses();
}

} // namespace vk
