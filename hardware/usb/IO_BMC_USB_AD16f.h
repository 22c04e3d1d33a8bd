#pragma once
// BMC devices reached through a LIBADX control by a device name ("usbbase"),
// the control taken from the shared pool (TLibadxManager) at the start and
// given back at the stop: TBMC_Device is their base, TAD16f the USB-AD16f
// module: 16 analog inputs that choose their range themselves, 2 analog
// outputs, 4 digital inputs and 4 outputs, each port served at most every
// 50 ms. An error the control raises is said once a run and the run goes on.
//
// Each port is a job of the library's worker (LibadxWorker): its step hands
// over what to read or write and takes what the last exchange brought, so a
// reading reaches its pins a step or more after the exchange was asked for.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorControl.h"
#include "hardware/usb/DLL_LibadX.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vk {

class TBMC_Device;

class TBMC_DevicePort : public TIOPort, public TLibraryJob {
public:
    // Before the worker has the port: forgets what an earlier run brought.
    virtual void Begin() {}
    // The worker reads it only while the port is attached.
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
    ~TAinPort() override { Leave(); }
    std::string ClassName() const override { return "TAinPort"; }
    void MachEsJetzt() override;
    void Begin() override { reading_.Clear(); }
    // On the worker: the read of one channel with its range steps up.
    int Exchange(TLibraryWorker& worker) override;
    uint8_t Cursor = 0;
    uint8_t Range[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

private:
    struct TReading {
        uint8_t Channel = 0;
        uint8_t Range = 0;
        float Value = 0;
        int32_t Status = 0;
    };
    // The worker's while the port is busy.
    uint8_t channel_ = 0;
    uint8_t range_ = 0;
    TLatestValue<TReading> reading_;
};

class TAoutPort : public TBMC_DevicePort {
public:
    TAoutPort();
    ~TAoutPort() override { Leave(); }
    std::string ClassName() const override { return "TAoutPort"; }
    void MachEsJetzt() override;
    void Begin() override { written_.Clear(); }
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TWrite {
        bool Send[2] = {};
        Extended Value[2] = {};
        int32_t Status[2] = {};
    };
    TWrite order_; // the worker's while the port is busy
    TLatestValue<TWrite> written_;
};

class TDinPort : public TBMC_DevicePort {
public:
    TDinPort();
    ~TDinPort() override { Leave(); }
    std::string ClassName() const override { return "TDinPort"; }
    void MachEsJetzt() override;
    void Begin() override { reading_.Clear(); }
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TReading {
        bool State[4] = {};
        int32_t Status[4] = {};
    };
    TLatestValue<TReading> reading_;
};

class TDoutPort : public TBMC_DevicePort {
public:
    TDoutPort();
    ~TDoutPort() override { Leave(); }
    std::string ClassName() const override { return "TDoutPort"; }
    void MachEsJetzt() override;
    void Begin() override { written_.Clear(); }
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TWrite {
        bool Send[4] = {};
        bool On[4] = {};
        int32_t Status[4] = {};
    };
    TWrite order_; // the worker's while the port is busy
    TLatestValue<TWrite> written_;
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
