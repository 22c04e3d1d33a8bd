#pragma once
// The ROTAN3 counter module on the network: the serial form's request inside
// a data frame of the module-family protocol, with a 21-byte answer. Every
// falling edge of a reset or load pin is kept until its command has gone out.
// A request waits for the delay (and, after a failure, 20000 ms more); after
// each send and each answer the module gets 20 ms while the circuit steps on.
#include "comm/io_SORVEK_INCR.h"

#include <memory>

namespace vk {

class TUdpClient;

class TSORVEK_ROTAN3_NET : public TIOInterface {
public:
    TSORVEK_ROTAN3_NET();
    ~TSORVEK_ROTAN3_NET() override;
    static constexpr const char* kClassName = "TSORVEK_ROTAN3_NET";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Dorvan"; }
    std::string BiboName() override { return "Dorvan / ROTAN3"; }
    std::string Beschriftung() override { return "Dorvan / ROTAN3"; }

    void MachEsJetzt() override;
    void getKonfigData() override;
    const TSettingsTable& Settings() const override;
    void SimStart() override;

    static constexpr int32_t kFailurePauseMs = 20000;
    static constexpr uint32_t kModuleGapMs = 20;

    std::string Address = "0.0.0.0";
    int32_t UdpPort = 37155;
    int32_t RequestDelay = 200;

    TUdpClient& Client() { return *client_; }
    bool Awaiting() const { return awaiting_; }
    int32_t ExtraPause() const { return extraPause_; }

private:
    std::unique_ptr<TUdpClient> client_;
    TRotan3Sent sent_;
    TRotan3Pending pending_;
    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    int32_t extraPause_ = 0;
    uint32_t gapFrom_ = 0;
    bool inGap_ = false;
    TBreno18Settle settle_;
};

} // namespace vk
