#pragma once
// Inside the simulated port libraries: the character LCDs behind parallel
// ports see every byte written to the port space.
#include <cstdint>

namespace portsim {
// A byte was written to port (its latch now holds value).
void LcdPortWritten(uint16_t port, uint8_t value, const uint8_t* latches);
void LcdReset();
} // namespace portsim
