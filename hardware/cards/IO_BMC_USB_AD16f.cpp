/*
 * Drives the USB-AD16f module through the LIBADX control. TBMC_Device acquires a control under its
 * device name at SimStart, hands that control and itself to every port, and releases it at SimStop
 * or on destruction. Each port's MachEsJetzt returns at once when there is no control, no run or
 * no loaded library, and otherwise exchanges data at most once per kExchangeMs. The analog input
 * port serves one used channel per turn, stepping its range down before the read and up after it.
 * Every library result passes through Owner->Errors.Check, whose answer decides whether a read or
 * sent value is kept.
 */
#include "hardware/cards/IO_BMC_USB_AD16f.h"

#include "core/Translation.h"
#include "hardware/core/DriverSettings.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"

#include <cmath>

namespace vk {

namespace {

// The minimum gap in milliseconds between two exchanges of one port; every MachEsJetzt here passes
// it to IntervalElapsed.
constexpr uint32_t kExchangeMs = 50;

// Pins are numbered from 0, so a count of 16 with stem "AIn" gives AIn0 to AIn15. The direction is
// set once, after all pins are added, so every pin of the port shares it.
void AddPins(TIOPort& port, const char* stem, const char* shortStem, int count, bool input, Extended min, Extended max,
          bool directionSelectable)
{
    for (int i = 0; i < count; ++i) {
        TPin* p = port.AddPin(stem + std::to_string(i), shortStem + std::to_string(i), min, max, false);
        p->DirectionSelectable = directionSelectable ? 1 : 0;
    }
    port.SetInputPort(input);
}

} // namespace

// ---- TBMC_Device ---------------------------------------------------------------------------

TBMC_Device::TBMC_Device()
{
    Name = "BMC Device";
    BaseAddress = 0;
}

TBMC_Device::~TBMC_Device()
{
    // A non-null Control means a control is still held, so it is released under held_, the name it
    // was acquired under, which need not equal the current DeviceName.
    if (Control)
        TLibadxManager::Instance().Release(held_);
}

const TSettingsTable& TBMC_Device::Settings() const
{
    static const TSettingsTable table{{{.Kind = TSettingKind::Text,
                                        .Id = "Open",
                                        .Label = "Open",
                                        .Access = Field(&TBMC_Device::DeviceName),
                                        .IniKey = "ADDRESS",
                                        .Width = 120,
                                        .MaxLength = 15}},
                                      {{"Open"}}};
    return table;
}

int TBMC_Device::RunConfigDialog()
{
    // Without the library no dialog is shown; 2 is the same result THwPropDialog gives for Cancel.
    if (!LibadxLibrary().Load()) {
        ShowDriverMissing(Name);
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TBMC_Device::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog))
        d->SetPinButtonVisible(false);
}

void TBMC_Device::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_Device::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_Device::HandPorts(void* control)
{
    // Every port is cast to TBMC_DevicePort, so Ports may hold only ports of that kind.
    for (auto& p : Ports) {
        auto& port = static_cast<TBMC_DevicePort&>(*p);
        port.Control = control;
        port.Owner = this;
    }
}

void TBMC_Device::SimStart()
{
    Errors.Reset();
    // The name is saved before acquiring, so that SimStop and the destructor release under the
    // same name even if DeviceName changes during the run.
    held_ = DeviceName;
    Control = AcquireLibadxForRun(held_, DeviceName, Name);
    // Ports are handed the control even when it is null, which keeps their MachEsJetzt idle; after
    // a failure the base SimStart is skipped.
    HandPorts(Control);
    if (!Control)
        return;
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TBMC_Device::SimStop()
{
    TIOInterface::SimStop();
    if (Control) {
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    // Ports are cleared after the release, so that no later exchange uses the released control.
    HandPorts(nullptr);
}

// ---- TAD16f ports ---------------------------------------------------------------------------

TAinPort::TAinPort()
{
    Name = "Analog IN (AutoRange)";
    AddPins(*this, "AIn", "AI", 16, true, -10, 10, false);
}

bool TAinPort::Read(int channel, int range, float& v)
{
    // Channels are 0-based here and 1-based in the library, so channel 0 is library channel 1.
    return Owner->Errors.Check(Libadx.AnalogIn(Control, channel + 1, range, &v), Owner->Name, "analog input");
}

void TAinPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded)
        return;
    // Channels wired to nothing are passed over.
    for (int n = 0; n < 16 && !Pins[Cursor]->Used; ++n)
        Cursor = uint8_t((Cursor + 1) % 16);
    // The skip loop moves at most 16 steps, so with no used pin the cursor ends where it started
    // and nothing is read; the interval is only checked once a used channel is found.
    if (!Pins[Cursor]->Used || !IntervalElapsed(kExchangeMs))
        return;
    const int ch = Cursor;
    // The cursor moves on before the read, so a failed read still lets the next turn try the next
    // channel.
    Cursor = uint8_t((Cursor + 1) % 16);
    TPin& pin = *Pins[size_t(ch)];
    uint8_t c = Range[ch];
    // For example, a last value of 0.8 with range 3 steps down to 2, then 1, then 0 in one call. A
    // last value of 3.0 takes only the first step and ends at range 2.
    double v = std::fabs(double(pin.GetValue()));
    // Down before the read: a small value is read in the smallest range that holds it.
    if (v < 5 && c > 2)
        --c;
    if (v < 2 && c > 1)
        --c;
    if (v < 1 && c > 0)
        --c;
    float x = 0;
    if (!Read(ch, c, x))
        return;
    // Up after it, reading again in each larger range.
    if (std::fabs(x) > 1 && c == 0) {
        c = 1;
        if (!Read(ch, c, x))
            return;
    }
    if (std::fabs(x) > 2 && c < 2) {
        ++c;
        if (!Read(ch, c, x))
            return;
    }
    if (std::fabs(x) > 5 && c < 3) {
        ++c;
        if (!Read(ch, c, x))
            return;
    }
    // A failed read returns before this point, leaving both the stored range and the pin value
    // unchanged.
    Range[ch] = c;
    pin.SetValue(x);
}

TAoutPort::TAoutPort()
{
    Name = "Analog OUT";
    AddPins(*this, "AOut", "AO", 2, false, -10, 10, false);
}

void TAoutPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !IntervalElapsed(kExchangeMs))
        return;
    for (int ch = 0; ch < 2; ++ch) {
        TPin& pin = *Pins[size_t(ch)];
        const Extended v = pin.GetValue();
        // Unchanged values are skipped, and LastValue is updated only on success, so a failed
        // write is tried again at the next interval.
        if (v == pin.LastValue)
            continue;
        if (Owner->Errors.Check(Libadx.AnalogOut(Control, ch + 1, 0, float(v)), Owner->Name, "analog output"))
            pin.LastValue = v;
    }
}

TDinPort::TDinPort()
{
    Name = "Digital IN";
    AddPins(*this, "DIn", "DI", 4, true, 0, 5, true);
}

void TDinPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !IntervalElapsed(kExchangeMs))
        return;
    for (int i = 0; i < 4; ++i) {
        int16_t state = 0;
        // A failed read leaves the pin at its old state.
        if (Owner->Errors.Check(Libadx.DigitalInLine(Control, 1, i, &state), Owner->Name, "digital input"))
            Pins[size_t(i)]->SetBool(state != 0);
    }
}

TDoutPort::TDoutPort()
{
    Name = "Digital OUT";
    AddPins(*this, "DOut", "DO", 4, false, 0, 5, true);
}

void TDoutPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !IntervalElapsed(kExchangeMs))
        return;
    for (int i = 0; i < 4; ++i) {
        TPin& pin = *Pins[size_t(i)];
        const bool on = pin.IsHigh();
        if (on == pin.LastState)
            continue;
        // A high line is sent as -1 and a low line as 0; LastState follows only a successful
        // write, so a failed one is retried.
        if (Owner->Errors.Check(Libadx.DigitalOutLine(Control, 2, i, int16_t(on ? -1 : 0)), Owner->Name,
                                "digital output"))
            pin.LastState = on;
    }
}

// ---- TAD16f ---------------------------------------------------------------------------------

TAD16f::TAD16f()
{
    Legacy = true;
    Name = "USB-AD16f";
    Ports.push_back(std::make_unique<TAinPort>());
    Ports.push_back(std::make_unique<TAoutPort>());
    Ports.push_back(std::make_unique<TDinPort>());
    Ports.push_back(std::make_unique<TDoutPort>());
    // Owner is set now, so ports have their device before the first SimStart hands it over again.
    for (auto& p : Ports)
        static_cast<TBMC_DevicePort&>(*p).Owner = this;
    CopyAddressToPorts();
    BuildPinList();
}

void TAD16f::getKonfigData()
{
    // An empty name falls back to usbbase before the base getKonfigData runs.
    if (DeviceName.empty())
        DeviceName = "usbbase";
    TBMC_Device::getKonfigData();
}

} // namespace vk
