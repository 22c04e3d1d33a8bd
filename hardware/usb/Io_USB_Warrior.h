#pragma once
// IO-Warrior USB I/O chips through the library "iowkit.dll" (here ".so"):
// TWarrior for the IO-Warrior 24 and 40, TWarrior56 for the 56. The chip's
// 8-bit ports are each present twice, as a write port (outputs) and as a read
// port (inputs). Each step writes one output report (the 24 and 40 when it
// changed, the 56 always) and reads one input report without blocking, then
// waits 10 ms. The report layout follows the product id the chip reports.
//
// The device number (the base address) picks the chip: 0 is none, and a
// number beyond the chips found is none too; no chip means no library call
// and no wait.
#include "hardware/core/Io_ports.h"
#include "platform/vendor/iowkit/iowkit.h"

#include <cstdint>

namespace vk {

class TVendorLibrary;

struct TIowKitEntries {
    iowkit::OpenDevice_t IowKitOpenDevice = nullptr;
    iowkit::CloseDevice_t IowKitCloseDevice = nullptr;
    iowkit::Write_t IowKitWrite = nullptr;
    iowkit::ReadNonBlocking_t IowKitReadNonBlocking = nullptr;
    iowkit::GetNumDevs_t IowKitGetNumDevs = nullptr;
    iowkit::GetDeviceHandle_t IowKitGetDeviceHandle = nullptr;
    iowkit::GetProductId_t IowKitGetProductId = nullptr;
    iowkit::SetTimeout_t IowKitSetTimeout = nullptr;
    iowkit::Unused_t Unused = nullptr;
};

extern bool IowKitLoaded;
extern TIowKitEntries IowKit;
// Loads the library and opens its chips (the handle is closed when the
// library is freed at the program's end).
bool LoadIowKitDLL();
void UnloadIowKitDLL();
TVendorLibrary& IowKitLibrary();

constexpr double kWarriorWait = 10;

class TWarriorDIOPort : public TIOPort {
public:
    std::string ClassName() const override { return "TWarriorDIOPort"; }
    // Names the port after its digit and gives it the eight pins of its direction.
    void SetPortLetter(int digit);
};

class TWarrior : public TIOInterface {
public:
    TWarrior();
    static constexpr const char* kClassName = "TWarrior";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IOW-"; }
    std::string BiboName() override { return NameText; }
    std::string Beschriftung() override { return NameText; }

    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;

    bool CheckLibrary();
    int DeviceNumber() const { return BaseAddress; }

    std::string NameText = "CodeMercs\rIO-Warrior 24/40";
    iowkit::Handle Handle = nullptr;
    uint16_t ProductId = 0;
    int64_t Last = -1;
    bool FirstStep = true;

protected:
    // Write port n and read port n.
    TIOPort& WritePort(int n);
    TIOPort& ReadPort(int n);
    void AddPorts(int from, int to);
};

class TWarrior56 : public TWarrior {
public:
    TWarrior56();
    static constexpr const char* kClassName = "TWarrior56";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
};

} // namespace vk
