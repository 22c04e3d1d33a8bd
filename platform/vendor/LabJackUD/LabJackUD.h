#pragma once
// The UD driver library of the LabJack UE9, U3 and U6 modules
// ("LabJackUD.dll", here "LabJackUD.so") as its drivers call it. A module is
// opened by device type (9 UE9, 3 U3, 6 U6), connection (1 USB, 2 Ethernet)
// and address text (local ID or IP address); its requests are queued with
// AddRequest, executed together by GoOne and collected with GetResult.
// Every entry returns 0 on success, else an error number.
#include <cstdint>

namespace vk::labjackud {

using OpenLabJack_t = int32_t (*)(int32_t deviceType, int32_t connectionType, const char* address, int32_t firstFound,
                                  int32_t* handle);
using eGet_t = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double* value, int32_t x1);
using ePut_t = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1);
using AddRequest_t = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1,
                                 double userData);
using GoOne_t = int32_t (*)(int32_t handle);
using GetResult_t = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double* value);

// Device types and connections.
constexpr int32_t kUE9 = 9, kU3 = 3, kU6 = 6;
constexpr int32_t kUsb = 1, kEthernet = 2;

// IO types the drivers use.
enum : int32_t {
    kGetAin = 10,
    kGetAinDiff = 15,
    kPutDac = 20,
    kGetDigitalBit = 30,
    kPutDigitalBit = 40,
    kGetCounter = 50,
    kGetTimer = 60,
    kBuzzer = 300,
    kPutConfig = 1000,
    kPutAinRange = 2000,
    kPutDacEnable = 2002,
    kPutTimerMode = 2004,
    kPutTimerValue = 2006,
    kPutCounter = 2008,
    kPutCounterReset = 2012,
    kPutAnalogEnableBit = 2013,
    kPinConfigurationReset = 2017,
};
// Channels of kPutConfig.
enum : int32_t { kNumberTimersEnabled = 1000, kTimerClockBase = 1001, kTimerClockDivisor = 1002, kTimerCounterPinOffset = 1003 };

// Error numbers the simulation gives.
constexpr int32_t kNoError = 0;
constexpr int32_t kNoDevice = 1001;
constexpr int32_t kInvalidHandle = 1002;
constexpr int32_t kNoResult = 1003;

} // namespace vk::labjackud
