#pragma once
// The BMC meM-PIO and USB-PIO modules through the meM-PIO control: 24 lines
// laid out like an 8255 (ports A and B, port C in two halves of four), each
// of the four groups an input or an output. The directions are kept as the
// 8255 mode-set byte (ControlWord: bit 7 always, bit 4 A input, bit 1 B
// input, bit 0 C low input, bit 3 C high input). Port C goes out as one byte
// of both halves, written by the C-high port.
//
// The module number (0: none; no access then) is the interface's device
// number, edited as four hex digits.
#include "hardware/cards/BmcControls.h"

#include <cstdint>

namespace vk {

class TBMCMEMPIO;

namespace mempiogroup {
enum : uint8_t { A, B, CLow, CHigh };
}

class TMEMPIOPort : public TIOPort {
public:
    TMEMPIOPort(TBMCMEMPIO& owner, uint8_t group);
    std::string ClassName() const override;
    virtual void SetAsInput();
    virtual void SetAsOutput();
    void MachEsJetzt() override;
    void SimStart() override;

    TBMCMEMPIO& Owner;
    const uint8_t Group;
    // The value last written to the module.
    uint16_t Shadow = 0;
    // C low: its output bits as last taken from its pins.
    uint16_t LowNibble = 0;

private:
    void SetDirection(bool input);
};

class TBMCMEMPIO : public TBmcModule {
public:
    TBMCMEMPIO();
    static constexpr const char* kClassName = "TBMCMEMPIO";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "meM-PIO-"; }
    std::string BiboName() override { return "BMC\rmeM-PIO"; }
    std::string Beschriftung() override { return Name; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    // Gives each port the direction of ControlWord (and so the module, with
    // a device number above 0).
    void CopyAddressToPorts() override;

    TMEMPIOPort& Port(uint8_t group) { return static_cast<TMEMPIOPort&>(*Ports[group]); }
    // ControlWord's bit of a group's input direction.
    static uint8_t InputBit(uint8_t group);

    int32_t ControlWord = 0x8A;

protected:
    void SetDisableErrors() override;
    void SetCardId(int32_t card) override;
    void Service() override;
    bool MayStep() const override { return BaseAddress != 0; }
};

class TBMCUSBPIO : public TBMCMEMPIO {
public:
    TBMCUSBPIO();
    static constexpr const char* kClassName = "TBMCUSBPIO";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USB-PIO-"; }
    std::string BiboName() override { return "BMC\rUSB-PIO"; }
};

} // namespace vk
