#pragma once
// The LIBADX control library ("LIBADX.dll", here "LIBADX.so") and the pool
// of its controls that every BMC device reached through it shares.
//
// The control exists only as a Windows ActiveX object: these devices need a
// library with the same operations beside the program.
//
// The control talks to its devices over USB or a network, so a call may take
// as long as the device wants: every call runs on the library's worker
// (LibadxWorker), the steps' accesses as its jobs, the pool's creating,
// opening, closing and freeing through Locked.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/LIBADX/LIBADX.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TVendorLibrary;

struct TLibadxEntries {
    libadx::Create_t Create = nullptr;
    libadx::Free_t Free = nullptr;
    libadx::Open_t Open = nullptr;
    libadx::Close_t Close = nullptr;
    libadx::AnalogIn_t AnalogIn = nullptr;
    libadx::AnalogOut_t AnalogOut = nullptr;
    libadx::DigitalIn_t DigitalIn = nullptr;
    libadx::DigitalOut_t DigitalOut = nullptr;
    libadx::DigitalInLine_t DigitalInLine = nullptr;
    libadx::DigitalOutLine_t DigitalOutLine = nullptr;
    libadx::DigitalDirection_t DigitalDirection = nullptr;
};

extern bool LibadxLoaded;
extern TLibadxEntries Libadx;
// Unloading it closes and frees every control the pool still holds.
TVendorLibrary& LibadxLibrary();
// The worker that makes the LIBADX calls; every device of the library shares
// it, as every interface of a device shares the control.
TLibraryWorker& LibadxWorker();

// One opened control per device name, shared by every interface that names
// that device, counted by its holders. User-interface thread only.
class TLibadxManager {
public:
    enum class TFailure : uint8_t { None, LibraryMissing, NotCreated, NotOpened };

    // The program's pool.
    static TLibadxManager& Instance();

    // The opened control of the device with this name (compared exactly),
    // its count raised; the first acquire of a name creates and opens it.
    // Null when the library is missing or the control cannot be created or
    // opened: then the pool keeps nothing of the name, so the next acquire
    // tries again. failure (when given) says why.
    void* Acquire(const std::string& name, TFailure* failure = nullptr);
    // Lowers the count of a name acquired before; the last release closes
    // and frees its control. A name the pool does not hold changes nothing.
    void Release(const std::string& name);
    // Closes and frees every control still held (at the program's end).
    void FreeAll();

    // The holders of a name, 0 when the pool does not hold it.
    int32_t RefCount(const std::string& name) const;
    size_t Count() const { return devices_.size(); }

private:
    struct TDevice {
        std::string Name;
        void* Control = nullptr;
        int32_t RefCount = 0;
    };
    std::vector<TDevice> devices_;
};

// The message of a failed acquire for the interface's box, empty for none.
std::string LibadxFailureText(TLibadxManager::TFailure failure, const std::string& deviceName);

// Acquires the control of a device for an interface's run (caption: the
// interface's name); says once for this start why there is none: the
// driver-missing box without the library, else the failure's message.
void* AcquireLibadxForRun(const std::string& poolName, const std::string& deviceName, const std::string& caption);

} // namespace vk
