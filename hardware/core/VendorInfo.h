#pragma once
// The vendor information of a hardware part: three links per interface class
// kept in "Settings/HardwareLinks.ini" (section: the interface's class name,
// keys "Link1".."Link3"). The dialog shows them for editing; unless it is
// cancelled they are written back, and a link's button opens that link.
// The main window's menu and the palette's info box show the same dialog.
#include <string>

class QWidget;

namespace vk {

class TIOBauteil;

std::string VendorLinksFile();
// True for a component that hosts a hardware interface.
bool IsHardwareComponent(const TIOBauteil& c);
// Shows the dialog for a hardware component (nothing for others or for a
// legacy interface). Returns the dialog's result: 0 cancelled, 1 OK, 2..4 a
// link opened.
int ShowVendorLinks(TIOBauteil& c, QWidget* parent = nullptr);

} // namespace vk
