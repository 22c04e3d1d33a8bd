#pragma once
// The frequency module on the network: the serial form's request inside a
// data frame of the module-family protocol, with a 33-byte answer, and
// "Prohibit Write Access" (bit 7 of the last request byte). After a failed
// send or a missing answer the interface pauses 20000 ms; the pins keep
// their values.
#include "comm/DorvanNetInterface.h"
#include "comm/io_sorvek_FreqCounter.h"

namespace vk {

class TSorvekFreqNet : public TDorvanNetInterface {
public:
    TSorvekFreqNet();
    static constexpr const char* kClassName = "TSorvekFreqNet";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Dorvan / FREQ"; }
    std::string Beschriftung() override { return "Dorvan / FREQ"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    virtual void SendRequest();
    void ReadAnswer();

    bool ProhibitWrite = true;
    TFreqOptions Options;

private:
    uint32_t stamp_ = 0;
};

} // namespace vk
