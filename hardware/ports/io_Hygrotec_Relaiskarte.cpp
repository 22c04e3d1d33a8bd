/*
 * Drives the HYGROSENS relay card through the parallel-port registers from its base address. The
 * output port writes the relay byte to the data register and then pulses control bit 0, and the
 * input port reads four inputs from the status register at base + 1. TWatchdogRel owns both ports,
 * output first and input second, and copies its address into them. In SimStart it tells the input
 * port whether port access exists. Both ports do nothing while the base is below 255, and no
 * access is requested then.
 */
#include "hardware/ports/io_Hygrotec_Relaiskarte.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

namespace vk {

namespace {
uint32_t Now() { return GetClock().TickCountMs(); }
} // namespace

TWatchdogRelOutPort::TWatchdogRelOutPort()
{
    Name = ByLanguage("Relais", "Relays", "Relais");
    // Clears any existing pins so the port holds exactly the eight relays.
    FreePins();
    for (int n = 1; n <= 8; ++n)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "R" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TWatchdogRelOutPort::SimStart()
{
    TDOutPort::SimStart();
    // The first write comes more than 5 ms after the start.
    LastCycle = Now();
}

void TWatchdogRelOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint32_t now = Now();
    // A tick count that went back starts the interval again.
    if (now < LastCycle)
        LastCycle = now;
    // Exactly 5 ms is not enough, so at 5 ms the call still returns and at 6 ms it writes.
    if (now - LastCycle <= 5)
        return;
    LastCycle = now;
    uint8_t b = 0;
    // Pin i drives data bit i, so relays 1 and 3 high give 0x05.
    for (int i = 0; i < 8 && i < int(Pins.size()); ++i)
        if (Pins[size_t(i)]->IsHigh())
            b = uint8_t(b | 1u << i);
    const uint16_t base = uint16_t(BaseAddress);
    WritePortByte(base, b);
    // Holds control bit 0 high for the 2 ms wait on every cycle, whether or not the relays
    // changed.
    WritePortByte(uint16_t(base + 2), 1);
    Wait(2);
    WritePortByte(uint16_t(base + 2), 0);
}

TWatchdogRelInPort::TWatchdogRelInPort()
{
    Name = ByLanguage("Eing\u00E4nge (220V!)", "Inputs (220V!)", "Entr\u00E9es (220V!)");
    FreePins();
    for (int n = 1; n <= 4; ++n)
        AddPin(ByLanguage("Eingang ", "Input ", "Entr\u00E9e ") + std::to_string(n),
               ByLanguage("E", "I", "I") + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

void TWatchdogRelInPort::MachEsJetzt()
{
    if (BaseAddress < 255 || !Access || Pins.size() < 4)
        return;
    // Inputs 1, 2 and 4 come from status bits 0x20, 0x10 and 0x08. Input 3 comes from bit 0x80
    // read inverted, so a clear bit shows as high.
    const uint8_t s = ReadPortByte(uint16_t(BaseAddress + 1));
    Pins[0]->SetBool(s & 0x20);
    Pins[1]->SetBool(s & 0x10);
    Pins[2]->SetBool(!(s & 0x80));
    Pins[3]->SetBool(s & 0x08);
}

TWatchdogRel::TWatchdogRel()
{
    Name = ByLanguage("Relaiskarte mit Watchdog", "Relay card with watchdog", "Carte relais avec watchdog");
    HelpContext = 37000;
    Legacy = true;
    Ports.push_back(std::make_unique<TWatchdogRelOutPort>());
    Ports.push_back(std::make_unique<TWatchdogRelInPort>());
    // Base 0 keeps both ports idle until an address of 255 or more is set.
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    // The eight relays come first in the pin list, followed by the four inputs.
    OutputPinCount = 8;
}

std::string TWatchdogRel::BiboName()
{
    return ByLanguage("HYGROSENS-Relais\rmit Watchdog", "HYGROSENS-Relay\rwith Watchdog",
                      "Relais HYGROSENS\ravec Watchdog");
}

std::string TWatchdogRel::Beschriftung()
{
    return ByLanguage("HYGROSENS Relais", "HYGROSENS relay", "Relais HYGROSENS");
}

const TSettingsTable& TWatchdogRel::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Caption, .Id = "Ports", .Label = "LPT1=0378 LPT2=0278 LPT3=03BC"},
        {.Kind = TSettingKind::Hex,
         .Id = "Address",
         .Label = TDriverText::Word(HwTranslate, "Adresse", " [LPT]"),
         .Access = Field(&TIOPort::BaseAddress),
         .Min = 0,
         .Max = 0xFFFF,
         .Width = 50,
         .MaxLength = 4},
    }};
    return table;
}

void TWatchdogRel::getKonfigData()
{
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TWatchdogRel::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TWatchdogRel::SimStart()
{
    TTVicInterface::SimStart();
    // Ports[1] is the input port because the constructor pushes it second; the cast depends on
    // that order.
    static_cast<TWatchdogRelInPort&>(*Ports[1]).Access = DirectIO || PortLibraryLoaded;
}

int TWatchdogRel::RequestPortAccess()
{
    // Below 255 the ports do nothing, so nothing is asked for.
    if (BaseAddress < 255)
        return 0;
    // Asks for the four addresses from base to base + 3, which cover the data, status and control
    // registers used here.
    return PortDriver().SetPortAccess(uint16_t(BaseAddress), uint16_t(BaseAddress + 3), true);
}

} // namespace vk
