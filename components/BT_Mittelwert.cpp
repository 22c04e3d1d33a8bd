/*
 * Computes a moving mean on the 50 ms timer. SetInterval turns the chosen interval into a count of
 * ticks. TimerTick counts ticks, and each time that count is reached it stores a sample in a ring
 * at positions 1..N. The output is the mean of the samples stored so far, or of all N once the
 * ring has filled. SimStart and the dialog restart the ring.
 */
#include "components/BT_Mittelwert.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>

namespace vk {

const TComponentRow kMeanValueRow{
    .ClassName = "TBTMittelwert", .Prefix = {"MW", "MV", "VM"},
    .DefaultName = {"Mittelwert", "Mean value", "Valeur moyenne"},
    .HelpContext = 18435, .Inputs = 1, .Outputs = 1, .InputNames = "E", .OutputNames = "A",
    .HasDialog = true, .WantsTicks = true};

namespace {

constexpr double kRateSeconds[TBTMittelwert::kRateCount] = {0.1, 0.2, 0.5, 1,   2,   5,    10,
                                                            30,  60,  120, 300, 600, 1200, 1800};

} // namespace

const std::vector<std::string>& TBTMittelwert::RateTexts()
{
    static const std::vector<std::string> texts = {"0.1 s", "0.2 s", "0.5 s", "1 s",   "2 s",    "5 s",    "10 s",
                                                   "30 s",  "1 min", "2 min", "5 min", "10 min", "20 min", "30 min"};
    return texts;
}

double TBTMittelwert::RateSeconds(int index)
{
    return kRateSeconds[index >= 0 && index < kRateCount ? index : 0];
}

void TBTMittelwert::SetInterval(double seconds)
{
    // The file keeps the interval as a 6-byte real: a run computes with the
    // same value before and after saving.
    uint8_t raw[6];
    DoubleToReal48(seconds, raw);
    SampleInterval = Real48ToDouble(raw);
    // Twenty ticks per second: 0.1 s gives 2 ticks per sample and 30 min gives 36000, which fits a
    // uint16_t.
    const double ticks = std::nearbyint(SampleInterval * 20);
    // A damaged interval must not reach a conversion that is undefined.
    TicksPerSample = uint16_t(ticks >= 0 && ticks <= 65535 ? ticks : 0);
    TickCounter = uint16_t(TicksPerSample - 1);
}

void TBTMittelwert::SetSampleRate(int index)
{
    SetInterval(RateSeconds(index));
}

void TBTMittelwert::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    WriteReal48(w, SampleInterval);
    WriteRaw16(w, RateIndex);
    w.WriteInteger(N);
}

void TBTMittelwert::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    // The interval is read before RateIndex and N, in the order SaveToStream writes them, and it
    // is applied only after N is clamped.
    const double interval = ReadReal48(r);
    // RateIndex is kept as read; the dialog clamps it, and RateSeconds maps out-of-range values to
    // the first entry.
    RateIndex = ReadRaw16(r);
    // The ring has 1000 places: a damaged count must not reach beyond it.
    N = std::clamp(r.ReadInteger(), kMinN, kMaxN);
    SetInterval(interval);
}

void TBTMittelwert::SimStart()
{
    // The output starts at the input instead of 0 until the first sample arrives.
    SetOutputValue(0, InputValue(0));
    TickCounter = uint16_t(TicksPerSample - 1);
    Filling = true;
    Count = 0;
    Samples.fill(0);
}

void TBTMittelwert::TimerTick()
{
    ++TickCounter;
    if (TickCounter != TicksPerSample)
        return;
    ++Count;
    Samples[size_t(Count)] = InputValue(0);
    // Worked for N = 3: the samples at positions 1, 2 and 3 give means of 1, 2 and 3 values. At 3
    // the filling ends and Count returns to 0, so the fourth sample overwrites position 1 and the
    // mean stays over 3 values.
    const int32_t used = Filling ? Count : N;
    Extended sum = 0;
    for (int32_t i = 1; i <= used; ++i)
        sum += Samples[size_t(i)];
    SetOutputValue(0, sum / used);
    if (Filling && Count >= N)
        Filling = false;
    // "reached" rather than "equal": n lowered during a run below the
    // position still wraps.
    if (Count >= N)
        Count = 0;
    TickCounter = 0;
}

int TBTMittelwert::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    // A RateIndex outside the list is shown as the nearest valid entry.
    int index = std::clamp<int>(RateIndex, 0, kRateCount - 1);
    int n = N;
    TStringList items;
    for (const std::string& t : RateTexts())
        items.push_back(t);
    dlg.PropScrollbox->AddCombo(Translate("Abtastrate"), index, items, 64);
    dlg.PropScrollbox->AddSpin(Translate("Anzahl der Messwerte zur Bildung des Mittelwertes"), n, kMinN, kMaxN, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    if (result == 1) {
        RateIndex = int16_t(index);
        N = std::clamp(n, kMinN, kMaxN);
    }
    optionRows.Apply(*this);
    // Whatever the result, the mean starts afresh.
    SetSampleRate(RateIndex);
    // Applying the rate resets TickCounter, and SimStart clears the ring and sets the output.
    SimStart();
    return result;
}

void TBTMittelwert::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 32, cy - 34, ByLanguage("MW", "MV", "VM"));
}

void RegisterMeanValueClasses()
{
    RegisterClass<TBTMittelwert>();
}

} // namespace vk
