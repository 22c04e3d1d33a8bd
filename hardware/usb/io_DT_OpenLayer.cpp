/*
 * Drives the subsystems of Data Translation boards through the Open Layers library as simulation
 * interfaces, and splits each transfer between the simulation step and the library's worker. On
 * each step, a port's MachEsJetzt takes what the last Exchange left with Put and applies it to the
 * pins. Then, unless the port is still busy, it copies the pin values into its order fields and
 * calls Request. Exchange runs on the worker, makes the single-value calls with 1 ms rests and
 * hands the results back. The device classes open the board by its stored name in SimStart, set
 * the subsystem up through SetupSubsystem and attach the port. SimStop detaches the port and
 * closes the board.
 */
#include "hardware/usb/io_DT_OpenLayer.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_DataTranslation.h"
#include "platform/NumberText.h"

#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace vk {

// Failed library calls and boards that cannot be opened are logged here as warnings, and the load
// error of a missing library as info.
Q_LOGGING_CATEGORY(lcOpenLayers, "velmarok.driver.openlayers")

namespace {

// The rest after a transfer.
constexpr int kWaitMs = 1;
// The channel type codes SetupAnalog hands to olDaSetChannelType, chosen by the first pin's
// DriverByte1.
constexpr uint32_t kSingleEnded = 100, kDifferential = 101;
// A SentValue that compares unequal to every value, so the next step sees a change on each pin
// that holds it.
constexpr Extended kNotSent = std::numeric_limits<Extended>::quiet_NaN();

// Keeps the shifts in FlipSign and SetupAnalog within a 16-bit raw value: a reported resolution of
// 0 counts as 1, and 24 counts as 16.
int Bits(uint32_t resolution) { return int(std::clamp<uint32_t>(resolution, 1, 16)); }

// The raw count of value x on the pin's scale, rounded and held in its raw range.
int32_t RawOf(const TPin& p, Extended x)
{
    // The offset from the scale's minimum in steps, counted from RawMin. A NaN result or anything
    // below the range gives RawMin, and anything above gives RawMax, before any rounding.
    const Extended r = (x - p.Min) / p.Step() + Extended(p.RawMin);
    if (std::isnan(double(r)) || r < p.RawMin)
        return p.RawMin;
    if (r > p.RawMax)
        return p.RawMax;
    // Only in-range counts are rounded, with halves going to even: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(RoundHalfEven(r));
}

// Two's complement to offset binary and back: the sign bit flips.
int32_t FlipSign(int32_t v, uint32_t resolution, uint16_t rawMax)
{
    // With 12 bits the flipped bit is 0x800. The two's complement 0xFFF (-1) becomes 0x7FF, and 0
    // becomes 0x800. The mask with rawMax drops any sign-extended upper bits, so -1 as a full
    // int32 also gives 0x7FF.
    return (v ^ (int32_t(1) << (Bits(resolution) - 1))) & rawMax;
}

std::string NumberText(Extended v) { return ToGeneral(v, 15); }

bool ParseText(std::string t, Extended& out)
{
    // A decimal comma is read as a point, so "1,5" parses as 1.5.
    std::replace(t.begin(), t.end(), ',', '.');
    long double v = 0;
    // Text that is not a number is refused, and so are infinities and NaN; the caller then keeps
    // the pin unchanged.
    if (!ParseNumber(t, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

TSettingRow CaptionRow(const char* id, const char* text)
{
    return {.Kind = TSettingKind::Caption, .Id = id, .Label = text};
}

// The subsystem's number on the board, which OpenSubsystem passes to olDaGetDASS.
TSettingRow SubsystemRow()
{
    return {.Kind = TSettingKind::Integer,
            .Id = "Subsystem",
            .Label = "Subsystem #",
            .Access = Field(&TOpenLayerDevice::SubsystemNumber),
            .Min = 0,
            .Max = 255,
            .Editor = TSettingEditor::Spin,
            .Width = 60};
}

// ApplyConfig resizes the port to this count only where HasChannelCount holds.
TSettingRow ChannelsRow(int max, int defaultCount)
{
    return {.Kind = TSettingKind::Integer,
            .Id = "Channels",
            .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le"),
            .Access = Field(&TOpenLayerDevice::ChannelCount),
            .Min = 1,
            .Max = max,
            .Default = defaultCount,
            .Editor = TSettingEditor::Spin,
            .Width = 60};
}

// Stores the index 0..5. The digital ports pass it to their single-value call in the place where
// the analog ports give the channel number.
template <class D> TSettingRow PortRow(int32_t D::*member)
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Port",
            .Label = "Port",
            .Access = Field(member),
            .Max = 5,
            .Width = 60,
            .Choices = {"Port A", "Port B", "Port C", "Port D", "Port E", "Port F"}};
}

TSettingRow ListRow(const char* id, int32_t TOpenLayer_CT::*member, std::vector<std::string> items)
{
    // Max is the last item's index, so a list of seven items accepts 0..6. The items are moved
    // into the lambda, which returns its own copy each time.
    const int64_t max = int64_t(items.size()) - 1;
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = id,
            .Access = Field(member),
            .Max = max,
            .Width = 180,
            .ChoiceList = [items = std::move(items)](TIOInterface&) { return items; }};
}

std::vector<std::string> EdgeItems() { return {"Gate rising", "Gate falling", "Clock rising", "Clock falling"}; }

std::vector<std::string> ClockItems()
{
    // Two named sources followed by Extra 1..16, 18 items in all. SetupSubsystem adds the chosen
    // index to the clock source's base code.
    std::vector<std::string> items{"Internal", "External"};
    for (int i = 1; i <= 16; ++i)
        items.push_back("Extra " + std::to_string(i));
    return items;
}

} // namespace

// ---- ports --------------------------------------------------------------------------------------

void TOpenLayerPort::SetChannelCount(int n)
{
    // A negative count removes every pin.
    n = std::max(n, 0);
    while (PinCount() < n) {
        const int i = PinCount();
        // New pins are numbered from the current count: growing from 2 to 4 adds "Analog IN 2" and
        // "Analog IN 3" and keeps the first two as they were.
        TPin* p = AddPin(TemplatePin.Name + std::to_string(i), TemplatePin.ShortName + std::to_string(i),
                         TemplatePin.Min, TemplatePin.Max, TemplatePin.Configurable);
        p->IsOutput = TemplatePin.Output ? 1 : 0;
        p->DirectionSelectable = TemplatePin.DirectionSelectable ? 1 : 0;
    }
    // Shrinking drops pins from the end, so the remaining pins keep their numbers and settings.
    while (PinCount() > n)
        Pins.pop_back();
}

bool TOpenLayerPort::Active() const
{
    // A zero SubsystemHandle, as SimStart leaves it when the open fails, keeps every step of the
    // port idle.
    return Running && !Waiting && Device && Device->SubsystemHandle != 0 && OldaLoaded;
}

TOpenLayer_AD_Port::TOpenLayer_AD_Port()
{
    Name = "A/D Subsystem";
    // Inputs of -10..10 whose range the user may set; SetupAnalog replaces it by the range the
    // board reports.
    TemplatePin = {"Analog IN ", "AI", -10, 10, true, false, false};
}

void TOpenLayer_AD_Port::SimStart()
{
    TOpenLayerPort::SimStart();
    // A reading left over from the previous run must not reach the pins in this one.
    read_.Clear();
}

void TOpenLayer_AD_Port::MachEsJetzt()
{
    if (!Active() || !Attached())
        return;
    TRead r;
    // The result of the last exchange, if one came in since the previous step. Each channel's
    // status goes to Note before its value is used.
    if (read_.Take(r))
        for (size_t i = 0; i < r.N && i < Pins.size(); ++i) {
            TPin& p = *Pins[i];
            Device->Note(r.Status[i], "olDaGetSingleValue");
            int32_t v = r.Raw[i];
            // Counts in any other encoding get their sign bit flipped, which turns them into
            // offset binary like straight binary counts.
            if (Device->Encoding != olda::kStraightBinary)
                v = FlipSign(v, Device->Resolution, p.RawMax);
            p.SetRaw(uint16_t(v & 0xFFFF));
            // The value is divided by the pin's Factor, the same factor given to the library as
            // the gain; a Factor of 0 leaves the value as read.
            if (p.Factor != 0)
                p.SetValue(p.Value / p.Factor);
        }
    // While the worker still runs the last exchange, no new one is asked for. Its result reaches
    // the pins at a later step.
    if (Busy())
        return;
    // Pins beyond the 32 slots of TRead are not read.
    n_ = uint32_t(std::min<size_t>(Pins.size(), kOpenLayersMaxChannels));
    // The gains and the handle are copied into fields that only the worker reads while the port is
    // busy, so the step may change the pins in the meantime.
    for (uint32_t i = 0; i < n_; ++i)
        gain_[i] = double(Pins[i]->Factor);
    handle_ = Device->SubsystemHandle;
    if (n_ > 0)
        Request();
}

int TOpenLayer_AD_Port::Exchange(TLibraryWorker& worker)
{
    TRead r;
    r.N = n_;
    for (uint32_t i = 0; i < n_; ++i) {
        // A 1 ms rest between channels. When Pause returns false, the exchange ends at once and
        // puts no reading.
        if (i > 0 && !worker.Pause(kWaitMs))
            return 0;
        r.Status[i] = Olda.olDaGetSingleValue(handle_, &r.Raw[i], i, gain_[i]);
    }
    // The whole reading, statuses included, waits for the next step to take it.
    read_.Put(r);
    return kWaitMs;
}

TOpenLayer_DA_Port::TOpenLayer_DA_Port()
{
    Name = "D/A Subsystem";
    TemplatePin = {"Analog OUT ", "AO", -10, 10, true, true, false};
}

void TOpenLayer_DA_Port::SimStart()
{
    TOpenLayerPort::SimStart();
    // A status from the previous run must not be logged in this one.
    written_.Clear();
    // No value equals NaN: the first step writes every output, one held at 0 too.
    for (auto& p : Pins)
        p->SentValue = kNotSent;
}

void TOpenLayer_DA_Port::MachEsJetzt()
{
    if (!Active() || !Attached())
        return;
    TWrite w;
    // Statuses are logged only for the channels that were sent.
    if (written_.Take(w))
        for (uint32_t i = 0; i < w.N; ++i)
            if (w.Send[i])
                Device->Note(w.Status[i], "olDaPutSingleValue");
    // A change while the last values are still going out goes with the next exchange.
    if (Busy())
        return;
    bool any = false;
    order_.N = uint32_t(std::min<size_t>(Pins.size(), kOpenLayersMaxChannels));
    for (uint32_t i = 0; i < order_.N; ++i) {
        TPin& p = *Pins[i];
        const Extended v = p.GetValue();
        // Only channels whose value changed are sent, so while every output holds steady the step
        // asks for no exchange at all.
        order_.Send[i] = v != p.SentValue;
        if (!order_.Send[i])
            continue;
        // SentValue is updated as the order is made, before the worker writes it. The same value
        // is not ordered again, whatever status the call returns.
        p.SentValue = v;
        // The value is divided by the gain before it is scaled to counts: 4 with a Factor of 2 is
        // written as the count of 2.
        int32_t raw = RawOf(p, p.Factor != 0 ? v / p.Factor : v);
        if (Device->Encoding != olda::kStraightBinary)
            raw = FlipSign(raw, Device->Resolution, p.RawMax);
        order_.Raw[i] = raw;
        order_.Gain[i] = double(p.Factor);
        any = true;
    }
    handle_ = Device->SubsystemHandle;
    if (any)
        Request();
}

int TOpenLayer_DA_Port::Exchange(TLibraryWorker& worker)
{
    TWrite& w = order_;
    // The rest comes only between two calls, never before the first channel sent.
    bool first = true;
    for (uint32_t i = 0; i < w.N; ++i) {
        if (!w.Send[i])
            continue;
        if (!first && !worker.Pause(kWaitMs))
            return 0;
        first = false;
        w.Status[i] = Olda.olDaPutSingleValue(handle_, w.Raw[i], i, w.Gain[i]);
    }
    // The order comes back with its statuses, for the next step to log.
    written_.Put(w);
    return kWaitMs;
}

TOpenLayer_DIN_Port::TOpenLayer_DIN_Port()
{
    Name = "Digital IN Subsystem";
    // Inputs that are not range-configurable, one per bit, with a selectable direction.
    TemplatePin = {"Digital IN ", "DI", 0, 5, false, false, true};
}

void TOpenLayer_DIN_Port::SimStart()
{
    TOpenLayerPort::SimStart();
    read_.Clear();
}

void TOpenLayer_DIN_Port::MachEsJetzt()
{
    if (!Active() || !Attached())
        return;
    TRead r;
    if (read_.Take(r)) {
        Device->Note(r.Status, "olDaGetSingleValue");
        // Only a successful read changes the pins. Bit i goes to pin i, for at most 16 pins: a
        // value of 5 sets pins 0 and 2 high.
        if (r.Status == 0)
            for (size_t i = 0; i < Pins.size() && i < 16; ++i)
                Pins[i]->SetBool((r.Value >> i & 1) != 0);
    }
    if (Busy())
        return;
    portIndex_ = uint32_t(static_cast<const TOpenLayer_DIN&>(*Device).PortIndex);
    handle_ = Device->SubsystemHandle;
    // Unlike the outputs, the input is read at every step in which the port is free.
    Request();
}

int TOpenLayer_DIN_Port::Exchange(TLibraryWorker&)
{
    TRead r;
    // Gain 1.0, with the chosen port index where the analog ports give a channel.
    r.Status = Olda.olDaGetSingleValue(handle_, &r.Value, portIndex_, 1.0);
    read_.Put(r);
    return kWaitMs;
}

TOpenLayer_DOUT_Port::TOpenLayer_DOUT_Port()
{
    Name = "Digital OUT Subsystem";
    TemplatePin = {"Digital OUT ", "DO", 0, 5, false, true, true};
}

void TOpenLayer_DOUT_Port::SimStart()
{
    TOpenLayerPort::SimStart();
    status_.Clear();
    // The first step of the run writes the mask, even when it is 0.
    static_cast<TOpenLayer_DOUT&>(*Device).LastBits = -1;
}

void TOpenLayer_DOUT_Port::MachEsJetzt()
{
    if (!Active() || !Attached())
        return;
    auto& dout = static_cast<TOpenLayer_DOUT&>(*Device);
    int32_t status = 0;
    if (status_.Take(status))
        Device->Note(status, "olDaPutSingleValue");
    uint16_t b = 0;
    // Pin i sets bit i: pins 0 and 3 high give the mask 9. Pins after the sixteenth are left out.
    for (size_t i = 0; i < Pins.size() && i < 16; ++i)
        if (Pins[i]->IsHigh())
            b |= uint16_t(1u << i);
    dout.CurrentBits = b;
    // A mask that changes while the last one is still going out goes next.
    if (int32_t(b) == dout.LastBits || Busy())
        return;
    // The mask counts as written once it is ordered, so the same mask is not ordered again even if
    // its call fails.
    dout.LastBits = b;
    bits_ = b;
    portIndex_ = uint32_t(dout.PortIndex);
    handle_ = Device->SubsystemHandle;
    Request();
}

int TOpenLayer_DOUT_Port::Exchange(TLibraryWorker&)
{
    status_.Put(Olda.olDaPutSingleValue(handle_, bits_, portIndex_, 1.0));
    return kWaitMs;
}

TOpenLayer_CT_Port::TOpenLayer_CT_Port()
{
    Name = "Counter/Timer Subsystem";
    // Three fixed pins, indexed by Frequency, PulseWidth and Count. The counter/timer device's
    // HasChannelCount is false, so ApplyConfig never resizes them.
    AddPin("Output frequency [Hz]", "FRQ", 0, 1e12L, false)->IsOutput = 1;
    AddPin("Pulse width [%]", "PW", 0, 100, false)->IsOutput = 1;
    AddPin("Count", "CNT", 0, 1, false)->IsOutput = 0;
}

void TOpenLayer_CT_Port::SimStart()
{
    TOpenLayerPort::SimStart();
    done_.Clear();
    // The first step sets frequency and pulse width, 0 too.
    for (auto& p : Pins)
        p->SentValue = kNotSent;
}

void TOpenLayer_CT_Port::MachEsJetzt()
{
    if (Pins.size() < 3 || !Active() || !Attached())
        return;
    TTransfer t;
    if (done_.Take(t)) {
        for (int k : {Frequency, PulseWidth})
            if (t.Send[k])
                Device->Note(t.SetStatus[k], k == Frequency ? "olDaSetClockFrequency" : "olDaSetPulseWidth");
        Device->Note(t.Status, "olDaReadEvents");
        // Count shows the events read, and only after a successful read.
        if (t.Status == 0)
            Pins[Count]->SetValue(t.Events);
    }
    if (Busy())
        return;
    // Frequency and pulse width are sent only when they change, but every free step asks for an
    // exchange so that the events get read.
    for (int k : {Frequency, PulseWidth}) {
        TPin& p = *Pins[size_t(k)];
        const Extended v = p.GetValue();
        order_.Send[k] = v != p.SentValue;
        if (order_.Send[k]) {
            p.SentValue = v;
            order_.Value[k] = double(v);
        }
    }
    handle_ = Device->SubsystemHandle;
    Request();
}

int TOpenLayer_CT_Port::Exchange(TLibraryWorker& worker)
{
    TTransfer& t = order_;
    const uint32_t h = handle_;
    for (int k : {Frequency, PulseWidth}) {
        if (!t.Send[k])
            continue;
        // Each changed setting stops the subsystem, sets the value, configures and restarts it,
        // then rests 1 ms before the next setting or the event read.
        Olda.olDaStop(h);
        t.SetStatus[k] = k == Frequency ? Olda.olDaSetClockFrequency(h, t.Value[k]) : Olda.olDaSetPulseWidth(h, t.Value[k]);
        Olda.olDaConfig(h);
        Olda.olDaStart(h);
        if (!worker.Pause(kWaitMs))
            return 0;
    }
    // The event count is read at every exchange, after any new settings.
    t.Status = Olda.olDaReadEvents(h, &t.Events);
    done_.Put(t);
    return kWaitMs;
}

// ---- device base ----------------------------------------------------------------------------------

TOpenLayerDevice::TOpenLayerDevice()
{
    // The library is loaded before the board list is updated from it. A failure is not reported
    // here; CheckLibrary does that on the page and at the start.
    LoadOldaapi32DLL();
    Name = "Data Translation Open Layers";
    UpdateOpenLayersBoardList();
    // A plain port of 8 output pins, which each subsystem class replaces through UsePort.
    auto port = std::make_unique<TOpenLayerPort>();
    port->TemplatePin = {HwTranslate("Ausgang") + " ", "DO", 0, 5, false, true, false};
    UsePort(std::move(port), 8);
}

void TOpenLayerDevice::UsePort(std::unique_ptr<TOpenLayerPort> port, int channels)
{
    // The back pointer is set first, and the old port with its pins is dropped. The device then
    // has exactly one port, which DevicePort reads as Ports[0].
    port->Device = this;
    port->SetChannelCount(channels);
    Ports.clear();
    Ports.push_back(std::move(port));
    ChannelCount = channels;
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TOpenLayerDevice::BaseSettings()
{
    // Integer fields over the full 32-bit range that are only streamed and never shown on the
    // page.
    auto reserved = [](const char* id, int32_t TOpenLayerDevice::*member) {
        return TSettingRow{.Kind = TSettingKind::Integer,
                           .Id = id,
                           .Access = Field(member),
                           .Min = INT32_MIN,
                           .Max = INT32_MAX,
                           .OnPage = false};
    };
    // Built once on the first call; every subsystem's table extends it with With.
    static const TSettingsTable table{
        {
            BaseAddressIniRow(),
            {.Kind = TSettingKind::Choice,
             .Id = "Device",
             .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
             .Access = Field(&TIOPort::BaseAddress),
             .Max = INT32_MAX,
             .Width = 130,
             .ChoiceList = [](TIOInterface&) { return OpenLayersBoardList(); }},
            {.Kind = TSettingKind::Text, .Id = "BoardName", .Access = Field(&TOpenLayerDevice::BoardName), .OnPage = false},
            reserved("Reserved1", &TOpenLayerDevice::Reserved1),
            reserved("Reserved2", &TOpenLayerDevice::Reserved2),
            reserved("Reserved3", &TOpenLayerDevice::Reserved3),
        },
        {{"Subsystem"}, {"BoardName"}, {"Reserved1"}, {"Reserved2"}, {"Reserved3"}}};
    return table;
}

bool TOpenLayerDevice::CheckLibrary()
{
    if (LoadOldaapi32DLL())
        return true;
    // The library's own error text goes to the log before the box is shown.
    qCInfo(lcOpenLayers) << OldaLibrary().ErrorText().c_str();
    ShowDriverMissing("Data Translation");
    return false;
}

void TOpenLayerDevice::Note(int32_t status, const char* call)
{
    // Only the first failing call of a run is logged; SimStart clears Noted.
    if (status == 0 || Noted)
        return;
    Noted = true;
    qCWarning(lcOpenLayers) << Name.c_str() << BoardName.c_str() << call << status;
}

void TOpenLayerDevice::getKonfigData()
{
    CheckLibrary();
    UpdateOpenLayersBoardList();
    // Taken from the port, so the page shows the number of pins actually present.
    ChannelCount = DevicePort().ChannelCount();
    TIOInterface::getKonfigData();
    // The page shows the stored board where it is installed now; a board
    // that is gone shows as none, which is what a start does with it.
    const auto& list = OpenLayersBoardList();
    int shown = 0;
    // The search skips entry 0, which stands for no board. With the list {none, A, B} and
    // BoardName B, the page shows index 2.
    if (BaseAddress > 0 && !BoardName.empty()) {
        const auto it = std::find(list.begin() + 1, list.end(), BoardName);
        if (it != list.end())
            shown = int(it - list.begin());
    }
    if (auto* c = qobject_cast<QComboBox*>(SettingsEditor("Device")))
        c->setCurrentIndex(shown);
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TOpenLayerDevice::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    if (HasChannelCount())
        DevicePort().SetChannelCount(ChannelCount);
    const auto& list = OpenLayersBoardList();
    // An index outside the current list falls back to 0, no board. The name at the index is what
    // gets stored, and the start opens the board by that name, not by its index.
    if (BaseAddress < 0 || size_t(BaseAddress) >= list.size())
        BaseAddress = 0;
    BoardName = BaseAddress > 0 ? list[size_t(BaseAddress)] : std::string();
    BuildPinList();
    CopyAddressToPorts();
}

int TOpenLayerDevice::RunConfigDialog()
{
    // The page was filled (and the library checked) just before.
    return TIOInterface::RunConfigDialog();
}

// Opens nothing; each subsystem class overrides it.
void TOpenLayerDevice::SetupSubsystem() {}

bool TOpenLayerDevice::OpenSubsystem()
{
    // Any nonzero status leaves the handle at 0, which Active and SimStart read as no subsystem.
    uint32_t h = 0;
    if (Olda.olDaGetDASS(DeviceHandle, SubsystemType(), uint32_t(SubsystemNumber), &h) != 0)
        h = 0;
    SubsystemHandle = h;
    if (h == 0)
        return false;
    // The counter/timer subsystem (type 5) gets no single-value data flow here; its own
    // SetupSubsystem configures it.
    if (SubsystemType() != 5) {
        Olda.olDaSetDataFlow(h, olda::kSingleValue);
        Olda.olDaConfig(h);
    }
    return true;
}

void TOpenLayerDevice::SetupAnalog(bool input)
{
    const uint32_t h = SubsystemHandle;
    // Resolution and encoding set the raw range and decide whether FlipSign applies to every later
    // transfer.
    Olda.olDaGetResolution(h, &Resolution);
    Olda.olDaGetEncoding(h, &Encoding);
    TOpenLayerPort& port = DevicePort();
    if (port.Pins.empty())
        return;
    double max = 0, min = 0;
    TPin& first = *port.Pins[0];
    // The first pin's range is asked for. The range the board reports back, which may differ,
    // replaces it.
    Olda.olDaSetRange(h, double(first.Max), double(first.Min));
    Olda.olDaConfig(h);
    if (Olda.olDaGetRange(h, &max, &min) == 0) {
        first.Max = max;
        first.Min = min;
    }
    if (input) {
        // DriverByte1 = 1 on the first pin makes the whole subsystem differential.
        Olda.olDaSetChannelType(h, first.DriverByte1 == 1 ? kDifferential : kSingleEnded);
        uint32_t type = 0;
        Olda.olDaGetChannelType(h, &type);
    }
    // 12 bits give 4095, and 16 bits give 65535.
    const uint16_t rawMax = uint16_t((1u << Bits(Resolution)) - 1);
    for (size_t i = 0; i < port.Pins.size(); ++i) {
        TPin& p = *port.Pins[i];
        p.RawMin = 0;
        p.RawMax = rawMax;
        Olda.olDaSetChannelRange(h, uint32_t(i), double(p.Max), double(p.Min));
        Olda.olDaConfig(h);
        // Each pin asks for its own range. The board's channel range replaces it, or else the
        // subsystem range. When both reads fail, the pin keeps what it asked for.
        if (Olda.olDaGetChannelRange(h, uint32_t(i), &max, &min) != 0 && Olda.olDaGetRange(h, &max, &min) != 0)
            continue;
        p.Max = max;
        p.Min = min;
    }
}

void TOpenLayerDevice::SimStart()
{
    // A start without a stop before: the port's data is the start's again.
    OldaWorker().Detach(DevicePort());
    DeviceHandle = 0;
    SubsystemHandle = 0;
    // Each run logs its own first failed call.
    Noted = false;
    // Without the library, neither the base start nor the worker attach happens.
    if (!CheckLibrary())
        return;
    if (BaseAddress > 0) {
        UpdateOpenLayersBoardList();
        const auto& list = OpenLayersBoardList();
        // A name that is not in the current list is never passed to olDaInitialize.
        const bool installed = !BoardName.empty() && std::find(list.begin() + 1, list.end(), BoardName) != list.end();
        std::string problem;
        if (!installed)
            problem = ByLanguage("Die Karte \"", "The board \"", "La carte \"") + BoardName +
                      ByLanguage("\" ist nicht installiert.", "\" is not installed.", "\" n'est pas install\u00E9e.");
        else {
            OldaWorker().Locked([this] {
                OpenStatus = Olda.olDaInitialize(BoardName.c_str(), &DeviceHandle);
                if (DeviceHandle != 0)
                    SetupSubsystem();
            });
            if (DeviceHandle == 0)
                problem = ByLanguage("Die Karte \"", "The board \"", "La carte \"") + BoardName +
                          ByLanguage("\" l\u00E4sst sich nicht \u00F6ffnen (", "\" cannot be opened (",
                                     "\" ne s'ouvre pas (") +
                          std::to_string(OpenStatus) + ").";
            else if (SubsystemHandle == 0)
                problem = ByLanguage("Die Karte \"", "The board \"", "La carte \"") + BoardName +
                          ByLanguage("\" hat kein Subsystem ", "\" has no subsystem ", "\" n'a pas de sous-syst\u00E8me ") +
                          DevicePort().Name + " #" + std::to_string(SubsystemNumber) + ".";
        }
        if (!problem.empty()) {
            // The interface stays idle this run: say so instead of reading zeros.
            qCWarning(lcOpenLayers) << Name.c_str() << problem.c_str();
            HwWarning(Name, problem);
        }
    }
    // Every pin starts the run at 0, whether or not the board opened.
    for (auto& p : DevicePort().Pins)
        p->SetValue(0);
    TIOInterface::SimStart();
    // Only an opened subsystem gets its port attached. Without a handle, Active is false and the
    // steps do nothing.
    if (SubsystemHandle != 0 && !OldaWorker().Attach(DevicePort()))
        qCWarning(lcOpenLayers) << Name.c_str() << "has no worker";
}

void TOpenLayerDevice::SimStop()
{
    // Waits only for a call still inside the library.
    OldaWorker().Detach(DevicePort());
    TIOInterface::SimStop();
    // Under the worker's Locked, the subsystem is released before the board is terminated. The
    // handles are cleared in every case.
    if (OldaLoaded && DeviceHandle != 0)
        OldaWorker().Locked([this] {
            if (SubsystemHandle != 0)
                Olda.olDaReleaseDASS(SubsystemHandle);
            Olda.olDaTerminate(DeviceHandle);
        });
    DeviceHandle = 0;
    SubsystemHandle = 0;
}

void TOpenLayerDevice::InstallPinHook()
{
    // The hook calls back into this device. It has to be set again after each dialog, since
    // freeing the dialog clears it.
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigureAnalogPin(e); };
}

void TOpenLayerDevice::ConfigureAnalogPin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        // The edits start from the pin's current values and write the user's text back into these
        // strings.
        std::string lo = NumberText(pin->Min), hi = NumberText(pin->Max), gain = NumberText(pin->Factor);
        d->AddRange(HwTranslate("Bereich") + " [min/max]", lo, hi);
        d->AddEdit(HwTranslate("Verst\u00E4rkung"), gain, 60, 0);
        if (d->ShowModal() == 1) {
            Extended a = 0, b = 0, g = 0;
            // A text that is no number leaves the pin as it was.
            if (ParseText(lo, a) && ParseText(hi, b) && ParseText(gain, g)) {
                // All three values change together or not at all.
                pin->Min = a;
                pin->Max = b;
                pin->Factor = g;
            }
        }
    }
    // Freeing the dialog cleared the pin editor's hook.
    InstallPinHook();
    // Refreshes the editor so it shows the pin's new range and gain.
    editor->ShowPin(pin);
}

// ---- subsystems -----------------------------------------------------------------------------------

TOpenLayer_AD::TOpenLayer_AD() { UsePort(std::make_unique<TOpenLayer_AD_Port>(), 8); }

int32_t TOpenLayer_AD::InputMode() const
{
    const auto& pins = DevicePort().Pins;
    // No pins counts as single ended; any byte other than 1 does too.
    return pins.empty() ? 0 : pins[0]->DriverByte1 == 1 ? 1 : 0;
}

void TOpenLayer_AD::SetInputMode(int32_t mode)
{
    auto& pins = DevicePort().Pins;
    if (!pins.empty())
        pins[0]->DriverByte1 = mode == 1 ? 1 : 0;
}

const TSettingsTable& TOpenLayer_AD::Settings() const
{
    static const TSettingsTable table = BaseSettings().With({
        CaptionRow("Caption", "A/D Subsystem"),
        SubsystemRow(),
        ChannelsRow(32, 8),
        {.Kind = TSettingKind::Choice,
         .Id = "Mode",
         .Label = TDriverText::Word(HwTranslate, "Modus"),
         .Access = Number<TOpenLayer_AD>([](TOpenLayer_AD& d) -> int64_t { return d.InputMode(); },
                                         [](TOpenLayer_AD& d, int64_t v) { d.SetInputMode(int32_t(v)); }),
         .Max = 1,
         .Width = 120,
         .Choices = {"single ended", "differential"}},
    });
    return table;
}

void TOpenLayer_AD::SetupSubsystem()
{
    if (OpenSubsystem())
        SetupAnalog(true);
}

void TOpenLayer_AD::getKonfigData()
{
    TOpenLayerDevice::getKonfigData();
    // Only the analog subsystems install the range-and-gain pin dialog, after the base fill.
    InstallPinHook();
}

TOpenLayer_DA::TOpenLayer_DA() { UsePort(std::make_unique<TOpenLayer_DA_Port>(), 2); }

const TSettingsTable& TOpenLayer_DA::Settings() const
{
    static const TSettingsTable table =
        BaseSettings().With({CaptionRow("Caption", "D/A Subsystem"), SubsystemRow(), ChannelsRow(32, 2)});
    return table;
}

void TOpenLayer_DA::SetupSubsystem()
{
    if (OpenSubsystem())
        SetupAnalog(false);
}

void TOpenLayer_DA::getKonfigData()
{
    TOpenLayerDevice::getKonfigData();
    InstallPinHook();
}

TOpenLayer_DIN::TOpenLayer_DIN() { UsePort(std::make_unique<TOpenLayer_DIN_Port>(), 8); }

const TSettingsTable& TOpenLayer_DIN::Settings() const
{
    static const TSettingsTable table =
        BaseSettings().With({CaptionRow("Caption", "Digital IN Subsystem"), SubsystemRow(),
                             PortRow(&TOpenLayer_DIN::PortIndex), ChannelsRow(16, 8)},
                            {{"Port"}});
    return table;
}

// Digital input needs no setup beyond the handle.
void TOpenLayer_DIN::SetupSubsystem() { OpenSubsystem(); }

TOpenLayer_DOUT::TOpenLayer_DOUT() { UsePort(std::make_unique<TOpenLayer_DOUT_Port>(), 8); }

const TSettingsTable& TOpenLayer_DOUT::Settings() const
{
    static const TSettingsTable table =
        BaseSettings().With({CaptionRow("Caption", "Digital OUT Subsystem"), SubsystemRow(),
                             PortRow(&TOpenLayer_DOUT::PortIndex), ChannelsRow(16, 8)},
                            {{"Port"}});
    return table;
}

void TOpenLayer_DOUT::SetupSubsystem()
{
    // A reopened subsystem gets its mask written in the first step.
    if (OpenSubsystem())
        LastBits = -1;
}

TOpenLayer_CT::TOpenLayer_CT() { UsePort(std::make_unique<TOpenLayer_CT_Port>(), 3); }

const TSettingsTable& TOpenLayer_CT::Settings() const
{
    static const TSettingsTable table = BaseSettings().With(
        {
            CaptionRow("Caption", "Counter/Timer Subsystem"),
            SubsystemRow(),
            ListRow("Mode", &TOpenLayer_CT::Mode,
                    {"Event counting", "Continuous pulse output", "One-Shot", "Repetitive one-shot",
                     "Up/down counting", "Edge-to-edge measurement", "Cont. Edge-to-edge measurement"}),
            ListRow("Clock Source", &TOpenLayer_CT::ClockSource, ClockItems()),
            ListRow("Gate Type", &TOpenLayer_CT::GateType,
                    {"Software", "High-Level", "Low-Level", "High-Edge", "Low-Edge", "Any level",
                     "High-Level debounced", "Low-Level debounced", "High-Edge debounced", "Low-Edge debounced",
                     "Level debounced"}),
            ListRow("Cascade", &TOpenLayer_CT::Cascade, {"Enabled", "Disabled"}),
            ListRow("Pulse Type", &TOpenLayer_CT::PulseType, {"High-to-Low", "Low-to-High"}),
            CaptionRow("EdgeCaption", "Edge-to-edge measurement"),
            ListRow("Start Edge", &TOpenLayer_CT::StartEdge, EdgeItems()),
            ListRow("Stop Edge", &TOpenLayer_CT::StopEdge, EdgeItems()),
        },
        {{"Mode"}, {"Clock Source"}, {"Gate Type"}, {"Cascade"}, {"Pulse Type"}, {"Start Edge"}, {"Stop Edge"}});
    return table;
}

void TOpenLayer_CT::SetupSubsystem()
{
    if (!OpenSubsystem())
        return;
    const uint32_t h = SubsystemHandle;
    // Each list index is added to its setting's base code, so the order of the page's lists has to
    // match the library's codes. The start and stop edges share one base. The subsystem is then
    // configured and started.
    Olda.olDaSetCTMode(h, 700u + uint32_t(Mode));
    Olda.olDaSetClockSource(h, 400u + uint32_t(ClockSource));
    Olda.olDaSetGateType(h, 500u + uint32_t(GateType));
    Olda.olDaSetCascadeMode(h, 900u + uint32_t(Cascade));
    Olda.olDaSetPulseType(h, 600u + uint32_t(PulseType));
    Olda.olDaSetMeasureStartEdge(h, 750u + uint32_t(StartEdge));
    Olda.olDaSetMeasureStopEdge(h, 750u + uint32_t(StopEdge));
    Olda.olDaConfig(h);
    Olda.olDaStart(h);
}

void TOpenLayer_CT::SimStop()
{
    // The port is detached first, so no exchange calls the subsystem while it stops. The base
    // SimStop then releases the subsystem and closes the board.
    OldaWorker().Detach(DevicePort());
    if (OldaLoaded && SubsystemHandle != 0)
        OldaWorker().Locked([this] { Olda.olDaStop(SubsystemHandle); });
    TOpenLayerDevice::SimStop();
}

} // namespace vk
