#pragma once
// The SORVEK USB ADC: a 12-bit converter on the I2C bus of a CH341 bridge
// with eight single-ended inputs and four differential pairs. One channel
// is converted per step (less often with a request delay); each starts in
// the bipolar range and switches to the unipolar range above 1500 mV (a
// negative pair with its polarity reversed) and back below 500 mV, 1 mV a
// step in both. The converter answers each command with the conversion of
// the previous one, so a value belongs to the channel addressed before.
// A channel can be disabled in the pin dialog; its pin reads 0. The first
// answer of a run is dropped: it belongs to a command of an earlier run.
//
// The conversions run on the chip's worker: a step hands the next one over
// and shows the channel's value once it is done, in a later step.
#include "hardware/usb/CH341Board.h"

#include <cstdint>

class QWidget;

namespace vk {

class TPinEdit;

// The channel tables and the scan the ADC and PT100 boards share.
class TSORVEK_ADC_Port : public TIOPort {
public:
    std::string ClassName() const override { return "TSORVEK_ADC_Port"; }
    static constexpr int kChannels = 12;
    // Whether channel ch (0..11) is left out of the scan, by its pin.
    virtual bool ChannelDisabled(int ch) const;
    // The channels left out, as the scan takes them (bit ch): the pins'
    // flags as they were when the conversion was handed over.
    uint16_t DisabledMask() const;
    // Back to the first channel, every channel bipolar.
    void ResetScan();
    // One conversion on chip index: addresses the next channel and takes the
    // answer for the current one. onlySingle: the pairs (8..11) are passed
    // over. Channels in Disabled are left out.
    void NextChannel(uint32_t index, bool onlySingle);
    // The command byte of channel ch in its present range.
    uint8_t Command(int ch) const;
    // One I2C transaction: the 12-bit answer to the previous command.
    int32_t ConvertChannel(uint32_t index, int ch) const;

    // The scan's state below is the worker's while a conversion is handed over.
    uint16_t Disabled = 0;

    uint8_t Range[kChannels] = {};
    uint8_t Polarity[kChannels] = {};
    int32_t Value[kChannels] = {};
    // Channels whose value was read in this run (bit ch).
    uint16_t Fresh = 0;
    // The channel addressed last; -1 before the run's first conversion, whose
    // answer belongs to whatever was addressed before the run.
    int Current = -1;
    int ScanIndex = 0;
    int64_t Stamp = 0;
};

class TSORVEK_ADC_InPort : public TSORVEK_ADC_Port {
public:
    TSORVEK_ADC_InPort();
    std::string ClassName() const override { return "TSORVEK_ADC_Port"; }
};

class TSORVEK_ADC : public TCH341Board {
public:
    TSORVEK_ADC();
    static constexpr const char* kClassName = "TSORVEK_ADC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADC-"; }
    std::string BiboName() override { return "SORVEK\rUSB ADC"; }
    std::string Beschriftung() override { return "ADC"; }
    std::string CheckText() const override { return "USB ADC"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void SimStart() override;
    void MachEsJetzt() override;
    TSORVEK_ADC_Port& Inputs() const { return static_cast<TSORVEK_ADC_Port&>(*Ports[0]); }

    int32_t RefCmp = 4095;     // mV
    int32_t RequestDelay = 0;  // ms

private:
    // A conversion was handed over and its channel not yet shown.
    bool scanning_ = false;
};

// What both boards send once the chip is open: the converter's bus speed.
void StartStream(uint32_t index);
// The request-delay test of both boards: true when the step may convert.
bool CH341RequestDue(TSORVEK_ADC_Port& port, int32_t delayMs);
// The pin dialog of a channel: its disabled flag and, with a shunt, the
// shunt resistance. True when taken with OK.
bool EditChannelPin(TPinEdit* editor, bool withShunt);

} // namespace vk
