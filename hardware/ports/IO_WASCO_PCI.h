#pragma once
// One register of one Wasco PCI board (analog, digital, opto-isolated and
// timer cards of one maker) through the Windows library "Wasco.dll": the
// user picks the board from those the library lists (numbered from 1; 0 is
// none), a function (read or write a byte, word or double word) and the
// register by name. The register is accessed once on every falling edge of
// the "Clock" pin, which the circuit drives. The board number is the base
// address.
#include "hardware/framework/Io_ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

namespace wascoregs {
constexpr int kCount = 129;
// The register's name and its offset (an index beyond the table gives 0).
const char* Name(int index);
uint16_t Offset(int index);
} // namespace wascoregs

class TWascoFunctionPort : public TIOPort {
public:
    TWascoFunctionPort();
    std::string ClassName() const override { return "TWascoFunctionPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // 0..2 read a byte, word, double word; 3..5 write one. Builds the pins.
    void SetFunction(int function);
    int DataBits() const { return Function % 3 == 0 ? 8 : Function % 3 == 1 ? 16 : 32; }
    TPin* ClockPin() { return Pin(DataBits()); }

    uint8_t Function = 0;
    uint8_t RegisterIndex = 15; // "OPTO_IN_A"
    bool LastClock = false;
    // Whether the run found the board and the register.
    bool Usable = false;
};

class TWasco : public TIOInterface {
public:
    TWasco();
    static constexpr const char* kClassName = "TWasco";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "WSCO-"; }
    std::string BiboName() override { return "WASCO\rPCI PORT"; }
    std::string Beschriftung() override { return "WASCO PCI PORT"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;

    TWascoFunctionPort& Port() const { return static_cast<TWascoFunctionPort&>(*Ports[0]); }
    // The page's board list: "Kein", then the boards the library lists.
    std::vector<std::string> BoardNames;
};

} // namespace vk
