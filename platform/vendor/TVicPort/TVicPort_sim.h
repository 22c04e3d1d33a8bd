#pragma once
// Control entries of the simulated port libraries, for tests and benchmarks:
// place devices, drive their input lines, read what the drivers wrote and the
// trace of every access. Look them up with dlsym on the loaded library.
//
// Devices:
//   parallel port at b: b data latch; b + 1 status, read-only, from the input
//     lines; b + 2 control latch.
//   8255 at b: b port A, b + 1 port B, b + 2 port C, b + 3 control. A mode word
//     (bit 7 set) sets the directions (bit 4 A, bit 3 C upper, bit 1 B, bit 0
//     C lower input) and clears the output latches; a word with bit 7 clear
//     sets (bit 0 = 1) or clears port C bit ((word >> 1) & 7). An input port
//     reads its input lines, an output port its latch.
//   input register at p (a converter's result or status): reads give its
//     input lines, writes go to a latch of their own (a command register at
//     the same address), which GetRegister shows.
//   serial converter at b: b + 1 takes control lines (bit 0 read-out, bit 1
//     shift clock); during a read-out b gives one result bit per rising clock
//     edge from the second edge on, most significant first, as 0xFF for a 1
//     and 0xFE for a 0; otherwise b reads its input lines (bit 0 busy).
//   every other port: a plain register that reads what was written last.
#include <cstdint>

extern "C" {
// Everything back to power-on: registers 0, no devices, empty trace, closed.
void PortSim_Reset();
void PortSim_AddParallelPort(uint16_t base);
void PortSim_Add8255(uint16_t base);
void PortSim_AddInputRegister(uint16_t port);
void PortSim_AddSerialConverter(uint16_t base, uint16_t result);
// A shift register behind the parallel port at base: a rising control bit 1
// loads pattern, a rising control bit 0 shifts it left; status bit 6 is low
// while the register's top bit is set (an input that is on).
void PortSim_SetParallelShiftInput(uint16_t base, uint8_t pattern);
// A converter register at port that answers each code written to it with a
// byte of its own (0 for codes not set); the first call places it.
void PortSim_SetCodeAnswer(uint16_t port, uint8_t code, uint8_t answer);
// The input lines a device shows at this port (parallel status, 8255 inputs).
void PortSim_SetInput(uint16_t port, uint8_t value);
// What the device holds at this port (an output latch, or a plain register).
uint8_t PortSim_GetRegister(uint16_t port);
void PortSim_SetRegister(uint16_t port, uint8_t value);
// Each access as op 'R' or 'W', width 8, 16 or 32, port and value.
int PortSim_TraceCount();
int PortSim_TraceEntry(int index, char* op, int* width, uint16_t* port, uint32_t* value);
void PortSim_ClearTrace();
// Times the library's open entry ran, and whether it is open now.
int PortSim_OpenCount();
int PortSim_IsOpen();

// K8000 I/O cards (bit c of cards: card c attached) on the I2C bus of a
// parallel port at base: data bit 0 drives SDA, bit 1 SCL, status bit 5 reads
// SDA. Chips: I/O expanders 0x38 + chip (chip = card * 2 + 0 or 1), 6-bit
// DACs 0x20 + card, A/D converter with D/A output 0x48 + card (7-bit
// addresses).
void PortSim_AddK8000(uint16_t base, int cards);
// Input lines of an I/O chip: a 0 bit pulls its line low (all 1 at reset).
void PortSim_K8000SetIOInputs(uint16_t base, int chip, uint8_t lines);
void PortSim_K8000SetAD(uint16_t base, int card, int input, uint8_t value);
// What the chips hold (-1 for no such chip).
int PortSim_K8000GetIO(uint16_t base, int chip);
int PortSim_K8000GetDAC(uint16_t base, int card, int output);
int PortSim_K8000GetDA(uint16_t base, int card);
// Write transfers (an acknowledged address) to a 7-bit address since the last clear.
int PortSim_K8000Writes(uint16_t base, int address);
void PortSim_K8000ClearWrites(uint16_t base);
}
