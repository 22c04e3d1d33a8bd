/*
 * Implements eight multiplexer and demultiplexer rows on two base classes, each taking its number
 * of select inputs from the row's Param. A multiplexer passes the data input chosen by the select
 * code to Q, and its inverse to /Q, while EN is high; a demultiplexer raises the one output the
 * select code names. Calculate works on the component's own pins, and StepKernel hands out a
 * kernel built on the same logic only when the pin counts match the row layout exactly, nullptr
 * otherwise.
 */
#include "components/Mux.h"

#include "core/ClassRegistry.h"
#include "core/StepPins.h"

namespace vk {

// One help context shared by all eight rows.
constexpr int32_t kMuxHelp = 27000;

// ---- rows ----

namespace {
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

const TComponentRow kMux2Row{
    .ClassName = "TBTMUX2", .Prefix = {"2MUX"},
    .DefaultName = {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux", kNone},
    .Caption = {"Mux (2)"}, .HelpContext = kMuxHelp, .Inputs = 4, .Outputs = 2,
    .InputNames = "EN S0 D0..1", .OutputNames = "/Q Q", .Param = 1};
const TComponentRow kMux4Row{
    .ClassName = "TBTMUX4", .Prefix = {"4MUX"},
    .DefaultName = {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux", kNone},
    .Caption = {"Mux (4)"}, .HelpContext = kMuxHelp, .Inputs = 7, .Outputs = 2,
    .InputNames = "EN S0..1 D0..3", .OutputNames = "/Q Q", .Param = 2};
const TComponentRow kMux8Row{
    .ClassName = "TBTMUX8", .Prefix = {"8MUX"},
    .DefaultName = {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux", kNone},
    .Caption = {"Mux (8)"}, .HelpContext = kMuxHelp, .Inputs = 12, .Outputs = 2,
    .InputNames = "EN S0..2 D0..7", .OutputNames = "/Q Q", .Param = 3};
const TComponentRow kMux16Row{
    .ClassName = "TBTMUX16", .Prefix = {"16MUX"},
    .DefaultName = {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux", kNone},
    .Caption = {"Mux (16)"}, .HelpContext = kMuxHelp, .Inputs = 21, .Outputs = 2,
    .InputNames = "EN S0..3 D0..15", .OutputNames = "/Q Q", .Param = 4};
const TComponentRow kDemux2Row{
    .ClassName = "TBTDMUX2", .Prefix = {"2DMX"},
    .DefaultName = {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "Démultiplexeur\r2 canaux", kNone},
    .Caption = {"DMux"}, .HelpContext = kMuxHelp, .Inputs = 2, .Outputs = 2,
    .InputNames = "EN S0", .OutputNames = "Q1..0", .Param = 1};
const TComponentRow kDemux4Row{
    .ClassName = "TBTDMUX4", .Prefix = {"4DMX"},
    .DefaultName = {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "Démultiplexeur\r4 canaux", kNone},
    .Caption = {"DMux (4)"}, .HelpContext = kMuxHelp, .Inputs = 3, .Outputs = 4,
    .InputNames = "EN S0..1", .OutputNames = "Q3..0", .Param = 2};
const TComponentRow kDemux8Row{
    .ClassName = "TBTDMUX8", .Prefix = {"8DMX"},
    .DefaultName = {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "Démultiplexeur\r8 canaux", kNone},
    .Caption = {"DMux (8)"}, .HelpContext = kMuxHelp, .Inputs = 4, .Outputs = 8,
    .InputNames = "EN S0..2", .OutputNames = "Q7..0", .Param = 3};
const TComponentRow kDemux16Row{
    .ClassName = "TBTDMUX16", .Prefix = {"16DMX"},
    .DefaultName = {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "Démultiplexeur\r16 canaux", kNone},
    .Caption = {"DMux (16)"}, .HelpContext = kMuxHelp, .Inputs = 5, .Outputs = 16,
    .InputNames = "EN S0..3", .OutputNames = "Q15..0", .Param = 4};

// ---- multiplexers ----

void TMuxBase::ApplyRow(const TComponentRow& row)
{
    // Selects is taken from the row's Param before the base class applies the rest of the row.
    Selects = row.Param;
    TBoxedBlock::ApplyRow(row);
}

namespace {

template <class P>
[[gnu::always_inline]] inline void MuxBits(const P& p, int selects)
{
    bool q = false;
    // With EN low q stays false, so /Q is high and Q low. With EN high the data pin after EN and
    // the selects is read: 2 selects and code 2 read pin 1 + 2 + 2 = 5, which is D2.
    if (p.High(0))
        q = p.High(1 + selects + int(PinBits(p, 1, selects)));
    p.SetHigh(0, !q);
    p.SetHigh(1, q);
}

// One kernel per width, so that the select loop unrolls.
template <int Selects>
void MuxLogic(const TRefPins& p) { MuxBits(p, Selects); }

} // namespace

void TMuxBase::Calculate() { MuxBits(TObjectPins{*this}, Selects); }

TStepKernel TMuxBase::StepKernel() const
{
    // The kernels assume EN, Selects select pins and 2^Selects data pins, 12 inputs for 3 selects;
    // any other layout gets no kernel.
    if (InputCount != 1 + Selects + (1 << Selects) || OutputCount != 2)
        return nullptr;
    switch (Selects) {
    case 1: return KernelIfWhole(*this, &PlainKernel<&MuxLogic<1>>);
    case 2: return KernelIfWhole(*this, &PlainKernel<&MuxLogic<2>>);
    case 3: return KernelIfWhole(*this, &PlainKernel<&MuxLogic<3>>);
    case 4: return KernelIfWhole(*this, &PlainKernel<&MuxLogic<4>>);
    default: return nullptr;
    }
}

void TMuxBase::SimStart()
{
    // The start state is the one EN low gives: /Q high, Q low.
    SetOutputHigh(0, true);
    SetOutputHigh(1, false);
}

// ---- demultiplexers ----

void TDemuxBase::ApplyRow(const TComponentRow& row)
{
    Selects = row.Param;
    TBoxedBlock::ApplyRow(row);
}

template <class P>
void TDemuxBase::PutCode(const P& p, int32_t code)
{
    // Output pin i is "Q<n-1-i>": the selected one counts from the bottom.
    const int n = OutputCount;
    // With 4 outputs and code 1, pin 2 (named Q1) goes high; code −1 matches no pin, so all go
    // low.
    for (int i = 0; i < n; ++i)
        p.SetHigh(i, n - 1 - i == code);
    Code = code;
}

template <class P>
void TDemuxBase::StepWith(const P& p)
{
    // EN low gives −1; the outputs are rewritten only when the code differs from the stored one.
    const int32_t code = p.High(0) ? int32_t(PinBits(p, 1, Selects)) : -1;
    if (code != Code)
        PutCode(p, code);
}

void TDemuxBase::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TDemuxBase::StepKernel() const
{
    // A kernel only for exactly EN plus Selects inputs and 2^Selects outputs.
    return InputCount == 1 + Selects && OutputCount == (1 << Selects)
               ? KernelIfWhole(*this, &StateKernel<TDemuxBase>)
               : nullptr;
}

// Resets Code together with the outputs, so the first step compares against a known value.
void TDemuxBase::SimStart() { PutCode(TObjectPins{*this}, -1); }

void RegisterMuxClasses()
{
    RegisterClass<TBTMUX2>();
    RegisterClass<TBTMUX4>();
    RegisterClass<TBTMUX8>();
    RegisterClass<TBTMUX16>();
    RegisterClass<TBTDMUX2>();
    RegisterClass<TBTDMUX4>();
    RegisterClass<TBTDMUX8>();
    RegisterClass<TBTDMUX16>();
}

} // namespace vk
