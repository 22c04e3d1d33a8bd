/*
 * Links one channel of a TCP connection to the circuit, as client (Mode 0) or server (Mode 1). The
 * out port carries the Transmit pins plus a last Enable pin, and the in port carries the Receive
 * pins plus a last Connected pin. Analog mode has one value pin per port; digital mode has 16,
 * packed into a 16-bit number on the link. Each running step sends the transmit value as a
 * TTCPLinkFrame only when it changed or a send is forced, then takes the channel's latest value
 * from the client's reader thread or from the server. The static LinkWaiting flag makes every TCP
 * interface skip its step while any one of them waits after a send.
 */
#include "comm/io_TCP.h"

#include "comm/Client_Server.h"
#include "comm/CommTexts.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "comm/TcpRows.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcTcpLink, "velmarok.driver.tcplink")

bool TTCP::LinkWaiting = false;

// ---- ports ----

TTCPOutPort::TTCPOutPort()
{
    Name = "Tranmit"; // stored in projects as spelt
    BuildPins(0);
}

// Digital mode builds 16 data pins and analog mode one. Enable is always added last, because the
// steps find it as Pins.back(). Pin counts are therefore 17 or 2, which readFromStream checks.
void TTCPOutPort::BuildPins(uint8_t signal)
{
    FreePins();
    if (signal == 1)
        for (int i = 0; i < 16; ++i)
            AddPin("Transmit " + std::to_string(i), "TX" + std::to_string(i), 0, 5, false);
    else
        AddPin("Transmit", "TX", 0, 5, false);
    AddPin("Transmit Enable", "EN", 0, 5, false);
    SetInputPort(false);
}

TTCPInPort::TTCPInPort()
{
    Name = "Receive";
    BuildPins(0);
}

// Same layout as the out port, with Connected as the last pin.
void TTCPInPort::BuildPins(uint8_t signal)
{
    FreePins();
    if (signal == 1)
        for (int i = 0; i < 16; ++i)
            AddPin("Receive " + std::to_string(i), "RX" + std::to_string(i), 0, 5, false);
    else
        AddPin("Receive", "RX", 0, 5, false);
    AddPin("Connected", "CN", 0, 5, false);
    SetInputPort(true);
}

// ---- interface ----

TTCP::TTCP()
{
    Name = "Velmarok TCP";
    BaseAddress = 3389;
    HelpContext = 35990;
    Ports.push_back(std::make_unique<TTCPOutPort>());
    Ports.push_back(std::make_unique<TTCPInPort>());
    CopyAddressToPorts();
    BuildPinList();
}

// Any nonzero signal counts as 1. An unchanged mode returns before the ports are rebuilt, so their
// pins stay as they are.
void TTCP::SetSignalMode(uint8_t signal)
{
    signal = signal ? 1 : 0;
    if (signal == Signal)
        return;
    Signal = signal;
    OutPort()->BuildPins(Signal);
    InPort()->BuildPins(Signal);
    BuildPinList();
}

// Digital mode sends the 16 out bits as a number plus 0.1, so bits 5 go out as 5.1, which Receive
// rounds back to 5.
Extended TTCP::TransmitValue()
{
    TTCPOutPort* out = OutPort();
    if (Signal == 1)
        return Extended(out->GetBits16()) + 0.1L;
    return out->Pins[0]->GetValue();
}

// Values that are not finite, or too large for the integer rounding, give all bits 0. Others are
// rounded half to even and only the low 16 bits are kept: 70000.4 rounds to 70000, which leaves
// 4464.
void TTCP::Receive(double v)
{
    TTCPInPort* in = InPort();
    if (Signal == 1) {
        uint16_t bits = 0;
        if (std::isfinite(v) && std::fabs(v) < 9.2e18)
            bits = uint16_t(RoundHalfEven(v) & 0xFFFF);
        in->SetBits16(bits);
    } else {
        in->Pins[0]->SetValue(v);
    }
}

void TTCP::SendWait()
{
    // The flag stays up for the whole Wait, so the other TCP interfaces, which check it at the top
    // of their steps, stay idle until this wait is over.
    LinkWaiting = true;
    OutPort()->Wait(0.1);
    LinkWaiting = false;
}

// The last value sent moves 5.0 away from itself, so that the next enabled
// step sends whatever the circuit holds.
void TTCP::NudgeLastSent()
{
    Extended& last = OutPort()->LastSent;
    // A last value of 5.0 becomes 0.0, and 1.0 becomes 6.0.
    last = last >= 2.5L ? last - 5.0L : last + 5.0L;
}

// Both link pointers are cleared first, so this run does not reuse an entry of the previous one.
// Client mode also forces the first value frame and the type 1 frame, while server mode only
// reports a listen failure. The base SimStart runs last.
void TTCP::SimStart()
{
    server_ = nullptr;
    client_ = nullptr;
    lastReconnectSecond_ = -1;
    if (Mode == 0) {
        NudgeLastSent();
        forceSend_ = true;
        client_ = NetLinks().Clients.GetClient(TcpPort, Host);
        qCInfo(lcTcpLink) << Name.c_str() << "connecting to" << Host.c_str() << TcpPort << "channel" << Channel;
        StartConnect();
    } else {
        server_ = NetLinks().Servers.GetServer(TcpPort, Host);
        if (std::string e = server_ ? server_->ListenError() : std::string(); !e.empty())
            qCWarning(lcTcpLink) << Name.c_str() << e.c_str();
    }
    TIOInterface::SimStart();
}

// Starts connecting the client entry unless it is up or connecting; its
// reader starts once the connection is up.
void TTCP::StartConnect()
{
    // The reader thread is resumed only once the connection is up. While it is still connecting,
    // later ClientStep calls resume it.
    TNetConnection& c = *client_->Connection;
    if (!c.Connected() && !c.Connecting()) {
        c.BeginConnect(2000);
        c.Connecting();
    }
    if (c.Connected())
        client_->Thread->Resume();
}

void TTCP::SimStop()
{
    // The reader thread is stopped before the connection is closed.
    TIOInterface::SimStop();
    if (Mode == 0 && client_) {
        NetLinks().Clients.StopThread(client_);
        if (client_->Connection->Connected())
            client_->Connection->Disconnect();
    }
}

void TTCP::MachEsJetzt()
{
    if (!Running)
        return;
    if (Mode == 0)
        ClientStep();
    else
        ServerStep();
}

void TTCP::ClientStep()
{
    // Returns while any TCP interface waits after a send or any port of this interface waits. It
    // also returns when there is no client entry or reader thread yet.
    if (LinkWaiting || AnyWaiting() || !client_ || !client_->Thread)
        return;
    TTCPOutPort* out = OutPort();
    TPin* enable = out->Pins.back().get();
    client_->Connection->Connecting();
    if (client_->Connection->Connected())
        client_->Thread->Resume();
    if (client_->Connection->Connected()) {
        if (enable->IsHigh()) {
            Extended v = TransmitValue();
            // The value goes out when it differs from the last one sent, or when the first send
            // after a connect attempt is forced.
            if (v != out->LastSent || forceSend_) {
                TTCPLinkFrame f;
                f.Value = v;
                f.Channel = Channel;
                uint8_t b[TTCPLinkFrame::Size];
                f.Encode(b);
                client_->Connection->Send(b, sizeof b);
                SendWait();
            }
            if (forceSend_) {
                TTCPLinkFrame f;
                // A frame of type 1 carries the channel with no value set. It goes out once per
                // forced send, after the value frame.
                f.Type = 1;
                f.Channel = Channel;
                uint8_t b[TTCPLinkFrame::Size];
                f.Encode(b);
                // The peer's values come through the reader thread in later
                // steps: nothing here waits for them.
                client_->Connection->Send(b, sizeof b);
                forceSend_ = false;
            }
            // LastSent is updated even when nothing went out, so each change is sent once.
            out->LastSent = v;
        }
        if (client_ && client_->Thread)
            Receive(client_->Thread->Value(Channel));
    } else if (!client_->Connection->Connecting()) {
        // Reconnects at most once in each of the seconds 0, 20 and 40 of a minute. Many steps fall
        // in one second, and lastReconnectSecond_ lets only the first of them try.
        int sec = CommSecondOfMinute();
        if (sec != lastReconnectSecond_ && sec % 20 == 0) {
            qCInfo(lcTcpLink) << Name.c_str() << "no connection to" << Host.c_str() << TcpPort << ", trying again";
            NudgeLastSent();
            lastReconnectSecond_ = sec;
            forceSend_ = true;
            client_ = NetLinks().Clients.GetClient(TcpPort, Host);
            StartConnect();
        }
    }
    InPort()->Pins.back()->SetBool(client_->Connection->Connected());
}

void TTCP::ServerStep()
{
    if (LinkWaiting || AnyWaiting() || !server_)
        return;
    // The server's value for this channel goes to the Receive pins before anything is written, and
    // the Connected pin shows whether peers are attached.
    Receive(server_->Value(Channel));
    InPort()->Pins.back()->SetBool(server_->HasPeers());
    TTCPOutPort* out = OutPort();
    if (out->Pins.back()->IsHigh()) {
        Extended v = TransmitValue();
        // A resend request for another channel does not hold back this one.
        bool send = v != out->LastSent;
        // TakeResend is called on every enabled step, even when the value changed anyway.
        if (server_->TakeResend(Channel))
            send = true;
        if (send) {
            TTCPLinkFrame f;
            f.Value = v;
            f.Channel = Channel;
            server_->WriteToPeers(f);
            SendWait();
        }
        out->LastSent = v;
    }
}

// ---- settings ----

const TSettingsTable& TTCP::Settings() const
{
    // Type and signal are fixed while the circuit runs.
    auto editable = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; };
    // Built once and shared by every instance, so each row reaches its interface through access
    // functions. The Signal row is shown only when the circuit neither runs nor is run-only.
    static const TSettingsTable table{
        {
            BaseAddressIniRow(),
            TcpStatusRow(),
            TcpTypeRow(Field(&TTCP::Mode)),
            TcpPortRow(Field(&TTCP::TcpPort)),
            TcpHostRow("Host", Field(&TTCP::Host)),
            {.Kind = TSettingKind::Caption, .Id = "Transfer", .Label = TDriverText::Word(CommTranslate, "Übertragung")},
            {.Kind = TSettingKind::Integer,
             .Id = "Channel",
             .Label = TDriverText::Word(CommTranslate, "Kanal"),
             .Access = Field(&TTCP::Channel),
             .Min = 0,
             .Max = 255,
             .Width = 60,
             .MaxLength = 3},
            {.Kind = TSettingKind::Choice,
             .Id = "Signal",
             .Label = TDriverText::Word(CommTranslate, "Signal"),
             .Access = Number<TTCP>([](TTCP& t) { return int64_t(t.Signal); },
                                    [](TTCP& t, int64_t v) { t.SetSignalMode(uint8_t(v)); }),
             .Width = 120,
             .Choices = {TDriverText::Word(CommTranslate, "Analog"), TDriverText::Word(CommTranslate, "Digital")},
             .Shown = editable},
        },
        // The signal follows by hand: it has to agree with the pins read before.
        {{"Type"}, {"Host"}, {"Port"}, {"Channel"}}};
    return table;
}

void TTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    auto* type = qobject_cast<QComboBox*>(SettingsEditor("Type"));
    auto* signal = qobject_cast<QComboBox*>(SettingsEditor("Signal"));
    // Type and signal act at once, so the pins shown follow them; Cancel
    // brings the stored ones back.
    auto update = [this, type, signal] {
        if (type && signal) {
            // Combo index 1 stands for server mode and, in the signal combo, for digital.
            Mode = uint8_t(type->currentIndex() == 1);
            SetSignalMode(uint8_t(signal->currentIndex() == 1));
        }
        UpdateDialog();
    };
    if (type)
        QObject::connect(type, &QComboBox::currentIndexChanged, d, update);
    if (signal)
        QObject::connect(signal, &QComboBox::currentIndexChanged, d, update);
    // Running the update once here makes the pins shown agree with the combos as the dialog opens.
    update();
}

// Empty when not running or in client mode, since server_ is only set by a server-mode SimStart.
std::string TTCP::StatusText() const
{
    // The server goes with the run.
    return Running && server_ ? server_->ListenError() : std::string();
}

void TTCP::UpdateDialog()
{
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TTCP::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The address is copied to the ports after the base has applied the edited settings.
    CopyAddressToPorts();
}

void TTCP::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    // Signal is written after the base data, and readFromStream reads it back from the same place.
    w.WriteInteger(Signal);
}

void TTCP::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // Any stored value other than 1 reads as analog.
    int sig = r.ReadInteger() == 1 ? 1 : 0;
    // The pins came back with the ports; the signal only has to agree with them.
    Signal = uint8_t(sig);
    // If the restored pin counts do not fit the stored mode (17 for digital, 2 for analog), Signal
    // is first set to the other mode so that SetSignalMode cannot return early. For example,
    // stored digital with ports of 2 pins sets Signal to 0, and SetSignalMode(1) then rebuilds
    // both ports with 17 pins.
    if (OutPort()->PinCount() != (Signal ? 17 : 2) || InPort()->PinCount() != (Signal ? 17 : 2)) {
        Signal = uint8_t(1 - sig);
        SetSignalMode(uint8_t(sig));
    }
}

} // namespace vk
