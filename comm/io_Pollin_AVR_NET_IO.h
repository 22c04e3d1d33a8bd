#pragma once
// The AVR-NET-IO Ethernet board: 8 digital outputs, 4 digital inputs and 4
// analog inputs (10 bits), driven by ASCII request lines over TCP, each
// answered by one line: "SETPORT n.v", "GETPORT n", "GETADC n". The raw TCP
// interface's client and settings carry it. The ports are served in turn,
// each once per request delay; a step sends one request or takes its answer,
// so no step waits for the board, and an answer that does not come within
// the read time-out (on the program clock) counts as an empty one.
#include "comm/IO_TCP_Pure.h"

namespace vk {

class TNetAVRTCP;

class TNetAVRPort : public TIOPort {
public:
    std::string ClassName() const override { return "TNetAVRPort"; }
    // The next request of a pass over the port's lines, from exchange item
    // on (items that need no exchange are passed over, item then names the
    // one asked); false when the pass is done.
    virtual bool Request(int& item, std::string& request) = 0;
    // The answer line to item's request (empty when none came in time).
    virtual void Answer(int item, const std::string& line) = 0;
    // A connection that fails during this port's pass is closed; on the
    // other ports a failure only ends the pass.
    virtual bool ClosesOnFailure() const { return false; }
};

class TNetAVRAINPort : public TNetAVRPort {
public:
    TNetAVRAINPort();
    std::string ClassName() const override { return "TNetAVRAINPort"; }
    int32_t Vref = 5000; // mV
    bool Request(int& item, std::string& request) override;
    void Answer(int item, const std::string& line) override;
    bool ClosesOnFailure() const override { return true; }
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
};

class TNetAVRDOUTPort : public TNetAVRPort {
public:
    TNetAVRDOUTPort();
    std::string ClassName() const override { return "TNetAVRDOUTPort"; }
    bool Request(int& item, std::string& request) override;
    void Answer(int item, const std::string& line) override;
    // The board's outputs are unknown until each has been sent once in a run.
    bool Known[8] = {};
    // The level each output's request carries.
    bool Sent[8] = {};
};

class TNetAVRDINPort : public TNetAVRPort {
public:
    TNetAVRDINPort();
    std::string ClassName() const override { return "TNetAVRDINPort"; }
    bool Request(int& item, std::string& request) override;
    void Answer(int item, const std::string& line) override;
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
    // The port whose pass comes next or is under way.
    int NextPort() const { return next_; }
    // A request went out and its answer has not been taken yet.
    bool Awaiting() const { return awaiting_; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;

    TNetAVRAINPort& Analog() const { return static_cast<TNetAVRAINPort&>(*Ports[0]); }

private:
    // Ends the pass of the current port; the next port's pass follows.
    void EndPass();
    // The step's part of a pass: takes the awaited answer or sends the next
    // request. False when the connection failed.
    bool Serve(TNetAVRPort& port);

    int next_ = 0;
    uint32_t lastService_ = 0;
    bool inPass_ = false;
    bool awaiting_ = false;
    int item_ = 0;
    uint32_t sentAt_ = 0;
    std::string request_, answer_;
};

} // namespace vk
