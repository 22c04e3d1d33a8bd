#include "hardware/serial/IO_Ravar_USB_IO24_II.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialReads.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcIO24, "velmarok.driver.io24")

namespace {

bool HasLine(const TSerialPort& p) { return p.Comm && p.Comm->Port() != 0; }

void Send(TCate& c, std::initializer_list<uint8_t> bytes)
{
    uint8_t b[3];
    int n = 0;
    for (uint8_t x : bytes)
        b[n++] = x;
    c.Write(b, n);
}

template <int N> int64_t GetDirection(TRavar_USB_IO24& b) { return b.Port(N).IsInputPort ? 0 : 1; }
template <int N> void SetDirection(TRavar_USB_IO24& b, int64_t v) { b.Port(N).SetInputPort(v == 0); }

// Input (0) or output (1) of port N.
template <int N> TSettingRow DirectionRow(const char* id)
{
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = id,
            .Access = Number<TRavar_USB_IO24>(&GetDirection<N>, &SetDirection<N>),
            .Max = 1,
            .Width = 120,
            .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")}};
}

} // namespace

TRavar_USB_IO24_Port::TRavar_USB_IO24_Port(char letter) : Letter(letter)
{
    Name = std::string("Port ") + letter;
    for (int bit = 0; bit < 8; ++bit)
        AddPin("Port " + std::string(1, letter) + "; Bit " + std::to_string(bit),
               std::string(1, letter) + std::to_string(bit), 0, 5, false);
    SetInputPort(true);
}

void TRavar_USB_IO24_Port::SimStart()
{
    TSerialPort::SimStart();
    if (!Comm)
        return;
    try {
        // Another interface on the same line may have changed the settings.
        Comm->SetBaudRate(TBaudRate::___9600);
        Comm->SetDatabits(TDataBits::_8);
        Comm->SetParity(TParity::None);
        Comm->SetStopbits(TStopBits::_1);
        Comm->SetMultimeter(false);
    } catch (const ECommError& e) {
        qCWarning(lcIO24) << e.what();
    }
    if (HasLine(*this))
        Send(*Comm, {'!', uint8_t(Letter), uint8_t(IsInputPort ? 255 : 0)});
}

void TRavar_USB_IO24_Port::Reset()
{
    LastSent = 65535;
    Pending = false;
    Answered = false;
}

void TRavar_USB_IO24_Port::MachEsJetzt()
{
    if (!HasLine(*this))
        return;
    const uint8_t m = uint8_t(GetBits16() & 0xFF);
    if (m == LastSent)
        return;
    Send(*Comm, {uint8_t(Letter), m});
    LastSent = m;
}

TRavar_USB_IO24::TRavar_USB_IO24()
{
    Name = "USB I/O 24 II";
    HelpContext = 35500;
    for (char c : {'A', 'B', 'C'})
        Ports.push_back(std::make_unique<TRavar_USB_IO24_Port>(c));
    CopyAddressToPorts();
    BuildPinList();
}

void TRavar_USB_IO24::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___9600);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
    c->SetMultimeter(false);
}

void TRavar_USB_IO24::SimStart()
{
    // Drops what came before and clears the requests; before the start, so
    // that closing the line again cannot drop the direction commands.
    TSerialInterface::Reset();
    TSerialInterface::SimStart();
}

void TRavar_USB_IO24::MachEsJetzt()
{
    for (int i = 0; i < 3; ++i)
        if (!Port(i).IsInputPort)
            Port(i).MachEsJetzt();
    TRavar_USB_IO24_Port& p = Port(Rotation);
    if (!p.IsInputPort) {
        Advance();
        return;
    }
    TCate* c = p.Comm;
    const uint32_t now = GetClock().TickCountMs();
    if (!p.Pending) {
        if (!HasLine(p))
            return;
        // A late answer to a request given up must not count for this one.
        c->PurgeIn();
        p.Pending = true;
        p.Answered = false;
        p.RequestTick = now;
        const uint8_t ask = uint8_t(p.Letter - 'A' + 'a');
        c->Write(&ask, 1);
        return;
    }
    if (c && c->IsOpen()) {
        // Only the last byte counts when several came; a line that still
        // holds more after a step's bound is read on in the next step.
        TakeLineBytes(*c, kLineBytesPerStep, [&](uint8_t b) {
            p.Answer = b;
            p.Answered = true;
            return false;
        });
        if (p.Answered && c->InQueCount() <= 0) {
            p.SetBits16(p.Answer);
            p.Pending = false;
            p.Answered = false;
            Advance();
            return;
        }
    }
    // A tick count that went back starts the wait again.
    if (now < p.RequestTick)
        p.RequestTick = now;
    if (now - p.RequestTick > kIO24AnswerTimeoutMs) {
        // The board did not answer: its inputs keep their values and the
        // other ports get their turn.
        if (TimeOuts++ == 0)
            qCWarning(lcIO24) << Name.c_str() << "port" << p.Letter << "did not answer";
        p.Pending = false;
        p.Answered = false;
        Advance();
    }
}

const TSettingsTable& TRavar_USB_IO24::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With(
        {{.Kind = TSettingKind::Caption, .Id = "Digital", .Label = TDriverText::Word(HwTranslate, "Digital")},
         DirectionRow<0>("Port A"), DirectionRow<1>("Port B"), DirectionRow<2>("Port C")},
        {{"COM", TStreamForm::Byte}});
    return table;
}

void TRavar_USB_IO24::getKonfigData()
{
    TSerialInterface::getKonfigData();
}

void TRavar_USB_IO24::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    BuildPinList();
}

void TRavar_USB_IO24::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    CopyAddressToPorts();
}

} // namespace vk
