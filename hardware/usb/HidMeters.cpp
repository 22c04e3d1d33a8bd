/*
 * Implements the HID meter drivers: a reader thread of each meter fills an inbox with input
 * reports, and the meter's 200 ms timer on the user-interface thread first calls Request (a
 * request report or a countdown step), then ReadReports, which drains the inbox, assembles a
 * packet and decodes it into channel values and a display text. The cable drivers unwrap the
 * meter's serial bytes from the reports in one of three layouts; the M-3890D builds its packet
 * from whole reports. THID_DMM owns one meter at a time, chosen by model, and hands it the device
 * handle and writer. SimStart must run SetupBridge before StartReader and enabling the timer;
 * every teardown path disables the timer and stops the reader before the device closes or the
 * meter is replaced.
 */
#include "hardware/usb/HidMeters.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/HidDevice.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <chrono>

namespace vk {

Q_LOGGING_CATEGORY(lcHidMeter, "velmarok.driver.hidmeter")

namespace {

// The reader thread drops the oldest report once the inbox holds more than this, so a stalled
// timer cannot grow memory without bound.
constexpr size_t kInboxLimit = 1000; // reports kept for the next poll
// Timer period; the countdowns below count these polls, so a Reload of 20 is 4 s and 30 is 6 s.
constexpr uint32_t kPollMs = 200;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Empty when from lies past the end, so short packets yield empty fields instead of throwing.
std::string Part(const std::string& s, size_t from, size_t n) { return from < s.size() ? s.substr(from, n) : std::string(); }

} // namespace

// ---- the meter base ----------------------------------------------------------------------

THIDMultimeter::THIDMultimeter()
{
    SetKanalAnz(1);
    Timer.SetInterval(kPollMs);
    // Each tick runs on the thread that owns the timer, the same one that reads Data and the
    // channel values.
    Timer.OnTimer = [this] { TimerTick(); };
}

THIDMultimeter::~THIDMultimeter()
{
    // The timer is stopped before the reader so no tick uses the meter while the thread is being
    // joined.
    Timer.SetEnabled(false);
    StopReader();
}

void THIDMultimeter::SetKanalAnz(int32_t n)
{
    TMultimeter::SetKanalAnz(n);
    for (int32_t i = 0; i < n; ++i) {
        // Channel i is shown 1-based: channel 0 is named "Kanal 1" and "K1".
        ChannelNames[size_t(i)] = "Kanal " + std::to_string(i + 1);
        ChannelShortNames[size_t(i)] = "K" + std::to_string(i + 1);
    }
}

void THIDMultimeter::TimerTick()
{
    Request();
    ReadReports();
}

// The base meter decodes nothing and only zeroes channel 1.
void THIDMultimeter::Decode() { SetChannel(1, 0); }

void THIDMultimeter::StartReader()
{
    // A reader that ended on its own after a lost device is still joinable, so StopReader must run
    // before a new reader can start.
    if (Handle < 0 || reader_.joinable())
        return;
    stop_ = false;
    lost_ = false;
    {
        std::lock_guard g(inboxLock_);
        // Reports left over from an earlier run are discarded before the new thread starts.
        inbox_.clear();
    }
    // The handle is captured by value, so a later change of Handle does not reach a running
    // reader.
    reader_ = std::thread([this, h = Handle] { ReaderLoop(h); });
}

void THIDMultimeter::StopReader()
{
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
}

void THIDMultimeter::ReaderLoop(int handle)
{
    uint8_t buf[256];
    while (!stop_) {
        // The 50 ms wait bounds how long StopReader waits for the loop to see stop_.
        const int n = HidBackend().Read(handle, buf, sizeof buf, 50);
        if (n < 0) {
            // A negative length means the device is gone; lost_ stays set and the thread ends
            // without closing anything.
            lost_ = true;
            return;
        }
        if (n == 0)
            continue;
        std::lock_guard g(inboxLock_);
        // Each report is stored whole, report number first, as one string.
        inbox_.emplace_back(reinterpret_cast<const char*>(buf), size_t(n));
        if (inbox_.size() > kInboxLimit)
            inbox_.pop_front();
    }
}

std::vector<std::string> THIDMultimeter::TakeReports(size_t maxBytes)
{
    std::vector<std::string> out;
    size_t total = 0;
    std::lock_guard g(inboxLock_);
    // At least one report is taken even if it alone exceeds maxBytes; after that, a report that
    // would push the total past maxBytes stays for the next call. With 9-byte reports and the
    // default 900, up to 100 are taken.
    while (!inbox_.empty() && (out.empty() || total + inbox_.front().size() <= maxBytes)) {
        total += inbox_.front().size();
        out.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
    }
    return out;
}

bool THIDMultimeter::SendFeature(std::initializer_list<uint8_t> bytes)
{
    if (Handle < 0 || !Writer)
        return false;
    // The bytes are queued on the writer's thread; the result is only what Put returns, not
    // whether the device accepted them.
    return Writer->Put(THidWriter::TKind::Feature, bytes.begin(), bytes.size());
}

bool THIDMultimeter::WriteReport(std::initializer_list<uint8_t> bytes)
{
    if (Handle < 0 || !Writer)
        return false;
    return Writer->Put(THidWriter::TKind::Output, bytes.begin(), bytes.size());
}

void THIDMultimeter::ShowReading(const TMeterReading& r, int overrangeChannel)
{
    SetChannel(1, r.Value);
    SetDisplay(r.Text, r.Overload);
    // An overrangeChannel of 0 means the meter has no overrange channel; otherwise it reads 5.0
    // while the reading is overloaded and 0.0 otherwise.
    if (overrangeChannel > 0)
        SetChannel(overrangeChannel, r.Overload ? 5.0 : 0.0);
}

// ---- the cable drivers --------------------------------------------------------------------

void THIDCableMeter::SetupBridge()
{
    // An empty Feature sends nothing, so a driver that never sets one leaves the cable's serial
    // line as it is.
    if (Handle >= 0 && !Feature.empty() && Writer)
        Writer->Put(THidWriter::TKind::Feature, Feature.data(), Feature.size());
}

void THIDCableMeter::Request()
{
    // Valid follows the countdown that Decoded reloads: with a Reload of 20 and no packet, values
    // are cleared on the 21st poll after the last decode.
    Valid = Countdown > 0;
    if (Countdown > 0)
        --Countdown;
    else
        ClearValues();
}

void THIDCableMeter::ReadReports()
{
    if (Handle < 0)
        return;
    std::string read;
    // All waiting reports are joined into one byte string before the format-specific unwrapping.
    for (const std::string& r : TakeReports())
        read += r;
    if (Format == TFormat::A) {
        ReportText += read;
        // The last report waits for the next read.
        while (ReportText.size() > 9) {
            const std::string report = ReportText.substr(0, 9);
            ReportText.erase(0, 9);
            // Format A reports are 9 bytes: byte 1 is a status whose low nibble counts the payload
            // bytes from byte 2, capped at the 7 that fit; status 0xF0 carries none. A status of
            // 0xF3 adds bytes 2 to 4.
            const uint8_t status = uint8_t(report[1]);
            if (status == 0xF0)
                continue;
            const size_t n = std::min<size_t>(status & 0x0F, 7);
            for (size_t i = 0; i < n; ++i) {
                const uint8_t b = uint8_t(report[2 + i]);
                Data.push_back(char(b));
                // Each payload byte is appended to Data and the end byte triggers TakePacket,
                // which decides whether to decode or keep collecting.
                if (EndByte(b))
                    TakePacket();
            }
        }
        return;
    }
    if (Format == TFormat::B) {
        std::string s = read;
        // The mask applies to every byte, length bytes included, before they are parsed.
        if (Mask3F)
            for (char& c : s)
                c = char(uint8_t(c) & 0x3F);
        // Formats B and C rebuild ReportText from this call's reports only, so a packet and its CR
        // LF must arrive within one drain.
        ReportText.clear();
        size_t i = 0;
        while (i < s.size()) {
            const uint8_t b = uint8_t(s[i]);
            if (b == 0) {
                ++i;
                continue;
            }
            // A nonzero byte is a length in its low nibble followed by that many payload bytes;
            // zero bytes are padding. With 0x32 after masking, the next 2 bytes are payload.
            const size_t n = b & 0x0F;
            ReportText += s.substr(i + 1, n);
            i += 1 + n;
        }
    } else {
        std::string text;
        for (size_t i = 0; i < read.size(); ++i) {
            const uint8_t b = uint8_t(read[i]);
            // In format C a byte of 0xF1 or more announces (b & 0x0F) payload bytes after it; 0xF4
            // takes the next 4.
            if (b >= 0xF1)
                text += read.substr(i + 1, b & 0x0F);
        }
        ReportText = text;
    }
    const size_t crlf = ReportText.find("\r\n");
    if (crlf == std::string::npos)
        return;
    // Only the first CR LF-terminated packet is decoded per drain; PacketWithCrLf keeps the CR LF
    // in Data so size checks count it.
    Data = ReportText.substr(0, PacketWithCrLf ? crlf + 2 : crlf);
    ReportText.erase(0, crlf + 2);
    TakePacket();
}

TVC9x0USB::TVC9x0USB(uint8_t)
{
    // Sent as the feature report by SetupBridge; byte 0 is the report number.
    Feature = {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
}

bool TVC9x0USB::TakePacket()
{
    bool decoded = false;
    // The first byte must be 0x8A and is stripped before decoding; a packet that fails the test is
    // dropped all the same by the clear below.
    if (Data.size() > 10 && uint8_t(Data[0]) == 0x8A) {
        ShowReading(DecodeVC9x0(std::string_view(Data).substr(1)), 0);
        Decoded();
        decoded = true;
    }
    Data.clear();
    return decoded;
}

TVC8x0USB::TVC8x0USB(uint8_t)
{
    Feature = {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
}

bool TVC8x0USB::TakePacket()
{
    // A short packet goes on collecting up to the next end byte.
    if (Data.size() <= 13)
        return false;
    ShowReading(DecodeVC8x0(Data), 0);
    Decoded();
    Data.clear();
    return true;
}

TVC1008::TVC1008()
{
    Feature = {0x00, 0x80, 0x25, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
}

void TVC1008::Request()
{
    if (Handle < 0)
        return;
    // Every poll sends this request before the countdown step, as long as the device is open.
    WriteReport({0x00, 0x02, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    THIDCableMeter::Request();
}

bool TVC1008::TakePacket()
{
    // Decode may return without showing anything, yet Decoded still reloads the countdown, so
    // ignored packets keep the meter counting as present.
    Decode();
    Decoded();
    Data.clear();
    return true;
}

void TVC1008::Decode()
{
    // The number is bytes 20 to 25 of the packet and the unit bytes 26 to 28.
    std::string number = Part(Data, 20, 6);
    if (number.find('L') != std::string::npos) {
        // Three packets in a row with an 'L' are skipped; the fourth shows " O.L". Any packet
        // without one resets the count.
        if (OverloadCount < 3) {
            ++OverloadCount;
            return;
        }
        number = " O.L";
    }
    OverloadCount = 0;
    const size_t dot = number.find('.');
    // The point position counts from 1 and 0 means no point: "12.345" gives 3.
    const int32_t p = dot == std::string::npos ? 0 : int32_t(dot + 1);
    if (p != LastPointPos) {
        // A range change: the meter settles before its readings count.
        LastPointPos = p;
        // After a range change this packet and the next 5 are skipped.
        SettleCount = 5;
        return;
    }
    if (SettleCount > 0) {
        --SettleCount;
        return;
    }
    std::string unit;
    for (char c : Part(Data, 26, 3)) {
        if (c == '?')
            unit += "Ohm";
        else if (c == 'u')
            unit += "µ";
        else
            unit += c;
    }
    const std::string display = number + " " + unit;
    SetChannel(1, MeterNumber(number) * PrefixFactor(unit));
    // The overload flag is set only when the display shows "O.L".
    SetDisplay(display, display.find("O.L") != std::string::npos);
}

namespace {

void NameOverrange(TMultimeter& m, int channel)
{
    // Channels are 1-based here, while the name arrays are 0-based.
    m.ChannelNames[size_t(channel - 1)] = "Overrange";
    m.ChannelShortNames[size_t(channel - 1)] = "OL";
}

} // namespace

TUT803USB::TUT803USB()
{
    Format = TFormat::B;
    Mask3F = true;
    // 30 polls, so values clear after 6 s without a packet.
    Reload = 30;
    Feature = {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02};
    SetKanalAnz(2);
    NameOverrange(*this, 2);
}

bool TUT803USB::TakePacket()
{
    // Only a 9-byte packet is decoded; Data need not be cleared since ReadReports overwrites it
    // for format B.
    if (Data.size() != 9)
        return false;
    ShowReading(DecodeUT803(Data), 2);
    Decoded();
    return true;
}

// Differs from TUT803USB only in the last byte of the feature report.
TUT803USBII::TUT803USBII() { Feature = {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03}; }

TVC850USB::TVC850USB(uint8_t)
{
    // Format B without the 6-bit mask.
    Format = TFormat::B;
    Reload = 30;
    Feature = {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    SetKanalAnz(2);
    NameOverrange(*this, 2);
}

bool TVC850USB::TakePacket()
{
    if (Data.size() <= 10)
        return false;
    ShowReading(DecodeVC850(Data), 2);
    Decoded();
    return true;
}

TVC870USB::TVC870USB(uint8_t)
{
    Format = TFormat::C;
    Reload = 30;
    Feature = {0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    // Three channels: 1 the main value, 2 the sub-display, 3 the overrange flag.
    SetKanalAnz(3);
    NameOverrange(*this, 3);
    // No device until the interface hands one over through Handle.
    Handle = -1;
}

void TVC870USB::SetupBridge()
{
    // Waits 100 ms before the feature report is queued.
    Sleep(100);
    THIDCableMeter::SetupBridge();
}

bool TVC870USB::TakePacket()
{
    if (Data.size() <= 20)
        return false;
    const TMeterReading r = DecodeVC870(Data);
    // The countdown is reloaded before the selector test, so packets during a selector change
    // still keep the meter alive.
    Decoded();
    // As on the serial line: a reading counts once the selector stands still.
    if (r.Function != LastFunction || r.Range != LastRange || r.SubDisplay != LastSubDisplay) {
        LastFunction = r.Function;
        LastRange = r.Range;
        LastSubDisplay = r.SubDisplay;
        return true;
    }
    ShowReading(r, 3);
    // Channel 2 reads 0 while the meter has no sub-display.
    SetChannel(2, r.SubDisplay ? r.SubValue : 0.0);
    return true;
}

TUT61EUSB::TUT61EUSB()
{
    Format = TFormat::B;
    Mask3F = true;
    // With the CR LF kept, a packet is 14 bytes.
    PacketWithCrLf = true;
    Reload = 30;
    SetKanalAnz(2);
    NameOverrange(*this, 2);
}

void TUT61EUSB::SetupBridge()
{
    // CableMode is the feature's last byte, so SetupBridge resends the current mode.
    Feature = {0x00, 0x00, 0x4B, 0x00, 0x00, CableMode};
    THIDCableMeter::SetupBridge();
    // Each set-up gives the cable 30 silent polls, 6 s, before the next mode switch.
    RetryCountdown = 30;
}

void TUT61EUSB::Request()
{
    // A live meter keeps the retry counter full, so mode switching starts only once the countdown
    // has run out.
    if (Countdown > 0) {
        Valid = true;
        --Countdown;
        RetryCountdown = 30;
        return;
    }
    Valid = false;
    ClearValues();
    if (RetryCountdown > 0)
        --RetryCountdown;
    if (RetryCountdown == 0) {
        // A silent cable is tried with its other mode.
        CableMode = CableMode == 2 ? 3 : 2;
        SetupBridge();
    }
}

bool TUT61EUSB::TakePacket()
{
    if (Data.size() != 14)
        return false;
    ShowReading(DecodeUT61E(Data), 2);
    Decoded();
    return true;
}

// ---- the M-3890D ---------------------------------------------------------------------------

namespace {

bool BitOf(const std::string& d, int k)
{
    // Bits are counted from 1, most significant bit of byte 0 first: k = 1 is bit 7 of byte 0, k =
    // 16 bit 0 of byte 1. A bit past the data reads false.
    const size_t byte = size_t((k - 1) / 8);
    return byte < d.size() && (uint8_t(d[byte]) >> (7 - (k - 1) % 8)) & 1;
}

// Four digits from the nibbles of bytes x and y, sign first. The two point bits place the point:
// both after digit 1, only a after digit 2, only b after digit 3, neither none. Bytes 0x12 and
// 0x34 with only a set give "12.34".
std::string DisplayDigits(const std::string& d, int sign, int a, int b, size_t x, size_t y)
{
    // A nibble above 9 gives a character past '9'; 0xF gives '?', which Decode takes as overrange.
    auto hi = [&](size_t i) { return char('0' + (uint8_t(d[i]) >> 4)); };
    auto lo = [&](size_t i) { return char('0' + (uint8_t(d[i]) & 0x0F)); };
    const bool pa = BitOf(d, a), pb = BitOf(d, b);
    std::string t;
    if (BitOf(d, sign))
        t += '-';
    t += hi(x);
    if (pa && pb)
        t += '.';
    t += lo(x);
    if (pa && !pb)
        t += '.';
    t += hi(y);
    if (pb && !pa)
        t += '.';
    t += lo(y);
    return t;
}

std::string MetexUnit(int table, uint8_t mode)
{
    struct Row {
        uint8_t Mode;
        const char* Unit[3];
    };
    // One row per mode byte, one unit for each of the three displays; a blank unit adds no prefix
    // factor.
    static const Row kRows[] = {
        {0, {"mV", " ", "mV"}},       {1, {"V", " ", "V"}},           {32, {"Ohm", " ", "Ohm"}},
        {33, {"kOhm", " ", "kOhm"}},  {34, {"MOhm", " ", "MOhm"}},    {48, {"uA", " ", "uA"}},
        {49, {"mA", " ", "mA"}},      {64, {"mA", " ", "mA"}},        {80, {"A", " ", "A"}},
        {96, {"uA", "uA", "kHz"}},    {97, {"mA", "mA", "kHz"}},      {112, {"mA", "mA", "kHz"}},
        {128, {"A", "A", "kHz"}},     {144, {"kHz", "kHz", "V"}},     {145, {"MHz", "MHz", "V"}},
        {160, {"nF", " ", "nF"}},     {161, {"uF", " ", "uF"}},       {176, {"Hz", " ", "V"}},
        {225, {"mV", "mV", " "}},     {226, {"hFE", " ", "hFE"}},     {227, {"°C", "°C", "°F"}},
        {228, {" ", " ", "V"}},       {246, {"V", "db", "kHz"}},
    };
    for (const Row& r : kRows)
        if (r.Mode == mode)
            return std::string(r.Unit[table - 1]).substr(0, 5);
    // An unknown mode gives an empty unit.
    return {};
}

} // namespace

TMetexHID::TMetexHID(uint8_t)
{
    SetKanalAnz(4);
    // Channels 1 to 3 are the three displays, channel 4 the overrange flag.
    NameOverrange(*this, 4);
}

void TMetexHID::Request()
{
    if (Handle < 0)
        return;
    // A meter that stays plugged in but stops answering takes every request
    // without a word: its last packet ages out like a cable's.
    if (Countdown > 0) {
        --Countdown;
    } else if (Valid) {
        // Values are cleared once when the countdown runs out; Valid stays false until a packet
        // decodes.
        Valid = false;
        ClearValues();
    }
    // A request the writer could not write counts as one not queued.
    const bool failed = Writer && Writer->TakeFailures() > 0;
    // Each poll sends this 3-byte request; a request that cannot be queued clears the values at
    // once.
    if (!WriteReport({0x00, 0x41, 0x41}) || failed) {
        Valid = false;
        ClearValues();
    }
}

void TMetexHID::ReadReports()
{
    if (Handle < 0)
        return;
    for (const std::string& report : TakeReports()) {
        Data += report;
        // More than 20 bytes without an end means the assembly is lost; it restarts with the next
        // report.
        if (Data.size() > 20)
            Data.clear();
        // A report whose byte 8 is 0xFA ends a packet; Decode then needs more than 17 bytes, so
        // the packet spans several reports.
        if (report.size() >= 9 && uint8_t(report[8]) == 0xFA) {
            Decode();
            Data.clear();
        }
    }
}

void TMetexHID::Decode()
{
    if (Data.size() <= 17)
        return;
    // The mode byte selects the unit of all three displays.
    const uint8_t mode = uint8_t(Data[6]);
    struct Disp {
        int Sign, A, B;
        size_t X, Y;
    };
    // Per display: sign bit, point bits a and b, and the two digit bytes for DisplayDigits.
    static const Disp kDisplays[3] = {{16, 14, 15, 3, 4}, {48, 46, 47, 7, 8}, {88, 86, 87, 12, 13}};
    for (int i = 0; i < 3; ++i) {
        const Disp& d = kDisplays[i];
        const std::string digits = DisplayDigits(Data, d.Sign, d.A, d.B, d.X, d.Y);
        const std::string unit = MetexUnit(i + 1, mode);
        SetChannel(i + 1, MeterNumber(digits) * PrefixFactor(unit));
        if (i == 0) {
            SetDisplay(digits + " " + unit, false);
            // Only the first display sets the display text and the overrange channel.
            SetChannel(4, digits.find('?') != std::string::npos ? 5.0 : 0.0);
        }
    }
    Valid = true;
    // A decoded packet reloads the 20-poll countdown that Request runs down.
    Countdown = kReload;
}

// ---- the port and the interface ----------------------------------------------------------

THIDDMMInPort::THIDDMMInPort()
{
    Name = ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM");
    // A placeholder pin; BuildChannelPins replaces it once a meter is attached.
    AddPin(ByLanguage("DMM-Kanal", "DMM channel", "Canal DMM"), "Kx", 0, 5, true);
    SetInputPort(true);
}

void THIDDMMInPort::BuildChannelPins()
{
    FreePins();
    if (Meter)
        for (int i = 0; i < Meter->KanalAnz(); ++i)
            AddPin(Meter->ChannelNames[size_t(i)], Meter->ChannelShortNames[size_t(i)], 0, 5, true);
    // The error pin always comes last, after one pin per channel.
    AddPin("Error", "ERR", 0, 5, true);
    SetInputPort(true);
}

Extended THIDDMMInPort::GetInputValue(int i)
{
    if (!Meter)
        return 0;
    if (i < Meter->KanalAnz())
        return Meter->GetValue(i + 1);
    // Pins past the channels read the error pin: 5.0 while no packet counts as valid or the
    // display shows "O.L".
    return !Meter->Valid || Meter->DisplayText().find("O.L") != std::string::npos ? 5.0 : 0.0;
}

// The time is when the value is read, not when the meter sent it.
int64_t THIDDMMInPort::GetInputTime(int) { return GetClock().PerformanceCounter(); }

void THIDDMMInPort::SetHandle(int h)
{
    THIDPort::SetHandle(h);
    if (Meter)
        Meter->Handle = h;
}

THID_DMM::THID_DMM()
{
    ListModels(Models);
    // The port must exist before SetModelCode, which attaches the meter to Ports[0].
    Ports.push_back(std::make_unique<THIDDMMInPort>());
    SetModelCode(0);
    Name = "Multimeter M-3890D USB";
    HelpContext = 36000;
    OutputPinCount = 0;
    BuildPinList();
    CopyAddressToPorts();
}

THID_DMM::~THID_DMM()
{
    // The timer and reader stop before the device closes, so no read runs on a closed handle.
    if (meter_) {
        meter_->Timer.SetEnabled(false);
        meter_->StopReader();
    }
    CloseDevice();
    // The port keeps no pointer to the meter that is being destroyed.
    MeterPort().Meter = nullptr;
}

std::string THID_DMM::BiboName() { return ByLanguage("Multimeter\r(USB)", "Multimeter\r(USB)", "Multimètre\r(USB)"); }

std::unique_ptr<THIDMultimeter> THID_DMM::CreateMeter(uint8_t code)
{
    switch (code) {
    case 1: return std::make_unique<TVC9x0USB>(code);
    case 2: return std::make_unique<TVC8x0USB>(code);
    case 3: return std::make_unique<TVC1008>();
    case 4: return std::make_unique<TUT803USB>();
    case 5:
    // Codes 5 and 6 use the same driver.
    case 6: return std::make_unique<TVC850USB>(code);
    case 7: return std::make_unique<TVC870USB>(code);
    case 8: return std::make_unique<TUT803USBII>();
    case 9: return std::make_unique<TUT61EUSB>();
    default: return std::make_unique<TMetexHID>(0);
    }
}

void THID_DMM::ListModels(std::vector<std::string>& list)
{
    list = {"Multimeter M-3890D USB",
            "VC920 (@USB via Voltcraft 121598)",
            "VC960 (@USB via Voltcraft 121598)",
            "VC820 (@USB via Voltcraft 121598)",
            "VC840 (@USB via Voltcraft 121598)",
            "VC940 (@USB via Voltcraft 121598)",
            "VC1008",
            "UNI-T UT803",
            "VC830 (@USB via Voltcraft 120317)",
            "VC850 (@USB via Voltcraft 120317)",
            "VC870 (@USB via Voltcraft 120317)",
            "UNI-T UT803-V2",
            "UNI-T UT61E"};
}

uint8_t THID_DMM::DecoderOfModel(const std::string& name) const
{
    // Row i of Models maps to kCodes[i]: "VC940", row 5, gives code 1; a name not in the list
    // gives 0, the M-3890D.
    static const uint8_t kCodes[] = {0, 1, 1, 2, 2, 1, 3, 4, 5, 6, 7, 8, 9};
    for (size_t i = 0; i < Models.size() && i < std::size(kCodes); ++i)
        if (Models[i] == name)
            return kCodes[i];
    return 0;
}

void THID_DMM::SetModelCode(uint8_t code)
{
    ModelCode = code;
    // The old meter's timer and reader stop before it is destroyed by the assignment below.
    if (meter_) {
        meter_->Timer.SetEnabled(false);
        meter_->StopReader();
    }
    meter_ = CreateMeter(code);
    meter_->Handle = Handle();
    // The new meter gets the current handle and the interface's writer, so it works without a new
    // SimStart set-up.
    meter_->Writer = &Writer;
    MeterPort().Meter = meter_.get();
    MeterPort().BuildChannelPins();
    BuildPinList();
}

void THID_DMM::CopyAddressToPorts()
{
    TIOInterface::CopyAddressToPorts();
    if (meter_)
        meter_->Handle = Handle();
}

void THID_DMM::writeToStream(TStream& s, TWriter& w)
{
    // The occurrence travels in BaseAddress through the base fields; the vendor and product ids
    // follow them, and readFromStream reads them back in that order.
    BaseAddress = Configured.Occurrence;
    TIOInterface::writeToStream(s, w);
    WriteRaw16(w, Configured.VendorId);
    WriteRaw16(w, Configured.ProductId);
}

void THID_DMM::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    Configured.VendorId = uint16_t(ReadRaw16(r));
    Configured.ProductId = uint16_t(ReadRaw16(r));
    Configured.Occurrence = uint16_t(BaseAddress);
    // A model name this program does not know keeps its name, with the
    // M-3890D's driver.
    const std::string name = Name;
    // SetModelCode works with the model name that was read; the assignment after it puts that name
    // back.
    SetModelCode(DecoderOfModel(name));
    Name = name;
}

const TSettingsTable& THID_DMM::Settings() const
{
    // The model choice is hidden while the circuit runs; the device choice lists DeviceCaptions.
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Choice,
          .Id = "Model",
          .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
          .Access = Field(&THID_DMM::ModelRow),
          .Bad = TBadValue::Keep,
          .Width = 250,
          .ChoiceList = [](TIOInterface& i) { return static_cast<THID_DMM&>(i).Models; },
          .Shown = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; }},
         {.Kind = TSettingKind::Choice,
          .Id = "Device",
          .Label = TDriverText::Word(HwTranslate, "Treiber", " [HID]"),
          .Access = Field(&THID_DMM::DeviceRow),
          .Bad = TBadValue::Keep,
          .Width = 250,
          .ChoiceList = [](TIOInterface& i) { return static_cast<THID_DMM&>(i).DeviceCaptions; }}},
        {}};
    return table;
}

void THID_DMM::getKonfigData()
{
    // The list is enumerated again only while no device is open.
    if (Handle() == kInvalidHandle)
        EnumDevices(DeviceList);
    DeviceCaptions.clear();
    for (const TDeviceInfo& d : DeviceList)
        DeviceCaptions.push_back(d.Caption);
    // A Name not found among the models selects row 0.
    ModelRow = 0;
    for (size_t i = 0; i < Models.size(); ++i)
        if (Models[i] == Name)
            ModelRow = int32_t(i);
    DeviceRow = FindDeviceIndex(Configured);
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog)) {
        d->setWindowTitle("DMM (USB)");
        d->SetPinButtonVisible(false);
    }
}

void THID_DMM::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // An out-of-range DeviceRow leaves the configured device unchanged.
    if (DeviceRow >= 0 && size_t(DeviceRow) < DeviceList.size()) {
        const TDeviceInfo& chosen = DeviceList[size_t(DeviceRow)];
        Configured.Assign(chosen);
        uint16_t occurrence = 0;
        for (int32_t i = 1; i <= DeviceRow; ++i)
            if (DeviceList[size_t(i)].VendorId == chosen.VendorId && DeviceList[size_t(i)].ProductId == chosen.ProductId)
                ++occurrence;
        // The occurrence tells apart identical devices and is saved through BaseAddress.
        Configured.Occurrence = occurrence;
        BaseAddress = occurrence;
    }
    // The model changes only while nothing runs, since SetModelCode replaces the meter and its
    // reader.
    if (!IsRunning && !IsRunOnly && !Running && ModelRow >= 0 && size_t(ModelRow) < Models.size()) {
        Name = Models[size_t(ModelRow)];
        SetModelCode(DecoderOfModel(Name));
    }
}

void THID_DMM::SimStart()
{
    THIDInterface::SimStart();
    CopyAddressToPorts();
    // The meter exists from construction on, so the dereference needs no test.
    THIDMultimeter& m = *meter_;
    m.ClearValues();
    m.Valid = false;
    if (m.Handle >= 0) {
        Sleep(100);
        // The set-up order: cable set-up, a first request, a flush of what came before, then the
        // reader.
        m.SetupBridge();
        m.Valid = false;
        Sleep(100);
        m.Request();
        Sleep(200);
        // Reports from before the set-up are dropped.
        HidBackend().Flush(m.Handle);
        m.StartReader();
    } else {
        qCInfo(lcHidMeter) << Name.c_str() << ": the configured HID device is not present";
    }
    // The timer runs even without a device, so the values stay cleared.
    m.Timer.SetEnabled(true);
}

void THID_DMM::SimStop()
{
    if (meter_) {
        meter_->Timer.SetEnabled(false);
        // The meter stops before the base class closes the device.
        meter_->StopReader();
    }
    THIDInterface::SimStop();
}

} // namespace vk
