/*
 * Binds the six LabJack UD entries, remembers the modules opened under the current load so each is
 * opened once, and checks addresses. Opened is a program-wide list of type, address and handle.
 * LabJackOpen searches it before calling OpenLabJack and appends only successful opens. The list
 * is cleared on every fresh load and by the binding's OnUnload hook, which also stops the worker
 * first.
 */
#include "hardware/usb/DLL_LabJackUD.h"

#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorLibrary.h"

#include <vector>

namespace vk {

bool LabJackUDLoaded = false;
TLabJackUDEntries LabJackUD;

namespace {
// One opened module. A lookup matches on the type and the exact address string, so "1" and "01"
// count as different modules.
struct TOpened {
    int32_t type;
    std::string address;
    int32_t handle;
};
std::vector<TOpened>& Opened()
{
    static std::vector<TOpened> opened;
    return opened;
}
} // namespace

TVendorLibrary& LabJackUDLibrary()
{
    using E = TLabJackUDEntries;
    static TVendorBinding<E> lib("LabJackUD.dll", LabJackUD, LabJackUDLoaded,
                                 {
                                     {"OpenLabJack", &E::OpenLabJack},
                                     {"eGet", &E::eGet},
                                     {"ePut", &E::ePut},
                                     {"AddRequest", &E::AddRequest},
                                     {"GoOne", &E::GoOne},
                                     {"GetResult", &E::GetResult},
                                 });
    // The calls under way end before the library goes; the handles belong
    // to the library that gave them.
    static const bool hooked = (lib.OnUnload =
                                    [] {
                                        // The hook is assigned inside a static's initializer, so
                                        // it is installed once, on the first call of
                                        // LabJackUDLibrary. It stops the worker, then forgets the
                                        // handles.
                                        LabJackUDWorker().StopAll();
                                        Opened().clear();
                                    },
                                true);
    (void)hooked;
    return lib;
}

TLibraryWorker& LabJackUDWorker()
{
    static TLibraryWorker worker;
    return worker;
}

bool LoadLabJackUDDLL()
{
    if (LabJackUDLoaded)
        return true;
    // Cleared before loading, so a fresh load starts without handles from any earlier one.
    Opened().clear();
    return LabJackUDLibrary().Load();
}

int32_t LabJackConnection(const std::string& address)
{
    return address.find('.') != std::string::npos ? labjackud::kEthernet : labjackud::kUsb;
}

bool LabJackAddressValid(const std::string& address)
{
    // A dotted IPv4 address has at most 15 characters (four parts of three digits plus three
    // dots). A string of digits only, of up to 15 characters, passes as a local ID.
    if (address.empty() || address.size() > 15)
        return false;
    if (address.find_first_not_of("0123456789") == std::string::npos)
        return true;
    int parts = 0;
    size_t at = 0;
    while (at <= address.size()) {
        size_t dot = address.find('.', at);
        if (dot == std::string::npos)
            dot = address.size();
        const std::string part = address.substr(at, dot - at);
        // The length and digit tests run before stoi, so stoi only ever sees one to three digits
        // and cannot throw or overflow.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

int32_t LabJackOpen(int32_t deviceType, const std::string& address, int32_t& handle)
{
    // Returns -1 without the library; every other result is OpenLabJack's or 0 for a module opened
    // before.
    if (!LabJackUDLoaded)
        return -1;
    // A hit returns 0 and the stored handle without calling the library.
    for (const TOpened& o : Opened())
        if (o.type == deviceType && o.address == address) {
            handle = o.handle;
            return 0;
        }
    int32_t h = 0;
    const int32_t r = LabJackUD.OpenLabJack(deviceType, LabJackConnection(address), address.c_str(), 0, &h);
    // handle receives h even when the open fails, so the caller sees 0 or whatever the library
    // left there.
    handle = h;
    // Only successful opens are remembered, so a failed address is tried again on the next call.
    if (r == 0)
        Opened().push_back({deviceType, address, h});
    return r;
}

} // namespace vk
