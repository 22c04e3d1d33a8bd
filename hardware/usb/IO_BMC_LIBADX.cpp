/*
 * Drives BMC devices through the pooled LIBADX control by way of the library worker. In the step,
 * each port's MachEsJetzt first applies the result the worker last left in a latest-value slot
 * (done_ or scan_). It then counts down to its next look and, when a look is due, stores what the
 * worker must do and calls Request. Exchange runs on the worker: it calls the control, posts the
 * outcome and returns the milliseconds the device needs afterwards. SimStart acquires the control
 * under a name kept in held_ and attaches the ports. SimStop detaches them before releasing the
 * control, and the destructors make the ports leave before releasing a control still held.
 */
#include "hardware/usb/IO_BMC_LIBADX.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <climits>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcBmcLibadx, "velmarok.driver.bmc.libadx")

namespace {

// Milliseconds the circuit steps on after a look at the device.
constexpr double kLibadxWait = 5;
// The pause between two accesses to the iM-AD25a within one look, and after the look.
constexpr double kAd25aWait = 25;

// A menu text, the name of the pin, and whether the port reads from the device.
struct TFunctionRow {
    const char* Item;
    const char* Pin;
    bool Input;
};
// Indexed by the libadxfn code, so the rows keep the order of that enum.
const TFunctionRow kFunctions[libadxfn::Count] = {
    {"AnalogIn [index, range]", "AIN", true},
    {"AnalogOut [index, range]", "AOUT", false},
    {"DigitalIn [index]", "DIN", true},
    {"DigitalOut [index]", "DOUT", false},
    {"DigitalInLine [index, line]", "DIN", true},
    {"DigitalOutLine [index, line]", "DOUT", false},
    {"DigitalDirection [index]", "DIR", false},
};

// Values of 2.5 and above count as high.
bool LogicHigh(Extended v) { return v >= 2.5L; }
int32_t NearestEven(Extended v)
{
    const double r = std::nearbyint(double(v));
    return r >= double(INT32_MAX) ? INT32_MAX : r <= double(INT32_MIN) ? INT32_MIN : int32_t(r);
}

} // namespace

// ---- TBMC_LIBADX -------------------------------------------------------------------------

TBMC_LIBADXPort::TBMC_LIBADXPort()
{
    Name = "LibadX";
    // A new port already has the pin of the default function.
    SetFunction(libadxfn::DigitalOut);
}

void TBMC_LIBADXPort::SetFunction(uint8_t code)
{
    Function = code;
    FreePins();
    const bool known = code < libadxfn::Count;
    TPin* p = AddPin(known ? kFunctions[code].Pin : "", known ? kFunctions[code].Pin : "", 0, 5, false);
    SetInputPort(known && kFunctions[code].Input);
    // Only the digital codes (DigitalIn through DigitalDirection) let the user pick a direction:
    // code 2 can, code 1 cannot, and code 7 is unknown and cannot.
    p->DirectionSelectable = code >= libadxfn::DigitalIn && known ? 1 : 0;
}

void TBMC_LIBADXPort::Begin()
{
    // Drops a result left by the previous run, so that it never reaches the pin.
    done_.Clear();
    // Every run looks at the device in its first step.
    StepCountdown = 0;
}

void TBMC_LIBADXPort::MachEsJetzt()
{
    if (!Running || !Control || Pins.empty() || !LibadxLoaded || !Attached())
        return;
    TPin& pin = *Pins[0];
    TAccess done;
    // Take succeeds only when the worker has left a result since the last step.
    if (done_.Take(done)) {
        if (done.Status != 0) {
            // A refused access zeroes the pin, so an output is written again at the next look.
            qCDebug(lcBmcLibadx) << "LIBADX access" << done.Function << done.Index << done.RangeOrLine
                                 << "failed:" << done.Status;
            pin.SetValue(0);
            LastValue = 0;
            LastState = false;
        } else if (done.Function == libadxfn::AnalogIn || done.Function == libadxfn::DigitalIn ||
                   done.Function == libadxfn::DigitalInLine) {
            // Only the reading functions bring a value back; a successful write changes nothing
            // here.
            pin.SetValue(done.Read);
            LastValue = pin.GetValue();
            LastState = LogicHigh(LastValue);
        }
    }
    // The steps of a look still under way do not count.
    if (Busy())
        return;
    // After a look the countdown stands at 100, so the next 100 steps only count it down and the
    // 101st step looks again.
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    const Extended v = pin.GetValue();
    const bool high = LogicHigh(v);
    bool call = false;
    switch (Function) {
    case libadxfn::AnalogIn:
    case libadxfn::DigitalIn:
    case libadxfn::DigitalInLine:
        call = true;
        break;
    case libadxfn::AnalogOut:
    case libadxfn::DigitalOut:
    case libadxfn::DigitalDirection:
        // Outputs are written only when the value changed; SimStart sets LastValue one below the
        // pin value so the first look always writes.
        call = v != LastValue;
        break;
    case libadxfn::DigitalOutLine:
        // A line follows the logic level only: a change from 3 V to 4 V stays high and writes
        // nothing.
        call = high != LastState;
        break;
    // An unknown code makes no access and leaves LastValue and LastState as they were.
    default:
        return;
    }
    LastValue = v;
    LastState = high;
    if (!call)
        return;
    // access_ is filled before Request hands the port to the worker, which owns it while Busy.
    access_ = {.Function = Function, .Index = Index, .RangeOrLine = RangeOrLine, .Value = v, .High = high};
    Request();
}

int TBMC_LIBADXPort::Exchange(TLibraryWorker&)
{
    // The worker fills in a copy, and only done_ carries Status and Read back to the step.
    TAccess a = access_;
    switch (a.Function) {
    case libadxfn::AnalogIn: {
        float x = 0;
        a.Status = Libadx.AnalogIn(Control, a.Index, a.RangeOrLine, &x);
        a.Read = x;
        break;
    }
    case libadxfn::AnalogOut:
        a.Status = Libadx.AnalogOut(Control, a.Index, a.RangeOrLine, float(a.Value));
        break;
    case libadxfn::DigitalIn: {
        int32_t x = 0;
        a.Status = Libadx.DigitalIn(Control, a.Index, &x);
        a.Read = x;
        break;
    }
    case libadxfn::DigitalOut:
        a.Status = Libadx.DigitalOut(Control, a.Index, NearestEven(a.Value));
        break;
    case libadxfn::DigitalInLine: {
        int16_t x = 0;
        a.Status = Libadx.DigitalInLine(Control, a.Index, a.RangeOrLine, &x);
        // A line reading becomes 5 V or 0 V, so LogicHigh treats it like any other pin value.
        a.Read = x != 0 ? 5.0 : 0.0;
        break;
    }
    case libadxfn::DigitalOutLine:
        // High goes to the control as -1 and low as 0.
        a.Status = Libadx.DigitalOutLine(Control, a.Index, a.RangeOrLine, int16_t(a.High ? -1 : 0));
        break;
    case libadxfn::DigitalDirection:
        a.Status = Libadx.DigitalDirection(Control, a.Index, NearestEven(a.Value));
        break;
    default:
        // An unknown function posts no result and asks for no pause.
        return 0;
    }
    done_.Put(a);
    // The device's breath after an access.
    return int(kLibadxWait);
}

TBMC_LIBADX::TBMC_LIBADX()
{
    Name = "BMC-LIBADX V4";
    Ports.push_back(std::make_unique<TBMC_LIBADXPort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TBMC_LIBADX::~TBMC_LIBADX()
{
    // The port leaves the worker before the control is released, so no Exchange can still be using
    // it.
    Port().Leave();
    if (Control)
        TLibadxManager::Instance().Release(held_);
}

namespace {

// Makes a settings accessor for one int32_t member of the port; the rows using it limit the number
// to the int32_t range, so the cast keeps the value.
template <int32_t TBMC_LIBADXPort::*Member> TSettingAccess PortNumber()
{
    TSettingAccess a;
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TBMC_LIBADX&>(i).Port().*Member); };
    a.SetNumber = [](TIOInterface& i, int64_t v) { static_cast<TBMC_LIBADX&>(i).Port().*Member = int32_t(v); };
    return a;
}

TSettingAccess FunctionAccess()
{
    TSettingAccess a;
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TBMC_LIBADX&>(i).Port().Function); };
    // A new function replaces the port's pin, so the interface's pin list is rebuilt at once.
    a.SetNumber = [](TIOInterface& i, int64_t v) {
        auto& itf = static_cast<TBMC_LIBADX&>(i);
        itf.Port().SetFunction(uint8_t(v));
        itf.BuildPinList();
    };
    return a;
}

// One item per kFunctions row in enum order, so the index chosen is the function code.
std::vector<TDriverText> FunctionItems()
{
    std::vector<TDriverText> items;
    for (const TFunctionRow& f : kFunctions)
        items.emplace_back(f.Item);
    return items;
}

} // namespace

const TSettingsTable& TBMC_LIBADX::Settings() const
{
    // Built once and shared by every interface of this class.
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Text,
          .Id = "Open",
          .Label = "Open",
          .Access = Field(&TBMC_LIBADX::DeviceName),
          .IniKey = "ADDRESS",
          .Width = 120,
          .MaxLength = 255},
         {.Kind = TSettingKind::Choice,
          .Id = "Function",
          .Label = "Function",
          .Access = FunctionAccess(),
          .Max = libadxfn::Count - 1,
          .Default = libadxfn::DigitalOut,
          .Width = 200,
          .Choices = FunctionItems()},
         {.Kind = TSettingKind::Integer,
          .Id = "Index",
          .Label = "Index",
          .Access = PortNumber<&TBMC_LIBADXPort::Index>(),
          .Min = INT32_MIN,
          .Max = INT32_MAX,
          .Bad = TBadValue::Keep,
          .Width = 120,
          .MaxLength = 15},
         {.Kind = TSettingKind::Integer,
          .Id = "RangeOrLine",
          .Label = "Range/Line",
          .Access = PortNumber<&TBMC_LIBADXPort::RangeOrLine>(),
          .Min = INT32_MIN,
          .Max = INT32_MAX,
          .Bad = TBadValue::Keep,
          .Width = 120,
          .MaxLength = 15}},
        {{"Open"}, {"Function"}, {"Index"}, {"RangeOrLine"}}};
    return table;
}

void TBMC_LIBADX::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TBMC_LIBADX::ApplyConfig()
{
    // The rows belong together: a number that cannot be read keeps all of them.
    const std::string bad = UnreadableSetting();
    if (!bad.empty()) {
        HwWarning(Name, std::string(ByLanguage("Keine ganze Zahl bei \"", "Not a whole number in \"",
                                               "Pas un nombre entier dans \"")) +
                            bad +
                            ByLanguage("\": die Einstellungen bleiben, wie sie waren.",
                                       "\": the settings stay as they were.",
                                       "\" : les r\u00E9glages restent inchang\u00E9s."));
        RestoreConfig();
        return;
    }
    TIOInterface::ApplyConfig();
    // Copies the address to the port before the pin list is rebuilt for a possibly changed
    // function.
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_LIBADX::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // A loaded interface gets the same rebuild as a confirmed page.
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_LIBADX::SimStart()
{
    // The name is kept, so the release uses the acquired name even if DeviceName changes during
    // the run.
    held_ = DeviceName;
    Control = AcquireLibadxForRun(held_, DeviceName, Name);
    // Without a control the port keeps a null Control and its step returns at once.
    if (!Control)
        return;
    TBMC_LIBADXPort& p = Port();
    // The port gets the control before Begin and before the worker sees the port.
    p.Control = Control;
    p.Begin();
    if (!p.Pins.empty()) {
        // Whatever the pin holds, the first look writes it.
        p.LastValue = p.Pins[0]->GetValue() - 1;
        // The inverted level makes the first look write a line output too.
        p.LastState = !LogicHigh(p.Pins[0]->GetValue());
    }
    CopyAddressToPorts();
    TIOInterface::SimStart();
    // A port the worker does not take is never Attached, so its step does nothing.
    if (!LibadxWorker().Attach(p))
        qCWarning(lcBmcLibadx) << Name.c_str() << "has no worker";
}

void TBMC_LIBADX::SimStop()
{
    // Waits only for a call still inside the control.
    LibadxWorker().Detach(Port());
    TIOInterface::SimStop();
    if (Control) {
        // Releases under held_, the name the control was acquired under.
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    // Cleared last, after the worker no longer runs this port.
    Port().Control = nullptr;
}

// ---- TBMC_AD25A ---------------------------------------------------------------------------

TBMC_AD25A_AInPort::TBMC_AD25A_AInPort()
{
    Name = "AIN";
    // Sixteen inputs, An1 to An16, each from 0 to 10.
    for (int n = 1; n <= 16; ++n)
        AddPin("Anal. In" + std::to_string(n), "An" + std::to_string(n), 0, 10, false);
    SetInputPort(true);
}

void TBMC_AD25A_AInPort::SimStart()
{
    TIOPort::SimStart();
    // A scan from the previous run never reaches the pins.
    scan_.Clear();
}

void TBMC_AD25A_AInPort::MachEsJetzt()
{
    if (!Control || !LibadxLoaded || !Attached())
        return;
    TScan scan;
    // Only channels whose bit is set change their pin; a channel that failed keeps its old value.
    if (scan_.Take(scan))
        for (int c = 0; c < 16; ++c)
            if (scan.Read & (1u << c))
                Pins[size_t(c)]->SetValue(scan.Value[c]);
    // The steps of a scan still under way do not count.
    if (Busy())
        return;
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    // The worker reads range_, so a page change to Range does not reach a scan that is under way.
    range_ = Range;
    Request();
}

int TBMC_AD25A_AInPort::Exchange(TLibraryWorker& worker)
{
    TScan scan;
    for (int c = 1; c <= 16; ++c) {
        // Waits between channels; when the pause is cut short the scan ends, and the channels
        // posted so far stay.
        if (c > 1 && !worker.Pause(int(kAd25aWait)))
            return 0;
        float x = 0;
        // Only a status of 0 counts as a reading.
        if (Libadx.AnalogIn(Control, c, range_, &x) == 0) {
            scan.Value[c - 1] = x;
            scan.Read = uint16_t(scan.Read | (1u << (c - 1)));
            // Each channel reaches its pin as soon as it is read.
            scan_.Put(scan);
        }
    }
    return int(kAd25aWait);
}

TBMC_AD25A_Digital1bis4::TBMC_AD25A_Digital1bis4()
{
    Name = "DOUT";
    for (int n = 1; n <= 4; ++n)
        AddPin("DOUT " + std::to_string(n), "D" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TBMC_AD25A_Digital1bis4::SimStart()
{
    TIOPort::SimStart();
    Sent = false;
}

void TBMC_AD25A_Digital1bis4::MachEsJetzt()
{
    // Here Busy is checked before the countdown, so the steps of a write under way do not count.
    if (!Control || !LibadxLoaded || !Attached() || Busy())
        return;
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const bool high = Pins[size_t(i)]->IsHigh();
        // The first look of a run (Sent false) sends all four outputs; later looks send only
        // changes, so pin 2 going high sends only output 2.
        send_[i] = !Sent || high != LastState[i];
        high_[i] = high;
        // LastState follows what was handed to the worker, whatever the control answers.
        LastState[i] = high;
        any = any || send_[i];
    }
    Sent = true;
    // When nothing changed, no job is requested and the countdown simply starts again.
    if (any)
        Request();
}

int TBMC_AD25A_Digital1bis4::Exchange(TLibraryWorker& worker)
{
    bool first = true;
    for (int i = 0; i < 4; ++i) {
        if (!send_[i])
            continue;
        // Waits between writes, not before the first; a cut-short pause drops the remaining
        // outputs.
        if (!first && !worker.Pause(int(kAd25aWait)))
            return 0;
        first = false;
        // Output i + 1 is line i of index 1.
        Libadx.DigitalOutLine(Control, 1, i, int16_t(high_[i] ? -1 : 0));
    }
    return int(kAd25aWait);
}

TBMC_AD25A::TBMC_AD25A()
{
    Legacy = true;
    Name = "BMC iM-AD25a";
    Ports.push_back(std::make_unique<TBMC_AD25A_AInPort>());
    Ports.push_back(std::make_unique<TBMC_AD25A_Digital1bis4>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TBMC_AD25A::~TBMC_AD25A()
{
    // Both ports leave the worker before the shared control is released.
    Inputs().Leave();
    Outputs().Leave();
    if (Control)
        TLibadxManager::Instance().Release(held_);
}

namespace {

TSettingAccess RangeAccess()
{
    TSettingAccess a;
    // The choice index (0 or 1) is stored as the range passed to AnalogIn.
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TBMC_AD25A&>(i).Inputs().Range); };
    a.SetNumber = [](TIOInterface& i, int64_t v) { static_cast<TBMC_AD25A&>(i).Inputs().Range = int32_t(v); };
    return a;
}

} // namespace

const TSettingsTable& TBMC_AD25A::Settings() const
{
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Text,
          .Id = "Address",
          .Label = TDriverText::Word(HwTranslate, "Adresse", " (IP)"),
          .Access = Field(&TBMC_AD25A::Address),
          .IniKey = "ADDRESS",
          .DefaultText = "0.0.0.0",
          .Width = 120,
          .MaxLength = 15},
         {.Kind = TSettingKind::Caption, .Id = "Voltage", .Label = TDriverText::Word(HwTranslate, "Spannung")},
         {.Kind = TSettingKind::Choice,
          .Id = "Range",
          .Label = TDriverText::Word(HwTranslate, "Bereich"),
          .Access = RangeAccess(),
          .Max = 1,
          .Default = 1,
          .Width = 130,
          .Choices = {"+/-  5.12 V", "+/- 10.24 V"}}},
        {{"Address"}, {"Range"}}};
    return table;
}

void TBMC_AD25A::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TBMC_AD25A::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_AD25A::SimStart()
{
    // The pool name is kept, so the release still matches after Address changes.
    held_ = PoolName();
    Control = AcquireLibadxForRun(held_, Address, Name);
    // The ports get the result even when it is null, so a failed acquire leaves them idle.
    Inputs().Control = Control;
    Outputs().Control = Control;
    if (!Control)
        return;
    // Every run looks at the module in its first step.
    Inputs().StepCountdown = 0;
    Outputs().StepCountdown = 0;
    TIOInterface::SimStart();
    // Each port becomes its own job; one that is not taken stays idle while the other works.
    for (TLibraryJob* job : {static_cast<TLibraryJob*>(&Inputs()), static_cast<TLibraryJob*>(&Outputs())})
        if (!LibadxWorker().Attach(*job))
            qCWarning(lcBmcLibadx) << Name.c_str() << "has no worker";
}

void TBMC_AD25A::SimStop()
{
    // Waits only for a call still inside the control; the ports leave
    // together, so neither begins a run while the other leaves.
    TLibraryJob* jobs[] = {&Inputs(), &Outputs()};
    LibadxWorker().Detach(jobs);
    TIOInterface::SimStop();
    if (Control) {
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    // Cleared only after both ports have left the worker.
    Inputs().Control = nullptr;
    Outputs().Control = nullptr;
}

} // namespace vk
