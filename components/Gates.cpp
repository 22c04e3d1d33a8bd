/*
 * Defines the table rows of the inverter and the five gates, the step kernels that evaluate them
 * and their painting. A kernel walks a run of packed slots, each a list of pin references into a
 * shared cell array. It counts the high inputs and applies one rule per gate, the same rule the
 * header's Calculate applies to HighInputs. Painting draws the shared symbol, then each class's
 * glyph, and adds the negation stroke for the inverting kinds.
 */
#include "components/Gates.h"

#include "core/ui/OptionRows.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {
// Pins without names, 2..16 inputs, one output.
constexpr TComponentRow gate(const char* className, const char* name, int32_t help)
{
    // Every gate starts with two inputs, and its dialog may set any count from kMinInputs to
    // kMaxInputs.
    return {.ClassName = className, .Prefix = {name}, .DefaultName = {name}, .HelpContext = help, .Inputs = 2,
            .Outputs = 1, .InputNames = "", .OutputNames = "", .MinInputs = TGateBase::kMinInputs,
            .MaxInputs = TGateBase::kMaxInputs, .HasDialog = true};
}
} // namespace

// The inverter's row sets no input range or dialog flag, so it keeps its single input.
const TComponentRow kInverterRow{
    .ClassName = "TBTInverter", .Prefix = {"INV"}, .DefaultName = {"Inverter", nullptr, "Inverseur"},
    .HelpContext = 18230, .Inputs = 1, .Outputs = 1, .InputNames = "", .OutputNames = ""};
const TComponentRow kAndRow = gate("TBTAnd", "AND", 18235);
const TComponentRow kNandRow = gate("TBTNand", "NAND", 18240);
const TComponentRow kOrRow = gate("TBTOr", "OR", 18245);
const TComponentRow kNorRow = gate("TBTNor", "NOR", 18250);
const TComponentRow kExorRow = gate("TBTExor", "EXOR", 18255);

namespace {

// A gate's output goes out through a branch, not a select: the processor
// predicts the level and the next gate of a chain reads it at once, where
// a select would make each gate wait for the one before it (a chain of
// load, compare and store per gate, about twice the time of a gate).
inline void SetRefHighPredicted(const TPinRef& r, Extended* cells, bool h)
{
    // The reference's inverted flag flips the level written: h high into an inverted reference
    // stores low, and h low into one stores high.
    if (h != r.inverted) {
        SetLevel(cells[r.cell], true);
    } else {
        asm("");   // keeps the two stores apart, so no select is made of them
        SetLevel(cells[r.cell], false);
    }
}

// Each slot holds the input reference at Refs[0] and the output reference at Refs[1].
void InverterKernel(const TStepSlot* s, size_t count, Extended* cells)
{
    for (const TStepSlot* end = s + count; s != end; ++s)
        SetRefHighPredicted(s->Refs[1], cells, !RefHigh(s->Refs[0], cells));
}

// Inputs occupy Refs[0..Inputs-1] and the output the next reference; Rule gets the high count and
// the input count, so one loop serves all five gates.
template <bool (*Rule)(int high, int inputs)>
void GateKernel(const TStepSlot* s, size_t count, Extended* cells)
{
    for (const TStepSlot* end = s + count; s != end; ++s) {
        int high = 0;
        for (int i = 0; i < s->Inputs; ++i)
            high += RefHigh(s->Refs[i], cells) ? 1 : 0;
        SetRefHighPredicted(s->Refs[s->Inputs], cells, Rule(high, s->Inputs));
    }
}

// With three inputs, two of them high: AND gives low (2 != 3), NAND high, OR high, NOR low, and
// EXOR low because 2 is even, since EXOR is high on an odd count.
bool AndRule(int high, int n) { return high == n; }
bool NandRule(int high, int n) { return high != n; }
bool OrRule(int high, int) { return high > 0; }
bool NorRule(int high, int) { return high == 0; }
bool ExorRule(int high, int) { return (high & 1) != 0; }

// Only a gate with its one output runs as a kernel.
TStepKernel OneOutput(const TIOBauteil& c, TStepKernel k)
{
    // The slot format has room for just one output reference after the inputs, and the component's
    // InputCount must match the pins it actually holds; any other shape gets no kernel.
    return c.OutputCount == 1 && c.InputCount == int32_t(c.Inputs.size()) ? k : nullptr;
}

} // namespace

TStepKernel TBTInverter::StepKernel() const { return OneOutput(*this, &InverterKernel); }
TStepKernel TBTAnd::StepKernel() const { return OneOutput(*this, &GateKernel<AndRule>); }
TStepKernel TBTNand::StepKernel() const { return OneOutput(*this, &GateKernel<NandRule>); }
TStepKernel TBTOr::StepKernel() const { return OneOutput(*this, &GateKernel<OrRule>); }
TStepKernel TBTNor::StepKernel() const { return OneOutput(*this, &GateKernel<NorRule>); }
TStepKernel TBTExor::StepKernel() const { return OneOutput(*this, &GateKernel<ExorRule>); }

// Counts through InputHigh, which applies the unconnected and inverted rules, so each Calculate
// compares a single number.
int TGateBase::HighInputs() const
{
    int n = 0;
    for (int i = 0; i < InputCount; ++i)
        n += InputHigh(i) ? 1 : 0;
    return n;
}

// The base draws the symbol first; the glyph goes over it in the selection colour, with a clear
// brush so the body stays visible behind the text.
void TGateBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    const auto [cx, cy] = BodyCentre();
    PaintGlyph(canvas, cx, cy);
}

void TGateBase::Glyph(TCanvas& canvas, int height, int32_t x, int32_t y, const char* text)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = height;
    canvas.TextOut(x, y, text);
}

// A 3-pixel diagonal from 16 pixels outside the output side of the body up to its edge; a mirrored
// gate has its output on the left, so the stroke goes there.
void TGateBase::PaintNegation(TCanvas& canvas, int32_t cy)
{
    canvas.Pen.Width = 3;
    if (Mirrored) {
        canvas.MoveTo(Body.left - 17, cy);
        canvas.LineTo(Body.left, cy - 16);
    } else {
        canvas.MoveTo(Body.right + 16, cy);
        canvas.LineTo(Body.right, cy - 16);
    }
}

void TBTInverter::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 48, cx - 10, cy - 34, "1");
    PaintNegation(canvas, cy);
}

void TBTAnd::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 60, cx - 20, cy - 30, "&");
}

void TBTNand::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 60, cx - 20, cy - 30, "&");
    PaintNegation(canvas, cy);
}

// "1" with a greater-or-equal sign made of ">" over "=".
static void orGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 60;
    canvas.TextOut(cx - 5, cy - 30, "1");
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 28, cy - 28, ">");
    canvas.TextOut(cx - 28, cy - 10, "=");
}

void TBTOr::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    orGlyph(canvas, cx, cy);
}

void TBTNor::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    orGlyph(canvas, cx, cy);
    PaintNegation(canvas, cy);
}

// EXOR's glyph is "=1", built from a large "1" and a smaller "=" to its left.
void TBTExor::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 60, cx - 5, cy - 30, "1");
    Glyph(canvas, 40, cx - 28, cy - 20, "=");
}

// Opens the input-count dialog; the inverter overrides this and returns 0.
int TGateBase::EditProperties()
{
    return EditInputCount(*this);
}

} // namespace vk

#include "core/ClassRegistry.h"

namespace vk {

void RegisterGateClasses()
{
    RegisterClass<TBTInverter>();
    RegisterClass<TBTAnd>();
    RegisterClass<TBTNand>();
    RegisterClass<TBTOr>();
    RegisterClass<TBTNor>();
    RegisterClass<TBTExor>();
}

} // namespace vk
