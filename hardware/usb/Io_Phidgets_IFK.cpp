/*
 * Drives several kinds of Phidgets boards through the phidget21 library, one interface object per
 * board with a control made from the library. The constructor builds generic ports for the kind.
 * Once a serial number is set, a worker thread opens the board, reads its member counts and hands
 * them back through a queued call; TakeProbe then rebuilds the pins to match. SimStart opens the
 * board, each MachEsJetzt writes outputs and reads inputs for the kind, then waits a
 * kind-dependent time, and SimStop closes it, late on a library worker for the advanced servo.
 * controlMutex_ and runOn_ keep the probe off the control during a run.
 */
#include "hardware/usb/Io_Phidgets_IFK.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcPhidgets, "velmarok.driver.phidgets")

bool PhidgetLoaded = false;
TPhidgetEntries Phidget;

// Each library name is bound to the member of TPhidgetEntries it fills, and PhidgetLoaded tells
// whether the binding succeeded.
TVendorLibrary& PhidgetLibrary()
{
    using E = TPhidgetEntries;
    // Kept for the program's life: interfaces may go after the statics do.
    static auto* lib = new TVendorBinding<E>("phidget21.dll", Phidget, PhidgetLoaded,
                                             {
                                                 {"PhidgetCreateManager", &E::CreateManager},
                                                 {"PhidgetCreateInterfaceKit", &E::CreateInterfaceKit},
                                                 {"PhidgetCreateServo", &E::CreateServo},
                                                 {"PhidgetCreateMotorControl", &E::CreateMotorControl},
                                                 {"PhidgetCreateAdvancedServo", &E::CreateAdvancedServo},
                                                 {"PhidgetCreateEncoder", &E::CreateEncoder},
                                                 {"PhidgetCreateTemperatureSensor", &E::CreateTemperatureSensor},
                                                 {"PhidgetCreateAccelerometer", &E::CreateAccelerometer},
                                                 {"PhidgetCreateSpatial", &E::CreateSpatial},
                                                 {"PhidgetFree", &E::Free},
                                                 {"PhidgetOpen", &E::Open},
                                                 {"PhidgetClose", &E::Close},
                                                 {"PhidgetWaitForAttachment", &E::WaitForAttachment},
                                                 {"PhidgetGetCount", &E::GetCount},
                                                 {"PhidgetGetProperty", &E::GetProperty},
                                                 {"PhidgetGetBool", &E::GetBool},
                                                 {"PhidgetSetBool", &E::SetBool},
                                                 {"PhidgetGetInt", &E::GetInt},
                                                 {"PhidgetGetDouble", &E::GetDouble},
                                                 {"PhidgetSetDouble", &E::SetDouble},
                                             });
    // The static initialiser installs the unload hook once, on the first call; the hook hands this
    // library to TVendorControl::FreeAllOf before it unloads.
    static bool hooked = (lib->OnUnload = [] { TVendorControl::FreeAllOf(*lib); }, true);
    (void)hooked;
    return *lib;
}

namespace {

// Member positions and dispatch ids of the controls.
enum : int32_t { SlotOpen = 15, SlotClose = 18, SlotWait = 26 };

// Shorthand for the numbers inside pin names.
std::string N(int n) { return std::to_string(n); }

} // namespace

// ---- ports ---------------------------------------------------------------------------------

void TPhidgets_DOutPort::BuildPins(int count)
{
    // The old pins are freed first, and the set built follows the port's Type.
    FreePins();
    if (Type == TPhidgets::Servo || Type == TPhidgets::AdvancedServo) {
        Name = ByLanguage("Motoren", "Motors", "Moteurs");
        for (int n = 0; n < count; ++n)
            AddPin("Mot " + N(n), "M" + N(n), -23, 232, false);
        SetInputPort(false);
    } else if (Type == TPhidgets::Motor) {
        Name = ByLanguage("Motoren", "Motors", "Moteurs");
        for (int n = 0; n < count; ++n) {
            // Each motor takes four pins in a fixed order: velocity, acceleration, brake, current.
            // MachEsJetzt relies on that order through indices 4n..4n+3. The current pin is marked
            // as not an output.
            AddPin("Mot " + N(n) + " Velocity [%]", "V" + N(n), -100, 100, false)->IsOutput = 1;
            AddPin("Mot " + N(n) + " Acceleration [%/s\u00B2]", "A" + N(n), 24.51L, 6250, false)->IsOutput = 1;
            AddPin("Mot " + N(n) + " Brake [%/s\u00B2]", "B" + N(n), 0, 100, false)->IsOutput = 1;
            AddPin("Mot " + N(n) + " Current [A]", "C" + N(n), 0, 100, false)->IsOutput = 0;
        }
        IsInputPort = false;
    } else {
        Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
        for (int n = 0; n < count; ++n)
            AddPin("DOut" + N(n), "DO" + N(n), 0, 5, false);
        SetInputPort(false);
    }
}

void TPhidgets_DOutPort::SimStart()
{
    // After the base start, each output's LastState is set opposite to its level, so the
    // InterfaceKit comparison in MachEsJetzt sees a change on every pin.
    TPhidgets_Port::SimStart();
    // Every output goes to the board in the first step.
    for (auto& p : Pins)
        p->LastState = !p->IsHigh();
}

void TPhidgets_DInPort::BuildPins(int count)
{
    FreePins();
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
    for (int n = 0; n < count; ++n)
        AddPin("Digital IN" + N(n), "DI" + N(n), 0, 5, false);
    SetInputPort(true);
}

void TPhidgets_Sensors::BuildPins(int count)
{
    FreePins();
    switch (Type) {
    case TPhidgets::Temperature:
        Name = "Temp. Sensor";
        // Pin 0 is the ambient temperature and the others are probes numbered from 1. ProbeCounts
        // adds one to the board's count for this pin.
        for (int n = 0; n < count; ++n)
            AddPin(n == 0 ? std::string("Ambient Temp.") : "Temp. " + N(n), n == 0 ? std::string("TA") : "T" + N(n), 0,
                   0, false);
        break;
    case TPhidgets::Servo:
    case TPhidgets::AdvancedServo:
        Name = "Position";
        for (int n = 0; n < count; ++n)
            AddPin("Position " + N(n), "P" + N(n), -23, 232, false);
        break;
    case TPhidgets::Spatial: {
        Name = "Spatial Sensor";
        static const char* const names[9][2] = {
            {"Acceleration X", "AX"},   {"Acceleration Y", "AY"},   {"Acceleration Z", "AZ"},
            {"Gyroscope X", "GX"},      {"Gyroscope Y", "GY"},      {"Gyroscope Z", "GZ"},
            {"Magnetic field X", "MX"}, {"Magnetic field Y", "MY"}, {"Magnetic field Z", "MZ"}};
        // A spatial board always gets these nine pins, whatever count says. MachEsJetzt fills them
        // as three groups of three.
        for (const auto& n : names)
            AddPin(n[0], n[1], 0, 0, false);
        break;
    }
    default:
        Name = ByLanguage("Sensoreing\u00E4nge", "Sensor inputs", "Entr\u00E9es sondes");
        for (int n = 0; n < count; ++n)
            AddPin(ByLanguage("Sensor ", "Sensor ", "Sondes ") + N(n), "S" + N(n), 0, 5, false);
        break;
    }
    SetInputPort(true);
}

void TPhidgets_Encoders::BuildPins(int count)
{
    FreePins();
    Name = "Encoders";
    for (int n = 0; n < count; ++n)
        AddPin("Position " + N(n), "P" + N(n), 0, 0, false);
    SetInputPort(true);
}

// ---- the interface -------------------------------------------------------------------------

TPhidgets::TPhidgets(uint8_t type, const phidget::Create_t& create)
    : Type(type), Control(&PhidgetLibrary, create, Phidget.Free)
{
    // The control is made at once; if that fails, SimStart tries again.
    Control.Make();
    switch (type) {
    case InterfaceKit: Name = "Interface Kit"; break;
    case Accelerometer: Name = "Accelerometer"; break;
    case Temperature: Name = "Temp. Sensor"; break;
    case Servo: Name = "Servo"; break;
    case Encoder: Name = "Encoder"; break;
    case Spatial: Name = "Spatial Sensor"; break;
    case Motor: Name = "Motor Control"; break;
    default: Name = "Advanced Servo"; break;
    }
    // The first pins are the generic ones: the ports learn the type afterwards.
    const int outputs = type == InterfaceKit ? 8 : type == Servo || type == AdvancedServo ? 4 : type == Motor ? 1 : 0;
    if (outputs > 0) {
        auto p = std::make_unique<TPhidgets_DOutPort>();
        p->BuildPins(outputs);
        DOut = p.get();
        Ports.push_back(std::move(p));
    }
    if (type == InterfaceKit || type == Motor) {
        auto p = std::make_unique<TPhidgets_DInPort>();
        p->BuildPins(type == InterfaceKit ? 8 : 1);
        DIn = p.get();
        Ports.push_back(std::move(p));
    }
    if (type == Motor) {
        auto p = std::make_unique<TPhidgets_Encoders>();
        p->BuildPins(1);
        Encoders = p.get();
        Ports.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<TPhidgets_Sensors>();
        p->BuildPins(8);
        Sensors = p.get();
        Ports.push_back(std::move(p));
    }
    // A new motor controller gets its motor pins (one motor) rather than generic ones.
    if (type == Motor)
        for (auto& p : Ports)
            static_cast<TPhidgets_Port&>(*p).Type = type;
    // SetDevicePins either starts a probe of the board or, for a motor controller without a board,
    // builds its one-motor pins.
    SetDevicePins();
    // Every port then takes the kind, so later BuildPins calls build the kind's own pins.
    for (auto& p : Ports)
        static_cast<TPhidgets_Port&>(*p).Type = type;
    BuildPinList();
    // The serial number starts at 0, meaning no board, so SimStart leaves the board alone until
    // one is set.
    SerialNumber() = 0;
    CopyAddressToPorts();
}

// A kind not listed counts as the advanced servo, as in the constructor and Beschriftung.
std::string TPhidgets::Praefix()
{
    switch (Type) {
    case InterfaceKit: return "IFK-";
    case Accelerometer: return "ACC-";
    case Temperature: return "TMP-";
    case Servo: return "SRV-";
    case Encoder: return "ENC-";
    case Spatial: return "SPA-";
    case Motor: return "MCT-";
    default: return "ASV-";
    }
}

std::string TPhidgets::Beschriftung()
{
    switch (Type) {
    case InterfaceKit: return "IFK";
    case Accelerometer: return "ACC";
    case Temperature: return "TEMP";
    case Servo: return "SERVO";
    case Encoder: return "ENC";
    case Spatial: return "SPATIAL";
    case Motor: return "MOTOR";
    default: return "ADVSERVO";
    }
}

const TSettingsTable& TPhidgets::Settings() const
{
    // The serial number is stored in the base address. A value that is not a whole number keeps
    // the old one, and ApplyConfig reports it.
    static const TSettingsTable table{{{.Kind = TSettingKind::Integer,
                                        .Id = "SerialNo",
                                        .Label = TDriverText::Word(HwTranslate, "Seriennummer"),
                                        .Access = Field(&TIOPort::BaseAddress),
                                        .IniKey = "SerialNo",
                                        .Min = 0,
                                        .Max = INT32_MAX,
                                        .Bad = TBadValue::Keep,
                                        .Width = 100}},
                                      {}};
    return table;
}

int TPhidgets::RunConfigDialog()
{
    // A manager is created only to show that the library works, and is freed at once. Without one
    // the dialog is not shown and 2 is returned.
    void* manager = PhidgetLibrary().Load() && Phidget.CreateManager ? Phidget.CreateManager() : nullptr;
    if (!manager) {
        qCInfo(lcPhidgets) << Name.c_str() << PhidgetLibrary().ErrorText().c_str();
        HwWarning("Phidgets", "Please install \"Phidgets21 library 2.1.8\" or higher from the maker's web site!");
        return 2;
    }
    Phidget.Free(manager);
    return TIOInterface::RunConfigDialog();
}

void TPhidgets::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TPhidgets::ApplyConfig()
{
    // One unreadable setting stops the whole apply: the user is told which one and the earlier
    // configuration is restored.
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
    // In run-only mode the board is not probed again and the pins stay.
    if (!HwRunOnlyMode())
        SetDevicePins();
    BuildPinList();
    CopyAddressToPorts();
}

TPhidgets::~TPhidgets()
{
    // A late close still attached is finished and detached before anything else.
    FinishLateClose();
    // A look under way ends first (at most the board's attach wait).
    probe_.Stop();
}

void TPhidgets::SetDevicePins()
{
    // A probe needs a serial number and a made control. Without a board only the motor controller
    // gets fixed pins: one output motor, one input, one sensor, one encoder.
    const bool board = SerialNumber() != 0 && Control;
    if (board) {
        RequestDevicePins();
        return;
    }
    if (Type != Motor)
        return;
    const int32_t counts[4] = {1, 1, 1, 1};
    BuildDevicePins(counts);
}

void TPhidgets::RequestDevicePins()
{
    // The serial is stored before the thread is woken, so a request made during a probe is picked
    // up on the next loop. A second request before then overwrites the first, and only the latest
    // serial is probed.
    probeSerial_.store(SerialNumber(), std::memory_order_release);
    if (!probe_.Running()) {
        const bool started = probe_.Start([this](TDeviceThread& self) {
            while (!self.StopRequested()) {
                // exchange(0) takes the pending request and clears it; with none pending the
                // thread waits until woken or stopped.
                const int32_t serial = probeSerial_.exchange(0, std::memory_order_acq_rel);
                if (serial == 0) {
                    self.Wait(-1);
                    continue;
                }
                TPhidgetsProbe r{.Serial = serial};
                {
                    // The control is used only under controlMutex_ and only while no run is on. A
                    // request met during a run is dropped.
                    std::lock_guard<std::mutex> g(controlMutex_);
                    if (runOn_ || !Control)
                        continue;
                    r.Ok = ProbeCounts(Control.Get(), r);
                }
                // The result goes through probed_, and TakeProbe runs through a queued call on
                // notifier_, so the pins are rebuilt there and not on this thread.
                probed_.Put(r);
                QMetaObject::invokeMethod(&notifier_, [this] { TakeProbe(); }, Qt::QueuedConnection);
            }
        });
        if (!started) {
            qCWarning(lcPhidgets) << Name.c_str() << "no thread to look at the board";
            return;
        }
    }
    probe_.Wake();
}

bool TPhidgets::ProbeCounts(void* c, TPhidgetsProbe& out)
{
    // ok keeps only the first failing call's member name and status, so the report names where
    // things first went wrong; it still returns each call's success.
    auto ok = [&](int32_t status, const char* member) {
        if (status != 0 && !out.Member) {
            out.Member = member;
            out.Status = status;
        }
        return status == 0;
    };
    int32_t* counts = out.Counts;
    auto count = [&](int32_t id, int32_t& n) { return ok(Phidget.GetCount(c, id, &n), "count"); };
    // A failed open ends the probe without a close. Once open, every path reaches the close below,
    // because a failed wait or count only stops the later counts.
    if (!ok(Phidget.Open(c, out.Serial), "open"))
        return false;
    bool fine = ok(Phidget.WaitForAttachment(c, 1000), "wait for attachment");
    // counts holds outputs, inputs, sensors and encoders in that order, the order BuildDevicePins
    // reads.
    switch (Type) {
    case InterfaceKit: fine = fine && count(265, counts[0]) && count(266, counts[1]) && count(267, counts[2]); break;
    case Temperature:
        fine = fine && count(268, counts[2]);
        // One more pin for the ambient temperature: a board reporting 4 probes gets 5 sensor pins.
        ++counts[2];
        break;
    case Accelerometer: fine = fine && count(261, counts[2]); break;
    case Encoder: {
        int32_t inputs = 0;
        fine = fine && count(261, counts[2]) && count(262, inputs);
        break;
    }
    case Spatial: {
        int32_t a = 0, g = 0, m = 0;
        fine = fine && count(256, a) && count(257, g) && count(258, m);
        counts[2] = a + g + m;
        break;
    }
    case Motor:
        fine = fine && count(265, counts[0]) && count(266, counts[1]) && count(273, counts[2]) && count(267, counts[3]);
        break;
    // Any other kind, the servo boards among them, gets eight outputs and eight sensors without
    // asking the board.
    default: counts[0] = counts[2] = 8; break;
    }
    ok(Phidget.Close(c), "close");
    return fine;
}

bool TPhidgets::TakeProbe()
{
    TPhidgetsProbe r;
    // False when nothing is queued.
    if (!probed_.Take(r))
        return false;
    // A failure is reported through Ok after the error list has been reset.
    if (r.Member) {
        Errors.Reset();
        Ok(r.Status, r.Member);
    }
    // The pins stay as they were after a failed look, for settings changed
    // since, and while a run is on.
    if (!r.Ok || r.Serial != SerialNumber() || runOn_ || HwRunOnlyMode())
        return false;
    // The worker's counts rebuild the ports, the area is copied again, and OnPinsChanged, if set,
    // is told.
    BuildDevicePins(r.Counts);
    CopyAddressToPorts();
    if (OnPinsChanged)
        OnPinsChanged();
    return true;
}

void TPhidgets::BuildDevicePins(const int32_t counts[4])
{
    // Negative counts become 0 and give empty ports.
    if (DOut)
        DOut->BuildPins(std::max(counts[0], 0));
    if (DIn)
        DIn->BuildPins(std::max(counts[1], 0));
    if (Sensors)
        Sensors->BuildPins(std::max(counts[2], 0));
    if (Encoders)
        Encoders->BuildPins(std::max(counts[3], 0));
    BuildPinList();
}

void TPhidgets::SimStart()
{
    // A late close left from the last run finishes before the board is opened again.
    FinishLateClose();
    {
        // A look at the board under way ends first; none starts in the run.
        std::lock_guard<std::mutex> g(controlMutex_);
        // Taking the mutex waits for a probe in progress to release the control; runOn_ then makes
        // the worker drop any request.
        runOn_ = true;
    }
    Errors.Reset();
    // opened_ stays false on every early return below, so MachEsJetzt does nothing in such a run
    // and SimStop closes nothing.
    opened_ = false;
    if (!Control && !Control.Make()) {
        qCInfo(lcPhidgets) << Name.c_str() << PhidgetLibrary().ErrorText().c_str();
        ShowDriverMissing(Name);
        return;
    }
    if (SerialNumber() == 0) {
        // No board named: the board is left alone instead of calling the control without one.
        qCInfo(lcPhidgets) << Name.c_str() << "has no serial number: idle in this run";
        return;
    }
    void* c = Control.Get();
    opened_ = Ok(Phidget.Open(c, SerialNumber()), "open");
    if (!opened_)
        return;
    // The advanced servo board engages its motors 800 ms after opening: in
    // the first step, through the port's wait, so that neither the start nor
    // the user-interface thread sleeps.
    engagePending_ = Type == AdvancedServo;
    TIOInterface::SimStart();
}

void TPhidgets::SimStop()
{
    // The base stops first. An advanced servo outside fast mode hands its close to the library
    // worker, which clears runOn_ itself; otherwise the board is closed here.
    TIOInterface::SimStop();
    if (opened_) {
        opened_ = false;
        // If attaching or requesting the late close fails, the board is closed at once instead.
        if (Type == AdvancedServo && !HwFastMode() && closer_.Attach(lateClose_) && lateClose_.Request())
            return;   // the late close ends the run's hold on the control
        Ok(Phidget.Close(Control.Get()), "close");
    }
    // runOn_ is also cleared here when the board was never opened.
    std::lock_guard<std::mutex> g(controlMutex_);
    runOn_ = false;
}

int TPhidgets::TLateClose::Exchange(TLibraryWorker& worker)
{
    worker.Pause(500);   // cut short by a start or the end: close all the same
    // runOn_ is cleared only after the close and under the mutex, so a probe cannot use the
    // control while the run still holds it.
    owner_.Ok(Phidget.Close(owner_.Control.Get()), "close");
    std::lock_guard<std::mutex> g(owner_.controlMutex_);
    owner_.runOn_ = false;
    return 0;
}

void TPhidgets::FinishLateClose()
{
    // Without an attached late close there is nothing to do. Otherwise it is waited for and
    // detached, so the next SimStop can attach it again.
    if (!lateClose_.Attached())
        return;
    closer_.Finish(lateClose_);
    closer_.Detach(lateClose_);
}

void TPhidgets::MachEsJetzt()
{
    // A step does nothing unless the board is open, the run is on, no wait is pending and the
    // control exists.
    if (!opened_ || !Running || AnyWaiting() || !Control)
        return;
    void* c = Control.Get();
    if (engagePending_) {
        engagePending_ = false;
        Wait(800);
        // All eight motors are set engaged, with -1 as the true value, as in the output writes
        // below.
        for (int i = 0; i < 8; ++i)
            Ok(Phidget.SetBool(c, 38, i, -1), "engaged");
    }
    // Ten unless a kind below sets another time.
    double wait = 10;
    // Reads n doubles of member slot into pins from..from+n-1, stopping at the pin count. A failed
    // read leaves that pin's value as it was.
    auto doubles = [&](TIOPort* port, int32_t slot, int from, int n) {
        for (int i = 0; port && i < n && from + i < int(port->Pins.size()); ++i) {
            double v = 0;
            if (Ok(Phidget.GetDouble(c, slot, i, &v), "read"))
                port->Pins[size_t(from + i)]->SetValue(v);
        }
    };
    // Reads one integer per pin, with the library index equal to the pin index.
    auto ints = [&](TIOPort* port, int32_t slot) {
        for (size_t i = 0; port && i < port->Pins.size(); ++i) {
            int32_t v = 0;
            if (Ok(Phidget.GetInt(c, slot, int32_t(i), &v), "read"))
                port->Pins[i]->SetValue(v);
        }
    };
    // Inputs the library reports as true show low.
    auto inverted = [&](TIOPort* port, int32_t slot) {
        for (size_t i = 0; port && i < port->Pins.size(); ++i) {
            int16_t v = 0;
            if (Ok(Phidget.GetBool(c, slot, int32_t(i), &v), "read"))
                port->Pins[i]->SetBool(v == 0);
        }
    };
    switch (Type) {
    case InterfaceKit:
        // An output is sent only when its level differs from the last one sent. LastState changes
        // only after a successful write, so a failed write is sent again in the next step.
        for (size_t i = 0; DOut && i < DOut->Pins.size(); ++i) {
            TPin& p = *DOut->Pins[i];
            const bool on = p.IsHigh();
            if (on != p.LastState && Ok(Phidget.SetBool(c, 32, int32_t(i), on ? -1 : 0), "output"))
                p.LastState = on;
        }
        inverted(DIn, 35);
        ints(Sensors, 40);
        break;
    case Temperature: {
        double ambient = 0;
        // Pin 0 takes the ambient temperature; probe index i fills pin i+1.
        if (Sensors && !Sensors->Pins.empty() && Ok(Phidget.GetProperty(c, 258, &ambient), "ambient temperature"))
            Sensors->Pins[0]->SetValue(ambient);
        if (Sensors)
            doubles(Sensors, 33, 1, int(Sensors->Pins.size()) - 1);
        wait = 100;
        break;
    }
    case Accelerometer: doubles(Sensors, 33, 0, Sensors ? int(Sensors->Pins.size()) : 0); break;
    case Encoder: ints(Sensors, 39); break;
    case Servo:
    case AdvancedServo: {
        const bool advanced = Type == AdvancedServo;
        for (size_t i = 0; DOut && i < DOut->Pins.size(); ++i) {
            double v = double(DOut->Pins[i]->GetValue());
            // The advanced servo's position is clamped to 0..180 before it is written. The plain
            // servo's value goes out as the pin holds it, within the pin's range of -23..232.
            if (advanced)
                v = std::clamp(v, 0.0, 180.0);
            Ok(Phidget.SetDouble(c, advanced ? 32 : 42, int32_t(i), v), "position");
        }
        doubles(Sensors, advanced ? 31 : 41, 0, Sensors ? int(Sensors->Pins.size()) : 0);
        wait = advanced ? 200 : 50;
        break;
    }
    case Spatial:
        // Three library members of three values each fill pins 0..2, 3..5 and 6..8.
        doubles(Sensors, 34, 0, 3);
        doubles(Sensors, 37, 3, 3);
        doubles(Sensors, 40, 6, 3);
        break;
    case Motor:
        // Motor n uses pins 4n..4n+3, and only motors whose four pins all exist are handled. Each
        // setting is sent only when its pin changed, clamped to the pin's range: a velocity of 130
        // goes out as 100.
        for (size_t n = 0; DOut && 4 * n + 3 < DOut->Pins.size(); ++n) {
            const int32_t m = int32_t(n);
            TPin& velocity = *DOut->Pins[4 * n];
            if (velocity.TakeChanged())
                Ok(Phidget.SetDouble(c, 32, m, std::clamp(double(velocity.GetValue()), -100.0, 100.0)), "velocity");
            TPin& accel = *DOut->Pins[4 * n + 1];
            if (accel.TakeChanged())
                Ok(Phidget.SetDouble(c, 34, m, std::clamp(double(accel.GetValue()), 24.51, 6250.0)), "acceleration");
            TPin& brake = *DOut->Pins[4 * n + 2];
            if (brake.TakeChanged())
                Ok(Phidget.SetDouble(c, 49, m, std::clamp(double(brake.GetValue()), 0.0, 100.0)), "braking");
            double current = 0;
            if (Ok(Phidget.GetDouble(c, 38, m, &current), "current"))
                DOut->Pins[4 * n + 3]->SetValue(current);
        }
        inverted(DIn, 37);
        ints(Sensors, 51);
        ints(Encoders, 42);
        break;
    default: break;
    }
    // Each step ends with the kind's wait, for example 100 for temperature boards and 200 for the
    // advanced servo.
    Wait(wait);
}

} // namespace vk
