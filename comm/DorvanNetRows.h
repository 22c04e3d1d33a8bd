#pragma once
// The settings rows of every network module of the family: caption "UDP",
// the address and port edits and the row that finds a module on the network
// and puts its address and port into the edits (the interface's fields
// change only when the page is accepted).
#include "hardware/framework/DriverSettings.h"

#include <vector>

namespace vk {

// typeFilter as SelectModule takes it.
std::vector<TSettingRow> DorvanUdpRows(TSettingAccess address, TSettingAccess port, int typeFilter);

// The "Prohibit Write Access" flag row (set by default) of the forms that
// can be kept from writing to the module.
TSettingRow DorvanProhibitWriteRow(TSettingAccess prohibit);

// The millisecond tick that the family's network forms pace their requests
// on; a tick below last (a wrap) moves last down to it first.
bool DorvanRequestDue(uint32_t& last, int64_t delayMs);

} // namespace vk
