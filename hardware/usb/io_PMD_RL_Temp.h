#pragma once
// The RedLab temperature modules through the Universal Library
// ("cbw32.dll"): eight thermocouple channels and two cold-junction sensors
// ("RedLab TEMP / TC", RL5201, RL5203), or four with one sensor, four
// voltage inputs and a counter ("RL TEMP/TC-AI"); all with eight bitwise
// lines whose directions the pin editor sets. A temperature pin has its
// unit and the library's filter, set in the pin editor too.
//
// Temperatures and voltages are read at most once a second (the first time
// one second after the start); the lines every step, with one 2 ms rest. The
// library's worker makes the calls (CbwBoard.h): readings reach the pins in
// a later step.
#include "hardware/usb/CbwBoard.h"

#include <cstdint>

namespace vk {

class TPinEdit;

namespace rltemp {
// A temperature pin's unit: 0 Celsius, 1 Fahrenheit, 2 Kelvin (the scale cbTIn takes).
inline int32_t& Unit(TPin& p) { return p.DriverInts[1]; }
// The options cbTIn takes: 1024 with the library's filter, else 0.
inline int32_t& Options(TPin& p) { return p.DriverInts[2]; }
constexpr int32_t kFilter = 1024;
} // namespace rltemp

// Readings gated to once a second from the start of the run.
class TRLGatedPort : public TCbwPort {
public:
    void SimStart() override;
    // True once a second has passed since the last reading (or the start).
    bool Due();
    int64_t Stamp = 0;
};

class TPMD_Temp_Temp : public TRLGatedPort {
public:
    // channels: thermocouples; junctions: cold-junction sensors (channels 128..).
    explicit TPMD_Temp_Temp(int channels = 8, int junctions = 2);
    std::string ClassName() const override { return "TPMD_Temp_Temp"; }
    void MachEsJetzt() override;
    void readFromStream(TStream& s, TReader& r) override;
    int Junctions;
};

class TPMD_Temp_AIN : public TRLGatedPort {
public:
    TPMD_Temp_AIN();
    std::string ClassName() const override { return "TPMD_Temp_AIN"; }
    void MachEsJetzt() override;
};

class TPMD_Temp_PortA : public TCbwPort {
public:
    TPMD_Temp_PortA();
    std::string ClassName() const override { return "TPMD_Temp_PortA"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // Every line's direction to the module.
    void SetBitDirections();
};

class TPMD_Temp_Counter : public TCbwPort {
public:
    TPMD_Temp_Counter();
    std::string ClassName() const override { return "TPMD_Temp_Counter"; }
    void SimStart() override;
    void MachEsJetzt() override;
    bool WasHigh = false;
};

class TPMD_Temp : public TCbwInterface {
public:
    TPMD_Temp() : TPMD_Temp("RedLab TEMP / TC") {}
    static constexpr const char* kClassName = "TPMD_Temp";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "RLTEMP-"; }
    std::string BiboName() override { return "Meilhaus\r" + Name; }
    std::string Beschriftung() override { return Name; }
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    // The pin editor's configure button: unit and filter, direction, or the note of a voltage input.
    void ConfigurePin(TPinEdit* editor);
    TPMD_Temp_PortA& Digital() const { return *digital_; }
    TPMD_Temp_Counter* Counter() const { return counter_; }

protected:
    explicit TPMD_Temp(const char* name);
    void Apply();
    void Finish();
    TPMD_Temp_PortA* digital_ = nullptr;
    TPMD_Temp_Counter* counter_ = nullptr;

private:
    void InstallPinHook();
};

class TPMD_RL5201 : public TPMD_Temp {
public:
    TPMD_RL5201() : TPMD_Temp("RedLab RL5201") {}
    static constexpr const char* kClassName = "TPMD_RL5201";
    std::string ClassName() const override { return kClassName; }
};

class TPMD_RL5203 : public TPMD_Temp {
public:
    TPMD_RL5203() : TPMD_Temp("RedLab RL5203") {}
    static constexpr const char* kClassName = "TPMD_RL5203";
    std::string ClassName() const override { return kClassName; }
};

class TPMD_RLTempAI : public TPMD_Temp {
public:
    TPMD_RLTempAI();
    static constexpr const char* kClassName = "TPMD_RLTempAI";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
