/*
 * Declares the Kolter port cards whose ports map pins straight onto I/O registers. Each card class
 * derives from TKolterPortInterface and keeps its port objects in Ports. The ports derive from
 * TAOutPort, TDOutPort or TDInPort and override MachEsJetzt to move their pins to or from the
 * card. TDAC416 and TPCIDigitalkarte keep dialog indices that Settings tables bind, apart from the
 * fields the ports and port building use. TCounter1 binds Oscillator directly.
 */
#pragma once
// Kolter port cards with a direct register map: the DAC-4 and PCI-DAC
// 416/412 output cards, the PCI digital card family, the Opto3 card and the
// PCI counter card. Every step serves every port.
#include "hardware/ports/PortIO.h"

namespace vk {

// ---- DAC-4: four 12-bit outputs at the fixed base 0x300 --------------------------------

class TDAC4AOutPort : public TAOutPort {
public:
    TDAC4AOutPort();
    std::string ClassName() const override { return "TDAC4AOutPort"; }
    void MachEsJetzt() override;
};

// Has no Settings or getKonfigData. The base stays at 0x300, and ApplyConfig only passes it on to
// the port.
class TDAC4 : public TKolterPortInterface {
public:
    TDAC4();
    static constexpr const char* kClassName = "TDAC4";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DAC4-"; }
    std::string BiboName() override { return "Kolter\rDAC-4"; }
    std::string Beschriftung() override { return "DAC-4"; }
    // The card has nothing to set: a description instead of the page,
    // taken as accepted.
    int RunConfigDialog() override;
    void ApplyConfig() override;
    void SimStart() override;
    int RequestPortAccess() override;
};

// ---- PCI-DAC 416/412 ----------------------------------------------------------------------

namespace dac416 {

// Four 16-bit output channels scaled by SetRange from Range and Unipolar.
class TDAOutPort : public TAOutPort {
public:
    TDAOutPort();
    std::string ClassName() const override { return "TDAOutPort"; }
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    // 0: 2.5, 1: 5, else 10 (unipolar from 0, bipolar from minus that).
    void SetRange(int range);
    // Also streamed with the port, together with Unipolar.
    uint8_t Range = 0;
    bool Unipolar = false;
};

class TDigitalOutPort : public TDOutPort {
public:
    TDigitalOutPort();
    std::string ClassName() const override { return "TDigitalOutPort"; }
    void MachEsJetzt() override;
};

} // namespace dac416

// Ports[0] holds the analog outputs and Ports[1] the two digital outputs. The dialog indices reach
// the analog port through ApplyConfig, or at once through the combo box handlers in getKonfigData.
class TDAC416 : public TKolterPortInterface {
public:
    TDAC416();
    static constexpr const char* kClassName = "TDAC416";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DA"; }
    std::string BiboName() override { return "Kolter\rPCI-DAC 416/412"; }
    std::string Beschriftung() override { return "PCI-DAC 416/412"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RequestPortAccess() override;

    // Returns the port at Ports[0], cast to the analog output type.
    dac416::TDAOutPort& Outputs() const;
    // Same codes as TDAOutPort::SetRange: 0 gives 2.5, 1 gives 5 and 2 gives 10 volts.
    int32_t RangeIndex = 0;
    int32_t ModeIndex = 1; // 0 unipolar, 1 bipolar
};

// ---- PCI digital card family --------------------------------------------------------------

class TRel16Port : public TDOutPort {
public:
    TRel16Port();
    std::string ClassName() const override { return "TRel16Port"; }
    void MachEsJetzt() override;
};
class TRel8Port : public TDOutPort {
public:
    TRel8Port();
    std::string ClassName() const override { return "TRel8Port"; }
    void MachEsJetzt() override;
};
// Uses TRel16Port's write of all 16 bits as one word.
class TTTL16OutPort : public TRel16Port {
public:
    TTTL16OutPort();
    std::string ClassName() const override { return "TTTL16OutPort"; }
};
class TOpto16OutPort : public TRel16Port {
public:
    TOpto16OutPort();
    std::string ClassName() const override { return "TOpto16OutPort"; }
};
// Reads 16 bits as two bytes at base+4 and base+5.
class TTTL16InPort : public TDInPort {
public:
    TTTL16InPort();
    std::string ClassName() const override { return "TTTL16InPort"; }
    void MachEsJetzt() override;

protected:
    // When set, each read byte is inverted before it is split onto the pins.
    bool activeLow_ = false;
};
// The same read as TTTL16InPort, but active-low.
class TOpto16InPort : public TTTL16InPort {
public:
    TOpto16InPort();
    std::string ClassName() const override { return "TOpto16InPort"; }
};

// CardType is the type the ports are built for, and TypeIndex is the type chosen on the config
// page. ApplyConfig rebuilds the ports when these two differ.
class TPCIDigitalkarte : public TKolterPortInterface {
public:
    TPCIDigitalkarte();
    static constexpr const char* kClassName = "TPCIDigitalkarte";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PCI-D-"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "Kolter PCI-Digital"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    int RequestPortAccess() override;

    // Types 0..4, as handled by BuildPorts.
    static constexpr int kTypeCount = 5;
    // Frees the ports and creates those of the type; B is not copied.
    void BuildPorts(int type);
    // Type 4 means the opto inputs and opto outputs.
    uint8_t CardType = 4;
    int32_t TypeIndex = 4;
};

// ---- Opto3 ------------------------------------------------------------------------------------

class TOpto3DOutPort : public TDOutPort {
public:
    TOpto3DOutPort();
    std::string ClassName() const override { return "TOpto3DOutPort"; }
    void MachEsJetzt() override;
};
// Reads 16 inverted bits from base and base+1 after writing 0 to base+4.
class TOpto3DInPort : public TDInPort {
public:
    TOpto3DInPort();
    std::string ClassName() const override { return "TOpto3DInPort"; }
    void MachEsJetzt() override;
};

// An output port and an input port sharing one base address.
class TOpto3 : public TKolterPortInterface {
public:
    TOpto3();
    static constexpr const char* kClassName = "TOpto3";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Opto3-"; }
    std::string BiboName() override { return "Kolter\rOpto3"; }
    std::string Beschriftung() override { return "Kolter - Opto3"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RequestPortAccess() override;
};

// ---- PCI counter ------------------------------------------------------------------------------

class TCounter1CounterPort : public TDInPort {
public:
    // Three signed 24-bit counts, one per pin.
    TCounter1CounterPort();
    std::string ClassName() const override { return "TCounter1CounterPort"; }
    void MachEsJetzt() override;
};
class TCounter1DigitalPort : public TDOutPort {
public:
    TCounter1DigitalPort();
    std::string ClassName() const override { return "TCounter1DigitalPort"; }
    void MachEsJetzt() override;
};

// Reset programs the oscillator choice and zeroes the three counters, and SimStart calls it after
// the base start.
class TCounter1 : public TKolterPortInterface {
public:
    TCounter1();
    static constexpr const char* kClassName = "TCounter1";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CNT"; }
    std::string BiboName() override { return "Kolter\rPCI-Counter"; }
    std::string Beschriftung() override { return "CNT"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void Reset() override;
    void SimStart() override;
    int RequestPortAccess() override;
    // 0 "Ext. via [21]", 1 "4 MHz (Option)", 2 "20MHz".
    uint8_t Oscillator = 2;
};

} // namespace vk
