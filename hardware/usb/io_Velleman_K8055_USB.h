#pragma once
// Velleman K8055 USB experiment board through its board library: two analog
// and five digital inputs, two analog and eight digital outputs, two counters
// with a reset pin each. The card address (0..3, jumpers on the board) is the
// interface's base address.
//
// One exchange with the board reads the analog and digital inputs, sends the
// outputs that changed, reads both counters and resets those whose pins fell,
// resting 10 ms after each call (the board's pace). Outputs are sent only when
// they change; the first exchange of a run sends them all. A missing library
// leaves the interface idle for the run without a message.
//
// The library talks to its board over USB and may take as long as the board
// wants, so the exchanges run on the library's worker (K8055DWorker): a step
// hands over the outputs and the counter resets and takes the inputs of the
// last exchange, which therefore reach the pins a step or more later.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/VellemanUsb.h"

#include <atomic>
#include <cstdint>

namespace vk {

// Milliseconds the worker rests after every device call.
constexpr int kK8055Wait = 10;

class TK8055_AInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_AInPort"; }
};

class TK8055_DInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_DInPort"; }
};

class TK8055_AOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_AOutPort"; }
    void SimStart() override;
    // The raw values last sent: the worker's while the run is on.
    uint16_t LastSent[2] = {65535, 65535};
};

class TK8055_DOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_DOutPort"; }
    void SimStart() override;
    // The mask last sent: the worker's while the run is on.
    uint16_t LastMask = 65535;
};

class TK8055_CInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_CInPort"; }
};

// The counters' reset pins: a counter is reset on the step its pin goes low.
class TK8055_CCPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_CCPort"; }
    void SimStart() override;
    bool WasLow[2] = {false, false};
};

// What a step hands to the worker: the outputs' raw values and mask.
struct TK8055Outputs {
    uint16_t Analog[2] = {0, 0};
    uint16_t Mask = 0;
};

// What an exchange read.
struct TK8055Inputs {
    int32_t Analog[2] = {0, 0};
    int32_t Digital = 0;
    int32_t Counter[2] = {0, 0};
};

class TK8055 : public TVellemanUsbInterface, public TLibraryJob {
public:
    TK8055();
    ~TK8055() override;
    static constexpr const char* kClassName = "TK8055";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "UIO"; }
    std::string BiboName() override { return "Velleman K8055\rUSB-Interface"; }
    std::string Beschriftung() override { return "Velleman K8055"; }

private:
    TK8055_AOutPort& AOut() { return static_cast<TK8055_AOutPort&>(*Ports[2]); }
    TK8055_DOutPort& DOut() { return static_cast<TK8055_DOutPort&>(*Ports[3]); }
    TK8055_CCPort& CC() { return static_cast<TK8055_CCPort&>(*Ports[5]); }
    // The card the worker's calls go to, fixed at the start.
    int32_t card_ = 0;
    TLatestValue<TK8055Outputs> wanted_;
    TLatestValue<TK8055Inputs> latest_;
    TK8055Inputs reading_;
    // Counters whose pin fell and that are still to be reset (bit 0 counter 1).
    std::atomic<unsigned> resets_{0};
};

} // namespace vk
