/*
 * Rows and behaviour of the 4-, 8- and 16-bit shift registers, with and without parallel load. The
 * word is kept in State and shifted one place on each falling clock edge, taking a serial bit
 * sampled before the edge; the outputs are written only when the word changes. Calculate and the
 * step kernel share StepWith, and SaveState and LoadState retain the word in the sheet's state
 * file.
 */
#include "components/ShiftRegisters.h"

#include "core/ClassRegistry.h"
#include "core/StepPins.h"
#include "platform/IniFile.h"

namespace vk {

// ---- rows ----

namespace {
constexpr int32_t kShiftHelp = 26000;
} // namespace

const TComponentRow kShift4Row{
    .ClassName = "TBTSREG", .Prefix = {"SR-"},
    .DefaultName = {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. à décalage\r(4)"},
    .Caption = {"Shift (4)"},
    .HelpContext = kShiftHelp, .Inputs = 5, .Outputs = 4, .InputNames = "|CK /RST L/R DL DR",
    .OutputNames = "Q3..0", .Param = 4};
const TComponentRow kShift8Row{
    .ClassName = "TBTSREG8", .Prefix = {"SR8-"},
    .DefaultName = {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. à décalage\r(8)"},
    .Caption = {"Shift (8)"},
    .HelpContext = kShiftHelp, .Inputs = 5, .Outputs = 8, .InputNames = "|CK /RST L/R DL DR",
    .OutputNames = "Q7..0", .Param = 8};
const TComponentRow kShift16Row{
    .ClassName = "TBTSREG16", .Prefix = {"SR16-"},
    .DefaultName = {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)", "Reg. à décalage\r(16)"},
    .Caption = {"Shift (16)"},
    .HelpContext = kShiftHelp, .Inputs = 5, .Outputs = 16, .InputNames = "|CK /RST L/R DL DR",
    .OutputNames = "Q15..0", .Param = 16};
const TComponentRow kShiftLoad4Row{
    .ClassName = "TBTSREGL", .Prefix = {"SRL-"},
    .DefaultName = {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)",
                    "Reg. à décalage\ravec charg. (4)"},
    .Caption = {"Shift (4)"},
    .HelpContext = kShiftHelp, .Inputs = 10, .Outputs = 4, .InputNames = "|CK /RST L/R DL DR /LD D0..3",
    .OutputNames = "Q3..0", .Param = 4};
const TComponentRow kShiftLoad8Row{
    .ClassName = "TBTSREGL8", .Prefix = {"SRL8-"},
    .DefaultName = {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)",
                    "Reg. à décalage\ravec charg.(8)"},
    .Caption = {"Shift (8)"},
    .HelpContext = kShiftHelp, .Inputs = 14, .Outputs = 8, .InputNames = "|CK /RST L/R DL DR /LD D0..7",
    .OutputNames = "Q7..0", .Param = 8};
const TComponentRow kShiftLoad16Row{
    .ClassName = "TBTSREGL16", .Prefix = {"SRL16-"},
    .DefaultName = {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
                    "Reg. à décalage\ravec charg. (16)"},
    .Caption = {"Shift (16)"},
    .HelpContext = kShiftHelp, .Inputs = 22, .Outputs = 16, .InputNames = "|CK /RST L/R DL DR /LD D0..15",
    .OutputNames = "Q15..0", .Param = 16};

// ---- behaviour ----

void TShiftRegisterBase::ApplyRow(const TComponentRow& row)
{
    Bits = row.Param;
    // A row is loadable when it has more inputs than kLD, that is, the /LD pin and the parallel
    // data inputs.
    Loadable = row.Inputs > kLD;
    TBoxedBlock::ApplyRow(row);
}

void TShiftRegisterBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    DrawClockMark(canvas, kCK);
    const std::string text = Caption();
    if (!text.empty())
        DrawVerticalCaption(canvas, text, Colour);
}

template <class P>
void TShiftRegisterBase::PutWord(const P& p, int32_t word) const
{
    // Output index Bits-1-k carries bit k; with Bits 8, bit 0 goes to output 7.
    for (int k = 0; k < Bits; ++k)
        p.SetHigh(Bits - 1 - k, ((word >> k) & 1) != 0);
}

void TShiftRegisterBase::ShowWord(int32_t word) { PutWord(TObjectPins{*this}, word); }

template <class P>
void TShiftRegisterBase::StepWith(const P& p)
{
    const bool ck = p.High(kCK);
    const bool left = p.High(kLR);
    const bool dl = p.High(kDL);
    const bool dr = p.High(kDR);
    int32_t next = State;
    if (!p.High(kRST)) {
        next = 0;
    } else if (!Clock.Falling(ck)) {
        // Every step without a falling edge samples the serial inputs and the parallel word, so a
        // shift uses the levels from the step before the edge, not the levels at it.
        SampledLeft = dl;
        SampledRight = dr;
        if (Loadable)
            LoadWord = int32_t(PinBits(p, kD0, Bits));
    } else if (left) {
        // Left: bit 0 takes the sampled DL and the top bit drops out; with Bits 4, 1011 and DL
        // high give 0111.
        next = ((State << 1) & Mask()) | (SampledLeft ? 1 : 0);
    } else {
        // Right: the top bit takes the sampled DR, so 1011 with DR high gives 1101.
        next = (State >> 1) | (SampledRight ? int32_t(1) << (Bits - 1) : 0);
    }
    // /LD low overrides both reset and shift; the word loaded is the last one sampled, which on a
    // falling edge or during reset comes from an earlier step.
    if (Loadable && !p.High(kLD))
        next = LoadWord;
    if (next != State) {
        PutWord(p, next);
        State = next;
    }
    // Stored on every path, so the next step compares against this step's level.
    Clock.Store(ck);
}

void TShiftRegisterBase::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TShiftRegisterBase::StepKernel() const
{
    // A kernel exists only for the exact layout: kLD inputs for a plain register or kD0 + Bits for
    // a loadable one, with Bits outputs; otherwise the result is nullptr.
    return InputCount == (Loadable ? kD0 + Bits : kLD) && OutputCount == Bits
               ? KernelIfWhole(*this, &StateKernel<TShiftRegisterBase>)
               : nullptr;
}

void TShiftRegisterBase::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, false);
    State = 0;
    // The samples and the load word are cleared too; Clock is left as it is.
    SampledLeft = SampledRight = false;
    LoadWord = 0;
}

void TShiftRegisterBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Only the word is retained; the samples and the load word are not stored.
    ini.WriteInteger(StateSection(sheetPath), "State", State);
}

void TShiftRegisterBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // Bits past the width (an edited file) would shift into view: dropped.
    State = ini.ReadInteger(StateSection(sheetPath), "State", 0) & Mask();
    // With Bits 8, a stored 511 becomes 255 and all eight outputs go high.
    ShowWord(State);
}

void RegisterShiftRegisterClasses()
{
    RegisterClass<TBTSREG>();
    RegisterClass<TBTSREG8>();
    RegisterClass<TBTSREG16>();
    RegisterClass<TBTSREGL>();
    RegisterClass<TBTSREGL8>();
    RegisterClass<TBTSREGL16>();
}

} // namespace vk
