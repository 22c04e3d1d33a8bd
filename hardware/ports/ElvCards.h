#pragma once
// ELV port cards: the ADA8 and ADA16-2 converter cards (eight analog outputs
// and eight analog inputs, moved a channel at a time) and the PIO-32 digital
// card.
#include "hardware/ports/PortIO.h"

namespace vk {

// ---- ADA8 -----------------------------------------------------------------------------------

// Both ports of an ADA8 read-modify-write the card's control register at
// B + 3 (bits 0..2 output channel, 3..5 input channel, 6 output strobe),
// which cannot be read back: the card keeps its last value.
class TADA8AOutPort : public TAOutPort {
public:
    explicit TADA8AOutPort(uint8_t& shadow);
    std::string ClassName() const override { return "TADA8AOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint8_t CurrentChannel = 0;
    bool SecondPhase = false;

private:
    uint8_t& shadow_;
};

class TADA8AInPort : public TAInPort {
public:
    explicit TADA8AInPort(uint8_t& shadow);
    std::string ClassName() const override { return "TADA8AInPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint8_t CurrentChannel = 0;

private:
    uint8_t& shadow_;
};

class TADA8 : public TTVicInterface {
public:
    TADA8();
    static constexpr const char* kClassName = "TADA8";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADA8-"; }
    std::string BiboName() override { return "ELV - ADA 8"; }
    std::string Beschriftung() override { return "ELV - ADA 8"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    int RequestPortAccess() override;
    // The last value written to the control register; one per card, so
    // that two cards never take each other's channel bits.
    uint8_t ControlShadow = 0;
};

// ---- ADA16-2 ----------------------------------------------------------------------------------

class TADA162AOutPort : public TAOutPort {
public:
    TADA162AOutPort();
    std::string ClassName() const override { return "TADA162AOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint8_t CurrentChannel = 0;
};

class TADA162AInPort : public TAInPort {
public:
    TADA162AInPort();
    std::string ClassName() const override { return "TADA162AInPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    // 0 = 16 bits .. 7 = 9 bits: the raw maximum of every input pin.
    void SetResolution(int index);
    uint8_t Resolution = 0;
    uint8_t CurrentChannel = 0;
    bool ConversionPending = false;
    uint8_t Status = 0;
};

class TADA162 : public TTVicInterface {
public:
    TADA162();
    static constexpr const char* kClassName = "TADA162";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADA16-"; }
    std::string BiboName() override { return "ELV ADA 16-2"; }
    std::string Beschriftung() override { return "ELV ADA 16-2"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    int RequestPortAccess() override;
    TADA162AInPort& Inputs() const;
    int32_t ResolutionIndex = 0;
};

// ---- PIO-32 -------------------------------------------------------------------------------------

class TPIO32DOutPort : public TDOutPort {
public:
    TPIO32DOutPort();
    std::string ClassName() const override { return "TPIO32DOutPort"; }
    void MachEsJetzt() override;
};

class TPIO32DInPort : public TDInPort {
public:
    TPIO32DInPort();
    std::string ClassName() const override { return "TPIO32DInPort"; }
    void MachEsJetzt() override;
};

class TPIO32 : public TTVicInterface {
public:
    TPIO32();
    static constexpr const char* kClassName = "TPIO32";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PIO-"; }
    std::string BiboName() override { return "ELV-PIO-32"; }
    std::string Beschriftung() override { return "ELV-PIO-32"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void BuildInfoLines() override;
    int RequestPortAccess() override;
};

} // namespace vk
