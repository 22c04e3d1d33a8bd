#pragma once
// What the drivers of boards behind the Universal Library ("cbw32.dll",
// UniLab.h) share: the board number (0..99, kept in the base address) with
// its page row and settings-file key, the library check before the page and
// at a run start, and the error state of a run.
//
// A call the library answers with an error does not stop the step: the
// first of a run goes to the log, and the component's hint shows it until
// the next run starts.
#include "hardware/core/Io_ports.h"

#include <cstdint>
#include <string>

namespace vk {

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
    // Records a failing call (result not 0) in the error state.
    void Note(int32_t result, const char* call);
    // A new run starts without an error.
    void ClearFault() { Fault.clear(); }
    // The first failing call of this run, empty while none failed.
    std::string Fault;
};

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
    TCbwInterface* Board = nullptr;
};

} // namespace vk
