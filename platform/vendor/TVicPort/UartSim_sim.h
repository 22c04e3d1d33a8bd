#pragma once
// Control entries of the UARTs with a converter module behind their
// handshake lines that the simulated port libraries can place, for tests.
// Look them up with dlsym on the loaded library.
//
// Registers at base b: b + 0 receive buffer (reads 0), b + 3 line control
// (bit 6 holds the transmit line in break), b + 4 modem control (bit 0 DTR,
// bit 1 RTS), b + 6 modem status (bit 4 CTS, bit 5 DSR); the others are
// plain registers. kind is a portsim::ConverterKind (LineConverters.h).
#include <cstdint>

extern "C" {
// Places a UART at base with the module of kind behind it (PortSim_Reset
// removes them all).
void PortSim_AddUartConverter(uint16_t base, int kind);
// The conversion of a channel (S610: addresses 0..15).
void PortSim_UartConverterSetValue(uint16_t base, int channel, uint16_t raw);
// The 16 bits a control-byte module shifts out for a channel instead of its
// conversion (-1: the conversion again); LTC2400: its 32-bit word (channel 0).
void PortSim_UartConverterSetPattern(uint16_t base, int channel, int64_t pattern);
// S610: DSR; LTC2400: 0 keeps CTS set (converting).
void PortSim_UartConverterSetReady(uint16_t base, int ready);
// What the module took in (control bytes, addresses, frames) and every data
// bit, since it was placed or the log was cleared; -1 without a module.
int PortSim_UartConverterWordCount(uint16_t base);
int64_t PortSim_UartConverterWord(uint16_t base, int index);
int PortSim_UartConverterBitCount(uint16_t base);
int PortSim_UartConverterBit(uint16_t base, int index);
void PortSim_UartConverterClearLog(uint16_t base);
}
