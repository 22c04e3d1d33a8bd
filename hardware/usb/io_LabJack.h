#pragma once
// The LabJack UE9, U3 and U6 modules through the UD library
// ("LabJackUD.dll", DLL_LabJackUD.h). A step lists every request of the
// module and the results it wants; the library's worker (LabJackUDWorker)
// queues them (AddRequest), runs them in one GoOne and collects the results
// (GetResult), then rests (1 ms, the U6 5 ms) before the module's next
// batch. The modules talk over USB or Ethernet, so the step never waits for
// that: it hands a batch over when the last one is done, and the results
// reach the pins in the step after it.
//
// The UE9: 14 analog inputs with polarity and range, two DACs, the FIO, EIO,
// CIO and MIO lines; with timers and counters on the first FIO lines. The U3:
// flexible FIO and EIO lines (digital in or out, analog in against a chosen
// negative channel), CIO lines, two DACs, a buzzer, two timers and two
// counters from a chosen line on. The U6: 14 analog inputs with ranges,
// single-ended or differential pairs, the internal temperature, digital FIO,
// EIO and CIO lines, up to four timers.
//
// A module is opened by its local ID (USB) or IP address (Ethernet) once and
// its handle kept for later runs. A failing call is logged and shown in the
// component's hint; the step goes on.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk {

class TPinEdit;
class TLabJack;

namespace labjack {
// Per-pin driver fields.
inline int32_t& Kind(TPin& p) { return p.DriverInts[1]; }     // dialog: 0 flexible/analog, 1 direction, 2 disable only
inline int32_t& Mode(TPin& p) { return p.DriverInts[2]; }     // 0 DI, 1 DO, 2 AI, 3 AO, 4 buzzer, 5 timer/counter
inline int32_t& Negative(TPin& p) { return p.DriverInts[3]; } // U3: negative channel; U6: differential
inline int32_t& Disabled(TPin& p) { return p.DriverInts[4]; }
inline int32_t& Marked(TPin& p) { return p.DriverInts[5]; }   // a timer's or counter's line
inline int32_t& Range(TPin& p) { return p.DriverInts[6]; }    // U6 inputs; UE9 inputs keep it in [2] too
enum : int32_t { DigitalIn, DigitalOut, AnalogIn, AnalogOut, Buzzer, TimerCounter };
// UE9 input range codes by index (unipolar), and the bipolar one.
constexpr int32_t kUE9Unipolar[4] = {103, 105, 107, 109};
constexpr int32_t kUE9Bipolar = 3;
constexpr double kUE9Limit[4] = {5, 2.5, 1.25, 0.625};
// U6 input range codes by index.
int32_t U6RangeCode(int32_t index);
extern const char* const kTimerModes[14];
} // namespace labjack

// One step's batch of a module, made on the worker: the requests queued,
// GoOne, the results read. The step fills it and takes its results only
// while it is not Busy().
class TLabJackBatch final : public TLibraryJob {
public:
    // Far more than the largest module queues in a step.
    static constexpr int kMax = 128;
    struct TRequest {
        int32_t Io, Channel, X1;
        double Value;
    };
    // How a result reaches its pin.
    enum TTake : uint8_t { AsValue, AsLevel, AsCount };
    struct TRead {
        int32_t Io, Channel;
        TPin* Pin;
        TTake Take;
        double Value;
        int32_t Code;
    };
    ~TLabJackBatch() override { Leave(); }
    int Exchange(TLibraryWorker& worker) override;
    void Clear()
    {
        RequestCount = ReadCount = 0;
        FailedCall = nullptr;
        FailedCode = 0;
    }

    int32_t Handle = 0;
    int RestMs = 0;
    TRequest Requests[kMax];
    int RequestCount = 0;
    TRead Reads[kMax];
    int ReadCount = 0;
    // The first call of the batch that failed (null: none), and its code.
    const char* FailedCall = nullptr;
    int32_t FailedCode = 0;
    // Made and not yet taken by a step.
    bool Done = false;
};

// One port of a module; its kind says which requests it queues.
class TLJPort : public TIOPort {
public:
    enum TKind { Timers, BuzzerPort, Dac, Ain, Digital, Flexible };
    TLJPort(TKind kind, int32_t offset) : Kind(kind), Offset(offset) {}
    std::string ClassName() const override { return "TLJPort"; }
    void SimStart() override;
    // Lists this step's requests and the results it wants back.
    void QueueRequests();
    void TakeResults();
    TKind Kind;
    int32_t Offset; // channel of pin 0
    TLabJack* Owner = nullptr;

private:
    bool IsAnalogIn(TPin& p) const;
};

class TLabJack : public TIOInterface {
public:
    std::string Praefix() override { return Prefix; }
    std::string BiboName() override { return "LabJack " + Model; }
    std::string Beschriftung() override { return "LabJack " + Model; }
    const TSettingsTable& Settings() const override;
    std::string StatusText() const override { return Fault; }
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    bool CheckLibrary();
    // Records a failing call (result not 0) in the error state.
    void Note(int32_t result, const char* call);
    // Lists a request for the batch.
    void Add(int32_t io, int32_t channel, double value, int32_t x1 = 0);
    // Lists the result of a request for pin; a result that fails leaves the pin.
    void Result(int32_t io, int32_t channel, TPin& pin, TLabJackBatch::TTake take);
    // One immediate write, on the calling thread with the library locked.
    void Put(int32_t io, int32_t channel, double value);
    virtual void ConfigurePin(TPinEdit* editor);

    TLJPort* Port(TLJPort::TKind kind) const;
    TLJPort* TimerPort() const { return Port(TLJPort::Timers); }
    // The pin of line 0..15 (FIO, then EIO), or null.
    TPin* Line(int32_t line) const;

    // Settings.
    std::string AddressText;
    int32_t Timers = 0;
    int32_t PinOffset = 0;
    int32_t ClockBase = 0;
    int32_t Divisor = 1;
    std::array<int32_t, 6> TimerModes{10, 10, 10, 10, 10, 10};
    bool Counter0 = false;
    bool Counter1 = false;

    // This run.
    int32_t Handle = 0;
    bool Opened = false;
    // Counters enabled this run (a divisor clock leaves counter 0 off).
    bool RunCounter[2] = {false, false};
    bool ResetWasHigh[2] = {false, false};
    std::string Fault;

    int32_t DeviceType = 0;
    std::string Model;
    std::string Prefix;
    int32_t MaxTimers = 0;
    bool HasTimers = false;
    // U3 and U6: the line offset, the clock base sent as index + 20, counter 0
    // off with a divisor clock, counters stopped at the end of a run.
    bool Flexible = false;
    double StepWaitMs = 0.3;
    // Timer values only when changed (U6), else every step.
    bool TimerValueOnChange = false;

    const TLabJackBatch& Batch() const { return batch_; }

protected:
    TLabJack(int32_t deviceType, const char* model, const char* prefix, int32_t maxTimers, bool hasTimers);
    TLJPort& AddLJPort(TLJPort::TKind kind, int32_t offset, const std::string& name);
    void AddTimerPort();
    void InstallPinHook();
    void QueueTimerCounter();
    void ReadTimerCounter();
    void MarkLines();
    // Disable check box and direction rows, shared by the dialogs.
    bool DigitalDialog(TPin& pin, bool setMode);
    bool DisableDialog(TPin& pin);

private:
    // The results of the batch made last, to the pins.
    void TakeBatch();
    TLabJackBatch batch_;
};

class TLabJack_UE9 : public TLabJack {
public:
    TLabJack_UE9() : TLabJack_UE9(false) {}
    static constexpr const char* kClassName = "TLabJack_UE9";
    std::string ClassName() const override { return kClassName; }
    void ConfigurePin(TPinEdit* editor) override;

protected:
    explicit TLabJack_UE9(bool timers);
};

class TLabJack_UE9_Timer_Counter : public TLabJack_UE9 {
public:
    TLabJack_UE9_Timer_Counter() : TLabJack_UE9(true) {}
    static constexpr const char* kClassName = "TLabJack_UE9_Timer_Counter";
    std::string ClassName() const override { return kClassName; }
    // The palette tells it from the plain UE9 by its caption.
    std::string BiboName() override { return "LabJack UE9\rTimer/Counter"; }
};

class TLabJack_U3 : public TLabJack {
public:
    TLabJack_U3();
    static constexpr const char* kClassName = "TLabJack_U3";
    std::string ClassName() const override { return kClassName; }
    void ConfigurePin(TPinEdit* editor) override;
};

class TLabJack_U6 : public TLabJack {
public:
    TLabJack_U6();
    static constexpr const char* kClassName = "TLabJack_U6";
    std::string ClassName() const override { return kClassName; }
    void ConfigurePin(TPinEdit* editor) override;
};

} // namespace vk
