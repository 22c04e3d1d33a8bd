/*
 * Implements the random value and the Vcc source. TBTRandom draws from a TRandomSource, by default
 * the clock-seeded mt19937_64 behind ClockSeededRandom, which SimStart reseeds. Calculate counts
 * steps and draws on every fifth call: an analogue value on output 0, or an integer spread over
 * the logic outputs with the highest bit first. Mode and maximum fix the output count through
 * FittingOutputCount; the dialog applies it and loading rejects a record that disagrees. Vcc only
 * sets its output high at run start.
 */
#include "components/RandomVcc.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <chrono>
#include <cstdlib>
#include <random>

namespace vk {

const TComponentRow kRandomRow{
    .ClassName = "TBTRandom", .Prefix = {"RND"},
    .DefaultName = {"Random\rZufallswert", "Random", "Aléatoire"},
    .HelpContext = 18545, .Inputs = 0, .Outputs = 1, .HasDialog = true};
const TComponentRow kVccRow{
    .ClassName = "TBTVcc", .Prefix = {""}, .DefaultName = {"Vcc (+5V)"},
    .HelpContext = 18530, .Inputs = 0, .Outputs = 1, .InputNames = "", .OutputNames = ""};

// ---- the generator ----

namespace {

class TClockSeededRandom final : public TRandomSource {
public:
    void Seed() override
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch().count() ^
                         std::chrono::steady_clock::now().time_since_epoch().count();
        gen_.seed(uint64_t(now));
    }
    // The top 53 bits of the 64-bit draw, times 2^-53, give a double in [0, 1) with every step
    // exactly representable.
    double Unit() override { return double(gen_() >> 11) * 0x1.0p-53; }
    uint64_t Below(uint64_t n) override
    {
        // n == 0 is handled apart because the unsigned n - 1 would wrap to the largest value.
        return n == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, n - 1)(gen_);
    }

private:
    // The generator is also seeded at construction, so draws before the first Seed still vary.
    std::mt19937_64 gen_{uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
};

} // namespace

TRandomSource& ClockSeededRandom()
{
    static TClockSeededRandom source;
    return source;
}

// ---- random value ----

int32_t TBTRandom::BitsOf(int32_t maximum)
{
    // A maximum of 1 or less, including negatives, skips the loop and gives one output.
    int32_t n = 1;
    for (int32_t rest = maximum; rest > 1; rest /= 2)
        ++n;
    return n;
}

bool TBTRandom::AcceptsPinCounts(int32_t inputs, int32_t outputs) const
{
    return inputs == 0 && outputs >= 1 && outputs <= kMaxOutputs;
}

void TBTRandom::NameOutputs()
{
    // Only an analogue member with a single output gets the name "A"; every other case is named as
    // a run of "B" outputs.
    if (!Digital && OutputCount == 1) {
        Out(0).SetName("A");
        return;
    }
    NameRun(false, 0, "B", OutputCount, true);
}

namespace {

// The one sign inside the body, in Arial of the given height, offset from
// the body's centre.
void paintSign(TCanvas& canvas, const TGrundBT& c, int32_t height, TPoint offset, const char* sign)
{
    const TPoint centre = c.BodyCentre();
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = height;
    canvas.Font.Style = 0;
    canvas.Font.Color = c.Selected ? kSelectedColor : clBlack;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(centre.x + offset.x, centre.y + offset.y, sign);
}

} // namespace

void TBTRandom::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    paintSign(canvas, *this, 40, {-10, -34}, "?");
}

void TBTRandom::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteBoolean(Digital);
    w.WriteInteger(Minimum);
    w.WriteInteger(Maximum);
}

void TBTRandom::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    // The position is kept so that a failure reports the offset where this block's own fields
    // begin.
    const size_t at = r.stream().position();
    Digital = r.ReadBoolean();
    Minimum = r.ReadInteger();
    Maximum = r.ReadInteger();
    // The dialog always sets the count from mode and maximum: a record
    // where they disagree is damaged.
    if (OutputCount != FittingOutputCount())
        r.fail(std::string(ClassName()) + ": " + std::to_string(OutputCount) + " outputs do not fit " +
                   (Digital ? "the maximum " + std::to_string(Maximum) : std::string("an analogue value")),
               at);
    NameOutputs();
}

int TBTRandom::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int mode = Digital ? 1 : 0;
    int minimum = Minimum, maximum = Maximum;
    box.AddCombo(Translate("Ausgang"), mode, {Translate("Analog"), Translate("Digital")}, 90);
    box.AddSpin(Translate("Bereich") + " [min]", minimum, -kRangeLimit, kRangeLimit, 64);
    box.AddSpin(Translate("Bereich") + " [max]", maximum, -kRangeLimit, kRangeLimit, 64);
    const int result = dlg.ShowModal();
    // Mode and pins follow the rows whatever the answer; after Cancel the
    // rows still hold the old values.
    Minimum = minimum;
    Maximum = maximum;
    Digital = mode == 1;
    // Switching mode or changing the maximum can add or drop outputs; the count is set only when
    // it differs.
    const int32_t n = FittingOutputCount();
    if (n != OutputCount)
        SetOutputCount(n);
    NameOutputs();
    return result;
}

std::string TBTRandom::GetHintText() const
{
    std::string text = TGrundBT::GetHintText() + "\r";
    if (Digital)
        return text + "digital";
    return text + std::to_string(Minimum) + "..." + std::to_string(Maximum);
}

void TBTRandom::SimStart()
{
    Random->Seed();
    StepCounter = 0;
}

void TBTRandom::Calculate()
{
    // The counter runs 0 to 4 and a draw happens only on the call that finds it at 4. Because
    // SimStart zeroes it, the first draw comes on the fifth step of a run.
    if (StepCounter != 4) {
        ++StepCounter;
        return;
    }
    StepCounter = 0;
    if (Digital) {
        // int64_t keeps the inclusive count from overflowing. Example Minimum -3, Maximum 4: a =
        // 8, so v lies in -3..4.
        const int64_t a = std::llabs(int64_t(Maximum) - Minimum + 1);
        const int64_t v = Minimum + int64_t(Random->Below(uint64_t(a)));
        // Output n-1-i carries bit i; a negative draw shows its two's complement.
        const int n = OutputCount;
        for (int i = 0; i < n; ++i)
            SetOutputHigh(n - 1 - i, ((uint64_t(v) >> i) & 1u) != 0);
    } else {
        // Example Minimum 10, Maximum 20: span 10, output in [10, 20).
        const double span = std::abs(double(Maximum) - double(Minimum));
        SetOutputValue(0, Extended(Random->Unit() * span + double(Minimum)));
    }
}

// ---- Vcc ----

void TBTVcc::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    paintSign(canvas, *this, 80, {-22, -38}, "+");
}

void TBTVcc::SimStart()
{
    // The output is written once at start; Calculate does nothing, so the level stays until
    // something else changes it.
    SetOutputHigh(0, true);
}

void RegisterRandomAndVccClasses()
{
    RegisterClass<TBTRandom>();
    RegisterClass<TBTVcc>();
}

} // namespace vk
