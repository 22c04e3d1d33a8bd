#pragma once
// BK PRECISION 1856D frequency counter on a COM port (9600 baud, 8N1, DTR on
// and RTS off), with 3-byte commands ended by CR and the counter's pause of
// 100 ms after each. The control port switches remote mode, function, gate
// time and hold, and asks for a reading ("D0") at every step; the data port
// turns each reply line into the value in base units and the value and unit
// texts.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialReads.h"

#include <cstddef>
#include <string_view>

namespace vk {

constexpr double kBkCommandWaitMs = 100;
constexpr size_t kBkMaxLine = 256;
constexpr int kBkMaxReadPerStep = kLineBytesPerStep;

class TBK1856DControlPort : public TSerialPort {
public:
    TBK1856DControlPort();
    std::string ClassName() const override { return "TBK1856DControlPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    // What was last sent; reset at the start of a run, so the first step
    // sends the remote state (and in remote mode every setting).
    int RemoteSent = -1; // -1 nothing yet, 0 low, 1 high
    int HoldSent = -1;
    Extended ModeSent = -1;
    Extended GateSent = -1;

private:
    // False when the run ended during the counter's pause.
    bool Send(char a, char b);
};

class TBK1856DDataPort : public TSerialPort {
public:
    TBK1856DDataPort();
    std::string ClassName() const override { return "TBK1856DDataPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    // The factor of the unit text's prefix: its first letter (k K M G m u n p).
    static Extended UnitFactor(std::string_view unit);

private:
    void TakeLine();
    char text_[kBkMaxLine];
    size_t size_ = 0;
    bool overflowed_ = false;
};

class TBK1856D : public TSerialInterface {
public:
    TBK1856D();
    static constexpr const char* kClassName = "TBK1856D";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "BKP-"; }
    std::string BiboName() override { return "BK PRECISION\r1856D"; }
    std::string Beschriftung() override { return "BKP 1856D"; }
    void SetComDefaults() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
