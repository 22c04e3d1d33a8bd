/*
 * Implements two recorders. TBTMesswertRecorder writes one text line when its Add input falls
 * while /RST reads high. The line holds the channels, then time and date if chosen, separated by
 * semicolons, converted to Windows-1252 and appended with CRLF to a file in the data folder. A
 * falling /RST empties that file or starts the next numbered one. TBTSampler records its channel
 * inputs as raw floats into a temporary file at a fixed period and plays them back onto its
 * outputs. A RUN edge switches between idle, recording and playing, chosen by P/R at the rising
 * edge; SimStart resets the remembered RUN level.
 */
#include "components/Recorders.h"

#include "components/DataFiles.h"
#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <QDate>
#include <QLabel>
#include <QTime>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unistd.h>

namespace vk {

const TComponentRow kMesswertRecorderRow{
    .ClassName = "TBTMesswertRecorder", .Prefix = {"REC"},
    .DefaultName = {"Messwert-\rRekorder", "Data recorder", "Enregistreur\rde données"},
    .HelpContext = 18560, .Inputs = 3, .Outputs = 0, .MinInputs = 3,
    .MaxInputs = TBTMesswertRecorder::kMaxChannels + 2, .HasDialog = true};
const TComponentRow kSamplerRow{
    .ClassName = "TBTSampler", .Prefix = {"SMP"}, .DefaultName = {"Sampler", "Sampler", "Sampleur"},
    .HelpContext = 18575, .Inputs = TBTSampler::kDefaultChannels + 2, .Outputs = TBTSampler::kDefaultChannels + 2,
    .HasDialog = true};

namespace {

// Shared by both recorders; the glyph sits at a fixed offset from the body centre, in the block's
// colour unless selected.
void PaintGlyph(TCanvas& canvas, TPoint centre, bool selected, TColor colour, const char* glyph)
{
    canvas.Font.Color = selected ? kSelectedColor : colour;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 36;
    canvas.TextOut(centre.x - 38, centre.y - 32, glyph);
}

} // namespace

// ---------------------------------------------------------------- recorder

void TBTMesswertRecorder::AfterConstruction()
{
    TStamped::AfterConstruction();
    FilePrefix = ByLanguage("Datei", "File", "Fichier");
    // Every format slot starts as fixed-point with 4 digits and 2 decimals, including slots for
    // channels not yet shown.
    for (TFormat& f : Formats) {
        f.Flags = fmtFixed;
        f.Digits = 4;
        f.Decimals = 2;
    }
}

void TBTMesswertRecorder::NameInputs()
{
    const int32_t c = Channels();
    for (int32_t i = 0; i < c; ++i)
        In(i).SetName("E" + std::to_string(i + 1));
    // The two control inputs sit right after the c channel inputs: "|Add" at c and "/RST" at c +
    // 1.
    if (c >= 0 && InputCount >= 2) {
        In(c).SetName("|Add");
        In(c + 1).SetName("/RST");
    }
}

void TBTMesswertRecorder::SetChannels(int32_t c)
{
    // A stored or typed count outside 1..kMaxChannels is clamped, and two control inputs are
    // always added.
    SetInputCount(std::clamp(c, int32_t(1), kMaxChannels) + 2);
}

void TBTMesswertRecorder::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const int language = UiLanguage();
    // Only language indices 0 to 2 get a glyph: 0 gets "MWR", 1 and 2 get "REC".
    if (language > 2)
        return;
    PaintGlyph(canvas, BodyCentre(), Selected, Colour, language == 0 ? "MWR" : "REC");
}

std::string TBTMesswertRecorder::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    if (!FilePrefix.empty())
        hint += "\r\"" + FilePrefix + "\"";
    return hint;
}

void TBTMesswertRecorder::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteInteger(Channels());
    w.WriteString(FilePrefix);
    w.WriteBoolean(RecordDate);
    w.WriteBoolean(RecordTime);
    w.WriteBoolean(Overwrite);
    // Only the shown channels' formats are written. Loading reads them back only from version 40,
    // so older records keep the formats the member already holds.
    for (int32_t i = 0; i < Channels(); ++i)
        Formats[size_t(i)].SaveToStream(w);
}

void TBTMesswertRecorder::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    // The channel count is set before the formats are read, so Channels() covers exactly the
    // stored formats.
    SetChannels(r.ReadInteger());
    FilePrefix = r.ReadString();
    RecordDate = r.ReadBoolean();
    RecordTime = r.ReadBoolean();
    Overwrite = r.ReadBoolean();
    if (version >= 40)
        for (int32_t i = 0; i < Channels(); ++i)
            Formats[size_t(i)].LoadFromStream(r);
}

int TBTMesswertRecorder::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int channels = Channels();
    // The channel spin is offered only when option rows are allowed; otherwise the count stays as
    // it is.
    const bool pinsEditable = OptionRowsAllowed();
    if (pinsEditable)
        box.AddSpin(Translate("Kanäle"), channels, 1, kMaxChannels, 64);
    std::string prefix = FilePrefix;
    box.AddEdit(Translate("Dateipräfix"), prefix, 0, 120);
    bool overwrite = Overwrite, time = RecordTime, date = RecordDate;
    box.AddCheck(Translate("Datei überschreiben"), overwrite);
    box.AddCheck(Translate("Zeit aufzeichnen"), time);
    box.AddCheck(Translate("Datum aufzeichnen"), date);
    box.AddCaption(Translate("Format"));
    std::vector<TFormatProp*> rows;
    for (int32_t i = 0; i < Channels(); ++i)
        rows.push_back(box.AddFormat(Translate("Kanal") + " " + std::to_string(i + 1), Formats[size_t(i)]));
    // A format changed on one channel is the format of every channel.
    for (TFormatProp* row : rows)
        row->Editor->OnChangeClick = [this, row, &rows] {
            // The edited format is compared field by field with its earlier value, and an
            // unchanged format ends here. Otherwise it is copied to every row, and each row's
            // label shows the kind name, or "Format" when no hook supplies one.
            const TFormat before = *row->Var;
            row->Edit();
            if (row->Var->Flags == before.Flags && row->Var->Digits == before.Digits &&
                row->Var->Decimals == before.Decimals && row->Var->Prefix == before.Prefix &&
                row->Var->Suffix == before.Suffix && row->Var->PlusSign == before.PlusSign)
                return;
            const std::string kind = PropHooks().FormatKindName ? PropHooks().FormatKindName(*row->Var) : "Format";
            for (TFormatProp* other : rows) {
                *other->Var = *row->Var;
                if (auto* ed = dynamic_cast<TLabelPropEditor*>(other->Editor)) {
                    ed->ValueLabel->setText(QString::fromStdString(kind));
                    ed->ValueLabel->adjustSize();
                }
            }
        };
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    FilePrefix = prefix;
    Overwrite = overwrite;
    RecordTime = time;
    RecordDate = date;
    optionRows.Apply(*this);
    // When the count changes, every channel takes the first channel's format, so added channels do
    // not keep stale slot values.
    if (pinsEditable && channels != Channels()) {
        const TFormat first = Formats[0];
        SetChannels(channels);
        for (int32_t i = 1; i < Channels(); ++i)
            Formats[size_t(i)] = first;
    }
    return result;
}

void TBTMesswertRecorder::StartFile()
{
    // The prefix comes from a project: it names a file in "Data" and nothing
    // else (separators and drive colons become "_").
    const std::string prefix = SanitizeFileName(FilePrefix);
    const std::string folder = ProgramDataFolder(true);
    // With Overwrite the file is <prefix>.TXT. Otherwise the first free number is taken, searched
    // without regard to case. Example: with RUN1.TXT present, prefix "Run" gives Run2.TXT.
    if (Overwrite) {
        CurrentFile = FileInFolder(folder, prefix + ".TXT");
    } else {
        for (int k = 1;; ++k) {
            const std::string name = prefix + std::to_string(k) + ".TXT";
            if (FindFileNoCase(folder, name).empty()) {
                CurrentFile = folder + "/" + name;
                break;
            }
        }
    }
    // Writing empty content creates or empties the file; if that fails, CurrentFile is cleared.
    if (!ReplaceFile(CurrentFile, {}))
        CurrentFile.clear();
}

void TBTMesswertRecorder::SimStart()
{
    StartFile();
}

void TBTMesswertRecorder::Calculate()
{
    const int32_t c = Channels();
    const bool add = InputHigh(c);
    const bool reset = InputHigh(c + 1);
    // A line is written on the falling edge of Add, compared with the level kept from the previous
    // call, and only while /RST reads high.
    if (reset && LastAdd && !add) {
        line_.clear();
        for (int32_t i = 0; i < c; ++i) {
            if (i > 0)
                line_ += ';';
            const TFormat& f = Formats[size_t(i)];
            // A channel whose format kind is unformatted records the input's text, not a formatted
            // number.
            line_ += (f.Flags & fmtKindMask) == fmtUnformatted ? InputText(i) : f.FormatValue(double(InputValue(i)));
        }
        if (RecordTime || RecordDate) {
            // The clock is read once, so the time and date on a line belong to the same instant.
            const DateTimeParts t = DecodeDateTime(GetClock().Now());
            if (RecordTime)
                line_ += ';' + QTime(t.hour, t.minute, t.second, t.ms)
                                   .toString(QString::fromStdString(Locale().LongTimeFormat))
                                   .toStdString();
            if (RecordDate)
                line_ += ';' + QDate(t.year, t.month, t.day)
                                   .toString(QString::fromStdString(Locale().ShortDateFormat))
                                   .toStdString();
        }
        // Opened and closed for every line: each line is on disk once written.
        AppendToFile(CurrentFile, Utf8ToCp1252(line_) + "\r\n");
    }
    // A falling /RST empties the current file under Overwrite; otherwise it opens the next
    // numbered file.
    if (!reset && LastReset) {
        if (Overwrite) {
            if (!CurrentFile.empty())
                ReplaceFile(CurrentFile, {});
        } else {
            StartFile();
        }
    }
    // The levels are kept for edge detection on the next call.
    LastAdd = add;
    LastReset = reset;
}

// ---------------------------------------------------------------- sampler

TBTSampler::~TBTSampler()
{
    // The temporary sample file made by TempFile is removed with the block.
    CloseData();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void TBTSampler::AfterConstruction()
{
    TStamped::AfterConstruction();
    // The default path is stored with a backslash; ResolveForRead and ResolveForWrite handle it
    // when the file is used.
    SampleFile = ProgramFolder() + "DATA\\SAMPLE.SMP";
}

void TBTSampler::NameInputs()
{
    // With fewer than two inputs there are no RUN and P/R pins to name.
    if (InputCount < 2)
        return;
    In(0).SetName("RUN");
    In(1).SetName("P/R");
    for (int32_t i = 1; i <= Channels(); ++i)
        In(i + 1).SetName("E" + std::to_string(i));
}

void TBTSampler::NameOutputs()
{
    const int32_t n = OutputCount - 2;
    if (n < 0)
        return;
    // The channel outputs run in reverse. Example n = 3: A1 at 2, A2 at 1, A3 at 0, then PLY at 3
    // and REC at 4.
    for (int32_t k = 1; k <= n; ++k)
        Out(n - k).SetName("A" + std::to_string(k));
    Out(n).SetName("PLY");
    Out(n + 1).SetName("REC");
}

void TBTSampler::SetChannels(int32_t n)
{
    // Inputs and outputs always grow together: n channels plus two control pins each.
    n = std::clamp(n, int32_t(1), kMaxChannels);
    SetInputCount(n + 2);
    SetOutputCount(n + 2);
}

void TBTSampler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintGlyph(canvas, BodyCentre(), Selected, Colour, "SMP");
}

std::string TBTSampler::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    const std::string name = ExtractFileName(SampleFile);
    if (RecordToFile && !name.empty())
        hint += "\r" + name;
    return hint + "\rT = " + std::to_string(PeriodMs) + " ms";
}

void TBTSampler::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteInteger(Channels());
    w.WriteInteger(PeriodMs);
    w.WriteBoolean(RecordToFile);
    w.WriteBoolean(Loop);
    w.WriteString(SampleFile);
}

void TBTSampler::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    SetChannels(r.ReadInteger());
    // The period is clamped to the dialog's own 1..1000 ms range.
    PeriodMs = std::clamp(r.ReadInteger(), int32_t(1), int32_t(1000));
    RecordToFile = r.ReadBoolean();
    Loop = r.ReadBoolean();
    SampleFile = r.ReadString();
}

int TBTSampler::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int channels = Channels();
    const bool pinsEditable = OptionRowsAllowed();
    if (pinsEditable)
        box.AddSpin(Translate("Kanäle"), channels, 1, kMaxChannels, 64);
    int period = PeriodMs;
    box.AddSpin(Translate("Abtastrate") + " [ms]", period, 1, 1000, 64);
    bool loop = Loop, toFile = RecordToFile;
    box.AddCheck(Translate("Wiedergabeschleife"), loop);
    box.AddCheck(Translate("Aufzeichnung in Datei"), toFile);
    std::string file = SampleFile;
    box.AddSaveFile(Translate("Datei") + " [*.smp]", file, 0, 200, "Sample (*.smp)|*.smp", "SMP");
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    PeriodMs = period;
    Loop = loop;
    RecordToFile = toFile;
    SampleFile = file;
    optionRows.Apply(*this);
    if (pinsEditable)
        SetChannels(channels);
    return result;
}

const std::string& TBTSampler::TempFile()
{
    if (temp_.empty()) {
        // mkstemp fills in the X's and creates the file; only the name is kept. On failure temp_
        // stays empty and the next call tries again.
        std::string pattern = ProgramTempFolder() + "SMPXXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            temp_ = pattern;
        }
    }
    return temp_;
}

void TBTSampler::CloseData()
{
    if (data_)
        std::fclose(data_);
    data_ = nullptr;
}

void TBTSampler::FollowInputs()
{
    const int32_t n = Channels();
    // Channel k's input (pin k + 1) drives output n - k, the same mapping playback uses.
    for (int32_t k = 1; k <= n; ++k)
        SetOutputValue(n - k, InputValue(k + 1));
}

void TBTSampler::SetModeOutputs(bool playing, bool recording)
{
    const int32_t n = Channels();
    SetOutputHigh(n, playing);
    SetOutputHigh(n + 1, recording);
}

void TBTSampler::SimStart()
{
    LastRun = false;
}

void TBTSampler::SimStop()
{
    TGrundBT::SimStop();
    Active = Recording = false;
    SetModeOutputs(false, false);
    // A recording under way is dropped: the sample file keeps what it had.
    CloseData();
}

void TBTSampler::Calculate()
{
    const bool run = InputHigh(0);
    const bool record = InputHigh(1);
    const int32_t n = Channels();
    // Only an edge on RUN changes mode, and every edge clears the stamp so the next sample is
    // taken at once.
    if (run != LastRun) {
        LastRun = run;
        Active = run;
        stamped_ = false;
        if (!run) {
            CloseData();
            // A finished take is copied to the sample file only when file recording is on.
            // Otherwise it stays in the temporary file, and the next play without file recording
            // replays it.
            if (Recording && RecordToFile) {
                std::string bytes;
                if (ReadWholeFile(TempFile(), bytes))
                    ReplaceFile(ResolveForWrite(SampleFile), bytes);
            }
            Recording = false;
        } else if (record) {
            CloseData();
            const std::string& temp = TempFile();
            // "wb" empties the temporary file, dropping the previous take.
            data_ = temp.empty() ? nullptr : std::fopen(temp.c_str(), "wb");
            Recording = true;
        } else {
            CloseData();
            const std::string& temp = TempFile();
            if (RecordToFile) {
                // When the sample file is found, its resolved path replaces the stored one.
                const std::string source = ResolveForRead(SampleFile);
                if (!source.empty())
                    SampleFile = source;
                std::string bytes;
                ReadWholeFile(source, bytes);   // a missing file plays nothing
                ReplaceFile(temp, bytes);
            }
            data_ = temp.empty() ? nullptr : std::fopen(temp.c_str(), "rb");
        }
        // PLY is high while playing and REC while recording; both go low when RUN falls.
        SetModeOutputs(Active && !record, Active && record);
    }
    // The outputs follow the inputs whenever nothing is being played back.
    if (!Active || Recording)
        FollowInputs();
    if (!Active)
        return;
    const IClock& clock = GetClock();
    const int64_t now = clock.PerformanceCounter();
    // Elapsed ticks times 1000 are compared with the period times ticks per second. Example
    // frequency 1000000 and period 10 ms: the next sample waits until 10000 ticks have passed.
    if (stamped_ && (now - stamp_) * 1000 < int64_t(PeriodMs) * clock.PerformanceFrequency())
        return;
    stamped_ = true;
    stamp_ = now;
    if (Recording) {
        // Without an open file the recording goes on but stores nothing, and the stamp still
        // advances.
        if (!data_)
            return;
        for (int32_t k = 1; k <= n; ++k) {
            const float v = float(InputValue(k + 1));
            unsigned char raw[4];
            static_assert(std::endian::native == std::endian::little, "samples are stored little-endian");
            std::memcpy(raw, &v, 4);
            std::fwrite(raw, 1, 4, data_);
        }
        // Each sample is flushed at once, so the temporary file holds every stored frame when RUN
        // falls.
        std::fflush(data_);
        return;
    }
    for (int32_t k = 1; k <= n; ++k) {
        unsigned char raw[4];
        // A short read ends the pass. With Loop the file is rewound and the outputs keep their
        // last values; otherwise playback stops and both mode outputs drop. Channels already read
        // in this frame keep their new values.
        if (!data_ || std::fread(raw, 1, 4, data_) < 4) {
            if (Loop) {
                if (data_) {
                    std::clearerr(data_);
                    std::fseek(data_, 0, SEEK_SET);
                }
            } else {
                Active = false;
                SetModeOutputs(false, false);
            }
            return;
        }
        float v;
        std::memcpy(&v, raw, 4);
        // The floats are stored in channel order, and channel k goes to output n - k, as in
        // FollowInputs.
        SetOutputValue(n - k, v);
    }
}

void RegisterRecorderClasses()
{
    RegisterClass<TBTMesswertRecorder>();
    RegisterClass<TBTSampler>();
}

} // namespace vk
