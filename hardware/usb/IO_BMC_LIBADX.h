#pragma once
// BMC devices reached through the LIBADX control, shared per device name
// through the pool (TLibadxManager):
// - TBMC_LIBADX: one pin whose meaning the user picks from seven functions
//   (analog in or out, digital port in or out, one digital line in or out,
//   port direction) with an index and a range or line number;
// - TBMC_AD25A: the iM-AD25a network module (16 analog inputs, 4 digital
//   outputs), pooled as "im:" + its IP address.
// Each port looks at the device once every 101 steps. The looks are jobs of
// the library's worker (LibadxWorker): a step hands over what to write and
// takes what the last look read, so a reading reaches its pin a step or more
// after the look, and the steps of a look still under way do not count.
//
// A missing library shows the driver-missing box at a start; a control that
// cannot be created or a device that does not open is said once a run. The
// interface then stays idle and the run goes on.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/DLL_LibadX.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vk {

// How often the ports look at the device: once in this many steps + 1.
constexpr uint32_t kLibadxStepCountdown = 100;

namespace libadxfn {
enum : uint8_t { AnalogIn, AnalogOut, DigitalIn, DigitalOut, DigitalInLine, DigitalOutLine, DigitalDirection, Count };
}

class TBMC_LIBADXPort : public TIOPort, public TLibraryJob {
public:
    TBMC_LIBADXPort();
    ~TBMC_LIBADXPort() override { Leave(); }
    std::string ClassName() const override { return "TBMC_LIBADXPort"; }
    // Gives the port the one pin of this function (a code above 6: a pin
    // without names that the step leaves alone).
    void SetFunction(uint8_t code);
    void MachEsJetzt() override;
    // On the worker: the access of the last look.
    int Exchange(TLibraryWorker& worker) override;
    // Start of a run, before the worker has the port.
    void Begin();

    uint8_t Function = libadxfn::DigitalOut;
    int32_t Index = 0;
    int32_t RangeOrLine = 0;
    void* Control = nullptr;
    uint32_t StepCountdown = 0;
    // What was last handed to the device.
    Extended LastValue = 0;
    bool LastState = false;

private:
    // One access: what the look asked for, and what the control answered.
    struct TAccess {
        uint8_t Function = 0;
        int32_t Index = 0;
        int32_t RangeOrLine = 0;
        Extended Value = 0;
        bool High = false;
        int32_t Status = 0;
        double Read = 0;
    };
    TAccess access_; // the worker's while the port is busy
    TLatestValue<TAccess> done_;
};

class TBMC_LIBADX : public TIOInterface {
public:
    TBMC_LIBADX();
    ~TBMC_LIBADX() override;
    static constexpr const char* kClassName = "TBMC_LIBADX";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LibadX-"; }
    std::string BiboName() override { return "BMC\rLibadX"; }
    std::string Beschriftung() override { return Name; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    TBMC_LIBADXPort& Port() { return static_cast<TBMC_LIBADXPort&>(*Ports[0]); }

    std::string DeviceName;
    void* Control = nullptr;

private:
    // The name the control was acquired under (the page may change the name while it is held).
    std::string held_;
};

class TBMC_AD25A_AInPort : public TIOPort, public TLibraryJob {
public:
    TBMC_AD25A_AInPort();
    ~TBMC_AD25A_AInPort() override { Leave(); }
    std::string ClassName() const override { return "TBMC_AD25A_AInPort"; }
    void MachEsJetzt() override;
    // On the worker: the sixteen channels, 25 ms apart.
    int Exchange(TLibraryWorker& worker) override;
    void SimStart() override;
    int32_t Range = 1;
    void* Control = nullptr;
    uint32_t StepCountdown = 0;

private:
    // The channels read so far in a scan (bit c - 1 for channel c).
    struct TScan {
        float Value[16] = {};
        uint16_t Read = 0;
    };
    int32_t range_ = 1; // the worker's while the port is busy
    TLatestValue<TScan> scan_;
};

class TBMC_AD25A_Digital1bis4 : public TIOPort, public TLibraryJob {
public:
    TBMC_AD25A_Digital1bis4();
    ~TBMC_AD25A_Digital1bis4() override { Leave(); }
    std::string ClassName() const override { return "TBMC_AD25A_Digital1bis4"; }
    void MachEsJetzt() override;
    // On the worker: the changed outputs, 25 ms apart.
    int Exchange(TLibraryWorker& worker) override;
    // Every output goes to the module in the first look of a run.
    void SimStart() override;
    void* Control = nullptr;
    uint32_t StepCountdown = 0;
    bool LastState[4] = {};
    bool Sent = false;

private:
    // The worker's while the port is busy.
    bool send_[4] = {};
    bool high_[4] = {};
};

class TBMC_AD25A : public TIOInterface {
public:
    TBMC_AD25A();
    ~TBMC_AD25A() override;
    static constexpr const char* kClassName = "TBMC_AD25A";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "iM-"; }
    std::string BiboName() override { return "BMC\riM-AD25a"; }
    std::string Beschriftung() override { return Name; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;

    TBMC_AD25A_AInPort& Inputs() { return static_cast<TBMC_AD25A_AInPort&>(*Ports[0]); }
    TBMC_AD25A_Digital1bis4& Outputs() { return static_cast<TBMC_AD25A_Digital1bis4&>(*Ports[1]); }
    // The pool's name of the module: "im:" + Address.
    std::string PoolName() const { return "im:" + Address; }

    std::string Address = "0.0.0.0";
    void* Control = nullptr;

private:
    // The name the control was acquired under (the address may change while held).
    std::string held_;
};

} // namespace vk
