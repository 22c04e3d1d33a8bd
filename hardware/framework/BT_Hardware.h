#pragma once
// The circuit component that stands for one device: it hosts one hardware
// interface, mirrors the interface's merged pins (its inputs are the
// interface's output pins; its outputs carry the interface's input pins in
// reverse order), and exchanges values with it in every step. Every device
// model is this one class; the interface's class name is stored with it.
// Older files stored one component class per device: HardwareClassOfComponent
// maps those names.
#include "core/GrundBT.h"
#include "hardware/framework/Io_ports.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

class TIniFile;

class TBTHardware : public TGrundBT {
    VK_CLASS(TBTHardware)
public:
    // Any counts: the interface read after them sets the pins again.
    bool AcceptsPinCounts(int32_t, int32_t) const override { return true; }
    // The stored component class name: "TBTHardware" leaves the interface to
    // the stream (or to the caller); a legacy device name creates its
    // interface now. Throws std::invalid_argument for a name that does not map
    // and EClassNotFound when the interface class is not registered.
    explicit TBTHardware(std::string_view componentClassName = "TBTHardware");
    ~TBTHardware() override;

    void AfterConstruction() override;

    std::unique_ptr<TIOInterface> Interface; // null only while waiting for stored data
    std::string Caption;                     // symbol caption, at most 40 characters

    // Puts a new interface into a bare component (create-by-name command); the
    // component takes its prefix, caption and pins from it.
    void SetInterface(std::unique_ptr<TIOInterface> itf);

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    std::string GetLabel() const override;
    void SetLabel(const std::string& s) override;

    bool IsHardware() const override { return true; }
    bool IsLegacyHardware() const override;
    // The vendor links dialog of the interface (hardware/framework/VendorInfo.h).
    void ShowVendorLinks() override;
    // Taking another component's settings: the stream brings its own interface.
    void ReleaseHardwareInterface() override;
    void SetRunWait(std::function<void()> step) override;
    void DetectDevice() override;

private:
    void TakeInterfaceTexts();
    // Fills the interface's OnPinsChanged: its pins become this component's.
    void Host();
    void TakeInterfacePins();
    bool constructed_ = false;
};

// The interface class that replaces a stored component class name (compared
// without regard to case), "TIOInterface" for "TBTHardware", or null.
const char* HardwareClassOfComponent(std::string_view componentClassName);

// A hardware component for a stored class name that maps, else null (the
// class registry's factory for the older device names).
std::unique_ptr<TBTHardware> NewHardwareComponent(std::string_view storedClassName);

// The run's preparation for one hardware component: the top sheet's step
// becomes the wait callback of its interface and of each port, then the
// interface looks for its device. The interface's SimStop clears the callbacks.
void PrepareHardwareRun(TBTHardware& c, std::function<void()> step);
void SetHardwareWait(TBTHardware& c, std::function<void()> step);
void ClearHardwareWait(TBTHardware& c);

// Registers the hardware interface classes of this folder, the component
// class and the older device class names as its aliases, and fills the pin
// dialog hooks of the property dialog; the start-up calls it.
void RegisterHardwareClasses();

// Hardware settings file sections: sheet number, ".", prefix and number ("1.LPT2").
std::string HardwareSectionName(int sheetNumber, const TIOBauteil& c);

// The walk over a sheet and its macros, depth first: the hardware components
// of a sheet get section number n, then each macro's sheet in list order the
// next number. hardwareOf(sheet) gives the sheet's hardware components and
// macrosOf(sheet) its macros' sheets, both in list order.
template <class Sheet, class HardwareOf, class MacrosOf, class Visit>
void WalkHardwareSheets(const Sheet& sheet, int& n, HardwareOf hardwareOf, MacrosOf macrosOf, Visit visit)
{
    for (TBTHardware* c : hardwareOf(sheet))
        if (c && c->Interface)
            visit(*c, HardwareSectionName(n, *c));
    for (const Sheet* m : macrosOf(sheet)) {
        ++n;
        WalkHardwareSheets(*m, n, hardwareOf, macrosOf, visit);
    }
}

template <class Sheet, class HardwareOf, class MacrosOf>
void WriteHardwareIni(const Sheet& sheet, TIniFile& ini, int& n, HardwareOf hardwareOf, MacrosOf macrosOf)
{
    WalkHardwareSheets(sheet, n, hardwareOf, macrosOf,
                       [&ini](TBTHardware& c, const std::string& s) { c.Interface->SaveSettings(ini, s); });
}

template <class Sheet, class HardwareOf, class MacrosOf>
void ReadHardwareIni(const Sheet& sheet, TIniFile& ini, int& n, HardwareOf hardwareOf, MacrosOf macrosOf)
{
    WalkHardwareSheets(sheet, n, hardwareOf, macrosOf,
                       [&ini](TBTHardware& c, const std::string& s) { c.Interface->LoadSettings(ini, s); });
}

} // namespace vk
