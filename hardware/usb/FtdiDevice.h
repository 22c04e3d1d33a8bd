#pragma once
// USB modules behind an FTDI USB-to-serial chip, as the drivers see them:
// the attached chips (USB description and serial number, in bus order, which
// is the index the drivers open them by) and an open chip's line settings,
// bit-bang mode, writes and reads. Every call answers with a status number:
// 0 success, 1..17 the chip library's error numbers (FtStatusText).
//
// Reads never wait: they take what the chip has sent so far. The system
// backend keeps one reader thread per open chip on a USB layer (TFtdiUsb):
// libftdi1 on libusb in the program, which detaches the kernel's serial
// driver from a chip it opens; tests install a backend or a USB layer of
// their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

struct TFtdiDeviceEntry {
    std::string Description;
    std::string Serial;
};

// Status numbers of the calls.
enum : int {
    kFtOk = 0,
    kFtInvalidHandle = 1,
    kFtDeviceNotFound = 2,
    kFtDeviceNotOpened = 3,
    kFtIoError = 4,
    kFtInsufficientResources = 5,
    kFtInvalidParameter = 6,
    kFtInvalidBaudRate = 7,
    kFtOtherError = 17,
};

// Line settings as the chip library numbers them.
enum : uint8_t { kFtBits8 = 8, kFtBits7 = 7 };
enum : uint8_t { kFtStopBits1 = 0, kFtStopBits2 = 2 };
enum : uint8_t { kFtParityNone = 0, kFtParityOdd = 1, kFtParityEven = 2 };
enum : uint16_t { kFtFlowNone = 0x0000 };
enum : uint32_t { kFtPurgeRx = 1, kFtPurgeTx = 2 };
// Bit modes: 0 resets to the serial line, 1 asynchronous bit-bang.
enum : uint8_t { kFtBitModeReset = 0, kFtBitModeAsyncBitbang = 1 };

// The chip maker's USB vendor id. Modules built on its chips may carry
// product ids of their own (the ELV modules do: CSI 8 0xE0F0, UIO88 0xFB5F,
// UAD 8 0xF068, UDA 7 0xF069), so the device list takes every product of
// this vendor, not only the maker's default ids.
constexpr uint16_t kFtdiVendorId = 0x0403;
bool IsFtdiChip(uint16_t vendorId, uint16_t productId);

// The longest a write or a control request may wait for the chip. They are
// made from the simulation step, which a stalled chip must not hold for the
// chip library's default of 5 s: a driver's write time-out is kept at or
// below this, and its 0 (no time-out of its own) is this.
constexpr uint32_t kFtStepCallLimitMs = 20;
uint32_t FtWriteTimeoutMs(uint32_t asked);

class TFtdiBackend {
public:
    virtual ~TFtdiBackend() = default;
    // Whether the chips can be reached at all (the USB library started).
    virtual bool Available() = 0;
    // The attached chips in index order; a status other than 0 leaves the
    // list empty.
    virtual int List(std::vector<TFtdiDeviceEntry>& out) = 0;
    // Handles are never 0; a failed open leaves handle 0.
    virtual int OpenByIndex(int index, uint32_t& handle) = 0;
    virtual int OpenBySerial(const std::string& serial, uint32_t& handle) = 0;
    virtual int Close(uint32_t handle) = 0;
    virtual int ResetDevice(uint32_t handle) = 0;
    virtual int SetBaudRate(uint32_t handle, uint32_t baud) = 0;
    virtual int SetDataCharacteristics(uint32_t handle, uint8_t bits, uint8_t stopBits, uint8_t parity) = 0;
    virtual int SetFlowControl(uint32_t handle, uint16_t flow, uint8_t xon, uint8_t xoff) = 0;
    // Write time-out, kept at or below kFtStepCallLimitMs (FtWriteTimeoutMs);
    // reads never wait, whatever the read time-out.
    virtual int SetTimeouts(uint32_t handle, uint32_t readMs, uint32_t writeMs) = 0;
    virtual int Purge(uint32_t handle, uint32_t mask) = 0;
    virtual int SetBitMode(uint32_t handle, uint8_t mask, uint8_t mode) = 0;
    virtual int Write(uint32_t handle, const uint8_t* data, uint32_t n, uint32_t& written) = 0;
    // Up to n of the bytes received so far, without waiting.
    virtual int Read(uint32_t handle, uint8_t* buf, uint32_t n, uint32_t& got) = 0;
    // How many received bytes wait to be read.
    virtual int QueueStatus(uint32_t handle, uint32_t& n) = 0;
};

// One open chip of the USB layer. Each call waits at most its time-out.
class TFtdiLink {
public:
    // Closes the chip.
    virtual ~TFtdiLink() = default;
    // Bytes written, or negative on failure.
    virtual int Write(const uint8_t* data, int n, int timeoutMs) = 0;
    // Up to n received bytes, waiting at most a few tens of milliseconds for
    // the first; 0: none came; negative: the chip is gone.
    virtual int Read(uint8_t* buf, int n) = 0;
    // A vendor request without data (reset, purge).
    virtual bool Control(uint8_t request, uint16_t value, int timeoutMs) = 0;
    virtual bool SetBitMode(uint8_t mask, uint8_t mode, int timeoutMs) = 0;
    virtual bool SetBaudRate(uint32_t baud, int timeoutMs) = 0;
    virtual bool SetLineProperty(uint8_t bits, uint8_t stopBits, uint8_t parity, int timeoutMs) = 0;
    virtual bool SetFlowControl(uint16_t flow, int timeoutMs) = 0;
    // Why the last call failed.
    virtual std::string ErrorText() = 0;
};

// The chip's reset request and its values: the whole port, or one buffer
// (the receive buffer is emptied by 2, the send buffer by 1).
enum : uint8_t { kFtRequestReset = 0 };
enum : uint16_t { kFtResetSio = 0, kFtFlushTx = 1, kFtFlushRx = 2 };

// The USB side of the system backend: the devices on the bus and how a chip
// among them is opened. User-interface thread, one call at a time.
class TFtdiUsb {
public:
    struct TDevice {
        uint16_t VendorId = 0;
        uint16_t ProductId = 0;
    };
    virtual ~TFtdiUsb() = default;
    virtual bool Available() = 0;
    // Every USB device, in bus order; false when the bus cannot be read.
    virtual bool Scan(std::vector<TDevice>& out) = 0;
    // The description and serial number of device i of the last scan;
    // false, with the reason, when they cannot be read.
    virtual bool Strings(size_t i, std::string& description, std::string& serial, std::string& error) = 0;
    // Opens device i of the last scan as a chip, with the kernel's serial
    // driver detached from it; null, with the reason, on failure.
    virtual std::unique_ptr<TFtdiLink> Open(size_t i, std::string& error) = 0;
};

// libftdi1 and libusb.
std::unique_ptr<TFtdiUsb> SystemFtdiUsb();
// The backend over a USB layer: the chips the list shows, the reader
// thread of each open chip and the time-outs of every call.
std::unique_ptr<TFtdiBackend> MakeFtdiBackend(std::unique_ptr<TFtdiUsb> usb);

// The backend in use; the system one unless a test installed another.
TFtdiBackend& FtdiBackend();
// Installs a backend; null restores the system one.
void SetFtdiBackend(std::unique_ptr<TFtdiBackend> backend);

// The text a status adds to the name of the call that failed ("GetFTDeviceCount"
// + " - Device not found..."); a number the library does not define gets
// " - Unknown error N...".
std::string FtStatusText(int status);
// The error box of a failed call; status 0 shows nothing.
void FtStatusMessage(const std::string& function, int status);

} // namespace vk
