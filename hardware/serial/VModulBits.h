#pragma once
// Modules clocked bit by bit through the handshake lines of a COM port, and
// the bit routines of the VModul family over them: a 16-bit shift register
// framed by RTS, with DTR as the data line, the break state as the clock and
// CTS as the module's answer. Kept free of the port object, so that the USB
// twins, which clock the same registers differently, reuse the frames.
#include <cstdint>

namespace vk {

// The handshake lines of one port as a clocked module sees them.
class THandshakeLines {
public:
    virtual ~THandshakeLines() = default;
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    virtual void SetBreak(bool on) = 0;
    virtual bool Cts() = 0;
    virtual bool Dsr() = 0;
    // A wait of the bit timing (the sign of ms does not matter): on the
    // port's worker a pause that a stop cuts short.
    virtual void Wait(double ms) = 0;
    // A plain pause (the start of a run, or on the worker).
    virtual void Sleep(int ms) = 0;
    // False once a line could not be set or the port closed; the calls after
    // that do nothing, so a broken transfer ends at once.
    virtual bool Ok() const = 0;
};

// The VModul bit routines. The clock pulse is virtual: the USB twins pulse
// the transmit line with a byte instead of the break state.
class TVModulBits {
public:
    explicit TVModulBits(THandshakeLines& lines) : L(lines) {}
    virtual ~TVModulBits() = default;

    // Break off, on, wait ms, off: the module shifts on the rising edge.
    virtual void ClockPulse(double ms);
    // DTR to the bit, then 1 ms.
    void DataBit(bool high);

    // Relay and input module.
    // One RTS frame of 16 bits, least significant first, each clocked 3 ms.
    void SetRelais(uint16_t pattern);
    // RTS off, a DTR pulse: the module loads its 16 inputs.
    void LatchInputs();
    // Latch, then input 1 .. 16 as bits 0 .. 15, each read before its clock.
    uint16_t ReadInputs();

    // A/D module.
    // Lines to rest, then eight empty RTS frames (plain pauses: start only).
    void ADReset();
    // The control byte (channel + 1) in one RTS frame, least significant first.
    void ADSendControl(uint8_t control);
    // A DTR pulse loads the result; 16 bits, least significant first.
    uint16_t ADRead16();

    THandshakeLines& L;
};

} // namespace vk
