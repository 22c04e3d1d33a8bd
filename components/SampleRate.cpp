/*
 * Converts performance-counter ticks to and from seconds and implements the sample-rate list, the
 * four-stage low-pass filter and the streaming, dialog and drawing helpers of TSampledBT. A sample
 * rate is a list index plus a time in seconds that goes to the file as a 6-byte real. The filter
 * steps its stages with the real time between calls. Streaming writes and reads the base record,
 * the rate and then any filter, in that order.
 */
#include "components/SampleRate.h"

#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <numbers>

namespace vk {

Extended CounterSeconds(int64_t ticks)
{
    // Example: 2,500,000 ticks at a frequency of 10,000,000 per second give 0.25 s.
    return Extended(ticks) / Extended(GetClock().PerformanceFrequency());
}

int64_t SecondsToCounter(Extended t)
{
    // Ties go to the even count: at 10 ticks per second, 0.25 s is 2.5 ticks and gives 2.
    return int64_t(RoundHalfEven(t * Extended(GetClock().PerformanceFrequency())));
}

// ---- sample rate ----

namespace {

// Aligned by index with Texts(): row 0 is "Max" (-1), row 10 is 1 s, row 20 is 1800 s.
const double kRowValues[TSampleRate::kCount] = {
    -1, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,
    2, 5, 10, 30, 60, 120, 300, 600, 1200, 1800,
};

double storedValue(double v)
{
    uint8_t raw[6];
    DoubleToReal48(v, raw);
    return Real48ToDouble(raw);
}

} // namespace

const std::vector<std::string>& TSampleRate::Texts()
{
    static const std::vector<std::string> texts = {
        "Max", "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms", "500 ms", "1 s",
        "2 s", "5 s", "10 s", "30 s", "1 min", "2 min", "5 min", "10 min", "20 min", "30 min",
    };
    return texts;
}

double TSampleRate::TableValue(int index)
{
    if (index < 0 || index >= kCount)
        return -1;
    // The file keeps the time as a 6-byte real; computing with the same value
    // keeps a run identical before and after saving.
    return storedValue(kRowValues[index]);
}

void TSampleRate::SetIndex(int index)
{
    // Out-of-range indexes are clamped: 25 selects 30 min (1800 s), -3 selects Max.
    Index = std::clamp(index, 0, kCount - 1);
    T = TableValue(Index);
}

void TSampleRate::WriteTo(TWriter& w) const
{
    // T comes first, then the index; ReadFrom reads them in the same order.
    WriteReal48(w, T);
    WriteRaw16(w, Index);
}

void TSampleRate::ReadFrom(TReader& r, int version)
{
    const double t = ReadReal48(r);
    int index = ReadRaw16(r);
    // Old files counted from "100 ms", which is now row 7: an old index 3 becomes 10, that is 1 s.
    if (version < 3)
        index += 7;
    // A damaged index must not select past the list; the stored time stays
    // in force until the dialog sets it from the list.
    Index = std::clamp(index, 0, kCount - 1);
    T = t;
}

// ---- filter ----

TFilter::TFilter() : Omega(2 * std::numbers::pi_v<Extended> * 10) {}

Extended TFilter::Process(Extended x)
{
    // A disabled filter passes x through and leaves Stamp, Started and the stages unchanged.
    if (!Enabled)
        return x;
    const int64_t now = GetClock().PerformanceCounter();
    // The first call uses k = 0, so it returns the last stage as stored (0 after construction)
    // rather than x. With Omega 2π·10 ≈ 62.8 and 10 ms between calls, k ≈ 0.63.
    const Extended k = Started ? CounterSeconds(now - Stamp) * Omega : 0;
    Stamp = now;
    Started = true;
    Extended in = x;
    for (int i = 0; i < 4; ++i) {
        // Each stage moves the fraction k toward its input: from 0 with input 1 and k 0.63, the
        // first stage reaches 0.63. After a long pause k exceeds 1 and the stage overshoots; the
        // clamp keeps the values within ±1E20.
        Stage[i] = std::clamp(Stage[i] + k * (in - Stage[i]), Extended(-1E20L), Extended(1E20L));
        in = Stage[i];
    }
    return Stage[3];
}

void TFilter::Reset()
{
    // Restarting the clock makes the next Process filter over the time since this reset.
    Stamp = GetClock().PerformanceCounter();
    Started = true;
    // The count is held to 0..8, and only that many stages are cleared; the default 4 covers every
    // stage Process uses.
    const int n = std::clamp(StageCount, 0, int32_t(kStages));
    for (int i = 0; i < n; ++i)
        Stage[i] = 0;
}

void TFilter::WriteTo(TWriter& w) const
{
    // This order is the file layout and must match ReadFrom.
    w.WriteInteger(Mode);
    w.WriteBoolean(Enabled);
    w.WriteFloat(Omega);
    w.WriteInteger(Reserved);
    w.WriteInteger(StageCount);
}

void TFilter::ReadFrom(TReader& r)
{
    Mode = r.ReadInteger();
    Enabled = r.ReadBoolean();
    Omega = r.ReadFloat();
    Reserved = uint8_t(r.ReadInteger());
    // The stage array has eight places; a larger count from a file is damage.
    StageCount = std::clamp(r.ReadInteger(), int32_t(0), int32_t(kStages));
}

// ---- base of the control elements ----

int64_t TSampledBT::Now()
{
    return GetClock().PerformanceCounter();
}

void TSampledBT::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    Rate.WriteTo(w);
    // OwnFilter is not const, hence the cast; a class without a filter writes nothing after the
    // rate.
    if (auto* f = const_cast<TSampledBT*>(this)->OwnFilter())
        f->WriteTo(w);
}

void TSampledBT::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Rate.ReadFrom(r, version);
    // Files older than FilterVersion() have no filter record, so the filter keeps its current
    // values.
    if (TFilter* f = OwnFilter(); f && version >= FilterVersion())
        f->ReadFrom(r);
}

int TSampledBT::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int index = Rate.Index;
    box.AddCombo(Translate("Abtastrate"), index, TSampleRate::Texts(), 64);
    AddOwnRows(box);
    TFilter* filter = OwnFilter();
    bool enabled = filter && filter->Enabled;
    const Extended twoPi = 2 * std::numbers::pi_v<Extended>;
    // The edit shows the corner frequency in Hz, so Omega 2π·10 shows as 10.
    std::string fo = filter ? FloatToText(filter->Omega / twoPi) : std::string();
    if (filter) {
        box.AddCaption(Translate("Filter"));
        box.AddCheck(Translate("Aktivieren"), enabled);
        box.AddEdit(Translate("Filter") + " fo [Hz]", fo, 0, 64);
    }
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // Rows write back on OK only; the sample time, the class's own numbers
    // and the corner frequency are taken from the rows whatever the result.
    Rate.SetIndex(index);
    ReadOwnRows();
    if (filter) {
        filter->Enabled = enabled;
        filter->Omega = TextToValue(fo) * twoPi;
    }
    optionRows.Apply(*this);
    return result;
}

void TSampledBT::PaintCentred(TCanvas& canvas, int height, const std::string& text)
{
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = height;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    const TPoint centre = BodyCentre();
    const TPoint size = canvas.TextExtent(text);
    // The clear brush leaves the background unfilled; subtracting half the extent centres the
    // text, so a 30×14 text around (100, 50) starts at (85, 43).
    canvas.TextOut(centre.x - size.x / 2, centre.y - size.y / 2, text);
}

void PaintResponseSketch(TCanvas& canvas, TPoint centre, const std::vector<TPoint>& points)
{
    const int32_t cx = centre.x, cy = centre.y;
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBlack;
    // An 80 by 80 frame, reaching further above the centre than below it.
    canvas.Rectangle(cx - 40, cy - 54, cx + 40, cy + 26);
    std::vector<TPoint> shifted;
    shifted.reserve(points.size());
    for (TPoint p : points)
        shifted.push_back({cx + p.x, cy + p.y});
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Polyline(shifted);
    // Only the width is restored; the pen colour stays red.
    canvas.Pen.Width = 1;
}

} // namespace vk
