#pragma once
// ETDL network I/O modules through the library "ETDL.dll" (here ".so"): one
// component reads eight digital inputs, one writes eight digital outputs, one
// reads an analog input, each of a module at an IPv4 address. Each polls at
// its own request delay; one busy flag shared by all keeps their library
// exchanges one at a time (the pauses inside an exchange are port waits, so
// the circuit steps on, and the other ETDL components wait their turn).
//
// The analog component's type and channel live in driver Integers of its
// pin, so the pin record keeps them (a project without them reads 0).
#include "hardware/core/Io_ports.h"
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

// "192.168.1.10" <-> 0xC0A8010A. A text that is not four numbers 0..255
// joined by dots gives 0.
std::string IPToText(uint32_t address);
uint32_t TextToIP(const std::string& text);

// The driver Integers of the analog pin that hold the type and the channel.
constexpr int kETDLTypeSlot = 0;
constexpr int kETDLChannelSlot = 1;

class TETDLPort : public TIOPort {
public:
    std::string ClassName() const override { return "TETDLPort"; }
    void MachEsJetzt() override;
    // The exchange of this port's kind.
    virtual void Exchange() = 0;

    uint32_t Address = 0;
    int32_t Module = 0;
    int32_t RequestDelay = 0; // ms, 0..5300
    uint32_t LastTick = 0;
    bool Connected = false;
    // Set while any ETDL exchange runs.
    static bool Busy;
};

class TETDL_DINPort : public TETDLPort {
public:
    TETDL_DINPort();
    std::string ClassName() const override { return "TETDL_DINPort"; }
    void Exchange() override;
};

class TETDL_DOUTPort : public TETDLPort {
public:
    TETDL_DOUTPort();
    std::string ClassName() const override { return "TETDL_DOUTPort"; }
    void SimStart() override;
    void Exchange() override;
    uint8_t Last = 0;
};

class TETDL_AINPort : public TETDLPort {
public:
    TETDL_AINPort();
    std::string ClassName() const override { return "TETDL_AINPort"; }
    void SimStart() override;
    void Exchange() override;
    int32_t Type() const;
    int32_t Channel() const;
    void SetType(int32_t t);
    void SetChannel(int32_t c);
};

class TETDLInterface : public TIOInterface {
public:
    TETDLInterface();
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
