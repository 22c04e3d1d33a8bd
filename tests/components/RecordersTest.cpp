/*
 * Tests the measurement recorder and the sampler against real files in a private temporary program
 * folder, under both the C and a German locale. The recorder tests drive channels and the "|Add"
 * and "/RST" pins and check the bytes of the text file it writes in the Data folder. They also
 * check how it numbers files, how it confines the prefix and how its record reads back. The
 * sampler tests check raw float samples going to a temporary file, the copy to the sample file and
 * playback with and without looping. Two plain tests run the property dialogs through hooks in
 * place of a modal run.
 */
#include "components/Recorders.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/Paths.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "components/LogicBench.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

using namespace vk;
using namespace vk::test;

namespace {

// A program folder in a private temporary folder, a fake clock at a fixed
// moment, pinned time and date formats; every test runs under the C and a
// German locale.
class RecorderFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The pointer that setlocale returns with a null argument can be overwritten by the next
        // call, so the name is copied into a string before the locale changes.
        oldLocale_ = std::setlocale(LC_ALL, nullptr);
        // The set-up installs the German locale; without it the test must fail.
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << "locale " << GetParam() << " missing";
        // The recorder and sampler write below the program folder, so its Data subfolder has to
        // exist before any SimStart.
        SetProgramFolder(dir.path());
        std::filesystem::create_directories(dir.path() + "Data");
        // Names with a folder are looked up from the current folder first:
        // the test's own, not the one parallel tests share.
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // The whole format record is copied here so that TearDown can put it back after the time
        // and date formats are pinned.
        oldFormats_ = Locale();
        Locale().LongTimeFormat = "HH:mm:ss";
        Locale().ShortDateFormat = "dd.MM.yyyy";
        // A comma separator is what gives fields such as " 0001,50" in the expected file contents.
        SetDecimalSeparator(",");
        // This fixed moment is what the first recorded line shows in its time field, 14:05:07.
        clock.SetNow(EncodeDateTime(2024, 3, 9, 14, 5, 7));
    }
    void TearDown() override
    {
        // The settings are restored in roughly the reverse order of SetUp, so the next test starts
        // from the process defaults.
        SetDecimalSeparator("");
        Locale() = oldFormats_;
        SetProgramFolder("");
        std::filesystem::current_path(oldCwd_);
        std::setlocale(LC_ALL, oldLocale_.c_str());
    }
    // dir.path() ends in a separator, because "Data/" is appended to it directly here and again in
    // the prefix test.
    std::string data(const std::string& name) const { return dir.path() + "Data/" + name; }

    TempDir dir;
    std::filesystem::path oldCwd_;
    // The clock is declared before the scoped guard because members are built in declaration
    // order, so the guard gets an already constructed clock.
    FakeClock clock;
    ScopedClock scoped{clock};
    LogicBench bench;

private:
    std::string oldLocale_;
    LocaleFormats oldFormats_;
};

// A falling edge of "|Add": one line.
void Add(LogicBench& b, TIOBauteil& c)
{
    // The rising level has to be calculated first; only the following fall to 0 counts as the edge
    // that writes a line.
    b.set(c, "|Add", 1);
    c.Calculate();
    b.set(c, "|Add", 0);
    c.Calculate();
}

// Packs each float's four bytes in host order with no separators, the layout the sampler's files
// are compared against; {1.5f, -2} gives 8 bytes.
std::string Floats(std::initializer_list<float> values)
{
    std::string out;
    for (float v : values) {
        char raw[4];
        std::memcpy(raw, &v, 4);
        out.append(raw, 4);
    }
    return out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, RecorderFixture, ::testing::Values("C", "de_DE.UTF-8"));

TEST_P(RecorderFixture, RecorderWritesFormattedLinesByteExact)
{
    auto r = MakeObject<TBTMesswertRecorder>();
    r->FilePrefix = "Messung";
    r->SetChannels(3);
    r->RecordDate = true;
    r->Formats[1].Flags = fmtUnformatted;
    r->Formats[2].Flags = fmtFloat;
    r->Formats[2].Digits = 3;
    r->Formats[2].Suffix = " V";
    // Channels 1 and 3 are driven directly, and channel 2 takes its value from a text output wired
    // to it.
    Drive e1(*r, 0), e3(*r, 2);
    auto text = MakeObject<TIOBauteil>();
    text->SetOutputCount(1);
    text->Out(0).SetName("$");
    r->In(1).Driver = &text->Out(0);
    r->SimStart();
    const std::string file = data("Messung.TXT");
    // The file name is fixed at SimStart: the Data folder, the prefix and ".TXT".
    ASSERT_EQ(r->CurrentFile, file);

    e1 = 1.5;
    e3 = -0.25;
    text->Out(0).SetText("Grüße €");
    Add(bench, *r);
    // The clock moves past midnight between the two lines, so the second line carries the next
    // day's date along with its new time.
    clock.SetNow(EncodeDateTime(2024, 3, 10, 0, 0, 1));
    e1 = -12.25;
    // An empty text leaves an empty field, which shows as two separators in a row in the second
    // line.
    text->Out(0).SetText("");
    Add(bench, *r);
    EXPECT_EQ(TempDir::read(file),
              " 0001,50;Gr\xFC\xDF" "e \x80;-0,25 V;14:05:07;09.03.2024\r\n"
              "-0012,25;;-0,25 V;00:00:01;10.03.2024\r\n");
}

TEST_P(RecorderFixture, RecorderResetHoldsLinesAndEmptiesTheFile)
{
    auto r = MakeObject<TBTMesswertRecorder>();
    r->FilePrefix = "File";
    r->RecordTime = false;
    Drive e1(*r, 0);
    e1 = 2;
    // Content already in the file is dropped by SimStart, because with the default settings the
    // recorder starts the file empty.
    dir.write("Data/File.TXT", "old\r\n");
    r->SimStart();
    EXPECT_EQ(TempDir::read(data("File.TXT")), "");
    // A high /RST means not in reset, so the pulse that follows writes one line; with RecordTime
    // off the line has only the channel value.
    bench.set(*r, "/RST", 1);
    Add(bench, *r);
    EXPECT_EQ(TempDir::read(data("File.TXT")), " 0002,00\r\n");
    bench.set(*r, "/RST", 0);
    r->Calculate();                       // the fall empties the same file
    EXPECT_EQ(TempDir::read(data("File.TXT")), "");
    Add(bench, *r);                       // held: nothing
    EXPECT_EQ(TempDir::read(data("File.TXT")), "");
    // Raising /RST releases the hold, and the Calculate registers the level before the next pulse
    // so that pulse writes again.
    bench.set(*r, "/RST", 1);
    r->Calculate();
    Add(bench, *r);
    EXPECT_EQ(TempDir::read(data("File.TXT")), " 0002,00\r\n");
}

TEST_P(RecorderFixture, RecorderNumbersItsFilesWithoutOverwrite)
{
    auto r = MakeObject<TBTMesswertRecorder>();
    r->FilePrefix = "File";
    r->Overwrite = false;
    // A name that differs from a candidate only in case still blocks that number, so the runs give
    // 1, 3 and 4 and skip 2.
    dir.write("Data/file2.txt", "kept");   // taken, whatever its case
    std::vector<std::string> made;
    for (int run = 0; run < 3; ++run) {
        r->SimStart();
        made.push_back(ExtractFileName(r->CurrentFile));
        r->SimStop();
    }
    EXPECT_EQ(made, (std::vector<std::string>{"File1.TXT", "File3.TXT", "File4.TXT"}));
    // A full /RST pulse, high and then falling, opens the next free number, File5, without another
    // SimStart.
    bench.set(*r, "/RST", 1);
    r->Calculate();
    bench.set(*r, "/RST", 0);
    r->Calculate();
    EXPECT_EQ(ExtractFileName(r->CurrentFile), "File5.TXT");
    EXPECT_TRUE(FileExists(data("File5.TXT")));
    EXPECT_EQ(TempDir::read(data("file2.txt")), "kept");
}

TEST_P(RecorderFixture, RecorderPrefixCannotLeaveTheDataFolder)
{
    // Parent steps in both slash styles, an absolute path and a drive letter each end up as a file
    // directly inside Data.
    for (const char* prefix : {"..\\..\\evil", "../evil", "/tmp/evil", "C:\\evil"}) {
        SCOPED_TRACE(prefix);
        auto r = MakeObject<TBTMesswertRecorder>();
        r->FilePrefix = prefix;
        r->SimStart();
        ASSERT_FALSE(r->CurrentFile.empty());
        EXPECT_EQ(ExtractFilePath(r->CurrentFile), dir.path() + "Data/");
        EXPECT_TRUE(FileExists(r->CurrentFile));
    }
}

TEST_P(RecorderFixture, RecorderRecordRoundTrips)
{
    auto r = MakeObject<TBTMesswertRecorder>();
    r->SetChannels(2);
    r->FilePrefix = "Kessel ä";
    r->RecordDate = true;
    r->Formats[1].Flags = fmtHex;
    const Bytes b = saved(*r);
    {
        TStream s(b, false);
        TReader rd(s);
        auto back = MakeObject<TBTMesswertRecorder>();
        back->LoadFromStream(rd, kCurrentVersion);
        EXPECT_EQ(back->Channels(), 2);
        // With two channels, inputs 0 and 1 are the channels and the control pins follow at 2 and
        // 3.
        EXPECT_EQ(back->In(2).Name, "|Add");
        EXPECT_EQ(back->In(3).Name, "/RST");
        EXPECT_EQ(back->FilePrefix, "Kessel ä");
        EXPECT_TRUE(back->RecordDate);
        EXPECT_EQ(back->Formats[1].Flags, fmtHex);
        // Channel 1 was never changed, so it keeps the fixed format after the load.
        EXPECT_EQ(back->Formats[0].Flags, fmtFixed);
        // The hint's last line, after its final '\r', is the prefix in quotes.
        EXPECT_EQ(back->GetHintText().substr(back->GetHintText().rfind('\r')), "\r\"Kessel ä\"");
    }
}

TEST_P(RecorderFixture, SamplerRecordsRawFloatsByteExact)
{
    auto s = MakeObject<TBTSampler>();
    s->SetChannels(2);
    s->PeriodMs = 10;
    s->RecordToFile = true;
    // The folder part of the sample file matches Data regardless of case; the copy later lands in
    // data("take.smp").
    s->SampleFile = "DATA\\take.smp";      // "Data" in another case
    EXPECT_EQ(s->In(2).Name, "E1");
    EXPECT_EQ(s->Out(1).Name, "A1");
    EXPECT_EQ(s->Out(2).Name, "PLY");
    EXPECT_EQ(s->Out(3).Name, "REC");
    Drive e1(*s, 2), e2(*s, 3);
    s->SimStart();
    bench.set(*s, "P/R", 1);
    bench.set(*s, "RUN", 1);
    // Each sample interleaves the channels, so three samples of two channels give the six floats
    // expected below.
    const float values[][2] = {{1.5f, -2}, {3.25f, 1e-3f}, {0, 100}};
    for (auto& v : values) {
        e1 = v[0];
        e2 = v[1];
        s->Calculate();                   // a sample
        EXPECT_TRUE(LogicBench::high(*s, "REC"));
        EXPECT_EQ(double(LogicBench::out(*s, "A1")), double(v[0]));
        // Four milliseconds is inside the 10 ms period, so the Calculate with 99 on E1 records
        // nothing; the next 6 ms completes the period.
        clock.AdvanceMs(4);
        e1 = 99;
        s->Calculate();                   // inside the period: none
        clock.AdvanceMs(6);
    }
    const std::string expected = Floats({1.5f, -2, 3.25f, 1e-3f, 0, 100});
    // While RUN is high the samples go to the temporary file, and the sample file is written only
    // when RUN falls.
    EXPECT_EQ(TempDir::read(s->TempFile()), expected);
    bench.set(*s, "RUN", 0);
    s->Calculate();
    EXPECT_EQ(TempDir::read(data("take.smp")), expected);
    EXPECT_FALSE(LogicBench::high(*s, "REC"));
}

TEST_P(RecorderFixture, SamplerPlaysBackWithAndWithoutLoop)
{
    // Three samples of two channels: (1, 10), (2, 20), (3, 30).
    dir.write("Data/take.smp", Floats({1, 10, 2, 20, 3, 30}));
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        auto s = MakeObject<TBTSampler>();
        s->SetChannels(2);
        s->PeriodMs = 1;
        s->Loop = loop;
        s->RecordToFile = true;
        s->SampleFile = "take.smp";
        Drive e1(*s, 2), e2(*s, 3);
        e1 = 7;
        e2 = 8;
        s->SimStart();
        // A low P/R selects playback instead of recording.
        bench.set(*s, "P/R", 0);
        bench.set(*s, "RUN", 1);
        std::vector<double> a1;
        for (int step = 0; step < 6; ++step) {
            s->Calculate();
            s->Calculate();               // at most one sample per period
            a1.push_back(double(LogicBench::out(*s, "A1")));
            // A2 shows either the pass-through input 8 when A1 shows 7, or the file value, which
            // is ten times A1.
            EXPECT_EQ(double(LogicBench::out(*s, "A2")), a1.back() == 7 ? 8 : a1.back() * 10);
            clock.AdvanceMs(1);
        }
        if (loop) {
            // With looping, the last sample shows for one more period before playback starts again
            // from the first.
            EXPECT_EQ(a1, (std::vector<double>{1, 2, 3, 3, 1, 2}));
            EXPECT_TRUE(LogicBench::high(*s, "PLY"));
        } else {
            // Without looping, the outputs fall back to the inputs 7 and 8 once the three samples
            // are used up, and PLY goes low.
            EXPECT_EQ(a1, (std::vector<double>{1, 2, 3, 7, 7, 7}));
            EXPECT_FALSE(LogicBench::high(*s, "PLY"));
        }
        // The bare name has been turned into a full path in the Data folder.
        EXPECT_EQ(s->SampleFile, data("take.smp"));
    }
}

TEST_P(RecorderFixture, SamplerWithAMissingSampleFilePlaysNothing)
{
    auto s = MakeObject<TBTSampler>();
    s->SetChannels(1);
    s->Loop = false;
    s->RecordToFile = true;
    s->SampleFile = "none.smp";
    Drive e1(*s, 2);
    e1 = 4;
    s->SimStart();
    bench.set(*s, "P/R", 0);
    bench.set(*s, "RUN", 1);
    s->Calculate();
    EXPECT_FALSE(LogicBench::high(*s, "PLY"));
    EXPECT_FALSE(s->Active);
    s->Calculate();
    // With nothing to play, the output passes the input value 4 straight through.
    EXPECT_EQ(double(LogicBench::out(*s, "A1")), 4);
}

TEST_P(RecorderFixture, SamplerStopWhileRecordingKeepsTheSampleFile)
{
    dir.write("Data/SAMPLE.SMP", "before");
    auto s = MakeObject<TBTSampler>();
    s->RecordToFile = true;
    s->SimStart();
    bench.set(*s, "P/R", 1);
    bench.set(*s, "RUN", 1);
    s->Calculate();
    // One sample has been recorded, 16 bytes in the temporary file.
    EXPECT_EQ(TempDir::read(s->TempFile()).size(), 16u);
    s->SimStop();
    EXPECT_FALSE(LogicBench::high(*s, "REC"));
    // SimStop without RUN falling leaves the sample file already at the default name as it was.
    EXPECT_EQ(TempDir::read(data("SAMPLE.SMP")), "before");
}

TEST_P(RecorderFixture, SamplerRefusesASampleNameThatClimbsOut)
{
    dir.write("outside.smp", Floats({5}));
    auto s = MakeObject<TBTSampler>();
    s->SetChannels(1);
    s->RecordToFile = true;
    s->Loop = false;
    // The parent step leads outside the Data folder, so this name is used neither for the copy nor
    // for playback.
    s->SampleFile = "..\\outside.smp";
    Drive e1(*s, 2);
    e1 = 1;
    s->SimStart();
    bench.set(*s, "P/R", 1);
    bench.set(*s, "RUN", 1);
    s->Calculate();
    bench.set(*s, "RUN", 0);
    s->Calculate();                       // the copy has nowhere to go
    EXPECT_EQ(TempDir::read(dir.file("outside.smp")), Floats({5}));
    bench.set(*s, "P/R", 0);
    bench.set(*s, "RUN", 1);
    s->Calculate();                       // nor anything to play
    EXPECT_FALSE(s->Active);
}

TEST_P(RecorderFixture, SamplerRecordRoundTripsAndTempFileGoes)
{
    std::string temp;
    {
        auto s = MakeObject<TBTSampler>();
        s->SetChannels(3);
        s->PeriodMs = 250;
        s->RecordToFile = true;
        s->Loop = false;
        s->SampleFile = "Data\\x.smp";
        // The temporary file exists from construction on, before any SimStart.
        temp = s->TempFile();
        EXPECT_TRUE(FileExists(temp));
        TStream st(saved(*s), false);
        TReader rd(st);
        auto back = MakeObject<TBTSampler>();
        back->LoadFromStream(rd, kCurrentVersion);
        EXPECT_EQ(back->Channels(), 3);
        // The output count is the channels plus PLY and REC: 3 + 2 = 5.
        EXPECT_EQ(back->OutputCount, 5);
        EXPECT_EQ(back->PeriodMs, 250);
        EXPECT_TRUE(back->RecordToFile);
        EXPECT_FALSE(back->Loop);
        // Without a SimStart the stored name stays as given and is not resolved to a full path.
        EXPECT_EQ(back->SampleFile, "Data\\x.smp");
        const std::string hint = back->GetHintText();
        EXPECT_NE(hint.find("\rx.smp\rT = 250 ms"), std::string::npos) << hint;
    }
    // The temporary file went away with the sampler at the end of the block.
    EXPECT_FALSE(FileExists(temp));
}

TEST(Recorders, RecorderDialogCopiesAFormatToEveryChannel)
{
    auto r = MakeObject<TBTMesswertRecorder>();
    r->SetChannels(3);
    // The format editor returns true, which the dialog takes as an accepted edit.
    PropHooks().EditFormat = [](const std::string&, TFormat& f, bool, bool&) {
        f.Flags = fmtHex;
        f.Digits = 4;
        return true;
    };
    std::vector<std::string> labels;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        for (auto& row : dlg.PropScrollbox->Rows)
            labels.push_back(row->Label);
        // Rows 6 to 8 are channels 1 to 3, so row 7 is channel 2; its change button calls the
        // EditFormat hook.
        dlg.PropScrollbox->Rows.at(7)->Editor->ChangeBtn->click();   // channel 2
        // Row 0 sets the channel count and row 1 the file prefix.
        dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor)->Spin->setValue(5);
        dynamic_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor)->Edit->setText("Ofen");
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(r->EditProperties(), 1);
    ResetPropHooks();
    DialogHooks() = TDialogHooks{};
    EXPECT_EQ(labels.at(0), Translate("Kanäle"));
    EXPECT_EQ(labels.at(5), Translate("Format"));
    EXPECT_EQ(labels.at(6), Translate("Kanal") + " 1");
    EXPECT_EQ(labels.at(8), Translate("Kanal") + " 3");
    EXPECT_EQ(r->Channels(), 5);
    EXPECT_EQ(r->In(5).Name, "|Add");
    EXPECT_EQ(r->FilePrefix, "Ofen");
    // The format chosen for one channel ends up on all five channels, including the two added
    // through the spin box.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r->Formats[size_t(i)].Flags, fmtHex) << i;
}

TEST(Recorders, SamplerDialogSetsChannelsPeriodAndFile)
{
    auto s = MakeObject<TBTSampler>();
    std::vector<std::string> labels;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        auto& rows = dlg.PropScrollbox->Rows;
        for (auto& row : rows)
            labels.push_back(row->Label);
        auto* period = dynamic_cast<TSpinPropEditor*>(rows.at(1)->Editor);
        EXPECT_EQ(period->Spin->maximum(), 1000);
        dynamic_cast<TSpinPropEditor*>(rows.at(0)->Editor)->Spin->setValue(2);
        period->Spin->setValue(50);
        // Row 2 turns Loop off and row 3 turns RecordToFile on, as the checks after the dialog
        // expect.
        dynamic_cast<TCheckPropEditor*>(rows.at(2)->Editor)->Check->setChecked(false);
        dynamic_cast<TCheckPropEditor*>(rows.at(3)->Editor)->Check->setChecked(true);
        auto* file = dynamic_cast<TFilePropEditor*>(rows.at(4)->Editor);
        // The file row is a save editor with the SMP default extension.
        EXPECT_TRUE(file->Save);
        EXPECT_EQ(file->DefaultExt, "SMP");
        file->Edit->setText("Data\\Ofen.smp");
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(s->EditProperties(), 1);
    DialogHooks() = TDialogHooks{};
    EXPECT_EQ(labels.at(0), Translate("Kanäle"));
    EXPECT_EQ(labels.at(1), Translate("Abtastrate") + " [ms]");
    EXPECT_EQ(labels.at(4), Translate("Datei") + " [*.smp]");
    EXPECT_EQ(s->Channels(), 2);
    // With two channels there are two more inputs and two more outputs: 4 of each.
    EXPECT_EQ(s->InputCount, 4);
    EXPECT_EQ(s->OutputCount, 4);
    EXPECT_EQ(s->Out(3).Name, "REC");
    EXPECT_EQ(s->PeriodMs, 50);
    EXPECT_FALSE(s->Loop);
    EXPECT_TRUE(s->RecordToFile);
    EXPECT_EQ(s->SampleFile, "Data\\Ofen.smp");
}
