/*
 * Drives four serial bus modules from MachEsJetzt, each call doing a little work on the program
 * clock and returning. The AD210 cycles through three commands: it sends the PWM byte, then asks
 * for each analog input in turn and waits a bounded time for a two-byte reply. The two relay
 * modules share TRelayByteModule, which sends the low relay byte through the subclass's Frame. The
 * RD30 goes from a pause to reading a four-byte mask of all inputs, then applies single change
 * bytes. Each class also sets its line defaults and its settings table.
 */
#include "hardware/serial/ModulBus.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcModulBus, "velmarok.driver.modulbus")

namespace {

// Milliseconds from the program clock, so the pauses and timeouts here move with it.
uint32_t Now() { return GetClock().TickCountMs(); }

bool Write(TCate& c, const std::string& bytes)
{
    // Only a complete write counts; a short or failed write returns false.
    return c.Write(bytes.data(), int(bytes.size())) == int(bytes.size());
}

TSettingRow Caption(const char* german)
{
    // The German text serves as the row id and is translated for the label.
    return {.Kind = TSettingKind::Caption, .Id = german, .Label = TDriverText::Word(HwTranslate, german)};
}

TSettingRow DeviceRow(TSettingAccess access)
{
    return {.Kind = TSettingKind::Integer, .Id = "Device", .Label = TDriverText::Word(HwTranslate, "Gerät"),
            .Access = std::move(access), .Min = 1, .Max = 255, .Default = 1, .Width = 120};
}

} // namespace

// ---- AD210 ----

TAD210::TAD210()
{
    Name = "AD210";
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 2, "ADC", "ADC ", "A", 0, 30.69L, false, 1, MakePort<TAD210AInPort>},
    };
    AddPorts(*this, ports);
    // Raw readings 0..1023 map to 0..30.69, which matches the 0.03 per count used when a reply is
    // decoded.
    ScalePins(*Ports[0], 1023, 0, 30.69L);
    auto pwm = std::make_unique<TAD210DigitalPort>();
    pwm->Name = "DOUT";
    pwm->AddPin("PWM [0..255]", "D1", 0, 255, false);
    pwm->SetInputPort(false);
    Ports.push_back(std::move(pwm));
    BuildPinList();
    OutputPinCount = 1;
    CopyAddressToPorts();
}

void TAD210::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__38400, TStopBits::_1);
}

uint8_t TAD210::PwmByte(Extended v)
{
    // The negated test also catches NaN, which compares false. Examples: -3 → 0, 300 → 255, and
    // 2.5 → 2 under the default round-half-to-even mode.
    if (!(v > 0))
        return 0; // below 0 or not a number
    return uint8_t(std::nearbyint(double(std::min(v, Extended(255)))));
}

void TAD210::SimStart()
{
    // The cycle restarts at the PWM command with no reply pending. Settling is timed from
    // started_.
    Reply.clear();
    AwaitingReply = false;
    Command = '@';
    settled_ = false;
    started_ = Now();
    LastSend = started_;
    TSerialInterface::SimStart();
}

void TAD210::MachEsJetzt()
{
    TCate* c = GetComm();
    if (!Running || !c->IsOpen())
        return;
    const uint32_t now = Now();
    if (!settled_) {
        // The module needs a moment after the port opens; what it said
        // meanwhile is not an answer.
        if (now - started_ < kSettleMs)
            return;
        // Anything the module sent while settling is dropped before the first command.
        c->PurgeIn();
        c->PurgeOut();
        settled_ = true;
        // Backdating LastSend makes the first command due at once.
        LastSend = now - uint32_t(RequestDelay);
    }
    if (!AwaitingReply) {
        // A negative RequestDelay counts as 0.
        if (now - LastSend < uint32_t(std::max(RequestDelay, 0)))
            return;
        LastSend = now;
        if (Command == '@') {
            // The '@' frame carries the PWM byte and gets no reply, so the cycle moves on to ':'
            // as soon as it is written. A failed write retries '@' after the delay.
            const std::string frame{'@', char(PwmByte(Ports[1]->Pins[0]->GetValue()))};
            if (Write(*c, frame))
                Command = ':';
            return;
        }
        if (Write(*c, std::string(1, Command))) {
            AwaitingReply = true;
            Reply.clear();
        }
        return;
    }
    uint8_t b;
    // At most one byte is taken per step.
    if (c->InQueCount() > 0 && c->Read(&b, 1) == 1)
        Reply.push_back(char(b));
    if (Reply.size() >= 2) {
        // Big-endian: bytes 0x03, 0xFF give 1023, which is stored as 30.69.
        const int v = uint8_t(Reply[0]) * 256 + uint8_t(Reply[1]);
        // ':' answers for the first input and ';' for the second.
        Ports[0]->Pins[Command == ':' ? 0 : 1]->SetValue(Extended(v) * 0.03L);
    } else if (now - LastSend < kReplyTimeoutMs) {
        return;
    } else {
        // No reply: the cycle goes on, so the PWM output keeps following.
        qCWarning(lcModulBus) << "AD210: no reply to" << Command;
    }
    Reply.clear();
    AwaitingReply = false;
    // The order is '@', ':', ';', then '@' again, whether or not the reply came.
    Command = Command == ':' ? ';' : '@';
}

const TSettingsTable& TAD210::Settings() const
{
    // Built once on first call and shared by every TAD210.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With(
        {Caption("Optionen"),
         {.Kind = TSettingKind::Integer,
          .Id = "RequestDelay",
          .Label = TDriverText::Word(HwTranslate, "Request Delay [ms] "),
          .Access = Field(&TAD210::RequestDelay),
          .Min = 0,
          .Max = 5300,
          .Width = 120}},
        {{"COM", TStreamForm::Byte}, {"RequestDelay"}});
    return table;
}

// ---- relay bytes ----

void TRelayByteModule::SimStart()
{
    sendDue_ = true;
    TSerialInterface::SimStart();
}

void TRelayByteModule::MachEsJetzt()
{
    TCate* c = GetComm();
    if (!Running || !c->IsOpen() || Ports.empty())
        return;
    // Only the low eight bits of the port are relays.
    const auto relays = uint8_t(Ports[0]->GetBits16() & 0xFF);
    // sendDue_, set by SimStart, forces one frame at the start of a run even when the byte is
    // unchanged.
    if (relays == LastByte && !sendDue_)
        return;
    if (!Write(*c, Frame(relays))) {
        // Sent again in the next step.
        qCWarning(lcModulBus) << Name.c_str() << "relay frame not sent";
        return;
    }
    // LastByte changes only after a full write, so a failed frame is retried.
    LastByte = relays;
    sendDue_ = false;
}

TWR64::TWR64()
{
    Name = "WR64";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, "DOUT", "D", "D", 0, 5, false, 0, MakePort<TWR64DigitalPort>},
    };
    AddPorts(*this, ports);
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

void TWR64::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
}

void TWR64::SimStart()
{
    TRelayByteModule::SimStart();
    if (TCate* c = GetComm(); c->IsOpen()) {
        c->PurgeIn();
        c->PurgeOut();
    }
}

std::string TWR64::Frame(uint8_t relays) const
{
    // Three bytes: device, group, relays. Device and group are cut to a byte.
    return {char(uint8_t(Device)), char(uint8_t(Group)), char(relays)};
}

const TSettingsTable& TWR64::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With(
        {Caption("Adresse"), DeviceRow(Field(&TWR64::Device)),
         {.Kind = TSettingKind::Integer, .Id = "Group", .Label = TDriverText::Word(HwTranslate, "Gruppe"),
          .Access = Field(&TWR64::Group), .Min = 1, .Max = 8, .Default = 1, .Width = 120}},
        {{"COM", TStreamForm::Byte}, {"Device"}, {"Group"}});
    return table;
}

TRelInt::TRelInt()
{
    Name = "RelInt";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, "REL", "REL", "REL", 0, 5, false, 1, MakePort<TRelIntDigitalPort>},
    };
    AddPorts(*this, ports);
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

void TRelInt::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_2);
}

std::string TRelInt::Frame(uint8_t relays) const
{
    // Five bytes, with the device in the second and the relay byte in the fourth.
    return {char(0x1B), char(uint8_t(Device)), char(0x40), char(relays), char(0)};
}

const TSettingsTable& TRelInt::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With(
        {Caption("Adresse"), DeviceRow(Field(&TRelInt::Device))}, {{"COM", TStreamForm::Byte}, {"Device"}});
    return table;
}

// ---- RD30 ----

TRD30::TRD30()
{
    Name = "RD30";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalIn, 30, "DIN", "D", "D", 0, 5, false, 1, MakePort<TRD30DigitalPort>},
    };
    AddPorts(*this, ports);
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

void TRD30::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
}

void TRD30::SimStart()
{
    TSerialInterface::SimStart();
    // A new run always starts with the pause and the mask request.
    phase_ = Phase::Pause;
    phaseStart_ = Now();
    if (TCate* c = GetComm(); c->IsOpen()) {
        c->PurgeIn();
        c->PurgeOut();
    }
}

void TRD30::Apply(uint8_t change)
{
    // Bits 0..4 give the input number; 0 and 31 are ignored. Bit 7 takes precedence over bit 6:
    // 0x85 switches input 5 on, 0x45 switches it off, and 0xC5 switches it on.
    const int n = change & 0x1F;
    if (n < 1 || n > 30)
        return;
    TPin& pin = *Ports[0]->Pins[size_t(n - 1)];
    if (change & 0x80)
        pin.SetValue(5.0L);
    else if (change & 0x40)
        pin.SetValue(0.0L);
}

void TRD30::MachEsJetzt()
{
    TCate* c = GetComm();
    if (!Running || !c->IsOpen())
        return;
    const uint32_t now = Now();
    switch (phase_) {
    case Phase::Pause:
        if (now - phaseStart_ < kPauseMs)
            return;
        // Each of the four groups is asked with a byte of its own.
        for (char ask : {'\x20', '\x21', '\x22', '\x23'})
            Write(*c, std::string(1, ask));
        phase_ = Phase::AwaitMask;
        phaseStart_ = now;
        return;
    case Phase::AwaitMask: {
        if (c->InQueCount() >= 4) {
            uint8_t b[4];
            if (c->Read(b, 4) == 4) {
                // Little-endian. Only six bits of the fourth byte are used, which makes 30 inputs:
                // bit i sets input i+1.
                const uint32_t mask = b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3] & 0x3F) << 24;
                for (int i = 0; i < 30; ++i)
                    Ports[0]->Pins[size_t(i)]->SetBool(mask & (1u << i));
            }
        } else if (now - phaseStart_ < kMaskWaitMs) {
            return;
        } else {
            // No mask: the inputs keep their values; a part of one is no change.
            qCWarning(lcModulBus) << "RD30: no answer to the start-up request";
            c->PurgeIn();
        }
        // Change bytes are taken after the mask, after a failed read, or after the timeout.
        phase_ = Phase::Changes;
        return;
    }
    case Phase::Changes: {
        // Every byte handed to the callback is treated as a change byte.
        TakeLineBytes(*c, kLineBytesPerStep, [this](uint8_t b) {
            Apply(b);
            return false;
        });
        return;
    }
    }
}

const TSettingsTable& TRD30::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

} // namespace vk
