#pragma once
// The SORVEK USB relay card: eight relays behind a USB virtual COM port at
// 9600 baud 8N1, switched by one-byte commands (the relay number 1..8, plus
// 0x80 to switch it on). The port looks at one relay per step, in turn, and
// sends its command when its pin changed, then waits 10 ms (the circuit
// steps on); a change reaches the card within eight steps. Every run sends
// each relay once at its first turn, and a command that could not be
// written is sent again at the relay's next turn. The card never answers.
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

class TSorvekRelaisOutPort : public TSerialPort {
public:
    TSorvekRelaisOutPort();
    std::string ClassName() const override { return "TSorvekRelaisOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // The command byte that sets relay n (1..8).
    static uint8_t Command(int n, bool on) { return uint8_t(n | (on ? 0x80 : 0)); }
    // The relay looked at next (1..8).
    int Next = 1;
    // Relays whose level the card has not been sent (bit n-1 for relay n).
    uint8_t Unsent = 0xFF;
    // A command that could not be written was reported this run.
    bool WriteWarned = false;
};

class TSorvekRelais : public TSerialInterface {
public:
    TSorvekRelais();
    static constexpr const char* kClassName = "TSorvekRelais";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "UVAR1-"; }
    std::string BiboName() override;
    std::string Beschriftung() override;
    void SetComDefaults() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    TSorvekRelaisOutPort& Relays() const { return static_cast<TSorvekRelaisOutPort&>(*Ports[0]); }
};

} // namespace vk
