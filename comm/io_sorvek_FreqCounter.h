#pragma once
// The frequency module on its USB virtual COM port (57600 baud, 8N1): it
// measures frequency, period and counts on one input, drives three signal
// generators (a frequency/PWM generator on D6, a pulse generator on D3 and a
// 72 kHz PWM on B3), reads six 10-bit converters and ports B, C and D, and
// drives six outputs. Its clock is 18.432 MHz.
//
// Every exchange sends all settings (10 bytes) and takes the whole
// measurement (33 bytes). From the settings just sent the interface also
// works out what the generators produce and shows it on feedback pins.
// The ports and the codec are shared with the network form.
#include "comm/io_SORVEK_Multi.h"
#include "hardware/framework/DriverSettings.h"

namespace vk {

class TCounterPort : public TIOPort {
public:
    TCounterPort();
    std::string ClassName() const override { return "TCounterPort"; }
};

class TADPort : public TSORVEK_MultiAInPort {
public:
    TADPort();
    std::string ClassName() const override { return "TADPort"; }
};

class TSORVEK_DigitalPort : public TSORVEK_MultiDigitalPort {
public:
    std::string ClassName() const override { return "TSORVEK_DigitalPort"; }
};

class TDOPort : public TIOPort {
public:
    TDOPort();
    std::string ClassName() const override { return "TDOPort"; }
};

class TGEN1Port : public TIOPort {
public:
    TGEN1Port();
    std::string ClassName() const override { return "TGEN1Port"; }
};

class TGEN2Port : public TIOPort {
public:
    TGEN2Port();
    std::string ClassName() const override { return "TGEN2Port"; }
};

class TGEN3Port : public TIOPort {
public:
    TGEN3Port();
    std::string ClassName() const override { return "TGEN3Port"; }
};

constexpr int kFreqRequestSize = 10;
constexpr int kFreqAnswerSize = 33;
constexpr double kFreqTickSeconds = 256.0 / 18432000.0;
enum : int { kFreqCounter = 0, kFreqAdc = 1, kFreqRead = 2, kFreqOut = 5, kFreqGen1 = 6, kFreqGen2 = 7, kFreqGen3 = 8 };

void AddFreqPorts(TIOInterface& itf);

// The wiring options of the module's page.
struct TFreqOptions {
    bool ResetInput = false;  // "B0 = RESET input (Counter)"
    bool EnableInput = false; // "B4 = ENABLE input (Counter) "
    bool SyncInput = false;   // "B1 = SYNC/TRG input (Generator 2)"
    bool ClockOutput = false; // "D7 = CLOCK output (Gate)"
};

// The request from the pins and options; the two edge inputs ("Counter
// Reset" and "Trigger/ Sync") count once per fall since the last request.
void BuildFreqRequest(TIOInterface& itf, const TFreqOptions& options, bool prohibitWrite,
                      uint8_t request[kFreqRequestSize]);
// The generators' output as the request just built sets them, onto the
// feedback pins.
void ShowFreqFeedback(TIOInterface& itf, const uint8_t request[kFreqRequestSize]);
// An answer onto the measurement pins, the converters and the read ports.
void ApplyFreqAnswer(TIOInterface& itf, const uint8_t* answer);

// The generator 1 frequency for a clock by mode and compare value.
double Gen1Frequency(double clock, int mode, int compare);
// The significant digits a frequency is shown with for a gate code; 0:
// unrounded.
int FrequencyDigits(int gate, double x);

// The page rows shared by both forms after their connection rows: the
// converter's reference, the wiring options and the request delay (with
// the form's default). Row ids: "Source", "VRef", "OptReset", "OptEnable",
// "OptSync", "OptClock", "RequestDelay".
std::vector<TSettingRow> FreqRows(TFreqOptions& (*options)(TIOInterface&), TSettingAccess requestDelay,
                                  int requestDelayDefault);

class TSorvekFreq : public TDorvanSerialInterface {
public:
    TSorvekFreq();
    static constexpr const char* kClassName = "TSorvekFreq";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "µKelt"; }
    std::string BiboName() override { return "µKelt / FREQ"; }
    std::string Beschriftung() override { return "µKelt / FREQ"; }

    void SetComDefaults() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    virtual void SendRequest();
    void ReadAnswer();

    TFreqOptions Options;
    static constexpr uint32_t kAnswerLookMs = 15;
    // An answer that does not come within this is given up and the next
    // request goes out.
    static constexpr uint32_t kAnswerTimeoutMs = 1000;

private:
    uint32_t stamp_ = 0;
    uint32_t sentAt_ = 0;
};

} // namespace vk
