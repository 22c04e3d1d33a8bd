/*
 * Drives RedLab temperature modules through the Universal Library. TPMD_Temp builds a temperature
 * port and a digital port; TPMD_RLTempAI replaces them with four thermocouple channels plus one
 * junction, four voltage inputs, the digital port and an event counter. The temperature and
 * voltage ports read at most once a second, as TRLGatedPort::Due decides, while the digital and
 * counter ports act in every step, each by asking the library's worker for calls whose results
 * reach the pins. Line directions go to the module when the page is applied and when a run starts,
 * and the pin editor's configure button shows a dialog chosen by the pin's DirectionSelectable.
 */
#include "hardware/usb/io_PMD_RL_Temp.h"

#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "hardware/usb/io_PMD_31xx.h"

#include <algorithm>

namespace vk {

namespace {
constexpr int kWaitMs = 2;
constexpr int32_t kBitLines = 1;
constexpr int32_t kOut = 1, kIn = 2;
constexpr int32_t kEventCounter = 1;
constexpr int32_t kFirstJunction = 128;
} // namespace

void TRLGatedPort::SimStart()
{
    TCbwPort::SimStart();
    // The first reading therefore comes one second after the start, not in the first step.
    Stamp = PerformanceCounter();
}

bool TRLGatedPort::Due()
{
    const int64_t now = PerformanceCounter();
    const int64_t freq = PerformanceFrequency();
    // A counter that is behind the stamp restarts the interval instead of making now - Stamp
    // negative.
    if (now < Stamp)
        Stamp = now;
    // The port is due once a full second of ticks has passed: with 10,000,000 ticks a second and
    // Stamp at 0, a now of 5,000,000 gives false, while 10,000,000 gives true and moves Stamp
    // there. A frequency of 0 or less never makes the port due.
    if (freq <= 0 || (now - Stamp) < freq)
        return false;
    Stamp = now;
    return true;
}

TPMD_Temp_Temp::TPMD_Temp_Temp(int channels, int junctions) : Junctions(junctions)
{
    const std::string t = HwTranslate("Temperatur");
    Name = t;
    for (int i = 0; i < channels; ++i)
        AddPin(t + " " + std::to_string(i), "T" + std::to_string(i), -10000, 10000, true);
    for (int k = 0; k < junctions; ++k) {
        // A single junction pin is named just CJC; with several, they are CJC0, CJC1 and so on.
        const std::string n = junctions > 1 ? std::to_string(k) : std::string();
        AddPin(t + " CJC" + n, "CJC" + n, -10000, 10000, true);
    }
    for (auto& p : Pins)
        p->DirectionSelectable = 2;
    SetInputPort(true);
}

void TPMD_Temp_Temp::MachEsJetzt()
{
    if (!Active() || !Due() || !Cbw32.cbTIn)
        return;
    // Channel pins come first and the Junctions junction pins last.
    const size_t first = Pins.size() - size_t(Junctions);
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        // Junction pins are read at channels counted from 128: with 4 channels and 1 junction,
        // pins 0..3 read channels 0..3 and pin 4 reads 128.
        const int32_t channel = i < first ? int32_t(i) : kFirstJunction + int32_t(i - first);
        // Each call carries the pin's own unit and options, and the worker takes its value into
        // the pin.
        Ask({.Kind = TCbwCall::TIn,
             .Take = TCbwCall::Value,
             .A = channel,
             .B = rltemp::Unit(p),
             .C = rltemp::Options(p),
             .Pin = &p});
    }
}

void TPMD_Temp_Temp::readFromStream(TStream& s, TReader& r)
{
    TCbwPort::readFromStream(s, r);
    // This is set again after reading, so a stored project cannot change which dialog these pins
    // get.
    for (auto& p : Pins)
        p->DirectionSelectable = 2;
}

TPMD_Temp_AIN::TPMD_Temp_AIN()
{
    Name = HwTranslate("Analog");
    for (int i = 0; i < 4; ++i) {
        TPin* p = AddPin(HwTranslate("Spannung") + " " + std::to_string(i), "V" + std::to_string(i), -10, 10, true);
        // Raw readings span 0..65535 and map onto the pin's -10..10.
        p->RawMin = 0;
        p->RawMax = 65535;
        // The value 0 sends these pins to ConfigurePin's InstaCal notice.
        p->DirectionSelectable = 0;
    }
    SetInputPort(true);
}

void TPMD_Temp_AIN::MachEsJetzt()
{
    if (!Active() || !Due() || !Cbw32.cbVIn)
        return;
    for (size_t i = 0; i < Pins.size(); ++i)
        Ask({.Kind = TCbwCall::VIn, .Take = TCbwCall::Value, .A = int32_t(i), .Pin = Pins[i].get()});
}

TPMD_Temp_PortA::TPMD_Temp_PortA()
{
    Name = "Digital IO";
    for (int i = 0; i < 8; ++i) {
        TPin* p = AddPin("Digital IO" + std::to_string(i), "IO" + std::to_string(i), 0, 5, true);
        p->DirectionSelectable = 1;
    }
    SetInputPort(true);
}

void TPMD_Temp_PortA::SetBitDirections()
{
    if (!Cbw32Loaded || !Cbw32.cbDConfigBit)
        return;
    for (size_t i = 0; i < Pins.size(); ++i)
        Note(CbwCall([&] {
                 return Cbw32.cbDConfigBit(BaseAddress, kBitLines, int32_t(i), Pins[i]->IsOutput ? kOut : kIn);
             }),
             "cbDConfigBit");
}

void TPMD_Temp_PortA::SimStart()
{
    TCbwPort::SimStart();
    // What the module's lines hold is unknown at a start: the first step
    // writes every output, also one the circuit holds low.
    for (auto& p : Pins)
        p->SentLevel = TPMD_DIOPort::kNotWritten;
}

void TPMD_Temp_PortA::MachEsJetzt()
{
    if (!Active())
        return;
    ExchangeBitLines(kBitLines);
    Pause(kWaitMs);
}

TPMD_Temp_Counter::TPMD_Temp_Counter()
{
    Name = "Counter";
    TPin* value = AddPin("Counter value", "CNT", 0, 4294967295.0L, false);
    value->IsOutput = 0;
    TPin* reset = AddPin("Counter reset", "|RST", 0, 5, false);
    reset->IsOutput = 1;
}

void TPMD_Temp_Counter::SimStart()
{
    TCbwPort::SimStart();
    // A reset held low from the start clears nothing.
    WasHigh = false;
}

void TPMD_Temp_Counter::MachEsJetzt()
{
    if (!Active() || Pins.size() < 2)
        return;
    const bool high = Pins[1]->IsHigh();
    // Only a change counts: a fall to low loads 0 into the event counter, and a rise only records
    // the level. The count is asked for in every step, with no rest and no gating.
    if (high != WasHigh) {
        WasHigh = high;
        if (!high && Cbw32.cbCLoad32)
            Ask({.Kind = TCbwCall::CLoad32, .A = kEventCounter, .C = 0});
    }
    if (Cbw32.cbCIn32)
        Ask({.Kind = TCbwCall::CIn32, .Take = TCbwCall::Count, .A = kEventCounter, .Pin = Pins[0].get()});
}

// ---- interfaces -----------------------------------------------------------------------------------

TPMD_Temp::TPMD_Temp(const char* name)
{
    LoadCbw32DLL();
    Name = name;
    auto temp = std::make_unique<TPMD_Temp_Temp>();
    temp->Board = this;
    Ports.push_back(std::move(temp));
    auto dio = std::make_unique<TPMD_Temp_PortA>();
    dio->Board = this;
    // digital_ points at a port that Ports owns.
    digital_ = dio.get();
    Ports.push_back(std::move(dio));
    Finish();
}

void TPMD_Temp::Finish()
{
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TPMD_RLTempAI::TPMD_RLTempAI() : TPMD_Temp("RL TEMP/TC-AI")
{
    // The ports built by the base constructor are destroyed here, so digital_ is pointed at the
    // new digital port below.
    Ports.clear();
    std::vector<std::unique_ptr<TCbwPort>> ports;
    ports.push_back(std::make_unique<TPMD_Temp_Temp>(4, 1));
    ports.push_back(std::make_unique<TPMD_Temp_AIN>());
    auto dio = std::make_unique<TPMD_Temp_PortA>();
    digital_ = dio.get();
    ports.push_back(std::move(dio));
    auto counter = std::make_unique<TPMD_Temp_Counter>();
    counter_ = counter.get();
    ports.push_back(std::move(counter));
    // Board is set on each port before it moves into Ports; Finish then copies the address and
    // builds the pin list again.
    for (auto& p : ports) {
        p->Board = this;
        Ports.push_back(std::move(p));
    }
    Finish();
}

void TPMD_Temp::Apply()
{
    CopyAddressToPorts();
    // Applying the page sends the line directions to the module at once, unlike a stream read,
    // which only refreshes the ports and the pin list.
    Digital().SetBitDirections();
    BuildPinList();
}

void TPMD_Temp::InstallPinHook()
{
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TPMD_Temp::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    InstallPinHook();
}

void TPMD_Temp::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    Apply();
}

void TPMD_Temp::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TPMD_Temp::SimStart()
{
    ClearFault();
    CopyAddressToPorts();
    // Directions and the pin list are refreshed only when the library is present; the run starts
    // either way.
    if (CheckLibrary())
        Apply();
    TCbwInterface::SimStart();
}

void TPMD_Temp::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        // The dialog follows DirectionSelectable: 0 for the voltage inputs, 1 for the digital
        // lines, anything else for the temperature pins.
        switch (pin->DirectionSelectable) {
        case 0:
            // The voltage inputs' ranges live in the vendor's configuration program.
            d->AddCaption("To be configured with InstaCal!");
            d->ShowModal();
            break;
        case 1: {
            int dir = pin->IsOutput ? 1 : 0;
            d->AddCombo(HwTranslate("Richtung"), dir, 120, {HwTranslate("Eingang"), HwTranslate("Ausgang")});
            if (d->ShowModal() == 1) {
                pin->IsOutput = dir == 1 ? 1 : 0;
                // The pin list is rebuilt at once after a new direction; the module gets that
                // direction at the next apply or start.
                BuildPinList();
            }
            break;
        }
        default: {
            // Units 0, 1 and 2 are Celsius, Fahrenheit and Kelvin, and a stored value outside that
            // shows as the nearest. Options holds only kFilter or 0, so any other stored option
            // shows as no filter and is cleared on OK.
            int unit = std::clamp(rltemp::Unit(*pin), 0, 2);
            bool filter = rltemp::Options(*pin) == rltemp::kFilter;
            d->AddCombo(HwTranslate("Einheit"), unit, 120, {"Celsius", "Fahrenheit", "Kelvin"});
            d->AddCheck(HwTranslate("Filter"), filter);
            if (d->ShowModal() == 1) {
                rltemp::Unit(*pin) = unit;
                rltemp::Options(*pin) = filter ? rltemp::kFilter : 0;
            }
            break;
        }
        }
    }
    // Freeing the dialog cleared the pin editor's hook.
    InstallPinHook();
    editor->ShowPin(pin);
}

} // namespace vk
