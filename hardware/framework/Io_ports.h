#pragma once
// Hardware pins, ports and interfaces: every device driver describes its
// device as ports that own pins; an interface is itself a port whose pins are
// copies of its ports' pins (outputs first, then inputs), which is what the
// hardware component shows as its own pins.
//
// Everything here runs on the user-interface thread. TIOPort::Wait is
// re-entrant: it runs further circuit steps through OnWait, and the owning
// interface skips its device I/O while one of its ports waits.
//
// The services these classes use live in HwServices.h, the routines drivers
// share in DriverSupport.h, the table of interface classes in
// InterfaceRegistry.h.
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace vk {

class TStream;
class TWriter;
class TReader;
class TIniFile;
class TIOInterface;
class TSettingsPage;
struct TSettingsTable;

// ---------------------------------------------------------------------------
// One device signal.
class TPin {
public:
    int32_t Version = 1;
    std::string Name;      // long name, editable as the pin's description
    std::string ShortName; // becomes the hardware component's pin label
    std::string Text;      // value of a text pin
    int32_t PortIndex = 0;
    int32_t PinIndex = 0;
    Extended Min = 0;
    Extended Max = 0;
    bool Configurable = false;
    Extended Value = 0;
    bool Changed = false;
    Extended SentValue = 0; // what a driver last sent (not stored)
    uint8_t SentLevel = 0;  // level a driver last wrote (not stored)
    uint16_t RawMin = 0;
    uint16_t RawMax = 255;
    Extended Factor = 1.0;
    Extended Extra = 0;
    uint8_t IsOutput = 0; // 1: driven by the circuit, written to the device
    uint8_t DriverByte1 = 0;
    uint8_t DriverByte2 = 0;
    uint8_t DirectionSelectable = 0;
    int32_t DriverInts[11] = {};
    std::vector<Extended> History; // newest first
    int32_t FilterLength = 0;      // 0: no median filter
    bool Used = false;
    int64_t TimeStamp = 0;
    // Left to drivers to remember what they last sent or saw; never stored,
    // never reset by the framework.
    Extended LastValue = 0;
    bool LastState = false;
    std::string LastText;

    uint8_t& DriverFlag() { return DriverByte1; }
    uint8_t& DriverFlag2() { return DriverByte2; }

    void SetValue(Extended x);
    Extended GetValue() const;
    void SetRaw(uint16_t raw);
    int32_t GetRaw() const;
    bool TakeChanged();
    void SetBool(bool b) { SetValue(b ? 5.0L : 0.0L); }
    bool IsHigh() const { return GetValue() > 2.5L; }
    int64_t GetRounded() const;
    Extended Step() const;
    void Assign(const TPin& other);

    void WriteToStream(TWriter& w);
    void ReadFromStream(TReader& r, bool withNames);
};

// ---------------------------------------------------------------------------
// A group of pins handled together, with a base address, a run state and the
// wait that keeps the circuit stepping.
class TIOPort {
public:
    TIOPort();
    virtual ~TIOPort();
    TIOPort(const TIOPort&) = delete;
    TIOPort& operator=(const TIOPort&) = delete;

    // The registered class name; interfaces are stored and created by it.
    virtual std::string ClassName() const { return "TIOPort"; }

    bool IsInputPort = false;
    bool IsRunOnly = false;  // snapshot before a settings dialog
    bool IsRunning = false;  // snapshot before a settings dialog
    std::vector<std::string> InfoLines;
    std::vector<std::unique_ptr<TPin>> Pins;
    int32_t BaseAddress = 0;
    std::string Name;
    QDialog* ConfigDialog = nullptr; // the dialog while the interface is edited
    bool Running = false;
    bool Waiting = false;
    std::function<void()> OnWait;
    bool NoProcessMessages = false;
    int32_t FormatVersion = 1;
    int32_t ReadVersion = 0;
    int64_t IntervalStamp = 0;
    int32_t UsedPinCount = 0;

    virtual int PinCount() const;
    virtual void MachEsJetzt();
    virtual void SetValue(int i, Extended x);
    virtual void SetText(int i, const std::string& s);
    virtual Extended GetValue(int i);
    virtual Extended GetInputValue(int i);
    virtual std::string getStringInput(int i);
    virtual int64_t GetInputTime(int i);
    virtual void Reset();
    virtual void ApplyConfig();
    virtual void getKonfigData();
    virtual void writeToStream(TStream& s, TWriter& w);
    virtual void readFromStream(TStream& s, TReader& r);
    virtual void FreePins();
    virtual void SimStart();
    virtual void SimStop();
    virtual void DetectDevice();
    virtual void BuildInfoLines();
    virtual void StartReceive();
    virtual int RequestPortAccess();
    virtual void SetPinUsed(int i, bool used);
    virtual void SetInputUsed(int i, bool used);

    TPin* AddPin(const std::string& name, const std::string& shortName, Extended min, Extended max,
                 bool configurable);
    void SetInputPort(bool flag);
    int CountUsedPins();
    void Wait(double ms);
    bool IntervalElapsed(uint32_t ms);
    void SetBits16(uint16_t mask);
    void SetBits32(int32_t mask);
    uint16_t GetBits16();
    int32_t GetBits32();
    uint16_t TakeChangedBits16();

    TPin* Pin(int i) { return i >= 0 && i < int(Pins.size()) ? Pins[size_t(i)].get() : nullptr; }

protected:
    // The part of readFromStream up to the pins, shared with interfaces.
    void readPortRecord(TReader& r);
};

// Generic ports of 8 digital pins and analog ports without pins.
class TDOutPort : public TIOPort {
public:
    TDOutPort();
    std::string ClassName() const override { return "TDOutPort"; }
};
class TDInPort : public TIOPort {
public:
    TDInPort();
    std::string ClassName() const override { return "TDInPort"; }
};
class TAOutPort : public TIOPort {
public:
    TAOutPort();
    std::string ClassName() const override { return "TAOutPort"; }
};
class TAInPort : public TIOPort {
public:
    TAInPort();
    std::string ClassName() const override { return "TAInPort"; }
};

// ---------------------------------------------------------------------------
// Base of every device driver: a set of ports with one merged pin list.
class TIOInterface : public TIOPort {
public:
    TIOInterface();
    ~TIOInterface() override;
    static constexpr const char* kClassName = "TIOInterface";
    std::string ClassName() const override { return kClassName; }

    std::string AddressText; // base address as 4 hex digits, edited in the dialog
    std::vector<std::unique_ptr<TIOPort>> Ports;
    int32_t OutputPinCount = 8;
    int32_t HelpContext = 35500;
    bool Legacy = false;
    // Port access granted to this interface at its last start. Kept per
    // interface: one program-wide flag would let an interface started later
    // claim direct access for a card whose request failed.
    bool DirectIO = false;
    // Filled by the hardware component that hosts the interface: the pin
    // list changed outside the settings page (a board's counts came in later).
    std::function<void()> OnPinsChanged;

    // One of the ports waits inside an exchange with the device.
    bool PortWaiting() const;
    // The interface itself or one of its ports does.
    bool AnyWaiting() const { return Waiting || PortWaiting(); }

    virtual std::string InputPinName(int i);
    virtual std::string OutputPinName(int i);
    virtual std::string InputPinShortName(int i);
    virtual std::string OutputPinShortName(int i);
    // Shows ConfigDialog modally; any result but OK (1) restores the snapshot.
    virtual int RunConfigDialog();
    // A new property dialog (a THwPropDialog, which is a TDefault_Dlg) with
    // help context 0, the interface's name as caption and the pins button;
    // the caller frees it after the edit. Drivers add their rows to it.
    virtual QDialog* CreateConfigDialog();
    virtual void RestoreConfig();
    virtual void CopyAddressToPorts();
    virtual void FreePorts();
    virtual void SaveSettings(TIniFile& ini, const std::string& section);
    virtual void LoadSettings(TIniFile& ini, const std::string& section);
    virtual std::string Praefix() { return "HW"; }
    virtual std::string BiboName() { return "Hardware"; }
    virtual std::string Beschriftung() { return "Interface"; }
    // What keeps the device from working in this run (a port that cannot be
    // listened on, say), shown in the component's hint; empty when nothing.
    virtual std::string StatusText() const { return {}; }
    // The driver's settings: page rows, settings-file keys and stream fields
    // (DriverSettings.h). The base keeps its base address under "Basisadresse".
    virtual const TSettingsTable& Settings() const;
    // The control of a settings row while the page is open, else null.
    QWidget* SettingsEditor(const char* id) const;
    // While the page is taken back: the label of a typed number that cannot
    // be read, empty when every one can (TSettingsPage::Unreadable).
    std::string UnreadableSetting() const;
    // The input the hardware component names beyond the interface's output
    // pins (a clock input of register cards), or -1.
    virtual int ClockInputPin() const { return -1; }

    int PinCount() const override;
    void MachEsJetzt() override;
    void SetValue(int i, Extended x) override;
    void SetText(int i, const std::string& s) override;
    Extended GetValue(int i) override;
    Extended GetInputValue(int i) override;
    std::string getStringInput(int i) override;
    int64_t GetInputTime(int i) override;
    void Reset() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void BuildInfoLines() override;
    void StartReceive() override;
    void SetPinUsed(int i, bool used) override;
    void SetInputUsed(int i, bool used) override;

    void BuildPinList();
    int InputCount();
    // Whether a configuration snapshot is held (one for the whole program).
    static bool HasConfigSnapshot();

    // The merged pin i resolved to its port and the port's pin index.
    TIOPort* PortOfPin(int i, int& k);

private:
    std::unique_ptr<TSettingsPage> settingsPage_;
};

} // namespace vk
