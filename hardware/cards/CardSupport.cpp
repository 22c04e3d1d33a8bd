/*
 * Builds the hex base-address settings row that port cards share, and asks the port driver for
 * access to a card's register range, capped at 0xFFFF.
 */
#include "hardware/cards/CardSupport.h"

#include "hardware/core/HwServices.h"
#include "hardware/core/Io_ports.h"
#include "hardware/core/NT40.h"

namespace vk {

TSettingRow CardAddressRow()
{
    return {.Kind = TSettingKind::Hex,
            .Id = "Address",
            .Label = TDriverText::Word(HwTranslate, "Basisadresse", " [hex]"),
            .Access = Field(&TIOPort::BaseAddress),
            .Min = 0,
            .Max = 0xFFFF,
            .Width = 50,
            .MaxLength = 4};
}

int RequestCardRange(TIOInterface& itf, int span)
{
    if (itf.BaseAddress < 255)
        return 0;
    // For example, base 0x300 with span 7 requests 0x300..0x307, while base 0xFFFE with span 7 is
    // cut to 0xFFFE..0xFFFF.
    const int last = std::min(itf.BaseAddress + span, 0xFFFF);
    return PortDriver().SetPortAccess(uint16_t(itf.BaseAddress), uint16_t(last), true);
}

} // namespace vk
