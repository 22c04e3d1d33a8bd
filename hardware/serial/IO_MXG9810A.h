#pragma once
// Voltcraft MXG-9810A frequency counter on a COM port (9600 baud, 8N1, DTR
// on and RTS off for the cable): the request "D" is answered with lines
// ended by CR; a 23-character record of the function "FRQ" gives frequency,
// gate time, channel, hold and attenuator. Reads are paced at 200 ms.
//
// One request is out at a time. An answer that never comes (a lost or
// damaged line) is given up after a time-out that allows for the gate time
// last shown, and the counter is asked again.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialInstruments.h"

#include <cstdint>
#include <string_view>

namespace vk {

struct TMxgReading {
    Extended Frequency = 0;
    Extended GateTime = 0;
    bool ChannelA = false;
    bool Hold = false;
    bool Attenuator = false;
};

// A record of exactly 23 characters; Frq is set when its function is "FRQ".
bool DecodeMxg9810A(std::string_view record, TMxgReading& out, bool& frq);

constexpr uint32_t kMxgReadPaceMs = 200;
// How long an answer may take beyond the gate time.
constexpr uint32_t kMxgAnswerMs = 2000;
constexpr size_t kMxgMaxLine = 50;

class TVoltcraft_MXG9810AStatusPort : public TSerialPort {
public:
    TVoltcraft_MXG9810AStatusPort();
    std::string ClassName() const override { return "TVoltcraft_MXG9810AStatusPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    bool ReplyPending = false;
    // Tick counts of the last read and of the request out.
    uint32_t LastRead = 0;
    uint32_t Asked = 0;

private:
    void HandleLine(std::string_view line);
    TReceivedText text_;
};

class TVoltcraft_MXG9810A : public TSerialInterface {
public:
    TVoltcraft_MXG9810A();
    static constexpr const char* kClassName = "TVoltcraft_MXG9810A";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "MXG"; }
    std::string BiboName() override { return "Voltcraft\rMXG-9810A"; }
    std::string Beschriftung() override { return "MXG-9810A"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
