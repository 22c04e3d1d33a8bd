#pragma once
// Boards driven through their device driver's requests rather than through a
// library: opened by the name their driver gives them ("\\.\ezusb-0"), then
// control requests, each a code, bytes in and a reply out, laid out as that
// driver defines them. The system's channels reach what Linux can reach: the
// EZ-USB controllers through libusb, found by their USB ids. Tests install
// channels of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

struct TSettingRow;

// Boards behind a device channel are chosen by number, 1..9 (0 none): the
// settings file keeps it under "Device" as 4 hex digits, the page offers
// "Kein" and the stem followed by "#1".."#9".
TSettingRow BoardNumberIniRow();
TSettingRow BoardNumberPageRow(const char* stem);

class TDeviceChannel {
public:
    virtual ~TDeviceChannel() = default;
    // One request; a reply fills at most outLen bytes of out. False when the
    // device did not take it (unplugged, refused, timed out). Any one
    // thread at a time.
    virtual bool Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) = 0;
};

class TDeviceChannels {
public:
    virtual ~TDeviceChannels() = default;
    // The device of that name, or null with the reason in why. usbIds lists
    // the "vvvv:pppp" ids (hex, comma-separated) that boards found on the
    // USB may have.
    virtual std::unique_ptr<TDeviceChannel> Open(const std::string& name, const std::string& usbIds,
                                                 std::string& why) = 0;
};

TDeviceChannels& DeviceChannels();
// Installs channels; null restores the system's.
void SetDeviceChannels(std::unique_ptr<TDeviceChannels> channels);

// The requests of the EZ-USB general-purpose driver.
namespace ezusb {
// In: the start address (2 bytes, low first); "reply": the bytes to load
// into the controller's memory from there.
constexpr uint32_t kAnchorDownload = 0x22206D;
// In: a TVendorRequest in its 9 packed bytes; reply: what the device sends.
constexpr uint32_t kVendorRequest = 0x222014;
// The controller's own request that reads and writes its memory.
constexpr uint8_t kMemoryRequest = 0xA0;

struct TVendorRequest {
    uint8_t Request = 0;
    uint16_t Value = 0;
    uint16_t Index = 0;
    uint16_t Length = 0;
    uint8_t Direction = 0; // 1: device to host
    uint8_t Data = 0;      // the byte sent when Direction is 0
};
constexpr size_t kPackedSize = 9;
void Pack(const TVendorRequest& r, uint8_t out[kPackedSize]);
TVendorRequest Unpack(const uint8_t in[kPackedSize]);
} // namespace ezusb

// Control transfers to one opened USB device (libusb's for the system's
// channels): the bytes moved, or a negative libusb error.
class TUsbControl {
public:
    virtual ~TUsbControl() = default;
    virtual int Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                         uint16_t length) = 0;
};

// The EZ-USB driver's requests carried as the controller's own vendor
// requests: an anchor download in transfers of up to 64 bytes, a memory read
// of at most the reply's size, a memory write of the packed request's byte.
std::unique_ptr<TDeviceChannel> MakeEzUsbChannel(std::unique_ptr<TUsbControl> usb);

// The pairs of "vvvv:pppp[,vvvv:pppp...]"; false for text that is not such a
// list (nothing is taken then).
bool ParseUsbIds(const std::string& text, uint32_t* ids, size_t max, size_t& count);

} // namespace vk
