#include "hardware/usb/io_Velleman_K8061_USB.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8061.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcK8061, "velmarok.driver.k8061")

namespace {

// A port does its I/O only in a run whose start found the library, and not
// after another K8061 interface's stop has freed it.
bool Active(const TIOPort& p) { return K8061Loaded && p.Running; }

} // namespace

// ---- ports ------------------------------------------------------------------------

void TK8061_AInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    int32_t a[8] = {};
    K8061.ReadAllAnalog(BaseAddress, a);
    for (int i = 0; i < 8; ++i)
        if (TPin* p = Pin(i))
            p->SetRaw(uint16_t(a[i] & 0xFFFF));
    Wait(kK8061Wait);
}

void TK8061_DInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    SetBits16(uint16_t(K8061.ReadAllDigital(BaseAddress) & 0xFFFF));
    Wait(kK8061Wait);
}

void TK8061_AOutPort::SimStart()
{
    TIOPort::SimStart();
    // AO1 differs from any raw value: the first step sends all eight.
    if (TPin* p = Pin(0))
        p->SentValue = -1;
}

void TK8061_AOutPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    int32_t r[8] = {};
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        TPin* p = Pin(i);
        if (!p)
            continue;
        r[i] = p->GetRaw();
        if (Extended(r[i]) != p->SentValue) {
            changed = true;
            p->SentValue = r[i];
        }
    }
    if (changed)
        K8061.OutputAllAnalog(BaseAddress, r);
    Wait(kK8061Wait);
}

void TK8061_DOutPort::SimStart()
{
    TIOPort::SimStart();
    LastMask = 65535;
}

void TK8061_DOutPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    const uint16_t m = GetBits16();
    if (m == LastMask)
        return;
    K8061.OutputAllDigital(BaseAddress, m);
    LastMask = m;
    Wait(kK8061Wait);
}

TK8061_PWMPort::TK8061_PWMPort()
{
    Name = "PWM";
    FreePins();
    TPin* p = AddPin("Pulse width [%]", "PWM", 0, 100, false);
    p->RawMax = 1023;
    SetInputPort(false);
}

void TK8061_PWMPort::SimStart()
{
    TIOPort::SimStart();
    if (TPin* p = Pin(0))
        p->SentValue = -1;
}

void TK8061_PWMPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    TPin* p = Pin(0);
    if (!p)
        return;
    const int32_t r = p->GetRaw();
    if (Extended(r) == p->SentValue)
        return;
    p->SentValue = r;
    K8061.OutputPWM(BaseAddress, r);
    Wait(kK8061Wait);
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
    int opened = 0;
    for (int i = 0; i < 8; ++i)
        if (K8061.OpenDevice() >= 0)
            ++opened;
    qCInfo(lcK8061) << "boards opened:" << opened << "card address" << BaseAddress;
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TK8061::SimStop()
{
    TIOInterface::SimStop();
    if (!K8061Loaded)
        return;
    // Closes every board and frees the library, also for other K8061
    // interfaces of this run, which then find it unloaded.
    K8061.CloseDevices();
    UnloadK8061DLL();
    qCInfo(lcK8061) << "boards closed, library freed";
}

const TSettingsTable& TK8061::Settings() const
{
    // The jumpers give 0..7.
    static const TSettingsTable table = AddressTable(7, " [0..7]");
    return table;
}

} // namespace vk
