/*
 * Connects simulation components to DEDITEC modules through the DELIB library: digital in and out,
 * analog in and out, a module time-out, special commands and a counter read. Each component owns
 * one port. On each step the port's MachEsJetzt builds a TDelibOrder and passes it to Order. The
 * single shared worker later calls Exchange, which has Transfer make the DELIB call the order's
 * Function picks, and Put stores any reading that TakeReading passes to Collect on the next
 * TDEDITECInterface::MachEsJetzt. SimStart opens the module under the worker's lock, records the
 * handle in a list shared by all components and joins the rotation that steps interfaces in turn;
 * SimStop empties both and closes each handle once.
 */
#include "hardware/usb/io_Deditec.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_DEDITEC_DELIB.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcDelib, "velmarok.driver.deditec")

namespace {

// Started interfaces in turn order, shared by all DEDITEC interfaces: SimStart appends, the
// destructor removes, SimStop clears the whole list, and MachEsJetzt moves the front entry to the
// back on each call.
std::vector<TDEDITECInterface*>& RotationList()
{
    static std::vector<TDEDITECInterface*> list = [] {
        std::vector<TDEDITECInterface*> l;
        // Joining the rotation at a start must not allocate in most runs.
        l.reserve(64);
        return l;
    }();
    return list;
}

// Handles opened by SimStart and not yet closed, each listed at most once, so SimStop closes a
// module once even when several components use it.
std::vector<uint32_t>& OpenedHandles()
{
    static std::vector<uint32_t> list;
    return list;
}

// A value taken to the nearest integer of [lo, hi], halves to even.
double RoundClamped(Extended v, double lo, double hi)
{
    // NaN becomes 0 before rounding; for example v = 1e20 with hi 4294967295 gives 4294967295, and
    // -3 with lo 0 gives 0.
    const double d = std::isnan(double(v)) ? 0.0 : std::clamp(double(v), lo, hi);
    return std::nearbyint(d);
}

// ---- rows ----

TSettingRow Caption(TDriverText label, const char* id)
{
    return {.Kind = TSettingKind::Caption, .Id = id, .Label = std::move(label)};
}

TSettingRow ParameterCaption()
{
    return Caption(TDriverText::Word(HwTranslate, "Parameter", " (DELIB)"), "ParameterCaption");
}

TSettingRow OptionsCaption() { return Caption(TDriverText::Word(HwTranslate, "Optionen"), "OptionsCaption"); }

// The choice index is stored directly in ModuleType; index 0 is the "none" entry, and SimStart
// opens no module for it.
TSettingRow InterfaceRow()
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Interface",
            .Label = "Interface",
            .Access = Field(&TDEDITECInterface::ModuleType),
            .Width = 350,
            .ChoiceList = [](TIOInterface&) { return DelibModuleTypes(); }};
}

// ModuleNumber is passed as the second argument of DapiOpenModule in SimStart.
TSettingRow DevNoRow()
{
    return {.Kind = TSettingKind::Integer, .Id = "DevNo", .Label = "DevNo",
            .Access = Field(&TDEDITECInterface::ModuleNumber), .Min = 0, .Max = 255,
            .Editor = TSettingEditor::Spin, .Width = 110};
}

// The module number under "Device" in the settings file, as 4 hex digits.
TSettingRow DeviceIniRow()
{
    // Shares ModuleNumber with the DevNo row, so a value edited there is also kept under this key.
    return {.Kind = TSettingKind::Hex, .Id = "Device", .Access = Field(&TDEDITECInterface::ModuleNumber),
            .IniKey = "Device", .Min = 0, .Max = 255, .OnPage = false};
}

TSettingRow SpinRow(const char* id, TSettingAccess access, int64_t min, int64_t max, int width, int64_t def = 0)
{
    return {.Kind = TSettingKind::Integer, .Id = id, .Label = id, .Access = std::move(access), .Min = min,
            .Max = max, .Default = def, .Editor = TSettingEditor::Spin, .Width = width};
}

// Builds get/set access for one int32 member of the interface's port; the setter narrows the int64
// to int32, and the row's Min/Max bound what the editor offers.
TSettingAccess PortNumber(int32_t TDEDITECPort::*member)
{
    TSettingAccess a;
    a.GetNumber = [member](TIOInterface& i) { return int64_t(static_cast<TDEDITECInterface&>(i).Port().*member); };
    a.SetNumber = [member](TIOInterface& i, int64_t v) {
        static_cast<TDEDITECInterface&>(i).Port().*member = int32_t(v);
    };
    return a;
}

TSettingRow ChannelRow(int width) { return SpinRow("Channel", PortNumber(&TDEDITECPort::Channel), 0, 255, width); }

// Goes through RequestDelay/SetRequestDelay rather than a field because the delay lives in the
// first pin when there is one; the setter also clamps to 0..1000.
TSettingRow RequestDelayRow()
{
    TSettingAccess a;
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TDEDITECInterface&>(i).Port().RequestDelay()); };
    a.SetNumber = [](TIOInterface& i, int64_t v) {
        static_cast<TDEDITECInterface&>(i).Port().SetRequestDelay(int(v));
    };
    return SpinRow("Request Delay [ms]", std::move(a), 0, 1000, 110, kDelibDefaultDelay);
}

// Setting the function calls SetFunction, which rebuilds the port's pins for the new code instead
// of only storing it.
TSettingRow FunctionRow(std::vector<TDriverText> names, int width)
{
    TSettingAccess a;
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TDEDITECInterface&>(i).Port().Function); };
    a.SetNumber = [](TIOInterface& i, int64_t v) { static_cast<TDEDITECInterface&>(i).SetFunction(int(v)); };
    return {.Kind = TSettingKind::Choice, .Id = "Function", .Label = TDriverText::Word(HwTranslate, "Funktion"),
            .Access = std::move(a), .Width = width, .Choices = std::move(names)};
}

TSettingRow RangeRow(int width)
{
    return {.Kind = TSettingKind::Choice, .Id = "Range", .Label = "Mode", .Access = PortNumber(&TDEDITECPort::Range),
            .Width = width, .ChoiceList = [](TIOInterface&) { return DelibRanges(); }};
}

// The rows of a component with a function, a channel and maybe a range.
TSettingsTable FunctionTable(const char* caption, std::vector<TDriverText> functions, int width, bool range)
{
    // Rows run: caption, function, interface, DevNo, channel, optional range, options caption,
    // request delay, settings-file row. With range set, the stream fields are Interface, DevNo,
    // Function, Channel, Range, in that order.
    std::vector<TSettingRow> rows{Caption(caption, "Caption"), FunctionRow(std::move(functions), width),
                                  ParameterCaption(),         InterfaceRow(),
                                  DevNoRow(),                 ChannelRow(width)};
    if (range)
        rows.push_back(RangeRow(width));
    rows.push_back(OptionsCaption());
    rows.push_back(RequestDelayRow());
    rows.push_back(DeviceIniRow());
    std::vector<TStreamField> stream{{"Interface"}, {"DevNo"}, {"Function"}, {"Channel"}};
    if (range)
        stream.push_back({"Range"});
    return TSettingsTable{std::move(rows), std::move(stream)};
}

// Pins are named stem1..stemN; n = 0 adds none.
void AddNumberedPins(TIOPort& p, const char* stem, const char* shortStem, int n)
{
    for (int i = 1; i <= n; ++i)
        p.AddPin(stem + std::to_string(i), shortStem + std::to_string(i), 0, 5, false);
}

// Maps a DELIB function code to a pin count; for example input code 2 (DapiDIGet16) gives 16, and
// input code 4 (DapiDOReadback32) gives 32 like code 3. Negative codes and codes past the table
// give 0 pins.
int DigitalPinCount(int code, bool input)
{
    static const int in[] = {1, 8, 16, 32, 32};
    static const int out[] = {1, 8, 16, 32};
    if (code < 0)
        return 0;
    return input ? (code < 5 ? in[code] : 0) : (code < 4 ? out[code] : 0);
}

// Clock went low since the last look (taking the change).
bool FallingClock(TPin* clk) { return clk && clk->TakeChanged() && !clk->IsHigh(); }

} // namespace

// ---- lists ------------------------------------------------------------------------

const std::vector<std::string>& DelibModuleTypes()
{
    // Entry i is module type i + 1; the 26 names cover types 1..26, then 27..32 are reserved. Each
    // list position therefore equals the module type the interface row stores, for example "7 =
    // RO-USB" at index 7.
    static const char* const names[] = {"USB-Interface 8",
                                        "USB-CAN-Stick",
                                        "USB-LOGI-500",
                                        "USB-SER-DEBUG",
                                        "RO-SER",
                                        "USB-BITP-200",
                                        "RO-USB",
                                        "RO-ETH",
                                        "USB-MINI-STICK",
                                        "USB-LOGI-18",
                                        "RO-CAN",
                                        "USB-SPI-MON",
                                        "USB-WATCHDOG",
                                        "USB-OPTOIN8/USB-RELAIS-8",
                                        "USB-OPTOIN-8-RELAIS-8/BS-USB-8",
                                        "USB-OPTOIN-16-RELAIS-16/BS-USB-16",
                                        "USB-OPTOIN-32/64-RELAIS-32/64/BS-USB-8",
                                        "USB-TTL-32/64",
                                        "RO-ETH-INTERN",
                                        "BS-SER",
                                        "BS-CAN",
                                        "BS-ETH",
                                        "NET-ETH",
                                        "RO-CAN2",
                                        "RO-USB2",
                                        "RO-ETH-LC"};
    // Item 0 follows the language of the moment.
    static std::vector<std::string> list;
    // Rebuilt on every call so item 0 is translated again; a reference kept from an earlier call
    // sees the rebuilt contents.
    list.clear();
    list.push_back("0 = " + HwTranslate("Kein"));
    for (size_t i = 0; i < std::size(names); ++i)
        list.push_back(std::to_string(i + 1) + " = " + names[i]);
    for (int i = 27; i <= 32; ++i)
        list.push_back(std::to_string(i) + " = Reserved");
    return list;
}

const std::vector<std::string>& DelibRanges()
{
    // The index is the port's Range value and matches the order of the DelibModeCode and
    // DelibRangeClamp tables.
    static const std::vector<std::string> list = {"0V...10V",    "0V...5V",     "0V...2,5V", "-10V...+10V",
                                                  "-5V...+5V",   "-2,5V...+2,5V", "0-20mA",  "4-20mA",
                                                  "0-24mA",      "0-25mA",      "0-50mA"};
    return list;
}

uint32_t DelibModeCode(int range)
{
    // Example: range 3 ("-10V...+10V") gives codes[3] = 64; any index outside 0..10 gives 0, the
    // same code as range 0.
    static const uint32_t codes[] = {0, 1, 2, 64, 65, 66, 128, 129, 130, 131, 132};
    return range >= 0 && range < 11 ? codes[range] : 0;
}

bool DelibRangeClamp(int range, double& lo, double& hi)
{
    // Example: range 7 ("4-20mA") sets lo = 4 and hi = 20. On false, lo and hi are left untouched,
    // so callers must check the result before using them.
    static const double l[] = {0, 0, 0, -10, -5, -2.5, 0, 4, 0, 0, 0};
    static const double h[] = {10, 5, 2.5, 10, 5, 2.5, 20, 20, 24, 25, 50};
    if (range < 0 || range >= 11)
        return false;
    lo = l[range];
    hi = h[range];
    return true;
}

// ---- base -------------------------------------------------------------------------

int TDEDITECPort::RequestDelay() const
{
    // Without pins the delay is held in delayWithoutPins_; with pins it is read from the first
    // pin's driver slot, so it moves with the pins.
    return Pins.empty() ? delayWithoutPins_ : Pins[0]->DriverInts[kDelibDelaySlot];
}

void TDEDITECPort::SetRequestDelay(int ms)
{
    // For example 5000 becomes 1000. delayWithoutPins_ is always updated, so the value survives
    // when the pins are freed.
    ms = std::clamp(ms, 0, 1000);
    delayWithoutPins_ = ms;
    if (!Pins.empty())
        Pins[0]->DriverInts[kDelibDelaySlot] = ms;
}

// One worker serves every DEDITEC port; SimStart and SimStop also run their direct library calls
// through its Locked.
TLibraryWorker& DelibWorker()
{
    // The request delay after a call holds the module bus, whoever asks next.
    static TLibraryWorker worker(TLibraryWorker::TRest::Library);
    return worker;
}

void TDEDITECPort::Order(const TDelibOrder& order)
{
    // The order waits in order_ until the worker calls Exchange.
    order_.Put(order);
    Request();
}

void TDEDITECPort::TakeReading()
{
    // Collect runs only when a reading has been Put since the last take; it is called from
    // TDEDITECInterface::MachEsJetzt, not from the worker.
    if (latest_.Take(reading_))
        Collect(reading_);
}

// Called by the worker: with no waiting order, or with the module not open, it makes no call and
// returns 0. Otherwise it returns the order's Rest, the request delay taken when the order was
// made.
int TDEDITECPort::Exchange(TLibraryWorker&)
{
    TDelibOrder o;
    if (!order_.Take(o) || Handle == 0)
        return 0;
    Transfer(o);
    return o.Rest;
}

TDEDITECInterface::TDEDITECInterface()
{
    Name = "DELIB";
    HelpContext = 36011;
    LoadDelibDLL();
}

TDEDITECInterface::~TDEDITECInterface()
{
    if (!Ports.empty())
        Port().Leave();
    auto& r = RotationList();
    // Leaving the rotation here keeps MachEsJetzt from stepping a destroyed interface.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<TDEDITECInterface*>& TDEDITECInterface::Rotation() { return RotationList(); }

bool TDEDITECInterface::CheckLibrary()
{
    // Used by SimStart and RunConfigDialog; on failure it logs the library's error text and shows
    // the missing-driver notice.
    if (LoadDelibDLL())
        return true;
    qCWarning(lcDelib) << "library missing:" << DelibLibrary().ErrorText().c_str();
    ShowDriverMissing("DELIB");
    return false;
}

void TDEDITECInterface::SetFunction(int code)
{
    TDEDITECPort& p = Port();
    // The delay is read before FreePins because it lives in the first pin. It is written back
    // after BuildPins so it lands in the new first pin; for example, changing the digital function
    // from 1 to 3 goes from 8 to 32 pins and keeps a 50 ms delay.
    const int delay = p.RequestDelay();
    p.Function = uint8_t(code);
    p.FreePins();
    p.BuildPins(code);
    p.SetRequestDelay(delay);
    BuildPinList();
}

void TDEDITECInterface::MachEsJetzt()
{
    // Collects this interface's own reading first, then steps one interface from the rotation.
    if (!Ports.empty())
        Port().TakeReading();
    auto& r = RotationList();
    if (r.empty())
        return;
    // Example: [A, B, C] becomes [B, C, A] and A, the former front, is stepped; with three
    // interfaces each one's port is stepped on every third call.
    std::rotate(r.begin(), r.begin() + 1, r.end());
    TDEDITECInterface* next = r.back();
    // Stopped interfaces stay in the list but are skipped.
    if (next->Running)
        next->Port().MachEsJetzt();
}

void TDEDITECInterface::SimStart()
{
    auto& r = RotationList();
    // Joins only once, even if SimStart runs again without a stop.
    if (std::find(r.begin(), r.end(), this) == r.end())
        r.push_back(this);
    // Starts at 0 so a missing library or ModuleType 0 leaves the port with handle 0, and every
    // port's MachEsJetzt then returns at once.
    Handle = 0;
    if (CheckLibrary() && ModuleType > 0) {
        Handle = DelibWorker().Locked(
            [this] { return Delib.DapiOpenModule(uint32_t(ModuleType), uint32_t(ModuleNumber)); });
        if (Handle == 0)
            qCWarning(lcDelib) << Name.c_str() << "module" << ModuleType << ModuleNumber << "did not open";
    }
    auto& opened = OpenedHandles();
    // A handle already listed by another component is not added again.
    if (Handle != 0 && std::find(opened.begin(), opened.end(), Handle) == opened.end())
        opened.push_back(Handle);
    Port().Handle = Handle;
    TIOInterface::SimStart();
    // Only a port with an open module is attached to the worker.
    if (Handle != 0)
        DelibWorker().Attach(Port());
}

void TDEDITECInterface::SimStop()
{
    TIOInterface::SimStop();
    // One stop clears the rotation for all interfaces.
    RotationList().clear();
    // The first stop ends every DEDITEC exchange (a call still in the
    // library finishes): the modules are closed next.
    DelibWorker().StopAll();
    auto& opened = OpenedHandles();
    // The close happens under the worker's lock. Removing the handle from the list makes a later
    // component holding the same handle skip the close.
    if (DelibLoaded && Handle != 0) {
        auto it = std::find(opened.begin(), opened.end(), Handle);
        // Components sharing a module close it once.
        if (it != opened.end()) {
            const uint32_t h = Handle;
            DelibWorker().Locked([h] { Delib.DapiCloseModule(h); });
            opened.erase(it);
        }
    }
    Handle = 0;
    Port().Handle = 0;
}

void TDEDITECInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    // Gives the pin editor this interface's ports.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

int TDEDITECInterface::RunConfigDialog()
{
    // The result is not used: the dialog opens even without the library, after the warning.
    CheckLibrary();
    return TIOInterface::RunConfigDialog();
}

// ---- digital ----------------------------------------------------------------------

TDEDITEC_DINPort::TDEDITEC_DINPort() { Name = "DIN"; }

void TDEDITEC_DINPort::BuildPins(int code)
{
    AddNumberedPins(*this, "DIN", "IN", DigitalPinCount(code, true));
    SetInputPort(true);
}

void TDEDITEC_DINPort::MachEsJetzt()
{
    if (Handle == 0 || !Attached())
        return;
    // A read is ordered on every step while the module is open and the port attached.
    Order({.Function = Function, .Channel = uint32_t(Channel), .Rest = RequestDelay()});
}

void TDEDITEC_DINPort::Transfer(const TDelibOrder& o)
{
    // A code outside 0..4 makes no call and Puts no reading, so the pins keep their values.
    delib::DIGet_t get = nullptr;
    switch (o.Function) {
    case 0: get = Delib.DapiDIGet1; break;
    case 1: get = Delib.DapiDIGet8; break;
    case 2: get = Delib.DapiDIGet16; break;
    case 3: get = Delib.DapiDIGet32; break;
    case 4: get = Delib.DapiDOReadback32; break;
    default: break;
    }
    if (get)
        Put({.Bits = get(Handle, o.Channel)});
}

void TDEDITEC_DINPort::Collect(const TDelibReading& r)
{
    // Bit i goes to pin i, for at most 32 pins; for example Bits = 5 sets DIN1 and DIN3 high and
    // the rest low.
    for (size_t i = 0; i < Pins.size() && i < 32; ++i)
        Pins[i]->SetBool((r.Bits >> i) & 1u);
}

TDEDITEC_DOUTPort::TDEDITEC_DOUTPort() { Name = "DOUT"; }

void TDEDITEC_DOUTPort::BuildPins(int code)
{
    AddNumberedPins(*this, "DOUT", "DO", DigitalPinCount(code, false));
    SetInputPort(false);
}

void TDEDITEC_DOUTPort::MachEsJetzt()
{
    if (Handle == 0 || !Attached())
        return;
    // Example: DOUT1 and DOUT4 high give mask 9.
    uint64_t mask = 0;
    for (size_t i = 0; i < Pins.size() && i < 32; ++i)
        if (Pins[i]->IsHigh())
            mask |= uint64_t(1) << i;
    // An unchanged mask sends nothing, so the module is written only on change.
    if (mask == Last)
        return;
    Last = mask;
    Order({.Function = Function, .Channel = uint32_t(Channel), .Args = {uint32_t(mask)}, .Rest = RequestDelay()});
}

void TDEDITEC_DOUTPort::Transfer(const TDelibOrder& o)
{
    delib::DOSet_t set = nullptr;
    switch (o.Function) {
    case 0: set = Delib.DapiDOSet1; break;
    case 1: set = Delib.DapiDOSet8; break;
    case 2: set = Delib.DapiDOSet16; break;
    case 3: set = Delib.DapiDOSet32; break;
    default: break;
    }
    // Args[0] holds the pin mask built in MachEsJetzt.
    if (set)
        set(Handle, o.Channel, o.Args[0]);
}

TDEDITEC_ReadDI::TDEDITEC_ReadDI()
{
    Name = "DELIB - Digital In";
    Ports.push_back(std::make_unique<TDEDITEC_DINPort>());
    // Function 1 builds 8 pins; the delay is set afterwards.
    SetFunction(1);
    Port().SetRequestDelay(kDelibDefaultDelay);
}

const TSettingsTable& TDEDITEC_ReadDI::Settings() const
{
    static const TSettingsTable table = FunctionTable(
        "DEDITEC DELIB", {"DapiDIGet1", "DapiDIGet8", "DapiDIGet16", "DapiDIGet32", "DapiDOReadback32"}, 110, false);
    return table;
}

TDEDITEC_WriteDO::TDEDITEC_WriteDO()
{
    Name = "DELIB - DapiDOSet";
    Ports.push_back(std::make_unique<TDEDITEC_DOUTPort>());
    SetFunction(1);
    Port().SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_WriteDO::SimStart()
{
    // The first step writes whatever the pins are.
    auto& p = static_cast<TDEDITEC_DOUTPort&>(Port());
    p.Last = ~p.Last;
    TDEDITECInterface::SimStart();
}

const TSettingsTable& TDEDITEC_WriteDO::Settings() const
{
    static const TSettingsTable table = FunctionTable(
        "DEDITEC DELIB API", {"DapiDOSet1", "DapiDOSet8", "DapiDOSet16", "DapiDOSet32"}, 110, false);
    return table;
}

// ---- analog -----------------------------------------------------------------------

TDEDITEC_DAPort::TDEDITEC_DAPort() { Name = "DA"; }

void TDEDITEC_DAPort::BuildPins(int code)
{
    // Codes 0..3 get one pin; any other code gets none, and MachEsJetzt then returns at the
    // missing pin.
    if (code >= 0 && code <= 3)
        AddPin("DA", "DA", 0, 5, false);
    SetInputPort(false);
}

void TDEDITEC_DAPort::MachEsJetzt()
{
    if (Handle == 0 || !Attached())
        return;
    TPin* pin = Pin(0);
    if (!pin)
        return;
    // First forces an order on the first step after start even when the value matches the last one
    // sent.
    const bool first = First;
    First = false;
    if (Function == 0 || Function == 3) {
        // Functions 0 and 3 send an integer: 3.6 becomes 4, and -1 is passed as the uint32
        // 0xFFFFFFFF.
        const int32_t v = int32_t(RoundClamped(pin->GetValue(), -2147483648.0, 2147483647.0));
        if (v != LastInt || first) {
            LastInt = v;
            Order({.Function = Function, .Channel = uint32_t(Channel), .Args = {uint32_t(v)}, .Rest = RequestDelay()});
        }
    } else if (Function == 1 || Function == 2) {
        // Volt and mA values are clamped to ±1e13, then to the selected range when it is valid;
        // for example 2 with range 7 ("4-20mA") becomes 4.
        double v = std::clamp(double(pin->GetValue()), -1e13, 1e13);
        double lo, hi;
        if (DelibRangeClamp(Range, lo, hi))
            v = std::clamp(v, lo, hi);
        const float f = float(v);
        // LastValue stores the float that was sent, so a change too small to alter the float sends
        // nothing.
        if (Extended(f) != pin->LastValue || first) {
            pin->LastValue = f;
            Order({.Function = Function, .Channel = uint32_t(Channel), .Value = f, .Rest = RequestDelay()});
        }
    }
}

void TDEDITEC_DAPort::Transfer(const TDelibOrder& o)
{
    switch (o.Function) {
    case 0: Delib.DapiDASet(Handle, o.Channel, o.Args[0]); break;
    case 3: Delib.DapiDASetMode(Handle, o.Channel, o.Args[0]); break;
    case 1: Delib.DapiDASetVolt(Handle, o.Channel, o.Value); break;
    case 2: Delib.DapiDASetmA(Handle, o.Channel, o.Value); break;
    default: break;
    }
}

TDEDITEC_ADPort::TDEDITEC_ADPort() { Name = "AD"; }

void TDEDITEC_ADPort::BuildPins(int code)
{
    // Codes 0..2 get the pin; without it MachEsJetzt orders nothing.
    if (code >= 0 && code <= 2)
        AddPin("AD", "AD", 0, 5, false);
    SetInputPort(true);
}

void TDEDITEC_ADPort::MachEsJetzt()
{
    if (Handle == 0 || !Attached() || !Pin(0))
        return;
    Order({.Function = Function, .Channel = uint32_t(Channel), .Rest = RequestDelay()});
}

void TDEDITEC_ADPort::Transfer(const TDelibOrder& o)
{
    switch (o.Function) {
    // The raw value is read as signed 32-bit before conversion, so 0xFFFFFFFF gives -1.
    case 0: Put({.Value = double(int32_t(Delib.DapiADGet(Handle, o.Channel)))}); break;
    case 1: Put({.Value = double(Delib.DapiADGetVolt(Handle, o.Channel))}); break;
    case 2: Put({.Value = double(Delib.DapiADGetmA(Handle, o.Channel))}); break;
    default: break;
    }
}

void TDEDITEC_ADPort::Collect(const TDelibReading& r)
{
    if (TPin* pin = Pin(0))
        pin->SetValue(r.Value);
}

TDEDITEC_WriteDA::TDEDITEC_WriteDA()
{
    Name = "DELIB - Analog Out";
    Ports.push_back(std::make_unique<TDEDITEC_DAPort>());
    // Function 0 (DASet) builds the single DA pin.
    SetFunction(0);
    Port().SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_WriteDA::SimStart()
{
    auto& p = static_cast<TDEDITEC_DAPort&>(Port());
    // LastInt and the pin's LastValue are changed to differ from what was last sent, and First is
    // set, so the first step sends the pin's value.
    p.LastInt = ~p.LastInt;
    if (TPin* pin = p.Pin(0))
        pin->LastValue = pin->Value + 1;
    p.First = true;
    TDEDITECInterface::SimStart();
    // The output mode for the configured range is set once per start, after the handle has opened.
    if (Handle != 0)
        DelibWorker().Locked(
            [&] { Delib.DapiDASetMode(Handle, uint32_t(p.Channel), DelibModeCode(p.Range)); });
}

const TSettingsTable& TDEDITEC_WriteDA::Settings() const
{
    static const TSettingsTable table =
        FunctionTable("DEDITEC DELIB", {"DASet", "DASetVolt", "DASetmA", "DASetMode"}, 110, true);
    return table;
}

TDEDITEC_ReadAD::TDEDITEC_ReadAD()
{
    Name = "DELIB - Analogue In";
    Ports.push_back(std::make_unique<TDEDITEC_ADPort>());
    SetFunction(0);
    Port().SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_ReadAD::SimStart()
{
    TDEDITECInterface::SimStart();
    if (Handle != 0)
        DelibWorker().Locked(
            [this] { Delib.DapiADSetMode(Handle, uint32_t(Port().Channel), DelibModeCode(Port().Range)); });
}

const TSettingsTable& TDEDITEC_ReadAD::Settings() const
{
    static const TSettingsTable table = [] {
        // Also narrows rows FunctionTable does not size, such as DevNo and the request delay, both
        // built 110 wide, so every row that was 110 wide becomes 100.
        TSettingsTable t = FunctionTable("DEDITEC DELIB", {"ADGet", "ADGetVolt", "ADGetmA"}, 100, true);
        for (TSettingRow& r : t.Rows)
            if (r.Width == 110)
                r.Width = 100;
        return t;
    }();
    return table;
}

// ---- time-out ---------------------------------------------------------------------

TDEDITEC_TimeoutPort::TDEDITEC_TimeoutPort()
{
    Name = "Timeout";
    // The single EN pin is what MachEsJetzt reads as Pin(0).
    AddPin("Timeout enable", "EN", 0, 5, false);
    SetInputPort(false);
    SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_TimeoutPort::MachEsJetzt()
{
    if (Handle == 0 || !Attached())
        return;
    TPin* en = Pin(0);
    if (!en)
        return;
    const uint32_t now = GetClock().TickCountMs();
    // If the tick count is below LastTick, as after a wrap, the interval restarts from now.
    if (now < LastTick)
        LastTick = now;
    const bool high = en->IsHigh();
    // An order goes out when EN differs from the state last sent (kept in the pin's DriverFlag),
    // or when more than half the time-out has passed since the last order; for example, Seconds =
    // 10 repeats the state after more than 5000 ms.
    if (high != (en->DriverFlag() != 0) || now - LastTick > uint32_t(Seconds) * 1000u / 2u) {
        en->DriverFlag() = high ? 1 : 0;
        // Only Args and Rest are set; Transfer ignores Function and Channel.
        Order({.Args = {high ? delib::kTimeoutActivate : delib::kTimeoutDeactivate}, .Rest = RequestDelay()});
        LastTick = now;
    }
}

void TDEDITEC_TimeoutPort::Transfer(const TDelibOrder& o)
{
    Delib.DapiSpecialCommand(Handle, delib::kSpecialTimeout, o.Args[0], 0, 0);
}

TDEDITEC_Timeout::TDEDITEC_Timeout()
{
    Name = "DELIB - Timeout";
    Ports.push_back(std::make_unique<TDEDITEC_TimeoutPort>());
    BuildPinList();
}

void TDEDITEC_Timeout::SimStart()
{
    TDEDITECInterface::SimStart();
    if (Handle != 0) {
        DelibWorker().Locked([this] {
            // The time-out length is written first, then the time-out is deactivated, before any
            // step can order activation.
            Delib.DapiSpecialCommand(Handle, delib::kSpecialTimeout, delib::kTimeoutSet,
                                     uint32_t(TimeoutPort().Seconds), 0);
            Delib.DapiSpecialCommand(Handle, delib::kSpecialTimeout, delib::kTimeoutDeactivate, 0, 0);
        });
        // EN's state is what the module now holds, not what the last run left:
        // an EN still high activates in the first step, however soon the restart.
        if (TPin* en = TimeoutPort().Pin(0))
            en->DriverFlag() = 0;
    }
}

// The stream fields are Interface, DevNo and Timeout; this component has no function or channel
// row.
const TSettingsTable& TDEDITEC_Timeout::Settings() const
{
    // Seconds outside 1..30000 (a project that held 0) give the default.
    static const TSettingsTable table{
        {ParameterCaption(), InterfaceRow(), DevNoRow(),
         {.Kind = TSettingKind::Integer,
          .Id = "Timeout",
          .Label = "Timeout [s]",
          .Access = Number<TDEDITEC_Timeout>([](TDEDITEC_Timeout& t) { return int64_t(t.TimeoutPort().Seconds); },
                                             [](TDEDITEC_Timeout& t, int64_t v) { t.TimeoutPort().Seconds = int32_t(v); }),
          .Min = 1,
          .Max = 30000,
          .Default = kDelibDefaultTimeout,
          .Bad = TBadValue::Default,
          .Editor = TSettingEditor::Spin,
          .Width = 110},
         OptionsCaption(), RequestDelayRow(), DeviceIniRow()},
        {{"Interface"}, {"DevNo"}, {"Timeout"}}};
    return table;
}

// ---- special command ----------------------------------------------------------------

TDEDITEC_SpecialCmdPort::TDEDITEC_SpecialCmdPort()
{
    Name = "Special Command";
    // Pin order is fixed: Pins[0..3] feed the four command arguments, Pin(4) is the clock, and
    // Pins[5] receives the result.
    AddPin("Special Command No.", "cmd", 0, 5, false);
    AddPin("Special Param 1", "par1", 0, 5, false);
    AddPin("Special Param 2", "par2", 0, 5, false);
    AddPin("Special Param 3", "par3", 0, 5, false);
    AddPin("Clock", "|clk", 0, 5, false);
    SetInputPort(false);
    // Result is added after SetInputPort(false) and has IsOutput set to 0, unlike the five pins
    // before it.
    AddPin("Result", "res", 0, 5, false)->IsOutput = 0;
    SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_SpecialCmdPort::MachEsJetzt()
{
    // An edge waits while the last command is still to be made, rather than
    // replacing it.
    if (Handle == 0 || !Attached() || Requested() || Pins.size() < 6 || !FallingClock(Pin(4)))
        return;
    // Each argument is rounded into 0..4294967295: -3 becomes 0 and 7.5 becomes 8.
    TDelibOrder o;
    for (int i = 0; i < 4; ++i)
        o.Args[i] = uint32_t(RoundClamped(Pins[size_t(i)]->GetValue(), 0.0, 4294967295.0));
    Order(o);
}

void TDEDITEC_SpecialCmdPort::Transfer(const TDelibOrder& o)
{
    // The library result is read as signed 32-bit, so 0xFFFFFFFF reaches the Result pin as -1.
    Put({.Value = double(int32_t(Delib.DapiSpecialCommand(Handle, o.Args[0], o.Args[1], o.Args[2], o.Args[3])))});
}

void TDEDITEC_SpecialCmdPort::Collect(const TDelibReading& r)
{
    // Pins[5] is the Result pin.
    if (Pins.size() >= 6)
        Pins[5]->SetValue(r.Value);
}

TDEDITEC_SpecialCmd::TDEDITEC_SpecialCmd()
{
    Name = "DELIB - Special Command";
    Ports.push_back(std::make_unique<TDEDITEC_SpecialCmdPort>());
    BuildPinList();
}

const TSettingsTable& TDEDITEC_SpecialCmd::Settings() const
{
    static const TSettingsTable table{{ParameterCaption(), InterfaceRow(), DevNoRow(), DeviceIniRow()},
                                      {{"Interface"}, {"DevNo"}}};
    return table;
}

// ---- counter ----------------------------------------------------------------------

TDEDITEC_GetCounterPort::TDEDITEC_GetCounterPort()
{
    Name = "Get Counter";
    // Clock is Pin(0) and result is Pins[1], matching MachEsJetzt and Collect.
    AddPin("Clock", "|clk", 0, 5, false);
    SetInputPort(false);
    AddPin("result", "res", 0, 5, false)->IsOutput = 0;
    SetRequestDelay(kDelibDefaultDelay);
}

void TDEDITEC_GetCounterPort::MachEsJetzt()
{
    // While Requested() holds, the || stops before FallingClock, so the clock change is not taken
    // and is still seen on a later step.
    if (Handle == 0 || !Attached() || Requested() || Pins.size() < 2 || !FallingClock(Pin(0)))
        return;
    // Mode is the index of the Mode choice, passed directly as the counter mode; for example "read
    // with reset" sends 1.
    Order({.Channel = uint32_t(Channel), .Args = {uint32_t(Mode)}});
}

void TDEDITEC_GetCounterPort::Transfer(const TDelibOrder& o)
{
    Put({.Value = double(Delib.DapiDIGetCounter(Handle, o.Channel, o.Args[0]))});
}

void TDEDITEC_GetCounterPort::Collect(const TDelibReading& r)
{
    if (Pins.size() >= 2)
        Pins[1]->SetValue(r.Value);
}

TDEDITEC_GetCounter::TDEDITEC_GetCounter()
{
    Name = "DELIB - Get Counter";
    Ports.push_back(std::make_unique<TDEDITEC_GetCounterPort>());
    BuildPinList();
}

// The stream fields are Interface, DevNo, Channel and Mode; the Mode row has no default and writes
// the port's Mode directly.
const TSettingsTable& TDEDITEC_GetCounter::Settings() const
{
    static const TSettingsTable table{
        {ParameterCaption(), InterfaceRow(), DevNoRow(), ChannelRow(110),
         {.Kind = TSettingKind::Choice,
          .Id = "Mode",
          .Label = "Mode",
          .Access = Number<TDEDITEC_GetCounter>(
              [](TDEDITEC_GetCounter& c) { return int64_t(static_cast<TDEDITEC_GetCounterPort&>(c.Port()).Mode); },
              [](TDEDITEC_GetCounter& c, int64_t v) {
                  static_cast<TDEDITEC_GetCounterPort&>(c.Port()).Mode = int32_t(v);
              }),
          .Width = 180,
          .Choices = {"read", "read with reset", "read latched"}},
         DeviceIniRow()},
        {{"Interface"}, {"DevNo"}, {"Channel"}, {"Mode"}}};
    return table;
}

} // namespace vk
