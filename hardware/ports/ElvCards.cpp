/*
 * Drives three ELV plug-in cards through port reads and writes at a base address: the ADA8 and
 * ADA16-2 converter cards, each with an eight-channel analog output port and input port, and the
 * PIO-32 digital card. Each card's constructor creates its two ports, builds the pin list and
 * copies the base address to the ports; ApplyConfig and SimStart copy it again so the ports follow
 * an edited address. The converter ports handle one channel per step (the ADA8 input port handles
 * all eight), while the PIO-32 ports move all their bits at once. Both ADA8 ports hold a reference
 * to the card's ControlShadow byte, so each one's channel bits survive the other's writes.
 */
#include "hardware/ports/ElvCards.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"

#include <cstdio>

namespace vk {

namespace {

// Replaces the port's pins with eight channels numbered 0..7, value range min..max over raw
// 0..rawMax; for the ADA8 output, 0..2.55 over 0..255 makes one raw step 0.01.
void AnalogPins(TIOPort& port, const char* shortStem, Extended min, Extended max, uint16_t rawMax, bool configurable,
                bool input)
{
    port.FreePins();
    for (int n = 0; n < 8; ++n) {
        TPin* p = port.AddPin(ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n),
                              shortStem + std::to_string(n), min, max, configurable);
        p->RawMin = 0;
        p->RawMax = rawMax;
    }
    port.SetInputPort(input);
}

const char* OutputPortName() { return ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques"); }
const char* InputPortName() { return ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques"); }

} // namespace

// ---- ADA8 -------------------------------------------------------------------------------------

TADA8AOutPort::TADA8AOutPort(uint8_t& shadow) : shadow_(shadow)
{
    AnalogPins(*this, "DA", 0, 2.55L, 255, true, false);
    Name = OutputPortName();
}

void TADA8AOutPort::SimStart()
{
    TAOutPort::SimStart();
    CurrentChannel = 0;
    SecondPhase = false;
}

// A channel takes two calls: the first raises the strobe (bit 6), puts the channel into bits 0..2,
// writes the raw byte to B + 2 and advances; the second drops the strobe. All eight channels are
// refreshed every 16 calls. The shadow is updated before every write so that the input port keeps
// these bits.
void TADA8AOutPort::MachEsJetzt()
{
    // An address below 255 means no card is set up, and nothing is written.
    if (BaseAddress < 255)
        return;
    const uint16_t control = uint16_t(BaseAddress + 3);
    if (SecondPhase) {
        // The strobe of the channel written in the previous step ends.
        shadow_ = uint8_t(shadow_ & ~0x40);
        WritePortByte(control, shadow_);
        SecondPhase = false;
        return;
    }
    // The raw value is cut to one byte, matching the pins' raw maximum of 255.
    const uint8_t r = uint8_t(Pins[CurrentChannel]->GetRaw());
    shadow_ = uint8_t(shadow_ | 0x40);
    WritePortByte(control, shadow_);
    shadow_ = uint8_t((shadow_ & ~0x07) | CurrentChannel);
    WritePortByte(control, shadow_);
    WritePortByte(uint16_t(BaseAddress + 2), r);
    // The mask wraps channel 7 back to 0.
    CurrentChannel = uint8_t((CurrentChannel + 1) & 7);
    SecondPhase = true;
}

TADA8AInPort::TADA8AInPort(uint8_t& shadow) : shadow_(shadow)
{
    AnalogPins(*this, "AD", 0, 2.55L, 255, true, true);
    Name = InputPortName();
}

void TADA8AInPort::SimStart()
{
    TAInPort::SimStart();
    CurrentChannel = 0;
}

// Reads all eight channels in one call; because the loop wraps the counter eight times,
// CurrentChannel ends where it started.
void TADA8AInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t b = uint16_t(BaseAddress);
    for (int n = 0; n < 8; ++n) {
        // Only bits 3..5 change: channel 5 gives 0x28, and the output port's channel and strobe
        // bits are kept.
        shadow_ = uint8_t((shadow_ & ~0x38) | (CurrentChannel << 3));
        WritePortByte(uint16_t(b + 3), shadow_);
        Wait(-0.1);
        WritePortByte(b, 0); // starts the conversion
        Wait(-0.3);
        Pins[CurrentChannel]->SetRaw(ReadPortByte(b));
        CurrentChannel = uint8_t((CurrentChannel + 1) & 7);
    }
}

TADA8::TADA8()
{
    Legacy = true;
    Name = ByLanguage("ELV ADA8 Wandlerkarte", "ELV ADA8 extension card", "Carte d\u00B4exetension ELV ADA8");
    // Both ports get the card's own shadow byte, so a second ADA8 card has a separate copy.
    Ports.push_back(std::make_unique<TADA8AOutPort>(ControlShadow));
    Ports.push_back(std::make_unique<TADA8AInPort>(ControlShadow));
    BuildPinList();
    OutputPinCount = 8;
    BaseAddress = 0x300;
    CopyAddressToPorts();
}

const TSettingsTable& TADA8::Settings() const
{
    static const TSettingsTable table{{BaseAddressIniRow(), CardAddressRow()}};
    return table;
}

void TADA8::getKonfigData()
{
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TADA8::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TADA8::SimStart()
{
    TTVicInterface::SimStart();
    CopyAddressToPorts();
}

int TADA8::RequestPortAccess() { return RequestCardRange(*this, 6); }

// ---- ADA16-2 ------------------------------------------------------------------------------------

TADA162AOutPort::TADA162AOutPort()
{
    AnalogPins(*this, "DA", -2, 2, 4095, false, false);
    Name = OutputPortName();
}

void TADA162AOutPort::SimStart()
{
    TAOutPort::SimStart();
    CurrentChannel = 0;
}

// Writes one 12-bit channel per call, range -2..2 over raw 0..4095. The channel goes into the high
// nibble at B + 2 beside the top four data bits, and the low byte goes to B + 1; channel 3 with
// raw 0xABC writes 0x3A and then 0xBC.
void TADA162AOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const int r = Pins[CurrentChannel]->GetRaw();
    WritePortByte(uint16_t(BaseAddress + 2), uint8_t(CurrentChannel * 16 + ((r >> 8) & 0x0F)));
    WritePortByte(uint16_t(BaseAddress + 1), uint8_t(r & 0xFF));
    CurrentChannel = uint8_t((CurrentChannel + 1) & 7);
}

TADA162AInPort::TADA162AInPort()
{
    AnalogPins(*this, "AD", 0, 2, 65535, false, true);
    Name = InputPortName();
}

// An index outside 0..7 leaves every RawMax as it was; index 4 sets 4095, a 12-bit scale.
void TADA162AInPort::SetResolution(int index)
{
    static constexpr uint16_t kRawMax[8] = {65535, 32767, 16383, 8191, 4095, 2047, 1023, 511};
    for (auto& p : Pins) {
        if (index >= 0 && index <= 7)
            p->RawMax = kRawMax[index];
        p->RawMin = 0;
    }
    Resolution = uint8_t(index);
}

void TADA162AInPort::SimStart()
{
    TAInPort::SimStart();
    CurrentChannel = 0;
    ConversionPending = false;
}

// Reads one channel in several calls. The first call selects it and marks a pending conversion;
// each later call reads the status at B + 2 and returns until bit 0 shows the result is ready. Bit
// 1 set means overrange and gives full scale; otherwise the value is high byte (B + 1) * 256 + low
// byte (B), with 0xFFFF taken as 0.
void TADA162AInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t b = uint16_t(BaseAddress);
    // The select byte is resolution * 16 + channel; for resolution 4 and channel 3 it is 0x43.
    const auto select = [this, b] { WritePortByte(b, uint8_t(Resolution * 16 + CurrentChannel)); };
    if (!ConversionPending) {
        select();
        ConversionPending = true;
        Wait(2);
        return;
    }
    Status = ReadPortByte(uint16_t(b + 2));
    if (!(Status & 1))
        return; // not done yet: polled again in the next step
    TPin& pin = *Pins[CurrentChannel];
    uint16_t r;
    if (Status & 2) {
        r = pin.RawMax; // overrange reads full scale
    } else {
        const uint8_t high = ReadPortByte(uint16_t(b + 1));
        r = uint16_t(high * 256 + ReadPortByte(b));
        if (r == 0xFFFF)
            r = 0;
    }
    pin.SetRaw(r);
    // A clear bit 2 marks a negative reading, so the scaled value is negated after SetRaw.
    if (!(Status & 4))
        pin.SetValue(-pin.GetValue());
    CurrentChannel = uint8_t((CurrentChannel + 1) & 7);
    ConversionPending = false;
    select();
    Wait(1);
}

void TADA162AInPort::writeToStream(TStream& s, TWriter& w)
{
    TAInPort::writeToStream(s, w);
    w.WriteInteger(Resolution);
}

// Reads the resolution after the base port data. A value outside 0..7 is reported at the position
// where that integer starts.
void TADA162AInPort::readFromStream(TStream& s, TReader& r)
{
    TAInPort::readFromStream(s, r);
    const size_t at = r.stream().position();
    const int32_t res = r.ReadInteger();
    if (res < 0 || res > 7)
        r.fail("ADA16-2: Aufl\u00F6sung " + std::to_string(res) + " unbekannt", at);
    SetResolution(res);
}

TADA162::TADA162()
{
    Legacy = true;
    Name = ByLanguage("ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2");
    Ports.push_back(std::make_unique<TADA162AOutPort>());
    Ports.push_back(std::make_unique<TADA162AInPort>());
    BuildPinList();
    OutputPinCount = 8;
    BaseAddress = 0x300;
    CopyAddressToPorts();
}

// Relies on the constructor's order: the input port is the second one pushed.
TADA162AInPort& TADA162::Inputs() const { return static_cast<TADA162AInPort&>(*Ports[1]); }

const TSettingsTable& TADA162::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardAddressRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Resolution",
         .Label = TDriverText::Word(HwTranslate, "Aufl\u00F6sung"),
         .Access = Field(&TADA162::ResolutionIndex),
         .Max = 7,
         .Width = 90,
         .Choices = {"16 Bit", "15 Bit", "14 Bit", "13 Bit", "12 Bit", "11 Bit", "10 Bit", "  9 Bit"}},
    }};
    return table;
}

void TADA162::getKonfigData()
{
    // Copied from the port before the base class fills the form, so the resolution choice shows
    // the current setting.
    ResolutionIndex = Inputs().Resolution;
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TADA162::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    // The chosen index is passed to the input pins only after the base class has taken the edited
    // settings.
    Inputs().SetResolution(ResolutionIndex);
    BuildPinList();
    CopyAddressToPorts();
}

void TADA162::SimStart()
{
    TTVicInterface::SimStart();
    CopyAddressToPorts();
}

int TADA162::RequestPortAccess() { return RequestCardRange(*this, 6); }

// ---- PIO-32 -------------------------------------------------------------------------------------

namespace {

// Connector c, pins first .. first + count - 1, as "Bu c - Pin p" / "<c><tag><p>".
void ConnectorPins(TIOPort& port, int connector, const char* tag, int first, int count)
{
    for (int p = first; p < first + count; ++p)
        port.AddPin("Bu " + std::to_string(connector) + " - Pin " + std::to_string(p),
                    std::to_string(connector) + tag + std::to_string(p), 0, 5, false);
}

} // namespace

// Connector 1 gives pins 1..16 and connectors 2 and 3 give pins 2..9 each, 32 outputs in total
// (short names such as "1A1" and "2A9").
TPIO32DOutPort::TPIO32DOutPort()
{
    FreePins();
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    ConnectorPins(*this, 1, "A", 1, 16);
    ConnectorPins(*this, 2, "A", 2, 8);
    ConnectorPins(*this, 3, "A", 2, 8);
    SetInputPort(false);
}

// Writes the 32 output bits as two words: the low 16 bits to B and the high 16 bits to B + 2.
void TPIO32DOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint32_t m = uint32_t(GetBits32());
    WritePortWord(uint16_t(BaseAddress), uint16_t(m & 0xFFFF));
    WritePortWord(uint16_t(BaseAddress + 2), uint16_t(m >> 16));
}

// Connector 1 gives pins 20..35 and connectors 2 and 3 give pins 15..22 each, 32 inputs in total.
TPIO32DInPort::TPIO32DInPort()
{
    FreePins();
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
    ConnectorPins(*this, 1, "E", 20, 16);
    ConnectorPins(*this, 2, "E", 15, 8);
    ConnectorPins(*this, 3, "E", 15, 8);
    SetInputPort(true);
}

// Reads the four bytes at B..B + 3; bit k of byte i sets pin 8i + k to 5 or 0, so bit 2 of byte 1
// drives pin 10.
void TPIO32DInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = ReadPortByte(uint16_t(BaseAddress + i));
        for (int k = 0; k < 8; ++k)
            Pins[size_t(8 * i + k)]->SetValue((b >> k) & 1 ? 5.0L : 0.0L);
    }
}

TPIO32::TPIO32()
{
    Legacy = true;
    Name = ByLanguage("ELV-PIO32-Karte", "ELV-PIO32 extension card", "Carte d\u00B4extension ELV-PIO32");
    Ports.push_back(std::make_unique<TPIO32DOutPort>());
    Ports.push_back(std::make_unique<TPIO32DInPort>());
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

const TSettingsTable& TPIO32::Settings() const
{
    static const TSettingsTable table{{BaseAddressIniRow(), CardAddressRow()}};
    return table;
}

void TPIO32::getKonfigData()
{
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TPIO32::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    CopyAddressToPorts();
}

// Gives one line per card address in four hex digits, so base 0x300 gives $0300..$0303. An address
// of 254 or less gives a single "keine" line.
void TPIO32::BuildInfoLines()
{
    InfoLines.clear();
    if (BaseAddress <= 254) {
        InfoLines.push_back(Name + ": keine");
        return;
    }
    for (int i = 0; i < 4; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(BaseAddress + i) & 0xFFFF);
        InfoLines.push_back(Name + ": $" + buf);
    }
}

int TPIO32::RequestPortAccess() { return RequestCardRange(*this, 4); }

} // namespace vk
