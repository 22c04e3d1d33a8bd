#pragma once
// One 8254 counter of a Meilhaus ME-1400, ME-4600 or ME-8100 card, through
// the card family's library (the one its port drivers bind): the start value
// is loaded on a falling edge of "Laden" and the count is read every step.
// The board number (0..31) is the base address.
#include "hardware/ports/MeilhausDLL.h"

#include <cstdint>

namespace vk {

namespace me8254 {
enum TKind : uint8_t { ME1400 = 0, ME4600 = 1, ME8100 = 2 };
// The start value as loaded: 0..65535, halves to even.
uint16_t StartValue(Extended v);
// The mode word CntWrite gets for a kind.
int32_t ModeWord(int kind, int mode);
} // namespace me8254

class TME8254Port : public TMeilhausPort {
public:
    uint8_t CardKind = 0;
    int32_t CounterNo = 0;
    uint8_t CounterMode = 0;
};

class TME8254LadeRegister : public TME8254Port {
public:
    TME8254LadeRegister();
    std::string ClassName() const override { return "TME8254LadeRegister"; }
    void MachEsJetzt() override;
    // The last state of "Laden"; low when created.
    bool LastState = false;
};

class TME8254CounterRegister : public TME8254Port {
public:
    TME8254CounterRegister();
    std::string ClassName() const override { return "TME8254CounterRegister"; }
    void MachEsJetzt() override;
    // The count last read.
    uint32_t LastCount = 0;
};

class TME8254 : public TMeilhausCard {
public:
    TME8254();
    static constexpr const char* kClassName = "TME8254";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "8254-"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "8254"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void CopyAddressToPorts() override;
    void SimStart() override;

    int32_t CardKind = 0;
    int32_t CounterNo = 0;
    int32_t CounterMode = 0;
    int32_t ClockSource = 0;
};

} // namespace vk
