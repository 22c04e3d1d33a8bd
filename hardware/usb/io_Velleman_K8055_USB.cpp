/*
 * Drives a K8055 board by splitting the work between the simulation step and the board library's
 * worker. MachEsJetzt takes the inputs the worker last handed over through latest_ and puts them
 * on the input pins. It then packs the outputs into wanted_, records falling reset pins in resets_
 * and requests an exchange. Exchange runs on the worker: it selects the card, reads the inputs,
 * sends only outputs that changed, reads both counters and resets the marked ones, pausing between
 * calls. SimStart opens the card before it attaches the worker, and SimStop detaches the worker
 * before it closes the card.
 */
#include "hardware/usb/io_Velleman_K8055_USB.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8055d.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcK8055, "velmarok.driver.k8055")

// ---- ports ------------------------------------------------------------------------

void TK8055_AOutPort::SimStart()
{
    TIOPort::SimStart();
    // 65535 differs from any value a step sends below 65535, so the first exchange of a run sends
    // both analog outputs.
    LastSent[0] = LastSent[1] = 65535;
}

void TK8055_DOutPort::SimStart()
{
    TIOPort::SimStart();
    // As with the analog values, a first mask below 65535 differs from this one and is sent on the
    // first exchange.
    LastMask = 65535;
}

void TK8055_CCPort::SimStart()
{
    TIOPort::SimStart();
    // With both flags cleared, a reset pin that is already low on the first step counts as a fall
    // and resets its counter.
    WasLow[0] = WasLow[1] = false;
}

// ---- interface --------------------------------------------------------------------

TK8055::TK8055()
{
    Name = "Velleman K8055";
    // The counters' reset pins: the German name has no blank before the number.
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 2, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
         {"Analogeingang ", "Analogue input ", "Entrée analogique "}, "AI", 0, 5, true, 1,
         MakePort<TK8055_AInPort>},
        {TPortKind::DigitalIn, 5, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Digitaleingang ", "Digital input ", "Entrée digitale "}, "DI", 0, 5, false, 1,
         MakePort<TK8055_DInPort>},
        {TPortKind::AnalogOut, 2, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"},
         {"Analogausgang ", "Analogue output ", "Sortie analogique "}, "AO", 0, 5, true, 1,
         MakePort<TK8055_AOutPort>},
        {TPortKind::DigitalOut, 8, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         {"Digitalausgang ", "Digital output ", "Sortie digitale "}, "DO", 0, 5, false, 1,
         MakePort<TK8055_DOutPort>},
        {TPortKind::CounterIn, 2, {"Zähler", "Counter", "Compteur"}, {"Zähler ", "Counter ", "Compteur "}, "C",
         0, 65535, true, 1, MakePort<TK8055_CInPort>},
        {TPortKind::ControlOut, 2, {"Zähler Reset", "Counter control", "Compteur reset"},
         {"Reset Zähler", "Reset counter ", "Compteur reset "}, "/RC", 0, 5, false, 1,
         MakePort<TK8055_CCPort>},
    };
    // The table's order gives the port indices used below: 0 analog in, 1 digital in, 2 analog
    // out, 3 digital out, 4 counters, 5 reset pins.
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TK8055::~TK8055() { Leave(); }

void TK8055::MachEsJetzt()
{
    if (!Attached())
        return;
    // When no new reading was handed over, the pins keep what they showed before.
    if (latest_.Take(reading_)) {
        for (int i = 0; i < 2; ++i)
            if (TPin* p = Ports[0]->Pin(i))
                p->SetRaw(uint16_t(reading_.Analog[i] & 0xFFFF));
        // The digital inputs come as one word, one bit per pin.
        Ports[1]->SetBits16(uint16_t(reading_.Digital & 0xFFFF));
        for (int i = 0; i < 2; ++i)
            if (TPin* p = Ports[4]->Pin(i))
                p->SetValue(reading_.Counter[i]);
    }
    // The outputs are gathered on every step; only the worker decides whether they changed since
    // it last sent them.
    TK8055Outputs out;
    for (int i = 0; i < 2; ++i)
        if (TPin* p = AOut().Pin(i))
            out.Analog[i] = uint16_t(p->GetRaw());
    out.Mask = DOut().GetBits16();
    wanted_.Put(out);
    // A reset pin's fall is kept until an exchange has reset its counter.
    TK8055_CCPort& cc = CC();
    for (int i = 0; i < 2; ++i) {
        TPin* p = cc.Pin(i);
        if (!p)
            continue;
        // 2.5 is half of the pins' 0..5 range. For example, a pin at 0 after being at 5 sets its
        // bit once; while it stays at 0, no further bit is set.
        const bool low = p->GetValue() < 2.5L;
        if (low && !cc.WasLow[i])
            resets_.fetch_or(1u << i, std::memory_order_acq_rel);
        cc.WasLow[i] = low;
    }
    Request();
}

int TK8055::Exchange(TLibraryWorker& worker)
{
    // Every call but the first follows the rest of the one before.
    bool owed = false;
    // The first call returns true without pausing. Each later call pauses kK8055Wait ms first, and
    // a failed pause makes the exchange stop with 0.
    auto next = [&] {
        if (owed && !worker.Pause(kK8055Wait))
            return false;
        owed = true;
        return true;
    };
    TK8055Outputs out;
    const bool haveOut = wanted_.Get(out);
    // The library calls below carry no card number, so the card has to be selected before them.
    K8055DSelectCard(card_);
    TK8055Inputs in;
    next();
    K8055D.ReadAllAnalog(&in.Analog[0], &in.Analog[1]);
    if (!next())
        return 0;
    in.Digital = K8055D.ReadAllDigital();
    TK8055_AOutPort& ao = AOut();
    // The two analog outputs are sent together whenever either one differs from what was last
    // sent.
    if (haveOut && (out.Analog[0] != ao.LastSent[0] || out.Analog[1] != ao.LastSent[1])) {
        if (!next())
            return 0;
        K8055D.OutputAllAnalog(out.Analog[0], out.Analog[1]);
        ao.LastSent[0] = out.Analog[0];
        ao.LastSent[1] = out.Analog[1];
    }
    TK8055_DOutPort& dout = DOut();
    if (haveOut && out.Mask != dout.LastMask) {
        if (!next())
            return 0;
        K8055D.WriteAllDigital(out.Mask);
        dout.LastMask = out.Mask;
    }
    if (!next())
        return 0;
    for (int i = 0; i < 2; ++i)
        in.Counter[i] = K8055D.ReadCounter(i + 1);
    // The counters are handed over before any reset, so the step still sees the count reached
    // before it was cleared.
    latest_.Put(in);
    const unsigned resets = resets_.exchange(0, std::memory_order_acq_rel);
    for (int i = 0; i < 2; ++i)
        if (resets & (1u << i)) {
            if (!next())
                return 0;
            K8055D.ResetCounter(i + 1);
        }
    return kK8055Wait;
}

void TK8055::SimStart()
{
    if (!LoadK8055DDLL()) {
        // Without the library the interface stays idle for the run, silently.
        qCInfo(lcK8055) << "board library not loaded, interface idle:"
                        << K8055DLibrary().ErrorText().c_str();
        return;
    }
    const int32_t card = BaseAddress;
    // The open runs under the worker's lock. A negative result is only logged, and the run still
    // attaches the worker.
    if (K8055DWorker().Locked([card] { return K8055DOpenCard(card); }) < 0)
        qCWarning(lcK8055) << "no K8055 board with card address" << BaseAddress;
    else
        qCInfo(lcK8055) << "board opened, card address" << BaseAddress;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    // The handover state is cleared before Attach, so the worker's first exchange finds no
    // outputs, readings or resets left from an earlier run.
    card_ = card;
    wanted_.Clear();
    latest_.Clear();
    resets_.store(0, std::memory_order_release);
    K8055DWorker().Attach(*this);
}

void TK8055::SimStop()
{
    TIOInterface::SimStop();
    // Waits only for a call still inside the library; nothing starts after.
    K8055DWorker().Detach(*this);
    if (K8055DLoaded)
        qCInfo(lcK8055) << "board closed, card address" << BaseAddress;
    // The close runs under the worker's lock, after Detach, so it cannot overlap an exchange.
    K8055DWorker().Locked([] { K8055DCloseCard(); });
}

const TSettingsTable& TK8055::Settings() const
{
    // The jumpers give 0..3.
    static const TSettingsTable table = AddressTable(3, " [0..3]");
    return table;
}

} // namespace vk
