#pragma once
// ELV radio receiver for weather sensors on a COM port: it sends an 8-byte
// record (02, sensor code, five data bytes, 03) for every telegram of any
// sensor it hears. One interface stands for one sensor (type and address
// 0..7, or the remote control); several interfaces on one COM port serve the
// sensors of one receiver.
//
// Each receiver (COM port) has a record buffer of its own: every step reads
// what the port holds into it, and each interface takes the newest complete
// record of its code. Receivers on other ports never mix into it.
#include "hardware/serial/IO_srial.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk {

class TCate;

// What one receiver sent: the record being read, and the newest complete
// record of every code with a count of how many came.
class TWeatherReceiver {
public:
    static constexpr int Codes = 128;
    struct TRecord {
        uint8_t Data[5] = {};
        uint32_t Count = 0;
    };

    void Clear();
    // Takes one byte of the receiver; false when it ended a damaged record.
    bool Receive(uint8_t b);
    // Reads what the port holds; the number of damaged records in it.
    int ReadFrom(TCate& port);
    const TRecord& Latest(int code) const { return latest_[size_t(code & 0x7F)]; }

    // The receiver of COM number n (0..100).
    static TWeatherReceiver& OfPort(int n);

private:
    uint8_t record_[8] = {};
    int fill_ = 0; // bytes of the record read so far; 0: waiting for 02
    std::array<TRecord, Codes> latest_{};
};

class TWettersensorInPort : public TSerialPort {
public:
    TWettersensorInPort();
    std::string ClassName() const override { return "TWettersensorInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    uint8_t Code() const { return code_; }
    // A new code gives the port the name and pins of its sensor type; a code
    // of no type leaves it without pins.
    void SetCode(uint8_t code);
    // Sets the pins from the data bytes of a record of this port's code.
    void Decode(const uint8_t (&d)[5]);

    int ComNumber = 0;

private:
    uint8_t code_ = 0xFF;
    uint32_t seen_ = 0;
};

class TWettersensor : public TSerialInterface {
public:
    TWettersensor();
    static constexpr const char* kClassName = "TWettersensor";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "W-"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "W"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    static constexpr int TypeCount = 13;
    static constexpr uint8_t RemoteCode = 127;
    // The base code of type index t (0..12): 127 for the remote control.
    static uint8_t BaseCode(int type);
    // The type index of a code, or -1 when no type has it.
    static int TypeOf(uint8_t code);
    // The code of type index t at address a.
    static uint8_t CodeOf(int type, int address);

    TWettersensorInPort& Sensor() const { return static_cast<TWettersensorInPort&>(*Ports[0]); }

    // The page's variables, taken from the code when it opens.
    int32_t TypeIndex = 1;
    int32_t Address = 0;

private:
    void Preview();
};

} // namespace vk
