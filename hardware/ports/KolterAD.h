#pragma once
// Kolter A/D cards with 16 multiplexed inputs, one channel converted at a
// time over several steps (select, start, wait for ready, read), so that no
// step waits for the converter: the AD12LC (12 bits, with the digital port A
// of its 8255) and the ADGVT (16 bits shifted out serially).
#include "hardware/framework/CardSupport.h"
#include "hardware/ports/Chip8255.h"

namespace vk {

class TAD12AInPort : public TMuxAInPort {
public:
    TAD12AInPort();
    std::string ClassName() const override { return "TAD12AInPort"; }
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    // 0..5 or -2.5..2.5 over raw 0..4095.
    void SetPolarity(bool unipolar);
    bool Unipolar = true;

protected:
    void SelectChannel(uint8_t channel) override;
    void StartConversion() override;
    uint16_t ReadConversion() override;
};

// Port A of the card's 8255, named as the card's IO port.
class TAD12DigitalPort : public T8255PortA {
public:
    TAD12DigitalPort();
    std::string ClassName() const override { return "TAD12DigitalPort"; }
    void SetAsInput() override;
    void SetAsOutput() override;

private:
    void Rename();
};

class TAD12LC : public TKolterPortInterface {
public:
    TAD12LC();
    static constexpr const char* kClassName = "TAD12LC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD12-"; }
    std::string BiboName() override { return "Kolter\rAD12LC"; }
    std::string Beschriftung() override { return "Kolter - AD12LC"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void Reset() override;
    void SimStart() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    int RequestPortAccess() override;
    TAD12AInPort& Analog() const;
    T8255Port& Digital() const;

    // The 8255 mode word: 0x88, plus 0x10 while port A is an input.
    int32_t ControlWord = 0x98;
    int32_t AnalogModeIndex = 0;  // 0 unipolar, 1 bipolar
    int32_t DigitalModeIndex = 0; // 0 input, 1 output
};

class TADGVTAInPort : public TMuxAInPort {
public:
    TADGVTAInPort();
    std::string ClassName() const override { return "TADGVTAInPort"; }
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    // 0: +-10/3, 1: +-5, else +-10, over raw 0..65535.
    void SetRange(int index);
    uint8_t Range = 2;

protected:
    void SelectChannel(uint8_t channel) override;
    void StartConversion() override;
    // The result shifted out bit by bit.
    uint16_t ReadConversion() override;

private:
    // The card needs every write six times in a row.
    void Put(uint16_t port, uint8_t value);
};

class TADGVT : public TKolterPortInterface {
public:
    TADGVT();
    static constexpr const char* kClassName = "TADGVT";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADGVT-"; }
    std::string BiboName() override { return "Kolter\rADGVT 12/16 (ISA)"; }
    std::string Beschriftung() override { return "Kolter - ADGVT 12/16 Bit"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void Reset() override;
    void SimStart() override;
    int RequestPortAccess() override;
    TADGVTAInPort& Analog() const;
    int32_t RangeIndex = 2;
};

} // namespace vk

namespace vk {

// ---- PCI analog card family -------------------------------------------------------------------

class TADInPort : public TMuxAInPort {
public:
    TADInPort();
    std::string ClassName() const override { return "TADInPort"; }
    void MachEsJetzt() override;
    // 0: +-10, 1: 0..10, 2: +-5, 3: 0..5, 4: 0..2.5, 5: 0..25 mA; else +-10.
    void SetRange(int range);
    double SettleTime = 0.05; // ms after a channel selection

protected:
    void SelectChannel(uint8_t channel) override;
    void StartConversion() override;
    uint16_t ReadConversion() override;
};

namespace pcia {

class TDAOutPort : public TAOutPort {
public:
    TDAOutPort();
    std::string ClassName() const override { return "TDAOutPort"; }
    void MachEsJetzt() override;
};

class TDigitalOutPort : public TDOutPort {
public:
    TDigitalOutPort();
    std::string ClassName() const override { return "TDigitalOutPort"; }
    void MachEsJetzt() override;
};

} // namespace pcia

class TDigitalInPort : public TDInPort {
public:
    TDigitalInPort();
    std::string ClassName() const override { return "TDigitalInPort"; }
    void MachEsJetzt() override;
};

class TPCIAnalogkarte : public TKolterPortInterface {
public:
    TPCIAnalogkarte();
    static constexpr const char* kClassName = "TPCIAnalogkarte";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PCI-A-"; }
    std::string BiboName() override;
    std::string Beschriftung() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    int RequestPortAccess() override;

    static constexpr int kTypeCount = 4;
    // Frees the ports, creates those of the type and copies B into them.
    void BuildPorts(int type);
    // The input port, or null for the output-only type.
    TADInPort* Inputs() const;
    uint8_t CardType = 1;
    uint8_t Range = 0;
    int32_t TypeIndex = 1;
    int32_t RangeIndex = 0;
};

} // namespace vk
