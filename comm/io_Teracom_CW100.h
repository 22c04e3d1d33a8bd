#pragma once
// Teracom network I/O modules over SNMP version 1. Every module is read on
// the client's poll; a falling edge on a control pin sends a SET that
// switches or pulses relays, and the module is read again right after it.
// The modules answer under one of two enterprise prefixes; an interface that
// gets no answer tries the other one, and keeps the one that works.
//
// The device classes differ only in data: their pins, the OID suffixes and
// the scaling of measured values (TTeracomModel).
#include "comm/IO_SNMP_Client.h"

#include <array>
#include <string>
#include <vector>

namespace vk {

class TTeracomSNMP : public TSNMPC {
public:
    TTeracomSNMP();
    static constexpr const char* kClassName = "TTeracomSNMP";
    std::string ClassName() const override { return kClassName; }

    static const std::array<std::string, 2>& EnterprisePrefixes();
    // The prefix of the enterprise index (the base address, 0 or 1), with a
    // trailing dot.
    std::string EnterpiseID() const;
    // The current prefix followed by suffix (".3.1.1.0", say).
    std::string MapID(const std::string& suffix) const;
    virtual void BuildOIDLists();

    void readFromStream(TStream& s, TReader& r) override;

protected:
    void OnNoReply() override;
};

enum class TTeracomRead : uint8_t {
    Logic, // high when the value is not 0
    Value, // as read
    Tenth, // the value ÷ 10
};

struct TTeracomPin {
    std::string Name;
    std::string ShortName;
    std::string Suffix;
    TTeracomRead Read = TTeracomRead::Logic;
    Extended Max = 5;
};

enum class TTeracomAction : uint8_t {
    SetAll,      // every relay's write pin to its OID
    SetRelay,    // relay Relay's write pin to its OID
    One,         // 1 to Suffix
    PulseLength, // relay Relay's pulse length to Suffix
};

struct TTeracomControl {
    std::string Name;
    std::string ShortName;
    TTeracomAction Action = TTeracomAction::One;
    int Relay = 0;
    std::string Suffix;
};

struct TTeracomModel {
    const char* Name;
    const char* Praefix;
    const char* Beschriftung;
    bool Legacy = false;
    const char* DefaultHost = "192.168.1.2";
    std::vector<TTeracomPin> Write;
    std::vector<TTeracomPin> Read;
    std::vector<TTeracomControl> Controls;
    // "BSY" stays high after a missing reply until the next reply.
    bool BusyStaysOnNoReply = false;
    // Reads in three phases (8, 8 and 12 values); clears the control levels
    // at the start of a run; pulse pins carry the pulse length in ms.
    bool PhasedPolls = false;
};

// Ports: 0 "Status (Write)", 1 "Status (Read)", 2 "Control" (ending in "BSY").
class TTeracomDevice : public TTeracomSNMP {
public:
    explicit TTeracomDevice(const TTeracomModel& model);
    std::string Praefix() override { return model_.Praefix; }
    std::string BiboName() override { return model_.Name; }
    std::string Beschriftung() override { return model_.Beschriftung; }
    const TTeracomModel& Model() const { return model_; }

    void BuildOIDLists() override;
    void SimStart() override;

    // Bit i: control pin i fell and was not acted on yet.
    uint32_t PendingControls = 0;
    // Per relay, units of 100 ms (modules with pulse-length pins).
    std::array<int32_t, 4> PulseLengths{};
    uint8_t PollPhase = 0;

    TIOPort& WritePort() const { return *Ports[0]; }
    TIOPort& ReadPort() const { return *Ports[1]; }
    TIOPort& ControlPort() const { return *Ports[2]; }
    TPin& BusyPin() const { return *ControlPort().Pins.back(); }

protected:
    void BuildRequest(snmp::TMessage& request) override;
    void HandleReply(const snmp::TMessage& reply) override;
    void OnNoReply() override;
    bool RequestNow() override;

private:
    const TTeracomModel& model_;
    // A SET went out: the next check asks for a poll at once.
    bool pollAfterSet_ = false;
};

const TTeracomModel& TCW120Model();
const TTeracomModel& TCW110Model();
const TTeracomModel& TCW112Model();
const TTeracomModel& TCW180Model();
const TTeracomModel& TCW181Model();
const TTeracomModel& TCW121Model();
const TTeracomModel& TCW122Model();
const TTeracomModel& TCW240BModel();

#define VK_TERACOM_DEVICE(cls, base, model)                                   \
    class cls : public base {                                                 \
    public:                                                                   \
        cls() : base(model()) {}                                              \
        static constexpr const char* kClassName = #cls;                       \
        std::string ClassName() const override { return kClassName; }         \
                                                                              \
    protected:                                                                \
        explicit cls(const TTeracomModel& m) : base(m) {}                     \
    };
// The TCW120's class keeps its first name.
VK_TERACOM_DEVICE(TCW100, TTeracomDevice, TCW120Model)
VK_TERACOM_DEVICE(TCW110, TTeracomDevice, TCW110Model)
VK_TERACOM_DEVICE(TCW112, TTeracomDevice, TCW112Model)
VK_TERACOM_DEVICE(TCW180, TTeracomDevice, TCW180Model)
VK_TERACOM_DEVICE(TCW181, TCW180, TCW181Model)
VK_TERACOM_DEVICE(TCW121, TTeracomDevice, TCW121Model)
VK_TERACOM_DEVICE(TCW122, TCW121, TCW122Model)
VK_TERACOM_DEVICE(TCW240B, TTeracomDevice, TCW240BModel)
#undef VK_TERACOM_DEVICE

} // namespace vk
