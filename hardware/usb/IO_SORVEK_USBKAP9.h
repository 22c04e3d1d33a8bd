#pragma once
// The SORVEK USB-KAP9: nine digital outputs on a CH341 bridge, switched
// through the module's library (DLL_USBKAP9.h). The outputs are written when
// they change and at the first step of every run; a write the library
// refuses is sent again at the next step. Every step waits 1 ms (the
// circuit steps on). The device index (0..32) is the base address.
//
// The library calls run on the module's worker: the step hands a changed
// word over and learns in a later step whether it was taken.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <cstdint>
#include <memory>

namespace vk {

class TUSBKAP9;

// One output word for the module, and whether the library took it.
struct TUSBKAP9Write final : TLibraryJob {
    uint32_t Index = 0;
    uint32_t Data = 0;
    bool Sent = false;
    int Exchange(TLibraryWorker&) override;
};

class TUSBKAP9Port : public TIOPort {
public:
    TUSBKAP9Port();
    std::string ClassName() const override { return "TUSBKAP9Port"; }
    void MachEsJetzt() override;
    // The CH341 data word of a pin mask (pin i = bit i).
    static uint32_t DataWord(uint16_t mask);
    // The mask sent last; -1: none, the next step sends.
    int32_t LastMask = -1;
    // The module's interface, whose worker takes the words.
    TUSBKAP9* Owner = nullptr;
};

class TUSBKAP9 : public TIOInterface {
public:
    TUSBKAP9();
    ~TUSBKAP9() override;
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

    // The port's step: hands mask over unless a word is still out, and
    // takes the answer to the last one. False while the module is idle.
    bool Write(uint16_t mask);

private:
    void Release();
    bool opened_ = false;
    uint32_t index_ = 0;
    // A word was handed over and its answer not yet taken.
    bool writing_ = false;
    uint16_t writtenMask_ = 0;
    TUSBKAP9Write write_;
    TLibraryCall open_;
    TLibraryCall close_;
    TLibraryWorker* worker_ = nullptr;
};

} // namespace vk
