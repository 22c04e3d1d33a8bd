#pragma once
// The SORVEK USB ADC measuring four PT100 sensors, each in series with a
// shunt resistor: the sensor's channel pair (CH0/CH1 for T1 .. CH6/CH7 for
// T4) gives the voltages across both, so R = (U[2k] / U[2k+1] - 1) x shunt.
// Every step converts 13 channels, enough to refresh all four sensors, and
// each temperature is the median of its last 99 values. A value that cannot
// be computed reads 10000. A sensor gets its first value once both its
// channels were read in the run. A disabled sensor's channels are not
// converted and its pin stays 0. The conversions run on the chip's worker:
// a step hands them over and shows their temperatures in a later step.
#include "hardware/usb/io_SORVEK_ADC.h"

namespace vk {

class TSORVEK_ADC_PT100_Port : public TSORVEK_ADC_Port {
public:
    TSORVEK_ADC_PT100_Port();
    std::string ClassName() const override { return "TSORVEK_ADC_PT100_Port"; }
    // A channel of a disabled sensor.
    bool ChannelDisabled(int ch) const override;
    // The shunt of sensor pin k in ohms.
    int32_t Shunt(int k) const { return Pins[size_t(k)]->DriverInts[0]; }
};

class TSORVEK_ADC_PT100 : public TCH341Board {
public:
    TSORVEK_ADC_PT100();
    static constexpr const char* kClassName = "TSORVEK_ADC_PT100";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADC-"; }
    std::string BiboName() override { return "SORVEK\rUSB ADC(PT100)"; }
    std::string Beschriftung() override { return "PT100 @ ADC"; }
    std::string CheckText() const override { return "USB ADC(PT100)"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void SimStart() override;
    void MachEsJetzt() override;
    TSORVEK_ADC_PT100_Port& Sensors() const { return static_cast<TSORVEK_ADC_PT100_Port&>(*Ports[0]); }

    // The temperature in degrees Celsius of a 100-ohm sensor of resistance r
    // (the inverse of R = 100 (1 + 3.90802e-3 T - 5.802e-7 T^2)), 10000 when
    // there is none.
    static Extended Temperature(Extended r);
    // From the voltages across sensor and shunt.
    static Extended Resistance(int32_t sensorAndShunt, int32_t shuntOnly, int32_t shunt);

    static constexpr Extended kFailed = 10000;
    int32_t Reserved = 700; // kept in the stream only
    int32_t RequestDelay = 0;

private:
    // Conversions were handed over and their temperatures not yet shown.
    bool scanning_ = false;
};

} // namespace vk
