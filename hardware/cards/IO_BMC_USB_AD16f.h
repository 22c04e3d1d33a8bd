#pragma once
// BMC devices reached through a LIBADX control by a device name ("usbbase"),
// the control taken from the shared pool (TLibadxManager) at the start and
// given back at the stop: TBMC_Device is their base, TAD16f the USB-AD16f
// module: 16 analog inputs that choose their range themselves, 2 analog
// outputs, 4 digital inputs and 4 outputs, each port served at most every
// 50 ms. An error the control raises is said once a run and the run goes on.
#include "hardware/cards/DLL_LibadX.h"
#include "hardware/core/Io_ports.h"
#include "hardware/core/VendorControl.h"

#include <cstdint>
#include <string>

namespace vk {

class TBMC_Device;

class TBMC_DevicePort : public TIOPort {
public:
    void* Control = nullptr;
    TBMC_Device* Owner = nullptr;
};

class TBMC_Device : public TIOInterface {
public:
    TBMC_Device();
    ~TBMC_Device() override;
    static constexpr const char* kClassName = "TBMC_Device";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "bmc-"; }
    std::string BiboName() override { return "BMC\r" + Name; }
    std::string Beschriftung() override { return Name; }
    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    std::string DeviceName;
    void* Control = nullptr;
    TControlErrors Errors;

private:
    void HandPorts(void* control);
    std::string held_; // the name the control was acquired under
};

// Ranges by code: 0 up to 1 V, 1 up to 2 V, 2 up to 5 V, 3 up to 10 V.
class TAinPort : public TBMC_DevicePort {
public:
    TAinPort();
    std::string ClassName() const override { return "TAinPort"; }
    void MachEsJetzt() override;
    uint8_t Cursor = 0;
    uint8_t Range[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

private:
    bool Read(int channel, int range, float& v);
};

class TAoutPort : public TBMC_DevicePort {
public:
    TAoutPort();
    std::string ClassName() const override { return "TAoutPort"; }
    void MachEsJetzt() override;
};

class TDinPort : public TBMC_DevicePort {
public:
    TDinPort();
    std::string ClassName() const override { return "TDinPort"; }
    void MachEsJetzt() override;
};

class TDoutPort : public TBMC_DevicePort {
public:
    TDoutPort();
    std::string ClassName() const override { return "TDoutPort"; }
    void MachEsJetzt() override;
};

class TAD16f : public TBMC_Device {
public:
    TAD16f();
    static constexpr const char* kClassName = "TAD16f";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD16f-"; }
    void getKonfigData() override;
    TAinPort& Inputs() { return static_cast<TAinPort&>(*Ports[0]); }
};

} // namespace vk
