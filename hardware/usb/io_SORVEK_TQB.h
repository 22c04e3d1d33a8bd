#pragma once
// The SORVEK USB TQB: eight relays behind a shift register on the output
// lines of a CH341 bridge (D5 data, D3 shift clock, D0 latch). A new relay
// byte is shifted out bit by bit, top bit first, with 5 ms pauses, about
// 45 ms a byte, on the chip's worker: the step hands the byte over and goes
// on, and takes the next change once the write is done. The first step of
// every run sends the byte whatever the last run left.
#include "hardware/usb/CH341Board.h"

#include <cstdint>

namespace vk {

class TSORVEK_TQB_Port : public TIOPort {
public:
    TSORVEK_TQB_Port();
    std::string ClassName() const override { return "TSORVEK_TQB_Port"; }
};

class TSORVEK_TQB : public TCH341Board {
public:
    TSORVEK_TQB();
    static constexpr const char* kClassName = "TSORVEK_TQB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "TQB-"; }
    std::string BiboName() override { return "SORVEK\rUSB TQB"; }
    std::string Beschriftung() override { return "REL"; }
    std::string CheckText() const override { return "USB TQB"; }
    void SimStart() override;
    void MachEsJetzt() override;
    TSORVEK_TQB_Port& Relays() const { return static_cast<TSORVEK_TQB_Port&>(*Ports[0]); }

    // The relay byte sent last (REL1 = bit 0).
    uint8_t LastByte = 0;
    // Set at the start: the next step sends whatever the byte.
    bool SendPending = true;

private:
    // A write was handed over and not yet looked at.
    bool writing_ = false;
};

} // namespace vk
