/*
 * Turns a circuit's pins into single calls of the Universal Library's functions. ul::Functions
 * gives each function's parameter pins, their limits and its result pin, and the function port
 * rebuilds its pins from the chosen row. On a clock fall, MachEsJetzt has the port Hand the
 * limited, rounded parameters to call_; the library worker runs TULCall::Exchange; a later step
 * sees Done, has the port Take the result and ShowResult writes Error No. and Error. Available
 * decides both the list marks and whether a call is made. CallPending and Busy allow one call at a
 * time.
 */
#include "hardware/usb/io_UniversalLib.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "platform/Filer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace vk {

namespace ul {

namespace {
// A Max below 0 means no limit. It is used where the value is passed on unclamped, such as
// cbVOut's volts or a pin read only as high or low.
constexpr double kNoLimit = -1;
const TParam kChn{"UL Channel no.", "chn", 255};
const TParam kRng{"UL Gain/Range code", "rng", 65535};
const TParam kOpt{"UL Options (reserved)", "opt", 65535};
const TParam kPort{"UL Port no.", "port", 255};
const TParam kBit{"UL Bit no.", "bit", 255};
const TParam kCtr{"UL Counter no.", "ctr", 255};
const TParam kIm{"UL Input Mode", "im", 65535};
// Val sets the ceiling for a data value parameter; kVal is the same name, used for a result pin.
TParam Val(double max) { return {"UL Data Value", "val", max}; }
constexpr const char* kVal = "UL Data Value";
} // namespace

const std::vector<TFunction>& Functions()
{
    // A row's position is its function number: Available, Exchange and ShowResult all index by it,
    // so reordering rows shifts every case. The 22 rows match kFunctionCount, and cbTInScan's "$D"
    // result is a text pin.
    static const std::vector<TFunction> list = {
        {"cbFlashLED", {}, nullptr, nullptr},
        {"cbAIn", {kChn, kRng}, kVal, "val"},
        {"cbAOut", {kChn, kRng, Val(65535)}, nullptr, nullptr},
        {"cbVIn", {kChn, kRng, kOpt}, kVal, "val"},
        {"cbVOut", {kChn, kRng, kOpt, Val(kNoLimit)}, nullptr, nullptr},
        {"cbTIn", {kChn, {"UL Scale code", "scl", 65535}, kOpt}, kVal, "val"},
        {"cbTInScan",
         {{"Low Channel", "chl", 255}, {"High Channel", "chh", 255}, {"Gain", "gain", 65535},
          {"Options", "opt", 4294967295.0}},
         "Scan Data",
         "$D"},
        {"cbAInputMode", {kIm}, nullptr, nullptr},
        {"cbAChanInputMode", {kChn, kIm}, nullptr, nullptr},
        {"cbDConfigBit", {kPort, kBit, Val(kNoLimit)}, nullptr, nullptr},
        {"cbDBitIn", {kPort, kBit}, kVal, "val"},
        {"cbDBitOut", {kPort, kBit, Val(kNoLimit)}, nullptr, nullptr},
        {"cbDConfigPort", {kPort, Val(kNoLimit)}, nullptr, nullptr},
        {"cbDIn", {kPort}, kVal, "val"},
        {"cbDOut", {kPort, Val(65535)}, nullptr, nullptr},
        {"cbDIn32", {kPort}, kVal, "val"},
        {"cbDOut32", {kPort, Val(4294967295.0)}, nullptr, nullptr},
        {"cbCIn", {kCtr}, kVal, "val"},
        {"cbCIn32", {kCtr}, kVal, "val"},
        {"cbCLoad", {kCtr, Val(65535)}, nullptr, nullptr},
        {"cbCLoad32", {kCtr, Val(4294967295.0)}, nullptr, nullptr},
        {"Digital Port",
         {kPort, {"Data Output Byte", "out", 255}, {"Port Direction Byte", "dir", 255}, {"Start Bit", "sb", 65535}},
         "Data Input Byte",
         "in"},
    };
    return list;
}

} // namespace ul

namespace {

// Whether the loaded library has what function n calls.
bool Available(int32_t n)
{
    const TCbw32Entries& e = Cbw32;
    if (!Cbw32Loaded)
        return false;
    // The case numbers follow the rows of Functions; a null entry converts to false.
    switch (n) {
    case 0: return e.cbFlashLED;
    case 1: return e.cbAIn;
    case 2: return e.cbAOut;
    case 3: return e.cbVIn;
    case 4: return e.cbVOut;
    case 5: return e.cbTIn;
    case 6: return e.cbTInScan;
    case 7: return e.cbAInputMode;
    case 8: return e.cbAChanInputMode;
    case 9: return e.cbDConfigBit;
    case 10: return e.cbDBitIn;
    case 11: return e.cbDBitOut;
    case 12: return e.cbDConfigPort;
    case 13: return e.cbDIn;
    case 14: return e.cbDOut;
    case 15: return e.cbDIn32;
    case 16: return e.cbDOut32;
    case 17: return e.cbCIn;
    case 18: return e.cbCIn32;
    case 19: return e.cbCLoad;
    case 20: return e.cbCLoad32;
    // Digital Port is made from three bit calls, so it needs all three.
    case 21: return e.cbDConfigBit && e.cbDBitOut && e.cbDBitIn;
    default: return false;
    }
}

// IsOutput is set for pins whose value comes from the circuit (Clock and every parameter). It is
// cleared for pins the component writes (Busy, the errors and results).
TPin* AddDirected(TIOPort& port, const char* name, const char* shortName, bool fromCircuit)
{
    TPin* p = port.AddPin(name, shortName, 0, 5, false);
    p->IsOutput = fromCircuit ? 1 : 0;
    return p;
}

} // namespace

// ---- ports --------------------------------------------------------------------------------------

TUL_ControlPort::TUL_ControlPort()
{
    Name = "Control";
    for (auto [name, shortName, fromCircuit] : {std::tuple{"Clock", "|clk", true}, std::tuple{"Busy", "bsy", false},
                                                std::tuple{"Error No.", "err", false},
                                                std::tuple{"Error", "$err", false}})
        AddDirected(*this, name, shortName, fromCircuit)->DirectionSelectable = 1;
}

TUL_FunctionPort::TUL_FunctionPort()
{
    Name = "UL API function params";
    // This leaves room for 256 scan values of about 16 characters each.
    scanText_.reserve(256 * 16);
    // Function 0, cbFlashLED, has no parameters and no result, so the port starts with no pins.
    BuildFunctionPins(0, false);
}

void TUL_FunctionPort::BuildFunctionPins(int32_t n, bool keepNames)
{
    const auto& fns = ul::Functions();
    // An out-of-range number from the stream or the page picks the nearest function; for example,
    // 30 gives 21 (Digital Port).
    FunctionNo = std::clamp<int32_t>(n, 0, ul::kFunctionCount - 1);
    const ul::TFunction& f = fns[size_t(FunctionNo)];
    // The old pins are moved aside only to copy their names; they are destroyed on return.
    std::vector<std::unique_ptr<TPin>> old = std::move(Pins);
    Pins.clear();
    for (const ul::TParam& p : f.Params)
        AddDirected(*this, p.Name, p.Short, true)->Max = 0;
    // The result pin is always added last, which Result and ScanToText rely on through
    // Pins.back().
    if (f.ResultShort)
        AddDirected(*this, f.ResultName, f.ResultShort, false)->Max = 0;
    // Names carry over only when the count matches and each short name matches at its position.
    // cbDIn to cbDIn32 keeps both names; cbAIn (3 pins) to cbVIn (4 pins) loses them.
    if (keepNames && old.size() == Pins.size())
        for (size_t i = 0; i < Pins.size(); ++i)
            if (old[i]->ShortName == Pins[i]->ShortName)
                Pins[i]->Name = old[i]->Name;
}

void TUL_FunctionPort::SimStart()
{
    TIOPort::SimStart();
    // This clears the previous run's scan text and result code.
    scanText_.clear();
    ResultCode = 0;
}

int64_t TUL_FunctionPort::Param(int i, double max)
{
    const TPin* p = Pin(i);
    Extended v = p ? p->GetValue() : 0;
    // With a limit, NaN becomes 0 and the value is clamped; for example, 300 on "chn" (max 255)
    // gives 255, and -3 gives 0.
    if (max >= 0)
        v = std::isnan(double(v)) ? 0 : std::clamp<Extended>(v, 0, Extended(max));
    else if (!(std::fabs(double(v)) < 9e18))
        v = 0;
    return RoundHalfEven(v);
}

void TUL_FunctionPort::Result(Extended v)
{
    const auto& f = ul::Functions()[size_t(FunctionNo)];
    if (f.ResultShort && !Pins.empty())
        Pins.back()->SetValue(v);
}

void TUL_FunctionPort::ScanToText(const TULCall& call)
{
    scanText_.clear();
    // Values are joined with ';' in to_chars' shortest form, so 1.5, 20 and 0.25 give
    // "1.5;20;0.25". The text is empty when ScanHigh is below ScanLow.
    for (int32_t c = call.ScanLow; c <= call.ScanHigh; ++c) {
        if (c > call.ScanLow)
            scanText_ += ';';
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, call.Scan[size_t(c - call.ScanLow)]);
        scanText_.append(buf, r.ptr);
    }
    if (!Pins.empty())
        Pins.back()->Text = scanText_;
}

bool TUL_FunctionPort::Hand(TULCall& call)
{
    if (!Available(FunctionNo)) {
        ResultCode = ul::kNotFound;
        return false;
    }
    const auto& f = ul::Functions()[size_t(FunctionNo)];
    call.FunctionNo = FunctionNo;
    call.Board = BaseAddress;
    // Only the first four pins can be parameters. Slots a function lacks are 0; for example, cbDIn
    // fills only Params[0].
    for (size_t i = 0; i < 4; ++i)
        call.Params[i] = i < f.Params.size() ? Param(int(i), f.Params[i].Max) : 0;
    // These levels are read as booleans by cbDConfigBit and cbDBitOut (pin 2) and by cbDConfigPort
    // (pin 1).
    for (int i = 0; i < 3; ++i)
        call.High[i] = Pin(i) && Pin(i)->IsHigh();
    // Only cbVOut (4) takes a float value, unrounded, from its fourth pin.
    call.Volts = FunctionNo == 4 && Pin(3) ? float(Pin(3)->GetValue()) : 0.0f;
    return true;
}

void TUL_FunctionPort::Take(const TULCall& call)
{
    ResultCode = call.Code;
    // Function 6's result is the scan text; every other function gives a number.
    if (call.FunctionNo == 6)
        ScanToText(call);
    else
        Result(call.Result);
}

int TULCall::Exchange(TLibraryWorker& worker)
{
    const TCbw32Entries& e = Cbw32;
    // Outputs are reset first, so a failed or skipped call leaves nothing from an earlier one;
    // ScanHigh = ScanLow - 1 marks an empty scan.
    Code = 0;
    Result = 0;
    Message[0] = 0;
    ScanHigh = ScanLow - 1;
    if (!Available(FunctionNo)) {
        Code = ul::kNotFound;
        Done = true;
        return 0;
    }
    auto P = [this](int i) { return Params[i]; };
    const int32_t B = Board;
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    float vf = 0;
    int32_t r = 0;
    switch (FunctionNo) {
    case 0: r = e.cbFlashLED(B); break;
    case 1:
        r = e.cbAIn(B, int32_t(P(0)), int32_t(P(1)), &v16);
        Result = v16;
        break;
    case 2: r = e.cbAOut(B, int32_t(P(0)), int32_t(P(1)), uint16_t(P(2))); break;
    case 3:
        r = e.cbVIn(B, int32_t(P(0)), int32_t(P(1)), &vf, int32_t(P(2)));
        Result = vf;
        break;
    case 4: r = e.cbVOut(B, int32_t(P(0)), int32_t(P(1)), Volts, int32_t(P(2))); break;
    case 5:
        r = e.cbTIn(B, int32_t(P(0)), int32_t(P(1)), &vf, int32_t(P(2)));
        Result = vf;
        break;
    case 6: {
        // Both channels lie in 0..255, so the scan never holds more than the
        // buffer's 256 values.
        const int32_t low = int32_t(P(0));
        // A high channel below the low one is raised to it; for example, chl 5 and chh 3 scan only
        // channel 5.
        const int32_t high = std::max(low, int32_t(P(1)));
        Scan.fill(0);
        // Options up to 4294967295 go through uint32_t, so values above INT32_MAX reach the
        // library as the int32_t with the same bits.
        r = e.cbTInScan(B, low, high, int32_t(P(2)), Scan.data(), int32_t(uint32_t(P(3))));
        ScanLow = low;
        ScanHigh = high;
        // The board wants 1 ms a value read.
        for (int32_t c = low; c <= high; ++c)
            if (!worker.Pause(1))
                break;
        break;
    }
    case 7: r = e.cbAInputMode(B, int32_t(P(0))); break;
    case 8: r = e.cbAChanInputMode(B, int32_t(P(0)), int32_t(P(1))); break;
    // A high value pin gives 1 and a low one gives 2; Digital Port uses the same codes for set and
    // clear direction bits.
    case 9: r = e.cbDConfigBit(B, int32_t(P(0)), int32_t(P(1)), High[2] ? 1 : 2); break;
    case 10:
        r = e.cbDBitIn(B, int32_t(P(0)), int32_t(P(1)), &v16);
        // The bit is shown as a pin level: 5 when set, 0 when clear.
        Result = v16 != 0 ? 5.0L : 0.0L;
        break;
    case 11: r = e.cbDBitOut(B, int32_t(P(0)), int32_t(P(1)), High[2] ? 1 : 0); break;
    case 12: r = e.cbDConfigPort(B, int32_t(P(0)), High[1] ? 1 : 2); break;
    case 13:
        r = e.cbDIn(B, int32_t(P(0)), &v16);
        Result = v16;
        break;
    case 14: r = e.cbDOut(B, int32_t(P(0)), uint16_t(P(1))); break;
    case 15:
        r = e.cbDIn32(B, int32_t(P(0)), &v32);
        Result = v32;
        break;
    case 16: r = e.cbDOut32(B, int32_t(P(0)), uint32_t(P(1))); break;
    case 17:
        r = e.cbCIn(B, int32_t(P(0)), &v16);
        Result = v16;
        break;
    case 18:
        r = e.cbCIn32(B, int32_t(P(0)), &v32);
        Result = v32;
        break;
    case 19: r = e.cbCLoad(B, int32_t(P(0)), uint16_t(P(1))); break;
    case 20: r = e.cbCLoad32(B, int32_t(P(0)), uint32_t(P(1))); break;
    // Digital Port works on 8 bits from the start bit. With dir 0x0F, out 0x05 and start 8, bits
    // 8..11 are configured with 1 and written 1,0,1,0, bits 12..15 are configured with 2, and all
    // eight are read back into the result.
    case 21: {
        const int32_t port = int32_t(P(0));
        const int64_t out = P(1), dir = P(2), start = P(3);
        int32_t in = 0;
        // Only the first nonzero code is kept, so later bits still run but cannot hide the first
        // failure.
        auto keep = [&r](int32_t code) {
            if (r == 0)
                r = code;
        };
        for (int i = 0; i < 8; ++i) {
            const int32_t b = int32_t(start + i);
            if (dir >> i & 1) {
                keep(e.cbDConfigBit(B, port, b, 1));
                keep(e.cbDBitOut(B, port, b, uint16_t(out >> i & 1)));
            } else
                keep(e.cbDConfigBit(B, port, b, 2));
            v16 = 0;
            keep(e.cbDBitIn(B, port, b, &v16));
            if (v16 != 0)
                in |= 1 << i;
        }
        Result = in;
        break;
    }
    }
    Code = r;
    // The message is fetched only for a failing code, and its last byte is forced to 0 so it
    // always ends inside the buffer.
    if (r != 0 && e.cbGetErrMsg) {
        e.cbGetErrMsg(r, Message);
        Message[sizeof Message - 1] = 0;
    }
    // Done is set only after every output field is written.
    Done = true;
    return 0;
}

// ---- interface ------------------------------------------------------------------------------------

TULInterface::TULInterface()
{
    // The library is loaded at construction, so FunctionList can already mark missing functions.
    LoadCbw32DLL();
    Name = "Universal Library";
    Ports.push_back(std::make_unique<TUL_ControlPort>());
    Ports.push_back(std::make_unique<TUL_FunctionPort>());
    BaseAddress = 0;
    // The board number reaches the ports this way; Hand reads it as call.Board.
    CopyAddressToPorts();
    BuildPinList();
}

std::vector<std::string> TULInterface::FunctionList() const
{
    std::vector<std::string> items;
    for (const auto& f : ul::Functions()) {
        items.emplace_back(f.Name);
        const int n = int(items.size()) - 1;
        // Marks appear only with a loaded library, and only rows 0..20 are checked.
        if (Cbw32Loaded && n <= 20 && !Available(n))
            items.back() += " - not found!";
    }
    return items;
}

void TULInterface::SetFunction(int32_t n, bool keepNames)
{
    // Pins come first; the address copy and the pin list then cover the new pins.
    Function().BuildFunctionPins(n, keepNames);
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TULInterface::Settings() const
{
    // Two settings share BaseAddress: "Device" holds it in the file only, and "Board" shows it on
    // the page.
    static const TSettingsTable table{
        {
            // The settings file keeps the board number under "Device".
            {.Kind = TSettingKind::Hex,
             .Id = "Device",
             .Access = Field(&TIOPort::BaseAddress),
             .IniKey = "Device",
             .Min = 0,
             .Max = kULBoardCount - 1,
             .DefaultText = "0000",
             .OnPage = false},
            {.Kind = TSettingKind::Choice,
             .Id = "Board",
             .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t", " (InstaCal Bd#)"),
             .Access = Field(&TIOPort::BaseAddress),
             .Max = kULBoardCount - 1,
             .Width = 250,
             .ChoiceList = [](TIOInterface&) { return ULBoardList(); }},
            {.Kind = TSettingKind::Choice,
             .Id = "Function",
             .Label = TDriverText::Computed([](TIOInterface&) { return "UL-" + HwTranslate("Funktion"); }),
             .Access = Number<TULInterface>([](TULInterface& u) -> int64_t { return u.FunctionNo(); },
                                            [](TULInterface& u, int64_t v) { u.SetFunction(int32_t(v), true); }),
             .Max = ul::kFunctionCount - 1,
             .Width = 250,
             .ChoiceList = [](TIOInterface& i) { return static_cast<TULInterface&>(i).FunctionList(); }},
        },
        {{"Function"}}};
    return table;
}

bool TULInterface::CheckLibrary() { return LoadCbw32DLLOrSay(Name); }

int TULInterface::RunConfigDialog()
{
    // Without the library, the configuration is restored and 2 is returned without showing the
    // dialog.
    if (!CheckLibrary()) {
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TULInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    TPinEdit* e = PinPortDialog()->PinEdit;
    e->SetPortlisteOf(Ports);
    // The pins are the function's: nothing of them is set by hand.
    e->OnConfigurePin = [](TPinEdit*) {};
}

void TULInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // After the page or the stream sets FunctionNo, the pins are rebuilt with matching names kept.
    SetFunction(Function().FunctionNo, true);
}

void TULInterface::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    SetFunction(Function().FunctionNo, true);
}

void TULInterface::SimStart()
{
    Function().IntervalStamp = PerformanceCounter();
    CopyAddressToPorts();
    BuildPinList();
    // Pending and done flags left from an earlier run are cleared before anything starts.
    Control().CallPending = false;
    call_.Done = false;
    // The base SimStart and the worker attach happen only when the library loads.
    if (CheckLibrary()) {
        TIOInterface::SimStart();
        CbwWorker().Attach(call_);
    }
}

void TULInterface::SimStop()
{
    // A call under way ends first; one not begun is dropped.
    CbwWorker().Detach(call_);
    // This keeps a result from the stopped run from being taken in the next one.
    call_.Done = false;
    Control().CallPending = false;
    TIOInterface::SimStop();
}

void TULInterface::MachEsJetzt()
{
    if (!Running)
        return;
    TUL_ControlPort& c = Control();
    TPin& clock = *c.Pins[TUL_ControlPort::Clock];
    TPin& busy = *c.Pins[TUL_ControlPort::Busy];
    // Only a clock change that leaves it low while Busy is low starts a call; TakeChanged consumes
    // changes made while busy.
    if (clock.TakeChanged() && !busy.IsHigh() && !clock.IsHigh()) {
        busy.SetBool(true);
        c.CallPending = true;
        c.Pins[TUL_ControlPort::Error]->Text.clear();
        c.Pins[TUL_ControlPort::ErrorNo]->SetValue(0);
    }
    // Busy drops one step after ShowResult clears CallPending.
    if (!c.CallPending)
        busy.SetBool(false);
    TUL_FunctionPort& f = Function();
    if (!c.CallPending || call_.Busy())
        return;
    // The result is taken first and the step ends; a new call needs a new fall.
    if (call_.Done) {
        call_.Done = false;
        f.Take(call_);
        ShowResult();
        return;
    }
    // A fall hands the call over; a later step takes its result.
    if (!f.Hand(call_) || !call_.Request()) {
        // A refused Hand or Request is shown in the same step as Error No. -1.
        f.ResultCode = ul::kNotFound;
        call_.Message[0] = 0;
        ShowResult();
    }
}

void TULInterface::ShowResult()
{
    TUL_ControlPort& c = Control();
    TUL_FunctionPort& f = Function();
    c.Pins[TUL_ControlPort::ErrorNo]->SetValue(f.ResultCode);
    std::string& text = c.Pins[TUL_ControlPort::Error]->Text;
    // The order is success, missing function, the library's own message, and a bare number when no
    // message function exists.
    if (f.ResultCode == 0)
        text = "OK";
    else if (f.ResultCode == ul::kNotFound)
        text = std::string(ul::Functions()[size_t(f.FunctionNo)].Name) + " - not found!";
    else if (Cbw32Loaded && Cbw32.cbGetErrMsg)
        text = call_.Message;
    else
        text = "Error " + std::to_string(f.ResultCode);
    // Clearing this lets the next step lower Busy.
    c.CallPending = false;
}

} // namespace vk
