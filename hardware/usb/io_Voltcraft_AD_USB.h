#pragma once
// The AD-USB 3 and AD-USB 4 data-acquisition modules: 8 analog inputs and 2
// outputs of -10..10 V, 8 digital inputs and 8 outputs, reached through the
// vendor's control ("ADUSB3.dll", "ADUSB4.dll": here libraries with the
// control's members, which none ships for this system). The four ports take
// turns, one a turn, resting 3 ms after every call.
//
// The module answers over USB and may take as long as it wants, so the turns
// run on the library's worker (AdUsb3Worker, AdUsb4Worker): a step whose
// last turn is done takes what it read, hands the next port's outputs over
// and asks for that turn; the values read reach the pins a step or more later.
//
// Without the control the page shows the driver-missing box instead of
// opening, and a start says so; a module that does not open leaves the run
// without it; an error the control raises is said once a run and the run
// goes on. The AD-USB 4 control has no close: it is freed at the stop,
// which lets the module go, and made again at the next start.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorControl.h"
#include "platform/vendor/ADUSB3/ADUSB.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TAdUsbEntries {
    adusb::Create_t Create = nullptr;
    adusb::Free_t Free = nullptr;
    adusb::Open_t Open = nullptr;
    adusb::Close_t Close = nullptr; // AD-USB 3 only
    adusb::AnalogGet_t AnalogGet = nullptr;
    adusb::AnalogPut_t AnalogPut = nullptr;
    adusb::DigitalGet_t DigitalGet = nullptr;
    adusb::DigitalPut_t DigitalPut = nullptr;
};

extern bool AdUsb3Loaded, AdUsb4Loaded;
extern TAdUsbEntries AdUsb3, AdUsb4;
TVendorLibrary& AdUsb3Library();
TVendorLibrary& AdUsb4Library();
// The workers that make each library's calls during a run.
TLibraryWorker& AdUsb3Worker();
TLibraryWorker& AdUsb4Worker();

// One port's turn: what the step hands over and what the worker got back.
struct TAdUsbTurn {
    uint8_t Port = 0;
    double AnalogOut[2] = {};
    int16_t DigitalOut = 0;
    // Which analog inputs were read, and their volts.
    bool Read[8] = {};
    double AnalogIn[8] = {};
    bool DigitalRead = false;
    int16_t DigitalIn = 0;
    // The first error the control raised in the turn, and its member.
    int32_t Error = 0;
    const char* Member = "";
};

class TVoltcraftAdUsb;

class TVoltcraft_AD_USBPort : public TIOPort {
public:
    TVoltcraftAdUsb* Owner = nullptr;
};

class TVoltcraft_AD_USB_AInPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_AInPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_AInPort"; }
};

class TVoltcraft_AD_USB_AOutPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_AOutPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_AOutPort"; }
};

class TVoltcraft_AD_USB_DinPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_DinPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_DinPort"; }
};

class TVoltcraft_AD_USB_DoutPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_DoutPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_DoutPort"; }
};

// The two modules but for their control.
class TVoltcraftAdUsb : public TIOInterface, public TLibraryJob {
public:
    ~TVoltcraftAdUsb() override;
    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    // Takes the last turn's readings and asks for the next port's turn.
    void MachEsJetzt() override;
    // On the worker: the calls of the turn asked for.
    int Exchange(TLibraryWorker& worker) override;

    TVendorControl Control;
    bool Opened = false;
    uint8_t NextPort = 0;
    TControlErrors Errors;
    const TAdUsbEntries& Entries;
    // The device number as the control takes it.
    int16_t Device() const { return int16_t(BaseAddress); }

protected:
    TVoltcraftAdUsb(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(), const TAdUsbEntries& entries,
                    const char* name);

private:
    TLibraryWorker& (*worker_)();
    // The turn asked for or made: the worker's while the job is busy.
    TAdUsbTurn turn_;
    // A turn was asked for whose readings are not yet taken.
    bool pending_ = false;
    // What the worker's calls use during a run.
    void* control_ = nullptr;
    int16_t device_ = 0;
};

class TVoltcraft_AD_USB3 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB3();
    static constexpr const char* kClassName = "TVoltcraft_AD_USB3";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD-USB3-"; }
    std::string BiboName() override { return "Voltcraft\rAD-USB 3"; }
    std::string Beschriftung() override { return "Voltcraft AD-USB 3"; }
};

class TVoltcraft_AD_USB4 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB4();
    static constexpr const char* kClassName = "TVoltcraft_AD_USB4";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD-USB4-"; }
    std::string BiboName() override { return "Voltcraft\rAD-USB 4"; }
    std::string Beschriftung() override { return "Voltcraft AD-USB 4"; }
};

} // namespace vk
