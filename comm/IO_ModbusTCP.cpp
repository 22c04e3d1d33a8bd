/*
 * Runs one Modbus function for each interface over a Modbus/TCP client connection. It also holds
 * the function table that both the TCP and RTU interfaces query through the modbus helpers. A
 * falling send clock marks a request as pending. When the client is connected and no TCP interface
 * is outstanding, the next step sends the request through the exchange. Later steps poll the
 * exchange without blocking until it is answered, times out or is rejected. The static Outstanding
 * pointer is separate from the RTU one, so one TCP request waits at a time. While the connection
 * is down, Error shows 768 and reconnects are tried.
 */
#include "comm/IO_ModbusTCP.h"

#include "comm/CommTexts.h"
#include "comm/NetSocket.h"
#include "comm/TcpRows.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <cstdio>

namespace vk {

Q_LOGGING_CATEGORY(lcModbusTcp, "velmarok.driver.modbustcp")

TModbusTCP* TModbusTCP::Outstanding = nullptr;

namespace {

// What sets the functions apart, as flags of their row.
enum : uint8_t {
    kMbRead = 1 << 0,   // the data pins are inputs
    kMbBits = 1 << 1,   // coils or discrete inputs: pins are levels
    kMbSingle = 1 << 2, // one value, no channel count
    kMbInputs = 1 << 3, // discrete inputs (named apart from coils)
};

struct TModbusFunctionRow {
    uint8_t Code;
    const char* Text;
    uint8_t Flags;
};

// The codes are not contiguous (1 to 6, then 15 and 16), so rows are found by search rather than
// by index.
constexpr TModbusFunctionRow kFunctions[] = {
    {1, "01 Read Coils", kMbRead | kMbBits},
    {2, "02 Read Discrete Inputs", kMbRead | kMbBits | kMbInputs},
    {3, "03 Read Holding Registers", kMbRead},
    {4, "04 Read Input Registers", kMbRead},
    {5, "05 Write Single Coil", kMbBits | kMbSingle},
    {6, "06 Write Single Register", kMbSingle},
    {15, "15 Write Multiple Coils", kMbBits},
    {16, "16 Write Multiple Registers", 0},
};

const TModbusFunctionRow* FunctionRow(uint8_t code)
{
    for (const TModbusFunctionRow& f : kFunctions)
        if (f.Code == code)
            return &f;
    // A code with no row, such as 7, gives null.
    return nullptr;
}

bool Has(uint8_t code, uint8_t flag)
{
    const TModbusFunctionRow* f = FunctionRow(code);
    // So every flag query is false for an unknown code.
    return f && (f->Flags & flag);
}

} // namespace

std::string modbus::FunctionText(uint8_t code)
{
    const TModbusFunctionRow* f = FunctionRow(code);
    // For example, code 7 gives "Unsupported function 7".
    return f ? f->Text : "Unsupported function " + std::to_string(code);
}
bool modbus::ReadsData(uint8_t code) { return Has(code, kMbRead); }
bool modbus::CarriesBits(uint8_t code) { return Has(code, kMbBits); }
bool modbus::SingleValue(uint8_t code) { return Has(code, kMbSingle); }

// ---- data port ----

TModbusTCPDataPort::TModbusTCPDataPort()
{
    Name = "Transfer Data";
}

void TModbusTCPDataPort::BuildPins(uint8_t function, int count)
{
    FreePins();
    // The old pins are freed first. A count of 0 gives one pin, and 100 gives 64.
    count = std::clamp(count, 1, 64);
    const bool single = Has(function, kMbSingle);
    const bool coils = Has(function, kMbBits);
    const bool inputs = Has(function, kMbInputs);
    const std::string name = inputs ? "Input status" : coils ? "Coil status" : "Register status";
    const std::string shortName = inputs ? "IN" : coils ? "CL" : "REG";
    // Bit pins take a logic level up to 5; register pins take any 16-bit value.
    const Extended max = coils ? 5 : 65535;
    if (single) {
        // Functions 5 and 6 get one unnumbered pin, whatever the count.
        AddPin(name, shortName, 0, max, false);
    } else {
        for (int k = 1; k <= count; ++k)
            AddPin(name + " " + std::to_string(k), shortName + std::to_string(k), 0, max, false);
    }
    // Read functions make the data port an input, so answers drive these pins; write functions
    // send the values these pins hold.
    SetInputPort(Has(function, kMbRead));
}

// ---- interface ----

TModbusTCP::TModbusTCP()
{
    Name = "Modbus/TCP";
    // 502 is the registered Modbus/TCP port.
    TcpPort = 502;
    HelpContext = 36010;
    Legacy = true;
    // The base ports are reused. Control keeps only the send clock, status pin 0 is renamed Error,
    // and status pins 1 and 2 serve below as connected and busy. DataPort expects the added data
    // port at Ports[2].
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
    return modbus::FunctionText(FunctionCode);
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
    // Any exchange left from an earlier run is dropped.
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
    // A ReadTimeout of 0 is passed to the exchange as 1.
    int timeout = ReadTimeout > 0 ? ReadTimeout : 1;
    if (exchange_.Send(*client_, frame, tid, FunctionCode, count, timeout)) {
        BusyPin().SetValue(1);
        Outstanding = this;
    } else {
        // A failed send sets no error and leaves Busy as it was. The caller still clears the
        // pending flag, so the request is dropped.
        Outstanding = nullptr;
    }
}

void TModbusTCP::EndAsTimeOut()
{
    // This is logged only when this interface's request was the one waiting, but the error is set
    // in every case.
    if (Outstanding == this)
        qCInfo(lcModbusTcp) << Name.c_str() << "no answer from" << Host.c_str() << TcpPort;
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
            // The send step returns early, so polling starts in the next step. A clock fall in
            // this step is seen later, because LastSendClock is not updated here.
            requestPending_ = false;
            InPort()->Pins[1]->SetBool(client_->Connected());
            return;
        }
        if (Outstanding == this) {
            // A step takes what has arrived and goes on; the request as a
            // whole gives up after the response time-out.
            switch (exchange_.Poll(*client_, 0)) {
            case modbus::TExchange::Answered: {
                const modbus::TAnswer& a = exchange_.Answer();
                Outstanding = nullptr;
                BusyPin().SetValue(0);
                if (a.kind == modbus::TAnswer::Exception) {
                    ErrorPin().SetValue(256 + a.exceptionCode);
                } else {
                    ErrorPin().SetValue(0);
                    auto& pins = DataPort()->Pins;
                    const bool read = Has(FunctionCode, kMbRead), bits = Has(FunctionCode, kMbBits);
                    // The read flag in the loop condition leaves the data pins of write functions
                    // as they are.
                    for (size_t k = 0; k < pins.size() && k < a.data.size() && read; ++k) {
                        if (bits)
                            pins[k]->SetBool(a.data[k] != 0);
                        else
                            pins[k]->SetValue(a.data[k]);
                    }
                }
                break;
            }
            case modbus::TExchange::NoBytes:
                // Nothing has arrived yet. Error shows 512, but the request stays outstanding, so
                // a later step can still get the answer or time out.
                ErrorPin().SetValue(512);
                break;
            case modbus::TExchange::Partial:
                // Part of a frame has arrived; the rest is awaited in later steps.
                break;
            case modbus::TExchange::TimedOut:
            case modbus::TExchange::Rejected:
            case modbus::TExchange::Idle:
                // A timeout, a rejection and an idle exchange all end the same way: busy off,
                // error set, other interfaces free to send.
                EndAsTimeOut();
                break;
            }
        }
        // PinFallingEdge keeps the last level in LastSendClock. Falls that come while a request
        // waits or is pending merge into one request.
        if (PinFallingEdge(*control, 0, control->LastSendClock))
            requestPending_ = true;
    } else {
        // A request whose connection went is over.
        if (Outstanding == this)
            EndAsTimeOut();
        // This is written every step while disconnected, after EndAsTimeOut, so 768 wins over the
        // timeout error.
        ErrorPin().SetValue(768);
        // A new connection is tried only when none is being made and ReconnectDue(30) allows it.
        if (!(client_ && client_->Connection->Connecting()) && ReconnectDue(30)) {
            qCInfo(lcModbusTcp) << Name.c_str() << "no connection to" << Host.c_str() << TcpPort
                                << ", trying again";
            ConnectClient(3000);
        }
    }
    InPort()->Pins[1]->SetBool(client_ && client_->Connected());
}

// ---- settings ----

const TSettingsTable& TModbusTCP::Settings() const
{
    // Mode and reception are stored as the raw TCP interface stores them,
    // but not edited: the interface is always a client.
    static const TSettingsTable table{
        {
            {.Kind = TSettingKind::Caption, .Id = "TCP", .Label = "TCP"},
            TcpHostRow("Host [IP]", Field(&TPureTCP::Host), "ADDRESS", "0"),
            TcpPortRow(Field(&TPureTCP::TcpPort)),
            {.Kind = TSettingKind::Caption,
             .Id = "Function",
             .Label = TDriverText::Computed([](TIOInterface& i) {
                 return CommTranslate("Funktion") + " " + static_cast<TModbusTCP&>(i).FunctionText();
             })},
            {.Kind = TSettingKind::Integer,
             .Id = "StartAddress",
             .Label = "Start address",
             .Access = Field(&TModbusTCP::StartAddress),
             .Min = 1,
             .Max = 65536,
             .Default = 1,
             .Width = 60,
             .MaxLength = 5},
            {.Kind = TSettingKind::Integer,
             .Id = "Channels",
             .Label = TDriverText::Word(CommTranslate, "Kanäle"),
             .Access = Number<TModbusTCP>([](TModbusTCP& m) { return int64_t(m.DataPort()->PinCount()); },
                                          [](TModbusTCP& m, int64_t n) { m.ChannelCount = int32_t(n); }),
             .Min = 1,
             .Max = 64,
             .Default = 1,
             .Width = 60,
             .MaxLength = 2,
             .Shown = [](TIOInterface& i) { return !Has(static_cast<TModbusTCP&>(i).FunctionCode, kMbSingle); }},
            {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
            {.Kind = TSettingKind::Integer,
             .Id = "UnitId",
             .Label = "Unit ID",
             .Access = Field(&TModbusTCP::UnitId),
             .Min = 0,
             .Max = 255,
             .Default = 1,
             .Width = 60,
             .MaxLength = 3},
            {.Kind = TSettingKind::Integer,
             .Id = "ReadTimeout",
             .Label = "Response timeout [ms]",
             .Access = Field(&TPureTCP::ReadTimeout),
             .Min = 0,
             .Max = 20000,
             .Default = 1000,
             .Width = 60,
             .MaxLength = 5},
            StoredRow("Type"),
            StoredRow("Synchronisation"),
            StoredRow("FixedLength"),
            StoredRow("Separator"),
            StoredRow("Prefix"),
            StoredRow("Suffix"),
        },
        {{"Type"}, {"Host"}, {"Port"}, {"Synchronisation"}, {"FixedLength"}, {"Separator"}, {"Prefix"},
         {"Suffix"}, {"ReadTimeout"}, {"UnitId"}, {"StartAddress"}}};
    return table;
}

void TModbusTCP::ApplyConfig()
{
    TPureTCP::ApplyConfig();
    // Mode is forced back to 0 after the base applied the stored value.
    Mode = 0;
    DataPort()->BuildPins(FunctionCode, ChannelCount);
    BuildPinList();
}

void TModbusTCP::readFromStream(TStream& s, TReader& r)
{
    TPureTCP::readFromStream(s, r);
    Mode = 0;
    // The data pins came back with their port.
    ChannelCount = std::max(1, DataPort()->PinCount());
    if (DataPort()->PinCount() > 64 || DataPort()->PinCount() < 1) {
        DataPort()->BuildPins(FunctionCode, ChannelCount);
        BuildPinList();
    }
}

} // namespace vk
