#pragma once
// Relay cards with 8 relays each: a chain of 1 to 60 serial cards on one COM
// port (4-byte frames with an XOR check) and one card on a printer port (the
// relay byte written to the port's device). Both send a card's pattern only
// when it differs from the last one sent.
#include "hardware/core/IO_srial.h"

#include <cstdint>

namespace vk {

class THwPropDialog;

class TSerRelaisOutPort : public TSerialPort {
public:
    explicit TSerRelaisOutPort(int card = 1);
    std::string ClassName() const override { return "TSerRelaisOutPort"; }
    void MachEsJetzt() override;
    uint8_t Card = 1;
    // Kept from run to run: an unchanged pattern is not sent again.
    uint8_t LastSent = 0;
};

class TSerRelais : public TSerialInterface {
public:
    TSerRelais();
    static constexpr const char* kClassName = "TSerRelais";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SREL"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    int KartenAnz() const { return cards_; }
    // 1..60; rebuilds the ports.
    void SetKartenAnz(int n);

    void SetComDefaults() override;
    void SimStart() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    // The frame that sets a card's relays (bit k-1 = relay k).
    static void RelayFrame(uint8_t card, uint8_t relays, uint8_t frame[4]);

private:
    void AddCardRow(THwPropDialog& d);
    int cards_ = 1;
    int pageCards_ = 1;
};

class TRelaiskarteOutPort : public TDOutPort {
public:
    TRelaiskarteOutPort();
    std::string ClassName() const override { return "TRelaiskarteOutPort"; }
    void MachEsJetzt() override;
    void Reset() override;
    // All ones until the first write, so that it writes whatever the pattern.
    uint8_t LastWritten = 0xFF;
    bool FirstWrite = true;
};

class TRelaiskarte : public TIOInterface {
public:
    TRelaiskarte();
    static constexpr const char* kClassName = "TRelaiskarte";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PREL"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    void Reset() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void BuildInfoLines() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
