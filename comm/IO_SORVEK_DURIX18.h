#pragma once
// The DURIX18 module in a circuit, on its USB virtual COM port (the shared
// port object) or on the network. Each due request carries the 18 write pins
// (0..255; values outside go out as the nearest end) and names in byte 1 one
// channel in a started mode (blink, pulse, one-shot ramp) whose write pin
// changed, which the module starts anew; "T" while writing is prohibited (the module only reports),
// else "S". The answer fills the 18 read pins. The modes are read once at the
// start of a run. A missing answer pauses the requests for 20000 ms.
//
// Frames go out and answers are taken over steps (TDurix18Link): a step
// never waits for the module.
#include "comm/Durix18.h"
#include "hardware/serial/IO_srial.h"

#include <memory>

namespace vk {

class TUdpClient;

class TDURIX18Port : public TIOPort {
public:
    TDURIX18Port() { InitPort('B'); }
    std::string ClassName() const override { return "TDURIX18Port"; }
    // "B".."D" the write port of that letter, "E".."G" the read port of B..D.
    void InitPort(char code);
};

class TSORVEK_DURIX18 : public TSerialInterface {
public:
    TSORVEK_DURIX18();
    ~TSORVEK_DURIX18() override;
    static constexpr const char* kClassName = "TSORVEK_DURIX18";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DUX18"; }
    std::string BiboName() override { return "DURIX18"; }
    std::string Beschriftung() override { return "DURIX18"; }

    void SetComDefaults() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    static constexpr int32_t kFailurePauseMs = 20000;

    std::string Address = "192.168.2.221";
    int32_t UdpPort = 37155;
    bool Serial = false;
    int32_t RequestDelay = 250;
    bool ProhibitWrite = true;
    int DialogResult = 0;

    TUdpClient& Client() { return *client_; }
    const TDURIX18& Table() const { return table_; }
    bool Awaiting() const { return awaiting_; }
    // A frame is queued or out (the modes at the start, a request).
    bool Busy() const { return link_.Busy(); }
    int32_t ExtraPause() const { return extraPause_; }
    // The request from the write pins (takes the changed flag it names).
    TDurix18Frame BuildRequest();

private:
    void Answered(const TDurix18Frame& request, const TDurix18Frame& answer, bool complete);

    std::unique_ptr<TUdpClient> client_;
    TDURIX18 table_;
    TDurix18Link link_;
    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    int32_t extraPause_ = 0;
};

} // namespace vk
