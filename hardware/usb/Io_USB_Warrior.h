#pragma once
// IO-Warrior USB I/O chips through the library "iowkit.dll" (here ".so"):
// TWarrior for the IO-Warrior 24 and 40, TWarrior56 for the 56. The chip's
// 8-bit ports are each present twice, as a write port (outputs) and as a read
// port (inputs). Each exchange writes one output report (the 24 and 40 when
// it changed, the 56 always) and reads one input report without blocking,
// then rests 10 ms. The report layout follows the product id the chip
// reports. A write goes over USB and may wait for the chip: the exchanges run
// on the library's worker (IowKitWorker); a step hands its output bytes over
// and takes the input bytes read last.
//
// The device number (the base address) picks the chip: 0 is none, and a
// number beyond the chips found is none too; no chip means no library call
// and no wait.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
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
// The worker that makes the IO-Warrior exchanges of a run.
TLibraryWorker& IowKitWorker();

constexpr int kWarriorWait = 10;

// One report's port bytes (write ports going out, read ports coming in).
struct TWarriorReport {
    uint8_t Bytes[7] = {};
};

class TWarriorDIOPort : public TIOPort {
public:
    std::string ClassName() const override { return "TWarriorDIOPort"; }
    // Names the port after its digit and gives it the eight pins of its direction.
    void SetPortLetter(int digit);
};

class TWarrior : public TIOInterface, public TLibraryJob {
public:
    TWarrior();
    ~TWarrior() override;
    static constexpr const char* kClassName = "TWarrior";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IOW-"; }
    std::string BiboName() override { return NameText; }
    std::string Beschriftung() override { return NameText; }

    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;

    bool CheckLibrary();
    int DeviceNumber() const { return BaseAddress; }

    std::string NameText = "CodeMercs\rIO-Warrior 24/40";
    iowkit::Handle Handle = nullptr;
    uint16_t ProductId = 0;
    // The last output value written and whether the first exchange is still
    // to come: the worker's while the run is on.
    int64_t Last = -1;
    bool FirstStep = true;

protected:
    // Write port n and read port n.
    TIOPort& WritePort(int n);
    TIOPort& ReadPort(int n);
    void AddPorts(int from, int to);
    // The ports of the report the chip takes; 0 when it takes none.
    virtual int ReportPorts() const;
    // On the worker: one exchange of n ports.
    virtual void Transfer(const TWarriorReport& out, int n);
    TLatestValue<TWarriorReport> wanted_, latest_;
    TWarriorReport reading_;
};

class TWarrior56 : public TWarrior {
public:
    TWarrior56();
    ~TWarrior56() override;
    static constexpr const char* kClassName = "TWarrior56";
    std::string ClassName() const override { return kClassName; }

protected:
    int ReportPorts() const override;
    void Transfer(const TWarriorReport& out, int n) override;
};

} // namespace vk
