/*
 * Implements the eight-channel logic analyser component and its fixed 260-byte settings block.
 * LoadFromStream parses the whole record before storing it in the fields (Block, TriggerIndex,
 * Colours, Print…), and ApplyWindowSettings copies those fields into the window. ElementAttached
 * creates that window once, applies the settings and docks it. Each simulation step, Calculate
 * reads the ten inputs, checks the selected trigger and, while a sweep runs, stores one pattern
 * per clock. TimerTick supplies the tick count for the time-base clock, and SimStart clears the
 * sweep state. SaveToStream writes the window's current state when a window exists.
 */
#include "panel/instruments/BT_Logikanalyser.h"

#include "core/Translation.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/Logikanalyser.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <cstring>
#include <stdexcept>

namespace vk {

namespace {

// Input pin indices: the data channels D0..D7 are pins 0..7, the trigger is pin 8 and the external
// clock is pin 9, in the same order that NameInputs uses.
enum { kInD0 = 0, kInTrg = 8, kInExt = 9 };
constexpr TColor kLime = 0x00FF00;

// Stores the value low byte first, so -2 becomes 0xFE, 0xFF.
void put16(uint8_t* p, int16_t v)
{
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

// Reverses put16: the bytes 0x28, 0x00 give 40, and 0xFE, 0xFF give -2.
int16_t get16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

} // namespace

// ---- settings block ----

TAnalyserSettingsBlock::TAnalyserSettingsBlock()
{
    // The default names run "Data 0" to "Data 7".
    for (size_t i = 0; i < Names.size(); ++i)
        Names[i] = "Data " + std::to_string(i);
}

std::array<uint8_t, TAnalyserSettingsBlock::kSize> TAnalyserSettingsBlock::Encode() const
{
    // The layout has eight name slots of 31 bytes (a length byte plus up to 30 characters), taking
    // bytes 0..247. Then come three clock flags at 248..250, SysIndex at 251, TimeIndex at 253, a
    // zero at 255, Left at 256 and Top at 258, for 260 bytes in all. The array is
    // zero-initialised, so unused name bytes are zero.
    std::array<uint8_t, kSize> b{};
    for (size_t i = 0; i < Names.size(); ++i) {
        std::string bytes = Utf8ToCp1252(Names[i]);
        // The truncation counts converted Windows-1252 bytes, not UTF-8 characters, so the limit
        // matches what the length byte can describe.
        if (bytes.size() > kNameLength)
            bytes.resize(kNameLength);
        // Slot i starts at i*31; for example, name 7 occupies bytes 217..247.
        uint8_t* p = b.data() + i * (kNameLength + 1);
        p[0] = uint8_t(bytes.size());
        std::memcpy(p + 1, bytes.data(), bytes.size());
    }
    b[248] = SysClock;
    b[249] = TimeClock;
    b[250] = ExtClock;
    put16(&b[251], SysIndex);
    put16(&b[253], TimeIndex);
    b[255] = 0;
    put16(&b[256], Left);
    put16(&b[258], Top);
    return b;
}

// The caller must supply at least kSize bytes. Any nonzero flag byte decodes as true.
TAnalyserSettingsBlock TAnalyserSettingsBlock::Decode(const uint8_t* b)
{
    TAnalyserSettingsBlock s;
    for (size_t i = 0; i < s.Names.size(); ++i) {
        const uint8_t* p = b + i * (kNameLength + 1);
        // A length above 30 would run into the next slot (or past byte 247 for the last name), so
        // it is rejected.
        if (p[0] > kNameLength)
            throw std::runtime_error("channel name " + std::to_string(i) + " is " + std::to_string(p[0]) +
                                     " characters long (at most 30)");
        s.Names[i] = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
    }
    s.SysClock = b[248] != 0;
    s.TimeClock = b[249] != 0;
    s.ExtClock = b[250] != 0;
    s.SysIndex = get16(b + 251);
    s.TimeIndex = get16(b + 253);
    s.Left = get16(b + 256);
    s.Top = get16(b + 258);
    return s;
}

// ---- component ----

TMyAnalyser* TBT_Analyser::Window() const
{
    return window_;
}

void TBT_Analyser::AfterConstruction()
{
    // The trace colours start as lime for every channel.
    Colours.fill(kLime);
    TFrontComponent::AfterConstruction();
    SetupFront(10, 0, "TFP_Analyser", "AN", 18080);
    HasDialog = false;
    WantsTicks = true;
}

void TBT_Analyser::NameInputs()
{
    static const char* const names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|Trg", "|Ext"};
    // Bounded by both the input count and the ten-entry table.
    for (size_t i = 0; i < Inputs.size() && i < 10; ++i)
        Inputs[i]->SetName(names[i]);
}

std::string TBT_Analyser::GetDefaultName() const
{
    return ByLanguage("8-Kanal-Analyser", "Logic analyser", "Analyseur\rlogique");
}

void TBT_Analyser::SetWindowCaption()
{
    if (!window_)
        return;
    static const char* const heads[] = {"8-Kanal-Analyser [", "Logic analyser [", "Analyseur logique ["};
    const int lang = UiLanguage();
    // A language index outside 0..2 falls back to the first heading; for example, language 1 and
    // number 3 give "Logic analyser [3]".
    window_->SetCaption(std::string(heads[lang >= 0 && lang <= 2 ? lang : 0]) + std::to_string(Number) + "]");
}

void TBT_Analyser::ApplyWindowSettings()
{
    TMyAnalyser* w = window_;
    if (!w)
        return;
    auto* e = ElementAs<TFP_Analyser>();
    // Without a TFP_Analyser element, no double-click handlers are attached.
    if (e)
        w->PB_Display->OnDoubleClick = [e] { e->DoDblClick(); };
    for (int i = 0; i < TMyAnalyser::kChannels; ++i) {
        w->Labels[i]->SetCaption(Block.Names[size_t(i)]);
        if (e)
            w->Labels[i]->OnDoubleClick = [e] { e->DoDblClick(); };
        w->Traces[i]->Colour = Colours[size_t(i)];
        w->Labels[i]->SetFontColour(Colours[size_t(i)]);
    }
    // SelectClock is called for each set flag in turn, so if several are set, the later call
    // (time, then external) is the one left in effect.
    if (Block.SysClock)
        w->SelectClock(0);
    if (Block.TimeClock)
        w->SelectClock(1);
    if (Block.ExtClock)
        w->SelectClock(2);
    // An index outside the combo's range clears the selection (-1) instead of selecting a wrong
    // entry.
    auto select = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
    select(w->CB_Systemtakt, Block.SysIndex);
    select(w->CB_TimeBase, Block.TimeIndex);
    w->move(Block.Left, Block.Top);
    // The trigger list is filled before the stored index is applied, so that the index refers to
    // existing entries.
    w->FillTriggerList();
    w->SetTriggerIndex(TriggerIndex);
    w->resize(WindowWidth, WindowHeight);
    w->cb_Fill->setChecked(Fill);
    w->SetFill(Fill);
    w->SetTriggerPositiv(TriggerSlope);
    w->LayoutChannels();
    w->PrintOffsetX = Print.PrintOffsetX;
    w->PrintOffsetY = Print.PrintOffsetY;
    w->PreviewOffsetX = Print.PreviewOffsetX;
    w->PreviewOffsetY = Print.PreviewOffsetY;
    w->ZoomPosition = Print.ZoomPosition;
    w->PrintZoom = Print.PrintZoom;
    w->Headline = Print.Headline;
    w->BlackWhite = Print.BlackWhite;
    w->PageCenter = Print.PageCenter;
    w->Background = Print.Background;
    w->PrinterIndex = Print.PrinterIndex;
    w->Orientation = Print.Orientation;
    w->Comments = Print.Comments;
}

void TBT_Analyser::ElementAttached()
{
    auto* e = ElementAs<TFP_Analyser>();
    if (!e)
        return;
    // The window is created only on the first attachment; later attachments redock the same
    // window.
    if (!window_) {
        window_ = new TMyAnalyser(e);
        SetWindowCaption();
        ApplyWindowSettings();
    }
    e->DockWindow(window_);
}

// ---- step ----

uint8_t TBT_Analyser::readPattern() const
{
    // Bit i holds data input Di; for example, D0 and D3 high give 0x09.
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i)
        if (InputHigh(kInD0 + i))
            bits |= uint8_t(1u << i);
    return bits;
}

void TBT_Analyser::Calculate()
{
    TMyAnalyser* w = window_;
    if (!w)
        return;
    const bool trg = InputHigh(kInTrg), ext = InputHigh(kInExt);
    const uint8_t bits = readPattern();
    const int index = w->GetTriggerIndex();
    // Indices outside 0..255 become 255, which matches no trigger case below, so no sweep starts.
    const uint8_t t = index >= 0 && index <= 255 ? uint8_t(index) : 255;
    const bool rising = w->GetTriggerPositiv();
    bool triggered = false;
    // Only the edge modes change level, so in the manual and loop modes PreviousTrigger keeps its
    // value.
    bool level = PreviousTrigger;
    // Trigger index 0 is manual, 1 restarts at once (loop), 2 uses the edge of the Trg input, and
    // 3..10 use the edge of data channel t-3 (for example, t=5 watches D2).
    if (t == 0) {
        triggered = w->ManualTrigger;
    } else if (t == 1) {
        triggered = true;
    } else if (t == 2 || (t >= 3 && t <= 10)) {
        level = t == 2 ? trg : ((bits >> (t - 3)) & 1) != 0;
        // For a rising edge the source must be high now and low on the previous step; a falling
        // edge is the reverse.
        triggered = rising ? level && !PreviousTrigger : !level && PreviousTrigger;
    }
    // A trigger during a running sweep is ignored. The clock mode and divisors are captured at the
    // start, so window changes made during a sweep apply only to the next one.
    if (triggered && !w->GetAufnahme()) {
        if (w->RB_System->isChecked())
            ClockMode = 0;
        if (w->RB_Time->isChecked())
            ClockMode = 1;
        if (w->RB_Ext->isChecked())
            ClockMode = 2;
        StepDivider = w->SysClockDivider();
        TicksPerPattern = w->TimeBaseTicks();
        w->SetAufnahme(true);
        w->ManualTrigger = false;
        SampleCounter = 0;
    }
    if (w->GetAufnahme()) {
        bool take = false;
        switch (ClockMode) {
        case 0:
            // StepCounter counts 0..StepDivider, so a pattern is taken every StepDivider+1 steps;
            // a divider of 0 samples every step.
            if (StepCounter == StepDivider) {
                StepCounter = 0;
                take = true;
            } else {
                ++StepCounter;
            }
            break;
        case 1:
            // TickCounter is advanced only by TimerTick while recording, and is reset after each
            // taken pattern.
            if (TickCounter >= TicksPerPattern) {
                TickCounter = 0;
                take = true;
            }
            break;
        // The external clock samples on its falling edge: high on the previous step, low now.
        default: take = PreviousExt && !ext; break;
        }
        if (take) {
            w->SetSample(SampleCounter, readPattern());
            // After 100 patterns the sweep ends and the traces are redrawn; in loop mode the next
            // step starts a new sweep.
            if (++SampleCounter >= 100) {
                w->SetAufnahme(false);
                SampleCounter = 0;
                w->RefreshTraces();
            }
        }
    }
    // Both previous values are updated on every step, recording or not, so edges are always
    // measured between consecutive steps.
    PreviousExt = ext;
    PreviousTrigger = level;
}

void TBT_Analyser::TimerTick()
{
    if (TMyAnalyser* w = window_; w && w->GetAufnahme())
        ++TickCounter;
}

void TBT_Analyser::SimStart()
{
    PreviousExt = false;
    PreviousTrigger = false;
    SampleCounter = StepCounter = TickCounter = 0;
    if (TMyAnalyser* w = window_)
        w->SetAufnahme(false);
}

// ---- symbol ----

void TBT_Analyser::Paint(TCanvas& canvas)
{
    TBTFront::Paint(canvas);
    DrawVerticalCaption(canvas, ByLanguage("Logik-Analyser", "Logic analyser", "Analyseur logique"), Colour);
}

// ---- project data ----

void TBT_Analyser::SaveToStream(TWriter& w) const
{
    // Writes the base data, the 260-byte block, trigger, width, height, fill, eight raw 32-bit
    // colours, the print settings, and then the comment count and lines. LoadFromStream reads them
    // back in this order.
    TFrontComponent::SaveToStream(w);
    // The stored settings, refreshed from the window when there is one.
    TAnalyserSettingsBlock block;
    int32_t trigger = 0, width = 400, height = 310;
    bool fill = false;
    std::array<TColor, 8> colours;
    colours.fill(kLime);
    const TMyAnalyser* win = window_;
    if (win) {
        for (int i = 0; i < TMyAnalyser::kChannels; ++i) {
            block.Names[size_t(i)] = win->Labels[i]->Caption();
            colours[size_t(i)] = win->Traces[i]->Colour;
        }
        block.SysClock = win->RB_System->isChecked();
        block.TimeClock = win->RB_Time->isChecked();
        block.ExtClock = win->RB_Ext->isChecked();
        block.SysIndex = int16_t(win->CB_Systemtakt->currentIndex());
        block.TimeIndex = int16_t(win->CB_TimeBase->currentIndex());
        block.Left = int16_t(win->x());
        block.Top = int16_t(win->y());
        trigger = win->GetTriggerIndex();
        width = win->width();
        height = win->height();
        fill = win->cb_Fill->isChecked();
    }
    const auto bytes = block.Encode();
    w.Write(bytes.data(), bytes.size());
    w.WriteInteger(trigger);
    w.WriteInteger(width);
    w.WriteInteger(height);
    w.WriteBoolean(fill);
    for (TColor c : colours)
        WriteRaw32(w, c);
    if (win) {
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
        return;
    }
    // Without a window the defaults are written, not what a read gave.
    const TInstrumentPrintSettings d;
    w.WriteInteger(d.PrintOffsetX);
    w.WriteInteger(d.PrintOffsetY);
    w.WriteInteger(d.PreviewOffsetX);
    w.WriteInteger(d.PreviewOffsetY);
    w.WriteInteger(d.ZoomPosition);
    w.WriteFloat(d.PrintZoom);
    w.WriteString(d.Headline);
    w.WriteBoolean(d.BlackWhite);
    w.WriteBoolean(d.PageCenter);
    w.WriteBoolean(d.Background);
    w.WriteInteger(d.PrinterIndex);
    w.WriteInteger(d.Orientation);
    w.WriteInteger(0);
}

void TBT_Analyser::LoadFromStream(TReader& r, int version)
{
    TFrontComponent::LoadFromStream(r, version);
    // Everything is read before anything is kept: a damaged record leaves
    // the component as it was.
    std::array<uint8_t, TAnalyserSettingsBlock::kSize> raw;
    // The block's starting offset is kept, so that a decode error is reported at that offset.
    const size_t at = r.stream().position();
    r.Read(raw.data(), raw.size());
    TAnalyserSettingsBlock block;
    try {
        block = TAnalyserSettingsBlock::Decode(raw.data());
    } catch (const std::runtime_error& e) {
        r.fail(e.what(), at);
    }
    // Records older than version 3 end after the block, so these defaults (300×165, lime traces)
    // stay.
    int32_t trigger = 0, width = 300, height = 165;
    bool fill = false;
    std::array<TColor, 8> colours;
    colours.fill(kLime);
    if (version >= 3) {
        trigger = r.ReadInteger();
        width = r.ReadInteger();
        height = r.ReadInteger();
        fill = r.ReadBoolean();
        for (TColor& c : colours)
            c = ReadRaw32(r) & 0xFFFFFF;
    }
    // Starting from the current Print means records older than version 40 keep the print settings
    // already held.
    TInstrumentPrintSettings print = Print;
    if (version >= 40) {
        print.PrintOffsetX = r.ReadInteger();
        print.PrintOffsetY = r.ReadInteger();
        print.PreviewOffsetX = r.ReadInteger();
        print.PreviewOffsetY = r.ReadInteger();
        print.ZoomPosition = r.ReadInteger();
        print.PrintZoom = double(r.ReadFloat());
        print.Headline = r.ReadString();
        print.BlackWhite = r.ReadBoolean();
        print.PageCenter = r.ReadBoolean();
        print.Background = r.ReadBoolean();
        print.PrinterIndex = r.ReadInteger();
        print.Orientation = r.ReadInteger();
        const int32_t n = r.ReadInteger();
        // A negative count, or one larger than the bytes left in the stream, is reported instead
        // of driving the read loop.
        if (n < 0 || size_t(n) > r.stream().remaining())
            r.fail("comment line count", r.stream().position());
        print.Comments.clear();
        for (int32_t i = 0; i < n; ++i)
            print.Comments.push_back(r.ReadString());
    }
    Block = block;
    TriggerIndex = trigger;
    WindowWidth = width;
    WindowHeight = height;
    Fill = fill;
    Colours = colours;
    Print = std::move(print);
    // The slope is not part of the record and is always reset to rising.
    TriggerSlope = true;
    // If a window already exists, it takes the loaded settings at once.
    ApplyWindowSettings();
}

} // namespace vk
