#pragma once
// The SORVEK USB DAC: two 12-bit outputs (0..4.095 V, 1 mV a step) of an SPI
// converter behind a CH341 bridge, driven bit by bit on lines D0 (select),
// D2 (clock) and D4 (data) as one 100-byte stream whenever a value changes;
// every run sends both values at its first step. A change that comes while
// the chip's worker still sends the last stream goes out once it is done.
#include "hardware/usb/CH341Board.h"

#include <array>
#include <cstdint>

namespace vk {

class TSORVEK_DAC_Port : public TIOPort {
public:
    TSORVEK_DAC_Port();
    std::string ClassName() const override { return "TSORVEK_DAC_Port"; }
    // The raw values sent last; -1: none.
    int32_t LastRaw[2] = {-1, -1};
};

class TSORVEK_DAC : public TCH341Board {
public:
    TSORVEK_DAC();
    static constexpr const char* kClassName = "TSORVEK_DAC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DAC-"; }
    std::string BiboName() override { return "SORVEK\rUSB DAC"; }
    std::string Beschriftung() override { return "DAC"; }
    std::string CheckText() const override { return "USB DAC"; }
    void SimStart() override;
    void MachEsJetzt() override;

    static constexpr size_t kStreamSize = 100;
    // The line states that send both words: per word a select byte, two bytes
    // a bit (data, then data with the clock), a release byte.
    static void BuildStream(int32_t rawA, int32_t rawB, std::array<uint8_t, kStreamSize>& out);
    TSORVEK_DAC_Port& Outputs() const { return static_cast<TSORVEK_DAC_Port&>(*Ports[0]); }
};

} // namespace vk
