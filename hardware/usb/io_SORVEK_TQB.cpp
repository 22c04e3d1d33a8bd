#include "hardware/usb/io_SORVEK_TQB.h"

#include "hardware/usb/DLL_CH341A.h"

namespace vk {

namespace {
constexpr uint32_t kData = 0x20, kClock = 0x08, kLatch = 0x01;
// Milliseconds the register needs between edges.
constexpr double kEdgePause = 5;
} // namespace

TSORVEK_TQB_Port::TSORVEK_TQB_Port()
{
    Name = "REL";
    for (int n = 1; n <= 8; ++n)
        AddPin("REL" + std::to_string(n), "REL" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

TSORVEK_TQB::TSORVEK_TQB()
{
    Name = "USB TQB";
    Ports.push_back(std::make_unique<TSORVEK_TQB_Port>());
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_TQB::SimStart()
{
    if (!OpenBoard())
        return;
    // The relays may have been switched since the last run: send at once.
    SendPending = true;
    TIOInterface::SimStart();
}

void TSORVEK_TQB::Out(uint32_t data)
{
    if (CH341.SetOutput)
        CH341.SetOutput(Index(), 0x3F, 0x3F, data);
}

bool TSORVEK_TQB::Pause()
{
    Relays().Wait(kEdgePause);
    return Relays().Running;
}

bool TSORVEK_TQB::WriteRelays(uint8_t b)
{
    Out(0x00);
    Out(0x00);
    for (int bit = 7; bit >= 0; --bit) {
        const uint32_t d = (b >> bit) & 1 ? kData : 0;
        Out(d);
        Out(d | kClock);
        if (!Pause())
            return false;
        Out(d);
    }
    Out(0x00);
    Out(kLatch);
    if (!Pause())
        return false;
    Out(0x00);
    return true;
}

void TSORVEK_TQB::MachEsJetzt()
{
    if (!Active() || AnyWaiting())
        return;
    const uint8_t b = uint8_t(Relays().GetBits16() & 0xFF);
    if (b == LastByte && !SendPending)
        return;
    // A write cut short by the stop is sent again at the next start.
    if (WriteRelays(b)) {
        LastByte = b;
        SendPending = false;
    }
}

} // namespace vk
