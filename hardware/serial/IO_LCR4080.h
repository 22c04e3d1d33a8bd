#pragma once
// Voltcraft LCR 4080 inductance, capacitance and resistance meter on a COM
// port (1200 baud, 7E1). The meter answers the request "N" CR LF with a
// fixed-layout text of about 40 characters: main display (L, C or R), the
// secondary display (Q, D or R), the D and Q values and the annunciators.
// One request is out at a time; an answer is decoded once more than 38
// characters came, after which the port pauses 100 ms; a meter that stays
// silent is asked again 2 s after the last byte.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialInstruments.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vk {

// What one answer of the meter says, pin by pin (pins 0 to 26).
using TLcrReading = std::array<Extended, 27>;

// Decodes an answer of at least 37 characters; false when it is too short or
// a digit field holds no digit (the pins then keep their values).
bool DecodeLcr4080(std::string_view packet, TLcrReading& out);

constexpr uint32_t kLcrSilenceMs = 2000;
constexpr double kLcrPauseMs = 100;

class TLCR4080DataPort : public TSerialPort {
public:
    TLCR4080DataPort();
    std::string ClassName() const override { return "TLCR4080DataPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // A request is out and not yet answered.
    bool Asking = false;
    // Tick count of the last request or received byte.
    uint32_t Stamp = 0;

private:
    void Request();
    void Poll();
    TReceivedText text_;
};

class TLCR4080 : public TSerialInterface {
public:
    TLCR4080();
    static constexpr const char* kClassName = "TLCR4080";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LCR4080-"; }
    std::string BiboName() override { return "Voltcraft\rLCR 4080"; }
    std::string Beschriftung() override { return "Voltcraft LCR 4080"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
