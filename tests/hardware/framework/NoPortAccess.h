#pragma once
// A port-access driver that cannot be opened, as on a machine without port
// permission: port I/O then goes to the port library (a simulated one in the
// tests), never to this machine's ports.
#include "hardware/framework/NT40.h"

namespace vk::test {

class TNoPortAccess final : public TPortDriverDevice {
public:
    bool Open() override { return false; }
    void Close() override {}
    // Never asked: the driver makes no request of a device it could not open.
    int Control(uint32_t, const int32_t[3], int32_t out[3]) override
    {
        out[0] = out[1] = out[2] = 0;
        return TNT40::kDeviceNotOpen;
    }
    bool Granted(uint16_t) const override { return false; }
    uint8_t In8(uint16_t) override { return 0xFF; }
    uint16_t In16(uint16_t) override { return 0xFFFF; }
    void Out8(uint16_t, uint8_t) override {}
    void Out16(uint16_t, uint16_t) override {}
};

} // namespace vk::test
