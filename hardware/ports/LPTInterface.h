#pragma once
// A PC parallel port driven through its three registers at base b:
//   b     data: D0..D7 out
//   b + 1 status: ERR bit 3, SLT bit 4, PE bit 5, ACK bit 6, BUSY bit 7 (inverted)
//   b + 2 control: AUTOFEED bit 1 (inverted), INIT bit 2, SELECT IN bit 3 (inverted)
// The inversions make every pin's level equal its connector level.
#include "hardware/ports/PortIO.h"

namespace vk {

class TLPTInterfaceDOutPort : public TDOutPort {
public:
    TLPTInterfaceDOutPort();
    std::string ClassName() const override { return "TLPTInterfaceDOutPort"; }
    void MachEsJetzt() override;
    void readFromStream(TStream& s, TReader& r) override;
};

class TLPTInterfaceDInPort : public TDInPort {
public:
    TLPTInterfaceDInPort();
    std::string ClassName() const override { return "TLPTInterfaceDInPort"; }
    void MachEsJetzt() override;
};

class TLPTInterface : public TTVicInterface {
public:
    TLPTInterface();
    static constexpr const char* kClassName = "TLPTInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LPT"; }
    std::string BiboName() override;
    std::string Beschriftung() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RequestPortAccess() override;
    void BuildInfoLines() override;
};

} // namespace vk
