#pragma once
// ETDL network I/O modules through the library "ETDL.dll" (here ".so"): one
// component reads eight digital inputs, one writes eight digital outputs, one
// reads an analog input, each of a module at an IPv4 address. Each polls at
// its own request delay (on the program clock). The library talks to its
// stations over the network, and a station that does not answer holds a
// call for the library's own time-out: so the connect and every exchange run
// on the library's worker (ETDLWorker), one at a time, and a step only asks
// for an exchange, hands over the output byte and takes what was read last.
//
// The analog component's type and channel live in driver Integers of its
// pin, so the pin record keeps them (a project without them reads 0).
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/ETDL/ETDL.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TETDLEntries {
    etdl::Connect_t ETDL_Connect = nullptr;
    etdl::Disconnect_t ETDL_Disconnect = nullptr;
    etdl::ReadDigital_t ReadDigital = nullptr;
    etdl::WriteDigital_t WriteDigital = nullptr;
    etdl::Status_t ETDL_Status = nullptr;
    etdl::ReadAnalog_t ReadAnalog = nullptr;
};

extern bool ETDLLoaded;
extern TETDLEntries ETDL;
bool LoadETDLDLL();
void UnloadETDLDLL();
TVendorLibrary& ETDLLibrary();
// The worker that makes every ETDL call of a run.
TLibraryWorker& ETDLWorker();

// "192.168.1.10" <-> 0xC0A8010A. A text that is not four numbers 0..255
// joined by dots gives 0.
std::string IPToText(uint32_t address);
uint32_t TextToIP(const std::string& text);

// The driver Integers of the analog pin that hold the type and the channel.
constexpr int kETDLTypeSlot = 0;
constexpr int kETDLChannelSlot = 1;

// What the worker read in one exchange.
struct TETDLReading {
    uint8_t Bits = 0;
    float Value = 0;
};

class TETDLPort : public TIOPort, public TLibraryJob {
public:
    std::string ClassName() const override { return "TETDLPort"; }
    void MachEsJetzt() override;
    // Start of a run: joins the worker, which connects first.
    void Begin();
    int Exchange(TLibraryWorker& worker) override;
    // On the worker: the library calls of this port's kind.
    virtual void Transfer(TLibraryWorker& worker) = 0;
    // In the step: false when this exchange has nothing to do.
    virtual bool Prepare() { return true; }
    // In the step: what the worker read.
    virtual void Collect(const TETDLReading& r) { (void)r; }

    // The connection as the worker found it.
    enum TLink : int { kUntried, kLinked, kRefused };
    TLink Link() const { return TLink(link_.load(std::memory_order_acquire)); }

    uint32_t Address = 0;
    int32_t Module = 0;
    int32_t RequestDelay = 0; // ms, 0..5300
    uint32_t LastTick = 0;
    bool Connected = false;

protected:
    TLatestValue<TETDLReading> latest_;

private:
    std::atomic<int> link_{kUntried};
    std::atomic<bool> io_{false};
    TETDLReading reading_;

protected:
    // The station and module the step asked for, for the worker.
    std::atomic<uint32_t> address_{0}, module_{0};
};

class TETDL_DINPort : public TETDLPort {
public:
    TETDL_DINPort();
    std::string ClassName() const override { return "TETDL_DINPort"; }
    void Transfer(TLibraryWorker& worker) override;
    void Collect(const TETDLReading& r) override;
};

class TETDL_DOUTPort : public TETDLPort {
public:
    TETDL_DOUTPort();
    std::string ClassName() const override { return "TETDL_DOUTPort"; }
    void SimStart() override;
    bool Prepare() override;
    void Transfer(TLibraryWorker& worker) override;
    uint8_t Last = 0;

private:
    std::atomic<uint8_t> wanted_{0};
};

class TETDL_AINPort : public TETDLPort {
public:
    TETDL_AINPort();
    std::string ClassName() const override { return "TETDL_AINPort"; }
    bool Prepare() override;
    void Transfer(TLibraryWorker& worker) override;
    void Collect(const TETDLReading& r) override;
    int32_t Type() const;
    int32_t Channel() const;
    void SetType(int32_t t);
    void SetChannel(int32_t c);

private:
    std::atomic<uint32_t> type_{0}, channel_{0};
};

class TETDLInterface : public TIOInterface {
public:
    TETDLInterface();
    ~TETDLInterface() override;
    static constexpr const char* kClassName = "TETDLInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ETDL"; }
    std::string Beschriftung() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    const TSettingsTable& Settings() const override;
    static bool CheckLibrary();
    TETDLPort& Port() { return static_cast<TETDLPort&>(*Ports[0]); }
    bool Connected = false;
};

class TETDL_ReadDI : public TETDLInterface {
public:
    TETDL_ReadDI();
    static constexpr const char* kClassName = "TETDL_ReadDI";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "ETDL\rRead DI"; }
};

class TETDL_WriteDO : public TETDLInterface {
public:
    TETDL_WriteDO();
    static constexpr const char* kClassName = "TETDL_WriteDO";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "ETDL\rWrite DO"; }
};

class TETDL_ReadAI : public TETDLInterface {
public:
    TETDL_ReadAI();
    static constexpr const char* kClassName = "TETDL_ReadAI";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "ETDL\rRead AIN"; }
    const TSettingsTable& Settings() const override;
    TETDL_AINPort& Analog() { return static_cast<TETDL_AINPort&>(Port()); }
};

} // namespace vk
