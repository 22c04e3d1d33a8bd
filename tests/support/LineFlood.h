#pragma once
// A line that keeps sending: bytes that end no frame, all waiting at the port
// object before the step that is to take them, so that what one step takes
// is counted exactly.
#include "hardware/core/DRV_Com.h"
#include "support/PtyDevice.h"

#include <string>

namespace vk::test {

// Bytes a flood sends: more than ten steps' worth, less than a
// pseudo-terminal holds.
constexpr int kFloodBytes = 3000;

// Sends kFloodBytes of fill from the device and waits until all of them
// wait at the port.
inline bool Flood(PtyDevice& dev, TCustomComm& port, char fill)
{
    dev.Send(std::string(size_t(kFloodBytes), fill));
    return PumpUntil([&] { return port.InQueCount() >= kFloodBytes; }, 5000);
}

} // namespace vk::test
