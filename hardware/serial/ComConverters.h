#pragma once
// A/D converter modules on a COM port, clocked bit by bit through the
// handshake lines of the shared serial-port object (no byte is sent or
// received, the line settings are left alone): SERAI 1-8, 6-10 (10 or 12
// bits, found by a probe at the start of a run) and 8-12, the Conrad
// 8-channel module, the ELV ADS12 and the ELV 24-bit module with an LTC2400.
//
// A run starts every module at its first channel, and a module that gives a
// conversion one transfer late drops the first one of a run: it belongs to
// whatever was addressed before. The transfers run on the COM port's worker
// (ComLines.h): a step asks for one and a later step takes its values.
#include "hardware/serial/ComLines.h"

#include <cstdint>

namespace vk {

// ---- SERAI 1-8 ----

class TSerai18_APIPort : public TLinePort {
public:
    TSerai18_APIPort();
    std::string ClassName() const override { return "TSerai18_APIPort"; }
    void SimStart() override;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    uint16_t Got = 0;
};

class TSerai18_API : public TLineModule {
public:
    TSerai18_API();
    static constexpr const char* kClassName = "TSerai18_API";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SE-"; }
    std::string BiboName() override { return "SERAI 1-8"; }
    std::string Beschriftung() override { return ""; }
};

// ---- SERAI 6-10 ----

class TSerai610_APIPort : public TLinePort {
public:
    TSerai610_APIPort();
    std::string ClassName() const override { return "TSerai610_APIPort"; }
    void SimStart() override;
    // One transfer: address out on RTS, the previous conversion in from CTS.
    uint32_t Shift(uint8_t address);
    // Whether the test addresses read as a converter of BitCount bits.
    bool Probe();

    uint8_t Channel = 0;
    uint32_t Stamp = 0;
    uint8_t BitCount = 10;
    bool Primed = false;
    // Transfers tried by the last start's probes.
    int ProbeTries = 0;
    uint32_t NotReadySince = 0;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    // Handed to the worker and back.
    uint8_t Address = 0;
    bool Ready = false;
    uint32_t Got = 0;
};

class TSerai610_API : public TLineModule {
public:
    TSerai610_API();
    static constexpr const char* kClassName = "TSerai610_API";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "S610-"; }
    std::string BiboName() override { return "SERAI 6-10"; }
    std::string Beschriftung() override { return "SERAI 6-10"; }
};

// ---- SERAI 8-12 ----

class TSerai812_APIPort : public TLinePort {
public:
    TSerai812_APIPort();
    std::string ClassName() const override { return "TSerai812_APIPort"; }
    void SimStart() override;
    uint16_t Shift(uint8_t control);
    uint8_t Channel = 0;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    uint8_t Control = 0;
    uint16_t Got = 0;
};

class TSerai812_API : public TLineModule {
public:
    TSerai812_API();
    static constexpr const char* kClassName = "TSerai812_API";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "S812-"; }
    std::string BiboName() override { return "SERAI 8-12"; }
    std::string Beschriftung() override { return "SERAI 8-12"; }
};

// ---- Conrad 8-channel ----

class T8KanalInterface_APIPort : public TLinePort {
public:
    T8KanalInterface_APIPort();
    std::string ClassName() const override { return "T8KanalInterface_APIPort"; }
    void SimStart() override;
    uint8_t Channel = 0;
    uint32_t Stamp = 0;
    bool Primed = false;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    uint16_t Word = 0;
    uint16_t Got = 0;
};

class T8KanalInterface_API : public TLineModule {
public:
    T8KanalInterface_API();
    static constexpr const char* kClassName = "T8KanalInterface_API";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "C8K"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "Conrad-8"; }
};

// ---- ELV ADS12 ----

class TADS12_APIPort : public TLinePort {
public:
    TADS12_APIPort();
    std::string ClassName() const override { return "TADS12_APIPort"; }
    void SimStart() override;
    uint8_t Channel = 0;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    // The round's first channel, and the conversions it made.
    uint8_t First = 0;
    int Converted = 0;
    uint16_t Results[8] = {};
};

class TADS12_API : public TLineModule {
public:
    TADS12_API();
    static constexpr const char* kClassName = "TADS12_API";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADS"; }
    std::string BiboName() override { return "ELV - ADS12"; }
    std::string Beschriftung() override { return "ELV - ADS12"; }
};

// ---- ELV 24-bit module (LTC2400) ----

class TLTC2400Port : public TLinePort {
public:
    TLTC2400Port();
    std::string ClassName() const override { return "TLTC2400Port"; }
    void SimStart() override;
    uint32_t LastRead = 0;

protected:
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    bool Converting = false;
    uint32_t Got = 0;
};

class TLTC2400 : public TLineModule {
public:
    TLTC2400();
    static constexpr const char* kClassName = "TLTC2400";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LTC-"; }
    std::string BiboName() override { return "ELV-24Bit-AD\r(LTC 2400)"; }
    std::string Beschriftung() override { return ""; }
};

// The LTC2400's 32 bits (first sample in bit 31) as a signed count of
// 2^28 - 1 per full scale: the sign bit (the third) clear counts down from
// -2^28, the extended-range bit (the fourth) set above the range.
int64_t DecodeLTC2400(uint32_t bits);

// Shared with the register-clocked twins.
uint8_t Serai812Control(uint8_t channel);
uint8_t ADS12Control(uint8_t channel);
// The twelve bits the Conrad module is sent for a channel, first bit first.
uint16_t ConradWord(uint8_t channel);

} // namespace vk
