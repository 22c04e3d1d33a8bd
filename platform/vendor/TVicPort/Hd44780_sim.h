#pragma once
// Control entries of the HD44780-type character LCD that the simulated port
// libraries can place behind a parallel port, for tests and benchmarks. Look
// them up with dlsym on the loaded library.
//
// Wiring (base b): the data lines D0..D7 on the data latch b; on the control
// latch b + 2 bit 0 drives E, bit 1 R/W and bit 3 the backlight switch, each
// inverted by the port (a cleared bit is the high level, the backlight on),
// and bit 2 drives RS as it is. The controller takes the data lines on each
// falling edge of E while R/W is low: with RS low as a command, with RS high
// as a character for the display memory at its address counter.
//
// The model keeps the display memory of two-line mode (0x00..0x27 and
// 0x40..0x67; the counter runs from 0x27 to 0x40 and from 0x67 to 0x00),
// clear, home, entry mode (increment or decrement), display on/off, function
// set and set-address commands, and a log of every command byte.
#include <cstdint>

extern "C" {
// Places a display behind the parallel port at base (the port itself is
// PortSim_AddParallelPort). PortSim_Reset removes every display.
void PortSim_AddLcd(uint16_t base);
// The display-memory byte at address 0..0x7F (-1: no display there).
int PortSim_LcdMemory(uint16_t base, uint8_t address);
// count characters from address on, as the display shows them in a row;
// returns the number written to out (0: no display there).
int PortSim_LcdRow(uint16_t base, uint8_t address, int count, char* out);
// Command bytes the display took since it was placed or last cleared.
int PortSim_LcdCommandCount(uint16_t base);
int PortSim_LcdCommand(uint16_t base, int index);
// Characters the display took since then.
int PortSim_LcdDataCount(uint16_t base);
void PortSim_LcdClearLog(uint16_t base);
// 1 when the display is switched on (display-control bit D), the backlight
// on, the last function set chose the 8-bit bus; -1 without a display.
int PortSim_LcdDisplayOn(uint16_t base);
int PortSim_LcdBacklight(uint16_t base);
int PortSim_LcdEightBit(uint16_t base);
}
