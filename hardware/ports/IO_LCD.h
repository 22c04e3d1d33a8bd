#pragma once
// A character LCD with an HD44780-type controller in 8-bit mode on a PC
// parallel port at base B: data lines on B, the control lines on B + 2 (E bit
// 0, R/W bit 1, RS bit 2, the backlight switch bit 3; the port inverts bits
// 0, 1 and 3). The circuit picks one of 256 screens with eight select pins
// and feeds eight inputs that the screens' inserts show.
//
// Each step renders the chosen screen; rows that changed since they were
// last queued go into a queue of single bus steps. One bus step runs per
// circuit step and is followed by its own delay through TIOPort::Wait, during
// which the circuit keeps running. The bus lines are also the component's
// outputs, so the display can be watched without hardware (base 0). Nothing
// is written to the port unless B is above 255.
#include "hardware/ports/LCD_Screens.h"
#include "hardware/ports/PortIO.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TLcdConfigModel;

// One queued bus step.
struct TOutputCommand {
    enum : uint8_t { E = 0, RS = 1, RW = 2, Data = 3 };
    uint8_t Signal = E;
    uint8_t Value = 0; // a level (non-zero high) or the data byte
    int32_t Delay = 0; // milliseconds to wait after the step
};

// The controller's bus (D0..D7, RS, R/W, E as component outputs) and the queue.
class TLCDControlPort : public TDInPort {
public:
    TLCDControlPort();
    std::string ClassName() const override { return "TLCDControlPort"; }
    void MachEsJetzt() override;
    void SimStart() override;

    // Pins 0..7 carry D0..D7; these three follow. Pins are looked up by
    // index: a stored record replaces the port's pins.
    static constexpr int kRSPin = 8, kRWPin = 9, kEPin = 10;
    TLCDScreen* CurrentScreen = nullptr;
    uint8_t LCDType = 11;
    // What was last queued for each display row.
    std::array<std::string, 4> ShadowLines;
    bool Backlight = false;

    void QueueCommand(uint8_t signal, uint8_t value, int32_t delay);
    void QueuePulseE();
    void QueueByte(uint8_t b, int32_t delay);
    void QueueSetAddress(uint8_t address);
    // RS high, then one data byte per display character.
    void QueueText(const char* chars, size_t count);
    // Function set (8 bits, two lines, 5x10) five times, display off,
    // clear, entry mode increment, display on: 29 bus steps.
    void QueueInit();
    // Queues the rows of the rendered screen that differ from what was queued for them.
    void QueueScreenUpdate(TLCDScreen& screen, const TLcdEnvironment& env);
    bool TakeCommand(TOutputCommand& c);
    size_t QueueLength() const { return queue_.size() - head_; }
    const TOutputCommand& QueuedCommand(size_t i) const { return queue_[head_ + i]; }
    // One bus step and its delay without running the circuit (the stop): a
    // real pause while the port is driven, none while only the pins show it.
    // Returns the milliseconds paused.
    int DrainStep();

private:
    // Puts one bus step on the pins and, above 255, on the port; the backlight bit too.
    bool ExecuteNext(TOutputCommand& c);
    void WriteControlBit(uint8_t bit, bool set);
    std::vector<TOutputCommand> queue_; // reserved once; head_ is the next command
    size_t head_ = 0;
    std::string row_;
};

// Screen select pins SC0..SC7.
class TLCDSelectScreenPort : public TDOutPort {
public:
    TLCDSelectScreenPort();
    std::string ClassName() const override { return "TLCDSelectScreenPort"; }
};

// The eight text inputs $IN0..$IN7 and the backlight pin BL.
class TLCDAnalogPort : public TDOutPort {
public:
    TLCDAnalogPort();
    std::string ClassName() const override { return "TLCDAnalogPort"; }
};

class TLCD : public TTVicInterface {
public:
    TLCD();
    ~TLCD() override;
    static constexpr const char* kClassName = "TLCD";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LCD"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return BiboName(); }

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void RestoreConfig() override;
    int RequestPortAccess() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    std::array<std::unique_ptr<TLCDScreen>, 256> Screens;
    int32_t DialogScreen = 0;
    bool ClearOnStop = false;
    int32_t Reserved = 0;
    int32_t DialogResult = 0;

    TLCDControlPort* ControlPort() const;
    TLCDSelectScreenPort* SelectPort() const;
    TLCDAnalogPort* AnalogPort() const;
    // The screen the select pins choose now.
    int SelectedScreen() const;
    // What the settings page edits while it is open (null otherwise).
    TLcdConfigModel* ConfigModel() const { return config_.get(); }
    std::shared_ptr<TLcdConfigModel> SharedConfigModel() const { return config_; }
    // The environment rendering uses in a run (taken from the program at the start).
    TLcdEnvironment Environment;

private:
    std::shared_ptr<TLcdConfigModel> config_;
};

// The program's decimal separator, time and date formats and clock.
TLcdEnvironment MakeProgramLcdEnvironment();

} // namespace vk
