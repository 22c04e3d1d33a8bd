/*
 * Binds two vendor libraries, ADUSB3 and ADUSB4, each with its own worker and its own library
 * object built on first use. On that base it drives a Voltcraft AD-USB module through one
 * interface class shared by both variants. Each step handles one of the four ports in turn:
 * MachEsJetzt applies the result of the previous turn to the pins, then fills turn_ with the next
 * port's outputs and requests an exchange. Exchange makes that port's library calls on the worker
 * and records the first failure in the turn. The module is opened at SimStart and, at SimStop,
 * closed or, when the library has no close entry, released by freeing its control.
 */
#include "hardware/usb/io_Voltcraft_AD_USB.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcAdUsb, "velmarok.driver.adusb")

bool AdUsb3Loaded = false, AdUsb4Loaded = false;
// The entry tables the bindings below fill when their library loads; each interface keeps a
// reference to one of them.
TAdUsbEntries AdUsb3, AdUsb4;

// Function-local statics: one worker per library, made on first use and shared by every interface
// of that variant.
TLibraryWorker& AdUsb3Worker()
{
    static TLibraryWorker worker;
    return worker;
}

TLibraryWorker& AdUsb4Worker()
{
    static TLibraryWorker worker;
    return worker;
}

// Maps the library's export names onto the entries of AdUsb3, with AdUsb3Loaded as its load flag.
TVendorLibrary& AdUsb3Library()
{
    using E = TAdUsbEntries;
    // Kept for the program's life: interfaces may go after the statics do.
    static auto* lib = new TVendorBinding<E>("ADUSB3.dll", AdUsb3, AdUsb3Loaded,
                                             {
                                                 {"AdUsbCreate", &E::Create},
                                                 {"AdUsbFree", &E::Free},
                                                 {"AdUsbOpen", &E::Open},
                                                 {"AdUsbClose", &E::Close},
                                                 {"AdUsbAnalogGet", &E::AnalogGet},
                                                 {"AdUsbAnalogPut", &E::AnalogPut},
                                                 {"AdUsbDigitalGet", &E::DigitalGet},
                                                 {"AdUsbDigitalPut", &E::DigitalPut},
                                             });
    // No turn may run into a control on its way out.
    static bool hooked = (lib->OnUnload =
                              [] {
                                  // The order matters: the worker's jobs are stopped first, and
                                  // only then is every control made from this library freed.
                                  AdUsb3Worker().StopAll();
                                  TVendorControl::FreeAllOf(*lib);
                              },
                          true);
    (void)hooked;
    return *lib;
}

TVendorLibrary& AdUsb4Library()
{
    using E = TAdUsbEntries;
    // This binding has no AdUsbClose, so Entries.Close stays unset for the AD-USB 4 and SimStop
    // frees the control instead.
    static auto* lib = new TVendorBinding<E>("ADUSB4.dll", AdUsb4, AdUsb4Loaded,
                                             {
                                                 {"AdUsbCreate", &E::Create},
                                                 {"AdUsbFree", &E::Free},
                                                 {"AdUsbOpen", &E::Open},
                                                 {"AdUsbAnalogGet", &E::AnalogGet},
                                                 {"AdUsbAnalogPut", &E::AnalogPut},
                                                 {"AdUsbDigitalGet", &E::DigitalGet},
                                                 {"AdUsbDigitalPut", &E::DigitalPut},
                                             });
    // Initialising the static assigns the unload hook once, on the first call only.
    static bool hooked = (lib->OnUnload =
                              [] {
                                  AdUsb4Worker().StopAll();
                                  TVendorControl::FreeAllOf(*lib);
                              },
                          true);
    (void)hooked;
    return *lib;
}

namespace {

// Milliseconds the worker rests after every call.
constexpr int kCallWait = 3;

// Pin names are the stem followed by an index from 0. For example, stem "Digital IN" with "DI" and
// count 8 gives "Digital IN0".."Digital IN7" and "DI0".."DI7".
void AddPins(TIOPort& port, const std::string& stem, const char* shortStem, int count, bool input, Extended min,
          Extended max)
{
    for (int i = 0; i < count; ++i)
        port.AddPin(stem + std::to_string(i), shortStem + std::to_string(i), min, max, false);
    port.SetInputPort(input);
}

} // namespace

TVoltcraft_AD_USB_AInPort::TVoltcraft_AD_USB_AInPort()
{
    Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
    AddPins(*this, Name, "AI", 8, true, -10, 10);
}

TVoltcraft_AD_USB_AOutPort::TVoltcraft_AD_USB_AOutPort()
{
    Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
    AddPins(*this, Name, "AO", 2, false, -10, 10);
}

TVoltcraft_AD_USB_DinPort::TVoltcraft_AD_USB_DinPort()
{
    Name = "Digital IN";
    AddPins(*this, Name, "DI", 8, true, 0, 5);
}

TVoltcraft_AD_USB_DoutPort::TVoltcraft_AD_USB_DoutPort()
{
    Name = "Digital OUT";
    AddPins(*this, Name, "DO", 8, false, 0, 5);
}

// Control is given the library accessor together with the create and free entries. If Make fails
// here, RunConfigDialog and SimStart try again.
TVoltcraftAdUsb::TVoltcraftAdUsb(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(),
                                 const TAdUsbEntries& entries, const char* name)
    : Control(library, entries.Create, entries.Free), Entries(entries), worker_(worker)
{
    Legacy = true;
    Name = name;
    Control.Make();
    // The push order fixes the port numbers that turns and Exchange's switch rely on: 0 analog in,
    // 1 analog out, 2 digital in, 3 digital out.
    Ports.push_back(std::make_unique<TVoltcraft_AD_USB_AInPort>());
    Ports.push_back(std::make_unique<TVoltcraft_AD_USB_AOutPort>());
    Ports.push_back(std::make_unique<TVoltcraft_AD_USB_DinPort>());
    Ports.push_back(std::make_unique<TVoltcraft_AD_USB_DoutPort>());
    for (auto& p : Ports)
        static_cast<TVoltcraft_AD_USBPort&>(*p).Owner = this;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TVoltcraftAdUsb::~TVoltcraftAdUsb() { Leave(); }

const TSettingsTable& TVoltcraftAdUsb::Settings() const
{
    // The device number is edited in hex with a spin box, from 0 to 126, and stored under the ini
    // key "Device".
    static const TSettingsTable table{{{.Kind = TSettingKind::Hex,
                                        .Id = "Device",
                                        .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t", " #"),
                                        .Access = Field(&TIOPort::BaseAddress),
                                        .IniKey = "Device",
                                        .Min = 0,
                                        .Max = 126,
                                        .Editor = TSettingEditor::Spin,
                                        .Width = 50}},
                                      {}};
    return table;
}

int TVoltcraftAdUsb::RunConfigDialog()
{
    // A missing control is made again under the worker's lock. When that fails, the dialog is not
    // shown.
    if (!Control && !worker_().Locked([this] { return Control.Make(); })) {
        qCInfo(lcAdUsb) << Name.c_str() << Control.Library().ErrorText().c_str();
        ShowDriverMissing(Name);
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TVoltcraftAdUsb::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TVoltcraftAdUsb::ApplyConfig()
{
    // A new device number only reaches the ports and their pin list through these two calls.
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TVoltcraftAdUsb::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TVoltcraftAdUsb::SimStart()
{
    // The run state is reset before anything can fail, so even a run that stays idle starts at
    // port 0 with no turn pending.
    NextPort = 0;
    Opened = false;
    pending_ = false;
    Errors.Reset();
    TLibraryWorker& worker = worker_();
    if (!Control && !worker.Locked([this] { return Control.Make(); })) {
        TVendorLibrary& lib = Control.Library();
        qCInfo(lcAdUsb) << Name.c_str() << lib.ErrorText().c_str();
        // A library that did not load gets the missing-driver message; a library that loaded but
        // could not make a control gets the warning.
        if (!lib.Loaded())
            ShowDriverMissing(Name);
        else
            HwWarning(Name, ByLanguage("Das Steuerelement l\u00E4sst sich nicht anlegen; das Modul bleibt in diesem "
                                       "Lauf unber\u00FChrt.",
                                       "The control cannot be created; the module is left alone in this run.",
                                       "Le contr\u00F4le ne peut pas \u00EAtre cr\u00E9\u00E9 ; le module n'est pas "
                                       "utilis\u00E9 pendant cette ex\u00E9cution."));
        return;
    }
    int32_t opened = 0;
    // Both checks are needed: a zero status with opened left at 0 still leaves the module unused.
    const int32_t status = worker.Locked([&] { return Entries.Open(Control.Get(), Device(), &opened); });
    if (!Errors.Check(status, Name, "open") || !opened) {
        qCInfo(lcAdUsb) << Name.c_str() << "module" << Device() << "did not open: idle in this run";
        return;
    }
    // control_ and device_ are the worker's copies; they are set before Attach, so the first
    // exchange already sees them.
    Opened = true;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    control_ = Control.Get();
    device_ = Device();
    worker.Attach(*this);
}

void TVoltcraftAdUsb::SimStop()
{
    // A run that never opened the module has nothing to detach or close.
    if (!Opened)
        return;
    TIOInterface::SimStop();
    // Waits only for a call still inside the library; nothing starts after.
    TLibraryWorker& worker = worker_();
    worker.Detach(*this);
    Opened = false;
    pending_ = false;
    if (Entries.Close)
        Errors.Check(worker.Locked([this] { return Entries.Close(Control.Get()); }), Name, "close");
    else
        worker.Locked([this] { Control.Free(); }); // no close member: freeing the control lets the module go
}

void TVoltcraftAdUsb::MachEsJetzt()
{
    // turn_ is shared with the worker, so the step reads or writes it only when this check lets it
    // through.
    if (!Opened || !Control || !Attached() || Busy())
        return;
    // pending_ means a turn was handed over and its results are now in turn_.
    if (pending_) {
        pending_ = false;
        const TAdUsbTurn& t = turn_;
        // A failed call sets nothing.
        Errors.Check(t.Error, Name, t.Member);
        TIOPort& port = *Ports[t.Port];
        // Only channels whose read succeeded get a value; the loop is bounded both by 8 and by the
        // port's pin count.
        for (size_t c = 0; c < 8 && c < port.Pins.size(); ++c)
            if (t.Read[c])
                port.Pins[c]->SetValue(t.AnalogIn[c]);
        if (t.DigitalRead)
            // Only the low byte holds the inputs.
            port.SetBits16(uint16_t(t.DigitalIn) & 0xFF);
    }
    TAdUsbTurn next;
    next.Port = NextPort;
    TIOPort& port = *Ports[NextPort];
    // Only the two output ports carry values in the turn; an input turn carries nothing but its
    // port number.
    if (NextPort == 1)
        for (size_t c = 0; c < 2 && c < port.Pins.size(); ++c)
            next.AnalogOut[c] = double(port.Pins[c]->GetValue());
    else if (NextPort == 3)
        next.DigitalOut = int16_t(port.GetBits16() & 0xFF);
    turn_ = next;
    pending_ = true;
    // Round robin over the ports: 0, 1, 2, 3, 0, so each port is served every fourth step.
    NextPort = uint8_t((NextPort + 1) % Ports.size());
    Request();
}

int TVoltcraftAdUsb::Exchange(TLibraryWorker& worker)
{
    TAdUsbTurn& t = turn_;
    // Only the first failure of a turn is kept. For example, if channel 2 fails with 5 and channel
    // 5 with 7, Error is 5 and Member is "analog value".
    auto result = [&t](int32_t status, const char* member) {
        if (status != 0 && t.Error == 0) {
            t.Error = status;
            t.Member = member;
        }
        return status == 0;
    };
    const TAdUsbEntries& e = Entries;
    switch (t.Port) {
    case 0:
        for (int16_t c = 0; c < 8; ++c) {
            // The pause comes between channels, not before the first. An interrupted pause ends
            // the turn with the channels read so far.
            if (c > 0 && !worker.Pause(kCallWait))
                return 0;
            double v = 0;
            if (result(e.AnalogGet(control_, device_, c, &v), "analog value")) {
                t.Read[c] = true;
                t.AnalogIn[c] = v;
            }
        }
        break;
    case 1:
        for (int16_t c = 0; c < 2; ++c) {
            if (c > 0 && !worker.Pause(kCallWait))
                return 0;
            result(e.AnalogPut(control_, device_, c, t.AnalogOut[c]), "analog value");
        }
        break;
    case 2:
        // DigitalRead is true only when the call returned 0, so a failed read leaves the digital
        // pins as they were.
        t.DigitalRead = result(e.DigitalGet(control_, device_, &t.DigitalIn), "digital port");
        break;
    case 3:
        result(e.DigitalPut(control_, device_, t.DigitalOut), "digital port");
        break;
    default:
        return 0;
    }
    return kCallWait;
}

// Each variant only picks its library accessor, its worker, its entry table and its name.
TVoltcraft_AD_USB3::TVoltcraft_AD_USB3()
    : TVoltcraftAdUsb(&AdUsb3Library, &AdUsb3Worker, AdUsb3, "Voltcraft AD-USB 3")
{
}

TVoltcraft_AD_USB4::TVoltcraft_AD_USB4()
    : TVoltcraftAdUsb(&AdUsb4Library, &AdUsb4Worker, AdUsb4, "Voltcraft AD-USB 4")
{
}

} // namespace vk
