#pragma once
// The front-panel window's settings-file service as the elements see it: a
// settings-list element loads ".EST" files through it while a run is on.
#include <functional>
#include <string>

namespace vk {

// While set, loading a settings file leaves the window's position, size,
// state and full-screen option alone (a settings-list element loads one).
bool& KeepPanelGeometry();
// The panel window's settings-file loader, for elements that load one;
// empty while no panel window exists. Answers whether the file was loaded.
std::function<bool(const std::string& file)>& PanelSettingsLoader();

} // namespace vk
