#pragma once
// The ELV USB-BAT operating unit, a HID device: a 4-line text display with
// backlight, a beeper, two buttons and a push wheel. The circuit drives the
// beeper, the backlight and the lines (each output report is followed by a
// 50 ms wait, a changed line by another 100 ms); a reader thread takes the
// 8-byte input reports and hands the buttons' and the wheel's state to the
// user-interface thread, whose step sets the pins. A wheel turn shows as a
// pulse of 10 steps. What the unit does when a run stops is a setting kept
// with the pin "Button A".
#include "hardware/framework/DeviceThread.h"
#include "hardware/usb/UsbHid.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vk {

// The buttons and the wheel as the reader last decoded them; the turns are
// counted, so that none is lost between two steps.
struct TBatInput {
    bool ButtonA = false;
    bool ButtonB = false;
    bool WheelOk = false;
    uint8_t Count = 0;
    uint32_t Ups = 0;
    uint32_t Downs = 0;
};

// Takes one input report (report number first) into the state; false for a
// report that is too short or of another kind, which changes nothing.
bool DecodeBatReport(const uint8_t* report, int length, TBatInput& state);

class TELV_BAT;

class TELV_BAT_Port : public THIDPort {
public:
    TELV_BAT_Port();
    std::string ClassName() const override { return "TELV_BAT_Port"; }
    TELV_BAT* Owner = nullptr;

protected:
    // Writes one 64-byte output report (bytes not given are 0) and lets the
    // circuit step on for 50 ms; false when the device is gone or the run
    // stopped meanwhile.
    bool Send(std::initializer_list<uint8_t> bytes);
};

class TELV_BAT_BEEP_Port : public TELV_BAT_Port {
public:
    TELV_BAT_BEEP_Port();
    std::string ClassName() const override { return "TELV_BAT_BEEP_Port"; }
    void MachEsJetzt() override;
    uint32_t PollStamp = 0;
};

class TELV_BAT_LCD_Port : public TELV_BAT_Port {
public:
    TELV_BAT_LCD_Port();
    std::string ClassName() const override { return "TELV_BAT_LCD_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    bool FirstStep = true;

private:
    std::string bytes_; // a line in the unit's characters
};

class TELV_BAT_BTN_Port : public TELV_BAT_Port {
public:
    TELV_BAT_BTN_Port();
    std::string ClassName() const override { return "TELV_BAT_BTN_Port"; }
};

class TELV_BAT_WHEEL_Port : public TELV_BAT_Port {
public:
    TELV_BAT_WHEEL_Port();
    std::string ClassName() const override { return "TELV_BAT_WHEEL_Port"; }
    void MachEsJetzt() override;
};

class TELV_BAT : public TUsbHidDevice {
public:
    TELV_BAT();
    ~TELV_BAT() override;
    static constexpr const char* kClassName = "TELV_BAT";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "BAT"; }
    std::string BiboName() override { return Name; }
    std::string Beschriftung() override { return "USB-BAT"; }

    enum TStopAction : int32_t { StopNothing, StopClear, StopBacklightOff, StopClearAndBacklightOff, StopReset };

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    TPin& ButtonA() { return *Ports[2]->Pins[0]; }
    TPin& WheelPin(int i) { return *Ports[3]->Pins[size_t(i)]; }
    // Kept with the pin "Button A", so that it travels with the pin's data.
    int32_t& StopAction() { return ButtonA().DriverInts[0]; }
    bool ReaderRunning() const { return reader_.Running(); }

    uint8_t UpSteps = 0;
    uint8_t DownSteps = 0;

private:
    void StopReader();
    TDeviceThread reader_;
    TLatestValue<TBatInput> latest_;
    std::atomic<bool> lost_{false};
    bool lostSaid_ = false;
    uint32_t seenUps_ = 0;
    uint32_t seenDowns_ = 0;
};

} // namespace vk
