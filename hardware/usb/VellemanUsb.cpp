/*
 * Keeps every port's base address equal to the interface's after each configuration change, hands
 * the ports to the pin dialog, and builds the address settings rows.
 */
#include "hardware/usb/VellemanUsb.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"

namespace vk {

void TVellemanUsbInterface::CopyAddressToPorts()
{
    for (auto& p : Ports)
        p->BaseAddress = BaseAddress;
}

void TVellemanUsbInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TVellemanUsbInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The copy must come after the base class has applied the page, or the ports would keep the
    // old address.
    CopyAddressToPorts();
}

// Both rows edit BaseAddress. The first is the page's spin box, limited to 0..maxAddress. The
// second stays off the page and stores the same value under the key "Device", up to 0xFFFF.
TSettingsTable TVellemanUsbInterface::AddressTable(int maxAddress, const char* range)
{
    // The settings file holds the address as a word.
    return {{
        {.Kind = TSettingKind::Integer,
         .Id = "Address",
         .Label = TDriverText::Word(HwTranslate, "Adresse", range),
         .Access = Field(&TIOPort::BaseAddress),
         .Min = 0,
         .Max = maxAddress,
         .Editor = TSettingEditor::Spin,
         .Width = 50},
        {.Kind = TSettingKind::Hex,
         .Id = "Device",
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Device",
         .Min = 0,
         .Max = 0xFFFF,
         .OnPage = false},
    }};
}

} // namespace vk
