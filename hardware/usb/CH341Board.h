#pragma once
// What the SORVEK boards on a CH341 bridge share (the DAC, ADC, PT100 and
// relay boards): the chip's device index (0..255) in the base address, the
// library check with the board's own text, opening the chip at the start of
// a run and closing it at its end.
#include "hardware/core/Io_ports.h"

#include <cstdint>
#include <string>

namespace vk {

class TCH341Board : public TIOInterface {
public:
    TCH341Board();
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
    // Checks the library and opens the chip; false: the board sits this run out.
    bool OpenBoard();

private:
    bool opened_ = false;
};

} // namespace vk
