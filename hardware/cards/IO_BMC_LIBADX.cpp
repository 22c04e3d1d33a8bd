/*
 * Implements drivers for devices reached through the LIBADX library. The generic interface has one
 * port that performs one selectable library function; the AD25a module has 16 analog inputs and 4
 * digital output lines. Each run acquires a control handle from TLibadxManager under a held name
 * and releases that same name at SimStop or destruction. A port accesses the device only on every
 * (kLibadxStepCountdown+1)-th step, then waits a few milliseconds. Outputs are written only when
 * the value or level changed since the last access.
 */
#include "hardware/cards/IO_BMC_LIBADX.h"

#include "core/Translation.h"
#include "hardware/cards/CardSupport.h"
#include "hardware/core/DriverSettings.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"

#include <QLoggingCategory>

#include <climits>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcBmcLibadx, "velmarok.driver.bmc.libadx")

namespace {

// Milliseconds the circuit steps on after a look at the device.
constexpr double kLibadxWait = 5;
constexpr double kAd25aWait = 25;

// Each row gives the choice-list text, the pin name, and whether the pin is an input.
struct TFunctionRow {
    const char* Item;
    const char* Pin;
    bool Input;
};
// The rows are indexed directly by the libadxfn code, and FunctionItems lists them in this order,
// so the order must match the codes.
const TFunctionRow kFunctions[libadxfn::Count] = {
    {"AnalogIn [index, range]", "AIN", true},
    {"AnalogOut [index, range]", "AOUT", false},
    {"DigitalIn [index]", "DIN", true},
    {"DigitalOut [index]", "DOUT", false},
    {"DigitalInLine [index, line]", "DIN", true},
    {"DigitalOutLine [index, line]", "DOUT", false},
    {"DigitalDirection [index]", "DIR", false},
};

// A value of 2.5 or more counts as high: 2.5 is high, 2.49 is low.
bool LogicHigh(Extended v) { return v >= 2.5L; }
// Rounds with nearbyint, which under the default mode gives 3.5 to 4 and 2.5 to 2, and saturates,
// so 1e12 becomes INT32_MAX.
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
    // A new port starts as DigitalOut, which also creates its single pin.
    SetFunction(libadxfn::DigitalOut);
}

void TBMC_LIBADXPort::SetFunction(uint8_t code)
{
    Function = code;
    // The pins are rebuilt on every change; an unknown code gets one unnamed output pin.
    FreePins();
    const bool known = code < libadxfn::Count;
    TPin* p = AddPin(known ? kFunctions[code].Pin : "", known ? kFunctions[code].Pin : "", 0, 5, false);
    SetInputPort(known && kFunctions[code].Input);
    // Only codes from DigitalIn upward let the user choose the pin's direction.
    p->DirectionSelectable = code >= libadxfn::DigitalIn && known ? 1 : 0;
}

void TBMC_LIBADXPort::MachEsJetzt()
{
    // Nothing happens until SimStart has handed over a handle and while the library is not loaded.
    if (!Running || !Control || Pins.empty() || !LibadxLoaded)
        return;
    // With a countdown of N, the device is accessed on every (N+1)-th step.
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    TPin& pin = *Pins[0];
    const Extended v = pin.GetValue();
    const bool high = LogicHigh(v);
    int32_t result = 0;
    switch (Function) {
    case libadxfn::AnalogIn: {
        float x = 0;
        result = Libadx.AnalogIn(Control, Index, RangeOrLine, &x);
        if (result == 0)
            pin.SetValue(x);
        break;
    }
    case libadxfn::AnalogOut:
        // Written only when the value differs from the one after the last access; SimStart sets
        // LastValue one below the pin so that the first access writes.
        if (v != LastValue)
            result = Libadx.AnalogOut(Control, Index, RangeOrLine, float(v));
        break;
    case libadxfn::DigitalIn: {
        int32_t x = 0;
        result = Libadx.DigitalIn(Control, Index, &x);
        if (result == 0)
            pin.SetValue(x);
        break;
    }
    case libadxfn::DigitalOut:
        if (v != LastValue)
            result = Libadx.DigitalOut(Control, Index, NearestEven(v));
        break;
    case libadxfn::DigitalInLine: {
        int16_t x = 0;
        result = Libadx.DigitalInLine(Control, Index, RangeOrLine, &x);
        if (result == 0)
            pin.SetValue(x != 0 ? 5.0L : 0.0L);
        break;
    }
    case libadxfn::DigitalOutLine:
        // The line output compares logic levels rather than raw values; high is sent as -1.
        if (high != LastState)
            result = Libadx.DigitalOutLine(Control, Index, RangeOrLine, int16_t(high ? -1 : 0));
        break;
    case libadxfn::DigitalDirection:
        if (v != LastValue)
            result = Libadx.DigitalDirection(Control, Index, NearestEven(v));
        break;
    // An unknown function makes no access and does not wait.
    default:
        return;
    }
    // On failure the pin is forced to 0; LastValue then becomes 0, so a later nonzero output value
    // differs and is written again.
    if (result != 0) {
        qCDebug(lcBmcLibadx) << "LIBADX access" << Function << Index << RangeOrLine << "failed:" << result;
        pin.SetValue(0);
    }
    // Read back from the pin, so that for inputs LastValue holds the value just read.
    LastValue = pin.GetValue();
    LastState = LogicHigh(LastValue);
    Wait(kLibadxWait);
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
    // The handle is released under held_, the name it was acquired with, not the current
    // DeviceName, which the page may have changed since.
    if (Control)
        TLibadxManager::Instance().Release(held_);
}

namespace {

// Builds an accessor for an int32 field of the port, chosen by member pointer; the rows' Min and
// Max keep the values within int32.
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
    // Setting the function rebuilds the port's pin and then the interface's pin list, so the page
    // and the circuit see the new pin.
    a.SetNumber = [](TIOInterface& i, int64_t v) {
        auto& itf = static_cast<TBMC_LIBADX&>(i);
        itf.Port().SetFunction(uint8_t(v));
        itf.BuildPinList();
    };
    return a;
}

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
    // After the base applies the rows, the address is copied to the port and the pin list is
    // rebuilt, since Function may have replaced the pin.
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_LIBADX::readFromStream(TStream& s, TReader& r)
{
    // Loading can change Function as well, so the same copy and rebuild follow.
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_LIBADX::SimStart()
{
    // The name is kept so that SimStop and the destructor release exactly what was acquired.
    held_ = DeviceName;
    Control = AcquireLibadxForRun(held_, DeviceName, Name);
    // Without a handle, the base start is skipped and the port's Control stays null, so the port
    // idles for the run.
    if (!Control)
        return;
    TBMC_LIBADXPort& p = Port();
    p.Control = Control;
    // Every run looks at the device in its first step.
    p.StepCountdown = 0;
    if (!p.Pins.empty()) {
        // Whatever the pin holds, the first look writes it.
        p.LastValue = p.Pins[0]->GetValue() - 1;
        // Set to the opposite of the current level, so a DigitalOutLine port also writes on its
        // first access.
        p.LastState = !LogicHigh(p.Pins[0]->GetValue());
    }
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TBMC_LIBADX::SimStop()
{
    TIOInterface::SimStop();
    if (Control) {
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    // Cleared even when no handle was held, so MachEsJetzt returns early from then on.
    Port().Control = nullptr;
}

// ---- TBMC_AD25A ---------------------------------------------------------------------------

TBMC_AD25A_AInPort::TBMC_AD25A_AInPort()
{
    Name = "AIN";
    for (int n = 1; n <= 16; ++n)
        AddPin("Anal. In" + std::to_string(n), "An" + std::to_string(n), 0, 10, false);
    SetInputPort(true);
}

void TBMC_AD25A_AInPort::MachEsJetzt()
{
    if (!Control || !LibadxLoaded)
        return;
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    // Running is checked before each channel, so a stop ends the scan between channels; at 25 ms
    // per channel, a full scan spends about 400 ms waiting.
    for (int c = 1; c <= 16 && Running; ++c) {
        float x = 0;
        // Pin c-1 takes library channel c; a failed read leaves the pin's old value.
        if (Libadx.AnalogIn(Control, c, Range, &x) == 0)
            Pins[size_t(c - 1)]->SetValue(x);
        Wait(kAd25aWait);
    }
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
    // With Sent false, the first access of each run writes all four lines whatever LastState
    // holds.
    Sent = false;
}

void TBMC_AD25A_Digital1bis4::MachEsJetzt()
{
    if (!Control || !LibadxLoaded)
        return;
    if (StepCountdown > 0) {
        --StepCountdown;
        return;
    }
    StepCountdown = kLibadxStepCountdown;
    for (int i = 0; i < 4; ++i) {
        const bool high = Pins[size_t(i)]->IsHigh();
        // After the first full pass, only lines whose level changed are written.
        if (Sent && high == LastState[i])
            continue;
        // A stop returns before Sent is set, so the pass counts as unfinished.
        if (!Running)
            return;
        // Writes index 1, line i (0..3), with -1 for high; the result is not checked.
        Libadx.DigitalOutLine(Control, 1, i, int16_t(high ? -1 : 0));
        LastState[i] = high;
        Wait(kAd25aWait);
    }
    Sent = true;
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
    if (Control)
        TLibadxManager::Instance().Release(held_);
}

namespace {

TSettingAccess RangeAccess()
{
    TSettingAccess a;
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
    // The handle is held under PoolName() but opened by Address, and SimStop releases the held
    // name.
    held_ = PoolName();
    Control = AcquireLibadxForRun(held_, Address, Name);
    // Both ports get the handle even when it is null, so a failed acquire leaves them idle.
    Inputs().Control = Control;
    Outputs().Control = Control;
    if (!Control)
        return;
    // Every run looks at the module in its first step.
    Inputs().StepCountdown = 0;
    Outputs().StepCountdown = 0;
    TIOInterface::SimStart();
}

void TBMC_AD25A::SimStop()
{
    TIOInterface::SimStop();
    if (Control) {
        TLibadxManager::Instance().Release(held_);
        Control = nullptr;
    }
    // Both ports lose the handle, so their steps return at once after the stop.
    Inputs().Control = nullptr;
    Outputs().Control = nullptr;
}

} // namespace vk
