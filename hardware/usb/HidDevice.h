#pragma once
// HID devices as the drivers see them: the present devices (vendor and
// product id, path, a caption), and an open device's reports. Reports are
// read and written as the drivers' protocols write them: byte 0 is the
// report number (0 for devices without numbered reports). The system
// backend uses hidapi on hidraw; tests install one of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

struct THidDeviceEntry {
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    std::string Path;
    std::string Caption;
};

class THidBackend {
public:
    virtual ~THidBackend() = default;
    virtual std::vector<THidDeviceEntry> Enumerate() = 0;
    // A handle of 0 or more, -1 when the device cannot be opened.
    virtual int Open(const std::string& path) = 0;
    virtual void Close(int handle) = 0;
    // One input report into buf (report number first), waiting at most
    // timeoutMs: its length, 0 when none came, -1 when the device is gone.
    // Safe from a reader thread while the user-interface thread writes.
    virtual int Read(int handle, uint8_t* buf, size_t max, int timeoutMs) = 0;
    // An output report (report number first); false when it failed.
    virtual bool Write(int handle, const uint8_t* data, size_t n) = 0;
    virtual bool SendFeature(int handle, const uint8_t* data, size_t n) = 0;
    // Drops the input reports waiting.
    virtual void Flush(int handle) = 0;
};

// The backend in use; the system one unless a test installed another.
THidBackend& HidBackend();
// Installs a backend; null restores the system one.
void SetHidBackend(std::unique_ptr<THidBackend> backend);

} // namespace vk
