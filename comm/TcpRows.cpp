/*
 * Builds the setting rows that the TCP interfaces share: the status caption, the client/server
 * choice, the host and the port. Each function fills a TSettingRow with designated initializers
 * and leaves the other fields at their defaults. The caller passes in how each row reads and
 * writes its value.
 */
#include "comm/TcpRows.h"

#include "comm/CommTexts.h"
#include "hardware/framework/Io_ports.h"

namespace vk {

TSettingRow TcpStatusRow()
{
    // The caption reads the interface's status text each time it is shown and is hidden while that
    // text is empty.
    return {.Kind = TSettingKind::Caption,
            .Id = "Status",
            .Label = TDriverText::Computed([](TIOInterface& i) { return i.StatusText(); }),
            .Shown = [](TIOInterface& i) { return !i.StatusText().empty(); }};
}

TSettingRow TcpTypeRow(TSettingAccess mode)
{
    // The type can be changed only while the interface is stopped and not in run-only mode.
    return {.Kind = TSettingKind::Choice,
            .Id = "Type",
            .Label = TDriverText::Word(CommTranslate, "Typ"),
            .Access = std::move(mode),
            .Width = 120,
            .Choices = {"Client", "Server"},
            .Shown = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; }};
}

TSettingRow TcpHostRow(const char* label, TSettingAccess host, const char* iniKey, const char* defaultText)
{
    return {.Kind = TSettingKind::Text,
            .Id = "Host",
            .Label = label,
            .Access = std::move(host),
            .IniKey = iniKey,
            .DefaultText = defaultText,
            .Width = 120};
}

TSettingRow TcpPortRow(TSettingAccess port)
{
    // The range 0 to 65535 covers every TCP port number.
    return {.Kind = TSettingKind::Integer,
            .Id = "Port",
            .Label = "Port [TCP]",
            .Access = std::move(port),
            .Min = 0,
            .Max = 65535,
            .Width = 60,
            .MaxLength = 6};
}

} // namespace vk
