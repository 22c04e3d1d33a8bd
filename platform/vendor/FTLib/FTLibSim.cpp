// Simulated ROBO Interface library: up to four interfaces with a transfer
// area each; the exchange with the interface is the test writing into the
// area. Every library call is journalled (ControlSim.h); a handle shows as
// its index + 1.
#include "FTLib.h"
#include "FTLib_sim.h"
#include "../ControlSim.h"

#include <atomic>
#include <thread>

namespace {

// Journal and control store of the simulated library: it records each call and holds the switches
// and values that tests set.
TControlSim S;
// One transfer area per possible interface, indexed like the handles minus one; the 8-byte
// alignment keeps every even offset fit for whole 16-bit stores.
alignas(8) uint8_t Areas[4][vk::ftlib::kTransferAreaSize];
const char* const Names[4] = {"ROBO Interface 1", "ROBO Interface 2", "ROBO Interface 3", "ROBO Interface 4"};

std::thread Writer;
std::atomic<bool> WriterStop{false};

// The number of plugged interfaces is the test's "devices" value when one is set, else 1.
int32_t Devices() { return S.values.count({"devices", 0}) ? int32_t(S.Get("devices", 0)) : 1; }

int32_t IndexOf(vk::ftlib::Handle h)
{
    // Handles are index + 1, so a null handle maps to -1; for example handle 2 is index 1,
    // accepted only while Devices() is at least 2 and never above index 3.
    const auto i = int32_t(reinterpret_cast<intptr_t>(h)) - 1;
    return i >= 0 && i < Devices() && i < 4 ? i : -1;
}

std::string H(vk::ftlib::Handle h) { return N(reinterpret_cast<intptr_t>(h)); }

} // namespace

extern "C" {

uint32_t InitFtLib()
{
    S.Log("InitFtLib", nullptr, {});
    return 0;
}

uint32_t CloseFtLib()
{
    S.Log("CloseFtLib", nullptr, {});
    return 0;
}

uint32_t InitFtUsbDeviceList()
{
    S.Log("InitFtUsbDeviceList", nullptr, {});
    return 0;
}

#ifdef FTLIB_OLD_NAMES
uint32_t GetNumFtUsbDevice()
{
    S.Log("GetNumFtUsbDevice", nullptr, {});
    return uint32_t(Devices());
}
#else
uint32_t GetAnzFtUsbDevice()
{
    S.Log("GetAnzFtUsbDevice", nullptr, {});
    return uint32_t(Devices());
}
#endif

vk::ftlib::Handle GetFtUsbDeviceHandle(uint8_t index)
{
    S.Log("GetFtUsbDeviceHandle", nullptr, {N(index)});
    // Index 0 yields handle 1, so a present interface never gets a null handle.
    return index < Devices() && index < 4 ? reinterpret_cast<vk::ftlib::Handle>(intptr_t(index) + 1) : nullptr;
}

uint32_t OpenFtUsbDevice(vk::ftlib::Handle h)
{
    S.Log("OpenFtUsbDevice", nullptr, {H(h)});
    // Opening succeeds only for a handle that maps to a plugged interface and only while the
    // switch "open" is on.
    return IndexOf(h) >= 0 && S.On("open") ? 0 : 1;
}

uint32_t CloseFtDevice(vk::ftlib::Handle h)
{
    S.Log("CloseFtDevice", nullptr, {H(h)});
    return 0;
}

uint32_t StartFtTransferArea(vk::ftlib::Handle h, void*)
{
    S.Log("StartFtTransferArea", nullptr, {H(h)});
    return 0;
}

uint32_t StopFtTransferArea(vk::ftlib::Handle h)
{
    S.Log("StopFtTransferArea", nullptr, {H(h)});
    return 0;
}

uint8_t* GetFtTransferAreaAddress(vk::ftlib::Handle h)
{
    S.Log("GetFtTransferAreaAddress", nullptr, {H(h)});
    const int32_t i = IndexOf(h);
    return i >= 0 ? Areas[i] : nullptr;
}

#ifdef FTLIB_OLD_NAMES
uint32_t SetFtDistanceSensorMode(vk::ftlib::Handle h, uint32_t mode, uint32_t t1, uint32_t t2, uint32_t l1,
                                 uint32_t l2, uint32_t r1, uint32_t r2)
{
    S.Log("SetFtDistanceSensorMode", nullptr, {H(h), N(mode), N(t1), N(t2), N(l1), N(l2), N(r1), N(r2)});
    return 0;
}
#else
uint32_t SetDistanceSensorMode(vk::ftlib::Handle h, uint32_t mode, uint32_t t1, uint32_t t2, uint32_t l1,
                               uint32_t l2, uint32_t r1, uint32_t r2)
{
    S.Log("SetDistanceSensorMode", nullptr, {H(h), N(mode), N(t1), N(t2), N(l1), N(l2), N(r1), N(r2)});
    return 0;
}
#endif

const char* GetFtShortNameStrg(vk::ftlib::Handle h)
{
    const int32_t i = IndexOf(h);
    return i >= 0 ? "ROBO" : "";
}

const char* GetFtLongNameStrg(vk::ftlib::Handle h)
{
    S.Log("GetFtLongNameStrg", nullptr, {H(h)});
    const int32_t i = IndexOf(h);
    return i >= 0 ? Names[i] : "";
}

uint8_t* FtSim_Area(int32_t index) { return index >= 0 && index < 4 ? Areas[index] : nullptr; }

void FtSim_StopWriter(void)
{
    // The flag is raised before the join so the loop can see it and exit; it is cleared afterwards
    // so the next writer does not stop at once.
    WriterStop = true;
    if (Writer.joinable())
        Writer.join();
    WriterStop = false;
}

void FtSim_StartWriter(int32_t offset, uint16_t a, uint16_t b)
{
    // Any running writer is joined first, because assigning to a still joinable std::thread would
    // terminate the program.
    FtSim_StopWriter();
    // The offset is rounded down to even, e.g. 67 becomes 66, so the word stays aligned.
    auto* word = reinterpret_cast<uint16_t*>(Areas[0] + (offset & ~1));
    Writer = std::thread([word, a, b] {
        while (!WriterStop.load(std::memory_order_relaxed)) {
            // Each store writes the whole word, so a reader of the area sees a or b and never a
            // byte of each.
            __atomic_store_n(word, a, __ATOMIC_RELAXED);
            __atomic_store_n(word, b, __ATOMIC_RELAXED);
        }
    });
}

} // extern "C"

// Exports the journal and control entries of ControlSim.h for this library's S.
VK_CONTROL_SIM_ENTRIES(S)
