#pragma once
// The pictures of the main window's tool bar and palette button, by the
// names the program gives them ("NEU", "OPEN", ..., "LED", "MAKRO"). A
// picture the desktop's icon theme has is taken from it; the others are
// drawn here, so no button is left without one.
#include <QIcon>

namespace vk {

// The icon for a picture name; a null icon for a name the program does not know.
QIcon ToolPicture(const char* name);
// The same, always drawn here (no theme): what a machine without an icon theme shows.
QIcon DrawnToolPicture(const char* name);

} // namespace vk
