/*
 * Reads the ELV SLA1's records off the line and sets the channel pins. Each step feeds up to
 * kLineBytesPerStep bytes through Receive, which removes DLE escapes and gathers a record in Frame
 * until an unescaped ETX, then checks and decodes it. Escaped and Overlong carry the parser's
 * state from one byte to the next and across steps.
 */
#include "hardware/serial/io_ELV_SLA1.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/framework/DriverSettings.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcSla1, "velmarok.driver.sla1")

namespace {
constexpr uint8_t STX = 0x02, ETX = 0x03, DLE = 0x10;
}

void TELV_SLA1DInPort::SimStart()
{
    Frame.clear();
    Frame.reserve(kMaxFrame);
    Escaped = false;
    Overlong = false;
    TSerialDInPort::SimStart();
}

void TELV_SLA1DInPort::Receive(uint8_t b)
{
    // A DLE that is not itself escaped is dropped and makes the next byte plain data, even when
    // that byte is STX, ETX or DLE.
    if (!Escaped && b == DLE) {
        Escaped = true;
        return;
    }
    const bool data = Escaped;
    Escaped = false;
    if (Overlong && !data && b == STX) {
        // Whatever overflowed is no record; the module's next one starts here.
        Frame.assign(1, char(b));
        Overlong = false;
        return;
    }
    if (data || b != ETX) {
        // Bytes beyond kMaxFrame are not kept; Overlong then makes the record be dropped at its
        // ETX.
        if (Frame.size() < kMaxFrame)
            Frame.push_back(char(b));
        else
            Overlong = true;
        return;
    }
    // The record is complete: STX, channel, two bytes, four value bytes.
    if (Overlong || Frame.size() < 8 || uint8_t(Frame[0]) != STX) {
        qCDebug(lcSla1) << "record dropped:" << Frame.size() << "bytes";
    } else if (const auto channel = uint8_t(Frame[1]); channel < Pins.size()) {
        const auto byte = [this](size_t i) { return uint32_t(uint8_t(Frame[i])); };
        // Bytes 4..7 form a little-endian signed value: 0x39,0x30,0x00,0x00 is 12345, shown as
        // 123.45, and four 0xFF bytes give -0.01.
        const auto value = int32_t(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24);
        Pins[channel]->SetValue(Extended(value) / 100);
    } else {
        qCDebug(lcSla1) << "record for channel" << channel << "dropped";
    }
    Frame.clear();
    Overlong = false;
}

void TELV_SLA1DInPort::MachEsJetzt()
{
    if (!Comm || !Comm->IsOpen())
        return;
    TakeLineBytes(*Comm, kLineBytesPerStep, [this](uint8_t b) {
        Receive(b);
        return false;
    });
}

TELV_SLA1::TELV_SLA1()
{
    Name = "ELV SLA1";
    Legacy = true;
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalIn, 4, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Eingang ", "Input ", "Entrée "}, "SL", 0, 5, false, 1, MakePort<TELV_SLA1DInPort>},
    };
    AddPorts(*this, ports);
    OutputPinCount = 0;
    BuildPinList();
    CopyAddressToPorts();
}

void TELV_SLA1::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1, true);
}

const TSettingsTable& TELV_SLA1::Settings() const
{
    static const TSettingsTable table =
        TSettingsTable{{{.Kind = TSettingKind::Caption, .Id = "Baud", .Label = "BAUDRATE => 9600"}, SerialComRow()}}
            .With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

} // namespace vk
