/*
 * Implements the amplifier, gain and offset blocks. The amplifier computes a bounded offset plus
 * input times gain in one template shared by Calculate and its step kernel. Gain and offset share
 * TConstantBT for streaming, hint text and a one-row dialog that edits their constant. Each Paint
 * draws the base body first, then its symbol with a common pen set-up.
 */
#include "components/Amplifiers.h"

#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "core/StepPins.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

const TComponentRow kAmplifierRow{
    .ClassName = "TBTVerstaerker", .Prefix = {"AMP"},
    .DefaultName = {"Verstärker", "Amplifier", "Amplificateur"},
    .HelpContext = 18405, .Inputs = 3, .Outputs = 1, .InputNames = "In A Off", .OutputNames = "Out"};
const TComponentRow kGainRow{
    .ClassName = "TBTGain", .Prefix = {"GAIN"}, .DefaultName = {"Verstärkung", "Gain", "Gain"},
    .HelpContext = 18406, .Inputs = 1, .Outputs = 1, .InputNames = "", .OutputNames = "", .HasDialog = true};
const TComponentRow kOffsetRow{
    .ClassName = "TBTOffset", .Prefix = {"BIAS"}, .DefaultName = {"Offset"},
    .HelpContext = 18407, .Inputs = 1, .Outputs = 1, .InputNames = "x", .OutputNames = "y", .HasDialog = true};

// Clamps v to [-limit, limit]; e.g. Bound(5, 3) is 3 and Bound(-5, 3) is -3.
Extended Bound(Extended v, Extended limit)
{
    if (v < -limit)
        return -limit;
    if (v > limit)
        return limit;
    return v;
}

namespace {

void symbolPen(TCanvas& canvas, const TIOBauteil& c)
{
    // Selected blocks are drawn in the selection colour, text included; otherwise black.
    const TColor colour = c.Selected ? kSelectedColor : clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = colour;
    canvas.Pen.Width = 2;
    canvas.Font.Color = colour;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 25;
    canvas.Brush.Style = bsClear;
}

void closedLine(TCanvas& canvas, std::initializer_list<TPoint> points)
{
    // The list must not be empty, because its first point is read unconditionally; the final
    // LineTo closes the outline back to it.
    const TPoint first = *points.begin();
    canvas.MoveTo(first.x, first.y);
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        canvas.LineTo(it->x, it->y);
    canvas.LineTo(first.x, first.y);
}

} // namespace

// ---- amplifier ----

namespace {

template <class P>
[[gnu::always_inline]] inline void Amplify(const P& p)
{
    using A = TBTVerstaerker;
    // Each operand is bounded first, so the product stays within 1E20 x 1E12 = 1E32 before the
    // result is bounded to 1E20. For example, In = 2, A = 3 and Off = 1 give 7.
    const Extended i = Bound(p.Value(0), A::kValueLimit);
    const Extended a = Bound(p.Value(1), A::kGainLimit);
    const Extended o = Bound(p.Value(2), A::kValueLimit);
    p.SetValue(0, Bound(o + i * a, A::kValueLimit));
}
void AmplifyLogic(const TRefPins& p) { Amplify(p); }

} // namespace

void TBTVerstaerker::Calculate() { Amplify(TObjectPins{*this}); }

TStepKernel TBTVerstaerker::StepKernel() const
{
    // A kernel is given only for the row's 3 inputs and 1 output, which Amplify addresses by fixed
    // index.
    return InputCount == 3 && OutputCount == 1 ? KernelIfWhole(*this, &PlainKernel<&AmplifyLogic>) : nullptr;
}

void TBTVerstaerker::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    symbolPen(canvas, *this);
    const auto [cx, cy] = BodyCentre();
    // Mirroring swaps back and tip so the triangle points the other way; it spans 60 units across
    // the body centre.
    const int32_t back = Mirrored ? cx + 30 : cx - 30, tip = Mirrored ? cx - 30 : cx + 30;
    closedLine(canvas, {{back, cy - 44}, {tip, cy - 14}, {back, cy + 16}});
}

// ---- gain and offset ----

void TConstantBT::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // The constant follows the base fields, and LoadFromStream reads them in the same order.
    w.WriteFloat(Constant);
}

void TConstantBT::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Constant = r.ReadFloat();
}

std::string TConstantBT::GetHintText() const
{
    return TGrundBT::GetHintText() + "\r= " + FloatToText(Constant);
}

int TConstantBT::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    std::string text = FloatToText(Constant);
    dlg.PropScrollbox->AddEdit(RowLabel(), text, 0, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // The text is read back whatever the result, so a cancelled dialog
    // leaves the value as its text shows it (8 significant digits).
    Constant = TextToValue(text);
    optionRows.Apply(*this);
    return result;
}

std::string TBTGain::RowLabel() const
{
    return Translate("Verstärkung");
}

void TBTGain::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    symbolPen(canvas, *this);
    const auto [cx, cy] = BodyCentre();
    const int32_t back = Mirrored ? cx + 12 : cx - 12, tip = Mirrored ? cx - 12 : cx + 12;
    closedLine(canvas, {{back, cy - 14}, {tip, cy - 2}, {back, cy + 10}});
    const std::string text = FormatGeneral3(Constant);
    // The constant's text, 3 significant digits, is centred horizontally one unit below the body's
    // top edge.
    canvas.TextOut(cx - canvas.TextWidth(text) / 2, Body.top + 1, text);
}

std::string TBTOffset::SymbolText() const
{
    const std::string text = FormatGeneral3(Constant);
    // Zero and positive values get a leading "+"; negative ones keep their text as formatted.
    return Constant >= 0 ? "+" + text : text;
}

void TBTOffset::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    symbolPen(canvas, *this);
    const auto [cx, cy] = BodyCentre();
    const std::string text = SymbolText();
    // The text is centred horizontally on the body and vertically on cy - 14.
    canvas.TextOut(cx - canvas.TextWidth(text) / 2, cy - 14 - canvas.TextHeight(text) / 2, text);
}

void RegisterAmplifierClasses()
{
    RegisterClass<TBTVerstaerker>();
    RegisterClass<TBTGain>();
    RegisterClass<TBTOffset>();
}

} // namespace vk
