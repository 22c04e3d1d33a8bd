/*
 * Turns pin values into MIDI short messages and back for the port classes. Send ports rebuild
 * their message in each step and pass it to MidiSendShort only when the compared field changes or
 * the clock pin falls. Receive ports get messages on the input thread through QueueMessage, which
 * puts them into a fixed 1024-entry ring guarded by a mutex. The step then takes them out one at a
 * time with a clock handshake. Filter values reach the input thread through two atomics that
 * RefreshFilters rewrites from the filter pins in each receive step.
 */
#include "comm/Midi_Port.h"

#include "comm/MidiBackend.h"

#include "core/Translation.h"
#include "hardware/framework/HwServices.h"

#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcMidiPort, "velmarok.driver.midi.port")

namespace {

// Rounds with the current rounding mode (nearest, halves to even by default), then limits the
// result to 0..hi. For hi 127: 2.5 gives 2, 126.6 gives 127, 300 gives 127 and -3 gives 0.
uint16_t ClampRounded(Extended v, int hi)
{
    const long double r = std::nearbyint(static_cast<long double>(v));
    // The negated comparison also catches NaN, because every comparison with NaN is false.
    if (!(r > 0))
        return 0; // negative values and NaN
    return r >= hi ? uint16_t(hi) : uint16_t(r);
}

// A port-driven pin (0) or a circuit-driven one (1).
TPin* AddField(TIOPort& port, const char* name, const char* shortName, Extended max, bool circuitDriven)
{
    TPin* p = port.AddPin(name, shortName, 0, max, false);
    // IsOutput 1 marks a circuit-driven pin. On receive ports, SetChannelFilter and SetDataFilter
    // later switch this flag.
    p->IsOutput = circuitDriven ? 1 : 0;
    return p;
}

// Every constructor and SetType adds the clock last, which is how MachEsJetzt finds it as
// Pins.back().
void ClockPin(TIOPort& port, bool circuitDriven) { AddField(port, "Clock", "|CLK", 5, circuitDriven); }

} // namespace

uint8_t ClampMidiChannel(Extended v) { return uint8_t(ClampRounded(v, 15)); }
uint8_t ClampMidiData(Extended v) { return uint8_t(ClampRounded(v, 127)); }

uint16_t ClampMidi14(Extended v, uint8_t& lo, uint8_t& hi)
{
    // For example, 300 gives lo 44 (300 & 0x7F) and hi 2 (300 >> 7), and 8192 gives lo 0 and hi
    // 64. This is the byte order that pitch-wheel and song-position messages carry.
    const uint16_t w = ClampRounded(v, 16383);
    lo = uint8_t(w & 0x7F);
    hi = uint8_t(w >> 7 & 0x7F);
    return w;
}

// Counts follow the MIDI standard. Channel messages take two data bytes, except program change and
// channel pressure (0xC0, 0xD0), which take one. Song position takes two, time code and song
// select take one, and tune request and real-time bytes take none. A byte below 0x80 is data, not
// a status.
int MidiDataLength(uint8_t status)
{
    if (status < 0x80)
        return -1;
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        break;
    default:
        return 2;
    }
    switch (status) {
    case 0xF2:
        return 2;
    case 0xF1:
    case 0xF3:
        return 1;
    // System exclusive, its end byte and the undefined system statuses are not short messages.
    case 0xF0: // system exclusive
    case 0xF7:
    case 0xF4:
    case 0xF5:
    case 0xF9:
    case 0xFD:
        return -1;
    default:
        return 0;
    }
}

// For example, {0x90, 60, 100} gives 0x643C90 and {0xF8} alone gives 0xF8. {0x90, 60} fails on
// length, and {0x3C, 100} fails because 0x3C is no status.
bool ParseShortMessage(const uint8_t* bytes, size_t len, uint32_t& message)
{
    if (!bytes || len == 0)
        return false;
    const int n = MidiDataLength(bytes[0]);
    if (n < 0 || len != size_t(n) + 1)
        return false;
    uint8_t data[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        // A data byte with bit 7 set is a status arriving inside the message, so the whole message
        // is refused.
        if (bytes[1 + i] & 0x80)
            return false;
        data[i] = bytes[1 + i];
    }
    message = PackShortMessage(bytes[0], data[0], data[1]);
    return true;
}

// ---- base ------------------------------------------------------------------------

TMidiPort::TMidiPort() { Name = "MIDI"; }

void TMidiPort::SimStart()
{
    // With LastClock true the clock counts as high, so a send port's first step sees a falling
    // edge only if the pin starts low. Clearing the queue drops messages left from an earlier run,
    // and resetting dropSaid_ lets the drop warning be given again.
    LastClock = true;
    StrobeCount = 0;
    ClearQueue();
    RefreshFilters();
    dropSaid_ = false;
    TIOPort::SimStart();
}

void TMidiPort::MachEsJetzt()
{
    // ClockEdge lasts for one step only; the send ports read it right after calling this.
    ClockEdge = false;
    if (Pins.empty())
        return;
    TPin& clock = *Pins.back();
    if (!IsReceivePort()) {
        const bool level = clock.IsHigh();
        if (level == LastClock)
            return;
        LastClock = level;
        // Only a high-to-low change counts as an edge; a rise just updates LastClock.
        ClockEdge = !level;
        return;
    }
    // Refreshed before dequeuing so that QueueMessage on the input thread filters with this step's
    // pin values.
    RefreshFilters();
    // Handshake: with the clock high and the count spent, one message goes on the pins and the
    // clock is driven low. After five low steps it is raised, and after five high steps the next
    // message may come. So one message to the next takes 12 steps: apply, five low, raise, five
    // high.
    if (clock.IsHigh()) {
        if (StrobeCount > 0) {
            --StrobeCount;
            return;
        }
        uint32_t m = 0;
        // An empty queue leaves the clock high, so the circuit sees no pulse until a message
        // arrives.
        if (!Dequeue(m))
            return;
        ApplyMessage(m);
        clock.SetBool(false);
        StrobeCount = 5;
    } else if (StrobeCount > 0) {
        --StrobeCount;
    } else {
        clock.SetBool(true);
        StrobeCount = 5;
    }
}

void TMidiPort::Send(uint32_t m)
{
    // Sent and refused messages say nothing. Only the first drop in a run is reported, both to the
    // log and to the user.
    if (DeviceHandle == 0 || MidiSendShort(DeviceHandle, m) != TMidiSent::Dropped || dropSaid_)
        return;
    dropSaid_ = true;
    qCWarning(lcMidiPort) << Name.c_str() << "dropped a message: the device takes them slower than they come";
    HwWarning(Name, ByLanguage("Das MIDI-Ger\u00E4t nimmt die Nachrichten langsamer an, als sie kommen: "
                               "was keinen Platz findet, geht verloren.",
                               "The MIDI device takes the messages slower than they come: those that find no "
                               "room are lost.",
                               "L'appareil MIDI accepte les messages moins vite qu'ils n'arrivent : ceux qui ne "
                               "trouvent pas de place sont perdus."));
}

void TMidiPort::RefreshFilters()
{
    // A filter that is off, or whose pin Pin does not give, stores -1, and Accepts then lets every
    // value through. For example, a channel filter on with its pin at 9.4 stores 9.
    const TPin* ch = ChannelFilter ? Pin(channelPin_) : nullptr;
    const TPin* data = DataFilter ? Pin(dataFilterPin_) : nullptr;
    acceptChannel_.store(ch ? ClampMidiChannel(ch->GetValue()) : -1, std::memory_order_relaxed);
    acceptData_.store(data ? ClampMidiData(data->GetValue()) : -1, std::memory_order_relaxed);
}

bool TMidiPort::Accepts(uint32_t m) const
{
    const int ch = acceptChannel_.load(std::memory_order_relaxed);
    const int data = acceptData_.load(std::memory_order_relaxed);
    // The channel is the status's low nibble, and the data filter compares data 1 (the note,
    // control or program number). For example, 0x643C91 passes a channel filter of 1 and a data
    // filter of 60.
    return (ch < 0 || (MidiStatus(m) & 0x0F) == ch) && (data < 0 || MidiData1(m) == data);
}

void TMidiPort::Enqueue(uint32_t m)
{
    std::lock_guard lock(queueLock_);
    // This runs on the input thread. A full ring keeps its oldest messages and counts the new one
    // as an overflow.
    if (count_ == queue_.size()) {
        overflows_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The slot is head plus count, modulo 1024: head 1020 with 10 queued writes slot 6.
    queue_[(head_ + count_) % queue_.size()] = m;
    ++count_;
}

bool TMidiPort::Dequeue(uint32_t& m)
{
    std::lock_guard lock(queueLock_);
    if (count_ == 0)
        return false;
    // Takes the oldest message; only the step calls this.
    m = queue_[head_];
    head_ = (head_ + 1) % queue_.size();
    --count_;
    return true;
}

void TMidiPort::ClearQueue()
{
    std::lock_guard lock(queueLock_);
    // Resetting head and count empties the ring; the old slots are simply overwritten later.
    head_ = count_ = 0;
}

size_t TMidiPort::QueuedCount()
{
    std::lock_guard lock(queueLock_);
    return count_;
}

// ---- send ports ------------------------------------------------------------------

TMidiSendNotePort::TMidiSendNotePort()
{
    // Pins 0 to 3 are ON, CHN, NOTE and VEL, and the clock is pin 4. All are circuit-driven
    // because this port reads them.
    AddField(*this, "ON/OFF", "ON", 5, true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Note", "NOTE", 127, true);
    AddField(*this, "Velocity", "VEL", 127, true);
    ClockPin(*this, true);
    Name = "Send Note ON/OFF";
}

void TMidiSendNotePort::MachEsJetzt()
{
    TMidiPort::MachEsJetzt();
    const bool on = Pins[0]->IsHigh();
    // A message goes out when ON changes or on a falling clock; a change of note, velocity or
    // channel alone waits for the clock.
    if (on == LastOn && !ClockEdge)
        return;
    LastOn = on;
    const uint8_t ch = ClampMidiChannel(Pins[1]->GetValue());
    // ON high sends note on (0x90 plus channel) and ON low sends note off (0x80 plus channel),
    // both with the current note and velocity.
    Send(PackShortMessage(uint8_t((on ? 0x90 : 0x80) + ch), ClampMidiData(Pins[2]->GetValue()),
                          ClampMidiData(Pins[3]->GetValue())));
}

void TMidiSendValuePort::MachEsJetzt()
{
    TMidiPort::MachEsJetzt();
    uint16_t compared = 0;
    const uint32_t m = Build(compared);
    // Only the value field is compared. A new channel, note or control number alone is therefore
    // sent on the next falling clock, and so is a first value equal to LastSent's starting 0.
    if (compared == LastSent && !ClockEdge)
        return;
    LastSent = compared;
    Send(m);
}

TMidiSendPolyAftertouchPort::TMidiSendPolyAftertouchPort()
{
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Note", "NOTE", 127, true);
    AddField(*this, "Polyphonic Aftertouch", "PAT", 127, true);
    ClockPin(*this, true);
    Name = "Send Poly Aftertouch";
}

uint32_t TMidiSendPolyAftertouchPort::Build(uint16_t& compared)
{
    const uint8_t pat = ClampMidiData(Pins[2]->GetValue());
    // The pressure is the compared value; changes of note and channel go with the clock.
    compared = pat;
    return PackShortMessage(uint8_t(0xA0 + ClampMidiChannel(Pins[0]->GetValue())),
                            ClampMidiData(Pins[1]->GetValue()), pat);
}

TMidiSendControlChangePort::TMidiSendControlChangePort()
{
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Control", "CTL", 127, true);
    AddField(*this, "Value", "VAL", 127, true);
    ClockPin(*this, true);
    Name = "Send Control Change";
}

uint32_t TMidiSendControlChangePort::Build(uint16_t& compared)
{
    const uint8_t val = ClampMidiData(Pins[2]->GetValue());
    compared = val;
    return PackShortMessage(uint8_t(0xB0 + ClampMidiChannel(Pins[0]->GetValue())),
                            ClampMidiData(Pins[1]->GetValue()), val);
}

TMidiSendPrgChangePort::TMidiSendPrgChangePort()
{
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Program", "PRG", 127, true);
    ClockPin(*this, true);
    Name = "Send Program Change";
}

uint32_t TMidiSendPrgChangePort::Build(uint16_t& compared)
{
    const uint8_t prg = ClampMidiData(Pins[1]->GetValue());
    compared = prg;
    // Program change carries a single data byte, so data 2 stays 0.
    return PackShortMessage(uint8_t(0xC0 + ClampMidiChannel(Pins[0]->GetValue())), prg, 0);
}

TMidiSendChannelAftertouchPort::TMidiSendChannelAftertouchPort()
{
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Channel Aftertouch", "CAT", 127, true);
    ClockPin(*this, true);
    Name = "Send Channel Aftertouch";
}

uint32_t TMidiSendChannelAftertouchPort::Build(uint16_t& compared)
{
    const uint8_t cat = ClampMidiData(Pins[1]->GetValue());
    compared = cat;
    return PackShortMessage(uint8_t(0xD0 + ClampMidiChannel(Pins[0]->GetValue())), cat, 0);
}

TMidiSendPitchwheelPort::TMidiSendPitchwheelPort()
{
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Pitchwheel", "PTCH", 16383, true);
    ClockPin(*this, true);
    Name = "Send Pitchwheel";
}

uint32_t TMidiSendPitchwheelPort::Build(uint16_t& compared)
{
    uint8_t lo = 0, hi = 0;
    // The whole 14-bit value is compared, so a change in either half sends.
    compared = ClampMidi14(Pins[1]->GetValue(), lo, hi);
    return PackShortMessage(uint8_t(0xE0 + ClampMidiChannel(Pins[0]->GetValue())), lo, hi);
}

std::string MidiOthersPortName(uint8_t kind, bool receive)
{
    // kind is the low nibble of the system status 0xF0 + kind. The listed kinds follow the MIDI
    // standard, and any other kind gets the generic name.
    const char* what = "";
    switch (kind) {
    case 2: what = "Song Position"; break;
    case 3: what = "Song Select"; break;
    case 6: what = "Tune Request"; break;
    case 8: what = "Timing Clock"; break;
    case 10: what = "Start"; break;
    case 11: what = "Continue"; break;
    case 12: what = "Stop"; break;
    case 14: what = "Active Sensing"; break;
    case 15: what = "System Reset"; break;
    default: what = "System Message"; break;
    }
    return std::string(receive ? "Receive " : "Send ") + what;
}

TMidiSendOthersPort::TMidiSendOthersPort() { SetType(10); }

void TMidiSendOthersPort::SetType(uint8_t kind)
{
    Kind = kind;
    // FreePins drops the old pins, so a change of kind rebuilds the list. A data pin is added only
    // for song position (kind 2, 14 bits) and song select (kind 3), and the clock always comes
    // last.
    FreePins();
    Name = MidiOthersPortName(kind, false);
    if (kind == 2)
        AddField(*this, "Position", "POS", 16383, true);
    else if (kind == 3)
        AddField(*this, "Song", "SONG", 127, true);
    ClockPin(*this, true);
}

void TMidiSendOthersPort::MachEsJetzt()
{
    TMidiPort::MachEsJetzt();
    // System messages have no value to compare, so they go out only on a falling clock.
    if (!ClockEdge)
        return;
    uint8_t d1 = 0, d2 = 0;
    // Kinds 2 and 3 read pin 0. For the other kinds pin 0 is the clock, and it is not read here.
    if (Kind == 2)
        ClampMidi14(Pins[0]->GetValue(), d1, d2);
    else if (Kind == 3)
        d1 = ClampMidiData(Pins[0]->GetValue());
    // For example, kind 10 sends 0xFA, and kind 2 with position 300 sends 0xF2, 44, 2.
    Send(PackShortMessage(uint8_t(0xF0 + Kind), d1, d2));
}

// ---- receive ports ---------------------------------------------------------------

void TMidiReceivePort::QueueMessage(uint32_t m)
{
    // Runs on the input thread. The high nibble picks the kind, and Accepts uses the values the
    // last RefreshFilters stored.
    if ((MidiStatus(m) & 0xF0) != statusNibble_ || !Accepts(m))
        return;
    Enqueue(m);
}

void TMidiReceivePort::SetChannelFilter(bool on)
{
    ChannelFilter = on;
    // With the filter on, the pin becomes circuit-driven and holds the value to accept. With it
    // off, the port drives the pin and shows the received channel.
    if (TPin* p = Pin(channelPin_))
        p->IsOutput = on ? 1 : 0;
}

void TMidiReceivePort::SetDataFilter(bool on)
{
    DataFilter = on;
    if (TPin* p = Pin(dataFilterPin_))
        p->IsOutput = on ? 1 : 0;
}

void TMidiReceivePort::ApplyChannelAndData(uint32_t m)
{
    // With a filter on, its pin holds the matched value, which equals the received one, so only
    // pins whose filter is off are written.
    if (!ChannelFilter)
        if (TPin* p = Pin(channelPin_))
            p->SetValue(MidiStatus(m) & 0x0F);
    if (!DataFilter)
        if (TPin* p = Pin(dataFilterPin_))
            p->SetValue(MidiData1(m));
}

TMidiReceiveNotePort::TMidiReceiveNotePort()
{
    SetInputPort(true);
    AddField(*this, "ON/OFF", "ON", 5, false);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Note", "NOTE", 127, true);
    AddField(*this, "Velocity", "VEL", 127, false);
    ClockPin(*this, false);
    // CHN and NOTE are the filter pins for this port.
    channelPin_ = 1;
    dataFilterPin_ = 2;
    Name = "Receive Note ON/OFF";
}

void TMidiReceiveNotePort::QueueMessage(uint32_t m)
{
    const uint8_t kind = MidiStatus(m) & 0xF0;
    // Note off (0x80) and note on (0x90) are both kept, which a single statusNibble_ compare could
    // not do.
    if ((kind != 0x80 && kind != 0x90) || !Accepts(m))
        return;
    Enqueue(m);
}

void TMidiReceiveNotePort::ApplyMessage(uint32_t m)
{
    Pins[3]->SetValue(MidiData2(m));
    // A note on with velocity 0 shows as off, following the MIDI convention.
    Pins[0]->SetBool((MidiStatus(m) & 0xF0) == 0x90 && MidiData2(m) > 0);
    ApplyChannelAndData(m);
}

TMidiReceivePolyAftertouchPort::TMidiReceivePolyAftertouchPort()
{
    SetInputPort(true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Note", "NOTE", 127, true);
    AddField(*this, "PolyAftertouch", "PAT", 127, false);
    ClockPin(*this, false);
    statusNibble_ = 0xA0;
    channelPin_ = 0;
    dataFilterPin_ = 1;
    Name = "Receive Poly Aftertouch";
}

void TMidiReceivePolyAftertouchPort::ApplyMessage(uint32_t m)
{
    ApplyChannelAndData(m);
    Pins[2]->SetValue(MidiData2(m));
}

TMidiReceiveControlChangePort::TMidiReceiveControlChangePort()
{
    SetInputPort(true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Control", "CTL", 127, true);
    AddField(*this, "Value", "VAL", 127, false);
    ClockPin(*this, false);
    statusNibble_ = 0xB0;
    channelPin_ = 0;
    dataFilterPin_ = 1;
    Name = "Receive Control Change";
}

void TMidiReceiveControlChangePort::ApplyMessage(uint32_t m)
{
    ApplyChannelAndData(m);
    Pins[2]->SetValue(MidiData2(m));
}

TMidiReceivePrgChangePort::TMidiReceivePrgChangePort()
{
    SetInputPort(true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Program", "PRG", 127, false);
    ClockPin(*this, false);
    statusNibble_ = 0xC0;
    channelPin_ = 0;
    dataFilterPin_ = 1;
    Name = "Receive Program Change";
}

// The program number is data 1, and its pin is the data-filter pin, so ApplyChannelAndData already
// writes it.
void TMidiReceivePrgChangePort::ApplyMessage(uint32_t m) { ApplyChannelAndData(m); }

TMidiReceiveChannelAftertouchPort::TMidiReceiveChannelAftertouchPort()
{
    SetInputPort(true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Channel Aftertouch", "CAT", 127, false);
    ClockPin(*this, false);
    statusNibble_ = 0xD0;
    channelPin_ = 0;
    // dataFilterPin_ stays -1. The pressure, which is carried in data 1, is written by
    // ApplyMessage itself.
    Name = "Receive Channel Aftertouch";
}

void TMidiReceiveChannelAftertouchPort::ApplyMessage(uint32_t m)
{
    ApplyChannelAndData(m);
    Pins[1]->SetValue(MidiData1(m));
}

TMidiReceivePitchwheelPort::TMidiReceivePitchwheelPort()
{
    SetInputPort(true);
    AddField(*this, "Channel", "CHN", 15, true);
    AddField(*this, "Pitchwheel", "PTCH", 16383, false);
    ClockPin(*this, false);
    statusNibble_ = 0xE0;
    channelPin_ = 0;
    Name = "Receive Pitchwheel";
}

void TMidiReceivePitchwheelPort::ApplyMessage(uint32_t m)
{
    ApplyChannelAndData(m);
    // Data 2 holds the high 7 bits: data 1 at 0 and data 2 at 64 give 8192.
    Pins[1]->SetValue(MidiData2(m) * 128 + MidiData1(m));
}

TMidiReceiveOthersPort::TMidiReceiveOthersPort()
{
    SetInputPort(true);
    SetType(10);
}

void TMidiReceiveOthersPort::SetType(uint8_t kind)
{
    Kind = kind;
    FreePins();
    Name = MidiOthersPortName(kind, true);
    if (kind == 2)
        AddField(*this, "Song Position", "POS", 16383, false);
    else if (kind == 3)
        AddField(*this, "Song", "SONG", 127, false);
    ClockPin(*this, false);
}

void TMidiReceiveOthersPort::QueueMessage(uint32_t m)
{
    // Compares the whole status byte and applies no filters; kind 8, for example, takes only 0xF8.
    if (MidiStatus(m) == 0xF0 + Kind)
        Enqueue(m);
}

void TMidiReceiveOthersPort::ApplyMessage(uint32_t m)
{
    // Kinds without a data pin put nothing on the pins; the clock pulse alone signals the message.
    if (Kind == 2)
        Pins[0]->SetValue(MidiData2(m) * 128 + MidiData1(m));
    else if (Kind == 3)
        Pins[0]->SetValue(MidiData1(m));
}

} // namespace vk
