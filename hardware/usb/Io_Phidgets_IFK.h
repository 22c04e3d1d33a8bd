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
//
// Settings applied with a serial number have the board's counts read on a
// thread of the interface's own (opening a board waits up to 1 s for it to
// attach, which the window must not): the pins follow when the counts are
// in, and the host component is told (OnPinsChanged).
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/VendorControl.h"
#include "platform/vendor/phidget21/phidget21.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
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

// What a look at a board found.
struct TPhidgetsProbe {
    int32_t Serial = 0;
    bool Ok = false;
    int32_t Counts[4] = {1, 1, 1, 1}; // outputs, inputs, sensors, encoders
    // The first member that raised an error, and its status.
    const char* Member = nullptr;
    int32_t Status = 0;
};

class TPhidgets : public TIOInterface {
public:
    ~TPhidgets() override;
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
    // Builds the ports' pins: the generic ones without a board; with a
    // serial number it has the board's counts read (RequestDevicePins).
    void SetDevicePins();
    // Has the board's counts read on the probe thread; returns at once.
    void RequestDevicePins();
    // On the user-interface thread when a look is done: says an error, and
    // builds the pins from the counts when they are the board's of the
    // settings and no run is on. True when the pins were built.
    bool TakeProbe();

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
    // On the probe thread, the control to itself: open, wait for the board,
    // the counts, close.
    bool ProbeCounts(void* control, TPhidgetsProbe& out);
    void BuildDevicePins(const int32_t counts[4]);
    bool opened_ = false;
    bool engagePending_ = false;   // advanced servo: engage in the first step
    // The advanced servo closes 500 ms after its stop, when its motors have
    // come to rest: on a worker of its own, so the window never waits. A
    // start (or the end) before then closes at once and goes on.
    class TLateClose final : public TLibraryJob {
    public:
        explicit TLateClose(TPhidgets& owner) : owner_(owner) {}
        ~TLateClose() override { Leave(); }
        int Exchange(TLibraryWorker& worker) override;

    private:
        TPhidgets& owner_;
    };
    // Makes a late close still due; its pause is cut short.
    void FinishLateClose();
    TLibraryWorker closer_;
    TLateClose lateClose_{*this};
    // The control is the probe's or the run's: a start waits for a look
    // under way, and no look starts while a run is on.
    std::mutex controlMutex_;
    bool runOn_ = false;
    std::atomic<int32_t> probeSerial_{0};
    TDeviceThread probe_;
    TLatestValue<TPhidgetsProbe> probed_;
    // Lives on the user-interface thread: the probe's result is taken there.
    QObject notifier_;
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
