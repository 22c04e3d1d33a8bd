#pragma once
// Data Translation boards through the Open Layers library, one interface per
// subsystem of a board: analog input, analog output, digital input, digital
// output and counter/timer. The board is chosen by name from the library's
// list (the base address holds its place in the list, 0 = none) and opened
// by that name at the start of a run; the subsystem is chosen by its number
// on the board. Every transfer is one single-value call followed by a rest
// of 1 ms.
//
// The boards include USB modules: the transfers run on the library's worker
// (OldaWorker), the port being its job. A step hands over what to write and
// takes what the last exchange read, which reaches the pins a step or more
// later; a step while an exchange is under way hands over nothing.
//
// A board or subsystem that cannot be opened is said once at the start and
// the interface stays idle for that run. Every output is written in the
// first step of a run, also one the circuit holds at 0.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <cstdint>
#include <string>

namespace vk {

class TPinEdit;
class TOpenLayerDevice;

// What a port's numbered pins are made from.
struct TOpenLayerTemplate {
    std::string Name;
    std::string ShortName;
    Extended Min = 0;
    Extended Max = 5;
    bool Configurable = false;
    bool Output = true;
    bool DirectionSelectable = false;
};

// The channels one exchange serves at most (the page offers 1 to 32).
constexpr int kOpenLayersMaxChannels = 32;

class TOpenLayerPort : public TIOPort, public TLibraryJob {
public:
    ~TOpenLayerPort() override { Leave(); }
    // The base port has no transfers.
    int Exchange(TLibraryWorker&) override { return 0; }
    TOpenLayerDevice* Device = nullptr;
    TOpenLayerTemplate TemplatePin;
    // Appends pins made from the template (numbered from 0) or removes the last ones.
    void SetChannelCount(int n);
    int ChannelCount() const { return PinCount(); }
    // The subsystem is open, the run on and no wait of this port pending.
    bool Active() const;

protected:
    // The subsystem of the exchange asked for (the worker's while busy).
    uint32_t handle_ = 0;
};

class TOpenLayerDevice : public TIOInterface {
public:
    TOpenLayerDevice();
    std::string Praefix() override { return "DTOL-"; }
    std::string BiboName() override { return "Data Translation\rOpen Layers"; }
    std::string Beschriftung() override { return "DT"; }
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void SimStart() override;
    void SimStop() override;

    // The library's subsystem type code (olDaGetDASS).
    virtual int32_t SubsystemType() const = 0;
    // Gets the subsystem handle and configures the subsystem; the board is open.
    virtual void SetupSubsystem();
    // Whether the page edits the number of channels.
    virtual bool HasChannelCount() const { return true; }

    TOpenLayerPort& DevicePort() const { return static_cast<TOpenLayerPort&>(*Ports[0]); }
    bool CheckLibrary();
    // A call the library answered with an error goes to the log, the first
    // of a run only.
    void Note(int32_t status, const char* call);
    bool Noted = false;
    // The board rows every subsystem's table starts with, and its stream fields.
    static const TSettingsTable& BaseSettings();

    std::string BoardName;
    uint32_t DeviceHandle = 0;
    uint32_t SubsystemHandle = 0;
    int32_t OpenStatus = 0;
    int32_t SubsystemNumber = 0;
    int32_t ChannelCount = 8;
    int32_t Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;

protected:
    // Replaces the port (the subsystem classes' constructors).
    void UsePort(std::unique_ptr<TOpenLayerPort> port, int channels);
    // Gets the subsystem's handle, sets single-value data flow and configures it.
    bool OpenSubsystem();
    // Reads resolution and encoding and gives every pin its raw range and
    // the range the board reports (analog subsystems).
    void SetupAnalog(bool input);
    // The pin configuration of the analog subsystems: range and gain.
    void ConfigureAnalogPin(TPinEdit* editor);
    void InstallPinHook();

public:
    uint32_t Encoding = 0;
    uint32_t Resolution = 12;
};

class TOpenLayer_AD_Port : public TOpenLayerPort {
public:
    TOpenLayer_AD_Port();
    ~TOpenLayer_AD_Port() override { Leave(); }
    std::string ClassName() const override { return "TOpenLayer_AD_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TRead {
        uint32_t N = 0;
        int32_t Raw[kOpenLayersMaxChannels] = {};
        int32_t Status[kOpenLayersMaxChannels] = {};
    };
    // The worker's while the port is busy.
    uint32_t n_ = 0;
    double gain_[kOpenLayersMaxChannels] = {};
    TLatestValue<TRead> read_;
};
class TOpenLayer_DA_Port : public TOpenLayerPort {
public:
    TOpenLayer_DA_Port();
    ~TOpenLayer_DA_Port() override { Leave(); }
    std::string ClassName() const override { return "TOpenLayer_DA_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TWrite {
        uint32_t N = 0;
        bool Send[kOpenLayersMaxChannels] = {};
        int32_t Raw[kOpenLayersMaxChannels] = {};
        double Gain[kOpenLayersMaxChannels] = {};
        int32_t Status[kOpenLayersMaxChannels] = {};
    };
    TWrite order_; // the worker's while the port is busy
    TLatestValue<TWrite> written_;
};
class TOpenLayer_DIN_Port : public TOpenLayerPort {
public:
    TOpenLayer_DIN_Port();
    ~TOpenLayer_DIN_Port() override { Leave(); }
    std::string ClassName() const override { return "TOpenLayer_DIN_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;

private:
    struct TRead {
        int32_t Value = 0;
        int32_t Status = 0;
    };
    uint32_t portIndex_ = 0; // the worker's while the port is busy
    TLatestValue<TRead> read_;
};
class TOpenLayer_DOUT_Port : public TOpenLayerPort {
public:
    TOpenLayer_DOUT_Port();
    ~TOpenLayer_DOUT_Port() override { Leave(); }
    std::string ClassName() const override { return "TOpenLayer_DOUT_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;

private:
    // The worker's while the port is busy.
    uint32_t portIndex_ = 0;
    uint16_t bits_ = 0;
    TLatestValue<int32_t> status_;
};
class TOpenLayer_CT_Port : public TOpenLayerPort {
public:
    TOpenLayer_CT_Port();
    ~TOpenLayer_CT_Port() override { Leave(); }
    std::string ClassName() const override { return "TOpenLayer_CT_Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;
    enum { Frequency, PulseWidth, Count };

private:
    struct TTransfer {
        bool Send[2] = {};
        double Value[2] = {};
        int32_t SetStatus[2] = {};
        uint32_t Events = 0;
        int32_t Status = 0;
    };
    TTransfer order_; // the worker's while the port is busy
    TLatestValue<TTransfer> done_;
};

class TOpenLayer_AD : public TOpenLayerDevice {
public:
    TOpenLayer_AD();
    static constexpr const char* kClassName = "TOpenLayer_AD";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DTAD-"; }
    std::string BiboName() override { return "Open Layers\rAnalog IN"; }
    std::string Beschriftung() override { return "A/D"; }
    const TSettingsTable& Settings() const override;
    int32_t SubsystemType() const override { return 0; }
    void SetupSubsystem() override;
    void getKonfigData() override;
    // 0 single ended, 1 differential: the first pin's mode byte.
    int32_t InputMode() const;
    void SetInputMode(int32_t mode);
};

class TOpenLayer_DA : public TOpenLayerDevice {
public:
    TOpenLayer_DA();
    static constexpr const char* kClassName = "TOpenLayer_DA";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DTDA-"; }
    std::string BiboName() override { return "Open Layers\rAnalog OUT"; }
    std::string Beschriftung() override { return "D/A"; }
    const TSettingsTable& Settings() const override;
    int32_t SubsystemType() const override { return 1; }
    void SetupSubsystem() override;
    void getKonfigData() override;
};

class TOpenLayer_DIN : public TOpenLayerDevice {
public:
    TOpenLayer_DIN();
    static constexpr const char* kClassName = "TOpenLayer_DIN";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DTDI-"; }
    std::string BiboName() override { return "Open Layers\rDigital IN"; }
    std::string Beschriftung() override { return "DIN"; }
    const TSettingsTable& Settings() const override;
    int32_t SubsystemType() const override { return 2; }
    void SetupSubsystem() override;
    int32_t PortIndex = 0;
};

class TOpenLayer_DOUT : public TOpenLayerDevice {
public:
    TOpenLayer_DOUT();
    static constexpr const char* kClassName = "TOpenLayer_DOUT";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DTDO-"; }
    std::string BiboName() override { return "Open Layers\rDigital OUT"; }
    std::string Beschriftung() override { return "DOUT"; }
    const TSettingsTable& Settings() const override;
    int32_t SubsystemType() const override { return 3; }
    void SetupSubsystem() override;
    int32_t PortIndex = 0;
    uint16_t CurrentBits = 0;
    // The mask last written; -1, which no mask equals, until the first step writes.
    int32_t LastBits = -1;
};

class TOpenLayer_CT : public TOpenLayerDevice {
public:
    TOpenLayer_CT();
    static constexpr const char* kClassName = "TOpenLayer_CT";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DTCT-"; }
    std::string BiboName() override { return "Open Layers\rCounter/Timer"; }
    std::string Beschriftung() override { return "CNT"; }
    const TSettingsTable& Settings() const override;
    int32_t SubsystemType() const override { return 5; }
    bool HasChannelCount() const override { return false; }
    void SetupSubsystem() override;
    void SimStop() override;
    int32_t Mode = 0, ClockSource = 0, GateType = 0, Cascade = 0, PulseType = 0, StartEdge = 0, StopEdge = 0;
};

} // namespace vk
