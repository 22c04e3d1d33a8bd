/*
 * Implements the sound player, system time, system date, frequency counter and ground components,
 * with their component rows and their registration. The sound component stores its file name as a
 * length-prefixed Windows-1252 record, copies the name at SimStart and calls the shared
 * SoundPlayer hook when its input falls. Time and date read the clock once per step through
 * nowParts and format their text outputs with the locale's formats. The frequency counter times
 * rising edges with the performance counter and updates its output once a second.
 */
#include "components/SystemBlocks.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace vk {

// The player is a function-local static returned by reference, so every caller sees the same
// object and can replace it by assigning to it.
TSoundPlayer& SoundPlayer()
{
    // No audio output is wired in: the name is logged so that a circuit
    // that should make a sound can still be checked.
    static TSoundPlayer player = [](const std::string& file) {
        qInfo("sound: %s", file.c_str());
    };
    return player;
}

namespace {

// Cuts a name to the room of the stored record, counted in stored bytes.
std::string fitName(const std::string& utf8)
{
    // The length is counted after conversion because a character such as "é" takes two UTF-8 bytes
    // but only one stored byte; a name of 300 stored bytes is cut to 255 and then converted back.
    std::string bytes = Utf8ToCp1252(utf8);
    if (bytes.size() <= TBTSound::kMaxName)
        return utf8;
    bytes.resize(TBTSound::kMaxName);
    return Cp1252ToUtf8(bytes);
}

std::string baseName(const std::string& path)
{
    // Both separators are searched, so "C:\a\b.wav" and "/a/b.wav" both give "b.wav"; a path with
    // no separator is returned whole.
    const size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

void textGlyph(TCanvas& canvas, int height, uint8_t style, int32_t x, int32_t y, const char* text)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = style;
    canvas.Font.Height = height;
    canvas.TextOut(x, y, text);
}

DateTimeParts nowParts()
{
    return DecodeDateTime(GetClock().Now());
}

std::string timeText(const DateTimeParts& t)
{
    return QTime(t.hour, t.minute, t.second, t.ms)
        .toString(QString::fromStdString(Locale().LongTimeFormat))
        .toStdString();
}

std::string dateText(const DateTimeParts& t)
{
    return QDate(t.year, t.month, t.day)
        .toString(QString::fromStdString(Locale().ShortDateFormat))
        .toStdString();
}

} // namespace

// ---- sound

const TComponentRow kSoundRow{
    .ClassName = "TBTSound", .Prefix = {"SND"}, .DefaultName = {"Soundmodul", "Sound module", "Module sonore"},
    .HelpContext = 18550, .Inputs = 1, .Outputs = 0, .InputNames = "|E", .HasDialog = true};
const TComponentRow kSysTimeRow{
    .ClassName = "TBTSysTime", .Prefix = {"TM"}, .DefaultName = {"Systemzeit", "System time", "Heure système"},
    .HelpContext = 18220, .Inputs = 0, .Outputs = 5, .OutputNames = "ms S M H $"};
const TComponentRow kSysDateRow{
    .ClassName = "TBTSysDate", .Prefix = {"DT"}, .DefaultName = {"Systemdatum", "System date", "Date système"},
    .HelpContext = 18225, .Inputs = 0, .Outputs = 5, .OutputNames = "DOW D M Y $"};
const TComponentRow kFreqCountRow{
    .ClassName = "TBTFreqCount", .Prefix = {"FC"},
    .DefaultName = {"Frequenzzähler", "Frequency\rcounter", "Compteur\rfréquence"},
    .HelpContext = 18510, .Inputs = 1, .Outputs = 1, .InputNames = "CLK", .OutputNames = "f"};
const TComponentRow kGroundRow{
    .ClassName = "TBTMasse", .Prefix = {""}, .DefaultName = {"Masse", "Ground", "Masse"},
    .HelpContext = 18525, .Inputs = 0, .Outputs = 1, .OutputNames = ""};

void TBTSound::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    // A short string in a fixed 256-byte field: length, then the characters.
    std::array<char, TBTSound::kMaxName + 1> rec{};
    std::string bytes = Utf8ToCp1252(FileName);
    if (bytes.size() > kMaxName)
        bytes.resize(kMaxName);
    // The length always fits in one byte because the text was cut to kMaxName (255) just above.
    rec[0] = char(uint8_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), rec.begin() + 1);
    w.Write(rec.data(), rec.size());
}

void TBTSound::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    std::array<char, TBTSound::kMaxName + 1> rec{};
    // All 256 bytes are read whatever the length, so the stream stays aligned for the fields that
    // follow.
    r.Read(rec.data(), rec.size());
    const size_t n = uint8_t(rec[0]);
    const std::string name = Cp1252ToUtf8(std::string_view(rec.data() + 1, n));
    // An empty name stays empty and is not looked up; a found path is cut again by fitName so that
    // it still fits the record.
    FileName = name.empty() ? name : fitName(FindDataFile(name));
}

std::string TBTSound::GetHintText() const
{
    std::string text = TTimedBT::GetHintText();
    if (!FileName.empty())
        text += "\r" + baseName(FileName);
    return text;
}

int TBTSound::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    // The dialog edits a copy, which is written back through fitName whatever the dialog returns.
    std::string name = FileName;
    dlg.PropScrollbox->AddFile(Translate("Datei") + " [*.wav]", name, int(kMaxName), 300,
                               "Wave (*.wav)|*.wav", "wav");
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    FileName = fitName(name);
    optionRows.Apply(*this);
    return result;
}

void TBTSound::SimStart()
{
    LastLevel = false;
    // A run plays this copy, so editing FileName while a run is going does not change what that
    // run plays.
    PlayName = FileName;
}

void TBTSound::Calculate()
{
    const bool level = InputHigh(0);
    // Fires on a falling edge only; an empty player is skipped because calling an empty
    // std::function throws. LastLevel starts low at SimStart, so a run that begins low does not
    // fire.
    if (!level && LastLevel && SoundPlayer())
        SoundPlayer()(PlayName);
    LastLevel = level;
}

void TBTSound::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(cx - 10, cy - 24, cx, cy - 4);
    const TPoint cone[] = {{cx, cy - 24}, {cx + 10, cy - 34}, {cx + 10, cy + 6}, {cx, cy - 4}};
    canvas.Polyline(cone);
}

// ---- system time

std::string TBTSysTime::GetHintText() const
{
    return TTimedBT::GetHintText() + "\r" + timeText(nowParts());
}

void TBTSysTime::Calculate()
{
    // One clock read serves every output, so the milliseconds, seconds, minutes and hours all come
    // from the same instant.
    const DateTimeParts t = nowParts();
    SetOutputValue(0, t.ms);
    SetOutputValue(1, t.second);
    SetOutputValue(2, t.minute);
    SetOutputValue(3, t.hour);
    // Components from older files have no text output.
    if (OutputCount >= 5) {
        LastText = timeText(t);
        SetOutputText(4, LastText);
    }
}

void TBTSysTime::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    textGlyph(canvas, 80, 0, cx - 22, cy - 38, "T");
}

// ---- system date

std::string TBTSysDate::GetHintText() const
{
    return TTimedBT::GetHintText() + "\r" + dateText(nowParts());
}

void TBTSysDate::Calculate()
{
    const DateTimeParts t = nowParts();
    // Qt counts Monday 1 .. Sunday 7; the output counts Sunday 1 .. Saturday 7.
    const int dow = QDate(t.year, t.month, t.day).dayOfWeek() % 7 + 1;
    SetOutputValue(0, dow);
    SetOutputValue(1, t.day);
    SetOutputValue(2, t.month);
    SetOutputValue(3, t.year);
    if (OutputCount >= 5) {
        LastText = dateText(t);
        SetOutputText(4, LastText);
    }
}

void TBTSysDate::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    textGlyph(canvas, 80, 0, cx - 22, cy - 38, "D");
}

// ---- frequency counter

void TBTFreqCount::SimStart()
{
    EdgeCount = 0;
    SetOutputValue(0, 0);
    Estimate = 0;
    WindowStart = GetClock().PerformanceCounter();
}

void TBTFreqCount::Calculate()
{
    const IClock& clock = GetClock();
    const int64_t now = clock.PerformanceCounter();
    // Ticks per second, which turns tick differences into seconds.
    const Extended f = Extended(clock.PerformanceFrequency());
    const bool level = InputHigh(0);
    if (level && !LastLevel) {
        // Two edges on the same tick give a zero period, so the estimate is left alone to avoid
        // dividing by zero; the edge is still counted.
        if (LastEdge != now) {
            const Extended p = Extended(now - LastEdge) / f;
            // This is about 0.9999 × the frequency of the last period plus 0.0001 × the old
            // estimate: a period of 0.02 s with an old estimate of 50 gives (499950 + 50) / 10000
            // = 50.
            Estimate = (9999 / p + Estimate) / 10000;
        }
        ++EdgeCount;
        LastEdge = now;
    }
    LastLevel = level;
    // Elapsed seconds are rounded to 10 µs steps; the window closes once at least 1.00000 s has
    // passed since WindowStart.
    if (RoundHalfEven(Extended(now - WindowStart) / f * 100000) >= 100000) {
        // Above 100 Hz the window's edge count is given instead, since a window of about one
        // second holds that many edges; at or below 100 Hz the smoothed estimate is given.
        SetOutputValue(0, Estimate > 100 ? Extended(EdgeCount) : Estimate);
        EdgeCount = 0;
        WindowStart = now;
    }
}

void TBTFreqCount::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    textGlyph(canvas, 60, fsItalic, cx - 10, cy - 42, "f");
}

// ---- ground

void TBTMasse::SimStart() { SetOutputHigh(0, false); }

void TBTMasse::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    // Draws a stem and a wide bar below it, filled in the pen colour, then leaves the brush clear
    // again for the drawing that follows.
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = canvas.Pen.Color;
    canvas.FillRect({cx - 3, cy - 24, cx + 3, cy + 6});
    canvas.FillRect({cx - 25, cy + 6, cx + 25, cy + 22});
    canvas.Brush.Style = bsClear;
}

void RegisterSystemBlockClasses()
{
    RegisterClass<TBTSound>();
    RegisterClass<TBTSysTime>();
    RegisterClass<TBTSysDate>();
    RegisterClass<TBTFreqCount>();
    RegisterClass<TBTMasse>();
}

} // namespace vk
