#pragma once
// What the Velleman USB boards driven through their board library share: the
// card address (jumpers on the board) is the interface's base address, every
// port works on it, and the page edits it in a spin box.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"

namespace vk {

class TVellemanUsbInterface : public TIOInterface {
public:
    void ApplyConfig() override;
    void getKonfigData() override;
    void CopyAddressToPorts() override;

protected:
    // The address row of 0..maxAddress (label "Adresse" + range, kept for
    // the life of the program) and the settings file's word "Device".
    static TSettingsTable AddressTable(int maxAddress, const char* range);
};

} // namespace vk
