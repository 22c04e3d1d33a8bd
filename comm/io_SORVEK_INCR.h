#pragma once
// The ROTAN3 counter module on its USB virtual COM port (57600 baud, 8N1):
// three 32-bit counters CN1..CN3 and three 16-bit counters Z1..Z3, each of
// which the circuit can reset or load on a falling edge, and the digital
// ports B, C and D (D with settable directions, outputs and a frequency
// output on line D6).
//
// Request, 5 bytes: a command and a 32-bit little-endian value. 0 polls;
// "A".."F" reset counter 1..6, "G".."L" load it with its write pin; "X" sets
// the D6 frequency, "Y" port D's outputs, "Z" port D's directions (a set bit
// is an output line). Answer, 21 bytes: the input lines of B, C, D, then
// CN1..CN3 (32 bits) and Z1..Z3 (16 bits), signed little-endian.
//
// Ports, in this order: counters CN1..CN3, Z1..Z3; read B, C, D; write D;
// direction D. The ports and the codec are shared with the network form.
#include "comm/io_SORVEK_Multi.h"

namespace vk {

class TSORVEK_IncrCounterPort : public TIOPort {
public:
    TSORVEK_IncrCounterPort() { InitCounter(1); }
    std::string ClassName() const override { return "TSORVEK_IncrCounterPort"; }
    // k = 1..6: CN1..CN3, Z1..Z3.
    void InitCounter(int k);
    int Number = 1;
    // The last levels of the load and reset pins, for their edges.
    bool LastLoad = false;
    bool LastReset = false;
};

class TSORVEK_IncrDigitalPort : public TSORVEK_MultiDigitalPort {
public:
    std::string ClassName() const override { return "TSORVEK_IncrDigitalPort"; }
    // As the BRENO18's ports; the write port D ("J") gets the "FREQ" pin.
    void InitPort(char code);
};

constexpr int kRotan3RequestSize = 5;
constexpr int kRotan3AnswerSize = 21;
enum : int { kRotanCounters = 0, kRotanRead = 6, kRotanWriteD = 9, kRotanDirD = 10 };

template <class Counter, class Digital> void AddRotan3Ports(TIOInterface& itf)
{
    for (int k = 1; k <= 6; ++k) {
        auto c = std::make_unique<Counter>();
        c->InitCounter(k);
        itf.Ports.push_back(std::move(c));
    }
    for (char code : {'B', 'C', 'D', 'J', 'M'}) {
        auto p = std::make_unique<Digital>();
        p->InitPort(code);
        itf.Ports.push_back(std::move(p));
    }
}

// What the module was last told about port D; a command that is lost is not
// repeated, since these change when it is chosen.
struct TRotan3Sent {
    uint8_t Direction = 0xFF;
    uint8_t Output = 0;
    uint8_t Frequency = 0;
    // After a start both port D settings go out again.
    void Invert()
    {
        Direction = uint8_t(~Direction);
        Output = uint8_t(~Output);
    }
};

// Edges of the reset (index 0..5) and load (6..11) pins found and not yet sent.
struct TRotan3Pending {
    bool Edge[12] = {};
    void Clear()
    {
        for (bool& e : Edge)
            e = false;
    }
};

TSORVEK_IncrCounterPort& Rotan3Counter(TIOInterface& itf, int k); // k = 1..6
// The serial form's scan: a pin whose level changed is taken while no command
// is chosen yet; its falling edge then becomes the pending command. Later
// changes stay unseen until a later step.
void ScanRotan3EdgesFirst(TIOInterface& itf, TRotan3Pending& pending);
// The network form's scan: every pin, every falling edge pending.
void ScanRotan3EdgesAll(TIOInterface& itf, TRotan3Pending& pending);
// The request of the highest-priority pending edge or changed port D
// setting, else a poll; the pending edge is cleared and the setting
// remembered.
void ChooseRotan3Command(TIOInterface& itf, TRotan3Pending& pending, TRotan3Sent& sent,
                         uint8_t request[kRotan3RequestSize]);
// Bytes 0..20 of an answer onto the read ports and the counters' read pins.
void ApplyRotan3Answer(TIOInterface& itf, const uint8_t* answer);

class TSORVEK_Incr : public TDorvanSerialInterface {
public:
    TSORVEK_Incr();
    static constexpr const char* kClassName = "TSORVEK_Incr";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "µKelt"; }
    std::string BiboName() override { return "µKelt / ROTAN3"; }
    std::string Beschriftung() override { return "µKelt / ROTAN3"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void SimStart() override;

    // The request delay is kept between polls; commands go at once.
    // An answer that stops coming for this long is given up and the next
    // request goes out: one lost byte must not stall the module for the run.
    static constexpr uint32_t kAnswerTimeoutMs = 1000;

private:
    TRotan3Sent sent_;
    TRotan3Pending pending_;
    uint32_t sentAt_ = 0;
};

} // namespace vk
