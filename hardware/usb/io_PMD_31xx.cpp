/*
 * Drives a PMD 31xx board through the Universal Library. In each step every port asks the
 * library's worker for its calls and then rests. The counter control resets the event counter when
 * /RES falls, and the counter reads its count. The analog port writes only outputs that changed,
 * and the digital port exchanges its bit lines. The interface creates the four ports in the order
 * its accessors index and points each one at itself; after the page, a stream read or a run start
 * it copies the base address to the ports and rebuilds the pin list.
 */
#include "hardware/usb/io_PMD_31xx.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "core/Translation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk {

namespace {
constexpr int kWaitMs = 2;
constexpr int32_t kBitPorts = 1; // the bitwise lines
constexpr int32_t kEventCounter = 1;
constexpr int32_t kOut = 1, kIn = 2;
} // namespace

// Maps a pin's range code 0..2 to the library's gain code; any other code gives -1, and the analog
// port then skips the write.
int32_t pmd31xx::GainOf(int32_t rangeCode)
{
    switch (rangeCode) {
    case 0: return 100;
    case 1: return 1;
    case 2: return 204;
    default: return -1;
    }
}

// ---- ports --------------------------------------------------------------------------------------

TPMDCounterControlPort::TPMDCounterControlPort()
{
    Name = ByLanguage("Steuerung", "Control", "Commande");
    AddPin("Reset counter", "/RES", 0, 5, false);
    SetInputPort(false);
}

void TPMDCounterControlPort::SimStart()
{
    TPMDPort::SimStart();
    WasLow = true;
}

void TPMDCounterControlPort::MachEsJetzt()
{
    if (!Active() || Pins.empty())
        return;
    // /RES counts as low below half of its 0..5 range.
    const bool low = Pins[0]->GetValue() < 2.5L;
    // Only a change of level matters: a rise just records the level, while a fall loads 0 into the
    // event counter and is followed by the rest, so a /RES held low resets once.
    if (low == WasLow)
        return;
    WasLow = low;
    if (!low)
        return;
    if (Cbw32.cbCLoad32)
        Ask({.Kind = TCbwCall::CLoad32, .A = kEventCounter, .C = 0});
    Pause(kWaitMs);
}

TPMDCounterPort::TPMDCounterPort()
{
    Name = ByLanguage("Z\u00E4hler", "Counter", "Compteur");
    AddPin(ByLanguage("Z\u00E4hlerstand", "Count", "Compteur"), "CNT", 0, 0, false);
    SetInputPort(true);
}

void TPMDCounterPort::MachEsJetzt()
{
    if (!Active() || Pins.empty())
        return;
    TPin& cnt = *Pins[0];
    // The time stamp is taken when the read is asked for; the count itself comes from the worker
    // afterwards.
    cnt.TimeStamp = PerformanceCounter();
    if (Cbw32.cbCIn32)
        Ask({.Kind = TCbwCall::CIn32, .Take = TCbwCall::Count, .A = kEventCounter, .Pin = &cnt});
    Pause(kWaitMs);
}

TPMD_UOutPort::TPMD_UOutPort()
{
    Name = HwTranslate("Analog");
    for (int i = 0; i < 16; ++i)
        AddPin(HwTranslate("Kanal") + " " + std::to_string(i), "CH" + std::to_string(i), 0, 10, true);
    SetInputPort(false);
}

void TPMD_UOutPort::SimStart()
{
    TPMDPort::SimStart();
    // No value equals NaN: every output is written in the first step, also
    // one the circuit holds at 0.
    for (auto& p : Pins)
        p->SentValue = std::numeric_limits<Extended>::quiet_NaN();
}

void TPMD_UOutPort::MachEsJetzt()
{
    if (!Active())
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        const Extended v = p.GetValue();
        // An unchanged value causes no call; the first step always gets past this test because
        // SimStart stored NaN.
        if (v == p.SentValue)
            continue;
        // SentValue is updated even when the gain is -1 and nothing is written, so the same value
        // is not tried again; a rest follows every changed pin, so eight changed outputs give
        // eight rests.
        p.SentValue = v;
        const int32_t g = pmd31xx::GainOf(pmd31xx::RangeCode(p));
        if (g >= 0 && Cbw32.cbFromEngUnits && Cbw32.cbAOut)
            Ask({.Kind = TCbwCall::AOutVolts, .Anyway = true, .A = int32_t(i), .B = g, .F = float(v)});
        Pause(kWaitMs);
    }
}

TPMD_DIOPort::TPMD_DIOPort()
{
    Name = HwTranslate("Digital");
    for (int i = 0; i < 8; ++i) {
        TPin* p = AddPin("Digital IO" + std::to_string(i), "DIO" + std::to_string(i), 0, 5, true);
        // Each line starts as an input; the pin editor chooses its direction and ConfigureDIO
        // sends it.
        p->DirectionSelectable = 1;
        p->IsOutput = 0;
    }
}

void TPMD_DIOPort::ConfigureDIO()
{
    if (!Cbw32Loaded || !Cbw32.cbDConfigBit)
        return;
    // One cbDConfigBit is made per line, numbered by its pin index, and each result goes to Note
    // under the call's name.
    for (size_t i = 0; i < Pins.size(); ++i)
        Note(CbwCall([&] {
                 return Cbw32.cbDConfigBit(BaseAddress, kBitPorts, int32_t(i), Pins[i]->IsOutput ? kOut : kIn);
             }),
             "cbDConfigBit");
}

void TPMD_DIOPort::SimStart()
{
    TPMDPort::SimStart();
    for (auto& p : Pins)
        p->SentLevel = kNotWritten;
}

void TPMD_DIOPort::MachEsJetzt()
{
    if (!Active())
        return;
    ExchangeBitLines(kBitPorts);
    Pause(kWaitMs);
}

// ---- interface ------------------------------------------------------------------------------------

TPMD_31xx::TPMD_31xx()
{
    LoadCbw32DLL();
    Name = "RedLab PMD 31xx";
    Ports.push_back(std::make_unique<TPMDCounterControlPort>());
    Ports.push_back(std::make_unique<TPMDCounterPort>());
    Ports.push_back(std::make_unique<TPMD_UOutPort>());
    Ports.push_back(std::make_unique<TPMD_DIOPort>());
    // Each port keeps a plain pointer to the board that owns it.
    for (auto& p : Ports)
        static_cast<TPMDPort&>(*p).Board = this;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TPMD_31xx::InstallPinHook()
{
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePMDPin(e); };
}

void TPMD_31xx::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    InstallPinHook();
}

void TPMD_31xx::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The lines' directions reach the board at the next start: the page
    // changes nothing on a board that may be wired up.
    CopyAddressToPorts();
    BuildPinList();
}

void TPMD_31xx::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TPMD_31xx::SimStart()
{
    CopyAddressToPorts();
    BuildPinList();
    ClearFault();
    CheckLibrary();
    // The directions are sent before the base class's SimStart, even when CheckLibrary fails,
    // since ConfigureDIO checks the library itself.
    Digital().ConfigureDIO();
    TCbwInterface::SimStart();
}

void TPMD_31xx::ConfigurePMDPin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        // Only the analog outputs reach this branch, because the digital lines set
        // DirectionSelectable to 1.
        if (!pin->DirectionSelectable) {
            // The stored code is clamped so that a value outside the range shows as the nearest
            // entry; the combo edits only this copy, which is stored when ShowModal returns 1.
            int code = std::clamp(pmd31xx::RangeCode(*pin), 0, 2);
            d->AddCombo(HwTranslate("Bereich") + " ( InstaCal )", code, 120, {"0...10V", "+/- 10V", "0...20 mA"});
            if (d->ShowModal() == 1)
                pmd31xx::RangeCode(*pin) = code;
            // Min and Max follow the stored code even after a cancel; for example, code 1 gives
            // -10..10 and code 2 gives 0..20.
            static constexpr Extended kRange[3][2] = {{0, 10}, {-10, 10}, {0, 20}};
            const int c = std::clamp(pmd31xx::RangeCode(*pin), 0, 2);
            pin->Min = kRange[c][0];
            pin->Max = kRange[c][1];
        } else {
            int dir = pin->IsOutput ? 1 : 0;
            d->AddCombo(HwTranslate("Richtung"), dir, 120, {HwTranslate("Eingang"), HwTranslate("Ausgang")});
            if (d->ShowModal() == 1)
                pin->IsOutput = dir == 1 ? 1 : 0;
        }
    }
    // Freeing the dialog cleared the pin editor's hook.
    InstallPinHook();
    editor->ShowPin(pin);
}

} // namespace vk
