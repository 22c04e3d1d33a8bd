/*
 * Drives two TCTEC USB boards through an FTDI chip. The Super-4 writes its four relay bits as one
 * inverted byte in bit-bang mode whenever they change. A TOP16 is one channel of a module in one
 * of five modes. Several TOP16s with the same device number share one handle, opened by the first
 * one and recorded in SharedHandles. Each TOP16 sends an ASCII request and collects its
 * fixed-length answer over later steps. PendingList allows one outstanding request per module, so
 * an answer belongs to the one TOP16 waiting on it.
 */
#include "hardware/usb/io_TCTEC.h"

#include "hardware/framework/HwServices.h"
#include "hardware/usb/FtdiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace vk {

// ---- Super-4 ----------------------------------------------------------------------

TSuper4Rel::TSuper4Rel()
{
    Name = "Super-4";
    DeviceDescription = "TCTEC USB RELAY";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 4, "Relays", "REL ", "REL", 0, 5, false, 1, MakePort<TSuper4Rel_Port>},
    };
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TSuper4Rel::SimStart()
{
    if (!CheckLibrary())
        return;
    TFTDIDevice::SimStart();
    // Resets the device only when the base start opened it.
    if (FTHandle != 0)
        Ok("FT_ResetDevice", FtdiBackend().ResetDevice(FTHandle));
    // The first write waits for the 1000 ms interval; later steps use 5 ms.
    Interval = 1000;
    firstWrite_ = true;
    IntervalElapsed(0);
}

void TSuper4Rel::MachEsJetzt()
{
    if (!Usable() || Ports.empty())
        return;
    if (!IntervalElapsed(Interval))
        return;
    Interval = 5;
    // The relay bits are low-active and the top four bits end up set: only REL1 on gives ~0x01 =
    // 0xFE.
    const uint8_t byte = uint8_t(~(Ports[0]->GetBits16() & 0x0F));
    if (byte == LastByte && !firstWrite_)
        return;
    // Bit-bang mode once per run, before the first write.
    if (firstWrite_ && !Ok("FT_SetBitMode", FtdiBackend().SetBitMode(FTHandle, 0xFF, kFtBitModeAsyncBitbang)))
        return;
    uint32_t written = 0;
    // LastByte and firstWrite_ change only after a successful write, so a failed write is tried
    // again at the next interval.
    if (!Ok("FT_Write", FtdiBackend().Write(FTHandle, &byte, 1, written)))
        return;
    LastByte = byte;
    firstWrite_ = false;
}

// ---- TOP16 ------------------------------------------------------------------------

namespace {

// The TOP16s waiting for their module's answer, in the order they asked.
std::vector<TTop16*>& PendingList()
{
    // One list shared by all TOP16s, cleared at each SimStart.
    static std::vector<TTop16*> list = [] {
        std::vector<TTop16*> v;
        v.reserve(256);
        return v;
    }();
    return list;
}

// The open modules by device number, and the TOP16 that opened each.
struct TSharedHandle {
    uint32_t Handle = 0;
    TTop16* Owner = nullptr;
};
// Keyed by BaseAddress. An entry lives from the owner's open until its SimStop or destruction.
std::map<int32_t, TSharedHandle>& SharedHandles()
{
    static std::map<int32_t, TSharedHandle> handles;
    return handles;
}

constexpr uint32_t kAnswerTimeoutMs = 150;

// Parses n hex digits of either case. A non-hex digit sets ok false and returns 0, and ok is never
// set true, so the caller starts it true. Example: "1A" gives 26.
int HexValue(const uint8_t* s, int n, bool& ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = char(s[i]);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else {
            ok = false;
            return 0;
        }
        v = v * 16 + d;
    }
    return v;
}

// No pin, or a zero, negative or NaN value, gives 0. Other values are rounded and capped at 255,
// so 3.6 gives 4 and 300 gives 255.
int32_t ByteOf(const TPin* p)
{
    if (!p)
        return 0;
    const Extended v = p->GetValue();
    if (!(v > 0))
        return 0;
    return int32_t(std::min<Extended>(std::round(v), 255));
}

} // namespace

TTop16::TTop16()
{
    Name = "Top16";
    DeviceDescription = "TCTEC TOP16DIO";
    Ports.push_back(std::make_unique<TTop16_Port>());
    BaseAddress = 0;
    BuildPins(DigitalIn);
    CopyAddressToPorts();
}

TTop16::~TTop16()
{
    // Leaves the pending list so no other TOP16 finds a dangling pointer there.
    LeavePending();
    auto& shared = SharedHandles();
    auto it = shared.find(BaseAddress);
    // Removes the shared entry only if this TOP16 owns it.
    if (it != shared.end() && it->second.Owner == this)
        shared.erase(it);
    // Only the owner closes the module (the base closes FTHandle).
    if (!ownsHandle_)
        FTHandle = 0;
}

void TTop16::BuildPins(int32_t mode)
{
    struct TPinDef {
        const char* Long;
        const char* Short;
        bool Output;
    };
    struct TModeDef {
        const char* Port;
        TPinDef Pins[2];
        int Count;
    };
    // Indexed by Mode, so the rows follow the order DigitalIn to CounterIn, which the Choice
    // setting also uses.
    static const TModeDef defs[] = {
        {"Digital IN", {{"DIN", "DI", false}, {}}, 1},
        {"Digital OUT", {{"DOUT", "DO", true}, {}}, 1},
        {"Analog IN", {{"AIN", "AI", false}, {"Gain Select", "GS", true}}, 2},
        {"PWM OUT", {{"PWM", "PW", true}, {}}, 1},
        {"COUNTER IN", {{"COUNT", "C", false}, {"RESET", "|RST", true}}, 2},
    };
    // Clamping keeps defs[Mode] in range; Channel is forced into 1..8.
    Mode = std::clamp<int32_t>(mode, DigitalIn, CounterIn);
    Channel = std::clamp<int32_t>(Channel, 1, 8);
    const TModeDef& d = defs[Mode];
    TIOPort& port = *Ports[0];
    port.FreePins();
    port.Name = d.Port;
    const std::string n = std::to_string(Channel);
    // Channel is appended to both names: channel 3 in analog mode gives AIN3/AI3 and Gain
    // Select3/GS3.
    for (int i = 0; i < d.Count; ++i) {
        TPin* p = port.AddPin(d.Pins[i].Long + n, d.Pins[i].Short + n, 0, 5, false);
        p->IsOutput = d.Pins[i].Output ? 1 : 0;
    }
    // The port counts as an input unless its first pin is an output.
    port.IsInputPort = !d.Pins[0].Output;
    BuildPinList();
}

const TSettingsTable& TTop16::Settings() const
{
    static const TSettingsTable table = TFTDIDevice::Settings().With(
        {
            {.Kind = TSettingKind::Choice,
             .Id = "Mode",
             .Label = TDriverText::Word(HwTranslate, "Funktion"),
             .Access = Field(&TTop16::Mode),
             .Min = 0,
             .Max = 4,
             .Width = 220,
             .Choices = {"Digital Input", "Digital Output", "Analog Input", "PWM Output", "Counter Input"}},
            {.Kind = TSettingKind::Integer,
             .Id = "Channel",
             .Label = TDriverText::Word(HwTranslate, "Kanal"),
             .Access = Field(&TTop16::Channel),
             .Min = 1,
             .Max = 8,
             .Default = 1,
             .Editor = TSettingEditor::Spin,
             .Width = 60},
        },
        {{"Channel"}, {"Mode"}});
    return table;
}

void TTop16::ApplyConfig()
{
    TFTDIDevice::ApplyConfig();
    // The settings may have changed the mode or channel, so the pins are rebuilt.
    BuildPins(Mode);
}

void TTop16::readFromStream(TStream& s, TReader& r)
{
    TFTDIDevice::readFromStream(s, r);
    BuildPins(Mode);
    CopyAddressToPorts();
}

void TTop16::SimStart()
{
    // Drops entries left over from an earlier run.
    PendingList().clear();
    pending_ = false;
    if (!CheckLibrary())
        return;
    auto& shared = SharedHandles();
    auto it = shared.find(BaseAddress);
    // Sharing needs a device number above 0 and an entry owned by another TOP16.
    if (BaseAddress > 0 && it != shared.end() && it->second.Owner != this) {
        // The module is open already through another TOP16 of this run.
        Fault.Reset();
        FTHandle = it->second.Handle;
        ownsHandle_ = false;
        CopyAddressToPorts();
        TIOInterface::SimStart();
    } else {
        ownsHandle_ = false;
        TFTDIDevice::SimStart();
        if (FTHandle != 0) {
            ownsHandle_ = true;
            shared[BaseAddress] = {FTHandle, this};
            TFtdiBackend& b = FtdiBackend();
            // Each setup call runs only if the one before it succeeded.
            Ok("FT_ResetDevice", b.ResetDevice(FTHandle)) && Ok("FT_SetFlowControl", b.SetFlowControl(FTHandle, kFtFlowNone, 0, 0)) &&
                Ok("FT_SetDataCharacteristics",
                   b.SetDataCharacteristics(FTHandle, kFtBits8, kFtStopBits1, kFtParityNone)) &&
                Ok("FT_SetTimeouts", b.SetTimeouts(FTHandle, 150, 150)) &&
                Ok("FT_SetBaudRate", b.SetBaudRate(FTHandle, 115200)) &&
                Ok("FT_Purge", b.Purge(FTHandle, kFtPurgeRx | kFtPurgeTx));
        }
    }
    // -1 matches no real value, so the first digital or PWM value of a run is always sent.
    lastDout_ = lastPwm_ = pwmSent_ = -1;
    answerLen_ = 0;
    // Starts from the RESET pin's level, so a pin that is already low at the start does not count
    // as an edge.
    if (Mode == CounterIn && Ports[0]->Pins.size() > 1)
        resetHigh_ = Ports[0]->Pins[1]->IsHigh();
    // The first request goes out after 200 ms, later ones every 10 ms.
    Interval = 200;
    IntervalElapsed(0);
}

void TTop16::SimStop()
{
    LeavePending();
    TIOInterface::SimStop();
    // A borrowed handle is only forgotten here, never closed.
    if (ownsHandle_) {
        // The owner closes the module once, and the next run opens it afresh.
        auto& shared = SharedHandles();
        auto it = shared.find(BaseAddress);
        if (it != shared.end() && it->second.Owner == this)
            shared.erase(it);
        if (FTHandle != 0)
            FtdiBackend().Close(FTHandle);
    }
    ownsHandle_ = false;
    FTHandle = 0;
}

void TTop16::MachEsJetzt()
{
    if (!Usable() || Ports.empty())
        return;
    TIOPort& port = *Ports[0];
    // Checked before the interval gate, so a short RESET pulse between requests is still caught.
    if (Mode == CounterIn) {
        // The counter is cleared on the falling edge of RESET, seen in every step.
        if (TPin* rst = port.Pin(1)) {
            const bool high = rst->IsHigh();
            if (high != resetHigh_) {
                resetHigh_ = high;
                if (!high)
                    CounterReset = true;
            }
        }
    }
    if (!IntervalElapsed(Interval))
        return;
    Interval = 10;
    // This board's own request counts too. Only the TOP16 that is waiting reads; the others on the
    // module wait their turn.
    if (SameModulePending()) {
        if (pending_)
            ReadAnswer();
        return;
    }
    SendRequest();
}

bool TTop16::SameModulePending() const
{
    for (const TTop16* t : PendingList())
        if (t->BaseAddress == BaseAddress)
            return true;
    return false;
}

void TTop16::LeavePending()
{
    auto& list = PendingList();
    // Removes every entry of this board.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    pending_ = false;
}

void TTop16::SendRequest()
{
    TIOPort& port = *Ports[0];
    char cmd[16] = {};
    int n = 0;
    switch (Mode) {
    case DigitalIn:
        n = std::snprintf(cmd, sizeof cmd, "#0000\r");
        break;
    case DigitalOut: {
        const int32_t high = port.Pin(0) && port.Pin(0)->IsHigh() ? 1 : 0;
        if (high == lastDout_)
            return;
        const unsigned mask = 1u << (Channel - 1);
        // Sent only when the level changes: channel 3 high gives #0404 and low gives #0004, each
        // followed by a carriage return.
        n = std::snprintf(cmd, sizeof cmd, "#%02X%02X\r", high ? mask : 0u, mask);
        // Recorded before the write; a timeout clears it so the level is sent again.
        lastDout_ = high;
        break;
    }
    case AnalogIn: {
        // The gain pin's value, capped at 6, picks a letter from 'Z' down to 'T': channel 3 at
        // gain 0 sends #Z3.
        const int32_t gain = std::min(ByteOf(port.Pin(1)), 6);
        n = std::snprintf(cmd, sizeof cmd, "#%c%d\r", char('Z' - gain), int(Channel));
        break;
    }
    case PwmOut: {
        const int32_t v = ByteOf(port.Pin(0));
        // Compared with the last acknowledged value, so an unanswered value is requested again.
        if (v == lastPwm_)
            return;
        n = std::snprintf(cmd, sizeof cmd, "#P%d%02X\r", int(Channel), unsigned(v));
        // Held until Answered acknowledges it.
        pwmSent_ = v;
        break;
    }
    case CounterIn:
        n = std::snprintf(cmd, sizeof cmd, "#I%d\r", int(Channel));
        break;
    default:
        return;
    }
    // What is still waiting is a late answer to a request given up (maybe
    // another channel's): read now, it would be taken for this one's and
    // shift every answer after it.
    if (!Ok("FT_Purge", FtdiBackend().Purge(FTHandle, kFtPurgeRx)))
        return;
    uint32_t written = 0;
    if (!Ok("FT_Write", FtdiBackend().Write(FTHandle, reinterpret_cast<const uint8_t*>(cmd), uint32_t(n), written)))
        return;
    // If nothing was written, no request is pending and the next interval tries again.
    if (written == 0)
        return;
    answerLen_ = 0;
    requestStamp_ = PerformanceCounter();
    pending_ = true;
    // Queued behind any other board's entry; from now on SameModulePending blocks this module.
    PendingList().push_back(this);
}

void TTop16::ReadAnswer()
{
    // PWM answers are 4 bytes long, all others 6.
    const uint32_t expected = Mode == PwmOut ? 4 : 6;
    uint32_t got = 0;
    // Reads only what is still missing; a partial answer is kept for later steps.
    if (!Ok("FT_Read", FtdiBackend().Read(FTHandle, answer_ + answerLen_, expected - answerLen_, got))) {
        // A read error gives the request up.
        LeavePending();
        return;
    }
    answerLen_ += got;
    if (answerLen_ >= expected) {
        Answered();
        LeavePending();
        return;
    }
    const int64_t freq = PerformanceFrequency();
    // The timeout counts from the request's stamp.
    if (freq > 0 && double(PerformanceCounter() - requestStamp_) * 1000.0 / double(freq) > kAnswerTimeoutMs) {
        // No (complete) answer: the pins keep their values; a PWM value not
        // acknowledged goes out again at the next turn.
        if (Mode == DigitalOut)
            lastDout_ = -1;
        LeavePending();
    }
}

void TTop16::Answered()
{
    TIOPort& port = *Ports[0];
    bool ok = true;
    switch (Mode) {
    case DigitalIn:
    case DigitalOut: {
        // Byte 0 is skipped, and the bit for Channel is taken from the next two hex digits.
        // Example: "05" on channel 3 is bit 2, so the pin reads high.
        const int v = HexValue(answer_ + 1, 2, ok);
        if (ok && port.Pin(0))
            port.Pin(0)->SetBool((v >> (Channel - 1)) & 1);
        break;
    }
    case AnalogIn: {
        // The raw four-digit value is shown unscaled.
        const int v = HexValue(answer_ + 1, 4, ok);
        if (ok && port.Pin(0))
            port.Pin(0)->SetValue(v);
        break;
    }
    case PwmOut:
        // The acknowledged value becomes the one SendRequest compares against.
        lastPwm_ = pwmSent_;
        break;
    case CounterIn: {
        const int v = HexValue(answer_ + 1, 4, ok);
        if (!ok)
            break;
        // Each answer's count is added to the total. A pending reset then clears the total, this
        // answer's count included.
        CounterTotal += uint32_t(v);
        if (CounterReset) {
            CounterTotal = 0;
            CounterReset = false;
        }
        if (port.Pin(0))
            port.Pin(0)->SetValue(Extended(CounterTotal));
        break;
    }
    default:
        break;
    }
    // A non-hex answer is reported with its raw text, and the pins keep their values.
    if (!ok)
        Fault.BadFrame(Name, std::string(reinterpret_cast<const char*>(answer_), answerLen_));
}

} // namespace vk
