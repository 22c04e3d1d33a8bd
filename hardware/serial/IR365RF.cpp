/*
 * Reads the IR-365 RF thermometer: the port's step takes the bytes waiting on the shared serial
 * object and hands each to Receive, which gathers low nibbles until an end byte closes a record;
 * Decode then sets the temperature, unit and mode pins. SimStart drops gathered nibbles and the
 * input queue so a run starts on a fresh record.
 */
#include "hardware/serial/IR365RF.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/framework/DriverSettings.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcIr365, "velmarok.driver.ir365")

void TIR365RFPort::SimStart()
{
    TSerialPort::SimStart();
    Nibbles.clear();
    if (Comm && Comm->IsOpen())
        Comm->PurgeIn();
}

bool TIR365RFPort::Decode(const std::string& n)
{
    if (n.size() != kRecord || Pins.size() < 3)
        return false;
    const auto N = [&n](size_t i) { return int(uint8_t(n[i]) & 0x0F); };
    // Nibbles 5, 4, 7, 6 go from low to high: N5=3, N4=2, N7=1, N6=0 gives 3 + 32 + 256 = 291,
    // shown as 29.1; bit 0 of nibble 9 makes it negative.
    int t = N(5) + 16 * N(4) + 256 * N(7) + 4096 * N(6);
    if (N(9) & 1)
        t = -t;
    Pins[0]->SetValue(Extended(t) / 10);
    // Bit 2 of nibble 9 drives the unit pin.
    Pins[1]->SetBool(N(9) & 4);
    Pins[2]->SetValue(N(1));
    return true;
}

void TIR365RFPort::Receive(uint8_t b)
{
    // A record is 14 bytes: more without an end byte is noise, not kept.
    if (Nibbles.size() > kRecord)
        Nibbles.erase(0, Nibbles.size() - kRecord);
    Nibbles.push_back(char(b & 0x0F));
    // The end byte is kept as the 14th nibble; an end byte with fewer than 13 nibbles before it
    // does not clear them, so gathering goes on.
    if (b >= 0xE0 && Nibbles.size() > kRecord - 1) {
        if (!Decode(Nibbles))
            qCDebug(lcIr365) << "record of" << Nibbles.size() << "bytes dropped";
        Nibbles.clear();
    }
}

void TIR365RFPort::MachEsJetzt()
{
    if (!Comm || !Comm->IsOpen())
        return;
    TakeLineBytes(*Comm, kLineBytesPerStep, [this](uint8_t b) {
        Receive(b);
        // Returning false keeps taking bytes up to the step's limit.
        return false;
    });
}

TIR365RF::TIR365RF()
{
    Name = "Voltcraft IR-365 RF";
    auto port = std::make_unique<TIR365RFPort>();
    port->Name = "Data";
    port->AddPin("Temp.", "T", -50, 1050, false);
    port->AddPin("°C/°F", "C/F", 0, 5, false);
    port->AddPin("Mode", "MOD", 0, 15, false);
    port->SetInputPort(true);
    Ports.push_back(std::move(port));
    BuildPinList();
    // The only port is an input, so the interface has no output pins.
    OutputPinCount = 0;
    CopyAddressToPorts();
}

void TIR365RF::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    // The base closes the object first; then 2400 baud and one stop bit are set.
    SetModuleLine(*this, TBaudRate::___2400, TStopBits::_1);
}

const TSettingsTable& TIR365RF::Settings() const
{
    // In streams the COM number is stored as a byte.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

} // namespace vk
