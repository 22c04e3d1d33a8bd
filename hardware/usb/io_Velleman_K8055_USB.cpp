#include "hardware/usb/io_Velleman_K8055_USB.h"

#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8055d.h"
#include "platform/IniFile.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcK8055, "hw.usb.k8055")

namespace {

// A port does its I/O only in a run whose start found the library.
bool Active(const TIOPort& p) { return K8055DLoaded && p.Running; }

void AddPins(TIOPort& port, const char* de, const char* en, const char* fr, const char* shortName,
             int count, Extended max, bool configurable)
{
    const std::string name = ByLanguage(de, en, fr);
    for (int n = 1; n <= count; ++n)
        port.AddPin(name + std::to_string(n), shortName + std::to_string(n), 0, max, configurable);
}

} // namespace

// ---- ports ------------------------------------------------------------------------

TK8055_AInPort::TK8055_AInPort()
{
    Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    AddPins(*this, "Analogeingang ", "Analogue input ", "Entrée analogique ", "AI", 2, 5, true);
    SetInputPort(true);
}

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

TK8055_DInPort::TK8055_DInPort()
{
    Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
    AddPins(*this, "Digitaleingang ", "Digital input ", "Entrée digitale ", "DI", 5, 5, false);
    SetInputPort(true);
}

void TK8055_DInPort::MachEsJetzt()
{
    if (!Active(*this))
        return;
    K8055DSelectCard(BaseAddress);
    SetBits16(uint16_t(K8055D.ReadAllDigital() & 0xFFFF));
    Wait(kK8055Wait);
}

TK8055_AOutPort::TK8055_AOutPort()
{
    Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    AddPins(*this, "Analogausgang ", "Analogue output ", "Sortie analogique ", "AO", 2, 5, true);
    SetInputPort(false);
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

TK8055_DOutPort::TK8055_DOutPort()
{
    Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
    AddPins(*this, "Digitalausgang ", "Digital output ", "Sortie digitale ", "DO", 8, 5, false);
    SetInputPort(false);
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

TK8055_CInPort::TK8055_CInPort()
{
    Name = ByLanguage("Zähler", "Counter", "Compteur");
    AddPins(*this, "Zähler ", "Counter ", "Compteur ", "C", 2, 65535, true);
    SetInputPort(true);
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

TK8055_CCPort::TK8055_CCPort()
{
    Name = ByLanguage("Zähler Reset", "Counter control", "Compteur reset");
    // The German name has no blank before the number.
    AddPins(*this, "Reset Zähler", "Reset counter ", "Compteur reset ", "/RC", 2, 5, false);
    SetInputPort(false);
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
    Ports.push_back(std::make_unique<TK8055_AInPort>());
    Ports.push_back(std::make_unique<TK8055_DInPort>());
    Ports.push_back(std::make_unique<TK8055_AOutPort>());
    Ports.push_back(std::make_unique<TK8055_DOutPort>());
    Ports.push_back(std::make_unique<TK8055_CInPort>());
    Ports.push_back(std::make_unique<TK8055_CCPort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TK8055::CopyAddressToPorts()
{
    for (auto& p : Ports)
        p->BaseAddress = BaseAddress;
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
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TK8055::SimStop()
{
    TIOInterface::SimStop();
    K8055DCloseCard();
}

void TK8055::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog))
        d->AddSpin(HwTranslate("Adresse") + " [0..3]", AddressValue, 0, 3, 50);
}

void TK8055::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BaseAddress = AddressValue;
    CopyAddressToPorts();
}

void TK8055::SaveSettings(TIniFile& ini, const std::string& section)
{
    ini.WriteString(section, "Name", Name);
    ini.WriteString(section, "Device", Hex4(BaseAddress));
}

void TK8055::LoadSettings(TIniFile& ini, const std::string& section)
{
    BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
    CopyAddressToPorts();
}

} // namespace vk
