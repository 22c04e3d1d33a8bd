#pragma once
// A line that keeps sending: bytes that end no frame, all waiting at the port
// object before the step that is to take them, so that what one step takes
// is counted exactly.
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialReads.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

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

// Floods the line, then steps until the flood is gone: each step takes
// exactly its bound of bytes, and no more.
template <class Step>
void StepThroughFlood(PtyDevice& dev, TCustomComm& port, char fill, Step&& step)
{
    ASSERT_TRUE(Flood(dev, port, fill));
    step();
    EXPECT_EQ(kFloodBytes - port.InQueCount(), kLineBytesPerStep) << "one step takes its bound";
    for (int i = 0; i < kFloodBytes / kLineBytesPerStep; ++i)
        step();
    EXPECT_EQ(port.InQueCount(), 0);
}

} // namespace vk::test
