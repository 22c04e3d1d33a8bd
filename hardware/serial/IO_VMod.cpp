/*
 * Runs two modules over a COM port's handshake lines through TLinePort's three steps. Prepare
 * decides whether a frame is due and takes a snapshot of what to send. Transfer runs the
 * TVModulBits routines on the worker. Deliver takes the result back, and its ok flag tells whether
 * the frame got through. The relay port sends only a pattern that differs from the last one
 * delivered, and the opto port reads once more than 10 ms have passed. The A/D port alternates a
 * channel request with a result read and cycles through its pins. Both module classes keep the COM
 * number in the stored record's BaseAddress field and swap the two on load.
 */
#include "hardware/serial/IO_VMod.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Millisecond tick count that the input ports use to pace their transfers.
uint32_t Now() { return GetClock().TickCountMs(); }

// The COM row of the VModul pages: "Kein", then COM 1 .. 100.
TSettingRow VModulComRow()
{
    // Copies the shared COM row and changes only its editor width.
    TSettingRow row = SerialComRow();
    row.Width = 130;
    return row;
}

} // namespace

// ---- relays ----

TVModulOutPort::TVModulOutPort()
{
    Name = ByLanguage("Relais", "Relays", "Relais");
    for (int n = 1; n <= 16; ++n)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "R" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TVModulOutPort::SimStart()
{
    TLinePort::SimStart();
    // No pattern is "sent" yet, so the first step sends whatever the relays
    // are, R1 alone included.
    LastPattern = -1;
}

void TVModulOutPort::set_relais(uint16_t pattern) { Bits().SetRelais(pattern); }

bool TVModulOutPort::Prepare()
{
    // LastPattern is either -1 or a 16-bit pattern, so comparing as int32 lets -1 match no
    // pattern: all relays off (0) still differs from -1 and goes out at the first step.
    const uint16_t pattern = GetBits16();
    if (int32_t(pattern) == LastPattern)
        return false;
    // Sending keeps the snapshot, so Transfer and Deliver both use the pattern Prepare saw, even
    // if the pins change in between.
    Sending = pattern;
    return true;
}

int TVModulOutPort::Transfer()
{
    set_relais(Sending);
    return 0;
}

void TVModulOutPort::Deliver(bool ok)
{
    // A broken frame is sent again in the next step.
    if (ok)
        LastPattern = Sending;
}

// ---- opto inputs ----

TVModulInPort::TVModulInPort()
{
    Name = ByLanguage("Optoeing\u00E4nge", "Opto inputs", "Entr\u00E9es Opto");
    for (int n = 1; n <= 16; ++n)
        AddPin(ByLanguage("Eingang ", "Input ", "Entr\u00E9e ") + std::to_string(n), "I" + std::to_string(n), 0, 5,
               false);
    SetInputPort(true);
}

void TVModulInPort::SimStart()
{
    TLinePort::SimStart();
    // With ReadOnce cleared, the first Prepare of a run reads at once, whatever LastRead holds.
    ReadOnce = false;
    LastRead = 0;
}

bool TVModulInPort::Prepare()
{
    const uint32_t now = Now();
    // With LastRead 1000, a step at 1010 is skipped and one at 1011 reads. Unsigned subtraction
    // keeps the difference right across a wrap of the tick count.
    if (ReadOnce && now - LastRead <= 10)
        return false;
    // LastRead is set here rather than on delivery, so a failed read also waits out the interval.
    LastRead = now;
    ReadOnce = true;
    return true;
}

uint16_t TVModulInPort::ReadBits() { return Bits().ReadInputs(); }

int TVModulInPort::Transfer()
{
    Got = ReadBits();
    return 0;
}

void TVModulInPort::Deliver(bool ok)
{
    // A failed read leaves every pin at its last value.
    if (!ok)
        return;
    // Bit i of Got goes to pin i, so Got 0x0005 sets pins 0 and 2. The bound stops a port with
    // fewer pins from being indexed past its end.
    for (int i = 0; i < 16 && i < int(Pins.size()); ++i)
        Pins[size_t(i)]->SetBool((Got >> i) & 1);
}

TVModul::TVModul()
{
    Name = "VModul-I/O";
    Ports.push_back(std::make_unique<TVModulOutPort>());
    Ports.push_back(std::make_unique<TVModulInPort>());
    BuildPinList();
    // The relay port was pushed first, and its sixteen pins are the outputs.
    OutputPinCount = 16;
    CopyAddressToPorts();
    OwnPorts();
}

const TSettingsTable& TVModul::Settings() const
{
    // Built on the first call and shared by every instance.
    static const TSettingsTable table{{VModulComRow()}};
    return table;
}

void TVModul::readFromStream(TStream& s, TReader& r)
{
    TLineModule::readFromStream(s, r);
    // The record's base-address field holds the COM number. A record with BaseAddress 3 ends with
    // COM 3, while BaseAddress takes the COM number that the base loader read.
    const int32_t stored = BaseAddress;
    BaseAddress = ComNumber();
    SetComNumber(stored);
}

// ---- A/D ----

void VModulADRange(int code, Extended& min, Extended& max)
{
    switch (code) {
    case 1: min = 0, max = 10; break;
    case 2: min = -5, max = 5; break;
    case 3: min = 0, max = 5; break;
    case 4: min = 0, max = 2.5L; break;
    case 5: min = 0, max = 25; break;
    default: min = -10, max = 10; break;
    }
}

TVModulADAInPort::TVModulADAInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    // Pins are numbered A0..A15 from zero, unlike the relay and input pins.
    for (int n = 0; n < 16; ++n)
        AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n), "A" + std::to_string(n), -10,
               10, false);
    SetInputPort(true);
    // Called after the pins exist, so every pin starts with the +/-10 V scale.
    SetRange(0);
}

void TVModulADAInPort::SetRange(int code)
{
    Extended min, max;
    VModulADRange(code, min, max);
    // Every pin's raw span 0..65535 is paired with the range's Min and Max; code 3 pairs it with
    // 0..5.
    for (auto& p : Pins) {
        p->Min = min;
        p->Max = max;
        p->RawMin = 0;
        p->RawMax = 65535;
    }
}

void TVModulADAInPort::SimStart()
{
    TLinePort::SimStart();
    // The first Prepare of a run transfers at once and requests channel 0.
    RequestPending = false;
    Channel = 0;
    LastTransfer = 0;
    Transferred = false;
    // If the lines do not open, this returns before the module reset.
    if (!Lines.Open())
        return;
    Lines.Begin();
    Bits().ADReset();
    TransferOk();
}

void TVModulADAInPort::SendRequest(uint8_t control) { Bits().ADSendControl(control); }

uint16_t TVModulADAInPort::ReadResult() { return Bits().ADRead16(); }

bool TVModulADAInPort::Prepare()
{
    const uint32_t now = Now();
    // A tick count that went back counts as no time passed.
    if (Transferred && (now < LastTransfer ? 0 : now - LastTransfer) < 9)
        return false;
    LastTransfer = now;
    Transferred = true;
    // The snapshot keeps Transfer working on fixed values while Deliver moves the state on.
    Receiving = RequestPending;
    Asked = Channel;
    return true;
}

int TVModulADAInPort::Transfer()
{
    if (Receiving)
        Got = ReadResult();
    else
        SendRequest(uint8_t(Asked + 1));
    return 0;
}

void TVModulADAInPort::Deliver(bool ok)
{
    if (Receiving) {
        // A failed read still moves on to the next channel; only the pin update is skipped.
        if (ok && Channel < Pins.size())
            Pins[Channel]->SetRaw(Got);
        // With 16 pins, channel 15 wraps to 0. Clearing RequestPending makes the next Prepare send
        // a request.
        Channel = uint8_t(size_t(Channel) + 1 >= Pins.size() ? 0 : Channel + 1);
        RequestPending = false;
    } else {
        // A broken request starts over.
        RequestPending = ok;
    }
}

TVModulAD::TVModulAD()
{
    Name = "Kolter VModul A/D";
    Ports.push_back(std::make_unique<TVModulADAInPort>());
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
    OwnPorts();
}

// Port 0 is the single A/D port pushed in the constructor.
TVModulADAInPort& TVModulAD::Inputs() const { return static_cast<TVModulADAInPort&>(*Ports[0]); }

const TSettingsTable& TVModulAD::Settings() const
{
    static const TSettingsTable table{{
        VModulComRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Range",
         .Label = TDriverText::Word(HwTranslate, "Bereich", " [Jumper]"),
         .Access = Number<TVModulAD>([](TVModulAD& a) { return int64_t(a.RangeCode); },
                                     [](TVModulAD& a, int64_t v) {
                                         // A new jumper choice rescales all the pins at once.
                                         a.RangeCode = int32_t(v);
                                         a.Inputs().SetRange(a.RangeCode);
                                     }),
         .Max = 5,
         .Width = 130,
         .Choices = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V", "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"}},
    }};
    return table;
}

void TVModulAD::SimStart() { TLineModule::SimStart(); }

void TVModulAD::writeToStream(TStream& s, TWriter& w)
{
    // RangeCode goes ahead of the base record, and readFromStream reads it back in the same order.
    w.WriteInteger(RangeCode);
    TLineModule::writeToStream(s, w);
}

void TVModulAD::readFromStream(TStream& s, TReader& r)
{
    RangeCode = r.ReadInteger();
    TLineModule::readFromStream(s, r);
    const int32_t stored = BaseAddress;
    BaseAddress = ComNumber();
    SetComNumber(stored);
    // Applied after loading, because the constructor left the pins at code 0.
    Inputs().SetRange(RangeCode);
}

} // namespace vk
