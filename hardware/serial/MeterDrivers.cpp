/*
 * Sets up each serial meter driver (line settings, channel count, timer intervals and decode
 * flags) and implements its Decode, Take and Apply hooks on top of the frame checkers and
 * decoders. TFrameMeter::Decode scans Packet for checked frames and hands each to Take, which
 * decodes it and passes the reading to Apply to be shown. Newest, KeepRest, ReceivingByFrame and
 * KeepOnOverload tune that loop per meter. TPolledFrameMeter reads the port on each watchdog tick
 * instead of the character event and clears its values after a silence. CreateMeter maps a decoder
 * code to a driver, falling back to a plain TSerialMultimeter.
 */
#include "hardware/serial/MeterDrivers.h"

#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk {

namespace {

void SetLine(TSerialMultimeter& m, TBaudRate baud, TDataBits data, TParity parity, TStopBits stop)
{
    TCate& c = *m.PortObject;
    c.SetBaudRate(baud);
    c.SetDatabits(data);
    c.SetStopbits(stop);
    c.SetParity(parity);
}

// A stream that never shows a frame must not grow without end.
constexpr size_t kMaxPending = 512;

const char* const kOverrange = "Overrange";

// Channel numbers are 1-based, so channel must be at least 1: NameOverrange(m, 2) writes index 1
// of both name arrays.
void NameOverrange(TMultimeter& m, int channel)
{
    m.ChannelNames[size_t(channel - 1)] = kOverrange;
    m.ChannelShortNames[size_t(channel - 1)] = "OL";
}

} // namespace

// ---------------------------------------------------------------------------
// Text lines

TMetex::TMetex(int code)
{
    // The codes share the 14-character line format but differ in speed and channel count. Code 7
    // sets no channel count here, and a code without a case keeps the base line settings and
    // channels.
    switch (code) {
    case 0:
        SetLine(*this, TBaudRate::___1200, TDataBits::_7, TParity::None, TStopBits::_2);
        SetKanalAnz(2);
        break;
    case 1:
        SetLine(*this, TBaudRate::___9600, TDataBits::_7, TParity::None, TStopBits::_2);
        SetKanalAnz(5);
        break;
    case 4:
        SetLine(*this, TBaudRate::___2400, TDataBits::_7, TParity::None, TStopBits::_2);
        SetKanalAnz(2);
        break;
    case 5:
    case 11:
        SetLine(*this, TBaudRate::____600, TDataBits::_7, TParity::None, TStopBits::_2);
        SetKanalAnz(2);
        // At 600 baud one 14-character line of 10-bit characters takes about 233 ms, so the
        // collect interval for codes 5 and 11 is set to 400 ms.
        CollectTimer.SetInterval(400);
        break;
    case 7:
        SetLine(*this, TBaudRate::___4800, TDataBits::_7, TParity::None, TStopBits::_2);
        break;
    default:
        break;
    }
    // With more than one channel the last one becomes the overrange flag: channel 2 for code 0,
    // channel 5 for code 1.
    if (KanalAnz() > 1)
        NameOverrange(*this, KanalAnz());
}

void TMetex::SetPort(uint8_t n)
{
    TSerialMultimeter::SetPort(n);
    // Only an open port is asked for a first reading. TME32 overrides Request to arm its request
    // timer instead of sending at once.
    if (PortObject->IsOpen())
        Request();
}

namespace {

// The first run of `lines` valid text lines in the packet, or npos.
size_t FindLines(const std::string& packet, int lines)
{
    // Each line takes 14 bytes, so two lines need 28. The scan moves one byte at a time until
    // every line at p checks valid. Example: 3 noise bytes followed by 28 valid bytes return 3; a
    // packet shorter than need returns npos at once.
    const size_t need = size_t(lines) * 14;
    for (size_t p = 0; p + need <= packet.size(); ++p) {
        bool ok = true;
        for (int i = 0; i < lines && ok; ++i)
            ok = CheckMetexLine(std::string_view(packet).substr(p + size_t(i) * 14, 14)).State ==
                 TFrameState::Valid;
        if (ok)
            return p;
    }
    return std::string::npos;
}

// The display text of a line: the degree sign of temperatures, "dB".
std::string MetexDisplay(std::string line)
{
    // Temperature lines (containing "TM" or "TE") get the character before the first 'C' replaced
    // by a degree sign; a 'C' at position 0 is left alone.
    if (line.find("TM") != std::string::npos || line.find("TE") != std::string::npos) {
        const size_t c = line.find('C');
        if (c != std::string::npos && c > 0)
            line.replace(c - 1, 1, "\u00B0");
    }
    // Each pass turns one "DB" into "dB", so the next find skips it, and the loop ends when no
    // "DB" is left.
    for (size_t d; (d = line.find("DB")) != std::string::npos;)
        line[d] = 'd';
    return line;
}

} // namespace

void TMetex::Decode()
{
    // The last channel is the overrange flag, so there is one reading fewer than channels; a
    // one-channel meter decodes nothing.
    const int readings = KanalAnz() - 1;
    if (readings < 1)
        return;
    const size_t at = FindLines(Packet, readings);
    if (at == std::string::npos)
        return;
    const std::string display = MetexDisplay(Packet.substr(at, 13));
    // Overload is judged from the first line's display text only. The flag channel gets 5.0 on
    // overload and 0.0 otherwise.
    const bool overload = display.find("OL") != std::string::npos || display.find("O.L") != std::string::npos;
    SetChannel(KanalAnz(), overload ? 5.0 : 0.0);
    SetDisplay(display, overload);
    if (overload)
        return; // an overload in the first line keeps every reading as it was
    double factor = 1.0;
    for (int i = 0; i < readings; ++i) {
        const TMetexLine l = SplitMetexLine(std::string_view(Packet).substr(at + size_t(i) * 14, 14));
        // A line without a unit keeps the factor of the last line that had one; before any unit
        // the factor is 1.0.
        if (!l.Unit.empty())
            factor = vk::PrefixFactor(l.Unit);
        SetChannel(i + 1, MeterNumber(l.Number) * factor);
    }
}

TME32::TME32(int code) : TMetex(code)
{
    RequestTimer.SetInterval(400);
    RequestTimer.SetResolution(10);
    // The timer is one-shot: the handler disables itself on the timer thread (Stop returns there
    // without joining) and sends "D". Each Request therefore gives exactly one request 400 ms
    // later.
    RequestTimer.OnTimer = [this](TMMTimer* t) {
        t->SetEnabled(false);
        Send("D");
    };
}

// Both timers stop before the members are destroyed, so no tick runs on a driver that is being
// torn down.
TME32::~TME32() { TME32::StopTimers(); }

void TME32::StopTimers()
{
    // The collect tick arms the request timer: it stops first.
    TMetex::StopTimers();
    // Disabling from the user-interface thread joins the timer thread, so a send that is already
    // running finishes first.
    RequestTimer.SetEnabled(false);
}

void TME32::Request() { RequestTimer.SetEnabled(true); }

TVC6x0::TVC6x0(int code) : TMetex(code) {}

// Every channel is a reading here; there is no overrange channel. A frequency in "Hz" outside
// generator mode is scaled as kHz. On the first line the character before "Hz" becomes 'k', so
// "1.234 Hz" is shown as "1.234kHz".
void TVC6x0::Decode()
{
    const int n = KanalAnz();
    const size_t at = FindLines(Packet, n);
    if (at == std::string::npos)
        return;
    std::string display = MetexDisplay(Packet.substr(at, 13));
    double factor = 1.0;
    for (int i = 0; i < n; ++i) {
        TMetexLine l = SplitMetexLine(std::string_view(Packet).substr(at + size_t(i) * 14, 14));
        if (l.Unit == "Hz" && l.Mode != "FG") {
            l.Unit = "kHz";
            if (i == 0) {
                const size_t hz = display.find("Hz");
                if (hz != std::string::npos && hz > 0)
                    display[hz - 1] = 'k';
            }
        }
        if (!l.Unit.empty())
            factor = vk::PrefixFactor(l.Unit);
        SetChannel(i + 1, MeterNumber(l.Number) * factor);
    }
    // Overload only marks the display, since this meter has no flag channel.
    SetDisplay(display, display.find("O.L") != std::string::npos);
}

// ---------------------------------------------------------------------------
// Frame meters

TFrameMeter::TFrameMeter(TFrameChecker check, TMeterReading (*decode)(std::string_view), int channels)
    : Check(check), DecodeFrame(decode)
{
    SetKanalAnz(channels);
}

bool TFrameMeter::Take(std::string_view frame)
{
    // A meter built with a null decode function takes no frame unless it overrides Take.
    return DecodeFrame && Apply(DecodeFrame(frame));
}

bool TFrameMeter::Apply(const TMeterReading& r)
{
    if (!r.Valid)
        return false;
    // With KeepOnOverload an overload updates only the display and the flag channel, so the value
    // channels keep the last good reading. Otherwise ShowReading applies the reading and the flag
    // follows r.Overload.
    if (r.Overload && KeepOnOverload) {
        SetDisplay(r.Text, true);
        if (OverrangeChannel > 0)
            SetChannel(OverrangeChannel, 5.0);
        return true;
    }
    ShowReading(r);
    if (OverrangeChannel > 0)
        SetChannel(OverrangeChannel, r.Overload ? 5.0 : 0.0);
    return true;
}

void TFrameMeter::Decode()
{
    std::string_view rest(Packet);
    size_t used = 0;
    bool taken = false;
    for (;;) {
        // Each search starts after the bytes already consumed; f.Offset counts from there.
        const TFrameFind f = FindFrame(rest.substr(used), Check);
        if (!f.Found) {
            // When no frame is found, the bytes FindFrame reports as skipped count as consumed and
            // are dropped below if KeepRest is set.
            used += f.Offset;
            break;
        }
        // Take is evaluated first, so it runs for every frame, even after an earlier frame was
        // taken.
        taken = Take(rest.substr(used + f.Offset, f.Length)) || taken;
        used += f.Offset + f.Length;
        // Without Newest only the first frame of the packet is decoded.
        if (!Newest)
            break;
    }
    // PacketDone reports whether any frame was taken in this pass. receiving_ is set here but
    // never cleared here.
    if (ReceivingByFrame) {
        PacketDone = taken;
        if (taken)
            receiving_ = true;
    }
    // KeepRest keeps the undecoded tail for the next packet, capped at kMaxPending: 600 pending
    // bytes lose their oldest 88.
    if (KeepRest) {
        Packet.erase(0, used);
        if (Packet.size() > kMaxPending)
            Packet.erase(0, Packet.size() - kMaxPending);
    }
}

TVC9x0::TVC9x0() : TFrameMeter(CheckVC9x0, DecodeVC9x0, 1)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
}

TVC8x0::TVC8x0() : TFrameMeter(CheckVC8x0, DecodeVC8x0, 1)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
}

TUT803::TUT803() : TFrameMeter(CheckUT803, DecodeUT803, 2)
{
    SetLine(*this, TBaudRate::__19200, TDataBits::_7, TParity::Odd, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
}

// The base constructor set odd parity; this variant switches it to none and changes nothing else.
TUT803II::TUT803II() { PortObject->SetParity(TParity::None); }

TVC850::TVC850() : TFrameMeter(CheckVC850, DecodeVC850, 2)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::Odd, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
}

TVC870::TVC870() : TFrameMeter(CheckVC870, DecodeVC870, 3)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    OverrangeChannel = 3;
    NameOverrange(*this, 3);
}

bool TVC870::Apply(const TMeterReading& r)
{
    // A change in function, range or secondary display is stored and the frame is rejected. A
    // function change and a range change together therefore need three frames: the first stores
    // the function, the second stores the range, and the third, if it matches both, is shown.
    if (r.Function != LastFunction) {
        LastFunction = r.Function;
        return false;
    }
    if (r.Range != LastRange) {
        LastRange = r.Range;
        return false;
    }
    if (r.SubDisplay != LastSubDisplay) {
        LastSubDisplay = r.SubDisplay;
        return false;
    }
    TFrameMeter::Apply(r);
    // The secondary display goes to channel 2, or 0.0 when the frame has none; channel 3 is the
    // overrange flag.
    SetChannel(2, r.SubDisplay ? r.SubValue : 0.0);
    return true;
}

TUT61E::TUT61E() : TFrameMeter(CheckUT61E, DecodeUT61E, 2)
{
    SetLine(*this, TBaudRate::__19200, TDataBits::_7, TParity::Odd, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    KeepRest = true;
    Newest = true;
}

void TUT61E::Request()
{
    if (!PortObject->IsOpen())
        return;
    // Nothing is sent: the request only sets the control lines, and a closed port is skipped.
    PortObject->SetDTR(true);
    PortObject->SetRTS(false);
}

// ---------------------------------------------------------------------------
// Polled meters

TPolledFrameMeter::TPolledFrameMeter(TFrameChecker check, TMeterReading (*decode)(std::string_view),
                                     int channels, uint32_t pollMs, uint32_t silentMs)
    : TFrameMeter(check, decode, channels), SilentMs(silentMs)
{
    // The tick reads the port: the character event stays unhooked.
    PortObject->OnRxChar = nullptr;
    // The watchdog interval becomes the poll period, for example 10 ms for TGDM70x and 300 ms for
    // TDPM8xx.
    WatchdogTimer.SetInterval(pollMs);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

void TPolledFrameMeter::SetPort(uint8_t n)
{
    TFrameMeter::SetPort(n);
    // Silence counts from the moment the port is set, so a meter gets SilentMs to send its first
    // frame before its values are cleared.
    LastFrameMs = GetClock().TickCountMs();
}

void TPolledFrameMeter::Watchdog()
{
    std::string bytes;
    char buf[512];
    // What waits now, bounded: a tick never waits for more.
    for (int waiting; bytes.size() < 4096 && (waiting = PortObject->InQueCount()) > 0;) {
        // Reads at most one 512-byte buffer per call. The loop stops once 4096 bytes are gathered,
        // so one tick takes at most 4096 bytes plus one buffer.
        const int n = PortObject->Read(buf, std::min<int>(waiting, int(sizeof buf)));
        if (n <= 0)
            break;
        bytes.append(buf, size_t(n));
    }
    // Received may rewrite the bytes (7-bit meters mask them) before they join Packet.
    Received(bytes);
    bool frame = false;
    {
        std::lock_guard<std::mutex> g(PacketLock);
        Packet += bytes;
        // PacketDone is cleared before Decode so that the exchange sees only this tick's frames,
        // and the exchange clears it again for the next tick.
        PacketDone = false;
        Decode();
        frame = PacketDone.exchange(false);
    }
    const uint32_t now = GetClock().TickCountMs();
    if (frame) {
        LastFrameMs = now;
        SilentCount = 0;
        return;
    }
    // Unsigned subtraction survives the 32-bit millisecond clock wrapping: LastFrameMs 0xFFFFFF00
    // and now 0x100 give 512.
    if (uint32_t(now - LastFrameMs) >= SilentMs) {
        // Silent (or only noise): the values do not stand for the meter any more.
        ClearValues();
        receiving_ = false;
    }
}

// ---------------------------------------------------------------------------
// Text lines

TPR506::TPR506() : TFrameMeter(CheckTextLine, DecodePR506, 2)
{
    SetLine(*this, TBaudRate::___1200, TDataBits::_7, TParity::None, TStopBits::_2);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    // An overload keeps the reading and marks only the display and channel 2.
    KeepOnOverload = true;
    ReceivingByFrame = true;
}

void TPR506::Request() { Send("D"); }

TVC350::TVC350(int code) : TFrameMeter(CheckVC350, DecodeVC350, 2), Variant(uint8_t(code))
{
    SetLine(*this, TBaudRate::___1200, TDataBits::_8, TParity::None, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    KeepOnOverload = true;
    ReceivingByFrame = true;
    // A silent meter is asked again every 300 ms.
    WatchdogTimer.SetInterval(300);
}

// Variant holds the decoder code, so codes 6 and 8 each send their own two-byte request.
void TVC350::Request() { Send(Variant == 6 ? std::string("\xE0\xFF", 2) : std::string("\xE0\x0D", 2)); }

TVC6x5::TVC6x5() : TFrameMeter(CheckVC6x5, DecodeVC6x5, 1)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

// Polled every 10 ms; the values are cleared after 1000 ms without a frame.
TGDM70x::TGDM70x(int code) : TPolledFrameMeter(CheckGDM70x, DecodeGDM70x, 2, 10, 1000), Variant(uint8_t(code))
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    PortObject->SetReadBufferSize(2048);
    PortObject->SetWriteBufferSize(2048);
    // Only code 3 switches SetBisteGDM on; code 19 leaves the port as the base set it.
    if (code == 3)
        PortObject->SetBisteGDM(true);
}

// There is no overrange channel and no overload hold. Channel 2 changes only when the frame has a
// secondary display, so otherwise it keeps its last value.
bool TGDM70x::Apply(const TMeterReading& r)
{
    if (!r.Valid)
        return false;
    ShowReading(r);
    if (r.SubDisplay)
        SetChannel(2, r.SubValue);
    return true;
}

// ---------------------------------------------------------------------------
// Segment images

THC608::THC608() : TFrameMeter(CheckHC608, DecodeHC608, 1)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_7, TParity::None, TStopBits::_1);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

bool THC608::Apply(const TMeterReading& r)
{
    if (!r.Valid)
        return false;
    // The point moving means the range changes: that frame may be half old.
    if (r.Range != LastPoint) {
        LastPoint = r.Range;
        return true;
    }
    ShowReading(r);
    return true;
}

TDT_4000ZC::TDT_4000ZC() : TFrameMeter(CheckDT4000ZC, DecodeDT4000ZC, 1)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
    // Sets the watchdog interval to 3000 ms.
    WatchdogTimer.SetInterval(3000);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

TVA18B::TVA18B() : TPolledFrameMeter(CheckVA18B, DecodeVA18B, 1, 300, 3000)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
}

bool TVA18B::Take(std::string_view frame)
{
    // The frame length picks the layout: a 15-byte frame is format 2, polled every 100 ms;
    // anything else is format 1, polled every 300 ms. The interval changes only when the format
    // changes.
    const uint8_t format = frame.size() == 15 ? 2 : 1;
    if (format != Format) {
        Format = format;
        WatchdogTimer.SetInterval(format == 2 ? 100 : 300);
    }
    // Silence is always ten poll intervals: 1000 ms for format 2, 3000 ms for format 1.
    SilentMs = 10 * WatchdogTimer.Interval();
    return Apply(DecodeVA18B(frame));
}

// ---------------------------------------------------------------------------
// Instruments

THygrosensMeter::THygrosensMeter(int code) : Code(code)
{
    ReceivingByFrame = true;
    // Code 10 also widens the collect interval to 300 ms. Codes 9 and 10 get a 3000 ms watchdog
    // interval.
    switch (code) {
    case 9:
        SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
        SetKanalAnz(2);
        WatchdogTimer.SetInterval(3000);
        break;
    case 10:
        SetLine(*this, TBaudRate::___1200, TDataBits::_7, TParity::None, TStopBits::_1);
        SetKanalAnz(2);
        CollectTimer.SetInterval(300);
        WatchdogTimer.SetInterval(3000);
        break;
    default:
        SetLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1);
        // Of the codes CreateMeter sends here, 18 gets two channels, and 16 and 17 get one.
        SetKanalAnz(code == 18 ? 2 : 1);
        break;
    }
}

void THygrosensMeter::Decode()
{
    TChannelReading r;
    // Code 17, and any other code outside 9, 10, 16 and 18, uses the manometer decoder.
    switch (Code) {
    case 9: r = DecodeAnemometer8903(Packet); break;
    case 10: r = DecodeHygrometer8711(Packet); break;
    case 16:
    case 18: r = DecodeThermometer8851(Packet, KanalAnz()); break;
    default: r = DecodeManometer82xxx(Packet); break;
    }
    // Only channels the record holds are written; the others keep their values.
    for (int i = 0; i < TChannelReading::kMax; ++i)
        if (r.Set[i])
            SetChannel(i + 1, r.Values[i]);
    // A record that sets no channel leaves PacketDone false and receiving_ unchanged.
    PacketDone = r.Any();
    if (r.Any())
        receiving_ = true;
}

// No decode function: Take is overridden and decodes the record itself.
TManometer910::TManometer910() : TFrameMeter(CheckPCERecord, nullptr, 2)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    Newest = true;
    ReceivingByFrame = true;
}

bool TManometer910::Take(std::string_view frame)
{
    const TChannelReading r = DecodePCE910Record(frame);
    if (!r.Any())
        return false;
    // The first two decoded values go to channels 1 and 2, and the record's text is shown without
    // the overload mark.
    SetChannel(1, r.Values[0]);
    SetChannel(2, r.Values[1]);
    SetDisplay(r.Text, false);
    return true;
}

TPCE_T390::TPCE_T390() : TFrameMeter(CheckPCERecord, nullptr, 4)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

void TPCE_T390::SetPort(uint8_t n)
{
    TFrameMeter::SetPort(n);
    // A partial line from before the port change is dropped so that it is not joined to the new
    // meter's records.
    Line.clear();
}

bool TPCE_T390::Take(std::string_view frame)
{
    const TPCET390Record r = DecodePCET390Record(frame);
    if (!r.Valid)
        return false;
    // Records arrive one per sensor and are appended as fixed 3-decimal values separated by ';'.
    // The channel-4 record adds the unit and shows the line, for example
    // "1.000;-----;2.500;3.000;C"; a missing sensor writes "-----" and 0.0.
    if (r.NoSensor) {
        SetChannel(r.Channel, 0.0);
        Line += "-----;";
    } else {
        SetChannel(r.Channel, r.Value);
        Line += ToFixed(r.Value, 3) + ";";
    }
    if (r.Channel == 4) {
        Line += r.Unit;
        SetDisplay(Line, false);
        Line.clear();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Fixed frames

TLX1108::TLX1108() : TFrameMeter(CheckLX1108, nullptr, 4)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    PortObject->SetReadBufferSize(2048);
    PortObject->SetWriteBufferSize(2048);
    PortObject->SetBisteGDM(false);
    // Indices 1 to 3 are channels 2 to 4: the overrange and underrange flags and the unit channel.
    ChannelNames[1] = kOverrange;
    ChannelShortNames[1] = "O";
    ChannelNames[2] = "Underrange";
    ChannelShortNames[2] = "U";
    ChannelNames[3] = "Lux/Fc";
    ChannelShortNames[3] = "Lux";
    ReceivingByFrame = true;
}

bool TLX1108::Take(std::string_view frame)
{
    const TChannelReading r = DecodeLX1108(frame);
    // Every frame the checker passed counts as taken, whether or not the decoder set any channel.
    for (int i = 0; i < TChannelReading::kMax; ++i)
        if (r.Set[i])
            SetChannel(i + 1, r.Values[i]);
    SetDisplay(r.Text, false);
    return true;
}

TMetexMS1280::TMetexMS1280()
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    SetKanalAnz(3);
    NameOverrange(*this, 3);
    ReceivingByFrame = true;
}

// The first character event after a window clears Packet and opens a new collect window; events
// during the window do nothing.
void TMetexMS1280::RxChar(int)
{
    // The window collects the whole answer; its end reads it.
    if (CollectTimer.Enabled())
        return;
    {
        std::lock_guard<std::mutex> g(PacketLock);
        Packet.clear();
    }
    CollectTimer.SetEnabled(true);
}

void TMetexMS1280::Decode()
{
    // Only a valid answer sets PacketDone. An invalid one purges the input and shows "----". Any
    // other state leaves the display as it is, and Packet is cleared in every case because each
    // window holds one answer.
    const TFrameCheck c = CheckMS1280(Packet);
    PacketDone = c.State == TFrameState::Valid;
    if (c.State == TFrameState::Invalid) {
        // Out of step with the meter: start again from an empty line.
        PortObject->PurgeIn();
        SetDisplay("----", false);
        receiving_ = false;
    } else if (c.State == TFrameState::Valid) {
        const TMeterReading r = DecodeMS1280(Packet);
        // On overload channel 1 keeps its last value, and channel 3 carries the flag.
        SetChannel(3, r.Overload ? 5.0 : 0.0);
        if (!r.Overload)
            SetChannel(1, r.Value);
        if (r.SubDisplay)
            SetChannel(2, r.SubValue);
        SetDisplay(r.Text, r.Overload);
        receiving_ = true;
    }
    Packet.clear();
}

// Silence is 15 polls of 300 ms, 4500 ms.
TDPM8xx::TDPM8xx() : TPolledFrameMeter(CheckDPM8xx, DecodeDPM8xx, 1, 300, 15 * 300)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_7, TParity::Odd, TStopBits::_1);
}

// Silence is 20 polls of 300 ms, 6000 ms. Factor starts as NaN and is handed to the decoder with
// each frame.
TBenningMM10::TBenningMM10()
    : TPolledFrameMeter(CheckBenningMM10, nullptr, 1, 300, 20 * 300), Factor(std::numeric_limits<double>::quiet_NaN())
{
    SetLine(*this, TBaudRate::__19200, TDataBits::_8, TParity::None, TStopBits::_1);
}

void TBenningMM10::Received(std::string& bytes)
{
    // Bit 7 is cleared in place, so 0xB1 becomes 0x31 before the frame search.
    for (char& c : bytes)
        c = char(uint8_t(c) & 0x7F);
}

bool TBenningMM10::Take(std::string_view frame) { return Apply(DecodeBenningMM10(frame, Factor)); }

// ---------------------------------------------------------------------------
// UT70D, UT70B, PeakTech 3430

TUT70D::TUT70D() : TFrameMeter(CheckUT70D, DecodeUT70D, 2)
{
    SetLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    ReceivingByFrame = true;
}

void TUT70D::Request() { Send(std::string("\x89", 1)); }

TUT70B::TUT70B() : TFrameMeter(CheckUT70B, DecodeUT70B, 2)
{
    SetLine(*this, TBaudRate::___2400, TDataBits::_7, TParity::Odd, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    KeepRest = true;
    Newest = true;
    ReceivingByFrame = true;
}

// Silence is 20 polls of 300 ms, 6000 ms.
TPeakTech3430::TPeakTech3430() : TPolledFrameMeter(CheckPeakTech3430, DecodePeakTech3430, 2, 300, 20 * 300)
{
    SetLine(*this, TBaudRate::__19200, TDataBits::_7, TParity::None, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
}

void TPeakTech3430::Received(std::string& bytes)
{
    for (char& c : bytes)
        c = char(uint8_t(c) & 0x7F);
}

// An overload is always shown and raises channel 2. A normal reading is shown only when its range
// equals the previous frame's, so the first frame after a range change counts as taken but is not
// shown.
bool TPeakTech3430::Apply(const TMeterReading& r)
{
    if (!r.Valid)
        return false;
    const bool sameRange = r.Range == LastRange;
    LastRange = r.Range;
    if (r.Overload) {
        SetChannel(2, 5.0);
        SetDisplay(r.Text, true);
    } else if (sameRange) {
        SetChannel(1, r.Value);
        SetChannel(2, 0.0);
        SetDisplay(r.Text, false);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sartorius balance

TSartoriusWaage::TSartoriusWaage() : TFrameMeter(CheckSartorius, DecodeSartorius, 2)
{
    SetLine(*this, TBaudRate::___1200, TDataBits::_7, TParity::Odd, TStopBits::_1);
    // The base constructor's call could not reach this override, so the channel count is set again
    // here to name the channels.
    SetKanalAnz(2);
    ReceivingByFrame = true;
}

void TSartoriusWaage::SetKanalAnz(int32_t n)
{
    TFrameMeter::SetKanalAnz(n);
    // With fewer than two channels the names stay as the base set them.
    if (n < 2)
        return;
    ChannelNames[0] = ByLanguage("Wert", "Value", "Valeur");
    ChannelShortNames[0] = "Z";
    ChannelNames[1] = "Ready";
    ChannelShortNames[1] = "RDY";
}

void TSartoriusWaage::SetPort(uint8_t n)
{
    TFrameMeter::SetPort(n);
    if (PortObject->IsOpen())
        Request();
}

void TSartoriusWaage::Request() { Send(kSartoriusRequest); }

bool TSartoriusWaage::Apply(const TMeterReading& r)
{
    if (!r.Valid)
        return false;
    // Channel 2 takes the reading's SubValue, the ready channel.
    SetChannel(1, r.Value);
    SetChannel(2, r.SubValue);
    SetDisplay(r.Text, false);
    return true;
}

// ---------------------------------------------------------------------------

std::unique_ptr<TSerialMultimeter> CreateMeter(int code)
{
    // Each decoder code maps to one driver; several codes share a class that branches on the code.
    // Any unknown code gives a plain TSerialMultimeter.
    switch (code) {
    case 0:
    case 1: return std::make_unique<TMetex>(code);
    case 2: return std::make_unique<TPR506>();
    case 3:
    case 19: return std::make_unique<TGDM70x>(code);
    case 4:
    case 5:
    case 11: return std::make_unique<TME32>(code);
    case 6:
    case 8: return std::make_unique<TVC350>(code);
    case 7: return std::make_unique<TVC6x0>(code);
    case 9:
    case 10:
    case 16:
    case 17:
    case 18: return std::make_unique<THygrosensMeter>(code);
    case 12: return std::make_unique<TSartoriusWaage>();
    case 13: return std::make_unique<TVC6x5>();
    case 14: return std::make_unique<TVC8x0>();
    case 15: return std::make_unique<THC608>();
    case 20: return std::make_unique<TDT_4000ZC>();
    case 21: return std::make_unique<TVC9x0>();
    case 22: return std::make_unique<TLX1108>();
    case 23: return std::make_unique<TMetexMS1280>();
    case 24: return std::make_unique<TVA18B>();
    case 25: return std::make_unique<TDPM8xx>();
    case 26: return std::make_unique<TBenningMM10>();
    case 27: return std::make_unique<TUT803>();
    case 28: return std::make_unique<TUT70D>();
    case 29: return std::make_unique<TUT70B>();
    case 30: return std::make_unique<TVC870>();
    case 31: return std::make_unique<TVC850>();
    case 32: return std::make_unique<TUT803II>();
    case 33: return std::make_unique<TUT61E>();
    case 34: return std::make_unique<TManometer910>();
    case 35: return std::make_unique<TPCE_T390>();
    case 36: return std::make_unique<TPeakTech3430>();
    default: return std::make_unique<TSerialMultimeter>();
    }
}

} // namespace vk
