#pragma once
// The Kolter VModul modules on the handshake lines of a COM port: the relay
// and opto-input module (16 relays, 16 inputs) and the 16-channel A/D module.
// Both shift 16-bit registers through the lines of the shared serial-port
// object (VModulBits.h); no byte is sent. A run sends the relays at its
// first step whatever they are, and starts the A/D module at channel 0. The
// frames run on the COM port's worker (ComLines.h).
#include "hardware/serial/ComLines.h"

#include <cstdint>

namespace vk {

class TVModulOutPort : public TLinePort {
public:
    TVModulOutPort();
    std::string ClassName() const override { return "TVModulOutPort"; }
    void SimStart() override;
    // Sends a relay pattern (the USB twins send it their way); on the worker.
    virtual void set_relais(uint16_t pattern);
    // The pattern last sent; -1: none yet in this run.
    int32_t LastPattern = -1;

protected:
    // The bit routines over this port's lines.
    virtual TVModulBits& Bits() { return bits_; }
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    TVModulBits bits_{Lines};
    uint16_t Sending = 0;
};

class TVModulInPort : public TLinePort {
public:
    TVModulInPort();
    std::string ClassName() const override { return "TVModulInPort"; }
    void SimStart() override;
    uint32_t LastRead = 0;
    bool ReadOnce = false;

protected:
    virtual TVModulBits& Bits() { return bits_; }
    // On the worker: the sixteen inputs.
    virtual uint16_t ReadBits();
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    TVModulBits bits_{Lines};
    uint16_t Got = 0;
};

class TVModul : public TLineModule {
public:
    TVModul();
    static constexpr const char* kClassName = "TVModul";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VModul"; }
    std::string BiboName() override { return "Kolter\rVModul-I/O"; }
    std::string Beschriftung() override { return "Kolter VModul-I/O (RS232)"; }
    // The COM number lives in the base address of the stored record.
    const TSettingsTable& Settings() const override;
    void readFromStream(TStream& s, TReader& r) override;
};

// Range codes of the A/D module's jumper: 0 +/-10 V, 1 0..10 V, 2 +/-5 V,
// 3 0..5 V, 4 0..2.5 V, 5 0..25 mA; another gives +/-10 V.
void VModulADRange(int code, Extended& min, Extended& max);

class TVModulADAInPort : public TLinePort {
public:
    TVModulADAInPort();
    std::string ClassName() const override { return "TVModulADAInPort"; }
    void SimStart() override;
    void SetRange(int code);

    // A transfer requests the current channel, the next one reads it.
    bool RequestPending = false;
    uint8_t Channel = 0;
    uint32_t LastTransfer = 0;
    bool Transferred = false;

protected:
    virtual TVModulBits& Bits() { return bits_; }
    // On the worker: the request of a channel (its control byte), the read
    // of its result.
    virtual void SendRequest(uint8_t control);
    virtual uint16_t ReadResult();
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;

private:
    TVModulBits bits_{Lines};
    bool Receiving = false;
    uint8_t Asked = 0;
    uint16_t Got = 0;
};

class TVModulAD : public TLineModule {
public:
    TVModulAD();
    static constexpr const char* kClassName = "TVModulAD";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VM-AD"; }
    std::string BiboName() override { return "Kolter\rVModul-A/D"; }
    std::string Beschriftung() override { return "Kolter VModul A/D (RS232)"; }
    const TSettingsTable& Settings() const override;
    void SimStart() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    TVModulADAInPort& Inputs() const;
    int32_t RangeCode = 0;
};

} // namespace vk
