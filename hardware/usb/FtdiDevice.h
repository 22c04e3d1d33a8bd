#pragma once
// USB modules behind an FTDI USB-to-serial chip, as the drivers see them:
// the attached chips (USB description and serial number, in bus order, which
// is the index the drivers open them by) and an open chip's line settings,
// bit-bang mode, writes and reads. Every call answers with a status number:
// 0 success, 1..17 the chip library's error numbers (FtStatusText).
//
// Reads never wait: they take what the chip has sent so far. The system
// backend uses libftdi1 (which detaches the kernel's serial driver from the
// chip) with one reader thread per open chip; tests install one of their own.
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
    // Write time-out; reads never wait, whatever the read time-out.
    virtual int SetTimeouts(uint32_t handle, uint32_t readMs, uint32_t writeMs) = 0;
    virtual int Purge(uint32_t handle, uint32_t mask) = 0;
    virtual int SetBitMode(uint32_t handle, uint8_t mask, uint8_t mode) = 0;
    virtual int Write(uint32_t handle, const uint8_t* data, uint32_t n, uint32_t& written) = 0;
    // Up to n of the bytes received so far, without waiting.
    virtual int Read(uint32_t handle, uint8_t* buf, uint32_t n, uint32_t& got) = 0;
    // How many received bytes wait to be read.
    virtual int QueueStatus(uint32_t handle, uint32_t& n) = 0;
};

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
