/*
 * Runs the USB variants of the VModul interfaces over a virtual COM port. Each bit is clocked by
 * writing one 0x00 byte, and the handshake lines carry frames and data. Each port routes its
 * transfers through its own TVModulUSBBits. Defaults select no COM number and set the USB line. A
 * run sets the line once the port is open, and its first step only asks the first port for a
 * reset; the later steps go to the base VModul logic.
 */
#include "hardware/serial/io_Vmod_USB.h"

#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_Kolter_USB.h"
#include "platform/Clock.h"

namespace vk {

namespace {

uint32_t Now() { return GetClock().TickCountMs(); }

// After the port opened: the USB line, then the reset in the first step.
void StartUSBLine(TLineModule& m)
{
    // The line is set only when the port opened. A failing setup is reported through Problem
    // rather than thrown out of the start.
    TCate* c = m.GetComm();
    if (!c->IsOpen())
        return;
    try {
        SetVModulUSBLine(*c);
    } catch (const ECommError& e) {
        m.Problem(e.what());
    }
}

// The first step of a run asks for the module's reset, the later ones serve
// the ports; the reset goes to the worker first.
bool ResetStep(TLineModule& m, bool& pending)
{
    // Gives true once per run, so the step that asks for the reset does nothing else. With no
    // ports, or a first port that is not a TLinePort, no reset is asked, but the step is still
    // used up.
    if (!pending)
        return false;
    pending = false;
    if (auto* p = m.Ports.empty() ? nullptr : dynamic_cast<TLinePort*>(m.Ports[0].get()))
        p->StartReset();
    return true;
}

} // namespace

void SetVModulUSBLine(TCate& c)
{
    c.SetBaudRate(TBaudRate::_256000);
    c.SetDatabits(TDataBits::_7);
    c.SetParity(TParity::None);
    c.SetStopbits(TStopBits::_1);
    c.SetFlowControl(TFlowControl::fcNone);
}

// ---- bit routines ----

void TVModulUSBBits::ClockPulse(double)
{
    // The argument is ignored. The analog module waits 2 ms after the byte; the others leave the
    // break state before writing it.
    if (analog_) {
        C.WriteByte(0x00);
        L.Wait(2);
    } else {
        L.SetBreak(false);
        C.WriteByte(0x00);
    }
}

void TVModulUSBBits::SetRelaisUSB(uint16_t pattern)
{
    // The frame sends bits least significant first and stops early once L.Ok fails. For pattern
    // 0x0005, only bits 0 and 2 carry a 1.
    L.SetRts(true);
    L.Wait(1);
    for (int bit = 0; bit < 16 && L.Ok(); ++bit) {
        DataBit((pattern >> bit) & 1);
        ClockPulse(0);
    }
    L.SetRts(false);
    L.Wait(1);
}

uint16_t TVModulUSBBits::ReadInputsUSB()
{
    // Bit i is set when CTS is asserted before its clock. CTS seen at inputs 1 and 4 gives 0x0009.
    LatchInputs();
    L.SetRts(false);
    uint16_t bits = 0;
    for (int i = 0; i < 16 && L.Ok(); ++i) {
        if (L.Cts())
            bits = uint16_t(bits | 1u << i);
        ClockPulse(0);
        L.Wait(7);
    }
    return bits;
}

void TVModulUSBBits::ADSendControlUSB(uint8_t control)
{
    L.SetRts(true);
    L.Wait(1);
    // Same framing as the relays, with 8 bits and no closing wait.
    for (int bit = 0; bit < 8 && L.Ok(); ++bit) {
        DataBit((control >> bit) & 1);
        ClockPulse(0);
    }
    L.SetRts(false);
}

uint16_t TVModulUSBBits::ADRead16USB()
{
    L.SetDtr(true);
    L.Wait(1);
    L.SetDtr(false);
    uint16_t value = 0;
    // The bits come in inverted, so a clear CTS gives a 1. If L.Ok fails partway, the remaining
    // bits stay 0.
    for (int bit = 0; bit < 16 && L.Ok(); ++bit) {
        const bool set = !L.Cts();
        ClockPulse(0);
        if (set)
            value = uint16_t(value | 1u << bit);
    }
    return value;
}

// ---- relay/opto module ----

TVModulUSBOutPort::TVModulUSBOutPort()
{
    Name = ByLanguage("Relais des VModul-I/O", "VModul relays", "Relais VModul");
}

void TVModulUSBOutPort::set_relais(uint16_t pattern) { usb_.SetRelaisUSB(pattern); }

void TVModulUSBOutPort::ResetTransfer() { KolterResetModule(Lines); }

TVModulUSBInPort::TVModulUSBInPort()
{
    Name = ByLanguage("Opto-Eing\u00E4nge des VModul-I/O", "VModul inputs", "Entr\u00E9es VModul");
}

bool TVModulUSBInPort::Prepare()
{
    const uint32_t now = Now();
    // A tick count that went back starts the interval again.
    if (ReadOnce && now < LastRead)
        LastRead = now;
    if (ReadOnce && now - LastRead < 16)
        return false;
    LastRead = now;
    ReadOnce = true;
    return true;
}

uint16_t TVModulUSBInPort::ReadBits() { return usb_.ReadInputsUSB(); }

TVModulUSB::TVModulUSB()
{
    Name = "VModul-I/O-USB";
    // The output port goes in at index 0, which ResetStep asks for the reset.
    Ports.clear();
    Ports.push_back(std::make_unique<TVModulUSBOutPort>());
    Ports.push_back(std::make_unique<TVModulUSBInPort>());
    BuildPinList();
    OutputPinCount = 16;
    CopyAddressToPorts();
    OwnPorts();
}

void TVModulUSB::SetComDefaults()
{
    TCate* c = GetComm();
    // SetPort is called only when a port is set, so the defaults leave COM number 0 and the USB
    // line settings.
    if (c->Port() != 0)
        c->SetPort(0);
    SetVModulUSBLine(*c);
}

void TVModulUSB::SimStart()
{
    // The flag is set before the base start, and the line is set after it, since StartUSBLine
    // returns while the port is closed.
    ResetPending = true;
    TVModul::SimStart();
    StartUSBLine(*this);
}

void TVModulUSB::MachEsJetzt()
{
    if (!Running || PortWaiting())
        return;
    if (ResetStep(*this, ResetPending))
        return;
    TVModul::MachEsJetzt();
}

// ---- prototype board ----

TxcomUSBOutPort::TxcomUSBOutPort()
{
    Name = ByLanguage("TTL-Ausg\u00E4nge", "TTL outputs", "Sorties TTL");
    // The inherited pins are dropped and replaced by sixteen TTL outputs, 0..5 V.
    FreePins();
    for (int n = 1; n <= 16; ++n)
        AddPin(ByLanguage("Ausgang ", "Output ", "Sortie ") + std::to_string(n), "O" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

TxcomUSB::TxcomUSB()
{
    Name = "Kolter USB-PROTO";
    Ports.clear();
    Ports.push_back(std::make_unique<TxcomUSBOutPort>());
    // The VModul input port is reused under a TTL name.
    auto in = std::make_unique<TVModulUSBInPort>();
    in->Name = ByLanguage("TTL-Eing\u00E4nge", "TTL inputs", "Entr\u00E9es TTL");
    Ports.push_back(std::move(in));
    BuildPinList();
    OutputPinCount = 16;
    CopyAddressToPorts();
    OwnPorts();
}

// ---- A/D modules ----

TVModulADUSBAInPort::TVModulADUSBAInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
}

void TVModulADUSBAInPort::SimStart()
{
    // The base start runs first, then the conversion state is cleared; the reset waits for the
    // interface's first step.
    TLinePort::SimStart();
    RequestPending = false;
    Channel = 0;
    LastTransfer = 0;
    Transferred = false;
}

void TVModulADUSBAInPort::SendRequest(uint8_t control) { usb_.ADSendControlUSB(control); }

uint16_t TVModulADUSBAInPort::ReadResult() { return usb_.ADRead16USB(); }

void TVModulADUSBAInPort::ResetTransfer() { KolterResetModule(Lines); }

TVModulADUSB::TVModulADUSB()
{
    Name = "VModul A/D-USB";
    Ports.clear();
    Ports.push_back(std::make_unique<TVModulADUSBAInPort>());
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
    OwnPorts();
}

void TVModulADUSB::SetComDefaults()
{
    TCate* c = GetComm();
    if (c->Port() != 0)
        c->SetPort(0);
    SetVModulUSBLine(*c);
}

void TVModulADUSB::SimStart()
{
    ResetPending = true;
    TVModulAD::SimStart();
    StartUSBLine(*this);
}

void TVModulADUSB::MachEsJetzt()
{
    if (!Running || PortWaiting())
        return;
    if (ResetStep(*this, ResetPending))
        return;
    TVModulAD::MachEsJetzt();
}

TMini_ADAInPort::TMini_ADAInPort()
{
    const char* name = ByLanguage("Analogeingang", "Analogue input", "Entr\u00E9e analogique");
    Name = name;
    FreePins();
    // A single pin spanning -10..10.
    AddPin(name, "A", -10, 10, false);
    SetInputPort(true);
    SetRange(0);
}

TMini_AD::TMini_AD()
{
    Name = "VModul A/D-USB -mini-";
    Ports.clear();
    Ports.push_back(std::make_unique<TMini_ADAInPort>());
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
    OwnPorts();
}

} // namespace vk
