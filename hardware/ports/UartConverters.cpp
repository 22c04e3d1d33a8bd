/*
 * Drives A/D converter modules attached to a COM port's UART by using its control lines as wires.
 * DTR (MCR bit 0) and RTS (MCR bit 1) serve as clock and data, and the break bit (LCR 0x40) as
 * supply or chip select, while CTS or DSR in the modem-status register is sampled.
 * TUartConverterPort holds the register helpers, and TUartConverter gives each module interface
 * its single input port, base address 0x3F8 and address settings. On SimStart the interface copies
 * its address to the port and works out whether the registers are reachable; only then does it
 * call the port's StartModule. Each MachEsJetzt then runs one module's transfer protocol, using
 * dummy receive-buffer reads as bit delays.
 */
#include "hardware/ports/UartConverters.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/ComConverters.h"
#include "platform/Clock.h"

namespace vk {

namespace {

// UART registers from the base.
constexpr int kRbr = 0, kIer = 1, kLcr = 3, kMcr = 4, kMsr = 6;

const char* InputsName() { return ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques"); }

// Adds a pin whose raw range runs from 0 to rawMax next to its range of min to max; SERAI 1-8, for
// example, uses raw 0..255 over 0..5.
TPin* AnalogPin(TIOPort& port, const std::string& name, const std::string& shortName, Extended min, Extended max,
                uint16_t rawMax, bool configurable)
{
    TPin* p = port.AddPin(name, shortName, min, max, configurable);
    p->RawMin = 0;
    p->RawMax = rawMax;
    return p;
}

// Always adds exactly eight pins numbered from first. With first = 1 and stem "CH", the pins are
// "Channel 1".."Channel 8" with short names CH1..CH8; with first = 0 they run from 0 to 7.
void NumberedAnalog(TIOPort& port, const char* stemShort, int first, Extended min, Extended max, uint16_t rawMax,
                    bool configurable)
{
    for (int n = first; n < first + 8; ++n)
        AnalogPin(port, ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n), stemShort + std::to_string(n),
                  min, max, rawMax, configurable);
}

// Millisecond ticks; since they are unsigned, now - Stamp stays correct across a wrap of the
// counter.
uint32_t Now() { return GetClock().TickCountMs(); }

} // namespace

// ---- register access ----

void TUartConverterPort::Mcr(uint8_t v) { WritePortByte(Reg(kMcr), v); }

// Read-modify-write of MCR bit 0 only, so the RTS level set by the other helper is kept.
void TUartConverterPort::Dtr(bool on)
{
    const uint8_t m = ReadPortByte(Reg(kMcr));
    Mcr(on ? uint8_t(m | 0x01) : uint8_t(m & 0xFE));
}

// Same as Dtr but for MCR bit 1.
void TUartConverterPort::Rts(bool on)
{
    const uint8_t m = ReadPortByte(Reg(kMcr));
    Mcr(on ? uint8_t(m | 0x02) : uint8_t(m & 0xFD));
}

// On sets LCR bit 6; off ANDs with offMask, whose default 0xBF clears only bit 6, while a caller
// may pass a mask that clears further bits.
void TUartConverterPort::Break(bool on, uint8_t offMask)
{
    const uint8_t l = ReadPortByte(Reg(kLcr));
    WritePortByte(Reg(kLcr), on ? uint8_t(l | 0x40) : uint8_t(l & offMask));
}

// CTS is modem-status bit 4 and DSR is bit 5.
bool TUartConverterPort::Cts() { return ReadPortByte(Reg(kMsr)) & 0x10; }
bool TUartConverterPort::Dsr() { return ReadPortByte(Reg(kMsr)) & 0x20; }
void TUartConverterPort::DelayRead() { (void)ReadPortByte(Reg(kRbr)); }

// ---- the shared interface part ----

const TSettingsTable& TUartConverter::Settings() const
{
    // One static table shared by all five modules: the caption lists the usual COM base addresses,
    // and the hex row edits BaseAddress from 0 to 0xFFFF in up to four digits.
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Caption, .Id = "Ports", .Label = "COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"},
        {.Kind = TSettingKind::Hex,
         .Id = "Address",
         .Label = TDriverText::Word(HwTranslate, "Adresse", " [COM]"),
         .Access = Field(&TIOPort::BaseAddress),
         .Min = 0,
         .Max = 0xFFFF,
         .Width = 50,
         .MaxLength = 4},
    }};
    return table;
}

void TUartConverter::getKonfigData()
{
    TTVicInterface::getKonfigData();
    // Fills the pin editor's port list with this interface's ports.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TUartConverter::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    // Copies the edited base address into the port, whose Reg() offsets are computed from its own
    // BaseAddress.
    CopyAddressToPorts();
}

void TUartConverter::SimStart()
{
    // The port gets the current base before anything else runs.
    CopyAddressToPorts();
    TTVicInterface::SimStart();
    // Without a way to the registers every read gives 3: no reading is made
    // of that (the failure was reported once).
    for (auto& p : Ports) {
        auto& port = static_cast<TUartConverterPort&>(*p);
        // A base of 0 or a run without any port access leaves Reachable false, so StartModule and
        // every MachEsJetzt write nothing and no pin changes.
        port.Reachable = BaseAddress != 0 && (DirectIO || PortLibraryLoaded);
        if (port.Reachable)
            port.StartModule();
    }
}

// Passes Span, which is 6 unless a constructor changes it (TADS12 sets 8).
int TUartConverter::RequestPortAccess() { return RequestCardRange(*this, Span); }

// Each module constructor calls this after setting Name. The port must be pushed before
// BuildPinList so that its pins are listed, OutputPinCount is 0 because all pins are inputs, and
// the default base 0x3F8 is copied to the port last.
void TUartConverter::Finish(std::unique_ptr<TUartConverterPort> port)
{
    Legacy = true;
    BaseAddress = 0x3F8;
    Ports.push_back(std::move(port));
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

// ---- SERAI 1-8 ----

TSerai18Port::TSerai18Port()
{
    Name = ByLanguage("Analog-Eing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    AnalogPin(*this, ByLanguage("Eingang E1", "Input E1", "Entr\u00E9e E1"), "E1", 0, 5, 255, true);
    SetInputPort(true);
}

void TSerai18Port::StartModule()
{
    // Writes the whole LCR, so besides break (the supply) all word-length, stop, parity and
    // divisor-latch bits are zero.
    WritePortByte(Reg(kLcr), 0x40); // break on: the module's supply
}

void TSerai18Port::MachEsJetzt()
{
    if (!Reachable)
        return;
    auto bitTime = [this] {
        DelayRead();
        DelayRead();
    };
    // An RTS pulse with one bit time high and one low starts the readout before the eight data
    // bits.
    Mcr(0x02);
    bitTime();
    Mcr(0x00);
    bitTime();
    unsigned value = 0;
    // Eight bits, MSB first: CTS is sampled before each DTR clock pulse. For example, CTS high at
    // weights 128 and 1 gives 129. Shifting 1 right yields 0, which ends the loop.
    for (unsigned weight = 128; weight >= 1; weight >>= 1) {
        if (Cts())
            value += weight;
        // Mcr writes the whole register, so while DTR is high RTS is low.
        Mcr(0x01);
        bitTime();
        Mcr(0x00);
        bitTime();
    }
    Pins[0]->SetRaw(uint16_t(value));
}

TSerai18::TSerai18()
{
    Name = "SERAI 1-8";
    Finish(std::make_unique<TSerai18Port>());
}

// ---- SERAI 6-10 ----

namespace {
// Minimum and maximum per connector, K2 through K7 in order.
constexpr Extended kS610Range[6][2] = {{-5, 5}, {0, 10}, {-10, 10}, {-10, 10}, {0, 10}, {-5, 5}};
} // namespace

TSerai610Port::TSerai610Port()
{
    Name = InputsName();
    // Six pins K2..K7 with raw range 0..1023 from the 10-bit result.
    for (int k = 0; k < 6; ++k)
        AnalogPin(*this, ByLanguage("Klemme ", "Connector ", "Connecteur ") + std::to_string(k + 2),
                  "K" + std::to_string(k + 2), kS610Range[k][0], kS610Range[k][1], 1023, true);
    SetInputPort(true);
}

void TSerai610Port::SimStart()
{
    TUartConverterPort::SimStart();
    // Each run starts at channel 0 with Primed false, so the first result of the run, which
    // belongs to no addressed channel, is dropped. Stamp delays the first transfer by 3 ms.
    Channel = 0;
    Primed = false;
    Stamp = Now();
}

void TSerai610Port::StartModule()
{
    // With LCR bit 7 (divisor latch) set, offsets 0 and 1 are the divisor's low and high bytes, so
    // 12 and 0 set divisor 12. LCR 0x03 then closes the latch with 8 data bits, and the second IER
    // write disables interrupts.
    WritePortByte(Reg(kLcr), 0x80);
    WritePortByte(Reg(kRbr), 12); // divisor 12
    WritePortByte(Reg(kIer), 0);
    WritePortByte(Reg(kLcr), 0x03);
    WritePortByte(Reg(kIer), 0);
    Mcr(0);
    for (int i = 0; i < 3; ++i)
        DelayRead();
    Rts(false);
    Dtr(false);
    // Break is set on top of LCR 0x03 and stays on while the module runs.
    Break(true);
}

void TSerai610Port::MachEsJetzt()
{
    if (!Reachable)
        return;
    const uint32_t now = Now();
    // Transfers are at least 3 ms apart; an earlier call returns without touching the channel.
    if (now - Stamp < 3)
        return;
    Stamp = now;
    // Stamp has already moved, so a module that is not ready is asked again 3 ms later for the
    // same channel.
    if (!Dsr())
        return; // the module is not ready
    // The channel sits in the upper nibble and is sent MSB first on RTS; the mask to 8 bits sends
    // zeros after the first eight clocks. Channel 2 gives 0x20, i.e. bits 0,0,1,0,0,0,0,0,0,0.
    unsigned bits = unsigned(Channel) << 4;
    unsigned result = 0;
    Dtr(false);
    for (int i = 0; i < 10; ++i) {
        Rts(bits & 0x80);
        result *= 2;
        Dtr(true);
        // CTS is read while DTR is high, and the ten results build a 10-bit value MSB first.
        if (Cts())
            result += 1;
        Dtr(false);
        bits = (bits << 1) & 0xFF;
    }
    // The result is the conversion the previous transfer addressed.
    if (Primed)
        Pins[Channel == 0 ? Pins.size() - 1 : size_t(Channel - 1)]->SetRaw(uint16_t(result));
    Primed = true;
    // Cycles 0..5 to match the six pins.
    Channel = uint8_t(Channel >= 5 ? 0 : Channel + 1);
}

TSerai610::TSerai610()
{
    Name = "SERAI 6-10";
    Finish(std::make_unique<TSerai610Port>());
}

// ---- SERAI 8-12 ----

TSerai812Port::TSerai812Port()
{
    Name = InputsName();
    // Eight pins CH1..CH8 spanning 0..4.095 with raw 0..4095, one raw step per 0.001.
    NumberedAnalog(*this, "CH", 1, 0, 4.095L, 4095, true);
    SetInputPort(true);
}

void TSerai812Port::SimStart()
{
    TUartConverterPort::SimStart();
    Channel = 0;
}

void TSerai812Port::StartModule()
{
    Mcr(0);
    WritePortByte(Reg(kLcr), 0x40);
}

// Full duplex, MSB first: each bit puts data on RTS, pulses DTR as the clock and reads CTS into
// the same bit of the answer. MCR is left at 0.
uint8_t TSerai812Port::Transfer(uint8_t byte)
{
    auto bitTime = [this] {
        DelayRead();
        DelayRead();
    };
    unsigned in = 0;
    for (unsigned mask = 128; mask >= 1; mask >>= 1) {
        const uint8_t d = byte & mask ? 2 : 0; // data on RTS
        Mcr(d);
        bitTime();
        Mcr(uint8_t(d + 1)); // clock high on DTR
        bitTime();
        Mcr(d);
        bitTime();
        if (Cts()) // sampled after the falling edge
            in |= mask;
    }
    Mcr(0);
    return uint8_t(in);
}

void TSerai812Port::MachEsJetzt()
{
    if (!Reachable)
        return;
    // The first exchange only sends the control byte for Channel. The two zero bytes clock in the
    // 12-bit answer as the whole of b1 followed by the upper nibble of b2. For example, b1 = 0x9C
    // and b2 = 0x40 give 156 * 16 + 4 = 2500.
    Transfer(Serai812Control(Channel));
    const unsigned b1 = Transfer(0);
    const unsigned b2 = Transfer(0);
    Pins[Channel]->SetRaw(uint16_t(b1 * 16 + b2 / 16));
    // Here the value belongs to the channel just requested, so no priming step is needed; the
    // channel wraps from 7 to 0.
    Channel = uint8_t((Channel + 1) & 7);
}

TSerai812::TSerai812()
{
    Name = "SERAI 8-12";
    Finish(std::make_unique<TSerai812Port>());
}

// ---- Conrad 8-channel ----

T8KanalInterfacePort::T8KanalInterfacePort()
{
    Name = InputsName();
    // Eight pins K0..K7 over 0..5 with raw maximum 4096.
    NumberedAnalog(*this, "K", 0, 0, 5, 4096, true);
    SetInputPort(true);
}

void T8KanalInterfacePort::SimStart()
{
    TUartConverterPort::SimStart();
    Channel = 0;
    Primed = false;
    Stamp = Now();
}

void T8KanalInterfacePort::McrTen(uint8_t v)
{
    for (int i = 0; i < 10; ++i)
        Mcr(v);
}

void T8KanalInterfacePort::MachEsJetzt()
{
    if (!Reachable)
        return;
    const uint32_t now = Now();
    // The same 3 ms spacing as SERAI 6-10.
    if (now - Stamp < 3)
        return;
    Stamp = now;
    const uint16_t word = ConradWord(Channel);
    // Starts from the current MCR so that bits other than DTR and RTS keep their values.
    uint8_t mcr = ReadPortByte(Reg(kMcr));
    unsigned result = 0;
    // Twelve bits, MSB first (i = 1 sends and reads bit 11). DTR goes low, RTS takes the data bit,
    // DTR goes high, and then CTS is sampled. Every level is written ten times by McrTen.
    for (int i = 1; i <= 12; ++i) {
        mcr = uint8_t(mcr & 0xFE);
        McrTen(mcr);
        mcr = (word >> (12 - i)) & 1 ? uint8_t(mcr | 0x02) : uint8_t(mcr & 0xFD);
        McrTen(mcr);
        mcr = uint8_t(mcr | 0x01);
        McrTen(mcr);
        if (!Cts()) // the data line is inverted
            result |= 1u << (12 - i);
    }
    // RTS is taken low and then high after the twelfth bit; DTR stays high.
    McrTen(uint8_t(mcr & 0xFD));
    McrTen(uint8_t(mcr | 0x02));
    if (Primed)
        Pins[Channel == 0 ? 7 : Channel - 1]->SetRaw(uint16_t(result));
    Primed = true;
    Channel = uint8_t((Channel + 1) & 7);
}

T8KanalInterface::T8KanalInterface()
{
    Name = ByLanguage("Conrad 8-Kanal-Interface", "Conrad 8-Channel-Interface", "Interface Conrad 8 Canaux");
    Finish(std::make_unique<T8KanalInterfacePort>());
}

std::string T8KanalInterface::BiboName()
{
    return std::string("CONRAD\r") + ByLanguage("8-Kanal", "8-Channel", "8 Canaux") + " (UART)";
}

// ---- ELV ADS12 ----

TADS12Port::TADS12Port()
{
    Name = InputsName();
    // Eight fixed-range pins IN0..IN7 over 0..4.095 with raw 0..4095, not configurable.
    NumberedAnalog(*this, "IN", 0, 0, 4.095L, 4095, false);
    SetInputPort(true);
}

void TADS12Port::SimStart()
{
    TUartConverterPort::SimStart();
    Channel = 0;
}

void TADS12Port::MachEsJetzt()
{
    if (!Reachable || BaseAddress == 0)
        return;
    // Chip select is the break state (on deselects); its "off" also clears
    // word length, stop bits and parity.
    for (int n = 0; n < 8; ++n) {
        // One call reads all eight channels in turn, starting from wherever Channel stands.
        const uint8_t control = ADS12Control(Channel);
        // Break on deselects the chip. The two break-off writes with mask 0xB0 select it and also
        // clear LCR bits 0 to 3.
        Break(true);
        Rts(false);
        Dtr(false);
        Break(false, 0xB0);
        Break(false, 0xB0);
        // Eight control bits, MSB first: DTR carries the data and an RTS pulse clocks each bit.
        for (int bit = 7; bit >= 0; --bit) {
            Dtr((control >> bit) & 1);
            Rts(true);
            Rts(false);
        }
        Dtr(false);
        Break(true);
        // The chip is deselected while Wait(2) passes. A run that stops during the wait leaves at
        // once, mid-scan, with Channel on the channel not yet read.
        Wait(2);
        if (!Running)
            return;
        Dtr(false);
        Break(false, 0xB0);
        unsigned result = 0;
        // Sixteen clocks read the inverted CTS. The upper twelve go into bits 11..0 of the result,
        // so a top-twelve pattern of 0x9C4 gives 2500. The low four bits come last; any set one
        // leaves 10000, above RawMax 4095.
        for (int bit = 15; bit >= 0; --bit) {
            Rts(true);
            Wait(-0.001);
            Rts(false);
            Wait(-0.001);
            if (!Cts()) { // inverted
                if (bit >= 4)
                    result |= 1u << (bit - 4);
                else
                    result = 10000; // the last four bits are always 0
            }
        }
        Break(true);
        Dtr(false);
        Pins[Channel]->SetRaw(uint16_t(result));
        Channel = uint8_t((Channel + 1) & 7);
    }
}

TADS12::TADS12()
{
    Name = ByLanguage("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
    // Set before Finish, so RequestPortAccess passes 8 instead of 6.
    Span = 8;
    Finish(std::make_unique<TADS12Port>());
}

} // namespace vk
