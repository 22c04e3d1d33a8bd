/*
 * Drives the mini modules by toggling the COM port's handshake lines. TKolterBits turns a word
 * into DTR levels clocked by the break state inside an RTS frame, or reads bits back from CTS
 * after a DTR load pulse. Each port follows the Prepare, Transfer, Deliver turn of TLinePort:
 * output ports hand over a word only when it differs from the last one sent, and input ports read
 * on every turn into Got. Deliver copies results to pins only when the transfer succeeded.
 * TKolterUSBInterface serves one port per step after a reset, and each module class only builds
 * its ports and pins.
 */
#include "hardware/serial/IO_Kolter_USB.h"

#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"

#include <algorithm>
#include <cmath>

namespace vk {

// ---- shift routines ----

void TKolterBits::ClockPulse()
{
    L.SetBreak(false);
    L.SetBreak(true);
    L.Wait(6);
    L.SetBreak(false);
}

void TKolterBits::ShiftOut(uint16_t w, uint8_t last)
{
    L.SetRts(true);
    L.Wait(1);
    // The loop stops early once the lines report failure and never shifts more than 16 bits,
    // whatever last says. A last of 15 sends the whole word; a last of 1 sends only bits 0 and 1.
    for (int i = 0; i <= last && i < 16 && L.Ok(); ++i) {
        if ((w >> i) & 1)
            DataHigh();
        else
            DataLow();
        ClockPulse();
    }
    L.SetRts(false);
    L.Wait(1);
}

uint16_t TKolterBits::ShiftIn(uint8_t last)
{
    L.SetDtr(true);
    L.SetDtr(false);
    uint16_t r = 0;
    for (int i = 0; i <= last && i < 16 && L.Ok(); ++i) {
        // A high CTS before the clock pulse sets bit i, so bits arrive least significant first, in
        // the same order ShiftOut sends them.
        if (L.Cts())
            r = uint16_t(r | 1u << i);
        ClockPulse();
    }
    return r;
}

void KolterResetModule(THandshakeLines& L)
{
    L.SetBreak(false);
    L.SetDtr(false);
    L.SetRts(false);
    L.Wait(5);
    for (int i = 0; i < 8 && L.Ok(); ++i) {
        L.SetDtr(false);
        L.SetRts(true);
        L.Wait(3);
        L.SetDtr(false);
        L.SetRts(false);
    }
}

// ---- base ----

TKolterUSBPort::TKolterUSBPort() { SetInputPort(true); }

void TKolterUSBPort::SimStart()
{
    TLinePort::SimStart();
    LastSent = -1;
}

bool TKolterUSBPort::HandOver(uint16_t w, uint8_t last)
{
    // LastSent starts each run at -1, which no 16-bit word equals, so the first pattern of a run
    // always goes out.
    if (int32_t(w) == LastSent)
        return false;
    Word = w;
    Last = last;
    return true;
}

int TKolterUSBPort::Transfer()
{
    Bits.ShiftOut(Word, Last);
    return 0;
}

void TKolterUSBPort::Deliver(bool ok)
{
    // A broken frame goes out again in the port's next turn.
    if (ok)
        LastSent = Word;
}

void TKolterUSBPort::ResetTransfer() { KolterResetModule(Lines); }

TKolterUSBInterface::TKolterUSBInterface()
{
    Name = "Kolter USB Interface";
    HelpContext = 38000;
    Legacy = false;
}

void TKolterUSBInterface::SetComDefaults()
{
    TCate* c = GetComm();
    if (c->Port() != 0)
        c->SetPort(0);
    c->SetBaudRate(TBaudRate::_256000);
    c->SetDatabits(TDataBits::_7);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
}

void TKolterUSBInterface::SimStart()
{
    NextPort = 0;
    ResetPending = true;
    TLineModule::SimStart();
}

void TKolterUSBInterface::ResetModule()
{
    // Only the first port's lines carry the reset. With no ports, or a first port that is no
    // TLinePort, no reset is asked for.
    if (auto* p = Ports.empty() ? nullptr : dynamic_cast<TLinePort*>(Ports[0].get()))
        p->StartReset();
}

void TKolterUSBInterface::MachEsJetzt()
{
    if (!Running || AnyWaiting() || Ports.empty())
        return;
    if (ResetPending) {
        ResetPending = false;
        ResetModule();
        return;
    }
    // The index moves on before the port is served. After the reset step, a two-port module is
    // served as ports 1, 0, 1, 0, and a one-port module serves port 0 every time.
    NextPort = NextPort + 1 >= int32_t(Ports.size()) ? 0 : NextPort + 1;
    Ports[size_t(NextPort)]->MachEsJetzt();
}

// ---- counter ----

TMini_CounterInPort::TMini_CounterInPort()
{
    Name = ByLanguage("Z\u00E4hler", "Counter", "Compteur");
    AddPin(ByLanguage("Z\u00E4hlerstand", "Count", "Compteur"), "Z", 0, 5, false);
    SetInputPort(true);
}

int TMini_CounterInPort::Transfer()
{
    // The counter is read as two 16-bit halves: command word 0x0000 selects the low half and
    // 0x8000 the high one. A high half of 0x0001 and a low half of 0x0002 make 65538.
    Bits.ShiftOut(0x0000, 15);
    const uint16_t low = Bits.ShiftIn(15);
    Bits.ShiftOut(0x8000, 15);
    const uint16_t high = Bits.ShiftIn(15);
    Got = uint32_t(high) << 16 | low;
    return 0;
}

void TMini_CounterInPort::Deliver(bool ok)
{
    if (ok)
        Pins[0]->SetValue(Extended(Got));
}

TMini_CounterOutPort::TMini_CounterOutPort()
{
    Name = "Reset";
    AddPin("Reset", "RST", 0, 5, false);
    SetInputPort(false);
}

void TMini_CounterOutPort::SimStart()
{
    TKolterUSBPort::SimStart();
    LastReset = false;
}

bool TMini_CounterOutPort::Prepare()
{
    const bool rst = Pins[0]->IsHigh();
    // Nothing is sent while RST keeps its level. A rise is only recorded; the later fall returns
    // true, and Deliver clears LastReset once the clear words went out. A failed transfer leaves
    // LastReset true, so the next turn tries again.
    if (rst == LastReset)
        return false;
    // Only the falling edge clears the counter.
    if (rst) {
        LastReset = true;
        return false;
    }
    return true;
}

int TMini_CounterOutPort::Transfer()
{
    Bits.ShiftOut(0x6000, 15);
    Bits.ShiftOut(0x0000, 15);
    return 0;
}

void TMini_CounterOutPort::Deliver(bool ok)
{
    if (ok)
        LastReset = false;
}

TMini_Counter::TMini_Counter()
{
    Name = "Kolter USB-Counter";
    Ports.push_back(std::make_unique<TMini_CounterInPort>());
    Ports.push_back(std::make_unique<TMini_CounterOutPort>());
    BuildPinList();
    OutputPinCount = 1;
    CopyAddressToPorts();
    OwnPorts();
}

// ---- D/A converter ----

TMini_DACOutPort::TMini_DACOutPort()
{
    Name = ByLanguage("DAC-Ausgang", "DAC output", "Sortie DAC");
    TPin* p = AddPin("DAC", "DAC", -10, 10, false);
    p->RawMin = 0;
    p->RawMax = 65535;
    SetInputPort(false);
}

bool TMini_DACOutPort::Prepare()
{
    TPin& p = *Pins[0];
    p.Min = -10;
    p.Max = 10;
    p.RawMin = 0;
    p.RawMax = 65535;
    // The raw value over -10 .. 10 V, half a step rounded up (0 V is 32768);
    // the converter counts down: code 0 is +10 V.
    const Extended v = std::clamp<Extended>(p.GetValue(), -10, 10);
    // At 0 V the formula gives 10*65535/20 = 32767.5, which rounds to 32768 and is sent as code
    // 32767. +10 V gives code 0 and -10 V gives code 65535. A NaN passes the clamp, becomes raw 0
    // and is sent as code 65535.
    const long raw = std::isnan(double(v)) ? 0 : std::lround(double((v + 10) * 65535 / 20));
    return HandOver(uint16_t(65535 - raw), 15);
}

TMini_DAC::TMini_DAC()
{
    Name = "Kolter USB-DAC1";
    Ports.push_back(std::make_unique<TMini_DACOutPort>());
    BuildPinList();
    OutputPinCount = 1;
    CopyAddressToPorts();
    OwnPorts();
}

// ---- relay and opto I/O ----

TMini_IOOutPort::TMini_IOOutPort()
{
    Name = ByLanguage("Relaisausg\u00E4nge", "Relay outputs", "Sorties relais");
    AddPin("Relais 1", "R1", 0, 5, false);
    AddPin("Relais 2", "R2", 0, 5, false);
    SetInputPort(false);
}

bool TMini_IOOutPort::Prepare()
{
    // Relay 1 drives bit 0 and relay 2 drives bit 1, and only those two bits are shifted: R1 high
    // and R2 low send 1.
    return HandOver(uint16_t((Pins[0]->IsHigh() ? 1 : 0) | (Pins[1]->IsHigh() ? 2 : 0)), 1);
}

TMini_IOInPort::TMini_IOInPort()
{
    Name = ByLanguage("Optoeing\u00E4nge", "Opto inputs", "Entr\u00E9es Opto");
    AddPin("Opto 1", "O1", 0, 5, false);
    AddPin("Opto 2", "O2", 0, 5, false);
    SetInputPort(true);
}

int TMini_IOInPort::Transfer()
{
    Got = Bits.ShiftIn(1);
    return 0;
}

void TMini_IOInPort::Deliver(bool ok)
{
    if (!ok)
        return;
    // Bit 0 of the two bits read goes to opto 1 and bit 1 to opto 2.
    Pins[0]->SetBool(Got & 1);
    Pins[1]->SetBool(Got & 2);
}

TMini_IO::TMini_IO()
{
    Name = "Kolter USB-IO";
    Ports.push_back(std::make_unique<TMini_IOOutPort>());
    Ports.push_back(std::make_unique<TMini_IOInPort>());
    BuildPinList();
    OutputPinCount = 2;
    CopyAddressToPorts();
    OwnPorts();
}

// ---- 16-bit TTL prototype board ----

TMini_ProtoOutPort::TMini_ProtoOutPort()
{
    Name = ByLanguage("TTL-Ausg\u00E4nge", "TTL outputs", "Sorties TTL");
    for (int n = 0; n < 16; ++n)
        AddPin(ByLanguage("TTL-Ausgang ", "TTL output ", "Sortie TTL ") + std::to_string(n), "O" + std::to_string(n),
               0, 5, false);
    SetInputPort(false);
}

bool TMini_ProtoOutPort::Prepare() { return HandOver(GetBits16(), 15); }

TMini_ProtoInPort::TMini_ProtoInPort()
{
    Name = ByLanguage("TTL-Eing\u00E4nge", "TTL inputs", "Entr\u00E9es TTL");
    for (int n = 0; n < 16; ++n)
        AddPin(ByLanguage("TTL-Eingang ", "TTL input ", "Entr\u00E9e TTL ") + std::to_string(n), "I" + std::to_string(n),
               0, 5, false);
    SetInputPort(true);
}

int TMini_ProtoInPort::Transfer()
{
    Got = Bits.ShiftIn(15);
    return 0;
}

void TMini_ProtoInPort::Deliver(bool ok)
{
    if (ok)
        SetBits16(uint16_t(Got));
}

TMini_Proto::TMini_Proto()
{
    Name = "Kolter USB-Proto";
    Ports.push_back(std::make_unique<TMini_ProtoOutPort>());
    Ports.push_back(std::make_unique<TMini_ProtoInPort>());
    BuildPinList();
    OutputPinCount = 16;
    CopyAddressToPorts();
    OwnPorts();
}

// ---- 4-channel opto output and input ----

TOpto4OutOutPort::TOpto4OutOutPort()
{
    Name = ByLanguage("Ausg\u00E4nge", "Outputs", "Sorties");
    for (int n = 1; n <= 4; ++n)
        AddPin("Opto " + std::to_string(n), "O" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

bool TOpto4OutOutPort::Prepare()
{
    uint16_t v = 0;
    for (int i = 0; i < 4; ++i)
        if (Pins[size_t(i)]->IsHigh())
            v = uint16_t(v | 1u << i);
    // Output k sets bit k-1, so outputs 1 and 3 high give 5, shifted out as four bits.
    return HandOver(v, 3);
}

TOpto4Out::TOpto4Out()
{
    Name = "Kolter USB Opto-4 Out";
    Ports.push_back(std::make_unique<TOpto4OutOutPort>());
    BuildPinList();
    OutputPinCount = 4;
    CopyAddressToPorts();
    OwnPorts();
}

TOpto4InInPort::TOpto4InInPort()
{
    Name = ByLanguage("Eing\u00E4nge", "Inputs", "Entr\u00E9es");
    for (int n = 1; n <= 4; ++n)
        AddPin("Opto " + std::to_string(n), "O" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

int TOpto4InInPort::Transfer()
{
    Got = Bits.ShiftIn(3);
    return 0;
}

void TOpto4InInPort::Deliver(bool ok)
{
    if (!ok)
        return;
    for (int i = 0; i < 4; ++i)
        Pins[size_t(i)]->SetBool((Got >> i) & 1);
}

TOpto4In::TOpto4In()
{
    Name = "Kolter USB Opto-4 In";
    Ports.push_back(std::make_unique<TOpto4InInPort>());
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
    OwnPorts();
}

} // namespace vk
