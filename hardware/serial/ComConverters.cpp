/*
 * Reads analog-to-digital converter modules by driving a COM port's RTS, DTR and break lines by
 * hand and sampling CTS and DSR. Each port class splits a reading into three parts. Prepare
 * decides whether this step converts and sets the command in a field. Transfer clocks the bits
 * over Lines and keeps the result in Got or Results. Deliver writes the result to the pins and
 * moves the channel on. Several converters return the result of the previous command, so their
 * Deliver stores Got under the channel before and drops the first result after the start; free
 * functions build the command words and decode the 32-bit reading.
 */
#include "hardware/serial/ComConverters.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Clock.h"

#include <cstdlib>

namespace vk {

namespace {

const char* InputsName() { return ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques"); }

// The pin reads raw 0..rawMax over min..max.
TPin* AnalogPin(TIOPort& port, const std::string& name, const std::string& shortName, Extended min, Extended max,
                uint16_t rawMax, bool configurable)
{
    TPin* p = port.AddPin(name, shortName, min, max, configurable);
    p->RawMin = 0;
    p->RawMax = rawMax;
    return p;
}

// Eight pins numbered first to first+7; with stemShort "IN" and first 0, the short names run
// IN0..IN7.
void NumberedAnalog(TIOPort& port, const char* stemShort, int first, Extended min, Extended max, uint16_t rawMax,
                    bool configurable)
{
    for (int n = first; n < first + 8; ++n)
        AnalogPin(port, ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n), stemShort + std::to_string(n),
                  min, max, rawMax, configurable);
}

// Millisecond ticks; callers take differences in uint32_t, which stay right when the counter
// wraps.
uint32_t Now() { return GetClock().TickCountMs(); }

// The module the port was built for, made ready for its first run.
template <class P> P& AddLinePort(TLineModule& itf)
{
    itf.Ports.push_back(std::make_unique<P>());
    return static_cast<P&>(*itf.Ports.back());
}

void Finish(TLineModule& itf, bool legacy)
{
    itf.Legacy = legacy;
    itf.BuildPinList();
    // No output pins, since each module here is input only.
    itf.OutputPinCount = 0;
    itf.CopyAddressToPorts();
}

} // namespace

uint8_t Serai812Control(uint8_t channel)
{
    static constexpr uint8_t kCode[8] = {7, 3, 6, 2, 5, 1, 4, 0};
    // Examples: channel 0 gives 0x80|0x70|0x0E = 0xFE and channel 1 gives 0xBE; the channel is
    // taken modulo 8.
    return uint8_t(0x80 | kCode[channel & 7] << 4 | 0x0E);
}

uint8_t ADS12Control(uint8_t channel)
{
    // Channel bit 0 goes to bit 6 and bits 1..2 go to bits 4..5; for example, channel 3 gives
    // 0x80|0x40|0x10|0x0E = 0xDE.
    return uint8_t(0x80 | (channel & 1) << 6 | (channel & 6) << 3 | 0x0E);
}

uint16_t ConradWord(uint8_t channel)
{
    // Start bit, the select bits (bit 0, bit 2, bit 1 of the channel), then
    // 1, 1, 1, 0, 1, 1, 1, 1.
    const unsigned s1 = channel & 1, s2 = (channel >> 2) & 1, s3 = (channel >> 1) & 1;
    // Example: channel 5 gives s1 1, s2 1 and s3 0, so the word is 0xEEF; Transfer sends its
    // twelve bits from bit 11 down.
    return uint16_t(1u << 11 | s1 << 10 | s2 << 9 | s3 << 8 | 0xEF);
}

int64_t DecodeLTC2400(uint32_t bits)
{
    // The low 28 bits are the magnitude, bit 29 picks the sign branch, bit 28 the above branch,
    // and bits 30 and 31 are ignored. For example, bit 29 set, bit 28 clear and low bits 0x8000000
    // give 134217728, while bit 29 clear with low bits 0x0FFFFFFF gives -1.
    int64_t raw = bits & 0x0FFFFFFF;
    const bool positive = (bits >> 29) & 1;
    const bool above = (bits >> 28) & 1;
    if (!positive)
        raw -= int64_t(1) << 28;
    else if (above)
        raw += (int64_t(1) << 28) - 1;
    return raw;
}

// ---- SERAI 1-8 ----

TSerai18_APIPort::TSerai18_APIPort()
{
    Name = InputsName();
    AnalogPin(*this, ByLanguage("Eingang E1", "Input E1", "Entr\u00E9e E1"), "E1", 0, 5, 255, true);
    SetInputPort(true);
}

void TSerai18_APIPort::SimStart()
{
    TLinePort::SimStart();
    if (!Lines.Open())
        return;
    Lines.Begin();
    Lines.SetBreak(true); // the module's supply
    TransferOk();
}

bool TSerai18_APIPort::Prepare() { return true; }

int TSerai18_APIPort::Transfer()
{
    Lines.SetRts(true);
    Lines.SetRts(false);
    unsigned value = 0;
    // Eight bits, most significant first: CTS is sampled before each DTR pulse, and a failed line
    // step ends the loop early, leaving the lower bits 0.
    for (unsigned weight = 128; weight >= 1 && Lines.Ok(); weight >>= 1) {
        const bool set = Lines.Cts();
        Lines.SetDtr(true);
        Lines.Wait(2);
        Lines.SetDtr(false);
        if (set)
            value += weight;
    }
    // A byte, matching the pin's RawMax of 255.
    Got = uint16_t(value);
    // The module converts again before the next transfer.
    return 5;
}

void TSerai18_APIPort::Deliver(bool ok)
{
    if (ok)
        Pins[0]->SetRaw(Got);
}

TSerai18_API::TSerai18_API()
{
    Name = "SERAI 1-8";
    AddLinePort<TSerai18_APIPort>(*this);
    Finish(*this, true);
    OwnPorts();
}

// ---- SERAI 6-10 ----

namespace {
constexpr Extended kS610Range[6][2] = {{-5, 5}, {0, 10}, {-10, 10}, {-10, 10}, {0, 10}, {-5, 5}};
constexpr int kProbeTries = 11;
} // namespace

TSerai610_APIPort::TSerai610_APIPort()
{
    Name = InputsName();
    // Six connectors K2..K7 with ranges from kS610Range; RawMax starts at 1023, and SimStart sets
    // it for the bit count it finds.
    for (int k = 0; k < 6; ++k)
        AnalogPin(*this, ByLanguage("Klemme ", "Connector ", "Connecteur ") + std::to_string(k + 2),
                  "K" + std::to_string(k + 2), kS610Range[k][0], kS610Range[k][1], 1023, true);
    SetInputPort(true);
}

uint32_t TSerai610_APIPort::Shift(uint8_t address)
{
    uint32_t result = 0;
    Lines.SetDtr(false);
    for (int i = 0; i < BitCount && Lines.Ok(); ++i) {
        // Bit 3 of address goes out on RTS with each clock while address shifts left, so address
        // 12 sends 1, 1, 0, 0 and then zeros; CTS is read while DTR is high, highest bit first.
        Lines.SetRts((address >> 3) & 1);
        Lines.SetDtr(true);
        const bool set = Lines.Cts();
        Lines.SetDtr(false);
        result = result * 2 + (set ? 1 : 0);
        address = uint8_t(address << 1);
    }
    return result;
}

bool TSerai610_APIPort::Probe()
{
    auto average = [this](uint8_t address) {
        // The first shift is thrown away, because it returns the conversion of the address sent
        // before.
        Shift(address);
        uint32_t sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += Shift(address);
        return int64_t(sum / 3);
    };
    for (int tries = 0; tries < kProbeTries && Lines.Ok(); ++tries) {
        ++ProbeTries;
        const int64_t a12 = average(12), a13 = average(13), a11 = average(11);
        const int64_t half = int64_t(uint32_t(a13 - a12) / 2);
        // Accepted when a11 lies within 10 of half the a13−a12 difference, with a12 below 512 and
        // a13 above; for example, a12 100 and a13 900 give half 400, so an a11 of 391..409 passes.
        if (std::llabs(half - a11) < 10 && a12 < 512 && a13 > 512)
            return true;
        // One more clock: the next try starts one bit later.
        Lines.SetDtr(true);
        Lines.SetDtr(false);
    }
    return false;
}

void TSerai610_APIPort::SimStart()
{
    TLinePort::SimStart();
    // Every run starts at the first connector; what the converter holds
    // belongs to the probe or to another run.
    Channel = 0;
    Primed = false;
    Stamp = Now();
    NotReadySince = Stamp;
    ProbeTries = 0;
    if (!Lines.Open())
        return;
    Lines.Begin();
    Lines.SetRts(false);
    Lines.SetDtr(false);
    Lines.SetBreak(true);
    Lines.Sleep(20);
    // Ten bits are tried first, then twelve; a BitCount of 0 makes Prepare refuse every transfer.
    BitCount = 10;
    for (auto& p : Pins)
        p->RawMax = 1023;
    if (!Probe()) {
        BitCount = 12;
        for (auto& p : Pins)
            p->RawMax = 4095;
        if (!Probe())
            BitCount = 0;
    }
    if (!TransferOk())
        return;
    // Reported only when the lines worked but neither width passed the probe.
    if (BitCount == 0 && Owner)
        Owner->Problem(ComLabel(uint8_t(Owner->ComNumber())) + ": " +
                       ByLanguage("kein Wandler mit 10 oder 12 Bit gefunden", "no converter of 10 or 12 bits found",
                                  "aucun convertisseur de 10 ou 12 bits trouv\u00E9"));
}

bool TSerai610_APIPort::Prepare()
{
    // Without a converter found the connectors keep their values.
    if (BitCount == 0)
        return false;
    const uint32_t now = Now();
    // At most one conversion every 3 ms.
    if (now - Stamp < 3)
        return false;
    Stamp = now;
    Address = Channel;
    return true;
}

int TSerai610_APIPort::Transfer()
{
    // DSR high means the converter is ready; otherwise nothing is shifted and Got keeps its old
    // value.
    Ready = Lines.Dsr();
    if (Ready)
        Got = Shift(Address);
    return 0;
}

void TSerai610_APIPort::Deliver(bool ok)
{
    if (!ok)
        return;
    const uint32_t now = Now();
    if (!Ready) {
        // Not ready; a module that stays so for long is reported once.
        if (now - NotReadySince >= kModuleAnswerMs && Owner)
            Owner->Problem(ComLabel(uint8_t(Owner->ComNumber())) + ": " +
                           ByLanguage("der Wandler meldet sich nicht bereit", "the converter does not get ready",
                                      "le convertisseur n'est pas pr\u00EAt"));
        return;
    }
    // Moved only on ready reads, so the check above measures how long the converter has stayed not
    // ready.
    NotReadySince = now;
    // Got belongs to the connector asked in the step before: with Channel 0 it goes to the last
    // pin, with Channel 2 to pin 1, and the first result of a run is dropped.
    if (Primed)
        Pins[Channel == 0 ? Pins.size() - 1 : size_t(Channel - 1)]->SetRaw(uint16_t(Got));
    Primed = true;
    Channel = uint8_t(Channel >= 5 ? 0 : Channel + 1);
}

TSerai610_API::TSerai610_API()
{
    Name = "SERAI 6-10";
    AddLinePort<TSerai610_APIPort>(*this);
    Finish(*this, false);
    OwnPorts();
}

// ---- SERAI 8-12 ----

TSerai812_APIPort::TSerai812_APIPort()
{
    Name = InputsName();
    NumberedAnalog(*this, ByLanguage("K", "CH", "C"), 1, 0, 4.095L, 4095, true);
    SetInputPort(true);
}

void TSerai812_APIPort::SimStart()
{
    TLinePort::SimStart();
    Channel = 0;
    if (!Lines.Open())
        return;
    Lines.Begin();
    Lines.SetBreak(true);
    Lines.SetDtr(false);
    Lines.SetRts(false);
    TransferOk();
}

uint16_t TSerai812_APIPort::Shift(uint8_t control)
{
    // The eight control bits go out on RTS, most significant first, each latched by a DTR pulse.
    for (unsigned mask = 128; mask >= 1 && Lines.Ok(); mask >>= 1) {
        Lines.SetRts(control & mask);
        Lines.Wait(-0.01);
        Lines.SetDtr(true);
        Lines.Wait(-0.01);
        Lines.SetDtr(false);
        Lines.Wait(-0.01);
    }
    Lines.SetRts(false);
    Lines.Wait(0.01);
    unsigned value = 0;
    for (int clock = 0; clock < 16 && Lines.Ok(); ++clock) {
        Lines.SetDtr(true);
        Lines.Wait(-0.01);
        Lines.SetDtr(false);
        Lines.Wait(-0.01);
        // Sixteen clocks, of which only the first twelve count, with weights 2048 down to 1; CTS
        // high on clocks 0 and 11 gives 2049.
        if (Lines.Cts() && clock < 12)
            value += 2048u >> clock;
    }
    return uint16_t(value);
}

bool TSerai812_APIPort::Prepare()
{
    Control = Serai812Control(Channel);
    return true;
}

int TSerai812_APIPort::Transfer()
{
    Got = Shift(Control);
    // A millisecond between conversions.
    return 1;
}

void TSerai812_APIPort::Deliver(bool ok)
{
    if (!ok)
        return;
    // Unlike TSerai610_APIPort and T8KanalInterface_APIPort, the result belongs to the channel
    // just sent, so no result is dropped.
    Pins[Channel]->SetRaw(Got);
    Channel = uint8_t((Channel + 1) & 7);
}

TSerai812_API::TSerai812_API()
{
    Name = "SERAI 8-12";
    AddLinePort<TSerai812_APIPort>(*this);
    Finish(*this, false);
    OwnPorts();
}

// ---- Conrad 8-channel ----

T8KanalInterface_APIPort::T8KanalInterface_APIPort()
{
    Name = ByLanguage("Analog-Eing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    NumberedAnalog(*this, "K", 0, 0, 5, 4096, true);
    SetInputPort(true);
}

void T8KanalInterface_APIPort::SimStart()
{
    TLinePort::SimStart();
    Channel = 0;
    Primed = false;
    Stamp = Now();
}

bool T8KanalInterface_APIPort::Prepare()
{
    const uint32_t now = Now();
    // At most one conversion every 2 ms.
    if (now - Stamp < 2)
        return false;
    Stamp = now;
    Word = ConradWord(Channel);
    return true;
}

int T8KanalInterface_APIPort::Transfer()
{
    const uint16_t word = Word;
    unsigned result = 0;
    for (int i = 1; i <= 12 && Lines.Ok(); ++i) {
        Lines.SetDtr(false);
        // The word's twelve bits go out on RTS from bit 11 down, with DTR rising after each; the
        // reply bit read then lands at the same position.
        Lines.SetRts((word >> (12 - i)) & 1);
        Lines.SetDtr(true);
        if (!Lines.Cts()) // the data line is inverted
            result |= 1u << (12 - i);
    }
    Lines.SetRts(false);
    Lines.SetRts(true);
    Got = uint16_t(result);
    return 0;
}

void T8KanalInterface_APIPort::Deliver(bool ok)
{
    if (!ok)
        return;
    // As in TSerai610_APIPort, the result is the previous channel's, so channel 0 stores into pin
    // 7.
    if (Primed)
        Pins[Channel == 0 ? 7 : Channel - 1]->SetRaw(Got);
    Primed = true;
    Channel = uint8_t((Channel + 1) & 7);
}

T8KanalInterface_API::T8KanalInterface_API()
{
    Name = ByLanguage("Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad");
    AddLinePort<T8KanalInterface_APIPort>(*this);
    Finish(*this, true);
    OwnPorts();
}

std::string T8KanalInterface_API::BiboName()
{
    return ByLanguage("CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD");
}

// ---- ELV ADS12 ----

TADS12_APIPort::TADS12_APIPort()
{
    Name = InputsName();
    NumberedAnalog(*this, "IN", 0, 0, 4.095L, 4095, false);
    SetInputPort(true);
}

void TADS12_APIPort::SimStart()
{
    TLinePort::SimStart();
    Channel = 0;
}

bool TADS12_APIPort::Prepare()
{
    // First and Converted tell Deliver which pins the round reached.
    First = Channel;
    Converted = 0;
    return true;
}

int TADS12_APIPort::Transfer()
{
    // A round of all eight channels.
    for (int n = 0; n < 8 && Lines.Ok(); ++n) {
        // Chip select is the break state: on deselects.
        const uint8_t control = ADS12Control(uint8_t((First + n) & 7));
        Lines.SetBreak(true);
        Lines.SetRts(false);
        Lines.SetDtr(false);
        Lines.SetBreak(false);
        Lines.SetBreak(false);
        for (int bit = 7; bit >= 0 && Lines.Ok(); --bit) {
            // Control bits go out on DTR, most significant first, each clocked by an RTS pulse.
            Lines.SetDtr((control >> bit) & 1);
            Lines.SetRts(true);
            Lines.SetRts(false);
        }
        Lines.SetDtr(false);
        Lines.SetBreak(true);
        Lines.Wait(2);
        // A port closed while the module converted fails the next line:
        // the pin keeps its value and the rest of the round is dropped.
        Lines.SetDtr(false);
        Lines.SetBreak(false);
        unsigned result = 0;
        for (int bit = 15; bit >= 0 && Lines.Ok(); --bit) {
            Lines.SetRts(true);
            Lines.Wait(-0.001);
            Lines.SetRts(false);
            Lines.Wait(-0.001);
            if (!Lines.Cts()) {
                // Reply bits 15..4 become result bits 11..0; any low CTS in bits 3..0 makes the
                // result 10000, outside 0..4095.
                if (bit >= 4)
                    result |= 1u << (bit - 4);
                else
                    result = 10000; // the last four bits are always 0
            }
        }
        Lines.SetBreak(true);
        Lines.SetDtr(false);
        // A failed line step breaks out before storing, so Converted counts only finished
        // channels.
        if (!Lines.Ok())
            break;
        Results[Converted++] = uint16_t(result);
    }
    return 0;
}

void TADS12_APIPort::Deliver(bool)
{
    // The channels converted before a failure count.
    for (int n = 0; n < Converted; ++n)
        Pins[size_t((First + n) & 7)]->SetRaw(Results[n]);
    // Example: with First 6 and a failure after three channels, pins 6, 7 and 0 are stored, and
    // the next round starts at channel 1.
    Channel = uint8_t((First + Converted) & 7);
}

TADS12_API::TADS12_API()
{
    Name = ByLanguage("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
    AddLinePort<TADS12_APIPort>(*this);
    Finish(*this, true);
    OwnPorts();
}

// ---- ELV 24-bit module ----

TLTC2400Port::TLTC2400Port()
{
    Name = InputsName();
    AddPin(ByLanguage("Eingang E1", "Input E1", "Entr\u00E9e E1"), "E1", 0, 5, true);
    SetInputPort(true);
}

void TLTC2400Port::SimStart()
{
    TLinePort::SimStart();
    LastRead = Now();
    if (!Lines.Open())
        return;
    Lines.Begin();
    Lines.SetBreakOnly(true);
    Lines.SetBreakOnly(false);
    Lines.SetBreakOnly(true);
    Lines.Sleep(10);
    Lines.SetRts(true);
    Lines.SetRts(false);
    TransferOk();
}

bool TLTC2400Port::Prepare() { return true; }

int TLTC2400Port::Transfer()
{
    // CTS high means the converter is still busy; nothing is clocked and Got keeps its last
    // reading.
    Converting = Lines.Cts();
    if (Converting)
        return 0;
    Lines.SetRts(true);
    Lines.SetRts(false);
    uint32_t bits = 0;
    for (int i = 0; i < 32 && Lines.Ok(); ++i) {
        // 32 bits, most significant first, with CTS sampled before each DTR pulse.
        bits = bits << 1 | (Lines.Cts() ? 1 : 0);
        Lines.SetDtr(true);
        Lines.SetDtr(false);
    }
    Got = bits;
    return 0;
}

void TLTC2400Port::Deliver(bool ok)
{
    if (!ok)
        return;
    const uint32_t now = Now();
    if (Converting) {
        // Still converting; one that never finishes is reported once.
        if (now - LastRead >= kModuleAnswerMs && Owner)
            Owner->Problem(ComLabel(uint8_t(Owner->ComNumber())) + ": " +
                           ByLanguage("der Wandler wird nicht fertig", "the converter never finishes",
                                      "le convertisseur ne termine pas"));
        return;
    }
    LastRead = now;
    // 2^28−1 is full scale: a decoded 268435455 gives Max, 134217728 gives about half of Max, and
    // negative readings give negative values.
    Pins[0]->SetValue(Extended(DecodeLTC2400(Got)) / 268435455.0L * Pins[0]->Max);
}

TLTC2400::TLTC2400()
{
    Name = "LTC2400";
    AddLinePort<TLTC2400Port>(*this);
    Finish(*this, true);
    OwnPorts();
}

} // namespace vk
