#pragma once
// The frequency module on the network: the serial form's request inside a
// data frame of the module-family protocol, with a 33-byte answer, and
// "Prohibit Write Access" (bit 7 of the last request byte). After a failed
// send or a missing answer the interface pauses 20000 ms; the pins keep
// their values.
#include "comm/io_sorvek_FreqCounter.h"

#include <memory>

namespace vk {

class TUdpClient;

class TSorvekFreqNet : public TIOInterface {
public:
    TSorvekFreqNet();
    ~TSorvekFreqNet() override;
    static constexpr const char* kClassName = "TSorvekFreqNet";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Dorvan"; }
    std::string BiboName() override { return "Dorvan / FREQ"; }
    std::string Beschriftung() override { return "Dorvan / FREQ"; }

    void MachEsJetzt() override;
    void getKonfigData() override;
    const TSettingsTable& Settings() const override;
    void SimStart() override;
    virtual void SendRequest();
    void ReadAnswer();

    static constexpr int32_t kFailurePauseMs = 20000;

    std::string Address = "0.0.0.0";
    int32_t UdpPort = 37155;
    int32_t RequestDelay = 200;
    bool ProhibitWrite = true;
    TFreqOptions Options;

    TUdpClient& Client() { return *client_; }
    bool Awaiting() const { return awaiting_; }
    int32_t ExtraPause() const { return extraPause_; }

private:
    std::unique_ptr<TUdpClient> client_;
    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    uint32_t stamp_ = 0;
    int32_t extraPause_ = 0;
    TBreno18Settle settle_;
};

} // namespace vk
