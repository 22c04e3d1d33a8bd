#pragma once
// The Meilhaus ME-4600 multifunction card family through its Windows
// library "ME4000.dll": 1..32 analog inputs (range, polarity and input mode
// per input, kept in the pin and set through the pin editor), four analog
// outputs of -10..+10 V and four 8-bit digital ports whose directions the
// page sets. The board number (0..31) is the base address.
//
// Every input is converted once a step; an output goes to the card when its
// value changes (an output beyond +-10 V is held at the limit and written
// once); every digital output goes to the card in the first step of a run.
#include "hardware/ports/MeilhausDLL.h"

#include <cstdint>

namespace vk {

class TPinEdit;

namespace me4600 {
// Where an analog input pin keeps its settings.
inline uint8_t& Polarity(TPin& p) { return p.DriverByte2; }  // 0 unipolar, 1 bipolar
inline uint8_t& InputMode(TPin& p) { return p.DriverByte1; } // 0 single-ended, 1 differential
inline int32_t& RangeIndex(TPin& p) { return p.DriverInts[0]; } // 0 2.5 V, 1 10 V
// The library's codes, computed at the start.
inline int32_t& RangeCode(TPin& p) { return p.DriverInts[1]; }
inline int32_t& ModeCode(TPin& p) { return p.DriverInts[2]; }
// "10 Volt, bipolar, differential".
std::string Describe(TPin& p);
} // namespace me4600

class TME4600AInPort : public TMeilhausPort {
public:
    TME4600AInPort();
    std::string ClassName() const override { return "TME4600AInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TME4600AOutPort : public TMeilhausPort {
public:
    TME4600AOutPort();
    std::string ClassName() const override { return "TME4600AOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TME4600DPort : public TMeilhausPort {
public:
    explicit TME4600DPort(char letter);
    std::string ClassName() const override { return "TME4600DPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    // 0 input, else output; names the port by it.
    void SetDirection(int direction);
    char Letter;
    uint8_t Direction = 0;
    // The byte last written; -1, which no byte equals, at a start.
    int32_t Shadow = -1;
};

class TME4600 : public TMeilhausCard {
public:
    TME4600();
    static constexpr const char* kClassName = "TME4600";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ME4600-"; }
    std::string BiboName() override { return "Meilhaus\rME-4600"; }
    std::string Beschriftung() override { return "ME-4600"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void SimStart() override;

    TME4600AInPort& Inputs() const { return static_cast<TME4600AInPort&>(*Ports[0]); }
    TME4600AOutPort& Outputs() const { return static_cast<TME4600AOutPort&>(*Ports[1]); }
    TME4600DPort& Digital(int i) const { return static_cast<TME4600DPort&>(*Ports[size_t(2 + i)]); }
    // 1..32 analog inputs; then the merged pin list.
    void SetChannelCount(int n);
    // The pin editor's configure button and pin text for the analog inputs.
    void ConfigurePin(TPinEdit* editor);
    void DescribePin(TPinEdit* editor);

    // What the page edits.
    int32_t ChannelCount = 4;
    int32_t DirectionA = 0, DirectionB = 0, DirectionC = 0, DirectionD = 0;

private:
    void InstallPinHooks();
};

} // namespace vk
