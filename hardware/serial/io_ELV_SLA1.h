#pragma once
// ELV SLA1 input module on a COM port: it sends framed records (STX, channel,
// two bytes, a signed 32-bit value least significant byte first, ETX; DLE
// escapes the byte after it) and the interface shows each channel's value
// divided by 100. Nothing is sent to the module. A step takes at most
// kLineBytesPerStep bytes off the line; a record that overflows is dropped,
// and after it the next STX starts a record.
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

namespace vk {

class TELV_SLA1DInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TELV_SLA1DInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // One received byte; a finished record sets its pin.
    void Receive(uint8_t b);

    static constexpr size_t kMaxFrame = 64; // longer is no record of the module
    std::string Frame; // the record being received, escapes removed
    bool Escaped = false;
    bool Overlong = false;
};

class TELV_SLA1 : public TSerialInterface {
public:
    TELV_SLA1();
    static constexpr const char* kClassName = "TELV_SLA1";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SLA1-"; }
    std::string BiboName() override { return "ELV SLA1"; }
    std::string Beschriftung() override { return "ELV SLA1"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
