#pragma once
// The TCP link interface: one channel of a TCP link connection, as client or
// server, carrying one analog value or 16 digital lines each way.
#include "hardware/framework/Io_ports.h"

namespace vk {

class TVKServer;
struct TVKClient;

class TTCPOutPort : public TIOPort {
public:
    TTCPOutPort();
    std::string ClassName() const override { return "TTCPOutPort"; }
    void BuildPins(uint8_t signal);
    Extended LastSent = 0;
};

class TTCPInPort : public TIOPort {
public:
    TTCPInPort();
    std::string ClassName() const override { return "TTCPInPort"; }
    void BuildPins(uint8_t signal);
};

class TTCP : public TIOInterface {
public:
    TTCP();
    static constexpr const char* kClassName = "TTCP";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "TCP"; }
    std::string BiboName() override { return Name; }
    std::string Beschriftung() override { return "TCP"; }

    // Settings.
    uint8_t Mode = 0;   // 0 client, 1 server
    std::string Host = "127.0.0.1"; // client: the server; server: the address listened on
    uint16_t TcpPort = 30000;
    uint8_t Channel = 0;
    uint8_t Signal = 0; // 0 analog, 1 digital

    void SetSignalMode(uint8_t signal);
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void UpdateDialog();
    // The server's listen failure of this run, or empty.
    std::string StatusText() const override;

    TTCPOutPort* OutPort() const { return static_cast<TTCPOutPort*>(Ports[0].get()); }
    TTCPInPort* InPort() const { return static_cast<TTCPInPort*>(Ports[1].get()); }

    // Shared by every TCP link interface: set while one waits after a send.
    static bool LinkWaiting;

private:
    void ClientStep();
    void ServerStep();
    Extended TransmitValue();
    void Receive(double v);
    void SendWait();
    void StartConnect();
    void NudgeLastSent();

    TVKServer* server_ = nullptr;
    TVKClient* client_ = nullptr;
    bool forceSend_ = false;
    int lastReconnectSecond_ = -1;
};

} // namespace vk
