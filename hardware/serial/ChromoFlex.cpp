/*
 * Builds and sends USP3 frames from three output pins when a fourth pin, the clock, falls.
 * TChromoFlexOutPort::MachEsJetzt tracks the clock pin across steps. On each falling edge it
 * passes the address, command and data text to Frame, passes the frame to Stuff, and writes the
 * result once. Frame packs the start byte 0xCA, three address bytes and two length bytes (high
 * byte first), the command, the data, and a CRC-16 started at 0xFFFF.
 */
#include "hardware/serial/ChromoFlex.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "platform/Codepage.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcChromoFlex, "velmarok.driver.chromoflex")

namespace {

// Rounded and limited to 0..max; below 0 or not a number gives 0.
uint32_t Field(Extended v, uint32_t max)
{
    if (!(v > 0))
        return 0;
    // Examples with max 255: 3.5 gives 4, 300 gives 255 and -2 gives 0.
    return uint32_t(std::nearbyint(double(std::min(v, Extended(max)))));
}

} // namespace

std::string TChromoFlex::Frame(Extended address, Extended command, const std::string& data)
{
    const std::string bytes = Utf8ToCp1252(data);
    const uint32_t a = Field(address, 0xFFFFFF);
    // Text over 65535 bytes is cut so that its length fits the two length bytes.
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    std::string f{char(0xCA), char(a >> 16), char(a >> 8), char(a), char(n >> 8), char(n),
                  char(Field(command, 255))};
    f.append(bytes, 0, n);
    uint16_t crc = 0xFFFF;
    for (char c : f)
        Crc16Update(uint8_t(c), crc);
    f.push_back(char(crc >> 8));
    f.push_back(char(crc & 0xFF));
    return f;
}

std::string TChromoFlex::Stuff(const std::string& frame)
{
    std::string out;
    out.reserve(frame.size() + 8);
    for (size_t i = 0; i < frame.size(); ++i) {
        const auto b = uint8_t(frame[i]);
        // The start byte stays as it is; for example, CA 01 CA CB becomes CA 01 CB 00 CB 01.
        if (i > 0 && (b == 0xCA || b == 0xCB)) {
            out.push_back(char(0xCB));
            out.push_back(char(b - 0xCA));
        } else {
            out.push_back(char(b));
        }
    }
    return out;
}

void TChromoFlexOutPort::MachEsJetzt()
{
    if (!Comm || !Comm->IsOpen() || Pins.size() < 4)
        return;
    const bool high = Pins[3]->IsHigh();
    // Only a change of the clock acts, and a rising edge is just recorded, so a clock held low
    // sends one frame.
    if (high == ClockHigh)
        return;
    ClockHigh = high;
    if (high)
        return;
    const std::string wire = TChromoFlex::Stuff(
        TChromoFlex::Frame(Pins[0]->GetValue(), Pins[1]->GetValue(), Pins[2]->Text));
    // A failed write is logged and not repeated.
    if (Comm->Write(wire.data(), int(wire.size())) != int(wire.size()))
        qCWarning(lcChromoFlex) << "frame not sent";
}

TChromoFlex::TChromoFlex()
{
    Name = "ChromoFlex";
    Legacy = true;
    auto port = std::make_unique<TChromoFlexOutPort>();
    port->Name = "USP3 frame";
    port->AddPin("Address", "ADR", 0, 5, false);
    port->AddPin("Command", "CMD", 0, 5, false);
    port->AddPin("Data string", "$DTA", 0, 5, false);
    port->AddPin("Clock", "CLK", 0, 5, false);
    port->SetInputPort(false);
    Ports.push_back(std::move(port));
    BuildPinList();
    OutputPinCount = 4;
    CopyAddressToPorts();
}

void TChromoFlex::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
    GetComm()->SetBisteGDM(false);
}

const TSettingsTable& TChromoFlex::Settings() const
{
    // The COM number is stored as an integer here.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM"}});
    return table;
}

} // namespace vk
