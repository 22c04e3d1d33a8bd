#pragma once
// Velleman K8056 relay card on a COM port: eight relays, switched by one
// five-byte command frame at 2400 baud that carries the card's address
// (1..255, so several cards can share one line). A frame goes out only when
// the relay pattern changes, followed by a 400 ms pause for the card; nothing
// is ever read back.
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

// Milliseconds waited after every frame (the card's pace; the circuit steps on).
constexpr double kK8056Wait = 400;

class TK8056OutPort : public TSerialPort {
public:
    TK8056OutPort();
    std::string ClassName() const override { return "TK8056OutPort"; }
    void MachEsJetzt() override;
    uint8_t CardAddress = 1;
    // Kept from the port's creation on, across runs: an unchanged pattern is
    // not sent again, so all relays off on the first step sends nothing.
    uint8_t LastSent = 0;
};

class TK8056 : public TSerialInterface {
public:
    TK8056();
    static constexpr const char* kClassName = "TK8056";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VREL"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "Velleman K8056"; }

    int KartenAdresse() const { return address_; }
    // Clamped to 1..255 and handed to the port.
    void SetKartenAdresse(int a);

    void SetComDefaults() override;
    void SimStart() override;
    void ApplyConfig() override;
    void CopyAddressToPorts() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    // The command frame that sets the card's relays (bit 7 = relay 1 .. bit 0 = relay 8).
    static void RelayFrame(uint8_t card, uint8_t relays, uint8_t frame[5]);

private:
    int address_ = 1;
};

} // namespace vk
