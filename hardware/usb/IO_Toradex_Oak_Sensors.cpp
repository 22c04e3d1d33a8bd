/*
 * Builds one Toradex Oak interface per product code and chooses its ports: a sensor port for the
 * measuring products, opto inputs, four relays, or three digital IO ports. Each reading port calls
 * ReadNewest, which drains the HID input queue and keeps the last report. A sensor port scales the
 * 16-bit little-endian channels that start at byte 3. The relays and the digital IO write a report
 * only when an output changed. SimStart flushes queued input and switches the device's reporting
 * on, and SimStop switches it off. For DigitalIO the interface's own step serves all three ports
 * from one report.
 */
#include "hardware/usb/IO_Toradex_Oak_Sensors.h"

#include "core/Translation.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/HidDevice.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <chrono>
#include <iterator>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcOak, "velmarok.driver.oak")

namespace {

constexpr size_t kReportMax = 32;
constexpr size_t kFeatureSize = 33;
// Reports taken at most in one look: the device keeps sending while reporting is on.
constexpr int kDrainLimit = 128;

// Each entry's fields are used as name, short name, pin maximum, signed and scale. For example, a
// humidity raw value of 5000 × 1e-4 gives 0.5.
constexpr TOakChannel kHumidity[] = {{"Humidity", "RH", 1, false, 1e-4}, {"Temperature [K]", "T", 5, false, 1e-2}};
constexpr TOakChannel kPressure[] = {{"Pressure [Pa]", "P", 5, false, 10}, {"Temperature [K]", "T", 5, false, 0.1}};
constexpr TOakChannel kLux[] = {{"Lux", "Lux", 1, false, 1}};
constexpr TOakChannel kDistance[] = {{"Distance [m]", "D", 1, false, 1e-4}};
constexpr TOakChannel kMotion[] = {{"Motion", "M", 1, false, 1}};
constexpr TOakChannel kCurrent[] = {{"Current [mA]", "mA", 1, false, 1e-3}};
constexpr TOakChannel kTilt[] = {{"Accelleration [m/s\u00B2]", "ACC", 1, false, 1e-3},
                                 {"Zenith [rad]", "ZEN", 1, false, 1e-4},
                                 {"Azimuth [rad]", "AZI", 1, false, 1e-4}};
constexpr TOakChannel kAcceleration[] = {{"Acceleration X [m/s\u00B2]", "AX", 1, true, 1e-3},
                                         {"Acceleration Y [m/s\u00B2]", "AY", 1, true, 1e-3},
                                         {"Acceleration Z [m/s\u00B2]", "AZ", 1, true, 1e-3}};
constexpr TOakChannel kRotation[] = {
    {"Angle [rad]", "RAD", 1, false, 1e-4}, {"Magnitude", "MAG", 1, false, 1}, {"Status", "STA", 5, false, 1}};
constexpr TOakChannel kVolts[] = {{"Voltage 0", "CH0", 1, true, 1e-3}, {"Voltage 1", "CH1", 1, true, 1e-3},
                                  {"Voltage 2", "CH2", 1, true, 1e-3}, {"Voltage 3", "CH3", 1, true, 1e-3},
                                  {"Voltage 4", "CH4", 1, true, 1e-3}, {"Voltage 5", "CH5", 1, true, 1e-3},
                                  {"Voltage 6", "CH6", 1, true, 1e-3}, {"Voltage 7", "CH7", 1, true, 1e-3}};

template <size_t N> std::unique_ptr<TOakSensorPort> Sensor(const TOakChannel (&c)[N], uint32_t intervalMs)
{
    // N comes from the array, so the port gets exactly its channels.
    return std::make_unique<TOakSensorPort>(c, int(N), intervalMs);
}

std::string ProductName(uint16_t code)
{
    // An unknown code gives only the prefix. The relays' name is the one translated entry.
    const char* name = "";
    switch (code) {
    case THID_OAK::Humidity: name = "Humidity Sensor"; break;
    case THID_OAK::Pressure: name = "Pressure Sensor"; break;
    case THID_OAK::Lux: name = "Lux Sensor"; break;
    case THID_OAK::Distance: name = "Distance Sensor"; break;
    case THID_OAK::Motion: name = "Motion Detector"; break;
    case THID_OAK::Current: name = "4-20mA Sensor"; break;
    case THID_OAK::Tilt: name = "Inclination Sensor"; break;
    case THID_OAK::Rotation: name = "Rotation Encoder"; break;
    case THID_OAK::Relays: return "Toradex Oak\r4 " + HwTranslate("Relais");
    case THID_OAK::Volts: name = "+/-10V ADC"; break;
    case THID_OAK::Opto: name = "8 Opto Inputs"; break;
    case THID_OAK::DigitalIO: name = "Digital IO"; break;
    case THID_OAK::kAccelerationCode: name = "Acceleration Sensor"; break;
    default: break;
    }
    return std::string("Toradex Oak\r") + name;
}

// Channel k's low byte is at 3+2k and its high byte at 4+2k; for example, the bytes 0x10 and 0x27
// give 10000.
uint16_t Channel(const uint8_t* report, int k) { return uint16_t(report[3 + 2 * k] | report[4 + 2 * k] << 8); }

void Sleep10()
{
    // The pause is skipped in fast mode.
    if (!HwFastMode())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

// ---- ports ---------------------------------------------------------------------------------

THID_OAK_Port::THID_OAK_Port()
{
    Name = HwTranslate("Kan\u00E4le");
    SetInputPort(true);
}

TOakSensorPort::TOakSensorPort(const TOakChannel* channels, int count, uint32_t intervalMs)
    : Channels(channels), IntervalMs(intervalMs)
{
    for (int k = 0; k < count; ++k)
        AddPin(channels[k].Name, channels[k].Short, 0, channels[k].Max, false);
    SetInputPort(true);
}

void TOakSensorPort::MachEsJetzt()
{
    if (Handle < 0 || !Running || !Owner)
        return;
    if (IntervalMs > 0) {
        const uint32_t now = GetClock().TickCountMs();
        // If the clock goes back below LastRead, the interval restarts instead of waiting out a
        // wrapped difference.
        if (now < LastRead)
            LastRead = now;
        // For example, with an interval of 1000 ms and a read at 1000, a step at 1500 does
        // nothing.
        if (now - LastRead < IntervalMs)
            return;
    }
    uint8_t report[kReportMax];
    const int n = Owner->ReadNewest(report);
    const int count = int(Pins.size());
    // A report too short for every channel is dropped.
    if (n >= 5 + 2 * (count - 1)) {
        LastRead = GetClock().TickCountMs();
        for (int k = 0; k < count; ++k) {
            const uint16_t raw = Channel(report, k);
            const double v = Channels[k].Signed ? double(int16_t(raw)) : double(raw);
            Pins[size_t(k)]->SetValue(Extended(v * Channels[k].Scale));
        }
    }
    // An interval of 0 (Volts) reads in every step and waits 1 instead.
    if (IntervalMs == 0)
        Wait(1);
}

TOakOptoPort::TOakOptoPort()
{
    for (int i = 0; i < 8; ++i)
        AddPin("Opto IN " + std::to_string(i), "CH" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

void TOakOptoPort::MachEsJetzt()
{
    if (Handle < 0 || !Running || !Owner)
        return;
    uint8_t report[kReportMax];
    // Without a report the inputs keep what they showed: low would look like a real state.
    if (Owner->ReadNewest(report) >= 4)
        for (size_t i = 0; i < 8; ++i)
            Pins[i]->SetBool((report[3] >> i) & 1);
    Wait(1);
}

TOakRelayPort::TOakRelayPort()
{
    for (int i = 0; i < 4; ++i)
        AddPin(HwTranslate("Relais") + " " + std::to_string(i), "RL" + std::to_string(i), 0, 5, false);
    SetInputPort(false);
}

void TOakRelayPort::MachEsJetzt()
{
    if (Handle < 0 || !Running || !Owner)
        return;
    // LastState holds what was last sent, so the report goes out only when a relay changed. Byte 0
    // stays 0, and bytes 1..4 carry the relays.
    bool changed = false;
    uint8_t report[5] = {0};
    for (size_t i = 0; i < 4; ++i) {
        TPin& p = *Pins[i];
        const bool on = p.IsHigh();
        if (on != p.LastState) {
            p.LastState = on;
            changed = true;
        }
        report[1 + i] = on ? 1 : 0;
    }
    if (!changed)
        return;
    Owner->WriteReport(report, sizeof report);
    Wait(10);
}

TOAK_DIOPort::TOAK_DIOPort(int index) : Index(index)
{
    const std::string letter(1, char('A' + index));
    Name = "Port " + letter;
    for (int i = 0; i < 8; ++i) {
        TPin* p = AddPin(letter + std::to_string(i), letter + std::to_string(i), 0, 5, true);
        p->DirectionSelectable = 1;
        // By default A4..A7 and all of C are outputs, and all of B is an input.
        p->IsOutput = index == 2 || (index == 0 && i >= 4) ? 1 : 0;
    }
    IsInputPort = index == 1;
}

// Input pins contribute 0 whatever their level.
uint8_t TOAK_DIOPort::OutputByte() const
{
    uint8_t b = 0;
    for (size_t i = 0; i < 8; ++i)
        if (Pins[i]->IsOutput && Pins[i]->IsHigh())
            b |= uint8_t(1u << i);
    return b;
}

void TOAK_DIOPort::SimStart()
{
    THID_OAK_Port::SimStart();
    if (!Owner || Handle < 0)
        return;
    // Feature kind 2+Index gets the port's output mask, and kind 5+Index its open-drain mask. The
    // open-drain mask is taken from DriverInts[0] == 1, as chosen in ConfigurePin.
    uint8_t outputs = 0, openDrain = 0;
    for (size_t i = 0; i < 8; ++i) {
        if (Pins[i]->IsOutput)
            outputs |= uint8_t(1u << i);
        if (Pins[i]->DriverInts[0] == 1)
            openDrain |= uint8_t(1u << i);
    }
    Owner->SetFeature(uint8_t(2 + Index), outputs);
    Sleep10();
    Owner->SetFeature(uint8_t(5 + Index), openDrain);
    Sleep10();
}

// ---- the interface -------------------------------------------------------------------------

THID_OAK::THID_OAK(uint16_t code) : Code(code)
{
    Name = ProductName(code);
    VendorId = kVendor;
    // The product id is the code's low 12 bits; for example, code 0x1234 gives 0x234.
    ProductId = uint16_t(code & 0x0FFF);
    Configured.VendorId = VendorId;
    Configured.ProductId = ProductId;
    EnumDevices(DeviceList, VendorId, ProductId);
    switch (code) {
    case Humidity: Ports.push_back(Sensor(kHumidity, 1000)); break;
    case Pressure: Ports.push_back(Sensor(kPressure, 1000)); break;
    case Lux: Ports.push_back(Sensor(kLux, 1000)); break;
    case Distance: Ports.push_back(Sensor(kDistance, 500)); break;
    case Motion: Ports.push_back(Sensor(kMotion, 500)); break;
    case Current: Ports.push_back(Sensor(kCurrent, 500)); break;
    case Tilt: Ports.push_back(Sensor(kTilt, 100)); break;
    case kAccelerationCode: Ports.push_back(Sensor(kAcceleration, 100)); break;
    case Rotation: Ports.push_back(Sensor(kRotation, 500)); break;
    case Volts: Ports.push_back(Sensor(kVolts, 0)); break;
    case Opto: Ports.push_back(std::make_unique<TOakOptoPort>()); break;
    case Relays: Ports.push_back(std::make_unique<TOakRelayPort>()); break;
    case DigitalIO:
        for (int i = 0; i < 3; ++i)
            Ports.push_back(std::make_unique<TOAK_DIOPort>(i));
        break;
    default: break;
    }
    for (auto& p : Ports)
        static_cast<THID_OAK_Port&>(*p).Owner = this;
    BuildPinList();
    CopyAddressToPorts();
}

const TSettingsTable& THID_OAK::Settings() const
{
    static const TSettingsTable table{{DeviceSettingRow()}, {}};
    return table;
}

void THID_OAK::getKonfigData()
{
    // The device list is refreshed before the page is filled.
    ListDevices();
    TIOInterface::getKonfigData();
    TPinEdit* editor = PinPortDialog()->PinEdit;
    editor->SetPortlisteOf(Ports);
    editor->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void THID_OAK::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    TakeDeviceRow();
    BuildPinList();
}

void THID_OAK::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin || !pin->Configurable)
        return;
    // The dialog edits these copies; the pin takes them only when ShowModal returns 1.
    int direction = pin->IsOutput ? 1 : 0;
    int mode = pin->DriverInts[0] == 1 ? 1 : 0;
    {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        d->AddCombo(HwTranslate("Richtung"), direction, 150, {HwTranslate("Eingang"), HwTranslate("Ausgang")});
        d->AddCombo("Output mode", mode, 150, {"CMOS", "OPEN DRAIN"});
        if (d->ShowModal() == 1) {
            pin->IsOutput = direction == 1 ? 1 : 0;
            pin->DriverInts[0] = mode;
            BuildPinList();
        }
    }
    editor->ShowPin(pin);
    editor->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

bool THID_OAK::SetFeature(uint8_t kind, uint8_t value)
{
    // Bytes 0..2 stay 0 and byte 3 is 1. The kind goes in byte 4 and the value in byte 6; the rest
    // of the 33 bytes stay 0.
    uint8_t report[kFeatureSize] = {0, 0, 0, 1, kind, 0, value};
    return SendFeature(report, sizeof report);
}

int THID_OAK::ReadNewest(uint8_t* report)
{
    const int h = Handle();
    if (h == kInvalidHandle)
        return 0;
    uint8_t buf[kReportMax];
    int got = 0;
    // Up to kDrainLimit reads are made with timeout 0, each overwriting report, so the newest
    // report wins and got is its length. When nothing was queued, the result is 0.
    for (int i = 0; i < kDrainLimit; ++i) {
        const int n = HidBackend().Read(h, buf, sizeof buf, 0);
        if (n == 0)
            break;
        // A failed read closes the device, and the warning is given once per run because SimStart
        // clears said_. Later calls see the invalid handle and return 0.
        if (n < 0) {
            CloseDevice();
            if (!said_) {
                said_ = true;
                HwWarning(Name, ByLanguage("Die Verbindung zum Oak-Ger\u00E4t ist abgerissen; seine Pins bleiben "
                                           "bis zum n\u00E4chsten Start, wie sie sind.",
                                           "The Oak device was disconnected; its pins stay as they are until the "
                                           "next start.",
                                           "L'appareil Oak a \u00E9t\u00E9 d\u00E9connect\u00E9 ; ses broches restent "
                                           "inchang\u00E9es jusqu'au prochain d\u00E9marrage."));
            }
            return 0;
        }
        std::copy(buf, buf + n, report);
        got = n;
    }
    return got;
}

void THID_OAK::SimStart()
{
    said_ = false;
    THIDInterface::SimStart();
    const int h = Handle();
    if (h == kInvalidHandle) {
        // said_ is set here to keep to one warning per run.
        said_ = true;
        HwWarning(Name, ByLanguage("Das Oak-Ger\u00E4t ist nicht angeschlossen; seine Pins bleiben in diesem Lauf, "
                                   "wie sie sind.",
                                   "The Oak device is not connected; its pins stay as they are in this run.",
                                   "L'appareil Oak n'est pas connect\u00E9 ; ses broches restent inchang\u00E9es "
                                   "pendant cette ex\u00E9cution."));
        return;
    }
    // Reports still queued are dropped before reporting starts.
    HidBackend().Flush(h);
    SetReportingFeature(true);
}

void THID_OAK::SimStop()
{
    SetReportingFeature(false);
    THIDInterface::SimStop();
}

void THID_OAK::MachEsJetzt()
{
    if (Code != DigitalIO) {
        TIOInterface::MachEsJetzt();
        return;
    }
    if (AnyWaiting() || Handle() == kInvalidHandle || !Running)
        return;
    uint8_t report[kReportMax];
    const int n = ReadNewest(report);
    // ReadNewest may have closed the device.
    if (Handle() == kInvalidHandle)
        return;
    bool changed = false;
    uint8_t out[7] = {0};
    for (int p = 0; p < 3; ++p) {
        auto& port = static_cast<TOAK_DIOPort&>(*Ports[size_t(p)]);
        for (size_t i = 0; i < 8; ++i) {
            TPin& pin = *port.Pins[i];
            if (pin.IsOutput) {
                const bool on = pin.IsHigh();
                if (on != pin.LastState) {
                    pin.LastState = on;
                    changed = true;
                }
            } else if (n >= 6) {
                pin.SetBool((report[3 + p] >> i) & 1);
            }
        }
        // Port p's output byte goes in out[1+2p], and the bytes between stay 0. When any output
        // changed, the report carries every port's byte.
        out[1 + 2 * p] = port.OutputByte();
    }
    if (changed)
        WriteReport(out, sizeof out);
    Wait(10);
}

} // namespace vk
