#pragma once
// What the drivers of boards behind the Universal Library ("cbw32.dll",
// UniLab.h) share: the board number (0..99, kept in the base address) with
// its page row and settings-file key, the library check before the page and
// at a run start, and the error state of a run.
//
// A call the library answers with an error does not stop the step: the
// first of a run goes to the log, and the component's hint shows it until
// the next run starts.
//
// The library may talk to its board over USB, so a step makes no call: its
// ports list the calls they want (TCbwPort::Ask) and the library's worker
// (CbwWorker) makes them in that order, resting where a port asked for a
// pause; what they read reaches the pins in a later step. While a board's
// batch is under way its steps leave the board alone.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/UniLab.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vk {

// One call a port asks the worker for, and where its result goes.
struct TCbwCall {
    enum TKind : uint8_t {
        Pause,      // A ms
        AIn,        // channel A, range B: the count
        AInVolts,   // cbAIn, then cbToEngUnits of the count in range B
        AOut,       // channel A, range B, count C
        AOutVolts,  // cbFromEngUnits of F in range B, then cbAOut to channel A
        VIn,        // channel A, range B, options C
        TIn,        // channel A, scale B, options C
        DBitIn,     // port type A, bit B
        DBitOut,    // port type A, bit B, level C
        DConfigBit, // port type A, bit B, direction C
        DIn,        // port A
        DInNibbles, // ports 13 (high nibble) and 12 (low nibble)
        DOut,       // port A, value C
        CIn32,      // counter A
        CLoad32,    // register A, value C
    };
    // How the result reaches its pin or port.
    enum TTake : uint8_t { Nothing, Raw, Value, Level, LevelIsOne, Bits, Count };
    TKind Kind = Pause;
    TTake Take = Nothing;
    // cbAOut although cbFromEngUnits failed (AOutVolts).
    bool Anyway = false;
    int32_t Board = 0;
    int32_t A = 0, B = 0, C = 0;
    float F = 0;
    TPin* Pin = nullptr;
    TIOPort* Port = nullptr;
    // Given to the pin with its result (0: none).
    int64_t Stamp = 0;
    // What came back.
    bool Made = false;
    int32_t Code = 0;
    double Result = 0;
};

// The calls of a board's step, made on the worker.
class TCbwBatch final : public TLibraryJob {
public:
    // Far more than the largest board asks for in a step.
    static constexpr int kMax = 160;
    ~TCbwBatch() override { Leave(); }
    int Exchange(TLibraryWorker& worker) override;
    void Clear()
    {
        Count = 0;
        FailedCall = nullptr;
        FailedCode = 0;
        FailedText[0] = 0;
    }
    TCbwCall Calls[kMax];
    int Count = 0;
    // The first call that failed (null: none), its code and the library's text.
    const char* FailedCall = nullptr;
    int32_t FailedCode = 0;
    char FailedText[256] = {};
    // Made and not yet taken by a step.
    bool Done = false;

private:
    void Fail(int32_t code, const char* call);
};

class TCbwInterface : public TIOInterface {
public:
    // The board number rows: "Device" (4 hex digits) in the settings file,
    // the board list on the page.
    static TSettingsTable BoardSettings();
    const TSettingsTable& Settings() const override;
    std::string StatusText() const override { return Fault; }
    // The page opens only when the library is there (else the driver-missing
    // box under the name).
    int RunConfigDialog() override;

    // Loads the library (or tries again); the driver-missing box when absent.
    bool CheckLibrary();
    // Records a failing call (result not 0) in the error state; text: the
    // library's, else it is asked for. Not from inside CbwWorker().Locked.
    void Note(int32_t result, const char* call, const char* text = nullptr);
    // A new run starts without an error.
    void ClearFault() { Fault.clear(); }
    // The first failing call of this run, empty while none failed.
    std::string Fault;

    // Takes what the last batch read, lets the ports list this step's calls
    // (StepPorts) and hands them to the worker; nothing while a batch is
    // under way.
    void MachEsJetzt() override;
    // The batch joins the worker after the start; the stop waits only for
    // the call under way.
    void SimStart() override;
    void SimStop() override;
    // The ports' steps, which list their calls.
    virtual void StepPorts() { TIOInterface::MachEsJetzt(); }
    // A call of the step, in the order asked (dropped when the batch is full).
    void Ask(const TCbwCall& call);
    const TCbwBatch& Batch() const { return batch_; }
    // Waits for the batch under way and drops its results: before the pins
    // they name are made anew.
    void ForgetBatch();

private:
    void TakeBatch();
    TCbwBatch batch_;
};

// A call from another thread than the worker's, with the library to itself.
template <class F> int32_t CbwCall(F&& f) { return CbwWorker().Locked(std::forward<F>(f)); }

// A port of such a board: it calls only while its run is on and the library
// is loaded.
class TCbwPort : public TIOPort {
public:
    bool Active() const;
    // One pass over bit-addressed lines: inputs read, outputs sent when they
    // changed since the last pass.
    void ExchangeBitLines(int32_t portType);
    void Note(int32_t result, const char* call)
    {
        if (result != 0 && Board)
            Board->Note(result, call);
    }
    // A call for the board's batch (see TCbwInterface::Ask).
    void Ask(TCbwCall call)
    {
        call.Board = BaseAddress;
        if (Board)
            Board->Ask(call);
    }
    // The rest the board wants after a call.
    void Pause(int ms) { Ask({.Kind = TCbwCall::Pause, .A = ms}); }
    TCbwInterface* Board = nullptr;
};

} // namespace vk
