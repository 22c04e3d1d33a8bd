/*
 * Holds the table rows for eight counter kinds (binary 4, 8 and 16 bit, and decade, each plain or
 * loadable) and the shared counter logic. ApplyRow takes the bit width, terminal count and
 * loadability from the row, and SimStart clears count, carry and outputs. Calculate runs StepWith
 * over the component's own pins, and StepKernel offers a state kernel over Count only when the pin
 * counts match the row layout. The count is kept in an ini file per sheet. Every path that changes
 * Count also writes it to the outputs through PutCount, so pins and count agree.
 */
#include "components/Counters.h"
#include "core/StepPins.h"

#include "components/FlipFlops.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

namespace {
// The help topic shared by all counter kinds.
constexpr int32_t kCounterHelp = 24000;
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

// The decade kinds count 0..9 but show 4 bits, so a loaded 10..15 is kept.
const TComponentRow kCounter4Row{
    .ClassName = "TBTCNT4", .Prefix = {"ZBIN"},
    .DefaultName = {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"},
    .Caption = {"Zähler (4)", "Counter (4)", "Compteur (4)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 5, .Outputs = 5, .InputNames = "|CK /RST U/D /ENT /ENP",
    .OutputNames = "/RCO Q3..0", .Param = 15};
const TComponentRow kCounter8Row{
    .ClassName = "TBTCNT8", .Prefix = {"Z8BIN"},
    .DefaultName = {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"},
    .Caption = {"Zähler (8)", "Counter (8)", "Compteur (8)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 5, .Outputs = 9, .InputNames = "|CK /RST U/D /ENT /ENP",
    .OutputNames = "/RCO Q7..0", .Param = 255};
const TComponentRow kCounter16Row{
    .ClassName = "TBTCNT16", .Prefix = {"Z16BIN"},
    .DefaultName = {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"},
    .Caption = {"Zähler (16)", "Counter (16)", "Compteur (16)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 5, .Outputs = 17, .InputNames = "|CK /RST U/D /ENT /ENP",
    .OutputNames = "/RCO Q15..0", .Param = 65535};
// Param 9 makes the decade kinds wrap at 9 while still showing 4 bits.
const TComponentRow kDecadeCounterRow{
    .ClassName = "TBTCNT4D", .Prefix = {"ZDEK"},
    .DefaultName = {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"},
    .Caption = {"Zähler (Dez)", "D-counter", "Compteur-D", kNone},
    .HelpContext = kCounterHelp, .Inputs = 5, .Outputs = 5, .InputNames = "|CK /RST U/D /ENT /ENP",
    .OutputNames = "/RCO Q3..0", .Param = 9};
// Ten inputs: the six control inputs |CK to /LD, then D0..3.
const TComponentRow kLoadableDecadeCounterRow{
    .ClassName = "TBTCNTLD", .Prefix = {"ZDEKL"},
    .DefaultName = {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load",
                    "Compteur décade\ravec chargement"},
    .Caption = {"Zähler, ladbar (Dez)", "Decade counter", "Compteur décade", kNone},
    .HelpContext = kCounterHelp, .Inputs = 10, .Outputs = 5, .InputNames = "|CK /RST U/D /ENT /ENP /LD D0..3",
    .OutputNames = "/RCO Q3..0", .Param = 9};
const TComponentRow kLoadableCounter4Row{
    .ClassName = "TBTCNTL", .Prefix = {"ZBINL"},
    .DefaultName = {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
    .Caption = {"Zähler, ladbar (4)", "Counter (4)", "Compteur (4)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 10, .Outputs = 5, .InputNames = "|CK /RST U/D /ENT /ENP /LD D0..3",
    .OutputNames = "/RCO Q3..0", .Param = 15};
const TComponentRow kLoadableCounter8Row{
    .ClassName = "TBTCNTL8", .Prefix = {"Z8BINL"},
    .DefaultName = {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
    .Caption = {"Zähler, ladbar (8)", "Counter (8)", "Compteur (8)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 14, .Outputs = 9, .InputNames = "|CK /RST U/D /ENT /ENP /LD D0..7",
    .OutputNames = "/RCO Q7..0", .Param = 255};
const TComponentRow kLoadableCounter16Row{
    .ClassName = "TBTCNTL16", .Prefix = {"Z16BINL"},
    .DefaultName = {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"},
    .Caption = {"Zähler, ladbar (16)", "Counter (16)", "Compteur (16)", kNone},
    .HelpContext = kCounterHelp, .Inputs = 22, .Outputs = 17, .InputNames = "|CK /RST U/D /ENT /ENP /LD D0..15",
    .OutputNames = "/RCO Q15..0", .Param = 65535};

// Output 0 is /RCO, so an 8-bit row with 9 outputs gives Bits 8. Only the loadable rows have more
// inputs than the index of /LD (5), because the plain rows have exactly 5.
void TCounterBase::ApplyRow(const TComponentRow& row)
{
    Bits = row.Outputs - 1;
    Max = row.Param;
    Loadable = row.Inputs > kLD;
    TGrundBT::ApplyRow(row);
}

std::string TCounterBase::Caption() const
{
    return Row ? Row->Caption.Pick() : std::string();
}

void TCounterBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    DrawClockMark(canvas, kCK);
    const std::string caption = Caption();
    if (!caption.empty())
        DrawVerticalCaption(canvas, caption, Selected ? kSelectedColor : Colour);
}

// Bit b goes to output Bits - b, so the highest bit lands on output 1 and /RCO on output 0 is left
// alone. With Bits 4, count 5 (0101) raises outputs 4 and 2.
template <class P>
void TCounterBase::PutCount(const P& p, int32_t count) const
{
    for (int b = 0; b < Bits; ++b)
        p.SetHigh(Bits - b, ((count >> b) & 1) != 0);
}

void TCounterBase::WriteCount(int32_t count) { PutCount(TObjectPins{*this}, count); }

// /RST is active low and wins over everything. A count step needs a falling clock edge with /ENP,
// /ENT and /LD all high, and a plain counter treats /LD as high. Counting up wraps from Max to 0,
// for example 9 to 0 on a decade kind, and counting down wraps from 0 to Max.
template <class P>
void TCounterBase::StepWith(const P& p)
{
    const bool ck = p.High(kCK);
    const bool up = p.High(kUD);
    const bool ent = p.High(kENT);
    const bool ld = Loadable ? p.High(kLD) : true;
    int32_t count = Count;
    if (!p.High(kRST)) {
        count = 0;
    } else {
        if (Clock.Falling(ck) && p.High(kENP) && ent && ld) {
            // A loaded decade value above 9 counts up to 0.
            if (up)
                count = count >= Max ? 0 : count + 1;
            else
                count = count <= 0 ? Max : count - 1;
        }
        // While /LD is low the data inputs set the count directly on every step, edge or not. A
        // value above Max, such as 12 on a decade counter, is kept as loaded.
        if (!ld)
            count = int32_t(PinBits(p, kD0, Bits));
    }
    // The count outputs are rewritten only when the count changed.
    if (count != Count) {
        PutCount(p, count);
        Count = count;
    }
    // The carry computed in the previous call goes out before it is recomputed. This order is what
    // makes /RCO trail the count by one step.
    p.SetHigh(0, Carry);
    Carry = ent && Count == (up ? Max : 0);
    // The clock level is stored after the edge test, so the next call compares against this step's
    // level.
    Clock.Store(ck);
}

void TCounterBase::Calculate() { StepWith(TObjectPins{*this}); }

// The layout must be exact: 5 inputs for a plain counter, or 6 + Bits for a loadable one (10, 14
// or 22), and Bits + 1 outputs. Any other pin count gets no kernel.
TStepKernel TCounterBase::StepKernel() const
{
    return InputCount == (Loadable ? kD0 + Bits : kLD) && OutputCount == Bits + 1
               ? KernelIfWhole(*this, &StateKernel<TCounterBase>)
               : nullptr;
}

// Output 0 is cleared here too, so /RCO starts low.
void TCounterBase::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, false);
    Count = 0;
    Carry = false;
}

void TCounterBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteInteger(StateSection(sheetPath), "Z", Count);
}

// Only 0..2^Bits - 1 is accepted, which is 0..15 for 4 bits. A decade count of 12 therefore loads
// as it stands. The carry is not restored, so /RCO stays low until the next step computes it.
void TCounterBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    int32_t z = ini.ReadInteger(StateSection(sheetPath), "Z", 0);
    // A count the outputs cannot show (an edited or foreign file) starts at 0,
    // so outputs and count never disagree.
    if (z < 0 || z >= (int32_t(1) << Bits))
        z = 0;
    Count = z;
    // The outputs are written at once, so they show the loaded count before the first step.
    WriteCount(z);
}


void RegisterCounterClasses()
{
    RegisterClass<TBTCNT4>();
    RegisterClass<TBTCNT8>();
    RegisterClass<TBTCNT16>();
    RegisterClass<TBTCNT4D>();
    RegisterClass<TBTCNTLD>();
    RegisterClass<TBTCNTL>();
    RegisterClass<TBTCNTL8>();
    RegisterClass<TBTCNTL16>();
}

// Flip-flops are registered before counters.
void RegisterFlipFlopAndCounterClasses()
{
    RegisterFlipFlopClasses();
    RegisterCounterClasses();
}

} // namespace vk
