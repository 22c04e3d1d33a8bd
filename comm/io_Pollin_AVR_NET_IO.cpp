/*
 * Drives a network I/O board over a TCP line protocol through three ports: analog inputs, digital
 * outputs and digital inputs, served in turn. Each step of MachEsJetzt works on one port's pass:
 * Serve sends the request line the port's Request builds, waits over later steps for an answer
 * line or the read time-out, and gives the answer to the port's Answer, which sets pins. When
 * Request has no more, the pass ends and the next of the three ports gets the next pass, started
 * no sooner than RequestDelay/3 after the last one began. Without a connection the pass state is
 * cleared and a new connection is opened when one is due.
 */
#include "comm/io_Pollin_AVR_NET_IO.h"

#include "comm/CommTexts.h"
#include "comm/NetSocket.h"
#include "comm/TcpRows.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcAvrNetIo, "velmarok.driver.avrnetio")

namespace {

// A decimal integer with surrounding spaces and one optional sign; any other character fails: "
// -12 " gives -12, "" and "+" fail.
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
        // A value already above 100000000 refuses another digit, so the result stays below 2^31
        // even where long has 32 bits.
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

bool TNetAVRAINPort::Request(int& item, std::string& request)
{
    // The first conversion of a pass is read and dropped.
    if (item > 4)
        return false;
    // Item 0 asks for channel 1 and its answer is dropped; items 1..4 ask channels 1..4 for pins
    // 0..3, so a pass makes five requests.
    request = "GETADC " + std::to_string(item == 0 ? 1 : item);
    return true;
}

void TNetAVRAINPort::Answer(int item, const std::string& line)
{
    long r = 0;
    // A 10-bit reading scaled by Vref in millivolts: 1023 with Vref 5000 gives 5.0, 512 about
    // 2.50. An unreadable line leaves the pin as it was.
    if (item >= 1 && ParseInt(line, r))
        Pins[size_t(item - 1)]->SetValue(Extended(r) * (Extended(Vref) / 1000) / 1023);
}

void TNetAVRAINPort::writeToStream(TStream& s, TWriter& w)
{
    TIOPort::writeToStream(s, w);
    // Vref follows the base port data; readFromStream reads it from the same place.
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

bool TNetAVRDOUTPort::Request(int& item, std::string& request)
{
    // item is moved past outputs that are known and unchanged, so on return it names the output
    // this request sets.
    for (; item < 8 && item < PinCount(); ++item) {
        const bool high = Pins[size_t(item)]->IsHigh();
        if (Known[item] && high == Pins[size_t(item)]->LastState)
            continue;
        Sent[item] = high;
        // Board outputs count from 1: pin 0 going high sends "SETPORT 1.1".
        request = "SETPORT " + std::to_string(item + 1) + "." + (high ? "1" : "0");
        return true;
    }
    return false;
}

void TNetAVRDOUTPort::Answer(int item, const std::string&)
{
    // Kept as sent only when the board took it; a failed one goes again.
    Pins[size_t(item)]->LastState = Sent[item];
    Known[item] = true;
}

TNetAVRDINPort::TNetAVRDINPort()
{
    Name = "Digital IN";
    for (int i = 0; i < 4; ++i)
        AddPin("Digital In " + std::to_string(i), "DI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

bool TNetAVRDINPort::Request(int& item, std::string& request)
{
    if (item >= 4 || item >= PinCount())
        return false;
    // Board inputs count from 1: pin 0 asks "GETPORT 1".
    request = "GETPORT " + std::to_string(item + 1);
    return true;
}

void TNetAVRDINPort::Answer(int item, const std::string& line)
{
    // Any other answer, an empty one included, leaves the pin as it was.
    if (!line.empty() && line[0] == '0')
        Pins[size_t(item)]->SetBool(false);
    else if (!line.empty() && line[0] == '1')
        Pins[size_t(item)]->SetBool(true);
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
    // The order is the pass order: next_ 0, 1, 2 picks analog, output, input, and MachEsJetzt
    // casts each to TNetAVRPort.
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
    // With every output unknown, the first pass sets all outputs.
    for (bool& k : out.Known)
        k = false;
    inPass_ = awaiting_ = false;
    item_ = 0;
    next_ = 0;
    TPureTCP::SimStart();
}

void TNetAVRTCP::EndPass()
{
    inPass_ = awaiting_ = false;
    item_ = 0;
    // The next pass serves the next port, cycling 0, 1, 2.
    next_ = (next_ + 1) % 3;
}

bool TNetAVRTCP::Serve(TNetAVRPort& port)
{
    if (awaiting_) {
        // A failed read of the connection is a failed step; MachEsJetzt decides what follows.
        if (!client_->Fill(0))
            return false;
        if (client_->TakeMessage(answer_)) {
        } else if (GetClock().TickCountMs() - sentAt_ >= uint32_t(std::max(ReadTimeout, 0))) {
            answer_.clear(); // no line in time: an empty answer
        } else {
            return true; // the answer may come in a later step
        }
        awaiting_ = false;
        // The answer, empty or not, goes to the item it was asked for, and the pass moves to the
        // next item.
        port.Answer(item_++, answer_);
    }
    // Request may move item_ forward, as the output port does past unchanged outputs.
    if (!port.Request(item_, request_)) {
        EndPass();
        return true;
    }
    // What came after an earlier answer belongs to no request of this one.
    client_->Fill(0);
    client_->Input.clear();
    // On a failed send awaiting_ stays false and item_ unchanged.
    if (!client_->Connection->Send(request_.data(), request_.size()))
        return false;
    sentAt_ = GetClock().TickCountMs();
    awaiting_ = true;
    return true;
}

void TNetAVRTCP::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    if (client_ && client_->Connected()) {
        if (!inPass_) {
            const uint32_t now = GetClock().TickCountMs();
            if (now < lastService_)
                lastService_ = now;
            // Signed 64-bit difference: with RequestDelay 300, passes start at least 100 ms apart,
            // so a round of all three ports takes at least 300 ms.
            if (int64_t(now) - int64_t(lastService_) < RequestDelay / 3)
                return;
            lastService_ = now;
            inPass_ = true;
        }
        auto& port = static_cast<TNetAVRPort&>(*Ports[size_t(next_)]);
        if (!Serve(port)) {
            // The port decides whether a failure drops the connection or only ends its pass.
            if (port.ClosesOnFailure()) {
                // The pass starts again once the connection is back.
                qCWarning(lcAvrNetIo) << Name.c_str() << "connection to" << Host.c_str() << TcpPort << "failed";
                inPass_ = awaiting_ = false;
                item_ = 0;
                client_->Connection->Disconnect();
            } else {
                EndPass(); // an error ends the pass
            }
        }
        return;
    }
    // Without a connection the pass starts over; next_ is kept, so the same port is served once
    // connected.
    inPass_ = awaiting_ = false;
    item_ = 0;
    // No new connection is started while one is under way.
    if (!(client_ && client_->Connection->Connecting()) && ReconnectDue(30))
        ConnectClient(3000);
}

const TSettingsTable& TNetAVRTCP::Settings() const
{
    // One table for all instances; the Vref row reaches the value through the analog port, where
    // it is stored.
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
    // The pin editor is given all three ports.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TNetAVRTCP::ApplyConfig()
{
    TPureTCP::ApplyConfig();
    // Mode goes back to 0 after the base settings are applied, as in the constructor and SimStart.
    Mode = 0;
    BuildPinList();
}

} // namespace vk
