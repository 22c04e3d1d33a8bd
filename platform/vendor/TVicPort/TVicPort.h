#pragma once
// Entry points of the port libraries as the port-I/O drivers call them; the
// port is a 16-bit value. Stands in for the two third-party port libraries
// (the first with eight plain entries, the second reaching the ports through
// a handle of its own device); long reads and writes exist but are unused.
#include <cstdint>

extern "C" {
// First library.
void OpenTVicPort();
void CloseTVicPort();
uint8_t ReadPort(uint16_t port);
uint16_t ReadPortW(uint16_t port);
uint32_t ReadPortL(uint16_t port);
void WritePort(uint16_t port, uint8_t value);
void WritePortW(uint16_t port, uint16_t value);
void WritePortL(uint16_t port, uint32_t value);

// Second library.
intptr_t OpenTVicHW32(intptr_t handle, const char* driverName, const char* deviceName);
void CloseTVicHW32(intptr_t handle);
uint8_t GetPortByte(intptr_t handle, uint16_t port);
void SetPortByte(intptr_t handle, uint16_t port, uint8_t value);
uint16_t GetPortWord(intptr_t handle, uint16_t port);
void SetPortWord(intptr_t handle, uint16_t port, uint16_t value);
uint32_t GetPortLong(intptr_t handle, uint16_t port);
void SetPortLong(intptr_t handle, uint16_t port, uint32_t value);
}
