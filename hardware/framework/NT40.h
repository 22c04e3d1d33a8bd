#pragma once
// The port-access driver: keeps the I/O permission map of the process and
// opens, port by port, the address range of each card while a run starts.
//
// On Linux there is no service to install: the service calls succeed and do
// nothing, and the "device" is TPortDriverDevice. The default device keeps the
// map in the process and applies it with ioperm() where the process may do
// port I/O (x86, CAP_SYS_RAWIO); elsewhere it cannot be opened, every map
// request answers 9997 and the drivers fall back to the port library.
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

// The kernel driver's device: three control functions on a 12-byte request
// and reply, plus the IN and OUT instructions on the ports it has opened.
class TPortDriverDevice {
public:
    virtual ~TPortDriverDevice() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Returns 0 or an error code; out receives the 12-byte reply.
    virtual int Control(uint32_t code, const int32_t in[3], int32_t out[3]) = 0;
    // True when direct IN and OUT on this port were granted and activated.
    virtual bool Granted(uint16_t port) const = 0;
    virtual uint8_t In8(uint16_t port) = 0;
    virtual uint16_t In16(uint16_t port) = 0;
    virtual void Out8(uint16_t port, uint8_t v) = 0;
    virtual void Out16(uint16_t port, uint16_t v) = 0;
};

// The device of this machine: map in the process, ioperm() to activate it.
std::unique_ptr<TPortDriverDevice> MakeIopermDevice();

class TNT40 {
public:
    static constexpr int kDeviceNotOpen = 9997;
    static constexpr int kNoServiceManager = 9998;
    static constexpr uint32_t kSetMapByte = 0x911;
    static constexpr uint32_t kGetMapByte = 0x912;
    static constexpr uint32_t kActivateMap = 0x920;
    static constexpr uint32_t ControlCode(uint32_t function)
    {
        return (0xF100u << 16) | (0u << 14) | (function << 2) | 0u;
    }

    TNT40();
    ~TNT40();

    std::string DriverFolder; // with trailing separator
    std::string InstallFolder;
    std::string ServiceName = "gwiopm";
    std::string DriverPath;
    bool Manager = false;
    bool DeviceOpen = false;

    int OpenSCM();
    int CloseSCM();
    int InstallDriver();
    int StartDriver();
    int StopDriver();
    int RemoveDriver();
    int OpenDevice();
    int CloseDevice();
    int DeviceCommand(uint32_t function, int32_t& out);
    int MapByteCommand(uint32_t function, uint16_t index, uint8_t& b);
    int SetMapByte(uint16_t index, uint8_t b);
    int GetMapByte(uint16_t index, uint8_t& b);
    int ActivateMap();
    int SetPortAccess(uint16_t first, uint16_t last, bool grant);

    TPortDriverDevice& Device() { return *device_; }
    // Replaces the device (tests); the old one is closed.
    void SetDevice(std::unique_ptr<TPortDriverDevice> device);

private:
    std::unique_ptr<TPortDriverDevice> device_;
};

// The one port-driver object of the program.
TNT40& PortDriver();

// The main window's service sequences at start-up and exit; every result is
// ignored, as there.
void RemovePortDriver();  // open the manager, stop, remove, close
void InstallPortDriver(); // open the manager, install, start, close

} // namespace vk
