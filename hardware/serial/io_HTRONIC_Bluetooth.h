#pragma once
// H-TRONIC Bluetooth I/O module on a (virtual) COM port, and its HB627
// (analog inputs only) and HB628 (with a 3 s watchdog) variants: eight 12-bit
// analog inputs polled with "c09", eight digital outputs set with a command
// that carries the inverted pattern as its check. One command is outstanding
// at a time; an answer missing for 5 s, or a port error, makes the interface
// reopen its port.
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

namespace vk {

// Milliseconds after which an unanswered command counts as lost, and the
// pause between closing and reopening the port.
constexpr uint32_t kHTronicAnswerMs = 5000;
constexpr uint32_t kHTronicReopenMs = 100;

class THTronic_BT_ModulAInPort : public TSerialPort {
public:
    std::string ClassName() const override { return "THTronic_BT_ModulAInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    std::string Buffer; // up to 17 bytes of the answer
    bool RequestPending = false;
    uint32_t RequestTime = 0;
    bool Lost = false;
    // What the module family member is asked with, the bits of a channel's
    // high byte it uses, and how long its answer may take.
    const char* Request = "c09";
    uint8_t HighMask = 0x0F;
    uint32_t AnswerMs = kHTronicAnswerMs;
};

class THTronic_BT_ModulDOutPort : public TSerialPort {
public:
    std::string ClassName() const override { return "THTronic_BT_ModulDOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    std::string Buffer; // up to 6 bytes of the answer
    bool Lost = false;
    uint32_t CommandTime = 0;
    bool AnswerPending = false;
    uint8_t LastSent = 0;
    // Set at each start: the first pattern goes out whatever was sent before.
    bool SendDue = true;
};

class THTronic_BT_Modul : public TSerialInterface {
public:
    THTronic_BT_Modul();
    static constexpr const char* kClassName = "THTronic_BT_Modul";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HTBT"; }
    std::string BiboName() override { return "H-TRONIC Bluetooth"; }
    std::string Beschriftung() override { return "H-TRONIC Bluetooth"; }

    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    // The command that sets the outputs to pattern.
    static std::string OutputCommand(uint8_t pattern);
    // The value of channel i (0..7) in a 17-byte answer: the high byte's
    // bits in highMask, then the low byte (0..4095 for the Bluetooth module).
    static uint16_t ChannelRaw(const std::string& answer, int i, uint8_t highMask = 0x0F);

    THTronic_BT_ModulAInPort* Analog() const { return analog_; }
    THTronic_BT_ModulDOutPort* Digital() const { return digital_; }

protected:
    // Closes the port; a step 100 ms later opens it again and the ports
    // start afresh.
    void Reopen();
    bool reopenDue_ = false;
    uint32_t reopenFrom_ = 0;
    THTronic_BT_ModulAInPort* analog_ = nullptr;
    THTronic_BT_ModulDOutPort* digital_ = nullptr;
};

class THTronic_HB627 : public THTronic_BT_Modul {
public:
    THTronic_HB627();
    static constexpr const char* kClassName = "THTronic_HB627";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HB627"; }
    std::string BiboName() override { return "H-TRONIC HB627"; }
    std::string Beschriftung() override { return "H-TRONIC HB627"; }
};

class THTronic_HB628 : public THTronic_BT_Modul {
public:
    THTronic_HB628();
    static constexpr const char* kClassName = "THTronic_HB628";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HB628"; }
    std::string BiboName() override { return "H-TRONIC HB628"; }
    std::string Beschriftung() override { return "H-TRONIC HB628"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;

    bool Watchdog = false;
};

} // namespace vk
