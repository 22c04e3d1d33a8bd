#pragma once
// The BRENO18 module on the network: the serial form's request inside a data
// frame of the module-family protocol. Writing is off unless the user allows
// it; then only the lines whose pins changed are driven from the circuit, the
// others keep what the module reports. A read request (reference code + 128)
// asks for 24 bytes: the 15 of the serial answer and the module's direction
// registers of B, C and D (set bit = output), which refresh the direction
// image the writes are built on.
//
// A request goes out when the delay has passed and its answer is taken in the
// next step. After a failed send or a missing answer the interface pauses
// 20000 ms; the pins keep their last values.
#include "comm/DorvanNetInterface.h"

namespace vk {

class TSORVEK_BRENO18_NET_DIO : public TSORVEK_MultiDigitalPort {
public:
    std::string ClassName() const override { return "TSORVEK_BRENO18_NET_DIO"; }
};

class TSORVEK_BRENO18_NET_AIN : public TSORVEK_MultiAInPort {
public:
    std::string ClassName() const override { return "TSORVEK_BRENO18_NET_AIN"; }
};

class TSORVEK_BRENO18_NET : public TDorvanNetInterface {
public:
    TSORVEK_BRENO18_NET();
    static constexpr const char* kClassName = "TSORVEK_BRENO18_NET";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Dorvan / BRENO18"; }
    std::string Beschriftung() override { return "Dorvan / BRENO18"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    bool ProhibitWrite = true;

    bool DirectionImageValid() const { return imageValid_; }
    // Per port B, C, D: a set bit for every line the module reports as input
    // (port D in bits 2..7).
    uint8_t DirectionImage(int i) const { return image_[i]; }

private:
    void RequestPhase();
    void AnswerPhase();

    // Lines of a failed write go out again with the next one.
    void KeepUnconfirmed();

    bool idle_ = true;
    int expected_ = 24;
    uint8_t image_[3] = {0, 0, 0};
    bool imageValid_ = false;
    // Lines of a write that was not answered: sent again with the next write.
    uint8_t unconfirmedDir_[3] = {0, 0, 0};
    uint8_t unconfirmedOut_[3] = {0, 0, 0};
    uint8_t sentDir_[3] = {0, 0, 0};
    uint8_t sentOut_[3] = {0, 0, 0};
};

} // namespace vk
