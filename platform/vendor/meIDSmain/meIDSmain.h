#pragma once
// The Meilhaus ME-iDS driver library ("meIDSmain.dll", here "meIDSmain.so")
// as its drivers call it: devices numbered from 0, each with subdevices of
// one type (analog output or input, digital I/O, output or input, counter,
// interrupt) and a number of channels; every channel is configured with a
// single-value configuration call and exchanged with single I/O entries.
// Every entry returns a result code of the library's own, which the driver
// does not look at (the simulation: 0, or what Sim_SetSuccessResult sets, on
// success; 1 when not).
#include <cstdint>

namespace vk::meids {

// One channel of a single I/O call.
struct TSingleEntry {
    int32_t Device;
    int32_t Subdevice;
    int32_t Channel;
    int32_t Direction;
    int32_t Value;
    int32_t TimeOut;
    int32_t Flags;
    int32_t Error;
};
static_assert(sizeof(TSingleEntry) == 32);

using Open_t = int32_t (*)(int32_t flags);
using QueryNumberDevices_t = int32_t (*)(int32_t* count);
using QueryNameDevice_t = int32_t (*)(int32_t device, char* name, int32_t size, int32_t flags);
using QueryNumberSubdevices_t = int32_t (*)(int32_t device, int32_t* count);
using QueryNumberChannels_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t* count);
using QuerySubdeviceType_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t* type, int32_t* subtype);
using QuerySubdeviceCaps_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t* caps);
using QueryNumberRanges_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t unit, int32_t* count);
using QueryRangeInfo_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t range, int32_t* unit, double* min,
                                     double* max, int32_t* maxData);
using QueryInfoDevice_t = int32_t (*)(int32_t device, int32_t* vendor, int32_t* deviceId, int32_t* serial,
                                      int32_t* busType, int32_t* busNo, int32_t* deviceNo, int32_t* functionNo,
                                      int32_t* plugged);
using IOSingleConfig_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t channel, int32_t config,
                                     int32_t reference, int32_t trigChannel, int32_t trigType, int32_t trigEdge,
                                     int32_t flags);
using IOSingle_t = int32_t (*)(TSingleEntry* entries, int32_t count, int32_t flags);
using IOResetSubdevice_t = int32_t (*)(int32_t device, int32_t subdevice, int32_t flags);
using PhysicalToDigital_t = int32_t (*)(double min, double max, int32_t maxData, double physical, int32_t* digital);
using DigitalToPhysical_t = int32_t (*)(double min, double max, int32_t maxData, int32_t digital, int32_t modInfo,
                                        double modValue, double* physical);
// Entries looked up but never called.
using Unused_t = void (*)();

constexpr int32_t kTypeAO = 0x180001, kTypeAI = 0x180002, kTypeDIO = 0x180003, kTypeDO = 0x180004,
                  kTypeDI = 0x180005, kTypeCounter = 0x180006, kTypeIrq = 0x180007;
constexpr int32_t kSubtypeCounter8254 = 0x190003;
constexpr int32_t kBusPCI = 0x1A0001, kBusUSB = 0x1A0002;
constexpr int32_t kRefAIGround = 0x50001, kRefAIDifferential = 0x50002, kRefAOGround = 0x60001;
constexpr int32_t kClockPrevious = 0x40001, kClock1MHz = 0x40002, kClock10MHz = 0x40003, kClockExternal = 0x40004;
constexpr int32_t kTrigChannelDefault = 0x70001, kTrigSoftware = 0x80001;
constexpr int32_t kDigitalInput = 0xD0001, kDigitalOutput = 0xD0002, kDigitalHighZ = 0xD0003,
                  kDigitalSink = 0xD0004, kDigitalSource = 0xD0005;
constexpr int32_t kCounterMode0 = 0xE0001;
constexpr int32_t kDirInput = 0xF0001, kDirOutput = 0xF0002;
constexpr int32_t kUnitVolt = 0x170001, kUnitAmpere = 0x170002, kUnitAny = 0x170003;
// Capability flags of digital subdevices: granularity 1, 8, 16, 32 bits; sink/source.
constexpr int32_t kCapsBit = 1, kCapsByte = 2, kCapsWord = 4, kCapsDWord = 8, kCapsSinkSource = 0x10;

} // namespace vk::meids
