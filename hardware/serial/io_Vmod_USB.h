#pragma once
// The USB versions of the Kolter VModul modules: relay/opto (16 relays, 16
// inputs), the 16-bit TTL prototype board, the 16-channel A/D module and its
// one-channel mini variant. They sit behind a virtual COM port with the same
// handshake lines as their RS232 twins (IO_VMod.h), and differ in three ways:
// the line runs at 256000 baud 7N1 without flow control, the module is reset
// after the port opened, and the clock is one 0x00 byte on the transmit line
// instead of the break state. The A/D module's data bits come in inverted.
//
// The first step of a run asks for the reset, which the COM port's worker
// makes before any other transfer (its pauses are the worker's); every run
// sends the relays at its first transfer (R1 alone too); a port that does
// not open leaves the inputs as they are.
#include "hardware/serial/IO_VMod.h"

namespace vk {

// The USB clock over a port's lines: the VModul frames with byte clocks.
class TVModulUSBBits : public TVModulBits {
public:
    TVModulUSBBits(TComLines& lines, bool analog) : TVModulBits(lines), C(lines), analog_(analog) {}
    // Relay and input ports: break off, one 0x00 byte. A/D: the byte, 2 ms.
    void ClockPulse(double ms) override;
    // RTS frame, 16 bits least significant first, DTR 1 ms each, byte clocks.
    void SetRelaisUSB(uint16_t pattern);
    // Latch, then input 1 .. 16, each read before its clock and 7 ms after it.
    uint16_t ReadInputsUSB();
    // The control byte (channel + 1), DTR 1 ms and a clock per bit.
    void ADSendControlUSB(uint8_t control);
    // A DTR pulse loads the result; 16 bits, set where CTS is clear.
    uint16_t ADRead16USB();
    TComLines& C;

private:
    bool analog_;
};

// 256000 baud, 7 data bits, no parity, 1 stop bit, no flow control.
void SetVModulUSBLine(TCate& c);

class TVModulUSBOutPort : public TVModulOutPort {
public:
    TVModulUSBOutPort();
    std::string ClassName() const override { return "TVModulUSBOutPort"; }
    void set_relais(uint16_t pattern) override;

protected:
    TVModulBits& Bits() override { return usb_; }
    void ResetTransfer() override;
    TVModulUSBBits usb_{Lines, false};
};

class TVModulUSBInPort : public TVModulInPort {
public:
    TVModulUSBInPort();
    std::string ClassName() const override { return "TVModulUSBInPort"; }

protected:
    // At most every 16 ms.
    bool Prepare() override;
    uint16_t ReadBits() override;
    TVModulBits& Bits() override { return usb_; }
    TVModulUSBBits usb_{Lines, false};
};

class TVModulUSB : public TVModul {
public:
    TVModulUSB();
    static constexpr const char* kClassName = "TVModulUSB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VM"; }
    std::string BiboName() override { return "Kolter\rVModul-I/O-USB"; }
    std::string Beschriftung() override { return "Kolter VModul-I/O-USB"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    bool ResetPending = false;
};

class TxcomUSBOutPort : public TVModulUSBOutPort {
public:
    TxcomUSBOutPort();
    std::string ClassName() const override { return "TxcomUSBOutPort"; }
};

class TxcomUSB : public TVModulUSB {
public:
    TxcomUSB();
    static constexpr const char* kClassName = "TxcomUSB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Proto"; }
    std::string BiboName() override { return "Kolter\rUSB-PROTO"; }
    std::string Beschriftung() override { return "Kolter USB-Proto"; }
};

class TVModulADUSBAInPort : public TVModulADAInPort {
public:
    TVModulADUSBAInPort();
    std::string ClassName() const override { return "TVModulADUSBAInPort"; }
    // The state of a new run; the reset comes with the interface's first step.
    void SimStart() override;

protected:
    void SendRequest(uint8_t control) override;
    uint16_t ReadResult() override;
    void ResetTransfer() override;
    TVModulBits& Bits() override { return usb_; }
    TVModulUSBBits usb_{Lines, true};
};

class TVModulADUSB : public TVModulAD {
public:
    TVModulADUSB();
    static constexpr const char* kClassName = "TVModulADUSB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VM-AD"; }
    std::string BiboName() override { return "Kolter\rVModul-A/D-USB"; }
    std::string Beschriftung() override { return "Kolter VModul A/D-USB"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    bool ResetPending = false;
};

class TMini_ADAInPort : public TVModulADUSBAInPort {
public:
    TMini_ADAInPort();
    std::string ClassName() const override { return "TMini_ADAInPort"; }
};

class TMini_AD : public TVModulADUSB {
public:
    TMini_AD();
    static constexpr const char* kClassName = "TMini_AD";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "VAD"; }
    std::string BiboName() override { return "Kolter mini\rVModul-A/D-USB"; }
    std::string Beschriftung() override { return "A/D"; }
};

} // namespace vk
