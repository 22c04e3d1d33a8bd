/*
 * Drives a LabJack U12 through its vendor library, loaded once for the program's life with one
 * shared worker that makes the library calls off the step. SimStart makes the device control,
 * packs the analog channel groups under the worker's lock and attaches the exchange. Each step
 * first copies a finished exchange's results onto the input pins (Take), then, at most every 101
 * ms, copies the output, direction and control pins into that exchange and requests it (Hand). On
 * the worker, Exchange makes one update call for the digital lines, counter and analog outputs,
 * then up to three sample calls, stopping at the first failure and counting in Made the calls that
 * worked. SimStop detaches the exchange, so a call still running ends before the run is torn down.
 */
#include "hardware/usb/IO_LabJack_U12.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcU12, "velmarok.driver.u12")

bool U12Loaded = false;
TU12Entries U12;

// Binds the five U12 entry points by name into U12 and keeps U12Loaded up to date; the unload hook
// is installed once, on the first call.
TVendorLibrary& U12Library()
{
    using E = TU12Entries;
    // Kept for the program's life: interfaces may go after the statics do.
    static auto* lib = new TVendorBinding<E>("LJACKUWX.dll", U12, U12Loaded,
                                             {
                                                 {"U12Create", &E::Create},
                                                 {"U12Free", &E::Free},
                                                 {"U12Sample", &E::Sample},
                                                 {"U12Pack", &E::Pack},
                                                 {"U12Update", &E::Update},
                                             });
    // The calls under way end before the controls go.
    static bool hooked = (lib->OnUnload =
                              [] {
                                  U12Worker().StopAll();
                                  TVendorControl::FreeAllOf(*lib);
                              },
                          true);
    (void)hooked;
    return *lib;
}

TLibraryWorker& U12Worker()
{
    // Kept for the program's life, as the library is.
    static auto* worker = new TLibraryWorker;
    return *worker;
}

namespace {

// Compared with "at least", so an exchange starts only once more than 100 ms have passed: last
// 1000, now 1100 waits; now 1101 exchanges.
constexpr uint32_t kExchangeMs = 101;
// Differential full-scale volts by range index; kRangeItems gives the same order as combo-box
// text.
constexpr Extended kRanges[8] = {20, 10, 5, 4, 2.5L, 2, 1.25L, 1};
const char* const kRangeItems[8] = {"+/- 20 V", "+/- 10 V", "+/- 5 V", "+/- 4 V",
                                    "+/- 2,5 V", "+/- 2 V", "+/- 1,25 V", "+/- 1 V"};

// Builds a port of count pins named stem+i with short name shortStem+i, all sharing one min/max.
std::unique_ptr<TIOPort> MakePort(const char* cls, const std::string& name, const std::string& stem,
                                  const char* shortStem, int count, bool input, Extended min, Extended max)
{
    auto p = std::make_unique<TLabJack_U12Port>(cls);
    p->Name = name;
    for (int i = 0; i < count; ++i)
        p->AddPin(stem + std::to_string(i), shortStem + std::to_string(i), min, max, false);
    p->SetInputPort(input);
    return p;
}

// Bit i is set when pin i reads above 2.5: pins at 0, 5, 5, 0 give 0b0110.
uint32_t HighMask(TIOPort& port)
{
    uint32_t m = 0;
    for (size_t i = 0; i < port.Pins.size(); ++i)
        if (port.Pins[i]->GetValue() > 2.5L)
            m |= 1u << i;
    return m;
}

// Bit i of states sets pin i, and every pin gets the same time stamp.
void SetLines(TIOPort& port, int32_t states, int64_t stamp)
{
    for (size_t i = 0; i < port.Pins.size(); ++i) {
        port.Pins[i]->SetBool((states >> i) & 1);
        port.Pins[i]->TimeStamp = stamp;
    }
}

} // namespace

// Out-of-range indices are clamped: 9 gives index 7, so 1 V.
Extended TLabJack_U12::RangeMax(int index) { return kRanges[std::clamp(index, 0, 7)]; }

// Control is made at once; if that fails, SimStart and RunConfigDialog try again. Only the even
// analog inputs are configurable, since each one leads a differential pair with the next pin.
TLabJack_U12::TLabJack_U12() : Control(&U12Library, U12.Create, U12.Free)
{
    Name = "LabJack U12";
    HelpContext = 18820;
    Control.Make();
    const std::string ain = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
    const std::string aout = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
    Ports.push_back(MakePort("TLabJack_U12_AInPort", ain, ain, "AI", 8, true, -10, 10));
    for (size_t i = 0; i < 8; i += 2)
        Ports.back()->Pins[i]->Configurable = true;
    Ports.push_back(MakePort("TLabJack_U12_AOutPort", aout, aout, "AO", 2, false, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_IO_IN0bis3", "Digital IN IO0..IO3", "Digital IN IO", "IO", 4, true, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_IO_OUT0bis3", "Digital OUT IO0..IO3", "Digital OUT IO", "IO", 4, false, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_DIR0bis3",
                             ByLanguage("Richtung DIO0..DIO3 (Low=Ausgang)", "Direction DIO0..DIO3 (Low=Output)",
                                        "Direction DIO0..DIO3 (Low=Output)"),
                             ByLanguage("Richtung IO", "Direction IO", "Direction IO"), "DIO", 4, false, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_DIN0bis15", "Digital IN D0..D15", "Digital IN D", "DI", 16, true, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_DOUT0bis15", "Digital OUT D0..D15", "Digital OUT D", "DO", 16, false, 0, 5));
    Ports.push_back(MakePort("TLabJack_U12_DIR0bis15",
                             ByLanguage("Richtung DD0..DD15 (Low=Ausgang)", "Direction DD0..DD15 (Low=Output)",
                                        "Direction DD0..DD15 (Low=Output)"),
                             ByLanguage("Richtung D", "Direction D", "Direction D"), "DD", 16, false, 0, 5));
    {
        auto p = std::make_unique<TLabJack_U12Port>("TLabJack_U12_Control");
        p->Name = ByLanguage("Steuerung", "Control", "Commande");
        p->AddPin("Reset counter", "/RES", 0, 5, false);
        p->AddPin("LED", "LED", 0, 5, false);
        p->SetInputPort(false);
        Ports.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<TLabJack_U12Port>("TLabJack_U12_Counter");
        p->Name = ByLanguage("Z\u00E4hler", "Counter", "Compteur");
        p->AddPin(ByLanguage("Z\u00E4hlerstand", "Count", "Compteur"), "CNT", 0, 0, false);
        p->SetInputPort(true);
        Ports.push_back(std::move(p));
    }
    // Local ID 0 until the settings set one; each port gets the address too.
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TLabJack_U12::Settings() const
{
    // Both entries read and write BaseAddress: the page shows the local ID in decimal, and the ini
    // key Device stores the same value in hex.
    static const TSettingsTable table{{{.Kind = TSettingKind::Integer,
                                        .Id = "LocalID",
                                        .Label = "Local ID (LJControlPanel)",
                                        .Access = Field(&TIOPort::BaseAddress),
                                        .Min = 0,
                                        .Max = 9999,
                                        .Bad = TBadValue::Keep,
                                        .Width = 50,
                                        .MaxLength = 4},
                                       {.Kind = TSettingKind::Hex,
                                        .Id = "Device",
                                        .Access = Field(&TIOPort::BaseAddress),
                                        .IniKey = "Device",
                                        .Min = 0,
                                        .Max = 0xFFFF,
                                        .OnPage = false}},
                                      {}};
    return table;
}

int TLabJack_U12::RunConfigDialog()
{
    // Returns 2 without opening the dialog when the library or control cannot be made.
    if (!Control && !Control.Make()) {
        qCInfo(lcU12) << Name.c_str() << Control.Library().ErrorText().c_str();
        ShowDriverMissing(Name);
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TLabJack_U12::getKonfigData()
{
    TIOInterface::getKonfigData();
    TPinEdit* editor = PinPortDialog()->PinEdit;
    editor->SetPortlisteOf(Ports);
    editor->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TLabJack_U12::ApplyConfig()
{
    // A local ID that is no number keeps the one before, and says so.
    const std::string bad = UnreadableSetting();
    if (!bad.empty()) {
        HwWarning(Name, std::string(ByLanguage("Keine ganze Zahl bei \"", "Not a whole number in \"",
                                               "Pas un nombre entier dans \"")) +
                            bad +
                            ByLanguage("\": die Einstellungen bleiben, wie sie waren.",
                                       "\": the settings stay as they were.",
                                       "\" : les r\u00E9glages restent inchang\u00E9s."));
        // The old configuration is put back whole, so the ports keep the addresses and pin list
        // they had.
        RestoreConfig();
        return;
    }
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TLabJack_U12::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // Rebuilds what a stream does not bring back: each analog input is made symmetric about zero
    // and only even pins stay configurable.
    TIOPort& ain = Port(AIn);
    for (size_t i = 0; i < ain.Pins.size(); ++i) {
        ain.Pins[i]->Min = -ain.Pins[i]->Max;
        ain.Pins[i]->Configurable = i % 2 == 0;
    }
    CopyAddressToPorts();
    BuildPinList();
}

void TLabJack_U12::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin || !pin->Configurable)
        return;
    // Any stored mode other than 1 (differential) shows as single ended.
    int mode = Mode(*pin) == 1 ? 1 : 0;
    int range = std::clamp(RangeIndex(*pin), 0, 7);
    {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        d->AddCombo(HwTranslate("Modus"), mode, 150, {"Single ended", "Differential"});
        d->AddCombo(HwTranslate("Bereich"), range, 150, std::vector<std::string>(std::begin(kRangeItems), std::end(kRangeItems)));
        // Only a confirmed dialog changes the pin; the range sets Max and its negative sets Min,
        // so index 2 gives -5..5 V.
        if (d->ShowModal() == 1) {
            RangeIndex(*pin) = std::clamp(range, 0, 7);
            Mode(*pin) = uint8_t(mode);
            pin->Max = RangeMax(RangeIndex(*pin));
            pin->Min = -pin->Max;
            BuildPinList();
        }
    }
    editor->ShowPin(pin);
    // The callback is installed again after the dialog, so the next pin edit reaches this method.
    editor->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

// Made reads 0 when nothing worked, 1 after the update, then 2, 3, 4 as each sample group
// succeeds; Done is set on every path so Take always sees the exchange end.
int TU12Exchange::Exchange(TLibraryWorker& worker)
{
    Made = 0;
    Status = 0;
    if (!U12Loaded || !Control) {
        Done = true;
        return 0;
    }
    // A local copy, because the calls take the ID by pointer.
    int32_t id = LocalId;
    DigitalStamp = PerformanceCounter();
    // One call writes the direction and output states, reads the digital lines back into StateD
    // and StateIO, and reads the counter.
    Status = U12.Update(Control, &id, 0, TrisD, TrisIO, &StateD, &StateIO, 1, Reset, &Count, Ao0, Ao1);
    if (Status == 0)
        Made = 1;
    for (int group = 0; Status == 0 && group < 3; ++group) {
        // A stop waiting for the exchange lets it start no further call.
        if (!worker.Pause(0))
            break;
        int32_t io = 0, over = 0;
        Stamps[group] = PerformanceCounter();
        // Group 0 samples channels 0..3 and group 1 channels 4..7, both with range 0; group 2
        // samples channels 8..11 with the packed per-pair ranges.
        Status = U12.Sample(Control, &id, 0, &io, 0, Led, 4, Channels[group], group == 2 ? DiffRanges : 0, 0,
                            &over, Volts[group]);
        if (Status == 0)
            ++Made;
    }
    Done = true;
    return 0;
}

void TLabJack_U12::SimStart()
{
    Errors.Reset();
    CopyAddressToPorts();
    LastExchange = GetClock().TickCountMs();
    exchange_.Done = false;
    // Without a control the run goes on with no device: the base SimStart and Attach are skipped,
    // so MachEsJetzt does nothing.
    if (!Control && !Control.Make()) {
        qCInfo(lcU12) << Name.c_str() << Control.Library().ErrorText().c_str();
        ShowDriverMissing(Name);
        return;
    }
    TIOInterface::SimStart();
    void* c = Control.Get();
    TIOPort& ain = Port(AIn);
    // Packing under the worker's lock keeps it from overlapping any library call on the worker.
    U12Worker().Locked([&] {
        Channels[0] = U12.Pack(c, 0, 1, 2, 3);
        Channels[1] = U12.Pack(c, 4, 5, 6, 7);
        Channels[2] = U12.Pack(c, 8, 9, 10, 11);
        DiffRanges = U12.Pack(c, RangeIndex(*ain.Pins[0]), RangeIndex(*ain.Pins[2]), RangeIndex(*ain.Pins[4]),
                              RangeIndex(*ain.Pins[6]));
    });
    U12Worker().Attach(exchange_);
}

void TLabJack_U12::SimStop()
{
    // The call under way ends first; an exchange not begun is dropped.
    U12Worker().Detach(exchange_);
    exchange_.Done = false;
    TIOInterface::SimStop();
}

void TLabJack_U12::MachEsJetzt()
{
    // A busy exchange leaves the pins alone until the worker is done.
    if (!Running || !Control || !U12Loaded || !exchange_.Attached() || exchange_.Busy())
        return;
    // Answers are taken before the interval check, so a finished exchange reaches the pins on the
    // next step even between exchanges.
    Take();
    const uint32_t now = GetClock().TickCountMs();
    // A tick count that went back restarts the interval instead of wrapping the unsigned
    // difference.
    if (now < LastExchange)
        LastExchange = now;
    if (now - LastExchange < kExchangeMs)
        return;
    LastExchange = now;
    Hand();
}

void TLabJack_U12::Hand()
{
    TU12Exchange& x = exchange_;
    x.Control = Control.Get();
    x.LocalId = BaseAddress;
    TIOPort& control = Port(ControlPort);
    // The reset pin is active low: at 2.5 V or more it asks for no reset (0), below that it resets
    // the counter (1).
    x.Reset = control.Pins[0]->GetValue() >= 2.5L ? 0 : 1;
    x.Led = control.Pins[1]->GetValue() > 2.5L ? 1 : 0;
    // "Low = output": a high direction pin makes its line an input.
    x.TrisIO = int32_t(~HighMask(Port(IODir)) & 0x0F);
    // For example, IO direction pins 1,0,0,0 give mask 0x1 and TrisIO 0x0E.
    x.TrisD = int32_t(~HighMask(Port(DDir)) & 0xFFFF);
    x.StateIO = int32_t(HighMask(Port(IOOut)));
    x.StateD = int32_t(HighMask(Port(DOut)));
    TIOPort& aout = Port(AOut);
    // Each analog output is clamped to its pin's range (0..5 V) before the float cast.
    x.Ao0 = float(std::clamp(aout.Pins[0]->GetValue(), aout.Pins[0]->Min, aout.Pins[0]->Max));
    x.Ao1 = float(std::clamp(aout.Pins[1]->GetValue(), aout.Pins[1]->Min, aout.Pins[1]->Max));
    for (int g = 0; g < 3; ++g)
        x.Channels[g] = Channels[g];
    x.DiffRanges = DiffRanges;
    // Hand runs only when the exchange is not busy, so the worker never reads these fields while a
    // step writes them.
    x.Request();
}

void TLabJack_U12::Take()
{
    TU12Exchange& x = exchange_;
    if (!x.Done)
        return;
    x.Done = false;
    // The calls that worked reach their pins, in the order they were made.
    if (x.Made >= 1) {
        // The counter needs only the update call to have worked.
        Port(CounterPort).Pins[0]->SetValue(x.Count);
        Port(CounterPort).Pins[0]->TimeStamp = x.DigitalStamp;
    }
    TIOPort& ain = Port(AIn);
    // Group 0 fills pins 0..3 once Made is 2 or more, and group 1 fills pins 4..7 once it is 3 or
    // more.
    for (int group = 0; group < 2 && x.Made >= 2 + group; ++group)
        for (int k = 0; k < 4; ++k) {
            TPin& p = *ain.Pins[size_t(4 * group + k)];
            p.SetValue(x.Volts[group][k]);
            p.TimeStamp = x.Stamps[group];
        }
    if (x.Made >= 4) {
        for (size_t k = 0; k < 4; ++k) {
            // A differential pair writes the same pair reading to both pins, overwriting the
            // single-ended values just set for them.
            if (Mode(*ain.Pins[2 * k]) != 1)
                continue;
            for (size_t pin : {2 * k, 2 * k + 1}) {
                ain.Pins[pin]->SetValue(x.Volts[2][k]);
                ain.Pins[pin]->TimeStamp = x.Stamps[2];
            }
        }
        SetLines(Port(IOIn), x.StateIO, x.DigitalStamp);
        SetLines(Port(DIn), x.StateD, x.DigitalStamp);
    }
    // Made 0 means the update failed; any higher count means a sample call failed.
    if (x.Status != 0)
        Errors.Check(x.Status, Name, x.Made == 0 ? "update" : "sample");
}

} // namespace vk
