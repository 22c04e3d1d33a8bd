/*
 * Drives a PC parallel port through direct port I/O: an output port writes eight data lines and
 * three control lines, an input port reads five status lines, and an interface object owns both.
 * The interface copies its base address into the ports, asks the port driver for access to
 * base..base+3, and offers a hex address setting. Each port's MachEsJetzt reads or writes the
 * registers only once the address is 255 or more, so an unset or zero address makes both ports do
 * nothing.
 */
#include "hardware/ports/LPTInterface.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcLpt, "velmarok.driver.lpt")

// ---- output port: data and control lines ---------------------------------------

TLPTInterfaceDOutPort::TLPTInterfaceDOutPort()
{
    // Builds exactly 11 output pins, eight data then three control, the count MachEsJetzt checks
    // and the interface reports as its output pins.
    FreePins();
    for (int n = 0; n < 8; ++n)
        AddPin("Pin " + std::to_string(n + 2) + "  - DATA " + std::to_string(n), "D" + std::to_string(n),
               0, 5, false);
    AddPin("Pin 14 - AUTOFEED", "AF", 0, 5, false);
    AddPin("Pin 16 - INIT", "IT", 0, 5, false);
    AddPin("Pin 17 - SELECT IN", "SLI", 0, 5, false);
    SetInputPort(false);
}

void TLPTInterfaceDOutPort::MachEsJetzt()
{
    // Guards on address and pin count: a stream that left fewer pins makes the port skip the cycle
    // rather than index past the list.
    if (BaseAddress < 255 || PinCount() < 11)
        return;
    const uint16_t base = uint16_t(BaseAddress);
    uint8_t data = 0;
    for (int i = 0; i < 8; ++i)
        if (GetValue(i) > 2.5L)
            data |= uint8_t(1u << i);
    WritePortByte(base, data);
    // Bits 4..7 keep their state; the strobe line (bit 0) is written 0.
    uint8_t c = uint8_t(ReadPortByte(uint16_t(base + 2)) & 0xF0);
    // AUTOFEED and SELECT IN are inverted in hardware, so a low pin sets their bit; INIT is set
    // directly.
    if (GetValue(8) <= 2.5L)
        c |= 0x02;
    if (GetValue(9) > 2.5L)
        c |= 0x04;
    if (GetValue(10) <= 2.5L)
        c |= 0x08;
    WritePortByte(uint16_t(base + 2), c);
}

void TLPTInterfaceDOutPort::readFromStream(TStream& s, TReader& r)
{
    TDOutPort::readFromStream(s, r);
    // Older files had a strobe pin.
    std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
    // Removing pins leaves gaps, so indices are renumbered to match each pin's position again.
    for (size_t i = 0; i < Pins.size(); ++i)
        Pins[i]->PinIndex = int32_t(i);
}

// ---- input port: status lines -----------------------------------------------------

TLPTInterfaceDInPort::TLPTInterfaceDInPort()
{
    FreePins();
    AddPin("Pin 15 - ERROR", "ERR", 0, 5, false);
    AddPin("Pin 13 - SELECT", "SLT", 0, 5, false);
    AddPin("Pin 12 - PE", "PE", 0, 5, false);
    AddPin("Pin 10 - ACK", "ACK", 0, 5, false);
    AddPin("Pin 11 - BUSY", "BSY", 0, 5, false);
    SetInputPort(true);
}

void TLPTInterfaceDInPort::MachEsJetzt()
{
    if (BaseAddress < 255 || PinCount() < 5)
        return;
    // Status register at base+1; bits 3..6 feed ERR, SLT, PE and ACK in pin order.
    uint8_t s = ReadPortByte(uint16_t(BaseAddress + 1));
    for (int i = 0; i < 4; ++i)
        Pins[size_t(i)]->SetValue((s >> (3 + i)) & 1 ? 5.0L : 0.0L);
    // BUSY is inverted in hardware: bit 7 set means the connector is low.
    Pins[4]->SetValue(s & 0x80 ? 0.0L : 5.0L);
}

// ---- interface ---------------------------------------------------------------------

TLPTInterface::TLPTInterface()
{
    Name = ByLanguage("LPT-Port", "LPT port", "Port LPT");
    Legacy = true;
    HelpContext = 18750;
    Ports.push_back(std::make_unique<TLPTInterfaceDOutPort>());
    Ports.push_back(std::make_unique<TLPTInterfaceDInPort>());
    // Address 0 keeps both ports idle until one is configured.
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    OutputPinCount = 11;
}

std::string TLPTInterface::BiboName() { return ByLanguage("LPT-Port", "LPT port", "Port LPT"); }
std::string TLPTInterface::Beschriftung() { return BiboName(); }

const TSettingsTable& TLPTInterface::Settings() const
{
    // Built once on first call and shared by every instance.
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

void TLPTInterface::getKonfigData()
{
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TLPTInterface::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    // Ports hold their own copy of the address, so a changed address must be copied again after
    // applying.
    CopyAddressToPorts();
}

int TLPTInterface::RequestPortAccess()
{
    // Below 255 the ports do nothing, so nothing is opened either: a project
    // file must not open the system's low ports.
    if (BaseAddress < 255)
        return 0;
    // The range covers the three registers at base, base+1 and base+2; a result of 0 means access
    // was granted.
    const int r = PortDriver().SetPortAccess(uint16_t(BaseAddress), uint16_t(BaseAddress + 3), true);
    if (r == 0)
        qCInfo(lcLpt) << "direct access to ports" << Hex4(BaseAddress).c_str();
    else
        qCInfo(lcLpt) << "no direct access to ports" << Hex4(BaseAddress).c_str() << "result" << r;
    return r;
}

void TLPTInterface::BuildInfoLines()
{
    InfoLines.clear();
    // Only 0x378 and 0x278 are named; any other address of 255 or more adds no line.
    if (BaseAddress > 254) {
        if (BaseAddress == 0x378)
            InfoLines.push_back(Name + ": LPT 1");
        else if (BaseAddress == 0x278)
            InfoLines.push_back(Name + ": LPT 2");
    } else {
        InfoLines.push_back(Name + ": keine");
    }
}

} // namespace vk
