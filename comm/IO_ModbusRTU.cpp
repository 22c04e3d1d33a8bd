/*
 * Runs one Modbus function over a serial line for each interface. A falling edge on the send clock
 * marks a request as pending. A later step sends it once no RTU interface is waiting for an
 * answer, and the steps after that gather answer bytes without blocking. The wait ends when the
 * frame is whole and checked, when it proves wrong, or when the response timeout passes. The
 * static Outstanding pointer is shared by every RTU interface, so only one request waits at a time
 * across all ports. The request frame is cut from the one the Modbus/TCP code builds.
 */
#include "comm/IO_ModbusRTU.h"

#include "comm/CommTexts.h"
#include "comm/ModbusSerial.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vk {

namespace {

// The longest RTU answer: unit, function, a byte count of 255, its data and the CRC.
constexpr size_t kMaxAnswer = 3 + 255 + 2;

} // namespace

Q_LOGGING_CATEGORY(lcModbusRtu, "velmarok.driver.modbusrtu")

TModbusRTU* TModbusRTU::Outstanding = nullptr;

TRTUOutPort::TRTUOutPort()
{
    Name = "Control";
    AddPin("Unit-ID", "UID", 0, 255, false);
    AddPin("Send Clock", "|CLK", 0, 5, false);
    SetInputPort(false);
}

TRTUInPort::TRTUInPort()
{
    Name = "Status";
    AddPin("Error", "ERR", 0, 5, false);
    AddPin("Connected", "CN", 0, 5, false);
    AddPin("Busy", "BSY", 0, 5, false);
    SetInputPort(true);
}

TModbusRTU::TModbusRTU()
{
    Name = "Modbus/RTU";
    HelpContext = 36010;
    Legacy = true;
    FreePorts();
    // Keep the order control, status, data: ControlPort, StatusPort and DataPort cast Ports[0],
    // Ports[1] and Ports[2].
    Ports.push_back(std::make_unique<TRTUOutPort>());
    Ports.push_back(std::make_unique<TRTUInPort>());
    Ports.push_back(std::make_unique<TModbusRTUDataPort>());
    // The Unit-ID pin starts at 255, like UnitId. Each step copies this pin into UnitId, so the
    // pin, not the stored setting, picks the unit that is addressed.
    ControlPort()->Pins[0]->SetValue(255);
    CopyAddressToPorts();
    BuildPinList();
}

TModbusRTU::~TModbusRTU()
{
    // Clearing the shared pointer keeps the other interfaces from waiting forever on an interface
    // that no longer exists.
    if (Outstanding == this)
        Outstanding = nullptr;
}

// Called from the subclass constructors: there is one data pin to start, and the name gains the
// function text, as "Modbus/RTU-Read Coils" for code 1.
void TModbusRTU::SetFunction(uint8_t function)
{
    FunctionCode = function;
    ChannelCount = 1;
    DataPort()->BuildPins(function, 1);
    BuildPinList();
    Name += "-" + Beschriftung();
}

std::string TModbusRTU::FunctionText() const
{
    return modbus::FunctionText(FunctionCode);
}

std::string TModbusRTU::Beschriftung()
{
    std::string t = FunctionText();
    // Drops the leading code and space of the row text, so "03 Read Holding Registers" becomes
    // "Read Holding Registers".
    return t.size() > 3 ? t.substr(3) : t;
}

std::string TModbusRTU::BiboName()
{
    char code[8];
    std::snprintf(code, sizeof code, "%02d", FunctionCode);
    return CommTranslate("Funktion") + " " + code + "\r" + Beschriftung();
}

void TModbusRTU::SimStart()
{
    TSerialInterface::SimStart();
    // Outstanding is cleared for every RTU interface, so a request left over from an earlier run
    // blocks no one.
    requestPending_ = false;
    rx_.clear();
    rx_.reserve(kMaxAnswer);
    Outstanding = nullptr;
}

void TModbusRTU::SendRequest()
{
    TCate* c = GetComm();
    std::vector<Extended> values;
    for (auto& p : DataPort()->Pins)
        values.push_back(p->GetValue());
    const int count = DataPort()->PinCount();
    // The PDU the TCP family builds, without its header.
    auto tcp = modbus::BuildRequest(0, uint8_t(UnitId), FunctionCode, StartAddress, count, values);
    // Modbus/TCP keeps transaction id, protocol id and length in the first six bytes, which is why
    // transaction 0 is passed above. Cutting those bytes leaves the unit id and the PDU, which
    // RtuFrame turns into the serial frame.
    auto frame = modbus::RtuFrame(std::vector<uint8_t>(tcp.begin() + 6, tcp.end()));
    // What is left of an earlier answer belongs to nobody now: dropped
    // unread, however much a babbling line left.
    c->PurgeIn();
    rx_.clear();
    // TakeAnswer measures the timeout from this stamp, which is taken before the write.
    sentAt_ = GetClock().TickCountMs();
    sentUnit_ = uint8_t(UnitId);
    // A short or failed write sets the error and leaves the interface not outstanding, so the next
    // clock fall can try again.
    if (c->Write(frame.data(), int(frame.size())) != int(frame.size())) {
        ErrorPin().SetBool(true);
        return;
    }
    // Unit 0 is a broadcast that no unit answers, so the request counts as good at once and
    // nothing is awaited.
    if (sentUnit_ == 0) {
        ErrorPin().SetValue(0);
        return;
    }
    BusyPin().SetValue(1);
    Outstanding = this;
}

void TModbusRTU::EndWithoutAnswer()
{
    Outstanding = nullptr;
    BusyPin().SetValue(0);
    ErrorPin().SetBool(true);
    ConnectedPin().SetValue(0);
    rx_.clear();
}

void TModbusRTU::TakeAnswer()
{
    TCate* c = GetComm();
    // A step takes its bound of bytes, and the buffer holds no more than the
    // longest answer: what fits no answer is known to be none by then.
    if (c->IsOpen() && rx_.size() < kMaxAnswer) {
        // This is the room left for the longest answer. With 250 bytes kept, at most 10 more are
        // taken, and never more than kLineBytesPerStep in one step.
        const int room = int(kMaxAnswer - rx_.size());
        TakeLineBytes(*c, std::min(room, kLineBytesPerStep), [this](uint8_t b) {
            rx_.push_back(b);
            return false;
        });
    }
    // The first three bytes decide the full length including the CRC. A length of 0 means these
    // bytes start no known answer.
    size_t need = rx_.size() >= 3 ? modbus::RtuAnswerLength(rx_.data()) : 0;
    // Five bytes is the shortest frame taken as whole. Until need bytes have arrived, the wait
    // goes on.
    const bool whole = rx_.size() >= 3 && need >= 5 && rx_.size() >= need;
    if (!whole) {
        const bool unknown = rx_.size() >= 3 && need == 0;
        // An unknown start ends the wait at once; otherwise it ends after more than
        // ResponseTimeout ms. The unsigned difference stays correct across a clock wrap: a send at
        // 4294967000 and now at 1000 give 1296.
        if (unknown || GetClock().TickCountMs() - sentAt_ > uint32_t(ResponseTimeout)) {
            qCInfo(lcModbusRtu) << Name.c_str() << "no valid answer, bytes:" << rx_.size();
            EndWithoutAnswer();
        }
        return;
    }
    // The CRC covers every byte before the last two, which hold it low byte first: 0x1234 must
    // arrive as 0x34, then 0x12.
    const uint16_t crc = modbus::Crc16(rx_.data(), need - 2);
    if (rx_[need - 2] != uint8_t(crc) || rx_[need - 1] != uint8_t(crc >> 8)) {
        qCInfo(lcModbusRtu) << Name.c_str() << "answer with a wrong CRC";
        EndWithoutAnswer();
        return;
    }
    const int count = DataPort()->PinCount();
    // The answer is parsed without its CRC and checked against the unit and function that were
    // sent and the pin count. A frame from another unit or for another function fails here.
    modbus::TAnswer a = modbus::ParseSerialAnswer(rx_.data(), need - 2, sentUnit_, FunctionCode, count);
    if (a.kind != modbus::TAnswer::Good && a.kind != modbus::TAnswer::Exception) {
        qCInfo(lcModbusRtu) << Name.c_str() << "answer does not fit the request";
        EndWithoutAnswer();
        return;
    }
    Outstanding = nullptr;
    rx_.clear();
    BusyPin().SetValue(0);
    ConnectedPin().SetBool(true);
    if (a.kind == modbus::TAnswer::Exception) {
        // An exception is still a valid answer: exception code 2 gives Error 258.
        ErrorPin().SetValue(256 + a.exceptionCode);
        return;
    }
    ErrorPin().SetValue(0);
    // Write functions take no data from the answer, so their data pins keep the values they were
    // given.
    if (!modbus::ReadsData(FunctionCode))
        return;
    auto& pins = DataPort()->Pins;
    const bool bits = modbus::CarriesBits(FunctionCode);
    for (size_t k = 0; k < pins.size() && k < a.data.size(); ++k) {
        if (bits)
            pins[k]->SetBool(a.data[k] != 0);
        else
            pins[k]->SetValue(a.data[k]);
    }
}

// Each step first takes the unit id, then either gathers the awaited answer or sends a pending
// request, and last looks for a clock fall. A step that sends returns early, so an edge in that
// step is seen one step later, because LastSendClock is unchanged.
void TModbusRTU::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    const Extended uid = ControlPort()->Pins[0]->GetValue();
    // NaN gives unit 0; any other value is clamped to 0..255 and rounded, so 17.6 becomes 18 and
    // 300 becomes 255.
    UnitId = std::isnan(uid) ? 0 : int32_t(std::lround(std::clamp<double>(double(uid), 0.0, 255.0)));
    if (Outstanding == this) {
        TakeAnswer();
    } else if (requestPending_ && !Outstanding) {
        requestPending_ = false;
        SendRequest();
        return;
    }
    TRTUOutPort* control = ControlPort();
    const bool now = control->Pins[1]->IsHigh();
    // Only a change of level counts, and a change from high to low marks a request as pending.
    // Falls that come while a request is pending or awaited merge into one request.
    if (now != control->LastSendClock) {
        control->LastSendClock = now;
        if (!now)
            requestPending_ = true;
    }
}

// ---- settings ----

const TSettingsTable& TModbusRTU::Settings() const
{
    static const TSettingsTable table = TSerialInterface::Settings().With(
        {
            {.Kind = TSettingKind::Custom,
             .Id = "LineRows",
             .Build =
                 [](TIOInterface&, THwPropDialog& d) {
                     TSerialLineChoice& ch = SerialLineChoice();
                     d.AddCaption(HwTranslate("Parameter"));
                     d.AddCombo("Baud", ch.BaudRate, 90, SerialBaudRateList());
                     d.AddCombo("Data", ch.DataBits, 90, SerialDataBitsList());
                     d.AddCombo("Parity", ch.Parity, 90, SerialParityList());
                     d.AddCombo("Stop", ch.StopBits, 90, SerialStopBitsList());
                 }},
            {.Kind = TSettingKind::Caption,
             .Id = "Function",
             .Label = TDriverText::Computed([](TIOInterface& i) {
                 return CommTranslate("Funktion") + " " + static_cast<TModbusRTU&>(i).FunctionText();
             })},
            {.Kind = TSettingKind::Integer,
             .Id = "StartAddress",
             .Label = "Start address",
             .Access = Field(&TModbusRTU::StartAddress),
             .Min = 1,
             .Max = 65536,
             .Default = 1,
             .Editor = TSettingEditor::Spin,
             .Width = 60},
            {.Kind = TSettingKind::Integer,
             .Id = "Channels",
             .Label = TDriverText::Word(CommTranslate, "Kanäle"),
             .Access = Number<TModbusRTU>([](TModbusRTU& m) { return int64_t(m.DataPort()->PinCount()); },
                                          [](TModbusRTU& m, int64_t n) { m.ChannelCount = int32_t(n); }),
             .Min = 1,
             .Max = 64,
             .Default = 1,
             .Editor = TSettingEditor::Spin,
             .Width = 60,
             .Shown = [](TIOInterface& i) { return !modbus::SingleValue(static_cast<TModbusRTU&>(i).FunctionCode); }},
            {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
            {.Kind = TSettingKind::Integer,
             .Id = "ResponseTimeout",
             .Label = "Response timeout [ms]",
             .Access = Field(&TModbusRTU::ResponseTimeout),
             .Min = 0,
             .Max = 20000,
             .Default = 2000,
             .Editor = TSettingEditor::Spin,
             .Width = 60},
            {.Kind = TSettingKind::Integer,
             .Id = "UnitId",
             .Access = Field(&TModbusRTU::UnitId),
             .Min = 0,
             .Max = 255,
             .Default = 255,
             .OnPage = false},
        },
        {{"UnitId"}, {"StartAddress"}, {"ResponseTimeout"}});
    return table;
}

void TModbusRTU::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // The Channels row only stores ChannelCount, so the pins are rebuilt here, and BuildPins
    // clamps the count to 1..64.
    DataPort()->BuildPins(FunctionCode, ChannelCount);
    BuildPinList();
}

void TModbusRTU::writeToStream(TStream& s, TWriter& w)
{
    TSerialInterface::writeToStream(s, w);
    WriteComLine(w);
}

void TModbusRTU::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    ReadComLine(r);
    // The data pins came back with their port.
    ChannelCount = std::max(1, DataPort()->PinCount());
    if (DataPort()->PinCount() > 64 || DataPort()->PinCount() < 1) {
        DataPort()->BuildPins(FunctionCode, ChannelCount);
        BuildPinList();
    }
    CopyAddressToPorts();
}

} // namespace vk
