/*
 * Sets the serial line settings and channel count of each meter decoder code and turns the
 * received packet into channel values and display text. Text-line meters (TMetex and its
 * subclasses) look for runs of 14-character lines that CheckMetexLine accepts and read number and
 * unit from each line. Frame meters repeat FindFrame and their decode function over the packet and
 * pass each reading to Apply, which TVC870 overrides to drop readings. CreateMeter maps a code to
 * a class, and the codes it passes to TMetex must match the cases in TMetex's constructor.
 */
#include "hardware/core/MeterDrivers.h"

#include "hardware/core/DRV_Com.h"

#include <algorithm>

namespace vk {

namespace {

// Needs PortObject to exist already, which the constructors that call it rely on.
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

// Channels are counted from 1, and the names are stored at channel-1.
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
    // Code 7 and unknown codes keep the channel count the base class gave them, and unknown codes
    // also keep its line settings.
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
        CollectTimer.SetInterval(400);
        break;
    case 7:
        SetLine(*this, TBaudRate::___4800, TDataBits::_7, TParity::None, TStopBits::_2);
        break;
    default:
        break;
    }
    // The last channel, after the readings, carries the overrange flag: code 1 has 5 channels, 4
    // readings plus channel 5 named "Overrange".
    if (KanalAnz() > 1)
        NameOverrange(*this, KanalAnz());
}

void TMetex::SetPort(uint8_t n)
{
    TSerialMultimeter::SetPort(n);
    // Sends a first request only if the port actually opened.
    if (PortObject->IsOpen())
        Request();
}

namespace {

// The first run of `lines` valid text lines in the packet, or npos.
size_t FindLines(const std::string& packet, int lines)
{
    // Tries every start offset in turn, checking each line as its own 14-byte slice: 2 lines (need
    // 28) in a 30-byte packet try p = 0, 1, 2.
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
    // Replaces the character before the first 'C' of a temperature line with the two-byte degree
    // sign, which makes the string longer. Each "DB" becomes "dB", and the loop ends when none is
    // left.
    if (line.find("TM") != std::string::npos || line.find("TE") != std::string::npos) {
        const size_t c = line.find('C');
        if (c != std::string::npos && c > 0)
            line.replace(c - 1, 1, "\u00B0");
    }
    for (size_t d; (d = line.find("DB")) != std::string::npos;)
        line[d] = 'd';
    return line;
}

} // namespace

void TMetex::Decode()
{
    // The overrange channel is not a reading: code 0 has 2 channels and so 1 reading. A meter with
    // one channel or fewer decodes nothing.
    const int readings = KanalAnz() - 1;
    if (readings < 1)
        return;
    const size_t at = FindLines(Packet, readings);
    if (at == std::string::npos)
        return;
    // Takes 13 characters, the first line without its CR.
    const std::string display = MetexDisplay(Packet.substr(at, 13));
    const bool overload = display.find("OL") != std::string::npos || display.find("O.L") != std::string::npos;
    SetChannel(KanalAnz(), overload ? 5.0 : 0.0);
    SetDisplay(display, overload);
    if (overload)
        return; // an overload in the first line keeps every reading as it was
    // A line without a unit uses the factor of the line before it.
    double factor = 1.0;
    for (int i = 0; i < readings; ++i) {
        const TMetexLine l = SplitMetexLine(std::string_view(Packet).substr(at + size_t(i) * 14, 14));
        if (!l.Unit.empty())
            factor = vk::PrefixFactor(l.Unit);
        SetChannel(i + 1, MeterNumber(l.Number) * factor);
    }
}

TME32::TME32(int code) : TMetex(code)
{
    RequestTimer.SetInterval(400);
    RequestTimer.SetResolution(10);
    // The timer disables itself before sending "D", so each Request sends one "D" after one
    // interval.
    RequestTimer.OnTimer = [this](TMMTimer* t) {
        t->SetEnabled(false);
        Send("D");
    };
}

// Stops the timers before RequestTimer, whose callback uses this, is destroyed.
TME32::~TME32() { TME32::StopTimers(); }

void TME32::StopTimers()
{
    // The collect tick arms the request timer: it stops first.
    TMetex::StopTimers();
    RequestTimer.SetEnabled(false);
}

void TME32::Request() { RequestTimer.SetEnabled(true); }

TVC6x0::TVC6x0(int code) : TMetex(code) {}

// Reads all KanalAnz lines as readings. The overload state only marks the display and still sets
// the values.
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
        // Outside mode "FG", a Hz reading is rescaled by renaming the unit kHz, so PrefixFactor
        // gives the kilo factor. On the first line, the character before "Hz" in the display
        // becomes 'k'.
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
    SetDisplay(display, display.find("O.L") != std::string::npos);
}

// ---------------------------------------------------------------------------
// Frame meters

TFrameMeter::TFrameMeter(TFrameChecker check, TMeterReading (*decode)(std::string_view), int channels)
    : Check(check), DecodeFrame(decode)
{
    SetKanalAnz(channels);
}

// Sets the overrange channel to 5.0 on overload and to 0.0 otherwise, and always reports the
// reading as shown.
bool TFrameMeter::Apply(const TMeterReading& r)
{
    ShowReading(r);
    if (OverrangeChannel > 0)
        SetChannel(OverrangeChannel, r.Overload ? 5.0 : 0.0);
    return true;
}

// used counts the bytes consumed. When no frame is found, the offset where the scan stopped is
// added, so skipped bytes are dropped but the start of a partial frame is kept. Without Newest the
// scan stops after the first frame. Only KeepRest meters trim Packet, keeping at most the last 512
// bytes: 600 left over loses its first 88.
void TFrameMeter::Decode()
{
    std::string_view rest(Packet);
    size_t used = 0;
    for (;;) {
        const TFrameFind f = FindFrame(rest.substr(used), Check);
        if (!f.Found) {
            used += f.Offset;
            break;
        }
        Apply(DecodeFrame(rest.substr(used + f.Offset, f.Length)));
        used += f.Offset + f.Length;
        if (!Newest)
            break;
    }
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

// Same as TUT803 except the parity, which is changed after the base constructor set Odd.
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

// Any change in function, range or secondary display stores the new value and drops that reading,
// so a reading is shown only when two frames in a row agree. After a range change, the first frame
// is dropped and the second is shown. Channel 2 is 0.0 when there is no secondary display.
bool TVC870::Apply(const TMeterReading& r)
{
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
    SetChannel(2, r.SubDisplay ? r.SubValue : 0.0);
    return true;
}

TUT61E::TUT61E() : TFrameMeter(CheckUT61E, DecodeUT61E, 2)
{
    SetLine(*this, TBaudRate::__19200, TDataBits::_7, TParity::Odd, TStopBits::_1);
    OverrangeChannel = 2;
    NameOverrange(*this, 2);
    // All frames in the packet are decoded so the last one is shown, and the bytes not yet used
    // stay for the next packet.
    KeepRest = true;
    Newest = true;
}

void TUT61E::Request()
{
    if (!PortObject->IsOpen())
        return;
    PortObject->SetDTR(true);
    PortObject->SetRTS(false);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TSerialMultimeter> CreateMeter(int code)
{
    // Codes 4, 5 and 11 pass their own code on, so TMetex sets the line and channels for each; any
    // other code gets the plain base meter.
    switch (code) {
    case 0:
    case 1: return std::make_unique<TMetex>(code);
    case 4:
    case 5:
    case 11: return std::make_unique<TME32>(code);
    case 7: return std::make_unique<TVC6x0>(code);
    case 14: return std::make_unique<TVC8x0>();
    case 21: return std::make_unique<TVC9x0>();
    case 27: return std::make_unique<TUT803>();
    case 30: return std::make_unique<TVC870>();
    case 31: return std::make_unique<TVC850>();
    case 32: return std::make_unique<TUT803II>();
    case 33: return std::make_unique<TUT61E>();
    default: return std::make_unique<TSerialMultimeter>();
    }
}

} // namespace vk
