#pragma once
// ChromoFlex LED controllers on a COM port, USP3 frames: the circuit puts
// address, command and a data text on output pins, and a falling clock edge
// sends one frame (start byte, address, length, command, data, CRC-16, with
// the start and escape bytes stuffed after the first byte).
#include "hardware/serial/IO_srial.h"

#include <string>

namespace vk {

class TChromoFlexOutPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TChromoFlexOutPort"; }
    void MachEsJetzt() override;
    bool ClockHigh = false;
};

class TChromoFlex : public TSerialInterface {
public:
    TChromoFlex();
    static constexpr const char* kClassName = "TChromoFlex";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USP3-"; }
    std::string BiboName() override { return "ChromoFlex"; }
    std::string Beschriftung() override { return "ChromoFlex"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;

    // The frame before stuffing: address limited to 0..2^24-1 and command to
    // 0..255 (rounded, halves to even); the data as its Windows-1252 bytes.
    static std::string Frame(Extended address, Extended command, const std::string& data);
    // The bytes on the wire: CA first, then CA as CB 00 and CB as CB 01.
    static std::string Stuff(const std::string& frame);
};

} // namespace vk
