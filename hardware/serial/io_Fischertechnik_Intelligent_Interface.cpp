/*
 * Runs the fischertechnik interface from the interface's own MachEsJetzt. At most once per
 * kFtPollMs, it first takes the waiting answers and decodes the newest one into the input ports
 * and the analog port. Then, when nothing is waiting to be sent, it lets the motor port send the
 * next command. Because the analog value goes to the channel asked for by the command last sent,
 * the answer has to be taken before the next command toggles it. The extension variant reorders
 * the ports, sends both motor bytes and decodes a four-byte frame through the same virtual calls.
 */
#include "hardware/serial/io_Fischertechnik_Intelligent_Interface.h"

#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/framework/HwServices.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace vk {

Q_LOGGING_CATEGORY(lcFtIntelligent, "velmarok.driver.ft-intelligent")

namespace {

// A Comm with port number 0 counts as no line.
bool HasLine(const TSerialPort& p) { return p.Comm && p.Comm->Port() != 0; }

void AddMotorPins(TIOPort& port, int first, bool extension)
{
    // The extension's French names are as the project files hold them.
    const std::string stem = UiLanguage() == 2 && extension ? "Moteur " : "Motor ";
    // Each motor gets its left pin and then its right pin, so motor n's pins sit at bit 2(n-first)
    // and the bit after it in MotorBits.
    for (int n = first; n < first + 4; ++n) {
        const std::string k = std::to_string(n);
        port.AddPin(stem + k + ByLanguage(" links", " left", extension ? " left" : " gauche"), "M" + k + "L", 0, 5,
                    false);
        port.AddPin(stem + k + ByLanguage(" rechts", " right", extension ? " right" : " droite"), "M" + k + "R", 0,
                    5, false);
    }
}

} // namespace

// ---- ports ------------------------------------------------------------------------

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort(int firstMotor)
{
    // Only the main port names itself and adds motors 1..4 here; the extension's constructor adds
    // motors 5..8.
    if (firstMotor == 1) {
        Name = ByLanguage("Motorausgänge", "Motor outputs", "Sorties moteurs");
        AddMotorPins(*this, 1, false);
    }
    SetInputPort(false);
}

uint8_t TFT_IntelligentDOutPort::MotorBits()
{
    uint8_t b = 0;
    // Each pin above 2.5 sets its bit: with pins 0 and 3 high the byte is 0x09.
    for (size_t i = 0; i < Pins.size() && i < 8; ++i)
        if (Pins[i]->GetValue() > 2.5L)
            b = uint8_t(b | 1u << i);
    return b;
}

void TFT_IntelligentDOutPort::MachEsJetzt()
{
    // Starting from 197, the first command sent is 201; the result of the write is not checked.
    Command = Command == 197 ? 201 : 197;
    const uint8_t cmd[2] = {Command, MotorBits()};
    Comm->Write(cmd, 2);
}

TFT_IntelligentExtensionDOutPort::TFT_IntelligentExtensionDOutPort() : TFT_IntelligentDOutPort(5)
{
    Name = ByLanguage("Motorausgänge (Extension)", "Motor outputs (Extension)", "Sorties moteurs (Extension)");
    AddMotorPins(*this, 5, true);
    SetInputPort(false);
    Command = 198;
}

void TFT_IntelligentExtensionDOutPort::MachEsJetzt()
{
    // Starting from 198, the first command is 202; MainMotors has to be set before this call.
    Command = Command == 198 ? 202 : 198;
    const uint8_t cmd[3] = {Command, MainMotors, MotorBits()};
    Comm->Write(cmd, 3);
}

TFT_IntelligentDInPort::TFT_IntelligentDInPort(int first)
{
    if (first == 1)
        Name = ByLanguage("Digital-Eingänge", "Digital inputs", "Entrées digitales");
    // A first of 1 gives E1..E8, and the extension's 9 gives E9..E16.
    for (int n = first; n < first + 8; ++n)
        AddPin(ByLanguage("Digitaleingang E", "Digital input E", "Entrée digitale E") + std::to_string(n),
               "E" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

TFT_IntelligentExtensionDInPort::TFT_IntelligentExtensionDInPort() : TFT_IntelligentDInPort(9)
{
    Name = ByLanguage("Digitaleingänge (Extension)", "Digital inputs (Extension)", "Entrées digitales (Extension)");
}

TFT_IntelligentAInPort::TFT_IntelligentAInPort()
{
    Name = ByLanguage("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
    for (const char* ch : {"EX", "EY"}) {
        TPin* p = AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::string(ch) + " [%]", ch, 0, 100,
                         true);
        // The interface's converter counts to 1024.
        p->RawMax = 1024;
    }
    SetInputPort(true);
}

void TFT_IntelligentAInPort::Store(uint16_t word, uint8_t command)
{
    Word = word;
    Command = command;
    // Commands 201 and 202 asked for EY, and any other command stores to EX; words above 1024 are
    // clamped to 1024.
    const bool ey = command == 201 || command == 202;
    if (TPin* p = Pin(ey ? 1 : 0)) {
        p->SetRaw(word > 1024 ? 1024 : word);
        p->TimeStamp = PerformanceCounter();
    }
}

// ---- interface --------------------------------------------------------------------

TFT_Intelligent::TFT_Intelligent()
{
    Name = "ft-Intelligent Interface";
    HelpContext = 35500;
    Legacy = true;
    // Ports 0, 1 and 2 are the motors, digital inputs and analog inputs; Motors and Analog rely on
    // this order.
    Ports.push_back(std::make_unique<TFT_IntelligentDOutPort>());
    Ports.push_back(std::make_unique<TFT_IntelligentDInPort>());
    Ports.push_back(std::make_unique<TFT_IntelligentAInPort>());
    CopyAddressToPorts();
    BuildPinList();
}

TFT_IntelligentDOutPort& TFT_Intelligent::Motors() { return static_cast<TFT_IntelligentDOutPort&>(*Ports[0]); }
TFT_IntelligentAInPort& TFT_Intelligent::Analog()
{
    return static_cast<TFT_IntelligentAInPort&>(*Ports.back());
}

void TFT_Intelligent::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___9600);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
    c->SetMultimeter(false);
}

void TFT_Intelligent::SimStart()
{
    // Reset runs before the base SimStart.
    TSerialInterface::Reset();
    TSerialInterface::SimStart();
}

void TFT_Intelligent::Decode(const uint8_t* frame)
{
    auto& in = static_cast<TFT_IntelligentDInPort&>(*Ports[1]);
    in.SetBits16(frame[0]);
    // The analog word comes high byte first: 0x02,0x00 gives 512.
    in.AnalogWord = uint16_t(frame[1] << 8 | frame[2]);
    Analog().Store(in.AnalogWord, Motors().Command);
}

void TFT_Intelligent::MachEsJetzt()
{
    TFT_IntelligentDOutPort& motors = Motors();
    if (!HasLine(motors))
        return;
    const uint32_t now = GetClock().TickCountMs();
    // Unsigned subtraction stays correct when the tick count wraps; a poll needs more than
    // kFtPollMs since the last one.
    if (uint32_t(now - LastPoll) <= kFtPollMs)
        return;
    LastPoll = now;
    TCate& c = *motors.Comm;
    // The answer to the command of the last poll has come by now.
    const int frame = FrameSize();
    const int waiting = c.IsOpen() ? c.InQueCount() : 0;
    // With a frame of 3, four waiting bytes are out of step and all of them are purged; only the
    // first resync is logged.
    if (waiting > 0 && waiting % frame != 0) {
        if (Resyncs++ == 0)
            qCWarning(lcFtIntelligent) << Name.c_str() << "answer out of step, dropped" << waiting << "bytes";
        c.PurgeIn();
    } else if (waiting > 0) {
        // Only the newest answer counts; a poll takes at most its bound of
        // answers, the rest waits for the next poll.
        uint8_t b[4] = {};
        // Each read overwrites b, so only the last full frame is decoded: 9 waiting bytes with a
        // frame of 3 means three reads, and the third is decoded. A short read ends the poll
        // without sending anything.
        for (int n = std::min(waiting, kLineBytesPerStep) / frame; n > 0; --n)
            if (c.Read(b, frame) != frame)
                return;
        Decode(b);
    }
    // A command goes out only when the previous one has left, so commands never queue up.
    if (c.OutQueCount() == 0) {
        if (auto* ext = dynamic_cast<TFT_IntelligentExtensionDOutPort*>(&motors))
            ext->MainMotors = static_cast<TFT_IntelligentDOutPort&>(*Ports[0]).MotorBits();
        motors.MachEsJetzt();
    }
}

const TSettingsTable& TFT_Intelligent::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

void TFT_Intelligent::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // The ports take the address that was read from the stream.
    CopyAddressToPorts();
}

// ---- with the extension -------------------------------------------------------------

TFT_IntelligentExtension::TFT_IntelligentExtension()
{
    Name = "ft-Interface + Extension";
    Ports.push_back(std::make_unique<TFT_IntelligentExtensionDOutPort>());
    Ports.push_back(std::make_unique<TFT_IntelligentExtensionDInPort>());
    // Motor outputs, digital inputs, the extension's inputs, its motors, analog inputs.
    std::swap(Ports[2], Ports[4]);
    CopyAddressToPorts();
    BuildPinList();
}

TFT_IntelligentDOutPort& TFT_IntelligentExtension::Motors()
{
    // Index 3 is the extension's motor port, and the analog value follows its Command.
    return static_cast<TFT_IntelligentDOutPort&>(*Ports[3]);
}

void TFT_IntelligentExtension::Decode(const uint8_t* frame)
{
    auto& main = static_cast<TFT_IntelligentDInPort&>(*Ports[1]);
    auto& ext = static_cast<TFT_IntelligentExtensionDInPort&>(*Ports[2]);
    // Frame byte 0 holds E1..E8, byte 1 holds E9..E16, and bytes 2 and 3 hold the analog word,
    // high byte first.
    ext.SetBits16(frame[1]);
    ext.MainInputs = frame[0];
    main.SetBits16(frame[0]);
    main.AnalogWord = uint16_t(frame[2] << 8 | frame[3]);
    Analog().Store(main.AnalogWord, Motors().Command);
}

} // namespace vk
