#pragma once
// DLP-IOR4 four-relay module on a COM port: one ASCII character switches one
// relay ("1".."4" on, "Q","W","E","R" off); one relay is looked at per step
// and its command goes out when its pin changed. Every relay is sent once at
// the start of a run, so a relay left on from before goes off with its pin.
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

namespace vk {

class TDLP_IOR4Port : public TSerialPort {
public:
    std::string ClassName() const override { return "TDLP_IOR4Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // The one-byte command for relay 0..3.
    static char Command(int relay, bool on);

    int Current = 0; // the relay handled in the next step
};

class TDLP_IOR4 : public TSerialInterface {
public:
    TDLP_IOR4();
    static constexpr const char* kClassName = "TDLP_IOR4";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IOR4-"; }
    std::string BiboName() override { return "DLP-IOR4"; }
    std::string Beschriftung() override { return "DLP-IOR4"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
