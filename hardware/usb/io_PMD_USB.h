#pragma once
// The PMD USB measuring modules through the Universal Library ("cbw32.dll"):
// the PMD-1008 (analog inputs single-ended or differential with ranges per
// channel, two analog outputs, four bitwise lines with their direction pins,
// ports A to C, an event counter), the PMD-1208LS/FS and 1408FS (the same
// without the bitwise lines, volts through the library), the PMD-1608FS
// (16-bit inputs with ranges, eight lines whose directions the pin editor
// sets) and the PMD-1024 (ports A to C only).
//
// The ports ask for their calls and the library's worker makes them
// (CbwBoard.h), resting 2 ms after every single-channel call: the circuit
// steps on, and readings reach the pins in a later step. Output ports, the
// direction lines and the counter reset are written only on change, and the
// first step of a run writes them all, so the module follows the circuit
// from the start.
#include "hardware/framework/DriverSettings.h"
#include "hardware/usb/io_PMD_31xx.h"

#include <cstdint>

namespace vk {

class TPinEdit;

namespace pmdusb {
// A differential input's range (index into the module's range table).
inline int32_t& RangeIndex(TPin& p) { return p.DriverInts[1]; }
// The PMD-1008 and 1208 ranges: text, +-limit and the library's code.
struct TRange {
    const char* Text;
    double Limit;
    int32_t Code;
};
extern const TRange k1008Ranges[8];
extern const TRange k1608Ranges[4];
// The code an input pin is read with: its range's for a differential pin,
// +-10 V (1) for a single-ended one.
int32_t InputCode(const TPin& p);
} // namespace pmdusb

// Analog inputs of the 1008 (raw 0..4095) and of the 1208/1408 (volts from
// cbToEngUnits): eight single-ended or four differential channels.
class TPMD1008_AInPort : public TPMDPort {
public:
    explicit TPMD1008_AInPort(bool engineeringUnits = false);
    std::string ClassName() const override { return "TPMD1008_AInPort"; }
    void MachEsJetzt() override;
    // Makes the pins of the mode anew, unless the port already has them.
    void SetDiffInputs(bool differential);
    bool EngUnits;
};

// Two outputs 0..5 V, written every step: the 1008 as counts (0..1023) with
// code 101, the 1208/1408 through cbFromEngUnits with their own code.
class TPMD1008_AOutPort : public TPMDPort {
public:
    // code 0: the 1008's counts.
    explicit TPMD1008_AOutPort(int32_t code = 0);
    std::string ClassName() const override { return "TPMD1008_AOutPort"; }
    void MachEsJetzt() override;
    int32_t Code;
};

// DI0..DI3, DO0..DO3 (written every step) and DR0..DR3 (low: output).
class TPMD1008_BitPort : public TPMDPort {
public:
    enum TKind { In, Out, Dir };
    explicit TPMD1008_BitPort(TKind kind);
    std::string ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;
    TKind Kind;
    // The mask last sent to the direction lines; -1: none this run.
    int32_t LastMask = -1;
};

// Port A (10), B (11) or C (the nibbles 12 and 13): read every step as an
// input, written on change (and in the first step of a run) as an output.
class TPMDDigitalPort : public TPMDPort {
public:
    explicit TPMDDigitalPort(char letter);
    std::string ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;
    // The port's direction to the module.
    void ConfigureDirection();
    char Letter;
    // What was written last (port, or low and high nibble of C); -1: nothing this run.
    int32_t Last[2] = {-1, -1};
};

// The PMD-1608's eight lines, each with its own direction.
class TPMD1608_DPort : public TPMDPort {
public:
    TPMD1608_DPort();
    std::string ClassName() const override { return "TPMD1608_DPort"; }
    void MachEsJetzt() override;
    void SetConfig();
};

class TPMD1608_AInPort : public TPMDPort {
public:
    TPMD1608_AInPort();
    std::string ClassName() const override { return "TPMD1608_AInPort"; }
    void MachEsJetzt() override;
};

// What every PMD USB module shares: ports listed with the order their steps
// run in, the library check at the start, the hardware configuration sent
// on OK and at each run start.
class TPMDUsbInterface : public TCbwInterface {
public:
    void StepPorts() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    // Sends the configuration (input mode, directions) while the library is loaded.
    virtual void ApplyHardwareConfig() = 0;
    // The pin editor's configure button for a configurable pin.
    virtual void ConfigurePin(TPinEdit* editor);
    TIOPort& PortAt(size_t i) const { return *Ports[i]; }

protected:
    void AddPort(std::unique_ptr<TPMDPort> p);
    void InstallPinHook();
    // A port's direction row on the page (Eingang / Ausgang).
    static TSettingRow DirectionRow(const char* id, const char* label, size_t port);
    // The ports' indexes in step order.
    std::vector<size_t> StepOrder;
    // Set while one PMD-1008 steps: the steps its waits run leave every
    // PMD-1008 alone.
    bool* BusyFlag = nullptr;
};

// Single-ended or differential inputs, written before the ports in the stream.
class TPMDModeInterface : public TPMDUsbInterface {
public:
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void ConfigurePin(TPinEdit* editor) override;
    // Makes the analog pins for the mode; send: the library learns it at once.
    void SetDifferential(bool differential, bool send);
    bool Differential = false;
    TPMD1008_AInPort& AnalogIn() const { return static_cast<TPMD1008_AInPort&>(*Ports[0]); }

protected:
    // The mode row, which acts at once while the page is open.
    static TSettingRow ModeRow();
    void SendInputMode();
    int pageMode_ = 0;
};

class TPMD1008 : public TPMDModeInterface {
public:
    TPMD1008();
    static constexpr const char* kClassName = "TPMD1008";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override;
    std::string BiboName() override { return "Meilhaus\rPMD-1008"; }
    std::string Beschriftung() override { return "PMD-1008"; }
    const TSettingsTable& Settings() const override;
    void ApplyHardwareConfig() override;
    enum { AIn, AOut, DI, DO, DR, PortA, PortB, PortC, Control, Counter };
};

class TPMD1208LS : public TPMDModeInterface {
public:
    TPMD1208LS() : TPMD1208LS("PMD-1208LS", 101) {}
    static constexpr const char* kClassName = "TPMD1208LS";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override;
    std::string BiboName() override { return "Meilhaus\r" + Name; }
    std::string Beschriftung() override { return Name; }
    const TSettingsTable& Settings() const override;
    void ApplyHardwareConfig() override;
    enum { AIn, AOut, PortA, PortB, Control, Counter };

protected:
    TPMD1208LS(const char* name, int32_t outputCode);
};

class TPMD1208FS : public TPMD1208LS {
public:
    TPMD1208FS() : TPMD1208LS("PMD-1208FS", 114) {}
    static constexpr const char* kClassName = "TPMD1208FS";
    std::string ClassName() const override { return kClassName; }

protected:
    using TPMD1208LS::TPMD1208LS;
};

class TPMD1408FS : public TPMD1208FS {
public:
    TPMD1408FS() : TPMD1208FS("PMD-1408FS", 114) {}
    static constexpr const char* kClassName = "TPMD1408FS";
    std::string ClassName() const override { return kClassName; }
};

class TPMD1608 : public TPMDUsbInterface {
public:
    TPMD1608();
    static constexpr const char* kClassName = "TPMD1608";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "1608FS-"; }
    std::string BiboName() override { return "Meilhaus\rPMD-1608FS"; }
    std::string Beschriftung() override { return "PMD-1608FS"; }
    void ApplyHardwareConfig() override;
    void ConfigurePin(TPinEdit* editor) override;
    enum { AIn, Control, Counter, DIO };
};

class TPMD1024 : public TPMDUsbInterface {
public:
    TPMD1024();
    static constexpr const char* kClassName = "TPMD1024";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "1024-"; }
    std::string BiboName() override { return "Meilhaus\rPMD-1024"; }
    std::string Beschriftung() override { return "PMD-1024"; }
    const TSettingsTable& Settings() const override;
    void ApplyHardwareConfig() override;
    enum { PortA, PortB, PortC, Control, Counter };
};

} // namespace vk
