#pragma once
// The base of interfaces that reach a USB device of the HID class: the list
// of present devices (entry 0 is always "none"), the configured device by
// vendor id, product id and occurrence (the n-th present device with those
// ids, "DeviceIndex" in the settings file), opened at the start of a run and
// closed at its end. What the reports mean is up to each driver; the reports
// a driver sends go out on the device's writer thread (Writer).
#include "hardware/framework/Io_ports.h"
#include "hardware/usb/HidWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

struct TDeviceInfo {
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    std::string Path;
    std::string Caption;
    uint16_t Occurrence = 1; // 1-based among devices with the same ids
    // Copies everything but the occurrence.
    void Assign(const TDeviceInfo& other);
};

class THIDPort : public TIOPort {
public:
    std::string ClassName() const override { return "THIDPort"; }
    int Handle = -1;
    virtual void SetHandle(int h) { Handle = h; }
};

class THIDInterface : public TIOInterface {
public:
    THIDInterface();
    ~THIDInterface() override;
    static constexpr const char* kClassName = "THIDInterface";
    std::string ClassName() const override { return kClassName; }

    static constexpr int kInvalidHandle = -1;
    // The vendor id of the Oak sensors, whose product id 10 also lists 4.
    static constexpr uint16_t kOakVendor = 0x1B67;

    std::vector<TDeviceInfo> DeviceList;
    TDeviceInfo Configured;

    // Rebuilds a list: the none entry, then the present devices that pass
    // the filters (0: any); a request for Oak product 10 keeps product 4 too.
    static void EnumDevices(std::vector<TDeviceInfo>& list, uint16_t vendor = 0, uint16_t product = 0);
    // The list index of the device's occurrence-th entry with its ids; 0 none.
    uint16_t FindDeviceIndex(const TDeviceInfo& device) const;
    void DetectDevice() override;
    void SimStart() override;
    void SimStop() override;
    void OpenDevice(const std::string& path);
    void CloseDevice();
    void SetHandle(int h);
    int Handle() const { return handle_; }
    // Writes the open device's reports; opened and closed with the device.
    THidWriter Writer;
    void SaveSettings(TIniFile& ini, const std::string& section) override;
    void LoadSettings(TIniFile& ini, const std::string& section) override;

private:
    int handle_ = kInvalidHandle;
};

} // namespace vk
