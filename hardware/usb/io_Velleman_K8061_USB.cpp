#include "hardware/usb/io_Velleman_K8061_USB.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8061.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcK8061, "velmarok.driver.k8061")

// ---- ports ------------------------------------------------------------------------

void TK8061_DOutPort::SimStart()
{
    TIOPort::SimStart();
    LastMask = 65535;
}

TK8061_PWMPort::TK8061_PWMPort()
{
    Name = "PWM";
    FreePins();
    TPin* p = AddPin("Pulse width [%]", "PWM", 0, 100, false);
    p->RawMax = 1023;
    SetInputPort(false);
}

// ---- interface --------------------------------------------------------------------

TK8061::TK8061()
{
    Name = "Velleman K8061";
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 8, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
         {"Analogeingang ", "Analogue input ", "Entrée analogique "}, "AI", 0, 10, true, 1,
         MakePort<TK8061_AInPort>},
        {TPortKind::DigitalIn, 8, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Digitaleingang ", "Digital input ", "Entrée digitale "}, "DI", 0, 5, false, 1,
         MakePort<TK8061_DInPort>},
        {TPortKind::AnalogOut, 8, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"},
         {"Analogausgang ", "Analogue output ", "Sortie analogique "}, "AO", 0, 10, true, 1,
         MakePort<TK8061_AOutPort>},
        {TPortKind::DigitalOut, 8, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         {"Digitalausgang ", "Digital output ", "Sortie digitale "}, "DO", 0, 5, false, 1,
         MakePort<TK8061_DOutPort>},
    };
    AddPorts(*this, ports);
    // The board's converters have 10 bits.
    for (auto& p : Ports[0]->Pins)
        p->RawMax = 1023;
    Ports.push_back(std::make_unique<TK8061_PWMPort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TK8061::SimStart()
{
    if (!LoadK8061DLL()) {
        // Without the library the interface stays idle for the run, silently.
        qCInfo(lcK8061) << "board library not loaded, interface idle:" << K8061Library().ErrorText().c_str();
        return;
    }
    // The library hands out the attached boards one per call; eight calls
    // open every board there may be.
    const int opened = K8061Worker().Locked([] {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            if (K8061.OpenDevice() >= 0)
                ++n;
        return n;
    });
    qCInfo(lcK8061) << "boards opened:" << opened << "card address" << BaseAddress;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    card_ = BaseAddress;
    // Every value differs from -1: the first exchange sends all outputs.
    for (int32_t& v : analogSent_)
        v = -1;
    pwmSent_ = -1;
    wanted_.Clear();
    latest_.Clear();
    K8061Worker().Attach(*this);
}

void TK8061::SimStop()
{
    TIOInterface::SimStop();
    K8061Worker().Detach(*this);
    if (!K8061Loaded)
        return;
    // Closes every board and frees the library, also for other K8061
    // interfaces of this run: their exchanges end first (a call still in
    // the library finishes), and they then find it unloaded.
    K8061Worker().StopAll();
    K8061Worker().Locked([] { K8061.CloseDevices(); });
    UnloadK8061DLL();
    qCInfo(lcK8061) << "boards closed, library freed";
}

TK8061::~TK8061() { Leave(); }

void TK8061::MachEsJetzt()
{
    if (!Attached())
        return;
    if (latest_.Take(reading_)) {
        for (int i = 0; i < 8; ++i)
            if (TPin* p = Ports[0]->Pin(i))
                p->SetRaw(uint16_t(reading_.Analog[i] & 0xFFFF));
        Ports[1]->SetBits16(uint16_t(reading_.Digital & 0xFFFF));
    }
    TK8061Outputs out;
    for (int i = 0; i < 8; ++i)
        if (TPin* p = Ports[2]->Pin(i))
            out.Analog[i] = p->GetRaw();
    out.Mask = DOut().GetBits16();
    if (TPin* p = Ports[4]->Pin(0))
        out.Pwm = p->GetRaw();
    wanted_.Put(out);
    Request();
}

int TK8061::Exchange(TLibraryWorker& worker)
{
    // Every call but the first follows the rest of the one before.
    bool owed = false;
    auto next = [&] {
        if (owed && !worker.Pause(kK8061Wait))
            return false;
        owed = true;
        return true;
    };
    TK8061Outputs out;
    const bool haveOut = wanted_.Get(out);
    TK8061Inputs in;
    next();
    K8061.ReadAllAnalog(card_, in.Analog);
    if (!next())
        return 0;
    in.Digital = K8061.ReadAllDigital(card_);
    latest_.Put(in);
    if (!haveOut)
        return kK8061Wait;
    // One changed value sends all eight; a pin the port lacks sends 0.
    int32_t r[8] = {};
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        if (out.Analog[i] < 0)
            continue;
        r[i] = out.Analog[i];
        if (r[i] != analogSent_[i]) {
            changed = true;
            analogSent_[i] = r[i];
        }
    }
    if (changed) {
        if (!next())
            return 0;
        K8061.OutputAllAnalog(card_, r);
    }
    TK8061_DOutPort& dout = DOut();
    if (out.Mask != dout.LastMask) {
        if (!next())
            return 0;
        K8061.OutputAllDigital(card_, out.Mask);
        dout.LastMask = out.Mask;
    }
    if (out.Pwm >= 0 && out.Pwm != pwmSent_) {
        if (!next())
            return 0;
        pwmSent_ = out.Pwm;
        K8061.OutputPWM(card_, out.Pwm);
    }
    return kK8061Wait;
}

const TSettingsTable& TK8061::Settings() const
{
    // The jumpers give 0..7.
    static const TSettingsTable table = AddressTable(7, " [0..7]");
    return table;
}

} // namespace vk
