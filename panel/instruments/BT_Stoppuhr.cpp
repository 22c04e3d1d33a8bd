/*
 * Implements the stopwatch component on the clock's performance counter. The element holds
 * StartCount and CurrentCount. Start, Stop and Reset move them and are reached either from falling
 * edges in Calculate or from the element's callbacks. While it runs, each step advances
 * CurrentCount and sends the elapsed seconds to "T". If a second output exists, it also sends the
 * display text to "$T".
 */
#include "panel/instruments/BT_Stoppuhr.h"

#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace vk {

namespace {

// Elapsed seconds rounded to whole milliseconds, halves to even.
Extended RoundedSeconds(int64_t ticks)
{
    // The frequency is clamped to at least 1 so a zero frequency cannot divide by zero.
    const int64_t freq = std::max<int64_t>(1, GetClock().PerformanceFrequency());
    // Example: 1.2345 s is 1234.5 ms, which rounds to the even 1234 and gives 1.234 s.
    return Extended(RoundHalfEven(Extended(ticks) / Extended(freq) * 1000)) / 1000;
}

} // namespace

TBTStopUhr::~TBTStopUhr()
{
    // Clears all three callbacks so the element keeps no lambda that captures this destroyed
    // component.
    if (TStopUhr* e = Element())
        e->OnStart = e->OnStop = e->OnReset = nullptr;
}

void TBTStopUhr::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(3, 2, "TStopUhr", "Stp", 18200);
}

std::string TBTStopUhr::GetDefaultName() const
{
    return ByLanguage("Stoppuhr", "Stop watch", "Chronom\xC3\xA8tre");
}

void TBTStopUhr::NameInputs()
{
    NamePins(true, 0, {"|RUN", "|STP", "|RST"});
}

void TBTStopUhr::NameOutputs()
{
    if (OutputCount >= 1)
        Out(0).SetName("T");
    if (OutputCount >= 2)
        Out(1).SetName("$T");
}

void TBTStopUhr::SetFrontElement(TFP_Element* e)
{
    if (TStopUhr* old = Element(); old && old != e)
        old->OnStart = old->OnStop = old->OnReset = nullptr;
    TFrontComponentOf::SetFrontElement(e);
    if (TStopUhr* s = Element()) {
        s->OnStart = [this] { Start(); };
        s->OnStop = [this] { Stop(); };
        s->OnReset = [this] { Reset(); };
    }
}

void TBTStopUhr::SetText()
{
    // "$T" is set only when the component has a second output; older projects have only "T".
    if (OutputCount >= 2 && Element())
        SetOutputText(1, Element()->DisplayText);
}

void TBTStopUhr::Start()
{
    TStopUhr* e = Element();
    if (!e)
        return;
    if (!e->Running) {
        const int64_t now = GetClock().PerformanceCounter();
        // The new difference CurrentCount − StartCount equals the old one, because now −
        // (StartCount + now − CurrentCount) = CurrentCount − StartCount. The time spent stopped is
        // therefore skipped.
        e->StartCount += now - e->CurrentCount;   // the time already counted stays
        e->CurrentCount = now;
    }
    e->Running = true;
    e->UpdateDisplay();
    e->update();
}

void TBTStopUhr::Stop()
{
    TStopUhr* e = Element();
    // Stopping an already stopped watch does nothing and leaves "T" as it is.
    if (!e || !e->Running)
        return;
    e->CurrentCount = GetClock().PerformanceCounter();
    e->Running = false;
    e->UpdateDisplay();
    e->update();
    // The value on "T" is rounded to milliseconds only on stop; while running it is not rounded.
    SetOutputValue(0, RoundedSeconds(e->ElapsedTicks()));
    SetText();
}

void TBTStopUhr::Reset()
{
    SimStart();
    if (TStopUhr* e = Element()) {
        e->UpdateDisplay();
        e->update();
    }
}

void TBTStopUhr::SimStart()
{
    if (TStopUhr* e = Element()) {
        // Setting both counters equal makes the counted difference zero without reading the clock.
        e->CurrentCount = e->StartCount;
        e->Running = false;
        e->UpdateDisplay();
        e->update();
    }
    SetOutputValue(0, 0);
    SetText();
}

void TBTStopUhr::Calculate()
{
    const bool run = InputHigh(0), stp = InputHigh(1), rst = InputHigh(2);
    // Edges are handled in the order start, stop, reset, so if all three fall in one step the
    // watch ends reset and stopped.
    if (prevRun_ && !run)
        Start();
    if (prevStp_ && !stp)
        Stop();
    if (prevRst_ && !rst)
        Reset();
    if (TStopUhr* e = Element(); e && e->Running) {
        e->CurrentCount = GetClock().PerformanceCounter();
        e->UpdateDisplay();
        const int64_t freq = std::max<int64_t>(1, GetClock().PerformanceFrequency());
        SetOutputValue(0, Extended(e->ElapsedTicks()) / Extended(freq));
        SetText();
    }
    prevRun_ = run;
    prevStp_ = stp;
    prevRst_ = rst;
}

void TBTStopUhr::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    TStopUhr* e = Element();
    if (!e)
        return;
    const std::string section = StateSection(sheetPath);
    const uint64_t elapsed = uint64_t(e->ElapsedTicks());
    ini.WriteBool(section, "Running", e->Running);
    // Splits the 64-bit count into two 32-bit halves stored as signed integers; 0x100000005 ticks
    // gives TimeH 1 and TimeL 5.
    ini.WriteInteger(section, "TimeH", int32_t(uint32_t(elapsed >> 32)));
    ini.WriteInteger(section, "TimeL", int32_t(uint32_t(elapsed)));
}

void TBTStopUhr::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    TStopUhr* e = Element();
    if (!e)
        return;
    const std::string section = StateSection(sheetPath);
    const int64_t now = GetClock().PerformanceCounter();
    // Casting back to uint32_t restores each half's bits, including halves that were stored as
    // negative integers.
    const uint64_t high = uint32_t(ini.ReadInteger(section, "TimeH", 0));
    const uint64_t low = uint32_t(ini.ReadInteger(section, "TimeL", 0));
    // A negative count from a damaged file would run the display backwards.
    const int64_t elapsed = int64_t(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
    // Places StartCount behind the present counter by the saved count, so the watch continues from
    // the saved time.
    e->StartCount = now - elapsed;
    e->CurrentCount = now;
    SetOutputValue(0, RoundedSeconds(elapsed));
    // The running flag is read after both counters are set, so a loaded running watch counts on
    // from the present counter value.
    e->Running = ini.ReadBool(section, "Running", false);
    e->UpdateDisplay();
    e->update();
    SetText();
}

void TBTStopUhr::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    cy -= 14;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Pen.Color = Selected ? kSelectedColor : Colour;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Ellipse(cx - 30, cy - 30, cx + 30, cy + 30);
    canvas.Brush.Color = canvas.Pen.Color;
    canvas.Ellipse(cx - 3, cy - 3, cx + 4, cy + 4);
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx, cy);
    canvas.LineTo(cx, cy - 26);
    canvas.MoveTo(cx, cy);
    canvas.LineTo(cx + 20, cy);
}

} // namespace vk
