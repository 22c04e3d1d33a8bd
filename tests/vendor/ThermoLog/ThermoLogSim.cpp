// Simulated logger library: one logger at unit 0 whose channels and outputs
// only change through the entries and the control entries.
#include "ThermoLog.h"
#include "ThermoLog_sim.h"

#include <type_traits>

#define THERMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kHandle = 7;

struct TLogger {
    int32_t milli[4] = {0, 0, 0, 0};
    int32_t outputs = -1;
    int32_t averaging = 1;
    int32_t outputCalls = 0;
    bool open = false;
};
TLogger logger;

bool valid(int32_t h) { return h == kHandle && logger.open; }

} // namespace

THERMO_EXPORT int32_t OpenDevice(uint32_t unit)
{
    if (unit != 0)
        return -1;
    logger.open = true;
    return kHandle;
}

THERMO_EXPORT void CloseDevice(int32_t handle)
{
    if (handle == kHandle)
        logger.open = false;
}

THERMO_EXPORT int32_t ReadTemperatures(int32_t handle, int32_t* milliCelsius, int32_t count)
{
    if (!valid(handle) || !milliCelsius || count < 0)
        return -1;
    const int32_t n = count < 4 ? count : 4;
    for (int32_t i = 0; i < n; ++i)
        milliCelsius[i] = logger.milli[i];
    return n;
}

THERMO_EXPORT int32_t SetOutputs(int32_t handle, uint32_t bits)
{
    if (!valid(handle))
        return -1;
    logger.outputs = int32_t(bits & 3u);
    ++logger.outputCalls;
    return 0;
}

THERMO_EXPORT int32_t SetAveraging(int32_t handle, int32_t samples)
{
    if (!valid(handle) || samples < 1 || samples > 16)
        return -1;
    logger.averaging = samples;
    return 0;
}

// Exported under the names the driver binds, with the types it binds them to.
#define THERMO_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&::name), vk::thermolog::name##_t>, #name)
THERMO_SAME_TYPE(OpenDevice);
THERMO_SAME_TYPE(CloseDevice);
THERMO_SAME_TYPE(ReadTemperatures);
THERMO_SAME_TYPE(SetOutputs);
THERMO_SAME_TYPE(SetAveraging);

THERMO_EXPORT void SimThermo_Reset(void) { logger = TLogger{}; }
THERMO_EXPORT void SimThermo_SetTemperature(int32_t channel, int32_t milliCelsius)
{
    if (channel >= 0 && channel < 4)
        logger.milli[channel] = milliCelsius;
}
THERMO_EXPORT int32_t SimThermo_Outputs(void) { return logger.outputs; }
THERMO_EXPORT int32_t SimThermo_Averaging(void) { return logger.averaging; }
THERMO_EXPORT int32_t SimThermo_IsOpen(void) { return logger.open ? 1 : 0; }
THERMO_EXPORT int32_t SimThermo_OutputCalls(void) { return logger.outputCalls; }
