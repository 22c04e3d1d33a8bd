/*
 * Implements small analog blocks: an increment counter and a clocked delay line, both stepping on
 * falling clock edges, an analog comparator, sample and hold, two relays and a threshold trigger.
 * The comparator and the relays keep their logic in templates run by Calculate on object pins and
 * by step kernels on reference pins. Sample and hold and the trigger hand StateKernel their own
 * class instead. Kernels are offered only for the row's pin counts. Increment and sample and hold
 * persist their value through SaveState and LoadState, while delay length and threshold are
 * streamed with the block.
 */
#include "components/AnalogSwitching.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/StepPins.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace vk {

namespace {
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

// The order in InputNames is the input index Calculate uses: INC 0, U/D 1, CLK 2, /RST 3, RES 4.
const TComponentRow kIncrementRow{
    .ClassName = "TBT_Inkretment", .Prefix = {"INC"},
    .DefaultName = {"Inkrementation", "Incrementation", "Incrémentation", kNone}, .Caption = {"INC"},
    .HelpContext = 18426, .Inputs = 5, .Outputs = 1, .InputNames = "INC U/D |CLK /RST RES", .OutputNames = "Z"};
const TComponentRow kAnalogDelayRow{
    .ClassName = "TBT_AnalogDelay", .Prefix = {"ADL"},
    .DefaultName = {"Analogverzögerung", "Analogue delay", "Délai analogique", kNone}, .Caption = {"ADL"},
    .HelpContext = 18427, .Inputs = 2, .Outputs = 1, .InputNames = "IN |CLK", .OutputNames = "OUT",
    .HasDialog = true};
// The prefix follows the language in effect when the object is made.
const TComponentRow kAnalogCompareRow{
    .ClassName = "TBTAnalogVgl", .Prefix = {"AVG", "ACP", "CPA", kNone},
    .DefaultName = {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique", kNone},
    .Caption = {"Vergl.", "Comp.", "Comp.", kNone},
    .HelpContext = 18430, .Inputs = 2, .Outputs = 3, .InputNames = "A B", .OutputNames = "A<B A=B A>B"};
const TComponentRow kSampleHoldRow{
    .ClassName = "TBTSample", .Prefix = {"S&H"},
    .DefaultName = {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur", kNone},
    .HelpContext = 18425, .Inputs = 2, .Outputs = 1, .InputNames = "E /Hld", .OutputNames = "A"};
const TComponentRow kRelayRow{
    .ClassName = "TBTRelais", .Prefix = {"REL"},
    .DefaultName = {"Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées", kNone},
    .HelpContext = 18420, .Inputs = 3, .Outputs = 1, .InputNames = "E0 E1 SEL", .OutputNames = "A"};
const TComponentRow kRelay2Row{
    .ClassName = "TBTRelais_2", .Prefix = {"REL"},
    .DefaultName = {"Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties", kNone},
    .HelpContext = 18422, .Inputs = 2, .Outputs = 2, .InputNames = "E SEL", .OutputNames = "A1 A0"};
const TComponentRow kTriggerRow{
    .ClassName = "TBTTrigger", .Prefix = {"TRG"}, .DefaultName = {"Trigger"},
    .HelpContext = 18415, .Inputs = 1, .Outputs = 1, .InputNames = "E", .OutputNames = "A", .HasDialog = true};

// ---------------------------------------------------------------- shared ground

void TAnalogSmallBase::Paint(TCanvas& canvas)
{
    TBoxedBlock::Paint(canvas);
    // The glyph inherits this pen and font colour, so the PaintGlyph overrides draw in whatever
    // colour is set here.
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Pen.Style = psSolid;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    const auto [cx, cy] = BodyCentre();
    PaintGlyph(canvas, cx, cy);
}

// ---------------------------------------------------------------- increment

void TBT_Inkretment::Calculate()
{
    const Extended inc = InputValue(0);
    const bool up = InputHigh(1);
    const bool clk = InputHigh(2);
    // /RST low loads RES every step and wins over the clock. Otherwise a falling CLK edge adds INC
    // when U/D is high and subtracts it when low; e.g. Z = 3, INC = 0.5 and U/D low give 2.5.
    if (!InputHigh(3))
        Z = InputValue(4);
    else if (Clock.Falling(clk))
        Z = up ? Z + inc : Z - inc;
    SetOutputValue(0, Z);
    // Stored after the edge test so the next step compares against this step's clock level.
    Clock.Store(clk);
}

void TBT_Inkretment::SimStart()
{
    // Z restarts at 0; the output shows it at the next Calculate, which writes Z every step.
    Z = 0;
}

void TBT_Inkretment::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Z is written as a double, so saved and loaded state keeps double precision only.
    ini.WriteFloat(StateSection(sheetPath), "Z", double(Z));
}

void TBT_Inkretment::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Z = ini.ReadFloat(StateSection(sheetPath), "Z", 0.0);
}

// ---------------------------------------------------------------- analog delay

void TBT_AnalogDelay::AfterConstruction()
{
    TStamped::AfterConstruction();
    // Every new delay starts with a length of 100.
    SetLength(100);
}

void TBT_AnalogDelay::SetLength(int32_t n)
{
    // A length of 0 would never wrap the index; a damaged file must not
    // make the ring huge.
    N = std::clamp(n, kMinLength, kMaxLength);
    // Resizing drops every stored value and restarts at slot 0.
    Values.assign(size_t(N) + 1, 0.0L);
    Index = 0;
}

void TBT_AnalogDelay::Calculate()
{
    const bool clk = InputHigh(1);
    if (Clock.Falling(clk)) {
        // The slot about to be overwritten holds the value stored N edges ago. With N = 3, a value
        // taken at edge k appears at the output on edge k + 3; between edges the output keeps its
        // last value.
        SetOutputValue(0, Values[size_t(Index)]);
        Values[size_t(Index)] = InputValue(0);
        if (++Index >= N)
            Index = 0;
    }
    Clock.Store(clk);
}

void TBT_AnalogDelay::SimStart()
{
    std::fill(Values.begin(), Values.begin() + N, 0.0L);
    Index = 0;
}

int TBT_AnalogDelay::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int n = N;
    // The spin box limits entry to the same range that SetLength enforces.
    dlg.PropScrollbox->AddSpin(Translate("Verzögerung") + " [x CLK]", n, kMinLength, kMaxLength, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // Set again whatever the result: the stored values are dropped.
    SetLength(n);
    optionRows.Apply(*this);
    return result;
}

void TBT_AnalogDelay::SaveToStream(TWriter& w) const
{
    TAnalogSmallBase::SaveToStream(w);
    w.WriteInteger(N);
}

void TBT_AnalogDelay::LoadFromStream(TReader& r, int version)
{
    TAnalogSmallBase::LoadFromStream(r, version);
    // SetLength clamps the read length into kMinLength..kMaxLength and clears the ring.
    SetLength(r.ReadInteger());
}

// ---------------------------------------------------------------- comparator

namespace {

template <class P>
[[gnu::always_inline]] inline void CompareValues(const P& p)
{
    const Extended a = p.Value(0);
    const Extended b = p.Value(1);
    // Exactly one output is high for ordinary numbers; with a NaN operand all three are low.
    p.SetHigh(0, a < b);
    p.SetHigh(1, a == b);
    p.SetHigh(2, a > b);
}
void CompareLogic(const TRefPins& p) { CompareValues(p); }

template <class P>
[[gnu::always_inline]] inline void SwitchOver(const P& p)
{
    // SEL high passes E1, low passes E0.
    p.SetValue(0, p.High(2) ? p.Value(1) : p.Value(0));
}
void SwitchOverLogic(const TRefPins& p) { SwitchOver(p); }

template <class P>
[[gnu::always_inline]] inline void SwitchBetween(const P& p)
{
    const Extended e = p.Value(0);
    const bool sel = p.High(1);
    // SEL high sends E to output 0 (A1) and 0 to A0, and low does the reverse.
    p.SetValue(0, sel ? e : 0.0L);
    p.SetValue(1, sel ? 0.0L : e);
}
void SwitchBetweenLogic(const TRefPins& p) { SwitchBetween(p); }

// Only with the pins of the class's row: the kernels are written for them.
TStepKernel Fixed(const TIOBauteil& c, int inputs, int outputs, TStepKernel k)
{
    // Any other pin count yields no kernel, because the templates address pins by fixed index.
    return c.InputCount == inputs && c.OutputCount == outputs ? KernelIfWhole(c, k) : nullptr;
}

} // namespace

void TBTAnalogVgl::Calculate() { CompareValues(TObjectPins{*this}); }

TStepKernel TBTAnalogVgl::StepKernel() const { return Fixed(*this, 2, 3, &PlainKernel<&CompareLogic>); }

void TBTAnalogVgl::SimStart()
{
    for (int i = 0; i < 3; ++i)
        SetOutputValue(i, 0.0L);
}

// ---------------------------------------------------------------- sample and hold

template <class P>
void TBTSample::StepWith(const P& p)
{
    // /Hld high follows the input; low keeps the last value taken.
    if (p.High(1))
        Held = p.Value(0);
    p.SetValue(0, Held);
}

void TBTSample::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TBTSample::StepKernel() const { return Fixed(*this, 2, 1, &StateKernel<TBTSample>); }

void TBTSample::SimStart()
{
    Held = 0;
    SetOutputValue(0, 0.0L);
}

void TBTSample::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Hold", double(Held));
}

void TBTSample::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Held = ini.ReadFloat(StateSection(sheetPath), "Hold", 0.0);
    // The restored value is put on the output at once, not only at the next step.
    SetOutputValue(0, Held);
}

void TBTSample::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 36, cy - 22, "S&H");
}

// ---------------------------------------------------------------- relays

void TRelaisBase::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 3;
    canvas.Rectangle(cx - 20, cy - 24, cx + 20, cy + 24);
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx - 12, cy + 12);   // blade
    canvas.LineTo(cx + 12, cy - 8);
    canvas.MoveTo(cx - 20, cy + 12);   // common lead
    canvas.LineTo(cx - 12, cy + 12);
    canvas.MoveTo(cx + 12, cy - 12);   // contact lead
    canvas.LineTo(cx + 20, cy - 12);
}

void TBTRelais::Calculate() { SwitchOver(TObjectPins{*this}); }

TStepKernel TBTRelais::StepKernel() const { return Fixed(*this, 3, 1, &PlainKernel<&SwitchOverLogic>); }

void TBTRelais_2::Calculate() { SwitchBetween(TObjectPins{*this}); }

TStepKernel TBTRelais_2::StepKernel() const { return Fixed(*this, 2, 2, &PlainKernel<&SwitchBetweenLogic>); }

// ---------------------------------------------------------------- trigger

template <class P>
void TBTTrigger::StepWith(const P& p)
{
    // The comparison is strict: an input equal to Threshold gives low.
    p.SetHigh(0, p.Value(0) > Threshold);
}

void TBTTrigger::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TBTTrigger::StepKernel() const { return Fixed(*this, 1, 1, &StateKernel<TBTTrigger>); }

void TBTTrigger::SimStart()
{
    SetOutputHigh(0, false);
}

int TBTTrigger::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    std::string text = FloatToText(Threshold);
    dlg.PropScrollbox->AddEdit(Translate("Schwelle"), text, 0, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // Read back whatever the result; on Cancel the text is the shown one.
    Threshold = TextToValue(text);
    optionRows.Apply(*this);
    return result;
}

void TBTTrigger::SaveToStream(TWriter& w) const
{
    TAnalogSmallBase::SaveToStream(w);
    // Written after the base fields in full extended form; LoadFromStream reads in the same order.
    WriteRawExtended(w, Threshold);
}

void TBTTrigger::LoadFromStream(TReader& r, int version)
{
    TAnalogSmallBase::LoadFromStream(r, version);
    Threshold = ReadRawExtended(r);
}

std::string TBTTrigger::GetHintText() const
{
    return TAnalogSmallBase::GetHintText() + "\r= " + FloatToText(Threshold);
}

void TBTTrigger::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const TColor c = canvas.Pen.Color;
    canvas.Brush.Style = bsSolid;
    // The rectangle is filled with the pen colour set by the base Paint, then the brush is cleared
    // again so later shapes stay unfilled.
    canvas.Brush.Color = c;
    canvas.FillRect(TRect{cx - 8, cy - 12, cx + 8, cy + 12});
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx - 24, cy + 12);   // lower left lead
    canvas.LineTo(cx - 8, cy + 12);
    canvas.MoveTo(cx + 8, cy - 12);    // upper right lead
    canvas.LineTo(cx + 24, cy - 12);
}

void RegisterAnalogSwitchingClasses()
{
    RegisterClass<TBT_Inkretment>();
    RegisterClass<TBT_AnalogDelay>();
    RegisterClass<TBTAnalogVgl>();
    RegisterClass<TBTSample>();
    RegisterClass<TBTRelais>();
    RegisterClass<TBTRelais_2>();
    RegisterClass<TBTTrigger>();
}

} // namespace vk
