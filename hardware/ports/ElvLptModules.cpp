/*
 * Drives two ELV modules on a parallel port at data B, status B + 1 and control B + 2: the CSI
 * 7001 with eight relay outputs and eight opto inputs read in serially, and an analyser adapter
 * with twelve latched outputs and twelve inputs selected one at a time. The port steps do nothing
 * while the base address is below 255. The analyser card runs its two ports in turn itself, and on
 * start it clears the output latches; on stop it writes a final control value.
 */
#include "hardware/ports/ElvLptModules.h"

#include "core/Translation.h"
#include "hardware/framework/HwServices.h"

namespace vk {

namespace {

// Replaces the port's pins with count pins numbered from 1, range 0..5, using the same stem for
// names in every language.
void NamedPins(TIOPort& port, const std::string& de, const std::string& en, const std::string& fr,
               const char* shortStem, int count, bool input)
{
    port.FreePins();
    for (int n = 1; n <= count; ++n)
        port.AddPin(ByLanguage(de.c_str(), en.c_str(), fr.c_str()) + std::to_string(n),
                    shortStem + std::to_string(n), 0, 5, false);
    port.SetInputPort(input);
}

// Read-modify-write of the control register.
void ControlPulse(uint16_t control, uint8_t set, uint8_t keepAfter)
{
    WritePortByte(control, uint8_t(ReadPortByte(control) | set));
    WritePortByte(control, uint8_t(ReadPortByte(control) & keepAfter));
}

} // namespace

// ---- CSI 7001 ------------------------------------------------------------------------------------

TCSI7001DOutPort::TCSI7001DOutPort()
{
    const std::string relay = HwTranslate("Relais") + " ";
    NamedPins(*this, relay, relay, relay, "R", 8, false);
    Name = ByLanguage("Relaisaug\u00E4nge", "Relay outputs", "Sorties relais");
}

void TCSI7001DOutPort::MachEsJetzt()
{
    if (BaseAddress >= 255)
        WritePortByte(uint16_t(BaseAddress), uint8_t(GetBits16() & 0xFF));
}

// Removes the strobe pin and renumbers the rest, so PinIndex runs 0..n-1 without gaps.
void TCSI7001DOutPort::readFromStream(TStream& s, TReader& r)
{
    TDOutPort::readFromStream(s, r);
    // Older files had a strobe pin.
    std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
    for (size_t i = 0; i < Pins.size(); ++i)
        Pins[i]->PinIndex = int32_t(i);
}

TCSI7001DInPort::TCSI7001DInPort()
{
    NamedPins(*this, "Optoeingang ", "Input ", "Entr\u00E9e ", "IN", 8, true);
    Name = ByLanguage("Optoeing\u00E4nge", "Opto inputs", "Entr\u00E9es opto");
}

// After the load pulse, each of eight passes doubles v, adds 1 when status bit 6 is clear, and
// pulses the shift line. The first bit read ends up as bit 7.
void TCSI7001DInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t status = uint16_t(BaseAddress + 1);
    const uint16_t control = uint16_t(BaseAddress + 2);
    ControlPulse(control, 0x02, 0x0D); // load
    uint16_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v = uint16_t(v * 2);
        if (!(ReadPortByte(status) & 0x40))
            v = uint16_t(v + 1);
        ControlPulse(control, 0x01, 0x0E); // shift
    }
    SetBits16(v);
}

TCSI7001::TCSI7001()
{
    Legacy = true;
    FreePorts();
    Name = "ELV-CSI 7001";
    Ports.push_back(std::make_unique<TCSI7001DOutPort>());
    Ports.push_back(std::make_unique<TCSI7001DInPort>());
    BuildPinList();
    OutputPinCount = 8;
    BaseAddress = 0;
    CopyAddressToPorts();
}

// ---- analyser adapter -------------------------------------------------------------------------------

TELVAnalyserDOutPort::TELVAnalyserDOutPort()
{
    const std::string out = HwTranslate("Ausgang") + " A";
    NamedPins(*this, out, out, out, "A", 12, false);
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
}

// The low byte is latched by control 0 then 6, and the high byte by control 5 then 6; afterwards
// the data lines are set back to 0.
void TELVAnalyserDOutPort::WriteLatches(uint16_t w)
{
    const uint16_t data = uint16_t(BaseAddress);
    const uint16_t control = uint16_t(BaseAddress + 2);
    WritePortByte(data, uint8_t(w & 0xFF));
    WritePortByte(control, 0);
    WritePortByte(control, 6);
    WritePortByte(data, uint8_t(w >> 8));
    WritePortByte(control, 5);
    WritePortByte(control, 6);
    Wait(1);
    WritePortByte(data, 0);
}

void TELVAnalyserDOutPort::MachEsJetzt()
{
    if (Running && BaseAddress >= 255)
        WriteLatches(uint16_t(GetBits16() & 0x0FFF));
}

TELVAnalyserDInPort::TELVAnalyserDInPort()
{
    const std::string in = HwTranslate("Eingang") + " E";
    NamedPins(*this, in, in, in, "E", 12, true);
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
}

// Selects the inputs from 11 down to 0: n below 8 sends 0x80 + n (n = 3 gives 0x83), and higher n
// sends 0x08 + (n - 8) * 16 (n = 10 gives 0x28). A clear status bit 6 counts as 1, and input 11
// ends up as bit 11.
void TELVAnalyserDInPort::MachEsJetzt()
{
    if (!Running || BaseAddress < 255)
        return;
    const uint16_t data = uint16_t(BaseAddress);
    uint16_t v = 0;
    for (int n = 11; n >= 0; --n) {
        WritePortByte(data, uint8_t(n < 8 ? 0x80 + n : 0x08 + (n - 8) * 16));
        WritePortByte(uint16_t(data + 2), 0);
        WritePortByte(uint16_t(data + 2), 6);
        Wait(1);
        v = uint16_t(v * 2);
        if (!(ReadPortByte(uint16_t(data + 1)) & 0x40))
            v = uint16_t(v + 1);
        WritePortByte(data, 0);
    }
    for (int k = 0; k < 12; ++k)
        Pins[size_t(k)]->SetValue((v >> k) & 1 ? 5.0L : 0.0L);
}

TELVAnalyser::TELVAnalyser()
{
    Legacy = true;
    FreePorts();
    Name = "ELV-Analyzer";
    Ports.push_back(std::make_unique<TELVAnalyserDOutPort>());
    Ports.push_back(std::make_unique<TELVAnalyserDInPort>());
    BuildPinList();
    OutputPinCount = 12;
    BaseAddress = 0;
    CopyAddressToPorts();
}

// Runs the output port and the input port in turn, one per call; the turn passes only when the
// port was not waiting and so actually ran.
void TELVAnalyser::MachEsJetzt()
{
    TIOPort& out = *Ports[0];
    TIOPort& in = *Ports[1];
    if (OutputTurn) {
        if (!out.Waiting) {
            out.MachEsJetzt();
            OutputTurn = false;
        }
    } else if (!in.Waiting) {
        in.MachEsJetzt();
        OutputTurn = true;
    }
}

// Zero is latched at start, so every output begins off.
void TELVAnalyser::SimStart()
{
    TTVicInterface::SimStart();
    if (BaseAddress >= 255)
        static_cast<TELVAnalyserDOutPort&>(*Ports[0]).WriteLatches(0);
}

void TELVAnalyser::SimStop()
{
    if (!Running)
        return;
    // Before the port library closes, so that the control value reaches
    // the adapter on every way of port access.
    if (BaseAddress >= 255)
        WritePortByte(uint16_t(BaseAddress + 2), 4);
    TTVicInterface::SimStop();
}

// When the simulation is not running, the base Reset is wrapped in SimStart and SimStop, which
// also clear the latches and write the stop control value.
void TELVAnalyser::Reset()
{
    if (Running) {
        TLPTInterface::Reset();
        return;
    }
    SimStart();
    TLPTInterface::Reset();
    SimStop();
}

} // namespace vk
