/*
 * Switches the four relays of a DLP-IOR4, one relay per step. MachEsJetzt walks Current round 0..3
 * and writes a relay's command byte only when its pin's state differs from the state stored in its
 * DriverFlag, which is updated only after a successful write. SimStart marks every relay unsent,
 * so each one is written on its first turn of a run.
 */
#include "hardware/serial/io_DLP_IOR4.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/framework/DriverSettings.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcIor4, "velmarok.driver.dlp_ior4")

namespace {
// What a pin's DriverFlag holds: the state last sent, or none yet this run.
constexpr uint8_t kOff = 0, kOn = 1, kUnsent = 2;
}

char TDLP_IOR4Port::Command(int relay, bool on)
{
    static const char kOnCmd[] = "1234", kOffCmd[] = "QWER";
    // relay & 3 keeps the index inside the four-character tables; for example, relay 5 uses relay
    // 1's byte.
    return on ? kOnCmd[relay & 3] : kOffCmd[relay & 3];
}

void TDLP_IOR4Port::SimStart()
{
    Current = 0;
    // kUnsent equals neither kOn nor kOff, so each relay's first turn always sends it.
    for (auto& p : Pins)
        p->DriverFlag() = kUnsent;
    TSerialPort::SimStart();
    if (Comm && Comm->IsOpen())
        Comm->PurgeIn();
}

void TDLP_IOR4Port::MachEsJetzt()
{
    if (!Comm || !Comm->IsOpen() || Pins.empty())
        return;
    const int relay = Current;
    // The turn advances before anything can return, so a missing pin or an unchanged relay never
    // stops the rotation.
    Current = (Current + 1) % 4;
    TPin* pin = Pin(relay);
    if (!pin)
        return;
    const uint8_t state = pin->IsHigh() ? kOn : kOff;
    if (state == pin->DriverFlag())
        return;
    const char c = Command(relay, state == kOn);
    if (Comm->Write(&c, 1) != 1) {
        // Not sent: tried again when this relay's turn comes round.
        qCWarning(lcIor4) << "relay" << relay + 1 << "could not be switched";
        return;
    }
    pin->DriverFlag() = state;
}

TDLP_IOR4::TDLP_IOR4()
{
    Name = "DLP-IOR4";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 4, TDriverText::Word(HwTranslate, "Kanäle"), TDriverText::Word(HwTranslate, "Relais", " "),
         "RL", 0, 5, false, 1, MakePort<TDLP_IOR4Port>},
    };
    AddPorts(*this, ports);
    BuildPinList();
    OutputPinCount = 4;
    BaseAddress = 0;
    CopyAddressToPorts();
}

void TDLP_IOR4::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
    GetComm()->SetBisteGDM(false);
}

const TSettingsTable& TDLP_IOR4::Settings() const
{
    // The COM number is stored as an integer, not a byte.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM"}});
    return table;
}

} // namespace vk
