/*
 * Defines the rows of the 2- to 16-bit registers and latches and the behaviour they share.
 * TWordStoreBase keeps the shown word in State, writes it to the outputs and retains it in the
 * sheet's state file; TRegisterBase adds a clock edge detector and an internal word, while
 * TLatchBase only follows its data inputs. Calculate and the step kernel both go through StepWith,
 * which writes the outputs only when the word changes.
 */
#include "components/Registers.h"

#include "core/ClassRegistry.h"
#include "core/StepPins.h"
#include "platform/IniFile.h"

namespace vk {

// ---- rows ----

namespace {
constexpr int32_t kRegisterHelp = 25000;
} // namespace

const TComponentRow kRegister2Row{
    .ClassName = "TBTREG2", .Prefix = {"2REG"},
    .DefaultName = {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"},
    .Caption = {"Regist.(2)"},
    .HelpContext = kRegisterHelp, .Inputs = 4, .Outputs = 2, .InputNames = "/RST |CK D0..1",
    .OutputNames = "Q1..0", .Param = 2};
const TComponentRow kRegister4Row{
    .ClassName = "TBTREG4", .Prefix = {"4REG"},
    .DefaultName = {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"},
    .Caption = {"Register (4)"},
    .HelpContext = kRegisterHelp, .Inputs = 6, .Outputs = 4, .InputNames = "/RST |CK D0..3",
    .OutputNames = "Q3..0", .Param = 4};
const TComponentRow kRegister8Row{
    .ClassName = "TBTREG8", .Prefix = {"8REG"},
    .DefaultName = {"8-bit Register", "Register (8 bit)", "Registre 8 bits"},
    .Caption = {"Register (8)", "Register (8)", "Registre (8)"},
    .HelpContext = kRegisterHelp, .Inputs = 10, .Outputs = 8, .InputNames = "/RST |CK D0..7",
    .OutputNames = "Q7..0", .Param = 8};
const TComponentRow kRegister16Row{
    .ClassName = "TBTREG16", .Prefix = {"16REG"},
    .DefaultName = {"16-bit Register", "Register (16 bit)", "Registre 16 bits"},
    .Caption = {"Register (16)", "Register (16)", "Registre (16)"},
    .HelpContext = kRegisterHelp, .Inputs = 18, .Outputs = 16, .InputNames = "/RST |CK D0..15",
    .OutputNames = "Q15..0", .Param = 16};
const TComponentRow kLatch2Row{
    .ClassName = "TBTREG2_T", .Prefix = {"2LAT"},
    .DefaultName = {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"},
    .Caption = {"Latch (2)"},
    .HelpContext = kRegisterHelp, .Inputs = 4, .Outputs = 2, .InputNames = "/RST CK D0..1",
    .OutputNames = "Q1..0", .Param = 2};
const TComponentRow kLatch4Row{
    .ClassName = "TBTREG4_T", .Prefix = {"4LAT"},
    .DefaultName = {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"},
    .Caption = {"Latch (4)"},
    .HelpContext = kRegisterHelp, .Inputs = 6, .Outputs = 4, .InputNames = "/RST CK D0..3",
    .OutputNames = "Q3..0", .Param = 4};
const TComponentRow kLatch8Row{
    .ClassName = "TBTREG8_T", .Prefix = {"8LAT"},
    .DefaultName = {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"},
    .Caption = {"Latch (8)"},
    .HelpContext = kRegisterHelp, .Inputs = 10, .Outputs = 8, .InputNames = "/RST CK D0..7",
    .OutputNames = "Q7..0", .Param = 8};
const TComponentRow kLatch16Row{
    .ClassName = "TBTREG16_T", .Prefix = {"16LAT"},
    .DefaultName = {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"},
    .Caption = {"Latch (16)"},
    .HelpContext = kRegisterHelp, .Inputs = 18, .Outputs = 16, .InputNames = "/RST CK D0..15",
    .OutputNames = "Q15..0", .Param = 16};

// ---- common ground ----

void TWordStoreBase::ApplyRow(const TComponentRow& row)
{
    // Bits comes from the row's Param (2, 4, 8 or 16) and is set before the base applies the row.
    Bits = row.Param;
    TBoxedBlock::ApplyRow(row);
}

template <class P>
void TWordStoreBase::PutWord(const P& p, int32_t word) const
{
    // Output index Bits-1-k carries bit k: with Bits 4 and word 6 (0110), outputs 1 and 2 go high
    // and outputs 0 and 3 go low.
    for (int k = 0; k < Bits; ++k)
        p.SetHigh(Bits - 1 - k, ((word >> k) & 1) != 0);
}

void TWordStoreBase::ShowWord(int32_t word) { PutWord(TObjectPins{*this}, word); }

void TWordStoreBase::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, false);
    State = 0;
}

void TWordStoreBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Only the word is written, under "State" in the component's section of the sheet.
    ini.WriteInteger(StateSection(sheetPath), "State", State);
}

void TWordStoreBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // Bits the outputs cannot show (an edited file) are dropped, so that a
    // shift never brings them into view.
    State = ini.ReadInteger(StateSection(sheetPath), "State", 0) & Mask();
    // With Bits 4, a stored 31 becomes 15 and all four outputs go high.
    ShowWord(State);
}

// ---- registers ----

void TRegisterBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    DrawClockMark(canvas, kCK);
    const std::string text = Caption();
    if (!text.empty())
        DrawVerticalCaption(canvas, text, Colour);
}

template <class P>
void TRegisterBase::StepWith(const P& p)
{
    // /RST is active low and comes first: while it is low the clock branches are not evaluated and
    // the word becomes 0, but Internal keeps its last value.
    const bool reset = !p.High(kRST);
    const bool ck = p.High(kCK);
    int32_t next = State;
    if (reset) {
        next = 0;
    } else if (Clock.Rising(ck)) {
        // The rising edge only fills the internal stage and the outputs stay as they are; if the
        // data inputs read as 5 at the rise, State becomes 5 at the following fall.
        Internal = int32_t(PinBits(p, kD0, Bits));
    } else if (Clock.Falling(ck)) {
        next = Internal;
    }
    // A step that leaves the word unchanged writes no pins.
    if (next != State) {
        PutWord(p, next);
        State = next;
    }
    // The level is stored on every path, reset included, so the next step compares against this
    // step's level.
    Clock.Store(ck);
}

void TRegisterBase::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TRegisterBase::StepKernel() const
{
    // A kernel is offered only when the pin counts match the row's layout, e.g. 6 inputs and 4
    // outputs for 4 bits; otherwise the result is nullptr.
    return WholeWord() ? KernelIfWhole(*this, &StateKernel<TRegisterBase>) : nullptr;
}

void TRegisterBase::SimStart()
{
    TWordStoreBase::SimStart();
    // The internal stage is cleared as well, so a falling edge before any rising edge shows 0.
    Internal = 0;
}

void TRegisterBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    TWordStoreBase::SaveState(ini, sheetPath);
    // Stored in the same section as "State", so both stages are retained.
    ini.WriteInteger(StateSection(sheetPath), "StateInternal", Internal);
}

void TRegisterBase::LoadState(TIniFile& ini, const std::string& sheetPath, int mode)
{
    // Masked to the width like State.
    Internal = ini.ReadInteger(StateSection(sheetPath), "StateInternal", 0) & Mask();
    TWordStoreBase::LoadState(ini, sheetPath, mode);
}

// ---- latches ----

template <class P>
void TLatchBase::StepWith(const P& p)
{
    int32_t next = State;
    // Level-sensitive: no edge is tracked, so while CK is high every step copies the data inputs
    // and while it is low the word holds; /RST low still wins over CK.
    if (!p.High(kRST))
        next = 0;
    else if (p.High(kCK))
        next = int32_t(PinBits(p, kD0, Bits));
    if (next != State) {
        PutWord(p, next);
        State = next;
    }
}

void TLatchBase::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TLatchBase::StepKernel() const
{
    return WholeWord() ? KernelIfWhole(*this, &StateKernel<TLatchBase>) : nullptr;
}

void RegisterRegisterClasses()
{
    RegisterClass<TBTREG2>();
    RegisterClass<TBTREG4>();
    RegisterClass<TBTREG8>();
    RegisterClass<TBTREG16>();
    RegisterClass<TBTREG2_T>();
    RegisterClass<TBTREG4_T>();
    RegisterClass<TBTREG8_T>();
    RegisterClass<TBTREG16_T>();
}

} // namespace vk
