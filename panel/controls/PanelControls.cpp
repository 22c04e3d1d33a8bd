#include "panel/controls/PanelControls.h"

#include "app/ElementRegistry.h"
#include "core/ClassRegistry.h"

namespace vk {

void RegisterPanelControlClasses()
{
}

} // namespace vk
