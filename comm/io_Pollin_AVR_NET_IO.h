#pragma once
// The AVR-NET-IO Ethernet board: 8 digital outputs, 4 digital inputs and 4
// analog inputs (10 bits), driven by ASCII request lines over TCP, each
// answered by one line: "SETPORT n.v", "GETPORT n", "GETADC n". The raw TCP
// interface's client and settings carry it; one of its three ports is served
// per step, each once per request delay.
#include "comm/IO_TCP_Pure.h"

namespace vk {

class TNetAVRTCP;

class TNetAVRPort : public TIOPort {
public:
    std::string ClassName() const override { return "TNetAVRPort"; }
    // One pass over the port's lines; false when the connection failed.
    virtual bool Serve(TNetAVRTCP& board) = 0;
};

class TNetAVRAINPort : public TNetAVRPort {
public:
    TNetAVRAINPort();
    std::string ClassName() const override { return "TNetAVRAINPort"; }
    int32_t Vref = 5000; // mV
    bool Serve(TNetAVRTCP& board) override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
};

class TNetAVRDOUTPort : public TNetAVRPort {
public:
    TNetAVRDOUTPort();
    std::string ClassName() const override { return "TNetAVRDOUTPort"; }
    bool Serve(TNetAVRTCP& board) override;
    // The board's outputs are unknown until each has been sent once in a run.
    bool Known[8] = {};
};

class TNetAVRDINPort : public TNetAVRPort {
public:
    TNetAVRDINPort();
    std::string ClassName() const override { return "TNetAVRDINPort"; }
    bool Serve(TNetAVRTCP& board) override;
};

class TNetAVRTCP : public TPureTCP {
public:
    TNetAVRTCP();
    static constexpr const char* kClassName = "TNetAVRTCP";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AVRNETIO-"; }
    std::string BiboName() override { return "Pollin\rAVR-NET-IO"; }
    std::string Beschriftung() override { return "AVR-NET-IO"; }

    int32_t RequestDelay = 0; // ms in which each port is served once
    int NextPort() const { return next_; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;

    // Sends one request line and reads its answer line (empty when none came
    // within the read time-out); false when the connection failed.
    bool Ask(const std::string& request, std::string& answer);

    TNetAVRAINPort& Analog() const { return static_cast<TNetAVRAINPort&>(*Ports[0]); }

private:
    int next_ = 0;
    uint32_t lastService_ = 0;
};

} // namespace vk
