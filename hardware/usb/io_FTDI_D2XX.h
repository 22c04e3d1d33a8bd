#pragma once
// The base of the modules behind an FTDI chip that are chosen by the USB
// description their chip reports: the user picks the first, second, ...
// attached chip with the model's description ("<description> #k" on the
// page, the device number in the base address, 0 none). The chip is opened
// when a run starts and closed when it ends; line settings and the protocol
// are the model's.
//
// What every FTDI module shares besides: a failing call reports itself once
// per run (TFtdiRunFault), after which the module leaves the device alone
// for the rest of the run and its pins keep their values.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// The descriptions of the attached chips in index order, as last listed
// (shared by every interface of the family).
std::vector<std::string>& FTDeviceDescriptions();
// The number of attached chips from the last count.
uint32_t FTDeviceCount();
// Counts the attached chips (and lists them, in FTDeviceDescriptions); a
// failure shows its status box under "GetFTDeviceCount". Returns the status.
int GetFTDeviceCount();

// One report per run of a device call that failed (a module unplugged
// mid-run): the box names the call and the status.
struct TFtdiRunFault {
    bool Failed = false;
    bool BadFrameSeen = false;
    void Reset() { Failed = BadFrameSeen = false; }
    // True when status is 0; otherwise reports the first failure of the run.
    bool Check(const std::string& caption, const char* function, int status);
    // The configured device is not attached (reported once per run).
    void NotFound(const std::string& caption, const std::string& device);
    // An answer the module should not give (reported once per run; the
    // exchange goes on).
    void BadFrame(const std::string& caption, const std::string& frame);
};

class TFTDIPort : public TIOPort {
public:
    std::string ClassName() const override { return "TFTDIPort"; }
};

class TFTDIDevice : public TIOInterface {
public:
    TFTDIDevice();
    ~TFTDIDevice() override;
    static constexpr const char* kClassName = "TFTDIDevice";
    std::string ClassName() const override { return kClassName; }

    // What a chip must report to be one of this model's; empty: any.
    std::string DeviceDescription;
    // 0 while no chip is open.
    uint32_t FTHandle = 0;
    TFtdiRunFault Fault;

    // The FTDI layer can be used; otherwise the driver-missing box.
    bool CheckLibrary();
    bool DescriptionMatches(const std::string& description) const;
    // The chip index of the device number-th matching chip, or -1.
    int FindDeviceIndex();
    // "Kein", then "<description> #k" for each matching chip.
    std::vector<std::string> DeviceItems();

    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "LPT"; }
    std::string BiboName() override { return "FTDI"; }
    std::string Beschriftung() override { return BiboName(); }

    // The device number that has an item on the page (else 0).
    int64_t ListedDeviceNumber() const;

protected:
    // A device call with its status checked (one report per run).
    bool Ok(const char* function, int status) { return Fault.Check(Name, function, status); }
    // The chip is open and nothing failed in this run.
    bool Usable() const { return Running && FTHandle != 0 && !Fault.Failed; }

private:
    std::vector<std::string> items_;
};

} // namespace vk
