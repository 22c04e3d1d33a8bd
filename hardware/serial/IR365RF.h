#pragma once
// Voltcraft IR-365 RF infrared thermometer on a COM port: it sends its display
// continuously as 14 bytes whose low nibbles carry the data; a byte of E0 or
// above ends a record.
#include "hardware/serial/IO_srial.h"

#include <string>

namespace vk {

class TIR365RFPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TIR365RFPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    void Receive(uint8_t b);

    static constexpr size_t kRecord = 14;
    // Sets the pins from 14 nibbles; false for a text of another length.
    bool Decode(const std::string& nibbles);
    std::string Nibbles; // one character per byte received
};

class TIR365RF : public TSerialInterface {
public:
    TIR365RF();
    static constexpr const char* kClassName = "TIR365RF";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IR365-"; }
    std::string BiboName() override { return "Voltcraft IR-365 RF\rThermometer"; }
    std::string Beschriftung() override { return "IR-365 RF"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
