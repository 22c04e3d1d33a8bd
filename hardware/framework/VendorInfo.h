#pragma once
// The vendor information of a hardware part: three links per interface class
// kept in "Settings/HardwareLinks.ini" (section: the interface's class name,
// keys "Link1".."Link3"). The dialog shows them for editing; they are written
// back when it closes, and a link's button opens that link.
// The main window's menu and the palette's info box show the same dialog.
#include <string>

class QWidget;

namespace vk {

class TIOBauteil;

std::string VendorLinksFile();
// True for a component that hosts a hardware interface.
bool IsHardwareComponent(const TIOBauteil& c);
// Shows the dialog for a hardware component (nothing for others or for a
// legacy interface). The links are written back however the dialog closes.
// Returns 0 when no dialog was shown, 1 when it was closed, 2..4 when a
// link's button opened that link.
int ShowVendorLinks(TIOBauteil& c, QWidget* parent = nullptr);
// Links the dialog opens: http and https pages only.
bool IsWebLink(const std::string& link);

} // namespace vk
