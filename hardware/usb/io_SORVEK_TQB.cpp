#include "hardware/usb/io_SORVEK_TQB.h"

#include "hardware/usb/DLL_CH341A.h"

namespace vk {

namespace {
constexpr uint32_t kData = 0x20, kClock = 0x08, kLatch = 0x01;
// Milliseconds the register needs between edges.
constexpr int kEdgePause = 5;

// Shifts one relay byte out and latches it, on the chip's worker.
struct TRelayWrite final : TLibraryJob {
    uint32_t Index = 0;
    uint8_t Byte = 0;
    // Whether the last write went out whole (not cut short by the stop).
    bool Done = false;

    void Out(uint32_t data) const
    {
        if (CH341.SetOutput)
            CH341.SetOutput(Index, 0x3F, 0x3F, data);
    }
    int Exchange(TLibraryWorker& worker) override
    {
        Done = false;
        Out(0x00);
        Out(0x00);
        for (int bit = 7; bit >= 0; --bit) {
            const uint32_t d = (Byte >> bit) & 1 ? kData : 0;
            Out(d);
            Out(d | kClock);
            if (!worker.Pause(kEdgePause))
                return 0;
            Out(d);
        }
        Out(0x00);
        Out(kLatch);
        if (!worker.Pause(kEdgePause))
            return 0;
        Out(0x00);
        Done = true;
        return 0;
    }
};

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
    Job = std::make_unique<TRelayWrite>();
    Ports.push_back(std::make_unique<TSORVEK_TQB_Port>());
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_TQB::SimStart()
{
    writing_ = false;
    if (!OpenBoard())
        return;
    // The relays may have been switched since the last run: send at once.
    SendPending = true;
    TIOInterface::SimStart();
}

void TSORVEK_TQB::MachEsJetzt()
{
    auto& job = static_cast<TRelayWrite&>(*Job);
    if (!Active() || job.Busy())
        return;
    // A write cut short by the stop is sent again at the next start.
    if (writing_ && job.Done) {
        LastByte = job.Byte;
        SendPending = false;
    }
    writing_ = false;
    const uint8_t b = uint8_t(Relays().GetBits16() & 0xFF);
    if (b == LastByte && !SendPending)
        return;
    job.Index = Index();
    job.Byte = b;
    writing_ = PostJob();
}

} // namespace vk
