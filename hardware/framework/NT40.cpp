/*
 * Gives port I/O through a permission bitmap and ioperm(). TNT40 passes map reads, map writes and
 * an activate command to a TPortDriverDevice, by default TIopermDevice. That device keeps one bit
 * per port (cleared means open) and a second bitmap of what the kernel has granted. Callers edit
 * the map with SetPortAccess or SetMapByte, then call ActivateMap so the grants follow the map.
 * The service calls only track whether OpenSCM ran, and PortDriver hands out one shared instance.
 */
#include "hardware/framework/NT40.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VK_HAVE_IOPERM 1
#endif

namespace vk {

namespace {

// The permission map lives here; a cleared bit opens the port. ioperm() is
// asked only for what the map opens, and what it granted is remembered, so
// IN and OUT never run on a port the kernel has not opened.
class TIopermDevice : public TPortDriverDevice {
public:
    // 8192 bytes times 8 bits covers all 65536 ports: the map starts all 0xFF, so every port is
    // closed, and active_ starts at zero, so nothing is granted.
    TIopermDevice() : map_(8192, 0xFF), active_(8192, 0) {}

    bool Open() override
    {
#ifdef VK_HAVE_IOPERM
        // The probe opens and closes the POST port: harmless, and it tells
        // whether this process may do port I/O at all.
        if (::ioperm(0x80, 1, 1) != 0)
            return false;
        // If an earlier activate already granted the probe port, it stays open; otherwise it is
        // released, so the probe leaves the grants as they were.
        if (!isActive(0x80))
            ::ioperm(0x80, 1, 0);
        return true;
#else
        return false;
#endif
    }

    void Close() override {}

    int Control(uint32_t code, const int32_t in[3], int32_t out[3]) override
    {
        out[0] = out[1] = out[2] = 0;
        // Takes bits 2 to 13 of the code, so a code of 0x2444 gives function 0x911.
        uint32_t function = (code >> 2) & 0xFFF;
        // Masking to 16 bits lets indexes from 8192 to 65535 reach the size check below and get
        // EINVAL.
        uint32_t index = uint32_t(in[0]) & 0xFFFF;
        switch (function) {
        case 0x911:
            if (index >= map_.size())
                return EINVAL;
            map_[index] = uint8_t(in[1]);
            return 0;
        case 0x912:
            if (index >= map_.size())
                return EINVAL;
            // The byte goes back in out[1], the slot MapByteCommand reads.
            out[1] = map_[index];
            return 0;
        case 0x920:
            return activate();
        default:
            return EINVAL;
        }
    }

    bool Granted(uint16_t port) const override { return isActive(port); }

#ifdef VK_HAVE_IOPERM
    uint8_t In8(uint16_t port) override { return ::inb(port); }
    uint16_t In16(uint16_t port) override { return ::inw(port); }
    void Out8(uint16_t port, uint8_t v) override { ::outb(v, port); }
    void Out16(uint16_t port, uint16_t v) override { ::outw(v, port); }
#else
    uint8_t In8(uint16_t) override { return 3; }
    uint16_t In16(uint16_t) override { return 3; }
    void Out8(uint16_t, uint8_t) override {}
    void Out16(uint16_t, uint16_t) override {}
#endif

private:
    // Port 0x3F9 reads byte 0x7F, bit 1.
    bool isActive(uint16_t port) const { return (active_[port >> 3] >> (port & 7)) & 1; }

    int activate()
    {
#ifdef VK_HAVE_IOPERM
        int result = 0;
        // Calls ioperm() only where the wanted state differs from the granted one. A failure keeps
        // the errno and goes on, so the other ports are still tried and the last error is
        // returned.
        for (uint32_t port = 0; port < 65536; ++port) {
            bool want = !((map_[port >> 3] >> (port & 7)) & 1);
            bool have = isActive(uint16_t(port));
            if (want == have)
                continue;
            if (::ioperm(port, 1, want ? 1 : 0) != 0) {
                result = errno;
                continue;
            }
            // The granted bit flips only after ioperm() succeeds, so active_ keeps matching the
            // kernel.
            active_[port >> 3] = uint8_t(active_[port >> 3] ^ (1u << (port & 7)));
        }
        return result;
#else
        return ENOSYS;
#endif
    }

    std::vector<uint8_t> map_;
    std::vector<uint8_t> active_;
};

std::string ProgramFolderWithSeparator()
{
    std::string dir = ProgramFolder();
    // Adds the separator so that joining the service name gives a valid path; an empty folder
    // becomes "/".
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

std::unique_ptr<TPortDriverDevice> MakeIopermDevice() { return std::make_unique<TIopermDevice>(); }

TNT40::TNT40() : DriverFolder(ProgramFolderWithSeparator()), device_(MakeIopermDevice())
{
    InstallFolder = DriverFolder;
}
TNT40::~TNT40() = default;

void TNT40::SetDevice(std::unique_ptr<TPortDriverDevice> device)
{
    // Closes first, so the old device gets its Close() before it is replaced.
    CloseDevice();
    device_ = std::move(device);
}

// There is no service control manager: installing, starting, stopping and
// removing the service succeed without doing anything.
int TNT40::OpenSCM()
{
    Manager = true;
    return 0;
}

int TNT40::CloseSCM()
{
    Manager = false;
    return 0;
}

int TNT40::InstallDriver()
{
    DriverFolder = ProgramFolderWithSeparator();
    InstallFolder = DriverFolder;
    DriverPath = DriverFolder + ServiceName + ".sys";
    // Returns kNoServiceManager unless OpenSCM ran first.
    return Manager ? 0 : kNoServiceManager;
}

int TNT40::StartDriver() { return Manager ? 0 : kNoServiceManager; }
int TNT40::StopDriver() { return Manager ? 0 : kNoServiceManager; }
int TNT40::RemoveDriver() { return StopDriver(); }

int TNT40::OpenDevice()
{
    CloseDevice();
    DeviceOpen = device_->Open();
    return DeviceOpen ? 0 : ENODEV;
}

int TNT40::CloseDevice()
{
    if (DeviceOpen)
        device_->Close();
    DeviceOpen = false;
    return 0;
}

int TNT40::DeviceCommand(uint32_t function, int32_t& out)
{
    if (!DeviceOpen)
        return kDeviceNotOpen;
    int32_t in[3] = {0, 0, 0}, reply[3] = {0, 0, 0};
    int r = device_->Control(ControlCode(function), in, reply);
    // Only reply[0] is passed back; for activate the result is the return code.
    out = reply[0];
    return r;
}

int TNT40::MapByteCommand(uint32_t function, uint16_t index, uint8_t& b)
{
    if (!DeviceOpen)
        return kDeviceNotOpen;
    int32_t in[3] = {int32_t(index), int32_t(b), 0}, reply[3] = {0, 0, 0};
    int r = device_->Control(ControlCode(function), in, reply);
    // A set command leaves the reply zero, so b comes back as 0.
    b = uint8_t(reply[1] & 0xFF);
    return r;
}

int TNT40::SetMapByte(uint16_t index, uint8_t b) { return MapByteCommand(kSetMapByte, index, b); }
int TNT40::GetMapByte(uint16_t index, uint8_t& b) { return MapByteCommand(kGetMapByte, index, b); }

int TNT40::ActivateMap()
{
    int32_t out = 0;
    return DeviceCommand(kActivateMap, out);
}

// The range is inclusive. Each map byte is read at the first port it holds and written at the
// last, so other bits in a partly covered byte survive. For 0x3F8 to 0x3FF, byte 0x7F is read
// once, all eight bits change, and it is written once. The map is only edited; ActivateMap applies
// it.
int TNT40::SetPortAccess(uint16_t first, uint16_t last, bool grant)
{
    if (last < first)
        return 0;
    uint8_t b = 0xFF;
    for (uint32_t q = first; q <= last; ++q) {
        uint16_t n = uint16_t(q >> 3);
        uint8_t bit = uint8_t(1u << (q & 7));
        if (q == first || (q & 7) == 0)
            if (int r = GetMapByte(n, b))
                return r;
        b = grant ? uint8_t(b & ~bit) : uint8_t(b | bit);
        if (q == last || (q & 7) == 7)
            if (int r = SetMapByte(n, b))
                return r;
    }
    return 0;
}

TNT40& PortDriver()
{
    // Built on the first call and shared by every caller.
    static TNT40 driver;
    return driver;
}

void RemovePortDriver()
{
    TNT40& d = PortDriver();
    // OpenSCM must come first, or the calls that follow return kNoServiceManager; their results
    // are ignored.
    d.OpenSCM();
    d.StopDriver();
    d.RemoveDriver();
    d.CloseSCM();
}

void InstallPortDriver()
{
    TNT40& d = PortDriver();
    d.OpenSCM();
    d.InstallDriver();
    d.StartDriver();
    d.CloseSCM();
}

} // namespace vk
