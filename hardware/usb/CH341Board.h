#pragma once
// What the SORVEK boards on a CH341 bridge share (the DAC, ADC, PT100 and
// relay boards): the chip's device index (0..255) in the base address, the
// library check with the board's own text, opening the chip at the start of
// a run and closing it at its end.
//
// Every library call runs on the chip's worker (CH341Worker), shared with
// every other component on the same chip: the start hands the opening over,
// a step hands its board's job over and takes the job's results in a later
// step, and the stop waits until the chip is closed.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk {

// The worker of CH341 chip index (one per chip for every library user).
TLibraryWorker& CH341Worker(uint32_t index);

class TCH341Board : public TIOInterface {
public:
    TCH341Board();
    ~TCH341Board() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStop() override;

    // The text of the driver-missing box.
    virtual std::string CheckText() const = 0;
    // Loads the library; the driver-missing box when it cannot be. Opening
    // the page checks once, when it is filled: the same box again before the
    // dialog shows would tell the user nothing new.
    bool CheckLibrary();
    uint32_t Index() const { return uint32_t(BaseAddress & 0xFF); }
    // The board does its I/O: the library is there and this run opened it.
    bool Active() const;

protected:
    // Checks the library and hands the opening of the chip over, followed by
    // opened(index) on the worker when given; false: the board sits this run
    // out.
    bool OpenBoard(void (*opened)(uint32_t index) = nullptr);
    // Hands the board's job over (a step); false while it is still busy.
    bool PostJob();
    // The board's one job, made by the board's constructor; the board
    // looks at its data only while it is not busy.
    std::unique_ptr<TLibraryJob> Job;

private:
    // Ends the board's job (its pauses at once), closes the chip and
    // leaves the worker.
    void Release();
    bool opened_ = false;
    uint32_t index_ = 0;
    void (*onOpened_)(uint32_t) = nullptr;
    TLibraryCall open_;
    TLibraryCall close_;
    TLibraryWorker* worker_ = nullptr;
};

} // namespace vk
