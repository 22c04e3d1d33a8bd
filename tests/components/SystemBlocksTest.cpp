/*
 * Tests five system blocks (sound module, system time, system date, frequency counter and ground)
 * by checking their class values, their run-time outputs, their saved records and the sound
 * module's property dialog. Save and reload go through saved() and reloaded(), so each loaded
 * record comes from the same block's own save. A fake clock controls time, a replaced sound player
 * records playback, and dialog hooks take the place of modal dialogs. Shared global state is
 * changed inside a test and restored before it ends: UI language, locale, projects folder, sound
 * player and dialog hooks.
 */
#include "components/SystemBlocks.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "tests/support/TempDir.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;

namespace {

using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

// Round-trips a block through its saved bytes into a fresh object of type T. When asked, it
// reports how many bytes the load left unread, and the tests expect zero to show the load used the
// whole record.
template <class T>
std::unique_ptr<T> reloaded(const TBauteil& b, size_t* left = nullptr)
{
    TStream s(saved(b), true);
    TReader r(s);
    auto c = MakeObject<T>();
    c->LoadFromStream(r, 46);
    if (left)
        *left = s.remaining();
    return c;
}

// Replaces the sound player for one test and records what it was asked to play.
struct PlayLog {
    std::vector<std::string> played;
    // Member initialisers run before the constructor body, so this captures the real player before
    // the body replaces it.
    TSoundPlayer previous = SoundPlayer();
    PlayLog() { SoundPlayer() = [this](const std::string& f) { played.push_back(f); }; }
    ~PlayLog() { SoundPlayer() = previous; }
};

} // namespace

TEST(SystemBlocks, ClassValues)
{
    struct Case {
        std::unique_ptr<TIOBauteil> obj;
        const char* prefix;
        int32_t help;
        std::vector<std::string> in, out;
        bool dialog;
        const char* de;
        const char* en;
        const char* fr;
    };
    // The ground block has no prefix and one output with an empty name. The counter's English and
    // French names hold a \r line break.
    Case cases[] = {
        {MakeObject<TBTSound>(), "SND", 18550, {"|E"}, {}, true, "Soundmodul", "Sound module", "Module sonore"},
        {MakeObject<TBTSysTime>(), "TM", 18220, {}, {"ms", "S", "M", "H", "$"}, false, "Systemzeit",
         "System time", "Heure système"},
        {MakeObject<TBTSysDate>(), "DT", 18225, {}, {"DOW", "D", "M", "Y", "$"}, false, "Systemdatum",
         "System date", "Date système"},
        {MakeObject<TBTFreqCount>(), "FC", 18510, {"CLK"}, {"f"}, false, "Frequenzzähler",
         "Frequency\rcounter", "Compteur\rfréquence"},
        {MakeObject<TBTMasse>(), "", 18525, {}, {""}, false, "Masse", "Ground", "Masse"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.obj->ClassName()));
        EXPECT_EQ(c.obj->Prefix, c.prefix);
        EXPECT_EQ(c.obj->HelpContext, c.help);
        EXPECT_EQ(c.obj->HasDialog, c.dialog);
        EXPECT_FALSE(c.obj->WantsTicks);
        ASSERT_EQ(c.obj->InputCount, int(c.in.size()));
        ASSERT_EQ(c.obj->OutputCount, int(c.out.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(c.obj->In(int(i)).Name, c.in[i]);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.obj->Out(int(i)).Name, c.out[i]);
        const char* names[] = {c.de, c.en, c.fr};
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(c.obj->GetDefaultName(), names[lang]);
        }
        // Sets language 0 back so later tests, such as the hint check for "Soundmodul", see the
        // German names.
        SetUiLanguage(0);
    }
}

TEST(SystemBlocks, SoundPlaysOnFallingEdgeOnly)
{
    PlayLog log;
    auto s = MakeObject<TBTSound>();
    s->FileName = "/tmp/ding.wav";
    s->SimStart();
    // Renaming after SimStart must not reach playback: the later expectations still list ding.wav.
    s->FileName = "/tmp/changed.wav";   // a run plays the name it started with
    // unconnected "|E" reads high: nothing ever plays
    for (int i = 0; i < 5; ++i)
        s->Calculate();
    EXPECT_TRUE(log.played.empty());

    Drive e(*s, 0);
    // The level was already high while unconnected, so the leading 5 is no edge. Falls happen at
    // 5→0 (second value) and at 5→0 (sixth value), which gives two plays. The repeated 0 and 5 add
    // none.
    const Extended levels[] = {5, 0, 0, 5, 5, 0, 5};
    for (Extended v : levels) {
        e = v;
        s->Calculate();
    }
    EXPECT_EQ(log.played, (std::vector<std::string>{"/tmp/ding.wav", "/tmp/ding.wav"}));

    // a run that starts low does not play before a high was seen
    log.played.clear();
    // A new run forgets the previous level, so a first reading of 0 is not yet a fall.
    s->SimStart();
    e = 0;
    s->Calculate();
    EXPECT_TRUE(log.played.empty());
}

TEST(SystemBlocks, SoundRecordAndHint)
{
    auto s = MakeObject<TBTSound>();
    EXPECT_EQ(s->FileName, "");
    const std::string base = s->GetHintText();
    // Searches only after the last occurrence of the default name, so a \r found there would mean
    // a file line had been added.
    EXPECT_EQ(base.find('\r', base.rfind("Soundmodul")), std::string::npos) << "no file line";

    test::TempDir dir;
    dir.write("Ding.wav", "RIFF");
    s->FileName = "C:\\Old\\ding.WAV";
    // The hint shows only the part after the last backslash and keeps its case.
    EXPECT_TRUE(s->GetHintText().ends_with("\rding.WAV"));

    const Bytes b = saved(*s);
    ASSERT_GE(b.size(), 256u);
    // The file name sits in the last 256 bytes as a length byte, then the characters, then zero
    // padding.
    Bytes rec(b.end() - 256, b.end());
    const std::string name = "C:\\Old\\ding.WAV";
    EXPECT_EQ(rec[0], name.size());
    EXPECT_EQ(std::string(rec.begin() + 1, rec.begin() + 1 + std::ptrdiff_t(name.size())), name);
    EXPECT_TRUE(std::all_of(rec.begin() + 1 + std::ptrdiff_t(name.size()), rec.end(),
                            [](uint8_t x) { return x == 0; }));

    // on reading, the name is looked up again: here in the project folder
    const std::string savedFolder = Program().ProjectsFolder;
    // The stored path's folder differs from the temp folder and its case differs from "Ding.wav",
    // yet the reload is expected to return the file found in the project folder.
    Program().ProjectsFolder = dir.path();
    size_t left = 99;
    auto r = reloaded<TBTSound>(*s, &left);
    // Restored before the checks so the swapped folder never reaches later tests.
    Program().ProjectsFolder = savedFolder;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(r->FileName, dir.file("Ding.wav"));

    // an empty name stays empty; non-ASCII characters travel as single bytes
    s->FileName = "";
    EXPECT_EQ(reloaded<TBTSound>(*s)->FileName, "");
    s->FileName = std::string(300, 'x');
    // A 300-character name is stored with a length byte of 255.
    EXPECT_EQ(saved(*s).end()[-256], 255);
}

TEST(SystemBlocks, SoundDialog)
{
    // The cases show OK taking the typed name, Cancel keeping the old one, and a 300-character
    // entry clipped to 255.
    struct Case { std::string typed; bool ok; std::string expect; } cases[] = {
        {"/snd/bell.wav", true, "/snd/bell.wav"},
        {"/snd/bell.wav", false, "/old.wav"},
        {std::string(300, 'a'), true, std::string(255, 'a')},
    };
    for (auto& c : cases) {
        auto s = MakeObject<TBTSound>();
        s->FileName = "/old.wav";
        std::string label;
        // Stands in for the modal loop. It inspects and fills the first property row, then closes
        // the dialog through one of its buttons.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            auto* row = dlg.PropScrollbox->Rows.at(0).get();
            label = row->Label;
            auto* ed = dynamic_cast<TFilePropEditor*>(row->Editor);
            EXPECT_EQ(ed->Edit->text().toStdString(), "/old.wav");
            EXPECT_EQ(ed->Filter, "Wave (*.wav)|*.wav");
            // Lifts the edit's length limit so all 300 characters reach the block; the 255 result
            // then comes from the block's side.
            ed->Edit->setMaxLength(1000);
            ed->Edit->setText(QString::fromStdString(c.typed));
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        s->EditProperties();
        EXPECT_EQ(label, "Datei [*.wav]");
        EXPECT_EQ(s->FileName, c.expect);
    }
    // Resets the hooks so later dialogs run normally.
    DialogHooks() = TDialogHooks{};
}

TEST(SystemBlocks, TimeAndDateFromTheClock)
{
    FakeClock clock;
    ScopedClock use(clock);
    const LocaleFormats savedLocale = Locale();
    Locale().LongTimeFormat = "HH:mm:ss";
    Locale().ShortDateFormat = "dd.MM.yyyy";

    // 13:07:09.250 must split into ms 250, s 9, m 7 and h 13. The text output follows
    // LongTimeFormat.
    clock.SetNow(EncodeDateTime(2024, 3, 5, 13, 7, 9, 250));
    auto t = MakeObject<TBTSysTime>();
    t->Calculate();
    EXPECT_EQ(t->Out(0).Value, 250);
    EXPECT_EQ(t->Out(1).Value, 9);
    EXPECT_EQ(t->Out(2).Value, 7);
    EXPECT_EQ(t->Out(3).Value, 13);
    EXPECT_EQ(t->Out(4).GetText(), "13:07:09");
    EXPECT_TRUE(t->GetHintText().ends_with("\r13:07:09"));

    // weekday 1 = Sunday .. 7 = Saturday
    struct Case { int day; int dow; } days[] = {{3, 1}, {5, 3}, {9, 7}};
    auto d = MakeObject<TBTSysDate>();
    for (auto c : days) {
        clock.SetNow(EncodeDateTime(2024, 3, c.day, 23, 59, 59, 999));
        d->Calculate();
        EXPECT_EQ(d->Out(0).Value, c.dow) << c.day;
        EXPECT_EQ(d->Out(1).Value, c.day);
        EXPECT_EQ(d->Out(2).Value, 3);
        EXPECT_EQ(d->Out(3).Value, 2024);
    }
    // Holds the text from the last loop pass, day 9, formatted with ShortDateFormat.
    EXPECT_EQ(d->Out(4).GetText(), "09.03.2024");
    EXPECT_TRUE(d->GetHintText().ends_with("\r09.03.2024"));
    Locale() = savedLocale;
}

TEST(SystemBlocks, OlderTimeAndDateWithoutTextOutput)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto old = MakeObject<TBTSysDate>();
    // Four outputs model an older record without the "$" text output. The reload must keep four,
    // and LastText stays empty.
    old->SetOutputCount(4);
    auto d = reloaded<TBTSysDate>(*old);
    ASSERT_EQ(d->OutputCount, 4);
    EXPECT_EQ(d->Out(3).Name, "Y");
    d->Calculate();
    EXPECT_EQ(d->Out(3).Value, 2024);
    EXPECT_EQ(d->LastText, "");

    auto oldT = MakeObject<TBTSysTime>();
    oldT->SetOutputCount(4);
    auto t = reloaded<TBTSysTime>(*oldT);
    ASSERT_EQ(t->OutputCount, 4);
    t->Calculate();
    // The test expects the fake clock's starting time to read hour 12.
    EXPECT_EQ(t->Out(3).Value, 12);
    EXPECT_EQ(t->LastText, "");
}

namespace {

// Feeds a square wave of hz to the counter, stepping every stepMs, for the
// given seconds; returns the output after each whole second.
std::vector<Extended> feed(TBTFreqCount& fc, Drive& clk, FakeClock& clock, double hz, double seconds,
                           double stepMs, double& t)
{
    std::vector<Extended> perSecond;
    const double end = t + seconds;
    // Reports fall at whole simulated seconds, starting with the first one after the current t.
    // Because t is passed by reference, later calls carry on the same timeline.
    double nextReport = std::floor(t) + 1;
    while (t < end - 1e-9) {
        clock.AdvanceMs(stepMs);
        t += stepMs / 1000;
        // t·2·hz counts half periods, and odd ones are high. At 10 Hz, t=0.06 gives floor(1.2)=1,
        // which is high, and t=0.1 gives 2, which is low. The small epsilon keeps rounding from
        // missing a boundary, and hz 0 stays low.
        const bool high = hz > 0 && std::fmod(std::floor(t * 2 * hz + 1e-6), 2) == 1;
        clk = high ? 5 : 0;
        fc.Calculate();
        if (t >= nextReport - 1e-9) {
            perSecond.push_back(fc.Out(0).Value);
            nextReport += 1;
        }
    }
    return perSecond;
}

} // namespace

TEST(SystemBlocks, FrequencyCounter)
{
    FakeClock clock;
    ScopedClock use(clock);
    struct Case { double hz; double stepMs; Extended expect; Extended tolerance; } cases[] = {
        {10, 1, 10, 0.01},       // period estimate
        {50, 1, 50, 0.05},
        {1000, 0.25, 1000, 2},   // edge count of the window
        {400, 0.25, 400, 2},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.hz);
        auto fc = MakeObject<TBTFreqCount>();
        Drive clk(*fc, 0);
        clk = 0;
        fc->SimStart();
        double t = 0;
        // 0.9 s ends before the first report at 1 s, so the list stays empty.
        auto first = feed(*fc, clk, clock, c.hz, 0.9, c.stepMs, t);
        EXPECT_EQ(fc->Out(0).Value, 0) << "nothing before a full second";
        // Running from 0.9 to 3.0 s crosses the 1, 2 and 3 s marks, which makes three reports.
        auto seconds = feed(*fc, clk, clock, c.hz, 2.1, c.stepMs, t);
        ASSERT_EQ(seconds.size(), 3u);
        for (Extended v : seconds)
            EXPECT_NEAR(double(v), double(c.expect), double(c.tolerance));

        // the input stops: up to 100 Hz the last estimate stays, above it
        // the next window shows the empty count
        const Extended before = fc->Out(0).Value;
        clk = 0;
        auto after = feed(*fc, clk, clock, 0, 2, c.stepMs, t);
        EXPECT_EQ(fc->Out(0).Value, c.hz > 100 ? 0 : before);
    }
}

TEST(SystemBlocks, FrequencyCounterSameInstantEdge)
{
    // two rising edges within one counter reading must not divide by zero
    FakeClock clock;
    ScopedClock use(clock);
    auto fc = MakeObject<TBTFreqCount>();
    Drive clk(*fc, 0);
    fc->SimStart();
    // Without a clock advance, each pass makes a rising edge at the same instant, so three edges
    // share one timestamp.
    for (int i = 0; i < 3; ++i) {
        clk = 0;
        fc->Calculate();
        clk = 5;
        fc->Calculate();
    }
    EXPECT_EQ(fc->EdgeCount, 3);
    EXPECT_TRUE(std::isfinite(double(fc->Estimate)));
}

TEST(SystemBlocks, GroundIsLowOrInvertedHigh)
{
    auto g = MakeObject<TBTMasse>();
    // Preset to 3 to show that SimStart overwrites the output.
    g->Out(0).Value = 3;
    g->SimStart();
    EXPECT_EQ(g->Out(0).Value, 0.0L);
    g->Calculate();
    EXPECT_EQ(g->Out(0).Value, 0.0L);
    // An inverted output makes SimStart drive 5 instead of 0.
    g->Out(0).Inverted = true;
    g->SimStart();
    EXPECT_EQ(g->Out(0).Value, 5.0L);
    // nothing of its own in the record
    size_t left = 99;
    reloaded<TBTMasse>(*g, &left);
    EXPECT_EQ(left, 0u);
}
