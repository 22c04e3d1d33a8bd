#include "hardware/usb/io_Voltcraft_AD_USB.h"

#include "core/Translation.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcAdUsb, "velmarok.driver.adusb")

bool AdUsb3Loaded = false, AdUsb4Loaded = false;
TAdUsbEntries AdUsb3, AdUsb4;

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
    static bool hooked = (lib->OnUnload = [] { TVendorControl::FreeAllOf(*lib); }, true);
    (void)hooked;
    return *lib;
}

TVendorLibrary& AdUsb4Library()
{
    using E = TAdUsbEntries;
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
    static bool hooked = (lib->OnUnload = [] { TVendorControl::FreeAllOf(*lib); }, true);
    (void)hooked;
    return *lib;
}

namespace {

// Milliseconds the circuit steps on after every call.
constexpr double kCallWait = 3;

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

void TVoltcraft_AD_USB_AInPort::MachEsJetzt()
{
    if (!Owner || !Owner->Control)
        return;
    const TAdUsbEntries& e = Owner->Entries;
    for (int16_t c = 0; c < 8 && Running; ++c) {
        double v = 0;
        if (Owner->Errors.Check(e.AnalogGet(Owner->Control.Get(), Owner->Device(), c, &v), Owner->Name, "analog value"))
            Pins[size_t(c)]->SetValue(v);
        Wait(kCallWait);
    }
}

TVoltcraft_AD_USB_AOutPort::TVoltcraft_AD_USB_AOutPort()
{
    Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
    AddPins(*this, Name, "AO", 2, false, -10, 10);
}

void TVoltcraft_AD_USB_AOutPort::MachEsJetzt()
{
    if (!Owner || !Owner->Control)
        return;
    const TAdUsbEntries& e = Owner->Entries;
    for (int16_t c = 0; c < 2 && Running; ++c) {
        Owner->Errors.Check(e.AnalogPut(Owner->Control.Get(), Owner->Device(), c, double(Pins[size_t(c)]->GetValue())),
                            Owner->Name, "analog value");
        Wait(kCallWait);
    }
}

TVoltcraft_AD_USB_DinPort::TVoltcraft_AD_USB_DinPort()
{
    Name = "Digital IN";
    AddPins(*this, Name, "DI", 8, true, 0, 5);
}

void TVoltcraft_AD_USB_DinPort::MachEsJetzt()
{
    if (!Owner || !Owner->Control)
        return;
    int16_t v = 0;
    // Only the low byte holds the inputs.
    if (Owner->Errors.Check(Owner->Entries.DigitalGet(Owner->Control.Get(), Owner->Device(), &v), Owner->Name,
                            "digital port"))
        SetBits16(uint16_t(v) & 0xFF);
    Wait(kCallWait);
}

TVoltcraft_AD_USB_DoutPort::TVoltcraft_AD_USB_DoutPort()
{
    Name = "Digital OUT";
    AddPins(*this, Name, "DO", 8, false, 0, 5);
}

void TVoltcraft_AD_USB_DoutPort::MachEsJetzt()
{
    if (!Owner || !Owner->Control)
        return;
    Owner->Errors.Check(
        Owner->Entries.DigitalPut(Owner->Control.Get(), Owner->Device(), int16_t(GetBits16() & 0xFF)), Owner->Name,
        "digital port");
    Wait(kCallWait);
}

TVoltcraftAdUsb::TVoltcraftAdUsb(TVendorLibrary& (*library)(), const TAdUsbEntries& entries, const char* name)
    : Control(library, entries.Create, entries.Free), Entries(entries)
{
    Legacy = true;
    Name = name;
    Control.Make();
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

const TSettingsTable& TVoltcraftAdUsb::Settings() const
{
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
    if (!Control && !Control.Make()) {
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
    NextPort = 0;
    Opened = false;
    Errors.Reset();
    if (!Control && !Control.Make()) {
        TVendorLibrary& lib = Control.Library();
        qCInfo(lcAdUsb) << Name.c_str() << lib.ErrorText().c_str();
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
    if (!Errors.Check(Entries.Open(Control.Get(), Device(), &opened), Name, "open") || !opened) {
        qCInfo(lcAdUsb) << Name.c_str() << "module" << Device() << "did not open: idle in this run";
        return;
    }
    Opened = true;
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TVoltcraftAdUsb::SimStop()
{
    if (!Opened)
        return;
    TIOInterface::SimStop();
    Opened = false;
    if (Entries.Close)
        Errors.Check(Entries.Close(Control.Get()), Name, "close");
    else
        Control.Free(); // no close member: freeing the control lets the module go
}

void TVoltcraftAdUsb::MachEsJetzt()
{
    if (!Opened || !Control || AnyWaiting())
        return;
    Ports[NextPort]->MachEsJetzt();
    NextPort = uint8_t((NextPort + 1) % Ports.size());
}

TVoltcraft_AD_USB3::TVoltcraft_AD_USB3() : TVoltcraftAdUsb(&AdUsb3Library, AdUsb3, "Voltcraft AD-USB 3") {}

TVoltcraft_AD_USB4::TVoltcraft_AD_USB4() : TVoltcraftAdUsb(&AdUsb4Library, AdUsb4, "Voltcraft AD-USB 4") {}

} // namespace vk
