#pragma once
// Reading a serial line inside a simulation step. A line that keeps sending
// (a USB virtual COM port, a pseudo-terminal, a babbling device) never runs
// dry, so a step that read for as long as bytes were waiting would last as
// long as the line sends. A step takes at most a bound of bytes; the rest
// waits for the next step.
#include "hardware/serial/DRV_Com.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vk {

// The most bytes a driver's step takes off its line. Far more than any
// module's answer, and more than even 115200 baud delivers between two steps.
constexpr int kLineBytesPerStep = 256;

// Reads what the port holds, at most max bytes, Chunk bytes a read, and
// hands each byte to take, which returns true at the end of what is awaited
// (a frame's end byte): reading stops there, and the bytes after it in the
// same chunk are dropped (a Chunk of 1 leaves them on the line). The number
// of bytes read.
template <size_t Chunk = 64, class Take> int TakeLineBytes(TCustomComm& port, int max, Take&& take)
{
    uint8_t chunk[Chunk];
    int read = 0;
    while (read < max && port.InQueCount() > 0) {
        const int got = port.Read(chunk, std::min(int(Chunk), max - read));
        if (got <= 0)
            break;
        read += got;
        for (int i = 0; i < got; ++i)
            if (take(chunk[i]))
                return read;
    }
    return read;
}

} // namespace vk
