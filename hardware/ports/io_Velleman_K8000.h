#pragma once
// Velleman K8000 I/O cards on a printer port: sixteen I/O lines, four 8-bit
// analog inputs, eight 6-bit analog outputs and one 8-bit analog output per
// card, up to four cards (0..3) on one port. The cards are I2C chips that the
// program drives over the printer port's lines (DLL_Velleman_K8D.h).
//
// The cards are polled at most every 500 ms; only changed bytes and changed
// analog values are written, and the first step of a run writes them all.
//   TK8000  picks one of the three standard printer ports; its address field
//           holds the port index in bits 0..3 and the card in bits 4..7.
//   TK8000N takes the printer port's base address; the card number travels
//           with the project in the first digital-input pin (DriverInts[9]).
#include "hardware/ports/PortIO.h"

#include <cstdint>

namespace vk {

// Milliseconds between two polls of the cards.
constexpr uint32_t kK8000Interval = 500;

// A port of one card.
class TK8000Port : public TIOPort {
public:
    int32_t Card = 0;
};

class TK8000_DOutPort : public TK8000Port {
public:
    std::string ClassName() const override { return "TK8000_DOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint16_t LastMask = 65535;
};

class TK8000_DInPort : public TK8000Port {
public:
    std::string ClassName() const override { return "TK8000_DInPort"; }
    void MachEsJetzt() override;
};

class TK8000_AInPort : public TK8000Port {
public:
    std::string ClassName() const override { return "TK8000_AInPort"; }
    void MachEsJetzt() override;
};

// DAC1..DAC8 (6 bits) and DA1 (8 bits).
class TK8000_AOutPort : public TK8000Port {
public:
    TK8000_AOutPort();
    std::string ClassName() const override { return "TK8000_AOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    // Above any raw value until sent: the card's state is unknown at a start.
    uint16_t LastRaw[9] = {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
};

// One of the three standard printer ports, by index; TK8000N builds on it.
class TK8000 : public TTVicInterface {
public:
    TK8000();
    static constexpr const char* kClassName = "TK8000";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "K8000-"; }
    std::string BiboName() override { return "Velleman K8000\rInterface"; }
    std::string Beschriftung() override { return "Velleman K8000"; }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    int RequestPortAccess() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void CopyAddressToPorts() override;
    const TSettingsTable& Settings() const override;
    void SaveSettings(TIniFile& ini, const std::string& section) override;
    void LoadSettings(TIniFile& ini, const std::string& section) override;

    // The card number 0..3 and the printer port's base address (0: none).
    virtual int CardNumber() const { return (BaseAddress >> 4) & 15; }
    virtual uint16_t PrinterPort() const;

protected:
    // Points the card routines at this interface's printer port.
    virtual void SelectPort();
    uint32_t stamp_ = 0;
};

// The printer port by its base address; the hardware settings file keeps it
// under "Basisadresse", the card number is no key of it.
class TK8000N : public TK8000 {
public:
    TK8000N();
    static constexpr const char* kClassName = "TK8000N";
    std::string ClassName() const override { return kClassName; }
    int CardNumber() const override;
    void SetCardNumber(int card);
    uint16_t PrinterPort() const override { return uint16_t(BaseAddress); }
    void CopyAddressToPorts() override;
    const TSettingsTable& Settings() const override;
    void SaveSettings(TIniFile& ini, const std::string& section) override;
    void LoadSettings(TIniFile& ini, const std::string& section) override;

protected:
    void SelectPort() override;
};

} // namespace vk
