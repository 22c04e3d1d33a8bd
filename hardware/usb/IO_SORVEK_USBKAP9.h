#pragma once
// The SORVEK USB-KAP9: nine digital outputs on a CH341 bridge, switched
// through the module's library (DLL_USBKAP9.h). The outputs are written when
// they change and at the first step of every run; a write the library
// refuses is sent again at the next step. Every step waits 1 ms (the
// circuit steps on). The device index (0..32) is the base address.
#include "hardware/core/Io_ports.h"

#include <cstdint>

namespace vk {

class TUSBKAP9Port : public TIOPort {
public:
    TUSBKAP9Port();
    std::string ClassName() const override { return "TUSBKAP9Port"; }
    void MachEsJetzt() override;
    // The CH341 data word of a pin mask (pin i = bit i).
    static uint32_t DataWord(uint16_t mask);
    // The mask sent last; -1: none, the next step sends.
    int32_t LastMask = -1;
};

class TUSBKAP9 : public TIOInterface {
public:
    TUSBKAP9();
    static constexpr const char* kClassName = "TUSBKAP9";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USBKAP9-"; }
    std::string BiboName() override { return "SORVEK\rUSB-KAP9"; }
    std::string Beschriftung() override { return "USB-KAP9"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    bool CheckLibrary();
    TUSBKAP9Port& Outputs() const { return static_cast<TUSBKAP9Port&>(*Ports[0]); }

private:
    bool opened_ = false;
};

} // namespace vk
