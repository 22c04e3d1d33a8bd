/*
 * Drives BMC devices through a LIBADX control taken from the shared pool at run start and given
 * back at stop, with the USB-AD16f's four ports serving as jobs of the library worker. SimStart
 * takes the control under the configured device name and hands it to every port. It then begins
 * each port and attaches it to the worker. SimStop detaches all ports in one call, then releases
 * the control and clears it from the ports. Each port's step takes the result of its last exchange
 * and applies it to its pins. When nothing is pending and 50 ms have passed, the step fills an
 * order and calls Request; Exchange then runs on the worker and posts its result through a
 * latest-value slot.
 */
#include "hardware/usb/IO_BMC_USB_AD16f.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcBmcDevice, "velmarok.driver.bmc.device")

namespace {

constexpr uint32_t kExchangeMs = 50;

// Adds count pins named stem plus index, all with one range; for example, stem AIn with count 16
// gives AIn0 to AIn15. The direction is set once for the whole port after the loop.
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

// Each port leaves the worker before the control returns to the pool. The release uses held_, the
// name the control was taken under, so a DeviceName edited since the start still releases the same
// entry.
TBMC_Device::~TBMC_Device()
{
    for (auto& p : Ports)
        static_cast<TBMC_DevicePort&>(*p).Leave();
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
    // Without the LIBADX library, the missing-driver notice is shown instead of the dialog and 2
    // is returned.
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
    // The address is copied to the ports before the pin list is rebuilt, so the pins follow the
    // settings both after the dialog and after loading.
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
    for (auto& p : Ports) {
        auto& port = static_cast<TBMC_DevicePort&>(*p);
        port.Control = control;
        port.Owner = this;
    }
}

void TBMC_Device::SimStart()
{
    Errors.Reset();
    // held_ is set before the acquire, so SimStop and the destructor release under this name. The
    // ports get the control even when it is null, so after a failed acquire every port's step
    // returns at once.
    held_ = DeviceName;
    Control = AcquireLibadxForRun(held_, DeviceName, Name);
    HandPorts(Control);
    if (!Control)
        return;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    // Each port is begun, which clears its old result, before it is attached, so its first step
    // cannot take a result from an earlier run. A port the worker refuses fails its Attached check
    // and stays idle while the run goes on.
    for (auto& p : Ports) {
        auto& port = static_cast<TBMC_DevicePort&>(*p);
        port.Begin();
        if (!LibadxWorker().Attach(port))
            qCWarning(lcBmcDevice) << Name.c_str() << "has no worker for" << port.Name.c_str();
    }
}

void TBMC_Device::SimStop()
{
    // Waits only for a call still inside the control; the ports leave
    // together, so none begins a run while another leaves.
    std::vector<TLibraryJob*> jobs;
    for (auto& p : Ports)
        jobs.push_back(&static_cast<TBMC_DevicePort&>(*p));
    // Detach comes before the release, so no Exchange uses the control after the pool has it back.
    // HandPorts(nullptr) comes last and makes every later step return at once.
    LibadxWorker().Detach(jobs);
    TIOInterface::SimStop();
    if (Control) {
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    HandPorts(nullptr);
}

// ---- TAD16f ports ---------------------------------------------------------------------------
//
// A port's step takes what its last exchange brought, and while that exchange
// is still asked for or under way it asks for nothing more: the 50 ms between
// exchanges count from the step that hands the next one over.

TAinPort::TAinPort()
{
    Name = "Analog IN (AutoRange)";
    AddPins(*this, "AIn", "AI", 16, true, -10, 10, false);
}

void TAinPort::MachEsJetzt()
{
    // If any check fails, the step does nothing, including taking a finished reading.
    if (!Control || !Running || !LibadxLoaded || !Attached())
        return;
    TReading r;
    // A failed read changes neither the pin nor the channel's range.
    if (reading_.Take(r) && Owner->Errors.Check(r.Status, Owner->Name, "analog input")) {
        Range[r.Channel] = r.Range;
        Pins[r.Channel]->SetValue(r.Value);
    }
    if (Busy())
        return;
    // Channels wired to nothing are passed over.
    for (int n = 0; n < 16 && !Pins[Cursor]->Used; ++n)
        Cursor = uint8_t((Cursor + 1) % 16);
    // If no pin is used, the 16 moves bring the cursor back to where it started and nothing is
    // requested. The interval is checked only once a used channel is found.
    if (!Pins[Cursor]->Used || !IntervalElapsed(kExchangeMs))
        return;
    const int ch = Cursor;
    // The cursor moves past the chosen channel now, so the next exchange begins its search at the
    // following one.
    Cursor = uint8_t((Cursor + 1) % 16);
    uint8_t c = Range[ch];
    // The last value sets the starting range. With code 3 and a last value of 0.5 V, all three
    // checks step it down to 0 (the 1 V range). With 3 V, only the first check applies, giving
    // code 2.
    double v = std::fabs(double(Pins[size_t(ch)]->GetValue()));
    // Down before the read: a small value is read in the smallest range that holds it.
    if (v < 5 && c > 2)
        --c;
    if (v < 2 && c > 1)
        --c;
    if (v < 1 && c > 0)
        --c;
    // channel_ and range_ are written before Request because the worker reads them in Exchange
    // while the port is busy.
    channel_ = uint8_t(ch);
    range_ = c;
    Request();
}

int TAinPort::Exchange(TLibraryWorker&)
{
    // The library's channel numbers are 1-based, so channel 0 is passed as 1.
    TReading r{.Channel = channel_};
    auto read = [&](int range) {
        r.Range = uint8_t(range);
        r.Status = Libadx.AnalogIn(Control, r.Channel + 1, r.Range, &r.Value);
        return r.Status == 0;
    };
    bool ok = read(range_);
    // Up after the read, reading again in each larger range.
    if (ok && std::fabs(r.Value) > 1 && r.Range == 0)
        ok = read(1);
    if (ok && std::fabs(r.Value) > 2 && r.Range < 2)
        ok = read(r.Range + 1);
    if (ok && std::fabs(r.Value) > 5 && r.Range < 3)
        read(r.Range + 1);
    reading_.Put(r);
    return 0;
}

TAoutPort::TAoutPort()
{
    Name = "Analog OUT";
    AddPins(*this, "AOut", "AO", 2, false, -10, 10, false);
}

void TAoutPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !Attached())
        return;
    TWrite w;
    // A value the control refused is sent again in the next exchange.
    if (written_.Take(w))
        for (int ch = 0; ch < 2; ++ch)
            if (w.Send[ch] && Owner->Errors.Check(w.Status[ch], Owner->Name, "analog output"))
                Pins[size_t(ch)]->LastValue = w.Value[ch];
    if (Busy() || !IntervalElapsed(kExchangeMs))
        return;
    bool any = false;
    for (int ch = 0; ch < 2; ++ch) {
        TPin& pin = *Pins[size_t(ch)];
        order_.Value[ch] = pin.GetValue();
        // Each channel is flagged on its own, so an unchanged channel is not rewritten while the
        // other one changes. With no change at all, no exchange is requested.
        order_.Send[ch] = order_.Value[ch] != pin.LastValue;
        any = any || order_.Send[ch];
    }
    if (any)
        Request();
}

int TAoutPort::Exchange(TLibraryWorker&)
{
    TWrite w = order_;
    for (int ch = 0; ch < 2; ++ch)
        if (w.Send[ch])
            w.Status[ch] = Libadx.AnalogOut(Control, ch + 1, 0, float(w.Value[ch]));
    written_.Put(w);
    return 0;
}

TDinPort::TDinPort()
{
    Name = "Digital IN";
    AddPins(*this, "DIn", "DI", 4, true, 0, 5, true);
}

void TDinPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !Attached())
        return;
    TReading r;
    // Each line's status is checked on its own, so a failed line keeps its old pin state while the
    // others update. The inputs are requested every interval, whether or not anything changed.
    if (reading_.Take(r))
        for (int i = 0; i < 4; ++i)
            if (Owner->Errors.Check(r.Status[i], Owner->Name, "digital input"))
                Pins[size_t(i)]->SetBool(r.State[i]);
    if (!Busy() && IntervalElapsed(kExchangeMs))
        Request();
}

int TDinPort::Exchange(TLibraryWorker&)
{
    TReading r;
    for (int i = 0; i < 4; ++i) {
        int16_t state = 0;
        r.Status[i] = Libadx.DigitalInLine(Control, 1, i, &state);
        // Any nonzero state from the library counts as high.
        r.State[i] = state != 0;
    }
    reading_.Put(r);
    return 0;
}

TDoutPort::TDoutPort()
{
    Name = "Digital OUT";
    AddPins(*this, "DOut", "DO", 4, false, 0, 5, true);
}

void TDoutPort::MachEsJetzt()
{
    if (!Control || !Running || !LibadxLoaded || !Attached())
        return;
    TWrite w;
    // A state the control refused is sent again in the next exchange.
    if (written_.Take(w))
        for (int i = 0; i < 4; ++i)
            if (w.Send[i] && Owner->Errors.Check(w.Status[i], Owner->Name, "digital output"))
                Pins[size_t(i)]->LastState = w.On[i];
    if (Busy() || !IntervalElapsed(kExchangeMs))
        return;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        TPin& pin = *Pins[size_t(i)];
        order_.On[i] = pin.IsHigh();
        // Only lines whose state differs from the last accepted one are flagged for sending.
        order_.Send[i] = order_.On[i] != pin.LastState;
        any = any || order_.Send[i];
    }
    if (any)
        Request();
}

int TDoutPort::Exchange(TLibraryWorker&)
{
    TWrite w = order_;
    for (int i = 0; i < 4; ++i)
        if (w.Send[i])
            w.Status[i] = Libadx.DigitalOutLine(Control, 2, i, int16_t(w.On[i] ? -1 : 0));
    written_.Put(w);
    return 0;
}

// ---- TAD16f ---------------------------------------------------------------------------------

TAD16f::TAD16f()
{
    Legacy = true;
    Name = "USB-AD16f";
    // This push order fixes the port indexes; Inputs() depends on the analog input being at index
    // 0.
    Ports.push_back(std::make_unique<TAinPort>());
    Ports.push_back(std::make_unique<TAoutPort>());
    Ports.push_back(std::make_unique<TDinPort>());
    Ports.push_back(std::make_unique<TDoutPort>());
    // Owner is set here as well as in HandPorts, so the ports have an owner before any run.
    for (auto& p : Ports)
        static_cast<TBMC_DevicePort&>(*p).Owner = this;
    CopyAddressToPorts();
    BuildPinList();
}

void TAD16f::getKonfigData()
{
    // An empty device name becomes usbbase before the dialog is filled; a name already set stays.
    if (DeviceName.empty())
        DeviceName = "usbbase";
    TBMC_Device::getKonfigData();
}

} // namespace vk
