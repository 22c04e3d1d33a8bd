#pragma once
// The ROTAN3 counter module on the network: the serial form's request inside
// a data frame of the module-family protocol, with a 21-byte answer. Every
// falling edge of a reset or load pin is kept until its command has gone out.
// A request waits for the delay (and, after a failure, 20000 ms more); after
// each send and each answer the module gets 20 ms while the circuit steps on.
#include "comm/DorvanNetInterface.h"
#include "comm/io_SORVEK_INCR.h"

namespace vk {

class TSORVEK_ROTAN3_NET : public TDorvanNetInterface {
public:
    TSORVEK_ROTAN3_NET();
    static constexpr const char* kClassName = "TSORVEK_ROTAN3_NET";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Dorvan / ROTAN3"; }
    std::string Beschriftung() override { return "Dorvan / ROTAN3"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void SimStart() override;

    static constexpr uint32_t kModuleGapMs = 20;

private:
    TRotan3Sent sent_;
    TRotan3Pending pending_;
    uint32_t gapFrom_ = 0;
    bool inGap_ = false;
};

} // namespace vk
