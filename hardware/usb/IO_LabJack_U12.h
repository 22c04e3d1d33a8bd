#pragma once
// The LabJack U12 measurement module through the vendor's control
// ("LJACKUWX.dll": here a library with the control's members, which none
// ships for this system): 8 analog inputs (single-ended, or differential in
// pairs with a range per pair), 2 analog outputs of 0..5 V, 4 IO and 16 D
// lines whose directions the circuit sets pin by pin ("Low = output"), an
// event counter with reset and the module's LED. All ports meet in one
// exchange at most every 101 ms: one update call for the outputs,
// directions, lines and counter, three sample calls for the inputs. The
// module answers over USB, so the exchange runs on the control's worker
// (U12Worker): a step hands the outputs over and takes what the last
// exchange read, in a later step.
//
// Without the control the page shows the driver-missing box instead of
// opening, and a start says so. An error the control raises ends the
// exchange, is said once a run, and the next exchange tries again.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorControl.h"
#include "platform/vendor/LJACKUWX/LJACKUWX.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;
class TPinEdit;

struct TU12Entries {
    u12::Create_t Create = nullptr;
    u12::Free_t Free = nullptr;
    u12::Sample_t Sample = nullptr;
    u12::Pack_t Pack = nullptr;
    u12::Update_t Update = nullptr;
};

extern bool U12Loaded;
extern TU12Entries U12;
TVendorLibrary& U12Library();

// The worker that makes the U12 controls' calls of a run.
TLibraryWorker& U12Worker();

// One exchange of a module, made on the worker. The step fills in the
// outputs and takes the results only while it is not Busy().
class TU12Exchange final : public TLibraryJob {
public:
    ~TU12Exchange() override { Leave(); }
    int Exchange(TLibraryWorker& worker) override;

    // Handed over by the step.
    void* Control = nullptr;
    int32_t LocalId = 0;
    int32_t Reset = 0, Led = 0, TrisD = 0, TrisIO = 0, StateD = 0, StateIO = 0;
    float Ao0 = 0, Ao1 = 0;
    int32_t Channels[3] = {};
    int32_t DiffRanges = 0;
    // What came back: the calls that worked (the update, then the three
    // samples), the status of the one that failed, the readings and the
    // performance-counter readings taken before them.
    int Made = 0;
    int32_t Status = 0;
    double Count = 0;
    int64_t DigitalStamp = 0;
    float Volts[3][4] = {};
    int64_t Stamps[3] = {};
    // Made and not yet taken by a step.
    bool Done = false;
};

// The ports only name their pins: the interface's exchange serves them all.
class TLabJack_U12Port : public TIOPort {
public:
    TLabJack_U12Port(const std::string& cls) : cls_(cls) {}
    std::string ClassName() const override { return cls_; }

private:
    std::string cls_;
};

class TLabJack_U12 : public TIOInterface {
public:
    TLabJack_U12();
    static constexpr const char* kClassName = "TLabJack_U12";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LJ"; }
    std::string BiboName() override { return "LabJack U12"; }
    std::string Beschriftung() override { return "LabJack U12"; }

    enum : uint8_t { AIn, AOut, IOIn, IOOut, IODir, DIn, DOut, DDir, ControlPort, CounterPort };
    // The ranges of the differential pairs by index, +/- max volts.
    static Extended RangeMax(int index);
    // An analog input pin's mode (0 single-ended, 1 differential) and range index.
    static uint8_t& Mode(TPin& p) { return p.DriverByte1; }
    static int32_t& RangeIndex(TPin& p) { return p.DriverInts[0]; }

    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void ConfigurePin(TPinEdit* editor);

    TIOPort& Port(int i) { return *Ports[size_t(i)]; }
    TVendorControl Control;
    TControlErrors Errors;
    uint32_t LastExchange = 0;
    // The packed lists made at the start of a run.
    int32_t Channels[3] = {};
    int32_t DiffRanges = 0;

private:
    // Hands this step's outputs to the worker.
    void Hand();
    // What the last exchange read, to the pins.
    void Take();
    // After Control: it ends before the control goes.
    TU12Exchange exchange_;
};

} // namespace vk
