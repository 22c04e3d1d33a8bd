/*
 * Polls a serial I/O module. The analog port sends a request and gathers a 17-byte answer over
 * several steps, then sets its pins. The digital port sends a 5-byte output command when its
 * pattern changed and gathers a 6-byte answer. The interface step lets only one command be
 * outstanding at a time. A lost answer or a write exception makes it close the port; a later step
 * reopens it and restarts every port. HB627 removes the digital port, and HB628 sends a watchdog
 * command at start whose answer the digital port gathers.
 */
#include "hardware/serial/io_HTRONIC_Bluetooth.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcHTronic, "velmarok.driver.htronic")

namespace {

// Two bytes per channel for eight channels fill offsets 0..15, which ChannelRaw reads; the
// seventeenth byte is gathered but not read.
constexpr size_t kAnalogAnswer = 17;
// Only the count of the digital answer matters; its content is never looked at.
constexpr size_t kDigitalAnswer = 6;

// Elapsed times are taken as unsigned differences of this tick count, so a wrap of the counter
// still gives the right interval.
uint32_t Now() { return GetClock().TickCountMs(); }

// Reads what is waiting, up to the answer's size; false when nothing came.
bool Collect(TCate& c, std::string& buffer, size_t size)
{
    // Reads no more than the answer still lacks: with size 17, 10 bytes buffered and 12 waiting,
    // it reads 7. The buffer never grows past size, so the subtraction cannot go negative, and 17
    // bytes on the stack cover both answer sizes.
    const int waiting = std::min(c.InQueCount(), int(size - buffer.size()));
    if (waiting <= 0)
        return false;
    char bytes[kAnalogAnswer];
    const int n = c.Read(bytes, waiting);
    // A negative result from Read appends nothing and counts as nothing read.
    buffer.append(bytes, size_t(std::max(n, 0)));
    return n > 0;
}

bool Open(TSerialPort& p) { return p.Comm && p.Comm->IsOpen(); }

// A short write becomes an ECommError, which the interface step catches and answers with a reopen.
void Send(TCate& c, const std::string& bytes)
{
    if (c.Write(bytes.data(), int(bytes.size())) != int(bytes.size()))
        throw ECommError("Write error", 0);
}

} // namespace

// ---- analog inputs ----

void THTronic_BT_ModulAInPort::SimStart()
{
    // A new run has no request outstanding. PurgeIn drops bytes left from before, so they are not
    // taken as the start of a new answer.
    RequestPending = false;
    Lost = false;
    RequestTime = Now();
    Buffer.clear();
    TSerialPort::SimStart();
    if (Open(*this))
        Comm->PurgeIn();
}

// Runs in two phases: one step sends the request, and the later steps gather bytes until the
// 17-byte answer is complete.
void THTronic_BT_ModulAInPort::MachEsJetzt()
{
    // Without an open port nothing is asked, so nothing can be lost: the
    // start said once that the port did not open.
    if (!Running || !Open(*this))
        return;
    const uint32_t now = Now();
    if (!RequestPending) {
        RequestPending = true;
        RequestTime = now;
        Buffer.clear();
        Send(*Comm, Request);
        return;
    }
    // Only the flag is set here; the interface reads it at its next step and reopens the port,
    // while gathering goes on meanwhile.
    if (now - RequestTime > AnswerMs)
        Lost = true;
    // An incomplete answer stays in Buffer for the next step.
    if (!Collect(*Comm, Buffer, kAnalogAnswer) || Buffer.size() < kAnalogAnswer)
        return;
    // At most eight pins are set, fewer if the port has fewer pins.
    for (int i = 0; i < 8 && i < PinCount(); ++i)
        Pins[size_t(i)]->SetRaw(THTronic_BT_Modul::ChannelRaw(Buffer, i, HighMask));
    Buffer.clear();
    RequestPending = false;
}

// ---- digital outputs ----

void THTronic_BT_ModulDOutPort::SimStart()
{
    // SendDue forces the first command of a run even when the pattern equals LastSent, for example
    // all outputs low with LastSent still 0.
    SendDue = true;
    Lost = false;
    AnswerPending = false;
    CommandTime = Now();
    Buffer.clear();
    TSerialPort::SimStart();
    if (Open(*this))
        Comm->PurgeIn();
}

void THTronic_BT_ModulDOutPort::MachEsJetzt()
{
    if (!Running || !Open(*this))
        return;
    const uint32_t now = Now();
    if (!AnswerPending) {
        // Only the low byte of the port's 16-bit state goes to the module.
        const uint8_t pattern = uint8_t(GetBits16() & 0xFF);
        // An unchanged pattern sends nothing and keeps the port idle.
        if (pattern == LastSent && !SendDue)
            return;
        AnswerPending = true;
        CommandTime = now;
        LastSent = pattern;
        SendDue = false;
        Buffer.clear();
        Send(*Comm, THTronic_BT_Modul::OutputCommand(pattern));
        return;
    }
    // This timeout uses the fixed constant, not the analog port's AnswerMs.
    if (now - CommandTime > kHTronicAnswerMs)
        Lost = true;
    if (Collect(*Comm, Buffer, kDigitalAnswer) && Buffer.size() >= kDigitalAnswer) {
        Buffer.clear();
        AnswerPending = false;
    }
}

// ---- the interface ----

THTronic_BT_Modul::THTronic_BT_Modul()
{
    Name = "H-TRONIC Bluetooth";
    HelpContext = 35000;
    // AddPorts creates the ports in table order, so the casts below depend on analog being first
    // and digital second.
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 8, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
         {"Kanal ", "Channel ", "Canal "}, "AIN", 0, 4.095L, false, 0, MakePort<THTronic_BT_ModulAInPort>},
        {TPortKind::DigitalOut, 8, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         TDriverText::Word(HwTranslate, "Kanal", " "), "DO", 0, 5, false, 0, MakePort<THTronic_BT_ModulDOutPort>},
    };
    AddPorts(*this, ports);
    analog_ = static_cast<THTronic_BT_ModulAInPort*>(Ports[0].get());
    digital_ = static_cast<THTronic_BT_ModulDOutPort*>(Ports[1].get());
    // Scales the analog pins for raw values up to 4095, the 12-bit range that ChannelRaw yields
    // with the default mask.
    ScalePins(*analog_, 4095, 0, 4.095L);
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

std::string THTronic_BT_Modul::OutputCommand(uint8_t pattern)
{
    // Five bytes: "c19", the pattern, and its complement. For pattern 0x05 the last two bytes are
    // 0x05 and 0xFA.
    return std::string{'c', '1', '9', char(pattern), char(uint8_t(~pattern))};
}

uint16_t THTronic_BT_Modul::ChannelRaw(const std::string& answer, int i, uint8_t highMask)
{
    // The answer must hold at least 2*i+2 bytes. For hi 0x1A, lo 0x3C and mask 0x0F the result is
    // 0x0A*256+0x3C = 2620.
    const auto hi = uint8_t(answer[size_t(2 * i)]);
    const auto lo = uint8_t(answer[size_t(2 * i + 1)]);
    return uint16_t((hi & highMask) * 256 + lo);
}

void THTronic_BT_Modul::SetComDefaults()
{
    // The base defaults go first, and the module's baud rate and stop bits then override them.
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
    GetComm()->SetReadTimeout(3000);
    GetComm()->SetWriteTimeout(3000);
}

void THTronic_BT_Modul::SimStart()
{
    reopenDue_ = false;
    TSerialInterface::SimStart();
}

// Exceptions while closing are ignored, because the port is opened again in any case.
void THTronic_BT_Modul::Reopen()
{
    qCInfo(lcHTronic) << Name.c_str() << "reopens COM" << ComNumber();
    try {
        GetComm()->SetPort(0);
    } catch (const std::exception&) {
    }
    // Opened again 100 ms later, in a step: the step never waits.
    reopenDue_ = true;
    reopenFrom_ = Now();
}

void THTronic_BT_Modul::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    TCate* c = GetComm();
    if (reopenDue_) {
        // Until the pause has passed, each step returns without touching the port.
        if (Now() - reopenFrom_ < kHTronicReopenMs)
            return;
        reopenDue_ = false;
        // A failed reopen is only logged. The ports restart anyway, and the not-open branch below
        // tries again later.
        try {
            c->SetPort(uint8_t(ComNumber()));
        } catch (const std::exception& e) {
            qCWarning(lcHTronic) << Name.c_str() << "cannot reopen COM" << ComNumber() << e.what();
        }
        // Restarting clears each port's pending flags, its Lost flag and its buffer, and purges
        // the input.
        for (auto& p : Ports)
            p->SimStart();
        return;
    }
    if (!c->IsOpen()) {
        // A port that did not open (said once at the start) or went away is
        // tried again every 5 s, quietly.
        if (ComNumber() != 0 && Now() - analog_->RequestTime > kHTronicAnswerMs)
            Reopen();
        return;
    }
    // digital_ is null for HB627.
    if (analog_->Lost || (digital_ && digital_->Lost)) {
        Reopen();
        return;
    }
    try {
        // The digital port steps only while no analog request is out, and the analog port only
        // while no digital answer is awaited. When the digital port sends in this step, the analog
        // port is skipped.
        if (!analog_->RequestPending && digital_)
            digital_->MachEsJetzt();
        if (!digital_ || !digital_->AnswerPending)
            analog_->MachEsJetzt();
    } catch (const std::exception& e) {
        qCWarning(lcHTronic) << Name.c_str() << e.what();
        Reopen();
    }
}

const TSettingsTable& THTronic_BT_Modul::Settings() const
{
    // Built once on the first call and shared by every instance.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

// ---- HB627: analog inputs only ----

THTronic_HB627::THTronic_HB627()
{
    Name = "H-TRONIC HB627";
    // The digital port was added last, so pop_back removes it. Nulling digital_ makes the
    // interface step skip it, and the pin list is rebuilt with inputs only.
    Ports.pop_back();
    digital_ = nullptr;
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

// ---- HB628: with the module's watchdog ----

THTronic_HB628::THTronic_HB628()
{
    Name = "H-TRONIC HB628";
}

void THTronic_HB628::SimStart()
{
    // If the port is open after the base start, the watchdog command is sent. A full write marks
    // the digital port as awaiting an answer, so the analog port waits until those 6 bytes have
    // arrived or the answer counts as lost. A short write leaves the digital port idle and throws
    // nothing.
    THTronic_BT_Modul::SimStart();
    TCate* c = GetComm();
    if (!c->IsOpen())
        return;
    // The answer comes through the digital port before the first poll.
    const std::string command = Watchdog ? "c101" : "c100";
    if (c->Write(command.data(), int(command.size())) == int(command.size())) {
        digital_->AnswerPending = true;
        digital_->CommandTime = GetClock().TickCountMs();
    }
}

const TSettingsTable& THTronic_HB628::Settings() const
{
    // Extends the base table with a Watchdog flag bound to the field.
    static const TSettingsTable table = THTronic_BT_Modul::Settings().With(
        {{.Kind = TSettingKind::Flag, .Id = "Watchdog", .Label = "Watchdog [3s]", .Access = Field(&THTronic_HB628::Watchdog)}},
        {{"Watchdog"}});
    return table;
}

} // namespace vk
