#pragma once
// What the port cards share: the base-address row of their settings pages
// and the port-access request over their register range.
#include "hardware/core/DriverSettings.h"

namespace vk {

class TIOInterface;

// Translate("Basisadresse") + " [hex]": 4 hex digits, width 50.
TSettingRow CardAddressRow();
// Asks the port driver for B .. B + span; a base below 255 asks for
// nothing, since the cards leave the system's own ports alone.
int RequestCardRange(TIOInterface& itf, int span);

} // namespace vk
