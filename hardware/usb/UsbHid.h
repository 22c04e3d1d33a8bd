#pragma once
// What the HID devices of one maker share: the list of present devices
// filtered to the maker's vendor and product id, the device row of the
// settings page, the chosen device kept as its ids and occurrence (in the
// stream after the port data as two raw words), and the output and feature
// reports written to the open device.
#include "hardware/framework/DriverSettings.h"
#include "hardware/usb/IO_HID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TUsbHidDevice : public THIDInterface {
public:
    // The list filter, and the ids a new interface is configured with.
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    std::vector<std::string> DeviceCaptions;
    int32_t DeviceRow = 0;

    void Reset() override {}
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    // Lists the present devices with the filter ids (while none is open)
    // and finds the configured one's row.
    void ListDevices();
    // The configured device := the one of the chosen row, with its occurrence
    // among the listed devices with the same ids.
    void TakeDeviceRow();
    // The row "Gerät" (width 250) with the device captions.
    static TSettingRow DeviceSettingRow();

    // Queues one report for the open device's writer; false without one or
    // when the writer has no room.
    bool WriteReport(const uint8_t* data, size_t n);
    bool SendFeature(const uint8_t* data, size_t n);
};

} // namespace vk
