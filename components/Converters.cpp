/*
 * Holds the table rows for the A/D and D/A converter components and the behaviour they share: a
 * value range from Minimum to Maximum and a resolution equal to the ADC's output count or the
 * DAC's input count. SimStart must run before a simulation's Calculate calls, because it derives
 * Step, StepSpan and StepCodes from the resolution and range, and both Code and the DAC's output
 * use them. The ADC clamps its input into the range, rounds it to a code and spreads the code's
 * bits over its outputs, highest bit first. The DAC builds a code from up to 16 inputs and outputs
 * Minimum plus code times Step. The range is stored after the base data and edited in a property
 * dialog together with the resolution.
 */
#include "components/Converters.h"

#include "components/IntConv.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <cmath>
#include <cstdio>

namespace vk {

namespace {
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

// One analog input and eight code outputs by default; the output count is the resolution.
const TComponentRow kADCRow{
    .ClassName = "TBTADC", .Prefix = {"ADC"}, .DefaultName = {"A/D-Wandler", "ADC", "Convertisseur\rA/N", kNone},
    .Caption = {"A/D", nullptr, "A/N", kNone}, .HelpContext = 18395, .Inputs = 1, .Outputs = 8, .InputNames = "E",
    .HasDialog = true};
// Eight code inputs by default, limited by MinInputs and MaxInputs to 2..16, the bit range the
// dialog offers.
const TComponentRow kDACRow{
    .ClassName = "TBTDAC", .Prefix = {"DAC"}, .DefaultName = {"D/A-Wandler", "DAC", "Convertisseur\rN/A", kNone},
    .Caption = {"D/A", nullptr, "N/A", kNone}, .HelpContext = 18400, .Inputs = 8, .Outputs = 1,
    .InputNames = "D0..15", .OutputNames = "A", .MinInputs = TConverterBase::kMinBits,
    .MaxInputs = TConverterBase::kMaxBits, .HasDialog = true};

// The code count is 2^bits - 1. With 8 bits over 0..5 this gives StepCodes 255, StepSpan 5 and
// Step 5/255, about 0.0196.
void TConverterBase::SimStart()
{
    // A resolution below 1 bit (only from a damaged record) has no step.
    const Extended codes = std::ldexp(1.0L, Resolution()) - 1;
    // All three stay zero when there is no code step, which makes Code return 0 and the DAC output
    // Minimum.
    StepCodes = codes > 0 ? codes : 0.0L;
    StepSpan = codes > 0 ? Maximum - Minimum : 0.0L;
    Step = codes > 0 ? StepSpan / codes : 0.0L;
}

void TConverterBase::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // Minimum is written before Maximum, and LoadFromStream reads them back in the same order.
    WriteRawExtended(w, Minimum);
    WriteRawExtended(w, Maximum);
}

void TConverterBase::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    const Extended mn = ReadRawExtended(r);
    const Extended mx = ReadRawExtended(r);
    Minimum = mn;
    Maximum = mx;
}

// The hint ends with the code range in hex, zero-padded to four digits: 8 bits give 0000h ...
// 00FFh and 16 bits give FFFFh. A resolution of 64 or more, or a negative one, is shown as all
// ones so that the shift stays defined.
std::string TConverterBase::GetHintText() const
{
    char hex[24];
    std::snprintf(hex, sizeof hex, "%04llX",
                  (unsigned long long)((Resolution() >= 64 || Resolution() < 0)
                                           ? ~0ULL : (1ULL << Resolution()) - 1));
    return TGrundBT::GetHintText() + "\r" + FloatToText(Minimum) + " ... " + FloatToText(Maximum)
           + "\r" + "0000" + "h ... " + hex + "h";
}

int TConverterBase::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    const bool options = OptionRowsAllowed();
    int bits = Resolution();
    std::string minText = FloatToText(Minimum), maxText = FloatToText(Maximum);
    // The resolution spin appears only where option rows are allowed, and only then is a changed
    // resolution applied below.
    if (options)
        box.AddSpin(Translate("Auflösung") + " [bit]", bits, kMinBits, kMaxBits, 64);
    box.AddRange(Translate("Bereich") + " [min/max]", minText, maxText);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The range texts are read back whatever the result.
    Minimum = TextToValue(minText);
    Maximum = TextToValue(maxText);
    // The option rows are applied only when the dialog returns 1.
    if (result == 1)
        optionRows.Apply(*this);
    // Changing the resolution changes the pin count, so it is done only when the value really
    // differs.
    if (options && bits != Resolution())
        SetResolution(bits);
    return result;
}

// The caption is drawn in 50-pixel Arial in the selection or component colour. Nothing is drawn
// when there is no row or the caption for the language is empty.
void TConverterBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const std::string text = Row ? Row->Caption.Pick() : std::string();
    if (text.empty())
        return;
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 50;
    const auto [cx, cy] = BodyCentre();
    // Centred on the German text, so the French one starts at the same place.
    const int32_t x = cx - canvas.TextWidth(Row->Caption.German) / 2;
    canvas.TextOut(x, cy - 30, text);
}

// ---- A/D ----

void TBTADC::NameOutputs()
{
    NameRun(false, 0, "D", OutputCount, true);
}

// Worked case over 0..5 with 8 bits: x = 2.5 gives q = 2.5 * 255 / 5 = 127.5, which half-even
// rounding turns into code 128. Inputs outside the range clamp to code 0 or 255.
uint16_t TBTADC::Code(Extended x) const
{
    if (x < Minimum)
        x = Minimum;
    if (x > Maximum)
        x = Maximum;
    // No step (equal limits) or no number: code 0.
    if (Step == 0 || StepSpan == 0 || std::isnan(x) || std::isnan(Step))
        return 0;
    Extended q = (x - Minimum) * StepCodes / StepSpan;
    if (!std::isfinite(q))
        return 0;
    // Only the low 16 bits count; reduce first so that the rounding cannot overflow.
    if (std::fabs(q) >= 1e18L)
        q = std::fmod(q, 65536.0L);
    return uint16_t(RoundHalfEven(q) & 0xFFFF);
}

// Bit k of the code goes to output n-1-k, so bit 0 lands on the last output. With 8 outputs, code
// 128 raises only output 0. Outputs beyond bit 15 stay low.
void TBTADC::Calculate()
{
    const uint16_t code = Code(InputValue(0));
    const int n = OutputCount;
    for (int k = 0; k < n; ++k)
        SetOutputHigh(n - 1 - k, k < 16 && ((code >> k) & 1u) != 0);
}

// ---- D/A ----

void TBTDAC::Calculate()
{
    // Input i sets bit i, and only the first 16 inputs count. Over 0..5 with 8 inputs, inputs 0
    // and 7 high give code 129 and an output of 129 * 5 / 255, about 2.53.
    uint32_t code = 0;
    const int n = InputCount < 16 ? InputCount : 16;
    for (int i = 0; i < n; ++i)
        if (InputHigh(i))
            code |= 1u << i;
    SetOutputValue(0, Extended(code) * Step + Minimum);
}

void RegisterConverterClasses()
{
    // The integer components are registered together with the converters.
    RegisterIntConvClasses();
    RegisterClass<TBTADC>();
    RegisterClass<TBTDAC>();
}

} // namespace vk
