/*
 * Implements the two-channel oscilloscope component with inputs A, B and Trg. The stored fields
 * (geometry, time base, trigger, ranges, colour style, print settings) mirror the window:
 * ApplyWindowSettings copies them into it, and SaveToStream writes from the window when one
 * exists, otherwise from the fields. ElementAttached creates the window once, applies the settings
 * and docks it. Calculate tests the trigger while idle and, during a sweep, adds one sample per
 * time-base period measured with the performance counter, up to 100 samples. SimStart zeroes the
 * traces.
 */
#include "panel/instruments/BT_Oszillograph.h"

#include "core/Translation.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QPainter>

namespace vk {

namespace {
// Input pin indices, in the order NameInputs names them.
enum { kInA = 0, kInB = 1, kInTrg = 2 };
}

TOscillograph* TBT_Scope::Window() const
{
    return window_;
}

void TBT_Scope::AfterConstruction()
{
    TFrontComponent::AfterConstruction();
    SetupFront(3, 0, "TFP_Scope", "SCP", 18075);
    HasDialog = false;
}

void TBT_Scope::NameInputs()
{
    static const char* const names[] = {"A", "B", "Trg"};
    for (size_t i = 0; i < Inputs.size() && i < 3; ++i)
        Inputs[i]->SetName(names[i]);
}

std::string TBT_Scope::GetDefaultName() const
{
    return ByLanguage("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
}

void TBT_Scope::SetWindowCaption()
{
    if (!window_)
        return;
    static const char* const heads[] = {"2-Kanal-Scope [", "2-Channel-Scope [", "Oscilloscope 2 canaux ["};
    const int lang = UiLanguage();
    // A language index outside 0..2 falls back to the German heading.
    window_->SetCaption(std::string(heads[lang >= 0 && lang <= 2 ? lang : 0]) + std::to_string(Number) + "]");
}

void TBT_Scope::ApplyWindowSettings()
{
    TOscillograph* w = window_;
    if (!w)
        return;
    w->setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    // An out-of-range time base index clears the selection instead of selecting a wrong entry.
    w->CB_TimeBase->setCurrentIndex(TimeDivIndex >= 0 && TimeDivIndex < w->CB_TimeBase->count() ? TimeDivIndex : -1);
    w->SetTriggerIndex(TriggerIndex);
    w->SetTriggerPositiv(TriggerSlope);
    w->Threshold = double(TriggerThreshold);
    auto select = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
    select(w->RangeACombo, RangeAIndex);
    select(w->RangeBCombo, RangeBIndex);
    // A stored colour style outside 0..fsYellow falls back to fsBlue.
    w->SetFarbStil(ColourStyle >= 0 && ColourStyle <= fsYellow ? oszillograph::TFarbStil(ColourStyle) : fsBlue);
    // The ranges are taken from the combos after selection, so they follow whatever entry is
    // actually shown.
    w->SetRangeA(TOscillograph::VoltsPerDiv(w->RangeACombo->currentIndex()));
    w->SetRangeB(TOscillograph::VoltsPerDiv(w->RangeBCombo->currentIndex()));
    w->PrintOffsetX = PrintOffsetX;
    w->PrintOffsetY = PrintOffsetY;
    w->PreviewOffsetX = PreviewOffsetX;
    w->PreviewOffsetY = PreviewOffsetY;
    w->ZoomPosition = ZoomPosition;
    w->PrintZoom = PrintZoom;
    w->Headline = Headline;
    w->BlackWhite = BlackWhite;
    w->PageCenter = PageCenter;
    w->Background = Background;
    w->PrinterIndex = PrinterIndex;
    w->Orientation = Orientation;
    w->Comments = Comments;
}

void TBT_Scope::ElementAttached()
{
    auto* e = ElementAs<TFP_Scope>();
    if (!e)
        return;
    // The window is created only on the first attachment; later attachments redock it.
    if (!window_) {
        window_ = new TOscillograph(e);
        SetWindowCaption();
        ApplyWindowSettings();
    }
    e->DockWindow(window_);
}

// ---- step ----

void TBT_Scope::Calculate()
{
    TOscillograph* w = window_;
    if (!w)
        return;
    const Extended a = InputValue(kInA), b = InputValue(kInB);
    // The trigger is tested only between sweeps, so PreviousTrigger holds the source value from
    // the last idle step.
    if (!w->GetAufnahme()) {
        bool trigger = true;
        // Index 0 runs freely, 1 waits for the manual trigger, and 2, 3 and 4 use a threshold
        // crossing of A, B or the Trg input.
        switch (w->GetTriggerIndex()) {
        case 0: trigger = true; break;
        case 1: trigger = w->ManualTrigger; break;
        case 2:
        case 3:
        case 4: {
            const int src = w->GetTriggerIndex();
            const Extended v = src == 2 ? a : src == 3 ? b : InputValue(kInTrg);
            const Extended t = w->Threshold;
            // A rising trigger needs a crossing between steps: with a threshold of 2.5, a previous
            // value of 1.0 and a current value of 3.0, it fires; a value that stays above 2.5 does
            // not.
            if (w->GetTriggerPositiv())
                trigger = v >= t && PreviousTrigger < t;
            else
                trigger = v <= t && PreviousTrigger >= t;
            PreviousTrigger = v;
            break;
        }
        default: trigger = true; break;   // no entry selected: free running
        }
        if (trigger) {
            // The time base is captured at the trigger, so a change during a sweep takes effect on
            // the next one.
            SampleFactor = w->TimeDivFactor();
            w->SetAufnahme(true);
            w->ManualTrigger = false;
            SampleCounter = 0;
            // A pin read from a file has no connected mark until the sheet
            // renormalises its wires; one with a driver is wired all the same.
            w->ChannelShown[0] = Inputs[kInA]->Connected || Inputs[kInA]->Driver;
            w->ChannelShown[1] = Inputs[kInB]->Connected || Inputs[kInB]->Driver;
        }
    }
    const IClock& clock = GetClock();
    const int64_t now = clock.PerformanceCounter();
    // While idle, the sample clock follows the current time, so the first period of a sweep is
    // measured from the last idle step.
    if (!w->GetAufnahme()) {
        LastSampleTime = now;
        return;
    }
    const int64_t freq = clock.PerformanceFrequency();
    // The period is factor/10000 s; compared in counts to stay exact.
    if (Extended(now - LastSampleTime) * 10000 < Extended(SampleFactor) * Extended(freq))
        return;
    // Advance by one period, not to now: late steps are followed by
    // earlier samples until the sample clock has caught up.
    LastSampleTime += int64_t(RoundHalfEven(Extended(SampleFactor) * Extended(freq) / 10000));
    // Factors of 20 or less (periods up to 2 ms) add samples without live drawing, and the display
    // is repainted once when the sweep ends.
    const bool live = SampleFactor > 20;
    // A channel that was not shown at the trigger gets no samples during this sweep.
    if (w->ChannelShown[0])
        w->AddSample(SampleCounter, 0, live, double(a));
    if (w->ChannelShown[1])
        w->AddSample(SampleCounter, 1, live, double(b));
    // A sweep holds 100 samples; in free-running mode the next step triggers again.
    if (++SampleCounter >= 100) {
        w->SetAufnahme(false);
        SampleCounter = 0;
        if (SampleFactor <= 20)
            w->RepaintDisplay();
    }
}

void TBT_Scope::SimStart()
{
    SampleCounter = 0;
    // Restarts the sample clock from the present, so the counts from a previous run do not carry
    // over.
    LastSampleTime = GetClock().PerformanceCounter();
    TOscillograph* w = window_;
    if (!w)
        return;
    w->SetAufnahme(false);
    // Writes zeros into slots 0..100 of both channels before one repaint, so the screen starts
    // flat.
    for (int i = 0; i <= 100; ++i)
        for (int c = 0; c < 2; ++c)
            w->AddSample(i, c, false, 0);
    w->RepaintDisplay();
}

// ---- symbol ----

void TBT_Scope::Paint(TCanvas& canvas)
{
    TBTFront::Paint(canvas);
    // The symbol is a grey 76×76 square with a white centre line, drawn 14 pixels above the
    // component's centre.
    const int cx = CenterX(), cy = CenterY() - 14;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = 0x000000;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0x808080;
    canvas.Rectangle(cx - 38, cy - 38, cx + 38, cy + 38);
    canvas.Pen.Color = 0xFFFFFF;
    canvas.MoveTo(cx - 36, cy);
    canvas.LineTo(cx + 36, cy);
}

void TBT_Scope::DrawPinStates(TCanvas& canvas)
{
    if (TOscillograph* w = window_) {
        const int cx = CenterX(), cy = CenterY() - 14;
        // The live screen is drawn into the 72×72 interior of the symbol's square before the pin
        // states are drawn on top.
        w->DrawScreen(canvas, TRect{cx - 36, cy - 36, cx + 36, cy + 36}, false);
    }
    TBTFront::DrawPinStates(canvas);
}

// ---- project data ----

void TBT_Scope::SaveToStream(TWriter& w) const
{
    // The field order must match LoadFromStream. Without a window, the fields last loaded or set
    // are written back unchanged.
    TFrontComponent::SaveToStream(w);
    const TOscillograph* win = window_;
    if (!win) {
        w.WriteInteger(WindowLeft);
        w.WriteInteger(WindowTop);
        w.WriteInteger(WindowWidth);
        w.WriteInteger(WindowHeight);
        w.WriteInteger(TimeDivIndex);
        w.WriteInteger(TriggerIndex);
        w.WriteBoolean(TriggerSlope);
        w.WriteFloat(TriggerThreshold);
        w.WriteInteger(RangeAIndex);
        w.WriteInteger(RangeBIndex);
        w.WriteInteger(ColourStyle);
        w.WriteInteger(PrintOffsetX);
        w.WriteInteger(PrintOffsetY);
        w.WriteInteger(PreviewOffsetX);
        w.WriteInteger(PreviewOffsetY);
        w.WriteInteger(ZoomPosition);
        w.WriteFloat(PrintZoom);
        w.WriteString(Headline);
        w.WriteBoolean(BlackWhite);
        w.WriteBoolean(PageCenter);
        w.WriteBoolean(Background);
        w.WriteInteger(PrinterIndex);
        w.WriteInteger(Orientation);
        w.WriteInteger(int32_t(Comments.size()));
        for (const auto& c : Comments)
            w.WriteString(c);
        return;
    }
    w.WriteInteger(win->x());
    w.WriteInteger(win->y());
    w.WriteInteger(win->width());
    w.WriteInteger(win->height());
    w.WriteInteger(win->CB_TimeBase->currentIndex());
    w.WriteInteger(win->GetTriggerIndex());
    w.WriteBoolean(win->GetTriggerPositiv());
    w.WriteFloat(win->Threshold);
    w.WriteInteger(win->RangeACombo->currentIndex());
    w.WriteInteger(win->RangeBCombo->currentIndex());
    w.WriteInteger(int32_t(win->GetFarbStil()));
    w.WriteInteger(win->PrintOffsetX);
    w.WriteInteger(win->PrintOffsetY);
    w.WriteInteger(win->PreviewOffsetX);
    w.WriteInteger(win->PreviewOffsetY);
    w.WriteInteger(win->ZoomPosition);
    w.WriteFloat(win->PrintZoom);
    w.WriteString(win->Headline);
    w.WriteBoolean(win->BlackWhite);
    w.WriteBoolean(win->PageCenter);
    w.WriteBoolean(win->Background);
    w.WriteInteger(win->PrinterIndex);
    w.WriteInteger(win->Orientation);
    w.WriteInteger(int32_t(win->Comments.size()));
    for (const auto& c : win->Comments)
        w.WriteString(c);
}

void TBT_Scope::LoadFromStream(TReader& r, int version)
{
    TFrontComponent::LoadFromStream(r, version);
    WindowLeft = r.ReadInteger();
    WindowTop = r.ReadInteger();
    WindowWidth = r.ReadInteger();
    WindowHeight = r.ReadInteger();
    TimeDivIndex = r.ReadInteger();
    TriggerIndex = r.ReadInteger();
    TriggerSlope = r.ReadBoolean();
    TriggerThreshold = r.ReadFloat();
    RangeAIndex = r.ReadInteger();
    RangeBIndex = r.ReadInteger();
    ColourStyle = r.ReadInteger();
    // Records up to version 39 end after the colour style, so the print settings and comments keep
    // their previous values.
    if (version <= 39) {
        ApplyWindowSettings();
        return;
    }
    PrintOffsetX = r.ReadInteger();
    PrintOffsetY = r.ReadInteger();
    PreviewOffsetX = r.ReadInteger();
    PreviewOffsetY = r.ReadInteger();
    ZoomPosition = r.ReadInteger();
    PrintZoom = double(r.ReadFloat());
    Headline = r.ReadString();
    BlackWhite = r.ReadBoolean();
    PageCenter = r.ReadBoolean();
    Background = r.ReadBoolean();
    PrinterIndex = r.ReadInteger();
    Orientation = r.ReadInteger();
    const int32_t n = r.ReadInteger();
    // A negative count, or one larger than the bytes left in the stream, is reported instead of
    // driving the read loop.
    if (n < 0 || size_t(n) > r.stream().remaining())
        r.fail("comment line count", r.stream().position());
    Comments.clear();
    for (int32_t i = 0; i < n; ++i)
        Comments.push_back(r.ReadString());
    // A component that has its window already (settings copied in memory)
    // shows what it read.
    ApplyWindowSettings();
}

} // namespace vk
