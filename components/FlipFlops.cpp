/*
 * Implements six flip-flop kinds on TFlipFlopBase, which holds Q and puts it out as /Q on output 0
 * and Q on output 1. The base takes the start value from the row's Param and saves Q as retained
 * state in an ini section, together with each kind's extra values. Each kind's StepWith template
 * runs on the component's own pins from Calculate and on cell references from its step kernel. The
 * master-slave kinds share StepAs, which follows clock edges through the Clock member.
 */
#include "components/FlipFlops.h"
#include "core/StepPins.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

// ---------------------------------------------------------------- the base

namespace {
// The prefix follows the language in effect when the object is made; it
// also names the retained-state section.
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

// Param is the start value of Q: high for the clocked RS, the D latch and the RS and JK
// master-slave kinds, low for the plain RS and the D master-slave.
const TComponentRow kRSFlipFlopRow{
    .ClassName = "TBTRSFF", .Prefix = {"RS", "RS", "RS", kNone},
    .DefaultName = {"RS-FlipFlop", "RS-FF", "RS-FF"},
    .HelpContext = 18300, .Inputs = 2, .Outputs = 2, .InputNames = "S R", .OutputNames = "/Q Q",
    .Param = 0};
const TComponentRow kRSLatchRow{
    .ClassName = "TBTRSFFZ", .Prefix = {"RSZ", "RSC", "RSC", kNone},
    .DefaultName = {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"},
    .HelpContext = 18305, .Inputs = 3, .Outputs = 2, .InputNames = "1S C1 1R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kDLatchRow{
    .ClassName = "TBTDFFZ", .Prefix = {"DZ", "DL", "LT", kNone},
    .DefaultName = {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
    .HelpContext = 18320, .Inputs = 2, .Outputs = 2, .InputNames = "1D C1", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kRSMasterSlaveRow{
    .ClassName = "TBTRSFFF", .Prefix = {"RSF", "RS-MS", "RS-MS", kNone},
    .DefaultName = {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)"},
    .HelpContext = 18310, .Inputs = 5, .Outputs = 2, .InputNames = "/S 1S |C1 1R /R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kJKMasterSlaveRow{
    .ClassName = "TBTJKFF", .Prefix = {"JK", "JK", "JK", kNone},
    .DefaultName = {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)"},
    .HelpContext = 18315, .Inputs = 5, .Outputs = 2, .InputNames = "/S 1J |C1 1K /R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kDMasterSlaveRow{
    .ClassName = "TBTDFFF", .Prefix = {"DF", "D-MS", "D-MS", kNone},
    .DefaultName = {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)"},
    .HelpContext = 18325, .Inputs = 4, .Outputs = 2, .InputNames = "/S 1D |C1 /R", .OutputNames = "/Q Q",
    .Param = 0};

void TFlipFlopBase::ApplyRow(const TComponentRow& row)
{
    TGrundBT::ApplyRow(row);
    // Q is set from the row only after the base has applied it, since StartQ reads Row.
    Q = StartQ();
}

bool TFlipFlopBase::StartQ() const
{
    return Row && Row->Param != 0;
}

void TFlipFlopBase::WriteQ()
{
    SetOutputHigh(0, !Q);
    SetOutputHigh(1, Q);
}

void TFlipFlopBase::SimStart()
{
    // Q and the kind's extra state are set before the outputs are written.
    Q = StartQ();
    StartExtra();
    WriteQ();
}

void TFlipFlopBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    const std::string section = StateSection(sheetPath);
    ini.WriteBool(section, "Q", Q);
    SaveExtra(ini, section);
}

void TFlipFlopBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const std::string section = StateSection(sheetPath);
    // A missing key gives the start value. The outputs are written here only when WritesOnChange
    // is true; the RS, clocked RS and D latch put Q out at every step anyway.
    Q = ini.ReadBool(section, "Q", StartQ());
    LoadExtra(ini, section);
    if (WritesOnChange())
        WriteQ();
}

// ---------------------------------------------------------------- RS, RS clocked, D latch

template <class P>
inline void TFlipFlopBase::PutQ(const P& p) const
{
    p.SetHigh(0, !Q);
    p.SetHigh(1, Q);
}

template <class P>
void TBTRSFF::StepWith(const P& p)
{
    if (p.High(0))
        Q = true;
    if (p.High(1))
        Q = false;   // reset wins
    PutQ(p);
}

template <class P>
void TBTRSFFZ::StepWith(const P& p)
{
    // Only while C1 is high does anything change: S differing from R copies S into Q, while S and
    // R both high or both low hold Q.
    if (p.High(1)) {
        const bool s = p.High(0), r = p.High(2);
        if (s != r)
            Q = s;
    }
    PutQ(p);
}

template <class P>
void TBTDFFZ::StepWith(const P& p)
{
    // Transparent: while C1 is high Q follows D at every step, and while it is low Q holds.
    if (p.High(1))
        Q = p.High(0);
    PutQ(p);
}

void TBTRSFF::Calculate() { StepWith(TObjectPins{*this}); }
void TBTRSFFZ::Calculate() { StepWith(TObjectPins{*this}); }
void TBTDFFZ::Calculate() { StepWith(TObjectPins{*this}); }
TStepKernel TBTRSFF::StepKernel() const { return KernelIfWhole(*this, &StateKernel<TBTRSFF>); }
TStepKernel TBTRSFFZ::StepKernel() const { return KernelIfWhole(*this, &StateKernel<TBTRSFFZ>); }
TStepKernel TBTDFFZ::StepKernel() const { return KernelIfWhole(*this, &StateKernel<TBTDFFZ>); }

// ---------------------------------------------------------------- master-slave

void TMasterSlaveBase::Paint(TCanvas& canvas)
{
    TFlipFlopBase::Paint(canvas);
    DrawClockMark(canvas, kClock);
}

// D is the concrete kind: its master handling is called directly, not
// through the virtual functions, which Calculate alone uses.
template <class D, class P>
inline void TMasterSlaveBase::StepAs(D& d, const P& p)
{
    // Set and reset act on a low level of input 0 and of the last input. With both low, q ends low
    // because reset is applied last. Each one that acts calls the kind's Asynchronous with its
    // level.
    const bool set = !p.High(0);
    const bool reset = !p.High(p.Inputs() - 1);
    const bool clock = p.High(kClock);
    bool q = d.Q;
    if (set) {
        q = true;
        d.D::Asynchronous(true);
    }
    if (reset) {
        q = false;
        d.D::Asynchronous(false);
    }
    if (!set && !reset) {
        // This runs only without asynchronous inputs. A falling edge takes q from the kind's
        // Falling. A rising edge passes inputs 1 and 3 to the kind's Rising and leaves q as it
        // was.
        if (d.Clock.Falling(clock))
            q = d.D::Falling(d.Q);
        else if (d.Clock.Rising(clock))
            d.D::Rising(p.High(1), p.High(3));
    }
    d.PutIfChanged(q, p);
    // An edge while an asynchronous input acts is lost.
    d.Clock.Store(clock);
}

void TMasterSlaveBase::Calculate() { Step(TObjectPins{*this}); }

template <class P>
void TBTRSFFF::StepWith(const P& p) { StepAs(*this, p); }
// The JK kind. Same rules as StepAs: reset wins over set and both block the
// clock; J and K are taken on the rising edge and Q = J./Q + /K.Q on the
// falling one, as one expression rather than branches (in a counter the
// clocks change at every rate, which a branch predictor cannot follow).
template <class P>
[[gnu::always_inline]] inline void TBTJKFF::StepWith(const P& p)
{
    const bool set = !p.High(0);
    const bool reset = !p.High(p.Inputs() - 1);
    // The bitwise | evaluates both tests without a branch. An asynchronous input sets Q to !reset,
    // so reset wins. Storing the clock makes an edge during that time go unseen.
    if (set | reset) {
        Clock.Store(p.High(kClock));
        PutIfChanged(!reset, p);
        return;
    }
    StepClocked(p);
}

// Without "/S" and "/R" acting: with both open, as in most counters, the
// kernel reads neither.
template <class P>
[[gnu::always_inline]] inline void TBTJKFF::StepClocked(const P& p)
{
    const bool clock = p.High(kClock);
    const bool fall = Clock.Last & (!clock);
    const bool rise = (!Clock.Last) & clock;
    // J and K are those latched at an earlier rising edge, since a rise and a fall never coincide.
    // With J = K = 1 and Q low, a fall gives (1 & 1) | (0 & 0) = 1, a toggle. With J = 1, K = 0
    // and Q high, it gives (1 & 0) | (1 & 1) = 1, a hold.
    const bool q = fall ? (J & (!Q)) | ((!K) & Q) : Q;
    if (rise) {
        J = p.High(1);
        K = p.High(3);
    }
    Clock.Store(clock);
    PutIfChanged(q, p);
}

namespace {

void JKClockedKernel(const TStepSlot* s, size_t count, Extended* cells)
{
    // Each slot's component is treated as a TBTJKFF. StepKernel gives this kernel only to JK
    // flip-flops whose /S and /R are open, so StepClocked skips the asynchronous tests.
    for (const TStepSlot* end = s + count; s != end; ++s)
        static_cast<TBTJKFF*>(s->Component)->StepClocked(TRefPins(*s, cells));
}

// An input nothing drives and that is not inverted reads high for the run.
bool OpenHigh(const TPinRef& r) { return r.cell == TPinRef::kOpen && !r.inverted; }

} // namespace

template <class P>
void TBTDFFF::StepWith(const P& p) { StepAs(*this, p); }
void TBTRSFFF::Step(const TObjectPins& p) { StepWith(p); }
void TBTJKFF::Step(const TObjectPins& p) { StepWith(p); }
void TBTDFFF::Step(const TObjectPins& p) { StepWith(p); }
TStepKernel TBTRSFFF::StepKernel() const { return KernelIfWhole(*this, &StateKernel<TBTRSFFF>); }
TStepKernel TBTJKFF::StepKernel() const
{
    // With five inputs and both /S and /R open and not inverted, neither input can ever act, so
    // the clocked-only kernel is used; otherwise the full step is used.
    if (InRefs && InputCount == 5 && OpenHigh(InRefs[0]) && OpenHigh(InRefs[4]))
        return KernelIfWhole(*this, &JKClockedKernel);
    return KernelIfWhole(*this, &StateKernel<TBTJKFF>);
}
TStepKernel TBTDFFF::StepKernel() const { return KernelIfWhole(*this, &StateKernel<TBTDFFF>); }

void TBTRSFFF::Rising(bool s, bool r)
{
    // S and R both high at the rising edge leave the master low, because reset is applied last.
    if (s)
        Master = true;
    if (r)
        Master = false;
}

void TBTRSFFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "Qinternal", Master);
}

void TBTRSFFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    // The defaults differ per kind: the RS master starts high, the D master starts low, and J and
    // K start low.
    Master = ini.ReadBool(section, "Qinternal", true);
}

void TBTJKFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "J1internal", J);
    ini.WriteBool(section, "K1internal", K);
}

void TBTJKFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    J = ini.ReadBool(section, "J1internal", false);
    K = ini.ReadBool(section, "K1internal", false);
}

void TBTDFFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "Qinternal", Master);
}

void TBTDFFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    Master = ini.ReadBool(section, "Qinternal", false);
}

void RegisterFlipFlopClasses()
{
    RegisterClass<TBTRSFF>();
    RegisterClass<TBTRSFFZ>();
    RegisterClass<TBTRSFFF>();
    RegisterClass<TBTJKFF>();
    RegisterClass<TBTDFFZ>();
    RegisterClass<TBTDFFF>();
}

} // namespace vk
