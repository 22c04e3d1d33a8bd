#pragma once
// Settings rows the TCP drivers share on their pages.
#include "hardware/framework/DriverSettings.h"

namespace vk {

// The connection state, shown while there is one.
TSettingRow TcpStatusRow();
// Client or server; fixed while the circuit runs.
TSettingRow TcpTypeRow(TSettingAccess mode);
// The peer's name or address; a null key keeps it out of the settings file.
TSettingRow TcpHostRow(const char* label, TSettingAccess host, const char* iniKey = nullptr,
                       const char* defaultText = "");
// The TCP port, 0..65535.
TSettingRow TcpPortRow(TSettingAccess port);

} // namespace vk
