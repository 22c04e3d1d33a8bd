#pragma once
// The Phidgets USB boards through the Phidget21 controls ("phidget21.dll":
// here a library with the controls' members, which none ships for this
// system), one control per interface, the board named by its serial number.
// Up to four ports (digital outputs, digital inputs, sensors, encoders)
// whose pins follow the board type and, once the settings are applied with
// a serial number while the board is attached, the counts it reports.
//
// Without the library the page shows the install warning instead of
// opening, and a start says so. Without a serial number the board is left
// alone. An error a control raises is said once a run and the run goes on.
#include "hardware/core/DriverSettings.h"
#include "hardware/core/Io_ports.h"
#include "hardware/core/VendorControl.h"
#include "platform/vendor/phidget21/phidget21.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TPhidgetEntries {
    phidget::Create_t CreateManager = nullptr;
    phidget::Create_t CreateInterfaceKit = nullptr;
    phidget::Create_t CreateServo = nullptr;
    phidget::Create_t CreateMotorControl = nullptr;
    phidget::Create_t CreateAdvancedServo = nullptr;
    phidget::Create_t CreateEncoder = nullptr;
    phidget::Create_t CreateTemperatureSensor = nullptr;
    phidget::Create_t CreateAccelerometer = nullptr;
    phidget::Create_t CreateSpatial = nullptr;
    phidget::Free_t Free = nullptr;
    phidget::Open_t Open = nullptr;
    phidget::Close_t Close = nullptr;
    phidget::WaitForAttachment_t WaitForAttachment = nullptr;
    phidget::GetCount_t GetCount = nullptr;
    phidget::GetProperty_t GetProperty = nullptr;
    phidget::GetBool_t GetBool = nullptr;
    phidget::SetBool_t SetBool = nullptr;
    phidget::GetInt_t GetInt = nullptr;
    phidget::GetDouble_t GetDouble = nullptr;
    phidget::SetDouble_t SetDouble = nullptr;
};

extern bool PhidgetLoaded;
extern TPhidgetEntries Phidget;
TVendorLibrary& PhidgetLibrary();

// A port whose pins follow the board type (set after the interface's
// constructor has built the first pins).
class TPhidgets_Port : public TIOPort {
public:
    uint8_t Type = 0;
    virtual void BuildPins(int count) = 0;
};

class TPhidgets_DOutPort : public TPhidgets_Port {
public:
    TPhidgets_DOutPort() { BuildPins(0); }
    std::string ClassName() const override { return "TPhidgets_DOutPort"; }
    void BuildPins(int count) override;
    void SimStart() override;
};

class TPhidgets_DInPort : public TPhidgets_Port {
public:
    TPhidgets_DInPort() { BuildPins(0); }
    std::string ClassName() const override { return "TPhidgets_DInPort"; }
    void BuildPins(int count) override;
};

class TPhidgets_Sensors : public TPhidgets_Port {
public:
    TPhidgets_Sensors() { BuildPins(0); }
    std::string ClassName() const override { return "TPhidgets_Sensors"; }
    void BuildPins(int count) override;
};

class TPhidgets_Encoders : public TPhidgets_Port {
public:
    TPhidgets_Encoders() { BuildPins(0); }
    std::string ClassName() const override { return "TPhidgets_Encoders"; }
    void BuildPins(int count) override;
};

class TPhidgets : public TIOInterface {
public:
    enum : uint8_t { InterfaceKit = 0, Accelerometer = 1, Temperature = 2, Servo = 4, Encoder = 5, Spatial = 6,
                     Motor = 7, AdvancedServo = 8 };
    std::string ClassName() const override { return "TPhidgets"; }
    std::string Praefix() override;
    std::string BiboName() override { return "Phidgets\r" + Name; }
    std::string Beschriftung() override;

    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    // Reads the attached board's counts and builds the ports' pins from them.
    void SetDevicePins();

    const uint8_t Type;
    TVendorControl Control;
    TControlErrors Errors;
    TPhidgets_DOutPort* DOut = nullptr;
    TPhidgets_DInPort* DIn = nullptr;
    TPhidgets_Sensors* Sensors = nullptr;
    TPhidgets_Encoders* Encoders = nullptr;
    int32_t& SerialNumber() { return BaseAddress; }

protected:
    TPhidgets(uint8_t type, const phidget::Create_t& create);

private:
    bool Ok(int32_t status, const char* member) { return Errors.Check(status, Name, member); }
    bool opened_ = false;
    bool engagePending_ = false;   // advanced servo: engage in the first step
};

class TPhidgets_IFK : public TPhidgets {
public:
    TPhidgets_IFK() : TPhidgets(InterfaceKit, Phidget.CreateInterfaceKit) {}
    static constexpr const char* kClassName = "TPhidgets_IFK";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_TEMP : public TPhidgets {
public:
    TPhidgets_TEMP() : TPhidgets(Temperature, Phidget.CreateTemperatureSensor) {}
    static constexpr const char* kClassName = "TPhidgets_TEMP";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_ACCEL : public TPhidgets {
public:
    TPhidgets_ACCEL() : TPhidgets(Accelerometer, Phidget.CreateAccelerometer) { Legacy = true; }
    static constexpr const char* kClassName = "TPhidgets_ACCEL";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_Encoder : public TPhidgets {
public:
    TPhidgets_Encoder() : TPhidgets(Encoder, Phidget.CreateEncoder) {}
    static constexpr const char* kClassName = "TPhidgets_Encoder";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_Servo : public TPhidgets {
public:
    TPhidgets_Servo() : TPhidgets(Servo, Phidget.CreateServo) { Legacy = true; }
    static constexpr const char* kClassName = "TPhidgets_Servo";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_AdvancedServo : public TPhidgets {
public:
    TPhidgets_AdvancedServo() : TPhidgets(AdvancedServo, Phidget.CreateAdvancedServo) {}
    static constexpr const char* kClassName = "TPhidgets_AdvancedServo";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_Spatial : public TPhidgets {
public:
    TPhidgets_Spatial() : TPhidgets(Spatial, Phidget.CreateSpatial) {}
    static constexpr const char* kClassName = "TPhidgets_Spatial";
    std::string ClassName() const override { return kClassName; }
};

class TPhidgets_Motor : public TPhidgets {
public:
    TPhidgets_Motor() : TPhidgets(Motor, Phidget.CreateMotorControl) {}
    static constexpr const char* kClassName = "TPhidgets_Motor";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
