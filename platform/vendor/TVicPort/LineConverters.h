#pragma once
// Serial converter modules as they answer on the handshake lines of a COM
// port: the port drives DTR, RTS and the break state of its transmit line,
// the module answers on CTS and DSR. The simulated port library puts them
// behind its UART registers; the tests' recording line backend puts them
// behind a port object's lines. Plain C++ with no dependencies, so both can
// include it.
//
// Modules (value[c] is the conversion of channel c). The SERAI modules are
// powered by the transmit line in break and start afresh when it comes on.
//   S18      8 bits: an RTS pulse loads the conversion, CTS shows its top bit,
//            each falling DTR edge shifts the next one out.
//   S610     10 (or 12) bits, 4-bit addresses: each rising DTR edge takes an
//            address bit from RTS and shows a result bit on CTS, most
//            significant first, from the conversion of the previous
//            transfer; after width clocks the address is converted.
//            Addresses 11, 12 and 13 are the test voltages (half, bottom and
//            top of the range); DSR shows `ready`.
//   S812     12 bits behind a control byte: DTR clock, RTS data; a control
//            byte starts with its first 1; its channel code is the inverted
//            one of the driver's table; then 16 falling edges shift out the
//            conversion (or pattern[c]) left-aligned on CTS.
//   Conrad   12 clocks on DTR with data on RTS (start bit, three select bits,
//            eight more); CTS shows the previous conversion inverted, one bit
//            per rising edge, most significant first. RTS rising while DTR is
//            high ends the transfer and converts the channel its last twelve
//            bits selected.
//   ADS12    chip select = break off; RTS clock, DTR data; a control byte
//            (as S812, codes as the driver's), converted when deselected; the
//            next select shifts 16 bits (conversion left-aligned, or
//            pattern[c]) out on falling RTS edges, CTS inverted.
//   LTC2400  an RTS pulse starts a read of the 32-bit word, bit 31 first on
//            CTS, each falling DTR edge the next bit; outside a read CTS shows
//            busy, else bit 31 (end of conversion, low when ready).
//   VModulIO 16-bit shift registers: while RTS is on, each rising break edge
//            shifts DTR in (least significant first) and RTS falling sets the
//            relays; with RTS off a rising DTR edge loads the inputs, CTS shows
//            input 1 and each rising break edge the next input.
//   VModulAD as VModulIO, but the frame carries a control byte (channel + 1)
//            and the load gives that channel's 16-bit conversion.
#include <cstdint>
#include <vector>

namespace portsim {

enum class ConverterKind : int {
    S18 = 1,
    S610 = 2,
    S812 = 3,
    Conrad = 4,
    ADS12 = 5,
    LTC2400 = 6,
    VModulIO = 7,
    VModulAD = 8,
    S610_12 = 9, // the 12-bit variant of S610
};

class LineConverter {
public:
    explicit LineConverter(ConverterKind k) : kind(k)
    {
        for (auto& p : pattern)
            p = -1;
        const uint32_t top = k == ConverterKind::S610_12 ? 4095 : 1023;
        value[11] = uint16_t(top / 2);
        value[12] = 0;
        value[13] = uint16_t(top);
    }

    ConverterKind kind;
    uint16_t value[16] = {};
    int64_t pattern[16]; // -1: none
    uint32_t word32 = 0; // LTC2400
    bool busy = false;   // LTC2400
    bool ready = true;   // S610 DSR
    uint16_t inputs = 0; // VModulIO
    uint16_t relays = 0; // VModulIO
    // What the module took in: control bytes, addresses, relay frames
    // (frame bit count << 16 | bits), in order; and every data bit.
    std::vector<uint32_t> words;
    std::vector<int> bits;

    bool Cts() const { return cts_; }
    bool Dsr() const { return kind == ConverterKind::S610 || kind == ConverterKind::S610_12 ? ready : false; }

    // The lines' new levels.
    void Lines(bool dtr, bool rts, bool brk)
    {
        const bool dtrUp = dtr && !dtr_, dtrDown = !dtr && dtr_;
        const bool rtsUp = rts && !rts_, rtsDown = !rts && rts_;
        const bool brkUp = brk && !brk_, brkDown = !brk && brk_;
        dtr_ = dtr;
        rts_ = rts;
        brk_ = brk;
        // SERAI modules draw their supply from the transmit line held in
        // break: switching it on resets them.
        if (brkUp && (kind == ConverterKind::S18 || kind == ConverterKind::S610 || kind == ConverterKind::S610_12 ||
                      kind == ConverterKind::S812)) {
            count_ = 0;
            in_ = 0;
            state_ = State::Idle;
        }
        switch (kind) {
        case ConverterKind::S18:
            if (rtsDown) {
                shift_ = value[0] & 0xFF;
                cts_ = shift_ & 0x80;
            }
            if (dtrDown) {
                shift_ = (shift_ << 1) & 0xFF;
                cts_ = shift_ & 0x80;
            }
            break;
        case ConverterKind::S610:
        case ConverterKind::S610_12: {
            const int width = kind == ConverterKind::S610_12 ? 12 : 10;
            if (dtrUp) {
                cts_ = (out_ >> (width - 1 - count_)) & 1;
                in_ = (in_ << 1) | (rts ? 1 : 0);
                bits.push_back(rts ? 1 : 0);
                if (++count_ == width) {
                    const uint32_t address = (in_ >> (width - 4)) & 0x0F;
                    words.push_back(address);
                    out_ = value[address] & ((1u << width) - 1);
                    count_ = 0;
                    in_ = 0;
                }
            }
            break;
        }
        case ConverterKind::S812:
            if (dtrUp)
                ControlBit(rts);
            if (dtrDown)
                OutputFall(false);
            break;
        case ConverterKind::ADS12:
            if (brkUp) { // deselected: a complete control byte converts
                state_ = state_ == State::Converting ? State::Converted : State::Idle;
            }
            if (brkDown) {
                if (state_ == State::Converted) {
                    state_ = State::Output;
                    count_ = 0;
                } else {
                    state_ = State::Idle;
                }
            }
            if (!brk && rtsUp)
                ControlBit(dtr);
            if (!brk && rtsDown)
                OutputFall(true);
            break;
        case ConverterKind::Conrad:
            if (dtrUp) {
                ++count_;
                cts_ = count_ <= 12 ? !((out_ >> (12 - count_)) & 1) : true;
                in_ = ((in_ << 1) | (rts ? 1 : 0)) & 0x0FFF;
                bits.push_back(rts ? 1 : 0);
            }
            // RTS rising while the clock is high ends a transfer: the last
            // twelve bits select the channel converted for the next one.
            if (rtsUp && dtr && count_ > 0) {
                words.push_back(in_);
                const uint32_t s1 = (in_ >> 10) & 1, s2 = (in_ >> 9) & 1, s3 = (in_ >> 8) & 1;
                out_ = value[s1 | s3 << 1 | s2 << 2] & 0x0FFF;
                count_ = 0;
                in_ = 0;
            }
            break;
        case ConverterKind::LTC2400:
            if (busy) { // converting: CTS stays set, no read starts
                reading_ = false;
                cts_ = true;
            } else if (rtsDown) {
                reading_ = true;
                count_ = 0;
                cts_ = (word32 >> 31) & 1;
            } else if (dtrDown && reading_) {
                if (++count_ >= 32) {
                    reading_ = false;
                    cts_ = busy || ((word32 >> 31) & 1);
                } else {
                    cts_ = (word32 >> (31 - count_)) & 1;
                }
            } else if (!reading_) {
                cts_ = busy || ((word32 >> 31) & 1);
            }
            break;
        case ConverterKind::VModulIO:
        case ConverterKind::VModulAD:
            if (rtsUp) {
                count_ = 0;
                in_ = 0;
            }
            if (brkUp && rts) {
                const int b = dtr ? 1 : 0;
                bits.push_back(b);
                if (kind == ConverterKind::VModulIO)
                    in_ = (in_ >> 1) | uint32_t(b) << 15;
                else if (count_ < 8)
                    in_ |= uint32_t(b) << count_;
                ++count_;
            }
            if (rtsDown && count_ > 0) {
                words.push_back(uint32_t(count_) << 16 | (in_ & 0xFFFF));
                if (kind == ConverterKind::VModulIO && count_ == 16)
                    relays = uint16_t(in_);
                if (kind == ConverterKind::VModulAD && count_ == 8 && in_ >= 1 && in_ <= 16)
                    out_ = value[in_ - 1];
                count_ = 0;
            }
            if (dtrUp && !rts) {
                shift_ = kind == ConverterKind::VModulIO ? inputs : out_;
                cts_ = shift_ & 1;
            }
            if (brkUp && !rts) {
                shift_ >>= 1;
                cts_ = shift_ & 1;
            }
            break;
        }
    }

private:
    enum class State { Idle, Control, Converting, Converted, Output };

    // A rising clock of the control-byte converters (S812, ADS12).
    void ControlBit(bool data)
    {
        if (state_ == State::Idle && data) {
            state_ = State::Control;
            in_ = 1;
            count_ = 1;
        } else if (state_ == State::Control) {
            in_ = (in_ << 1) | (data ? 1 : 0);
            if (++count_ < 8)
                return;
            words.push_back(in_);
            int channel = 0;
            if (kind == ConverterKind::S812) {
                static const uint32_t codes[8] = {7, 3, 6, 2, 5, 1, 4, 0};
                for (int c = 0; c < 8; ++c)
                    if (codes[c] == ((in_ >> 4) & 7))
                        channel = c;
            } else {
                channel = int(((in_ >> 6) & 1) | ((in_ >> 3) & 6));
            }
            out_ = pattern[channel] >= 0 ? uint32_t(pattern[channel]) & 0xFFFF : uint32_t(value[channel] & 0x0FFF) << 4;
            count_ = 0;
            skipFall_ = true;
            state_ = kind == ConverterKind::S812 ? State::Output : State::Converting;
        }
    }

    // A falling clock: the next result bit (ADS12 shows it inverted).
    void OutputFall(bool inverted)
    {
        if (state_ != State::Output)
            return;
        if (kind == ConverterKind::S812 && skipFall_) {
            skipFall_ = false;
            return;
        }
        const bool b = (out_ >> (15 - count_)) & 1;
        cts_ = inverted ? !b : b;
        if (++count_ == 16)
            state_ = State::Idle;
    }

    bool dtr_ = false, rts_ = false, brk_ = false, cts_ = false;
    bool reading_ = false, skipFall_ = false;
    State state_ = State::Idle;
    uint32_t shift_ = 0, in_ = 0, out_ = 0;
    int count_ = 0;
};

} // namespace portsim
