#pragma once
// Velleman K8061 USB interface board through its board library: eight analog
// and eight digital inputs, eight analog and eight digital outputs and a
// pulse-width output. The card address (0..7, jumpers on the board) is the
// interface's base address and goes with every library call.
//
// One exchange with the board reads the analog and digital inputs and sends
// the outputs that changed (all eight analog values when one of them did),
// resting 2 ms after each call. Outputs are sent only when they change; the
// first exchange of a run sends them all. The library is loaded at the start
// of every run and freed at its end; a missing library leaves the interface
// idle for the run without a message.
//
// The library talks to its boards over USB and may take as long as a board
// wants, so the exchanges run on the library's worker (K8061Worker): a step
// hands over the outputs and takes the inputs of the last exchange, which
// therefore reach the pins a step or more later.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/VellemanUsb.h"

#include <cstdint>

namespace vk {

// Milliseconds the worker rests after a device call.
constexpr int kK8061Wait = 2;

class TK8061_AInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_AInPort"; }
};

class TK8061_DInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_DInPort"; }
};

class TK8061_AOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_AOutPort"; }
};

class TK8061_DOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_DOutPort"; }
    void SimStart() override;
    // The mask last sent: the worker's while the run is on.
    uint16_t LastMask = 65535;
};

class TK8061_PWMPort : public TIOPort {
public:
    TK8061_PWMPort();
    std::string ClassName() const override { return "TK8061_PWMPort"; }
};

// What a step hands to the worker: the outputs' raw values (-1 for a pin the
// port does not have) and mask.
struct TK8061Outputs {
    int32_t Analog[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint16_t Mask = 0;
    int32_t Pwm = -1;
};

// What an exchange read.
struct TK8061Inputs {
    int32_t Analog[8] = {};
    int32_t Digital = 0;
};

class TK8061 : public TVellemanUsbInterface, public TLibraryJob {
public:
    TK8061();
    ~TK8061() override;
    static constexpr const char* kClassName = "TK8061";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "K8061-"; }
    std::string BiboName() override { return "Velleman K8061\rUSB-Interface"; }
    std::string Beschriftung() override { return "Velleman K8061"; }

private:
    TK8061_DOutPort& DOut() { return static_cast<TK8061_DOutPort&>(*Ports[3]); }
    // The card the worker's calls go to, fixed at the start.
    int32_t card_ = 0;
    // The raw values last sent (-1: none yet this run): the worker's.
    int32_t analogSent_[8] = {};
    int32_t pwmSent_ = -1;
    TLatestValue<TK8061Outputs> wanted_;
    TLatestValue<TK8061Inputs> latest_;
    TK8061Inputs reading_;
};

} // namespace vk
