#pragma once
// The MIDI interfaces: send one kind of MIDI message to an output device,
// receive one kind from an input device, or join an input device directly to
// an output device while a run is on. Devices are opened at the start of a
// run and closed at its end through the one administrator, which lets several
// interfaces share a device and hands received messages to the receive ports.
#include "comm/MidiBackend.h"
#include "hardware/framework/Io_ports.h"

#include <mutex>
#include <string>
#include <vector>

namespace vk {

class TMidiPort;

class TMIDIInterface : public TIOInterface {
public:
    TMIDIInterface();
    static constexpr const char* kClassName = "TMIDIInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "MIDI-"; }
    std::string BiboName() override { return "MIDI OUT"; }
    std::string Beschriftung() override { return "MIDI"; }

    // 0..14 (the table of message types); selects the port class.
    virtual void SetMessageType(int t);
    int MessageType() const { return messageType_; }
    // Device number: BaseAddress (0 none, n the device n - 1 of the list).
    int32_t ThruOutputDevice = 0;
    TMidiPort* Port() const;
    TMidiHandle DeviceHandle() const { return handle_; }

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    // Shows the filter rows of the message type chosen on the page (receive
    // interface) and gives the pin dialog the new pins at once.
    void UpdateFilterRows();

    // The names of the message types, in type order.
    static const std::vector<std::string>& TypeNames();

protected:
    virtual bool Receives() const { return false; }
    virtual void OpenDevices();
    virtual void CloseDevices();
    void ReplacePort(int t);
    int messageType_ = -1;
    TMidiHandle handle_ = 0;
};

class TMIDIReceiveInterface : public TMIDIInterface {
public:
    TMIDIReceiveInterface();
    static constexpr const char* kClassName = "TMIDIReceiveInterface";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "MIDI IN"; }
    const TSettingsTable& Settings() const override;

protected:
    bool Receives() const override { return true; }
};

class TMIDIThruInterface : public TMIDIInterface {
public:
    TMIDIThruInterface();
    static constexpr const char* kClassName = "TMIDIThruInterface";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "MIDI THRU"; }
    void SetMessageType(int t) override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    TMidiHandle ThruHandle() const { return thruHandle_; }

protected:
    void OpenDevices() override;
    void CloseDevices() override;

private:
    TMidiHandle thruHandle_ = 0;
};

// One for the whole program: shares devices between interfaces and hands
// received messages to the receive ports.
class TMidiAdministrator {
public:
    explicit TMidiAdministrator(std::unique_ptr<TMidiBackend> backend);
    ~TMidiAdministrator();

    TMidiHandle OpenInput(TMIDIInterface* itf, int id);
    void CloseInput(TMIDIInterface* itf);
    TMidiHandle OpenOutput(TMIDIInterface* itf, int id);
    void CloseOutput(TMIDIInterface* itf);
    // On the input thread: m to the port of every input client on device id.
    void DispatchMessage(int id, uint32_t m);
    TMidiBackend& Backend() { return *backend_; }

    // Device-name lists: "Kein" (translated), then every device's name.
    void RefreshDeviceLists();
    const std::vector<std::string>& OutputNames() const { return outputNames_; }
    const std::vector<std::string>& InputNames() const { return inputNames_; }

private:
    struct TClient {
        TMIDIInterface* Interface = nullptr;
        TMidiPort* Port = nullptr; // none on the thru interface
        int Id = -1;
        TMidiHandle Handle = 0;
    };
    void Receive(int id, const uint8_t* bytes, size_t len);
    std::unique_ptr<TMidiBackend> backend_;
    // Changed in the user-interface thread, read by the input thread.
    std::mutex lock_;
    std::vector<TClient> inputs_;
    std::vector<TClient> outputs_;
    std::vector<std::string> outputNames_;
    std::vector<std::string> inputNames_;
};

// The program's administrator, on the ALSA sequencer, created on first use.
TMidiAdministrator& MidiAdministrator();
// Replaces the program's administrator by one on another backend (a device
// simulation); null goes back to the system's.
void SetMidiBackend(std::unique_ptr<TMidiBackend> backend);
// Frees the administrator when the program ends.
void FreeMidiAdministrator();
// Fills the device-name lists anew (the settings pages call it before they
// list the devices).
void RefreshMidiDeviceLists();
const std::vector<std::string>& MidiOutputDevices();
const std::vector<std::string>& MidiInputDevices();

} // namespace vk
