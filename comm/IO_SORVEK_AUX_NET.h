#pragma once
// The auxiliary lines of a network module of the family: inputs C0..C5, the
// lines D2..D7 and the module's LED, in plain text datagrams on the family's
// UDP port. Each due request sends one command per changed output
// ("AUXD<k>ON"/"AUXD<k>OFF", "LEDON"/"LEDOFF") when writing is allowed,
// then "GETAUX", which the module answers with four hexadecimal digits:
// bits 8..13 C0..C5, bits 2..7 D2..D7, bit 0 the LED.
#include "comm/DorvanNetInterface.h"

namespace vk {

class TSORVEK_AUX_NET_DIO : public TIOPort {
public:
    TSORVEK_AUX_NET_DIO() { InitPort('R'); }
    std::string ClassName() const override { return "TSORVEK_AUX_NET_DIO"; }
    // 'R' the read port (C0..C5, D2..D7, LED), 'W' the write port (D2..D7, LED).
    void InitPort(char code);
};

// The read port's mask (bit 0 C0 .. bit 12 LED) of a module answer; false
// when the answer is not four hexadecimal digits.
bool AuxMaskOfAnswer(const char* answer, size_t n, uint16_t& mask);

class TSORVEK_AUX_NET : public TDorvanNetInterface {
public:
    TSORVEK_AUX_NET();
    static constexpr const char* kClassName = "TSORVEK_AUX_NET";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Dorvan / AUX"; }
    std::string Beschriftung() override { return "Dorvan / AUX"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    bool ProhibitWrite = true;
};

} // namespace vk
