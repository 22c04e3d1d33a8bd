#pragma once
// The Toradex Oak USB sensors and I/O modules: plain HID devices of vendor
// 0x1B67, one interface class per product. Sensor ports take little-endian
// 16-bit channels out of an input report now and then (each product at its
// own interval) and scale them; the relay, opto-input and digital-I/O
// modules exchange reports every step. Reporting is switched on with a
// feature report for the time of a run.
//
// Reads never wait in a step: the newest report the device has sent is
// taken, and a step without one leaves the pins as they are. A device that
// is not there or goes away is said once a run.
#include "hardware/usb/UsbHid.h"

#include <cstdint>
#include <string>

namespace vk {

class TPinEdit;
class THID_OAK;

// One scaled channel of a sensor: pin := raw * Scale (raw signed or not).
struct TOakChannel {
    const char* Name;
    const char* Short;
    Extended Max;
    bool Signed;
    double Scale;
};

class THID_OAK_Port : public THIDPort {
public:
    THID_OAK_Port();
    std::string ClassName() const override { return "THID_OAK_Port"; }
    THID_OAK* Owner = nullptr;
    uint32_t LastRead = 0;
};

// A sensor's channels, read at most once per interval (0: every step).
class TOakSensorPort : public THID_OAK_Port {
public:
    TOakSensorPort(const TOakChannel* channels, int count, uint32_t intervalMs);
    std::string ClassName() const override { return "TOakSensorPort"; }
    void MachEsJetzt() override;
    const TOakChannel* Channels;
    const uint32_t IntervalMs;
};

class TOakOptoPort : public THID_OAK_Port {
public:
    TOakOptoPort();
    std::string ClassName() const override { return "TOakOptoPort"; }
    void MachEsJetzt() override;
};

class TOakRelayPort : public THID_OAK_Port {
public:
    TOakRelayPort();
    std::string ClassName() const override { return "TOakRelayPort"; }
    void MachEsJetzt() override;
};

// Port A, B or C of the digital-I/O module: eight pins whose direction and
// output mode (driver integer 0: 0 CMOS, 1 open drain) the pin dialog sets.
class TOAK_DIOPort : public THID_OAK_Port {
public:
    explicit TOAK_DIOPort(int index);
    std::string ClassName() const override { return "TOAK_DIOPort"; }
    void SimStart() override;
    const int Index; // 0 A, 1 B, 2 C
    uint8_t OutputByte() const;
};

class THID_OAK : public TUsbHidDevice {
public:
    static constexpr uint16_t kVendor = 0x1B67;
    static constexpr uint16_t kAccelerationCode = 0x100A;
    enum : uint8_t { Humidity = 1, Pressure = 2, Lux = 3, Distance = 5, Motion = 6, Current = 9, Tilt = 10,
                     Rotation = 11, Relays = 13, Volts = 14, Opto = 15, DigitalIO = 16 };

    explicit THID_OAK(uint16_t code);
    std::string ClassName() const override { return "THID_OAK"; }
    std::string Praefix() override { return "OAK"; }
    std::string BiboName() override { return Name; }
    std::string Beschriftung() override { return "OAK"; }

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // The 33-byte feature report 00 00 00 01 kind 00 value.
    bool SetFeature(uint8_t kind, uint8_t value);
    void SetReportingFeature(bool on) { SetFeature(1, on ? 1 : 0); }
    // The newest input report the device has sent (up to 32 bytes): its
    // length, 0 when none came. A device gone is said once and closed.
    int ReadNewest(uint8_t* report);
    void ConfigurePin(TPinEdit* editor);

    const uint16_t Code; // as the class gives it (the acceleration sensor's 0x100A)

private:
    bool said_ = false;
};

// The products: each class only gives its code.
class TOak_Feuchte : public THID_OAK {
public:
    TOak_Feuchte() : THID_OAK(1) {}
    static constexpr const char* kClassName = "TOak_Feuchte";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Pressure : public THID_OAK {
public:
    TOak_Pressure() : THID_OAK(2) {}
    static constexpr const char* kClassName = "TOak_Pressure";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Lux : public THID_OAK {
public:
    TOak_Lux() : THID_OAK(3) {}
    static constexpr const char* kClassName = "TOak_Lux";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Distance : public THID_OAK {
public:
    TOak_Distance() : THID_OAK(5) {}
    static constexpr const char* kClassName = "TOak_Distance";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Motion : public THID_OAK {
public:
    TOak_Motion() : THID_OAK(6) {}
    static constexpr const char* kClassName = "TOak_Motion";
    std::string ClassName() const override { return kClassName; }
};
class TOak_420mA : public THID_OAK {
public:
    TOak_420mA() : THID_OAK(9) {}
    static constexpr const char* kClassName = "TOak_420mA";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Tilt : public THID_OAK {
public:
    TOak_Tilt() : THID_OAK(10) {}
    static constexpr const char* kClassName = "TOak_Tilt";
    std::string ClassName() const override { return kClassName; }
};
class TOak_MagR : public THID_OAK {
public:
    TOak_MagR() : THID_OAK(11) {}
    static constexpr const char* kClassName = "TOak_MagR";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Relais : public THID_OAK {
public:
    TOak_Relais() : THID_OAK(13) {}
    static constexpr const char* kClassName = "TOak_Relais";
    std::string ClassName() const override { return kClassName; }
};
class TOak_10V : public THID_OAK {
public:
    TOak_10V() : THID_OAK(14) {}
    static constexpr const char* kClassName = "TOak_10V";
    std::string ClassName() const override { return kClassName; }
};
class TOak_OptoIn : public THID_OAK {
public:
    TOak_OptoIn() : THID_OAK(15) {}
    static constexpr const char* kClassName = "TOak_OptoIn";
    std::string ClassName() const override { return kClassName; }
};
class TOak_DIO : public THID_OAK {
public:
    TOak_DIO() : THID_OAK(16) {}
    static constexpr const char* kClassName = "TOak_DIO";
    std::string ClassName() const override { return kClassName; }
};
class TOak_Acc : public THID_OAK {
public:
    TOak_Acc() : THID_OAK(kAccelerationCode) {}
    static constexpr const char* kClassName = "TOak_Acc";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
