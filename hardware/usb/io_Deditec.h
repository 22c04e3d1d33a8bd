#pragma once
// DEDITEC modules through the DELIB library (DLL_DEDITEC_DELIB.h). Each
// component wraps one library function on one channel of one module (the
// module type and number): digital in and out, analog in and out, the
// module's output time-out, a free special command and a counter read.
//
// All DEDITEC components of a run take turns: every step call of any of
// them serves the next one in a rotation. The library talks to its modules
// over USB, serial lines, CAN or Ethernet, so a served component only hands
// its order (what to write, what to read) to the library's worker
// (DelibWorker), which makes the calls one at a time in that order and
// rests the request delay after each; the values read reach the pins in a
// later step. A module opened by several components is closed once at the
// stop, after the worker has ended.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// The request delay lives in this driver Integer of the port's first pin, so
// the pin record keeps it.
constexpr int kDelibDelaySlot = 7;
constexpr int kDelibDefaultDelay = 5;
// A new time-out component's seconds (its row offers 1..30000).
constexpr int kDelibDefaultTimeout = 10;

// The worker that makes the DEDITEC calls of a run.
TLibraryWorker& DelibWorker();

// What a served component asks the worker to do: the function, the channel,
// up to four arguments or a value, and the rest after the call.
struct TDelibOrder {
    uint8_t Function = 0;
    uint32_t Channel = 0;
    uint32_t Args[4] = {};
    float Value = 0;
    int Rest = 0;
};

// What the worker read.
struct TDelibReading {
    uint32_t Bits = 0;
    double Value = 0;
};

class TDEDITECPort : public TIOPort, public TLibraryJob {
public:
    std::string ClassName() const override { return "TDEDITECPort"; }
    // The pins of a function code; none for an unknown one.
    virtual void BuildPins(int code) { (void)code; }
    int RequestDelay() const;
    void SetRequestDelay(int ms);

    // Served by the rotation: hands the order over (MachEsJetzt of each
    // kind). In the step: takes what the worker read.
    void TakeReading();
    int Exchange(TLibraryWorker& worker) override;
    // On the worker: the library call of the order.
    virtual void Transfer(const TDelibOrder& order) { (void)order; }
    virtual void Collect(const TDelibReading& reading) { (void)reading; }

    uint32_t Handle = 0;
    uint8_t Function = 1;
    int32_t Channel = 0;
    int32_t Range = 0;

protected:
    // Hands the order to the worker; the exchange follows it.
    void Order(const TDelibOrder& order);
    void Put(const TDelibReading& reading) { latest_.Put(reading); }

private:
    int delayWithoutPins_ = kDelibDefaultDelay;
    TLatestValue<TDelibOrder> order_;
    TLatestValue<TDelibReading> latest_;
    TDelibReading reading_;
};

class TDEDITECInterface : public TIOInterface {
public:
    TDEDITECInterface();
    ~TDEDITECInterface() override;
    static constexpr const char* kClassName = "TDEDITECInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DELIB"; }
    std::string Beschriftung() override { return "DELIB"; }

    // Serves the next component of the rotation.
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    int RunConfigDialog() override;

    // Loads the library; says once with the caption "DELIB" when it is missing.
    static bool CheckLibrary();
    // The components of the running circuit, in their turn order.
    static const std::vector<TDEDITECInterface*>& Rotation();

    // Frees the pins, gives the port those of the code and keeps the delay.
    void SetFunction(int code);

    TDEDITECPort& Port() { return static_cast<TDEDITECPort&>(*Ports[0]); }
    int32_t ModuleType = 0;   // 0..32, the module id; 0 none
    int32_t ModuleNumber = 0; // 0..255
    uint32_t Handle = 0;
};

// The module-type list (index = module id) and the range list.
const std::vector<std::string>& DelibModuleTypes();
const std::vector<std::string>& DelibRanges();
// Library mode code of a range index (0 for an unknown one) and the clamp of
// volts or milliamperes written in it (false: none).
uint32_t DelibModeCode(int range);
bool DelibRangeClamp(int range, double& lo, double& hi);

// ---- digital ----

class TDEDITEC_DINPort : public TDEDITECPort {
public:
    TDEDITEC_DINPort();
    std::string ClassName() const override { return "TDEDITEC_DINPort"; }
    void BuildPins(int code) override;
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    void Collect(const TDelibReading& reading) override;
};

class TDEDITEC_DOUTPort : public TDEDITECPort {
public:
    TDEDITEC_DOUTPort();
    std::string ClassName() const override { return "TDEDITEC_DOUTPort"; }
    void BuildPins(int code) override;
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    uint64_t Last = 0;
};

class TDEDITEC_ReadDI : public TDEDITECInterface {
public:
    TDEDITEC_ReadDI();
    static constexpr const char* kClassName = "TDEDITEC_ReadDI";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rDigital In"; }
    const TSettingsTable& Settings() const override;
};

class TDEDITEC_WriteDO : public TDEDITECInterface {
public:
    TDEDITEC_WriteDO();
    static constexpr const char* kClassName = "TDEDITEC_WriteDO";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rDigital Out"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

// ---- analog ----

class TDEDITEC_DAPort : public TDEDITECPort {
public:
    TDEDITEC_DAPort();
    std::string ClassName() const override { return "TDEDITEC_DAPort"; }
    void BuildPins(int code) override;
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    int32_t LastInt = 0;
    // The first step of a run writes whatever the value.
    bool First = true;
};

class TDEDITEC_ADPort : public TDEDITECPort {
public:
    TDEDITEC_ADPort();
    std::string ClassName() const override { return "TDEDITEC_ADPort"; }
    void BuildPins(int code) override;
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    void Collect(const TDelibReading& reading) override;
};

class TDEDITEC_WriteDA : public TDEDITECInterface {
public:
    TDEDITEC_WriteDA();
    static constexpr const char* kClassName = "TDEDITEC_WriteDA";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rAnalog Out"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

class TDEDITEC_ReadAD : public TDEDITECInterface {
public:
    TDEDITEC_ReadAD();
    static constexpr const char* kClassName = "TDEDITEC_ReadAD";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rAnalog In"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

// ---- time-out, special command, counter ----

class TDEDITEC_TimeoutPort : public TDEDITECPort {
public:
    TDEDITEC_TimeoutPort();
    std::string ClassName() const override { return "TDEDITEC_TimeoutPort"; }
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    int32_t Seconds = kDelibDefaultTimeout;
    uint32_t LastTick = 0;
};

class TDEDITEC_Timeout : public TDEDITECInterface {
public:
    TDEDITEC_Timeout();
    static constexpr const char* kClassName = "TDEDITEC_Timeout";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rTimeout"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
    TDEDITEC_TimeoutPort& TimeoutPort() { return static_cast<TDEDITEC_TimeoutPort&>(Port()); }
};

class TDEDITEC_SpecialCmdPort : public TDEDITECPort {
public:
    TDEDITEC_SpecialCmdPort();
    std::string ClassName() const override { return "TDEDITEC_SpecialCmdPort"; }
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    void Collect(const TDelibReading& reading) override;
};

class TDEDITEC_SpecialCmd : public TDEDITECInterface {
public:
    TDEDITEC_SpecialCmd();
    static constexpr const char* kClassName = "TDEDITEC_SpecialCmd";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rSpecial Command"; }
    const TSettingsTable& Settings() const override;
};

class TDEDITEC_GetCounterPort : public TDEDITECPort {
public:
    TDEDITEC_GetCounterPort();
    std::string ClassName() const override { return "TDEDITEC_GetCounterPort"; }
    void MachEsJetzt() override;
    void Transfer(const TDelibOrder& order) override;
    void Collect(const TDelibReading& reading) override;
    int32_t Mode = 0;
};

class TDEDITEC_GetCounter : public TDEDITECInterface {
public:
    TDEDITEC_GetCounter();
    static constexpr const char* kClassName = "TDEDITEC_GetCounter";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "DELIB\rGet Counter"; }
    const TSettingsTable& Settings() const override;
};

} // namespace vk
