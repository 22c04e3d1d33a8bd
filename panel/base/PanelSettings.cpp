/*
 * Function-local statics give one shared flag and one loader, assigned through the returned
 * references.
 */
#include "panel/base/PanelSettings.h"

namespace vk {

bool& KeepPanelGeometry()
{
    static bool keep = false;
    return keep;
}

std::function<bool(const std::string&)>& PanelSettingsLoader()
{
    static std::function<bool(const std::string&)> loader;
    return loader;
}

} // namespace vk
