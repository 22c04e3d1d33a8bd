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
//
// The calls run on the library's worker (see BmcControls.h): an input
// reaches its pins in the step after its exchange.
#include "hardware/usb/BmcControls.h"

#include <cstdint>

namespace vk {

class TBMCMEMPIO;

namespace mempiogroup {
enum : uint8_t { A, B, CLow, CHigh };
}

class TMEMPIOPort : public TBmcPort {
public:
    TMEMPIOPort(TBMCMEMPIO& owner, uint8_t group);
    std::string ClassName() const override;
    virtual void SetAsInput();
    virtual void SetAsOutput();
    void MachEsJetzt() override;
    void Call(void* control) override;
    void SimStart() override;
    // On the worker: the group's direction.
    void DirectionCall(void* control, bool input) const;

    TBMCMEMPIO& Owner;
    const uint8_t Group;
    // The value last written to the module.
    uint16_t Shadow = 0;
    // C low: its output bits as last taken from its pins.
    uint16_t LowNibble = 0;

    // The direction the last step saw (the worker's while the module is busy).
    bool DirInput = false;

private:
    void SetDirection(bool input);
    int16_t Number() const;
    // The worker's while the module is busy: what to read and write, and
    // what the read brought.
    bool readDue_ = false;
    bool writeDue_ = false;
    uint16_t write_ = 0;
    bool read_ = false;
    int32_t readValue_ = 0;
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

    // Says that a direction changed: the module gets it now, or with the
    // next exchange while a run is on.
    void DirectionChanged(TMEMPIOPort& port, bool input);

protected:
    void StartCalls(void* control) override;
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
