#pragma once
// EasyBus sensor modules behind a converter on a COM port, through the
// library "B32E.drv" from the program folder. One component makes one bus
// function: on a falling edge of its trigger it sends the address, the
// function and the values of its pins in one transaction, in a worker thread
// of its own, and puts the answer on its outputs once the transaction is
// done. The components of a run take turns on the bus, so only one
// transaction runs at a time; BSY is high from the trigger until the answer
// is collected.
//
// A run stops only after a transaction still running has ended (the worker
// is joined); without the library nothing is called and the components stay
// idle.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "platform/vendor/B32E/B32E.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vk {

class TVendorLibrary;

struct TB32EEntries {
    b32e::OpenCom_t EBOpenCom = nullptr;
    b32e::CloseCom_t EBCloseCom = nullptr;
    b32e::Transmit_t EBTransmit = nullptr;
    b32e::Unused_t GetType = nullptr; // may be null, never called
    b32e::Unused_t GetUnit = nullptr; // may be null, never called
};

extern bool B32ELoaded;
extern TB32EEntries B32E;
bool LoadB32EDrv();
TVendorLibrary& B32ELibrary();

class TEasyBusPort : public TIOPort {
public:
    std::string ClassName() const override { return "TEasyBusPort"; }
};

class TEasyBus : public TIOInterface {
public:
    TEasyBus();
    ~TEasyBus() override;
    static constexpr const char* kClassName = "TEasyBus";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "EsyB-"; }
    std::string BiboName() override { return "EasyBus"; }
    std::string Beschriftung() override { return "EasyBus"; }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void DetectDevice() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    // The components of the running circuit in their turn order, and whose turn it is.
    static const std::vector<TEasyBus*>& Bus();
    static size_t Turn();

    int32_t Converter = 8; // 0..19
    int32_t ComChoice = 0; // 0 none, n = COM n
    int32_t Function = 0;  // 0..512
    bool Pending = false;
    // A transaction runs (from the trigger's turn until its answer is collected).
    bool Transmitting = false;

private:
    void Collect();
    bool lastTrigger_ = false;
    // The transaction's data: written by the step before the worker is woken,
    // by the worker until it sets done_.
    int32_t address_ = 0, function_ = 0, priority_ = 0, integer_ = 0;
    double value_ = 0;
    std::atomic<bool> request_{false};
    std::atomic<bool> done_{false};
    TDeviceThread worker_;
};

} // namespace vk
