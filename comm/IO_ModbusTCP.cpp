#include "comm/IO_ModbusTCP.h"

#include "comm/CommTexts.h"
#include "comm/NetSocket.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/PinEdit.h"
#include "platform/Filer.h"

#include <cstdio>

namespace vk {

TModbusTCP* TModbusTCP::Outstanding = nullptr;

// ---- data port ----

TModbusTCPDataPort::TModbusTCPDataPort()
{
    Name = "Transfer Data";
}

void TModbusTCPDataPort::BuildPins(uint8_t function, int count)
{
    FreePins();
    count = std::clamp(count, 1, 64);
    const bool single = function == 5 || function == 6;
    const bool coils = function == 1 || function == 2 || function == 5 || function == 15;
    const std::string name = function == 2 ? "Input status" : coils ? "Coil status" : "Register status";
    const std::string shortName = function == 2 ? "IN" : coils ? "CL" : "REG";
    const Extended max = coils ? 5 : 65535;
    if (single) {
        AddPin(name, shortName, 0, max, false);
    } else {
        for (int k = 1; k <= count; ++k)
            AddPin(name + " " + std::to_string(k), shortName + std::to_string(k), 0, max, false);
    }
    SetInputPort(function >= 1 && function <= 4);
}

// ---- interface ----

TModbusTCP::TModbusTCP()
{
    Name = "Modbus/TCP";
    TcpPort = 502;
    HelpContext = 36010;
    Legacy = true;
    auto* control = OutPort();
    control->Name = "Control";
    control->FreePins();
    control->AddPin("Send Clock", "|CLK", 0, 5, false);
    control->SetInputPort(false);
    auto* status = InPort();
    status->Name = "Status";
    status->Pins[0]->Name = "Error";
    status->Pins[0]->ShortName = "ERR";
    Ports.push_back(std::make_unique<TModbusTCPDataPort>());
    CopyAddressToPorts();
    BuildPinList();
}

TModbusTCP::~TModbusTCP()
{
    if (Outstanding == this)
        Outstanding = nullptr;
}

void TModbusTCP::SetFunction(uint8_t function)
{
    FunctionCode = function;
    ChannelCount = 1;
    DataPort()->BuildPins(function, 1);
    BuildPinList();
    Name += "-" + Beschriftung();
}

std::string TModbusTCP::FunctionText() const
{
    switch (FunctionCode) {
    case 1: return "01 Read Coils";
    case 2: return "02 Read Discrete Inputs";
    case 3: return "03 Read Holding Registers";
    case 4: return "04 Read Input Registers";
    case 5: return "05 Write Single Coil";
    case 6: return "06 Write Single Register";
    case 15: return "15 Write Multiple Coils";
    case 16: return "16 Write Multiple Registers";
    default: return "Unsupported function " + std::to_string(FunctionCode);
    }
}

std::string TModbusTCP::Beschriftung()
{
    std::string t = FunctionText();
    return t.size() > 3 ? t.substr(3) : t;
}

std::string TModbusTCP::BiboName()
{
    char code[8];
    std::snprintf(code, sizeof code, "%02d", FunctionCode);
    return CommTranslate("Funktion") + " " + code + "\r" + Beschriftung();
}

void TModbusTCP::SimStart()
{
    TPureTCP::SimStart();
    requestPending_ = false;
    exchange_.Cancel();
    Outstanding = nullptr;
}

void TModbusTCP::SendRequest()
{
    std::vector<Extended> values;
    for (auto& p : DataPort()->Pins)
        values.push_back(p->GetValue());
    int count = DataPort()->PinCount();
    uint16_t tid = modbus::NextTransactionId();
    auto frame = modbus::BuildRequest(tid, uint8_t(UnitId), FunctionCode, StartAddress, count, values);
    int timeout = ReadTimeout > 0 ? ReadTimeout : 1;
    if (exchange_.Send(*client_, frame, tid, FunctionCode, count, timeout)) {
        BusyPin().SetValue(1);
        Outstanding = this;
    } else {
        Outstanding = nullptr;
    }
}

void TModbusTCP::EndAsTimeOut()
{
    BusyPin().SetValue(0);
    ErrorPin().SetBool(true);
    exchange_.Cancel();
    if (Outstanding == this)
        Outstanding = nullptr;
}

void TModbusTCP::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    TPureTCPOutPort* control = OutPort();
    if (client_)
        client_->Connection->Connecting();
    if (client_ && client_->Connected()) {
        if (requestPending_ && !Outstanding) {
            SendRequest();
            requestPending_ = false;
            InPort()->Pins[1]->SetBool(client_->Connected());
            return;
        }
        if (Outstanding == this) {
            // Each step waits only a short slice; the request as a whole
            // gives up after the response time-out.
            switch (exchange_.Poll(*client_, 5)) {
            case modbus::TExchange::Answered: {
                const modbus::TAnswer& a = exchange_.Answer();
                Outstanding = nullptr;
                BusyPin().SetValue(0);
                if (a.kind == modbus::TAnswer::Exception) {
                    ErrorPin().SetValue(256 + a.exceptionCode);
                } else {
                    ErrorPin().SetValue(0);
                    auto& pins = DataPort()->Pins;
                    for (size_t k = 0; k < pins.size() && k < a.data.size(); ++k) {
                        if (FunctionCode == 1 || FunctionCode == 2)
                            pins[k]->SetBool(a.data[k] != 0);
                        else if (FunctionCode == 3 || FunctionCode == 4)
                            pins[k]->SetValue(a.data[k]);
                    }
                }
                break;
            }
            case modbus::TExchange::NoBytes:
                ErrorPin().SetValue(512);
                Wait(1);
                break;
            case modbus::TExchange::Partial:
                Wait(1);
                break;
            case modbus::TExchange::TimedOut:
            case modbus::TExchange::Rejected:
            case modbus::TExchange::Idle:
                EndAsTimeOut();
                break;
            }
        }
        if (PinFallingEdge(*control, 0, control->LastSendClock))
            requestPending_ = true;
    } else {
        // A request whose connection went is over.
        if (Outstanding == this)
            EndAsTimeOut();
        ErrorPin().SetValue(768);
        if (!(client_ && client_->Connection->Connecting()) && ReconnectDue(30))
            ConnectClient(3000);
    }
    InPort()->Pins[1]->SetBool(client_ && client_->Connected());
}

// ---- settings ----

void TModbusTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    portText_ = std::to_string(TcpPort);
    startText_ = std::to_string(StartAddress);
    countText_ = std::to_string(DataPort()->PinCount());
    unitText_ = std::to_string(UnitId);
    timeoutText_ = std::to_string(ReadTimeout);
    d->AddCaption("TCP");
    d->AddEdit("Host [IP]", Host, 120, 0);
    d->AddEdit("Port [TCP]", portText_, 60, 6);
    d->AddCaption(CommTranslate("Funktion") + " " + FunctionText());
    d->AddEdit("Start address", startText_, 60, 5);
    if (FunctionCode != 5 && FunctionCode != 6)
        d->AddEdit(CommTranslate("Kanäle"), countText_, 60, 2);
    d->AddCaption(CommTranslate("Optionen"));
    d->AddEdit("Unit ID", unitText_, 60, 3);
    d->AddEdit("Response timeout [ms]", timeoutText_, 60, 5);
}

void TModbusTCP::ApplyConfig()
{
    // Mode and reception are not edited here: the interface is always a client.
    typeIndex_ = 0;
    syncIndex_ = Synchronisation;
    fixedText_ = std::to_string(FixedLength);
    TPureTCP::ApplyConfig();
    Mode = 0;
    long long v;
    if (ParseInt(startText_, v))
        StartAddress = int32_t(std::clamp<long long>(v, 1, 65536));
    if (ParseInt(countText_, v))
        ChannelCount = int32_t(std::clamp<long long>(v, 1, 64));
    if (ParseInt(unitText_, v))
        UnitId = int32_t(std::clamp<long long>(v, 0, 255));
    if (ParseInt(timeoutText_, v))
        ReadTimeout = int32_t(std::clamp<long long>(v, 0, 20000));
    DataPort()->BuildPins(FunctionCode, ChannelCount);
    BuildPinList();
}

void TModbusTCP::writeToStream(TStream& s, TWriter& w)
{
    TPureTCP::writeToStream(s, w);
    w.WriteInteger(UnitId);
    w.WriteInteger(StartAddress);
}

void TModbusTCP::readFromStream(TStream& s, TReader& r)
{
    TPureTCP::readFromStream(s, r);
    Mode = 0;
    UnitId = std::clamp(r.ReadInteger(), 0, 255);
    StartAddress = std::clamp(r.ReadInteger(), 1, 65536);
    // The data pins came back with their port.
    ChannelCount = std::max(1, DataPort()->PinCount());
    if (DataPort()->PinCount() > 64 || DataPort()->PinCount() < 1) {
        DataPort()->BuildPins(FunctionCode, ChannelCount);
        BuildPinList();
    }
}

} // namespace vk
