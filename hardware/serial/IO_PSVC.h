#pragma once
// Voltcraft PSP laboratory power supplies on a COM port (2400 baud, 8N1),
// with 3-byte frames: command, value high byte, value low byte. The set port
// ("WRITE") runs a cycle of queries and settings at each step, with the
// supply's 100 ms pause after every frame; the get port ("READ") decodes the
// replies. The model the supply reports chooses the limits and the scaling.
//
// While the supply is silent only the model query goes out; ten cycles
// without a reply switch ERROR on and the readings to 0.
//
// The replies are checked as they are taken: a byte lost or added on the
// line would otherwise shift every later frame, so that garbage read as
// voltages, currents and model. Bytes that do not start a plausible reply
// are skipped until one does, and ERROR is on for the step that skipped.
#include "hardware/serial/IO_srial.h"

#include <cstddef>
#include <cstdint>

namespace vk {

constexpr double kPspFrameWaitMs = 100;
// Replies a step takes at most (the cycle asks four questions).
constexpr int kPspMaxReadPerStep = 300;

// The limits and scale factors of a model (1..3; anything else: unknown).
struct TPspModel {
    Extended ULimit, ILimit;
    Extended UFactor;    // U out sent and U read
    Extended UMaxFactor; // voltage limit sent
    Extended IMaxFactor; // current limit sent
    Extended IReadFactor;
};
const TPspModel& PspModel(int model);

// The frame of a command and a value, the value rounded (halves to even) and
// limited to 0..65535.
void PspFrame(uint8_t command, Extended value, uint8_t out[3]);

class TPSVCGetPort;

class TPSVCSetPort : public TSerialPort {
public:
    TPSVCSetPort();
    std::string ClassName() const override { return "TPSVCSetPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    TPSVCGetPort* Get = nullptr;
    bool FirstPass = true;
    bool LastEnable = false;

private:
    // Writes the frame and waits the supply's pause; false when the run
    // ended meanwhile.
    bool Send(uint8_t command, uint8_t high, uint8_t low);
    // The pin limited to 0..limit (the pin itself takes the limit), sent.
    bool SendSetting(int pin, uint8_t command, Extended limit, Extended factor);
};

class TPSVCGetPort : public TSerialPort {
public:
    TPSVCGetPort();
    std::string ClassName() const override { return "TPSVCGetPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    uint8_t Model = 0;
    int32_t AliveCount = 0;
    // Bytes skipped to find the next reply, since the run started.
    int64_t SkippedBytes = 0;

private:
    // Takes the complete replies off the received bytes; true when bytes
    // had to be skipped.
    bool TakeReplies();
    bool Plausible(const uint8_t* frame) const;
    void Apply(const uint8_t* frame);

    static constexpr size_t kCapacity = 64;
    uint8_t buf_[kCapacity];
    size_t size_ = 0;
};

class TPSVC : public TSerialInterface {
public:
    TPSVC();
    static constexpr const char* kClassName = "TPSVC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PSP-"; }
    std::string BiboName() override { return "Voltcraft\rPSP Power Supply"; }
    std::string Beschriftung() override { return "PSP"; }
    void SetComDefaults() override;
    void SimStop() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    TPSVCSetPort& SetPort() const { return static_cast<TPSVCSetPort&>(*Ports[0]); }
    TPSVCGetPort& GetPort() const { return static_cast<TPSVCGetPort&>(*Ports[1]); }

    // Switch the output off when a run ends.
    bool AutoOff = false;
};

} // namespace vk
