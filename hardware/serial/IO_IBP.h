#pragma once
// A measuring instrument of the IBP kind on a COM port (9600 baud, 8N1):
// it answers the request "hdm" CR with one line of values separated by "/".
// The user sets the number of channels. "HDMCMO" CR puts the instrument in
// measuring mode at the start of a run, "HDMCMF" CR takes it out at the end.
//
// One request is outstanding at a time; after a line the instrument gets a
// pause of 500 ms. A watchdog on the program clock counts the seconds
// without a line and after five restarts the instrument's measuring mode.
#include "hardware/serial/SerialLines.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

constexpr int kIbpMaxChannels = 40;
constexpr double kIbpLinePauseMs = 500;
constexpr double kIbpStartPauseMs = 500;
// The pause between leaving and re-entering measuring mode on a restart.
constexpr double kIbpRestartPauseMs = 1000;
constexpr uint32_t kIbpTickMs = 1000;
constexpr int32_t kIbpWatchdogTicks = 5;
constexpr int kIbpMaxReadPerStep = kLineBytesPerStep;

class TIBPAInPort : public TSerialPort {
public:
    TIBPAInPort();
    std::string ClassName() const override { return "TIBPAInPort"; }
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // Adds pins at the end or frees them from the end until there are n.
    void SetChannelCount(int n);

    bool AwaitingReply = false;
    int32_t WatchdogCount = 0;

private:
    void Request();
    void Read();
    // One watchdog tick per second of the program clock; true when the
    // instrument was restarted.
    bool Watchdog();
    void Restart();
    void Write(const char* text);

    TDeviceLine line_;
    uint32_t tickStamp_ = 0;
};

class TIBP : public TSerialInterface {
public:
    TIBP();
    static constexpr const char* kClassName = "TIBP";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IBP-"; }
    std::string BiboName() override { return "IBP"; }
    std::string Beschriftung() override { return "IBP"; }
    void SetComDefaults() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    TIBPAInPort& Channels() const { return static_cast<TIBPAInPort&>(*Ports[0]); }
};

} // namespace vk
