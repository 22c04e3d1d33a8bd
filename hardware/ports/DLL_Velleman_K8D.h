#pragma once
// The K8000 card routines: what the card maker's library does on other
// systems, done here by the program itself over the port-I/O routines
// (PortIO.h), as an I2C master on a printer port. Up to four cards (0..3)
// share one bus.
//
// Wiring on the printer port (base address b): data latch b bit 0 drives SDA
// and bit 1 drives SCL (1 releases the line, the card's open-collector stage
// pulls it up), status b + 1 bit 5 reads SDA back. Chips, by 7-bit address:
//   0x38 + chip   8 I/O lines (chip = card * 2 for lines 1..8, + 1 for 9..16);
//   0x20 + card   eight 6-bit DACs: a pointer byte 0..7, then data bytes;
//   0x48 + card   four 8-bit A/D inputs and one 8-bit D/A output: a control
//                 byte (input in bits 0..1, bit 6 = D/A on), then the D/A byte;
//                 a read gives the selected input.
//
// A chip that does not acknowledge leaves its write undone and reads as 0.
// Use from the user-interface thread only.
#include <cstdint>
#include <string>

namespace vk::k8d {

// Prepares a run; the bus of the selected port is checked at its first use.
void Start_K8000();
void Stop_K8000();
// 1: the port at $378, 2: $278, 0: $3BC; other codes select nothing.
void SelectI2CprinterPort(int32_t code);
void SetI2CprinterPortAddress(int32_t address);
// Every I/O line an output, low.
void ConfigAllIOasOutput();
// Channel 1..16 (card * 4 + input number), 0..255.
int32_t ReadADchannel(int32_t channel);
// Channel 1..32 (card * 8 + output number), data 0..63.
void OutputDACchannel(int32_t channel, int32_t data);
// Channel 1..4 (card + 1), data 0..255.
void OutputDAchannel(int32_t channel, int32_t data);
void IOoutput(int32_t chip, int32_t data);
int32_t ReadIOchip(int32_t chip);

// The printer port's base address in use.
uint16_t PortAddress();
// Whether the bus answered at the last Start_K8000 (SDA released reads high).
bool BusReady();
// Chips that did not acknowledge since the last Start_K8000.
int NackCount();

} // namespace vk::k8d
