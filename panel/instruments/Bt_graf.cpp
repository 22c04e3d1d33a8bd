/*
 * Connects a Y(t) recorder component to its front-panel element and drives recording and playback
 * through it. SetFrontElement wires the element's timebase, record, play and stop callbacks to
 * this component. While running, the element's timer calls TimerTick. In recording it samples
 * inputs E1 to E4 into the element, and in playback it steps through stored points onto the
 * outputs. Calculate turns falling edges on the control inputs into the same start and stop calls.
 * StartRecording resets the shared counters through SimStart. StopRecording writes a finished
 * recording to a .GRF file when an export prefix is set.
 */
#include "panel/instruments/Bt_graf.h"

#include "core/ui/Default_Dlg.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/Schreiber_Bedienung_Yt.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace vk {

TBTGraf::TBTGraf()
{
    FrontElementClass = "TFPGraf";
    Prefix = "YT";
    WantsTicks = false;
    HasDialog = true;
    HelpContext = 18065;
}

TBTGraf::~TBTGraf()
{
    // The element's callbacks capture this component, so they are cleared and its timer is stopped
    // before the component is gone.
    if (TFPGraf* e = Element()) {
        e->OnTimebaseChanged = e->OnRecord = e->OnPlay = e->OnStop = nullptr;
        e->OnSampleTick = nullptr;
        e->SampleTimer->stop();
    }
}

void TBTGraf::AfterConstruction()
{
    TBTFront::AfterConstruction();
    // Six inputs (REC, STP and E1 to E4) and no outputs are one of the two pin-count pairs
    // AcceptsPinCounts allows.
    SetInputCount(6);
    SetOutputCount(0);
}

std::string TBTGraf::GetDefaultName() const
{
    return ByLanguage("Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)");
}

void TBTGraf::NameInputs()
{
    // Index 0 is REC, 1 is STP and 2 to 5 are E1 to E4. The seventh name, PLY, exists only with
    // playback. The bound of 7 keeps the index inside the table.
    static const char* const names[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
    for (int i = 0; i < InputCount && i < 7; ++i)
        In(i).SetName(names[i]);
}

void TBTGraf::NameOutputs()
{
    // Outputs 0 and 1 report recording and playback. Channel i goes to output 5 - i, so E1 appears
    // on O1 at index 5.
    static const char* const names[] = {"REC", "PLY", "O4", "O3", "O2", "O1"};
    for (int i = 0; i < OutputCount && i < 6; ++i)
        Out(i).SetName(names[i]);
}

void TBTGraf::SetAllowPlayback(bool on)
{
    AllowPlayback = on;
    // The counts switch together between the two accepted pairs, 6/0 and 7/6. Both name lists are
    // then reapplied for the new pins.
    SetOutputCount(on ? 6 : 0);
    SetInputCount(on ? 7 : 6);
    NameInputs();
    NameOutputs();
}

TFPGraf* TBTGraf::Element() const
{
    // Yields null when there is no front element or it is not a TFPGraf, so every caller checks
    // the result.
    return dynamic_cast<TFPGraf*>(FrontElement);
}

void TBTGraf::SetFrontElement(TFP_Element* e)
{
    // The previous element stops calling into this component. When the same element is set again
    // it is simply rewired below. OnSampleTick is not installed here; only a started recording or
    // playback sets it.
    if (TFPGraf* old = Element(); old && old != e) {
        old->OnTimebaseChanged = old->OnRecord = old->OnPlay = old->OnStop = nullptr;
        old->OnSampleTick = nullptr;
    }
    TBTFront::SetFrontElement(e);
    if (TFPGraf* g = Element()) {
        g->OnTimebaseChanged = [this](TFPGraf* el) { TimebaseChanged(el); };
        g->OnRecord = [this](TFPGraf*) { StartRecording(); };
        g->OnPlay = [this](TFPGraf*) { StartPlayback(); };
        g->OnStop = [this](TFPGraf*) { StopRecording(); };
    }
}

// ---- stream and dialog ----

void TBTGraf::SaveToStream(TWriter& w) const
{
    TBTFront::SaveToStream(w);
    // The flag is written after the base data. LoadFromStream reads it only from version 40 on, so
    // older streams keep the current value.
    w.WriteBoolean(AllowPlayback);
}

void TBTGraf::LoadFromStream(TReader& r, int version)
{
    TBTFront::LoadFromStream(r, version);
    if (version >= 40) {
        AllowPlayback = r.ReadBoolean();
        NameInputs();
        NameOutputs();
    }
}

int TBTGraf::EditProperties()
{
    // The dialog edits copies, so any result other than 1 leaves the component unchanged. Pins are
    // rebuilt only when the playback choice actually changed.
    std::string label = Label;
    bool playback = AllowPlayback;
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(GetLabel());
    dlg.HelpContext = HelpContext;
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Name"), label, 0, 120);
    box.AddCheck(Translate("Wiedergabe"), playback);
    const int result = dlg.ShowModal();
    if (result == 1) {
        SetLabel(label);
        if (playback != AllowPlayback)
            SetAllowPlayback(playback);
    }
    return result;
}

// ---- run ----

int TBTGraf::TimerInterval(double sampleTime)
{
    // The sample time in seconds is rounded to milliseconds, with a minimum of 1. For example, 0.1
    // gives 100, 0.0025 gives 2 (half to even), and 0.0004 gives 1. Above 60 s the timer fires
    // every minute and TimerTick counts the minutes.
    return sampleTime > 60 ? 60000 : std::max(1, int(RoundHalfEven(sampleTime * 1000)));
}

int TBTGraf::FollowDivider(double sampleTime)
{
    // Gives about one view update per 0.1 s of samples, clamped to 1 to 255 to fit RepaintDivider.
    // For example, 0.01 s gives 10, 0.0001 s gives 1000, clamped to 255, and 1 s gives round(0.1)
    // = 0, which becomes 1.
    const long long d = RoundHalfEven(0.1L / sampleTime);
    return d <= 0 ? 1 : int(std::min<long long>(d, 255));
}

std::string TBTGraf::ExportFileName(const std::string& prefix, bool overwrite, TDateTime now)
{
    // Project text names the file: it may not name a folder.
    std::string p = prefix;
    for (char& c : p)
        if (c == '/' || c == '\\')
            c = '_';
    std::string name;
    // With overwrite every recording reuses prefix.GRF. Otherwise the locale's short date and long
    // time keep successive recordings apart.
    if (overwrite) {
        name = p + ".GRF";
    } else {
        const DateTimeParts d = DecodeDateTime(now);
        const QDateTime t(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
        name = p + " " + SanitizeFileName(t.toString(QString::fromStdString(Locale().ShortDateFormat)).toStdString()) +
               " " + SanitizeFileName(t.toString(QString::fromStdString(Locale().LongTimeFormat)).toStdString()) +
               ".GRF";
    }
    // Colons, as found in time formats, become dots; for example 12:30:05 becomes 12.30.05.
    for (char& c : name)
        if (c == ':')
            c = '.';
    if (name == "." || name == "..")
        name = "_.GRF";
    // An existing data folder is found whatever the case of its name.
    const std::string found = FindFileNoCase(ProgramFolder(), "Data");
    // When no Data folder is found, one named Data under the program folder is used. StopRecording
    // creates it with ForceDirectories.
    return (found.empty() ? ProgramFolder() + "Data" : found) + "/" + name;
}

void TBTGraf::TimebaseChanged(TFPGraf* e)
{
    // The counter starts at divider - 1, so the first recorded sample already updates the view.
    // For example, a divider of 10 sets the counter to 9, and the next tick reaches 10.
    SampleTime = e->SampleTime;
    RepaintDivider = uint8_t(FollowDivider(double(SampleTime)));
    RepaintCounter = uint16_t(RepaintDivider - 1);
}

void TBTGraf::PrepareStart()
{
    TFPGraf* e = Element();
    if (!e)
        return;
    // The import file is resolved again on each start. Imported tells SimStart to keep the loaded
    // data instead of clearing it.
    e->Imported = false;
    e->ImportFile = FindDataFile(e->ImportFile);
    if (!e->ImportFile.empty() && FileExists(ToLocalPath(e->ImportFile))) {
        try {
            e->ReadGRF(e->ImportFile);
        } catch (const std::exception& ex) {
            MessageBox(ex.what(), GetLabel(), MB_OK, MB_ICONERROR);
        }
        e->Imported = true;
    }
    // The play button and the popup's second action are shown only with playback. The size check
    // guards that index.
    e->Control->SB_Play->setVisible(AllowPlayback);
    if (e->PopupMenu() && e->PopupMenu()->actions().size() > 1)
        e->PopupMenu()->actions()[1]->setVisible(AllowPlayback);
}

void TBTGraf::SimStart()
{
    // The flag is cleared first. Only a failed export in the StopRecording call just below can set
    // it again and keep the recorded data.
    exportFailed_ = false;
    StopRecording();
    TFPGraf* e = Element();
    // A recording whose export failed stays in the element for a manual save.
    if (e && !e->Imported && !exportFailed_) {
        e->SampleTime = double(SampleTime);
        e->Clear();
    }
    SampleCounter = 0;
    MinuteCounter = 0;
    RepaintCounter = 0;
    // Channel i samples input i + 2 only when that pin exists and is connected. Unconnected
    // channels get no points.
    for (int i = 0; i < 4; ++i)
        ChannelEnabled[i] = i + 2 < InputCount && In(i + 2).Connected;
    // Edges fire on high-to-low transitions. With the memories cleared, an input already high at
    // start must fall before it acts.
    PrevRec = PrevStp = PrevPly = false;
}

void TBTGraf::Calculate()
{
    // Output 1 is high during playback and output 0 while recording.
    if (AllowPlayback && OutputCount >= 2) {
        SetOutputHigh(1, Playback);
        SetOutputHigh(0, Running && !Playback);
    }
    const bool rec = InputHigh(0), stp = InputHigh(1);
    // STP acts only while running, and REC and PLY only while idle. Without the PLY pin, ply stays
    // false, so PrevPly never triggers.
    if (Running && !stp && PrevStp)
        StopRecording();
    if (!Running && !rec && PrevRec)
        StartRecording();
    bool ply = false;
    if (AllowPlayback && InputCount > 6) {
        ply = InputHigh(6);
        if (!Running && !ply && PrevPly)
            StartPlayback();
    }
    PrevRec = rec;
    PrevStp = stp;
    PrevPly = ply;
}

void TBTGraf::StartRecording()
{
    // Stopping first may export the previous recording. SimStart then calls StopRecording again,
    // which returns at once because Running is already false.
    if (Running)
        StopRecording();
    SimStart();
    TFPGraf* e = Element();
    if (!e)
        return;
    e->SetStatus("REC", 0x0000FF);
    e->ApplyTimebase();
    e->SampleTimer->setInterval(TimerInterval(double(SampleTime)));
    MinuteCounter = 0;
    e->OnSampleTick = [this] { TimerTick(); };
    e->SampleTimer->start();
    Running = true;
    Playback = false;
    PlaybackIndex = e->FirstVisibleIndex();
    e->SetRunning(true);
    // The current clock time is handed to the graph as the recording's start time.
    e->Graf->SetStartZeit(GetClock().Now());
}

void TBTGraf::StartPlayback()
{
    TFPGraf* e = Element();
    // Playback does not call SimStart, so the recorded points stay. A running recording is
    // stopped, and possibly exported, before playback begins.
    if (!AllowPlayback || Playback || !e)
        return;
    if (Running)
        StopRecording();
    Playback = true;
    e->Playback = true;
    e->SetStatus("PLAY", 0x008000);
    e->ApplyTimebase();
    e->SampleTimer->setInterval(TimerInterval(double(SampleTime)));
    MinuteCounter = 0;
    e->OnSampleTick = [this] { TimerTick(); };
    e->SampleTimer->start();
    Running = true;
    PlaybackIndex = e->FirstVisibleIndex();
    e->SetRunning(true);
}

void TBTGraf::StopRecording()
{
    if (!Running)
        return;
    TFPGraf* e = Element();
    // Captured before Playback is cleared, so only recordings, never playbacks, are exported.
    const bool wasRecording = !Playback;
    // Stopped before the file is written: a failed write must not leave the
    // recorder running without its timer.
    Running = false;
    Playback = false;
    if (!e)
        return;
    // The next playback starts again at the first visible point.
    PlaybackIndex = e->FirstVisibleIndex();
    e->SetStatus("STOP", 0);
    e->SetRunning(false);
    e->SampleTimer->stop();
    e->OnSampleTick = nullptr;
    // Cleared on every stop, so it holds only this stop's export error and stays empty when no
    // export was attempted.
    LastExportError.clear();
    if (!e->ExportPrefix.empty() && wasRecording) {
        const std::string file = ExportFileName(e->ExportPrefix, e->Overwrite, GetClock().Now());
        try {
            // A failed write is reported and marks exportFailed_. The component is already stopped
            // at this point.
            ForceDirectories(ExtractFilePath(file));
            e->WriteGRF(file);
        } catch (const std::exception& ex) {
            LastExportError = ex.what();
            exportFailed_ = true;
            MessageBox(LastExportError, GetLabel(), MB_OK, MB_ICONERROR);
        }
    }
}

void TBTGraf::TimerTick()
{
    if (!Running)
        return;
    TFPGraf* e = Element();
    if (!e)
        return;
    const double T = double(SampleTime);
    // Sample times above 60 s count one-minute ticks until (MinuteCounter + 1) * 60 reaches T. For
    // T = 150, the first tick counts (150 > 60), the second counts (150 > 120), and the third
    // samples (150 > 180 is false). A sample is therefore taken every third minute.
    if (T > 60 && T > (MinuteCounter + 1) * 60.0) {
        ++MinuteCounter;
        return;
    }
    MinuteCounter = 0;
    if (!Playback) {
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            if (!ChannelEnabled[i])
                continue;
            const Extended v = InputValue(i + 2);
            if (AllowPlayback && OutputCount >= 6)
                SetOutputValue(5 - i, v);
            // The x value is the elapsed sample time. For example, T = 0.1 at sample 25 gives 2.5.
            // Values are mirrored to outputs O1 to O4 when those exist.
            e->AddPoint(i, T * SampleCounter, double(v));
            any = true;
        }
        ++SampleCounter;
        ++RepaintCounter;
        // The view follows the data once every RepaintDivider samples, and only when a channel was
        // sampled.
        if (RepaintCounter >= RepaintDivider) {
            RepaintCounter = 0;
            if (any)
                e->Follow(RepaintDivider);
        }
        return;
    }
    // Each tick puts point PlaybackIndex of every channel on its output. Playback ends through
    // OnStop, which calls StopRecording, when no channel has that point or the index has passed
    // the last visible one.
    if (PlaybackIndex < 0)
        PlaybackIndex = 0;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const auto& list = e->Channels[size_t(i)];
        if (size_t(PlaybackIndex) >= list.size())
            continue;
        const TPlotPoint& p = list[size_t(PlaybackIndex)];
        if (OutputCount >= 6)
            SetOutputValue(5 - i, p.Y);
        if (i == 0) {
            TRaster* r = e->Graf->Raster;
            // Channel 0's x value positions a one-pixel cursor line over the raster's full height,
            // offset by the raster's position in the graph.
            e->Graf->Cursor->setGeometry(r->ValueToX(p.X) + r->x(), r->y(), 1, r->height());
        }
        any = true;
    }
    if (!any || e->LastVisibleIndex() < PlaybackIndex) {
        if (e->OnStop)
            e->OnStop(e);
    }
    ++PlaybackIndex;
    ++SampleCounter;
}

// ---- symbol ----

void TBTGraf::Paint(TCanvas& canvas)
{
    TBTFront::Paint(canvas);
    // The symbol is drawn around the centre of Body: a grey italic title, two thick axes with
    // arrowheads, and two coloured sample curves.
    const int32_t cx = (Body.left + Body.right) / 2, cy = (Body.top + Body.bottom) / 2;
    const TColor line = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = line;
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Color = 0x808080;
    canvas.Font.Height = 50;
    canvas.Font.Style = fsBold | fsItalic;
    canvas.TextOut(cx - 46, cy - 100, "Y( t )");
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Width = 3;
    canvas.MoveTo(cx - 26, cy + 34);
    canvas.LineTo(cx - 26, cy - 36);
    canvas.LineTo(cx - 20, cy - 30);
    canvas.MoveTo(cx - 26, cy - 36);
    canvas.LineTo(cx - 32, cy - 30);
    canvas.MoveTo(cx - 30, cy + 30);
    canvas.LineTo(cx + 39, cy + 30);
    canvas.LineTo(cx + 33, cy + 36);
    canvas.MoveTo(cx + 39, cy + 30);
    canvas.LineTo(cx + 33, cy + 24);
    canvas.Pen.Color = 0x0000FF;
    canvas.MoveTo(cx - 26, cy + 30);
    canvas.LineTo(cx - 6, cy - 10);
    canvas.LineTo(cx + 29, cy - 10);
    canvas.Pen.Color = 0xFF0000;
    canvas.MoveTo(cx - 26, cy + 18);
    canvas.LineTo(cx + 29, cy + 18);
    // Pen width and font style are restored so later painting on this canvas is unaffected.
    canvas.Pen.Width = 1;
    canvas.Font.Style = 0;
}

} // namespace vk
