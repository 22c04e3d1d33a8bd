// Simulated ETDL library: a station connects unless the switch "open" is 0.
// Every call is journalled (ControlSim.h). Values: "di" by module (the input
// byte), "ai" by channel (the analog value), "fail" switch: reads fail.
#include "ETDL.h"
#include "../ControlSim.h"

#include <cstring>

namespace {
TControlSim S;
bool Connected = false;
} // namespace

extern "C" {

uint16_t ETDL_Status()
{
    auto call = S.Call("ETDL_Status", nullptr, {});
    return Connected ? 1 : 0;
}

uint16_t ETDL_Connect(uint32_t address)
{
    auto call = S.Call("ETDL_Connect", nullptr, {N(address)});
    Connected = S.On("open");
    return Connected ? 0 : 1;
}

uint16_t ETDL_Disconnect()
{
    auto call = S.Call("ETDL_Disconnect", nullptr, {});
    Connected = false;
    return 0;
}

uint16_t ReadDigital(uint32_t address, uint32_t reserved, uint32_t module, uint8_t* data)
{
    auto call = S.Call("ReadDigital", nullptr, {N(address), N(reserved), N(module)});
    if (S.On("fail"))
        return 1;
    *data = uint8_t(S.Get("di", int32_t(module)));
    return 0;
}

uint16_t WriteDigital(uint32_t address, uint32_t reserved, uint32_t module, uint8_t data)
{
    auto call = S.Call("WriteDigital", nullptr, {N(address), N(reserved), N(module), N(data)});
    return 0;
}

uint16_t ReadAnalog(uint32_t address, uint32_t reserved, uint32_t type, uint32_t module, uint32_t channel,
                    uint8_t* result)
{
    auto call = S.Call("ReadAnalog", nullptr, {N(address), N(reserved), N(type), N(module), N(channel)});
    if (S.On("fail"))
        return 1;
    const float v = float(S.Get("ai", int32_t(channel)));
    std::memcpy(result, &v, 4);
    result[4] = result[5] = result[6] = 0;
    result[7] = 0x5A;
    return 0;
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)
