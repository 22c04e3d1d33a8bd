#include "comm/io_Pollin_AVR_NET_IO.h"

#include "comm/CommTexts.h"
#include "comm/NetSocket.h"
#include "comm/TcpRows.h"
#include "hardware/core/PinEdit.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <chrono>

namespace vk {

Q_LOGGING_CATEGORY(lcAvrNetIo, "velmarok.driver.avrnetio")

namespace {

bool ParseInt(const std::string& s, long& v)
{
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    if (a == std::string::npos)
        return false;
    size_t i = a;
    bool neg = false;
    if (s[i] == '-' || s[i] == '+')
        neg = s[i++] == '-';
    if (i > b)
        return false;
    long r = 0;
    for (; i <= b; ++i) {
        if (s[i] < '0' || s[i] > '9' || r > 100000000)
            return false;
        r = r * 10 + (s[i] - '0');
    }
    v = neg ? -r : r;
    return true;
}

} // namespace

// ---- ports ---------------------------------------------------------------------------

TNetAVRAINPort::TNetAVRAINPort()
{
    const std::string analog = CommTranslate("Analog");
    Name = analog + " IN";
    for (int i = 0; i < 4; ++i)
        AddPin(analog + " In " + std::to_string(i), "AI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

bool TNetAVRAINPort::Serve(TNetAVRTCP& board)
{
    std::string line;
    // The first conversion of a pass is read and dropped.
    if (!board.Ask("GETADC 1", line))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!board.Ask("GETADC " + std::to_string(i + 1), line))
            return false;
        long r = 0;
        if (ParseInt(line, r))
            Pins[size_t(i)]->SetValue(Extended(r) * (Extended(Vref) / 1000) / 1023);
    }
    return true;
}

void TNetAVRAINPort::writeToStream(TStream& s, TWriter& w)
{
    TIOPort::writeToStream(s, w);
    w.WriteInteger(Vref);
}

void TNetAVRAINPort::readFromStream(TStream& s, TReader& r)
{
    TIOPort::readFromStream(s, r);
    Vref = r.ReadInteger();
}

TNetAVRDOUTPort::TNetAVRDOUTPort()
{
    Name = "Digital OUT";
    for (int i = 0; i < 8; ++i)
        AddPin("Digital Out " + std::to_string(i), "DO" + std::to_string(i), 0, 5, false);
    SetInputPort(false);
}

bool TNetAVRDOUTPort::Serve(TNetAVRTCP& board)
{
    for (int i = 0; i < 8 && i < PinCount(); ++i) {
        TPin& p = *Pins[size_t(i)];
        const bool high = p.IsHigh();
        if (Known[i] && high == p.LastState)
            continue;
        std::string line;
        // Kept as sent only when the board took it; a failed one goes again.
        if (!board.Ask("SETPORT " + std::to_string(i + 1) + "." + (high ? "1" : "0"), line))
            return true; // an error ends the pass
        p.LastState = high;
        Known[i] = true;
    }
    return true;
}

TNetAVRDINPort::TNetAVRDINPort()
{
    Name = "Digital IN";
    for (int i = 0; i < 4; ++i)
        AddPin("Digital In " + std::to_string(i), "DI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

bool TNetAVRDINPort::Serve(TNetAVRTCP& board)
{
    for (int i = 0; i < 4 && i < PinCount(); ++i) {
        std::string line;
        if (!board.Ask("GETPORT " + std::to_string(i + 1), line))
            return true; // an error ends the pass
        if (!line.empty() && line[0] == '0')
            Pins[size_t(i)]->SetBool(false);
        else if (!line.empty() && line[0] == '1')
            Pins[size_t(i)]->SetBool(true);
    }
    return true;
}

// ---- the interface ---------------------------------------------------------------------

TNetAVRTCP::TNetAVRTCP()
{
    Name = "AVR-NET-IO";
    Host = "192.168.0.90";
    TcpPort = 50290;
    HelpContext = 35500;
    Mode = 0;
    // Answers are lines.
    Synchronisation = 0;
    SeparatorText = "10";
    FreePorts();
    Ports.push_back(std::make_unique<TNetAVRAINPort>());
    Ports.push_back(std::make_unique<TNetAVRDOUTPort>());
    Ports.push_back(std::make_unique<TNetAVRDINPort>());
    CopyAddressToPorts();
    BuildPinList();
}

void TNetAVRTCP::SimStart()
{
    Mode = 0;
    auto& out = static_cast<TNetAVRDOUTPort&>(*Ports[1]);
    for (bool& k : out.Known)
        k = false;
    TPureTCP::SimStart();
}

bool TNetAVRTCP::Ask(const std::string& request, std::string& answer)
{
    answer.clear();
    if (!client_ || !client_->Connected())
        return false;
    TNetConnection& c = *client_->Connection;
    client_->Input.clear();
    if (!c.Send(request.data(), request.size()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeout);
    for (;;) {
        if (client_->TakeMessage(answer))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            answer.clear();
            return true; // no line in time: an empty answer
        }
        if (!client_->Fill(int(left.count())))
            return false;
    }
}

void TNetAVRTCP::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    if (client_ && client_->Connected()) {
        const uint32_t now = GetClock().TickCountMs();
        if (now < lastService_)
            lastService_ = now;
        if (int64_t(now) - int64_t(lastService_) < RequestDelay / 3)
            return;
        lastService_ = now;
        auto& port = static_cast<TNetAVRPort&>(*Ports[size_t(next_)]);
        if (!port.Serve(*this)) {
            qCWarning(lcAvrNetIo) << Name.c_str() << "connection to" << Host.c_str() << TcpPort << "failed";
            client_->Connection->Disconnect();
            return;
        }
        next_ = (next_ + 1) % 3;
        return;
    }
    if (!(client_ && client_->Connection->Connecting()) && ReconnectDue(30))
        ConnectClient(3000);
}

const TSettingsTable& TNetAVRTCP::Settings() const
{
    static const TSettingsTable table{
        {
            {.Kind = TSettingKind::Caption, .Id = "TCP", .Label = "TCP"},
            TcpHostRow("Host [IP]", Field(&TPureTCP::Host), "ADDRESS", "0"),
            TcpPortRow(Field(&TPureTCP::TcpPort)),
            {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
            {.Kind = TSettingKind::Integer,
             .Id = "RequestDelay",
             .Label = "Request Delay [ms]",
             .Access = Field(&TNetAVRTCP::RequestDelay),
             .Min = 0,
             .Max = 1000,
             .Editor = TSettingEditor::Spin,
             .Width = 60},
            {.Kind = TSettingKind::Integer,
             .Id = "Vref",
             .Label = "Vref [mV]",
             .Access = Number<TNetAVRTCP>([](TNetAVRTCP& b) { return int64_t(b.Analog().Vref); },
                                          [](TNetAVRTCP& b, int64_t v) { b.Analog().Vref = int32_t(v); }),
             .Min = 0,
             .Max = 6000,
             .Default = 5000,
             .Editor = TSettingEditor::Spin,
             .Width = 60},
            StoredRow("Type"),
            StoredRow("Synchronisation"),
            StoredRow("FixedLength"),
            StoredRow("Separator"),
            StoredRow("Prefix"),
            StoredRow("Suffix"),
            StoredRow("ReadTimeout"),
        },
        {{"Type"}, {"Host"}, {"Port"}, {"Synchronisation"}, {"FixedLength"}, {"Separator"}, {"Prefix"},
         {"Suffix"}, {"ReadTimeout"}, {"RequestDelay"}}};
    return table;
}

void TNetAVRTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TNetAVRTCP::ApplyConfig()
{
    TPureTCP::ApplyConfig();
    Mode = 0;
    BuildPinList();
}

} // namespace vk
