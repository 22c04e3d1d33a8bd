#pragma once
// The Kolter mini USB modules (counter, D/A converter, relay/opto I/O, 16-bit
// TTL prototype board, 4-channel opto output and input). They show up as a
// virtual COM port, but no byte goes to them: a synchronous bit-serial link
// runs on the port's handshake lines, RTS framing a transfer, DTR carrying
// the data out, the break state clocking and CTS carrying the module's bits
// in. One port is served per step: the step takes what the port's last
// transfer read and asks the COM port's worker for the next (ComLines.h), so
// a value shows a step or more later and the step waits for no line.
//
// Every run sends what the outputs are at its first transfer (an output
// pattern equal to one sent in an earlier run is sent again), and its first
// step asks for the module's reset, which the worker makes before any other
// transfer of the run.
#include "hardware/serial/ComLines.h"

#include <cstdint>

namespace vk {

// The shift routines of the mini modules over one port's lines.
class TKolterBits {
public:
    explicit TKolterBits(THandshakeLines& lines) : L(lines) {}
    virtual ~TKolterBits() = default;
    virtual void DataHigh() { L.SetDtr(true); }
    virtual void DataLow() { L.SetDtr(false); }
    // Break off, on, 6 ms, off: the module shifts on the rising edge.
    virtual void ClockPulse();
    // Bits 0 .. last of w, least significant first, in one RTS frame.
    virtual void ShiftOut(uint16_t w, uint8_t last);
    // A DTR pulse loads the module's register; bits 0 .. last come in on CTS.
    virtual uint16_t ShiftIn(uint8_t last);
    THandshakeLines& L;
};

// Lines to rest, then eight empty RTS frames of 3 ms: the module starts over.
void KolterResetModule(THandshakeLines& lines);

class TKolterUSBPort : public TLinePort {
public:
    TKolterUSBPort();
    std::string ClassName() const override { return "TKolterUSBPort"; }
    void SimStart() override;
    TKolterBits Bits{Lines};
    // What this run sent last; -1: nothing yet.
    int32_t LastSent = -1;

protected:
    // An output port's Prepare: hands w over unless it is what this run sent
    // last; true when it is to go out.
    bool HandOver(uint16_t w, uint8_t last);
    // An input port reads at every turn; an output port sends what HandOver
    // took, and keeps it as sent once it went out.
    bool Prepare() override { return true; }
    int Transfer() override;
    void Deliver(bool ok) override;
    void ResetTransfer() override;
    uint16_t Word = 0;
    uint8_t Last = 0;
    uint32_t Got = 0;
};

class TKolterUSBInterface : public TLineModule {
public:
    TKolterUSBInterface();
    static constexpr const char* kClassName = "TKolterUSBInterface";
    std::string ClassName() const override { return kClassName; }
    // No port yet; 256000 baud, 7 data bits, no parity, 1 stop bit.
    void SetComDefaults() override;
    void SimStart() override;
    // Nothing while a port waits; the first step of a run asks for the
    // module's reset, every later one serves the next port.
    void MachEsJetzt() override;
    // Asks for the reset sequence through the first port's lines.
    virtual void ResetModule();

    int32_t NextPort = 0;
    bool ResetPending = false;
};

// ---- counter ----

class TMini_CounterInPort : public TKolterUSBPort {
public:
    TMini_CounterInPort();
    std::string ClassName() const override { return "TMini_CounterInPort"; }

protected:
    int Transfer() override;
    void Deliver(bool ok) override;
};

class TMini_CounterOutPort : public TKolterUSBPort {
public:
    TMini_CounterOutPort();
    std::string ClassName() const override { return "TMini_CounterOutPort"; }
    void SimStart() override;
    bool LastReset = false;

protected:
    // A falling RST sends the two words that clear the counter.
    bool Prepare() override;
    int Transfer() override;
    void Deliver(bool ok) override;
};

class TMini_Counter : public TKolterUSBInterface {
public:
    TMini_Counter();
    static constexpr const char* kClassName = "TMini_Counter";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CNT"; }
    std::string BiboName() override { return "Kolter mini\rUSB-Counter "; }
    std::string Beschriftung() override { return "CNT"; }
};

// ---- D/A converter ----

class TMini_DACOutPort : public TKolterUSBPort {
public:
    TMini_DACOutPort();
    std::string ClassName() const override { return "TMini_DACOutPort"; }

protected:
    bool Prepare() override;
};

class TMini_DAC : public TKolterUSBInterface {
public:
    TMini_DAC();
    static constexpr const char* kClassName = "TMini_DAC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DAC"; }
    std::string BiboName() override { return "Kolter mini\rVModul-D/A-USB"; }
    std::string Beschriftung() override { return "DAC"; }
};

// ---- relay and opto I/O ----

class TMini_IOOutPort : public TKolterUSBPort {
public:
    TMini_IOOutPort();
    std::string ClassName() const override { return "TMini_IOOutPort"; }

protected:
    bool Prepare() override;
};

class TMini_IOInPort : public TKolterUSBPort {
public:
    TMini_IOInPort();
    std::string ClassName() const override { return "TMini_IOInPort"; }

protected:
    int Transfer() override;
    void Deliver(bool ok) override;
};

class TMini_IO : public TKolterUSBInterface {
public:
    TMini_IO();
    static constexpr const char* kClassName = "TMini_IO";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "I/O"; }
    std::string BiboName() override { return "Kolter mini\rVModul-I/O-USB"; }
    std::string Beschriftung() override { return "I/O"; }
};

// ---- 16-bit TTL prototype board ----

class TMini_ProtoOutPort : public TKolterUSBPort {
public:
    TMini_ProtoOutPort();
    std::string ClassName() const override { return "TMini_ProtoOutPort"; }

protected:
    bool Prepare() override;
};

class TMini_ProtoInPort : public TKolterUSBPort {
public:
    TMini_ProtoInPort();
    std::string ClassName() const override { return "TMini_ProtoInPort"; }

protected:
    int Transfer() override;
    void Deliver(bool ok) override;
};

class TMini_Proto : public TKolterUSBInterface {
public:
    TMini_Proto();
    static constexpr const char* kClassName = "TMini_Proto";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "I/O"; }
    std::string BiboName() override { return "Kolter mini\rVModul-Proto-USB"; }
    std::string Beschriftung() override { return "USB-PROTO"; }
};

// ---- 4-channel opto output and input ----

class TOpto4OutOutPort : public TKolterUSBPort {
public:
    TOpto4OutOutPort();
    std::string ClassName() const override { return "TOpto4OutOutPort"; }

protected:
    bool Prepare() override;
};

class TOpto4Out : public TKolterUSBInterface {
public:
    TOpto4Out();
    static constexpr const char* kClassName = "TOpto4Out";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "OUT"; }
    std::string BiboName() override { return "Kolter mini\rUSB OPTO-4 OUT"; }
    std::string Beschriftung() override { return "OPTO-4"; }
};

class TOpto4InInPort : public TKolterUSBPort {
public:
    TOpto4InInPort();
    std::string ClassName() const override { return "TOpto4InInPort"; }

protected:
    int Transfer() override;
    void Deliver(bool ok) override;
};

class TOpto4In : public TKolterUSBInterface {
public:
    TOpto4In();
    static constexpr const char* kClassName = "TOpto4In";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "INP"; }
    std::string BiboName() override { return "Kolter mini\rUSB OPTO-4 INP"; }
    std::string Beschriftung() override { return "OPTO-4"; }
};

} // namespace vk
