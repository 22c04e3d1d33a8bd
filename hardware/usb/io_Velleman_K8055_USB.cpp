#include "hardware/usb/io_Velleman_K8055_USB.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8055d.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcK8055, "velmarok.driver.k8055")

namespace {

// A port does its I/O only in a run whose start found the library.
bool Active(const TIOPort& p) { return K8055DLoaded && p.Running; }

} // namespace

// ---- ports ------------------------------------------------------------------------

void TK8055_AInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    K8055DSelectCard(BaseAddress);
    int32_t a[2] = {0, 0};
    K8055D.ReadAllAnalog(&a[0], &a[1]);
    for (int i = 0; i < 2; ++i)
        if (TPin* p = Pin(i))
            p->SetRaw(uint16_t(a[i] & 0xFFFF));
    Wait(kK8055Wait);
}

void TK8055_DInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    K8055DSelectCard(BaseAddress);
    SetBits16(uint16_t(K8055D.ReadAllDigital() & 0xFFFF));
    Wait(kK8055Wait);
}

void TK8055_AOutPort::SimStart()
{
    TIOPort::SimStart();
    LastSent[0] = LastSent[1] = 65535;
}

void TK8055_AOutPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    uint16_t r[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (TPin* p = Pin(i))
            r[i] = uint16_t(p->GetRaw());
    if (r[0] == LastSent[0] && r[1] == LastSent[1])
        return;
    K8055DSelectCard(BaseAddress);
    K8055D.OutputAllAnalog(r[0], r[1]);
    LastSent[0] = r[0];
    LastSent[1] = r[1];
    Wait(kK8055Wait);
}

void TK8055_DOutPort::SimStart()
{
    TIOPort::SimStart();
    LastMask = 65535;
}

void TK8055_DOutPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    uint16_t m = GetBits16();
    if (m == LastMask)
        return;
    K8055DSelectCard(BaseAddress);
    K8055D.WriteAllDigital(m);
    LastMask = m;
    Wait(kK8055Wait);
}

void TK8055_CInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    K8055DSelectCard(BaseAddress);
    for (int i = 0; i < 2; ++i) {
        int32_t count = K8055D.ReadCounter(i + 1);
        if (TPin* p = Pin(i))
            p->SetValue(count);
    }
    Wait(kK8055Wait);
}

void TK8055_CCPort::SimStart()
{
    TIOPort::SimStart();
    WasLow[0] = WasLow[1] = false;
}

void TK8055_CCPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    for (int i = 0; i < 2; ++i) {
        TPin* p = Pin(i);
        if (!p)
            continue;
        bool low = p->GetValue() < 2.5L;
        if (low == WasLow[i])
            continue;
        if (low) {
            K8055DSelectCard(BaseAddress);
            K8055D.ResetCounter(i + 1);
        }
        WasLow[i] = low;
        Wait(kK8055Wait);
        // A stop during the wait ends the port's work for this step.
        if (!Running)
            return;
    }
}

// ---- interface --------------------------------------------------------------------

TK8055::TK8055()
{
    Name = "Velleman K8055";
    // The counters' reset pins: the German name has no blank before the number.
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 2, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
         {"Analogeingang ", "Analogue input ", "Entrée analogique "}, "AI", 0, 5, true, 1,
         MakePort<TK8055_AInPort>},
        {TPortKind::DigitalIn, 5, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Digitaleingang ", "Digital input ", "Entrée digitale "}, "DI", 0, 5, false, 1,
         MakePort<TK8055_DInPort>},
        {TPortKind::AnalogOut, 2, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"},
         {"Analogausgang ", "Analogue output ", "Sortie analogique "}, "AO", 0, 5, true, 1,
         MakePort<TK8055_AOutPort>},
        {TPortKind::DigitalOut, 8, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         {"Digitalausgang ", "Digital output ", "Sortie digitale "}, "DO", 0, 5, false, 1,
         MakePort<TK8055_DOutPort>},
        {TPortKind::CounterIn, 2, {"Zähler", "Counter", "Compteur"}, {"Zähler ", "Counter ", "Compteur "}, "C",
         0, 65535, true, 1, MakePort<TK8055_CInPort>},
        {TPortKind::ControlOut, 2, {"Zähler Reset", "Counter control", "Compteur reset"},
         {"Reset Zähler", "Reset counter ", "Compteur reset "}, "/RC", 0, 5, false, 1,
         MakePort<TK8055_CCPort>},
    };
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TK8055::SimStart()
{
    if (!LoadK8055DDLL()) {
        // Without the library the interface stays idle for the run, silently.
        qCInfo(lcK8055) << "board library not loaded, interface idle:"
                        << K8055DLibrary().ErrorText().c_str();
        return;
    }
    if (K8055DOpenCard(BaseAddress) < 0)
        qCWarning(lcK8055) << "no K8055 board with card address" << BaseAddress;
    else
        qCInfo(lcK8055) << "board opened, card address" << BaseAddress;
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TK8055::SimStop()
{
    TIOInterface::SimStop();
    if (K8055DLoaded)
        qCInfo(lcK8055) << "board closed, card address" << BaseAddress;
    K8055DCloseCard();
}

const TSettingsTable& TK8055::Settings() const
{
    // The jumpers give 0..3.
    static const TSettingsTable table = AddressTable(3, " [0..3]");
    return table;
}

} // namespace vk
