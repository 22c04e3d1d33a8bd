/*
 * Drives the BRENO18 module over a serial line by polling. SimStart purges an open port and starts
 * a 100 ms settle time. After that, each MachEsJetzt call does at most one thing: send a 7-byte
 * request built from the write and direction ports, read one answer byte, or give up an answer
 * after a second without bytes. Once 15 bytes have come, ApplyBreno18Answer writes them onto the
 * read ports and the ADC pins. The port lookups, the codec, the reference rows and the request
 * pacing are free functions over TIOInterface, and they work on any interface whose ports
 * AddBreno18Ports laid out.
 */
#include "comm/io_SORVEK_Multi.h"

#include "comm/CommTexts.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

namespace vk {

// ---- ports ---------------------------------------------------------------------------

TSORVEK_MultiDigitalPort::TSORVEK_MultiDigitalPort() { InitPort('B'); }

// FreePins comes first, so calling InitPort again replaces the six pins instead of adding six
// more. A write or direction code maps back to its port letter: 'L' gives kind Direction and
// Letter 'C'. Any code outside the three ranges gives a read port B. Pins are numbered from
// Shift(), so port D's read pins run "Port D (read) 2" to "Port D (read) 7" with short names
// D2..D7. The direction suffix is appended to Name only after the pins have taken their names.
void TSORVEK_MultiDigitalPort::InitPort(char code)
{
    FreePins();
    enum { Read, Write, Direction } kind;
    if (code >= 'B' && code <= 'D') {
        kind = Read;
        Letter = code;
    } else if (code >= 'H' && code <= 'J') {
        kind = Write;
        Letter = char('B' + (code - 'H'));
    } else if (code >= 'K' && code <= 'M') {
        kind = Direction;
        Letter = char('B' + (code - 'K'));
    } else {
        kind = Read;
        Letter = 'B';
    }
    const std::string L(1, Letter);
    switch (kind) {
    case Read: Name = "Port " + L + " (read) "; break;
    case Write: Name = "Port " + L + " (write) "; break;
    case Direction: Name = "Data Direction " + L; break;
    }
    const int first = Shift();
    for (int j = 0; j < 6; ++j) {
        const std::string n = std::to_string(first + j);
        TPin* p = AddPin(Name + n, (kind == Direction ? "DR" + L : L) + n, 0, 5, false);
        p->DirectionSelectable = 1;
    }
    SetInputPort(kind == Read);
    if (kind == Direction)
        Name += " (HI=INPUT)";
}

// Moves the six pin bits onto the module's lines. For port D with pins 0 and 5 high, 0x21 << 2
// gives 0x84.
uint8_t TSORVEK_MultiDigitalPort::WireBits()
{
    return uint8_t((GetBits16() & 0x3F) << Shift());
}

// The inverse of WireBits, so for port D wire bits 0 and 1 are dropped: 0x84 >> 2 gives 0x21.
void TSORVEK_MultiDigitalPort::SetWireBits(uint8_t bits) { SetBits16(uint16_t(bits >> Shift())); }

// RawMin and RawMax span the module's 10-bit readings, 0 to 1023.
TSORVEK_MultiAInPort::TSORVEK_MultiAInPort()
{
    Name = "ADC";
    for (int i = 0; i < 6; ++i) {
        TPin* p = AddPin("ADC " + std::to_string(i), "ADC" + std::to_string(i), 0, 5, false);
        p->RawMin = 0;
        p->RawMax = 1023;
    }
    SetInputPort(true);
}

// The accessor finds the converter port on whichever interface the page edits, so the rows hold no
// port pointer. The source default 2 is INTERNAL 1.1 V, which matches the VREF default of 1100 mV.
std::vector<TSettingRow> AdcReferenceRows(TSORVEK_MultiAInPort& (*adc)(TIOInterface&))
{
    TSettingAccess source, vref;
    source.GetNumber = [adc](TIOInterface& i) { return int64_t(adc(i).RefSource); };
    source.SetNumber = [adc](TIOInterface& i, int64_t v) { adc(i).RefSource = int32_t(v); };
    vref.GetNumber = [adc](TIOInterface& i) { return int64_t(adc(i).VRef); };
    vref.SetNumber = [adc](TIOInterface& i, int64_t v) { adc(i).VRef = int32_t(v); };
    return {
        {.Kind = TSettingKind::Caption, .Id = "AdcCaption", .Label = "ADC VREF"},
        {.Kind = TSettingKind::Choice,
         .Id = "Source",
         .Label = "SOURCE",
         .Access = source,
         .Default = 2,
         .Width = 120,
         .ChoiceList = [](TIOInterface&) { return Breno18SourceList(); }},
        {.Kind = TSettingKind::Integer,
         .Id = "VRef",
         .Label = "VREF [mV] ",
         .Access = vref,
         .Min = 0,
         .Max = 5300,
         .Default = 1100,
         .Editor = TSettingEditor::Spin,
         .Width = 120},
    };
}

std::vector<TSettingRow> Breno18AdcRows()
{
    std::vector<TSettingRow> rows = AdcReferenceRows(Breno18Adc);
    rows.push_back(
        {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")});
    return rows;
}

void SetModuleLine(TCate& c)
{
    c.SetBaudRate(TBaudRate::__57600);
    c.SetDatabits(TDataBits::_8);
    c.SetParity(TParity::None);
    c.SetStopbits(TStopBits::_1);
    c.SetMultimeter(false);
}

TSettingRow ModuleRequestDelayRow(TSettingAccess delay, int64_t defaultMs, int width)
{
    return {.Kind = TSettingKind::Integer,
            .Id = "RequestDelay",
            .Label = "Request Delay [ms] ",
            .Access = std::move(delay),
            .Min = 0,
            .Max = 5300,
            .Default = defaultMs,
            .Editor = TSettingEditor::Spin,
            .Width = width};
}

const std::vector<std::string>& Breno18SourceList()
{
    static const std::vector<std::string> items = {"EXTERNAL", "VCC", "INTERNAL 1.1 V"};
    return items;
}

// Source indices 0 and 1 pass through unchanged; index 2 and any out-of-range index give code 3.
uint8_t Breno18ReferenceCode(int32_t source)
{
    switch (source) {
    case 0: return 0;
    case 1: return 1;
    default: return 3;
    }
}

TSORVEK_MultiDigitalPort& Breno18Port(TIOInterface& itf, int index)
{
    // Precondition: index names one of the nine digital ports laid out by AddBreno18Ports, since
    // the cast is not checked.
    return static_cast<TSORVEK_MultiDigitalPort&>(*itf.Ports[size_t(index)]);
}

TSORVEK_MultiAInPort& Breno18Adc(TIOInterface& itf)
{
    return static_cast<TSORVEK_MultiAInPort&>(*itf.Ports[kBrenoAdc]);
}

// The direction bytes are inverted so that a set bit means output. Direction B with all six pins
// high (inputs) gives WireBits 0x3F and a request byte of 0xC0.
void BuildBreno18Request(TIOInterface& itf, uint8_t req[kBreno18RequestSize])
{
    req[0] = Breno18ReferenceCode(Breno18Adc(itf).RefSource);
    for (int i = 0; i < 3; ++i) {
        req[1 + i] = uint8_t(~Breno18Port(itf, kBrenoDir + i).WireBits());
        req[4 + i] = Breno18Port(itf, kBrenoWrite + i).WireBits();
    }
}

// Max is the reference in volts (VRef 1100 gives 1.1) and is set before each SetRaw, so the pins
// follow a changed reference. Each reading is high byte first: bytes 0x03, 0xFF give raw 1023.
void ApplyBreno18Answer(TIOInterface& itf, const uint8_t* a)
{
    TSORVEK_MultiAInPort& adc = Breno18Adc(itf);
    const Extended max = Extended(adc.VRef) / 1000;
    for (int i = 0; i < 6 && i < adc.PinCount(); ++i) {
        TPin& p = *adc.Pins[size_t(i)];
        p.Max = max;
        p.SetRaw(uint16_t(a[3 + 2 * i] * 256 + a[4 + 2 * i]));
    }
    for (int i = 0; i < 3; ++i)
        Breno18Port(itf, kBrenoRead + i).SetWireBits(a[i]);
}

void TBreno18Settle::Start()
{
    start_ = GetClock().TickCountMs();
    settling_ = true;
}

// Returns true if Start was never called. Once it has returned true, settling_ stays false and
// later calls skip the clock until the next Start.
bool TBreno18Settle::Passed()
{
    // Unsigned: right across a wrap of the tick count.
    if (settling_ && GetClock().TickCountMs() - start_ < kSettleMs)
        return false;
    settling_ = false;
    return true;
}

// With last 1000 and a delay of 50, now 1030 returns false, while now 1050 returns true and sets
// last to 1050. A delay of 0 is due on every call.
bool ModuleRequestDue(uint32_t& last, uint32_t now, int64_t delayMs)
{
    if (now < last)
        last = now;
    if (int64_t(now) < int64_t(last) + delayMs)
        return false;
    last = now;
    return true;
}

// ---- the serial forms ------------------------------------------------------------------

void TDorvanSerialInterface::SetComDefaults()
{
    // The base defaults come first, and the module's fixed line settings then overwrite them.
    TSerialInterface::SetComDefaults();
    SetModuleLine(*GetComm());
}

void TDorvanSerialInterface::SimStart()
{
    TSerialInterface::SimStart();
    TCate* c = GetComm();
    if (c->IsOpen()) {
        c->PurgeIn();
        c->PurgeOut();
    }
    awaiting_ = false;
    settle_.Start();
}

bool TDorvanSerialInterface::StepReady()
{
    // settle_.Passed is checked last, so the settle time can only end once the run is going and
    // the port is open.
    return Running && !PortWaiting() && GetComm()->IsOpen() && settle_.Passed();
}

TSORVEK_Multi::TSORVEK_Multi()
{
    Name = "µKelt / BRENO18";
    AddBreno18Ports<TSORVEK_MultiDigitalPort, TSORVEK_MultiAInPort>(*this);
    CopyAddressToPorts();
    // The merged list gives the component its 36 inputs and 24 outputs from
    // the start; a count of 0 here would leave a new component without inputs.
    BuildPinList();
}

void TSORVEK_Multi::SimStart()
{
    // Only the collected answer is cleared here; the base SimStart resets awaiting_ and starts the
    // settle time.
    answer_.clear();
    TDorvanSerialInterface::SimStart();
}

// A request goes out only when none is awaited and the request delay has passed. After that, at
// most one answer byte is read per call, so a full answer takes at least 15 calls.
void TSORVEK_Multi::MachEsJetzt()
{
    if (!StepReady())
        return;
    TCate* c = GetComm();
    const uint32_t now = GetClock().TickCountMs();
    if (!awaiting_) {
        if (!RequestDue(now))
            return;
        uint8_t req[kBreno18RequestSize];
        BuildBreno18Request(*this, req);
        // The module speaks only when asked: whatever waits now is left over
        // from an answer given up, and would shift every later answer.
        c->PurgeIn();
        c->Write(req, kBreno18RequestSize);
        awaiting_ = true;
        answer_.clear();
        // lastByte_ starts at the send time, so the timeout also covers a module that never
        // answers at all.
        lastByte_ = now;
    } else if (c->InQueCount() >= 1) {
        uint8_t b;
        if (c->Read(&b, 1) == 1) {
            answer_.push_back(char(b));
            lastByte_ = now;
        }
    } else if (now < lastByte_) {
        lastByte_ = now; // the tick count wrapped
    } else if (now - lastByte_ > kAnswerTimeoutMs) {
        // The answer stopped coming (a byte lost on the line): start over.
        answer_.clear();
        awaiting_ = false;
        return;
    }
    if (answer_.size() >= size_t(kBreno18AnswerSize)) {
        ApplyBreno18Answer(*this, reinterpret_cast<const uint8_t*>(answer_.data()));
        answer_.clear();
        awaiting_ = false;
    }
}

const TSettingsTable& TSORVEK_Multi::Settings() const
{
    // The table is built once on first call and shared by every instance. The request delay row
    // defaults to 0 ms, which means a request on every ready step.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}
                                            .With(Breno18AdcRows())
                                            .With({ModuleRequestDelayRow(Field(&TSORVEK_Multi::RequestDelay), 0)},
                                                  {{"COM", TStreamForm::Byte}, {"Source"}, {"VRef"}, {"RequestDelay"}});
    return table;
}

} // namespace vk
