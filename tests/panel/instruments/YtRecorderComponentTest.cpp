// The Y(t) recorder component: pins, timer programming, edges, export
// files, and a whole recording made in a stepped circuit, saved, reloaded
// and played back to the outputs.
#include "panel/base/Bt_Front.h"
#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "panel/instruments/Bt_graf.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Schreiber_Bedienung_Yt.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "platform/Clock.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>

using namespace vk;

namespace {

// A level the test sets.
class TYtRecorderComponentLevel : public TIOBauteil {
    VK_CLASS(TYtRecorderComponentLevel)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "LV";
    }
    // Drives output 0 with Value on each step; 5 is the resting level, and a test sets it to 0 and
    // back to make the falling edges the recorder reacts to.
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 5;
};

// A sine of the clock's time: 4 sin(2 pi t / 0.5 s).
class TSine : public TIOBauteil {
    VK_CLASS(TSine)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SIN";
    }
    // Takes the counter at the run's start so Calculate measures time from zero; under the fake
    // clock the counter only moves when a test advances it.
    void SimStart() override { start = GetClock().PerformanceCounter(); }
    // Period 0.5 s and amplitude 4: At(0.125) = 4, At(0.25) = 0, At(0.375) = -4.
    static double At(double t) { return 4 * std::sin(2 * M_PI * t / 0.5); }
    void Calculate() override
    {
        const IClock& c = GetClock();
        // Counter ticks since SimStart divided by ticks per second give seconds, so after 10 ms of
        // advance the output is At(0.01).
        SetOutputValue(0, At(double(c.PerformanceCounter() - start) / double(c.PerformanceFrequency())));
    }
    int64_t start = 0;
};

// Reads what an output drives.
class TProbe : public TIOBauteil {
    VK_CLASS(TProbe)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        Prefix = "PR";
    }
    // Keeps the last value its input carried, to be read after a step.
    void Calculate() override { Seen = InputValue(0); }
    Extended Seen = 0;
};

template <class T>
T& ytRecorderComponentPlace(TPlatine& sheet, int x, int y)
{
    // MoveBy takes an offset, so subtracting the current position puts the object exactly at (x,
    // y); AddObject hands back the base type, which is cast back to T.
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return static_cast<T&>(sheet.AddObject(std::move(o)));
}

// A recorder on a sheet with its element; sources wired to chosen inputs.
struct YtRecorderComponentRecorder {
    TPlatine sheet;
    TBTGraf* c = nullptr;
    std::unique_ptr<TFPGraf> e = std::make_unique<TFPGraf>();

    // With playback the |PLY input and the six outputs exist before the component joins the sheet,
    // so sources and probes can be wired to them.
    explicit YtRecorderComponentRecorder(bool playback = false)
    {
        auto obj = MakeObject<TBTGraf>();
        c = obj.get();
        c->MoveBy(2000 - c->X, 2000 - c->Y);
        if (playback)
            c->SetAllowPlayback(true);
        sheet.AddObject(std::move(obj));
        AttachFrontElement(*c, *e, nullptr);
    }
    ~YtRecorderComponentRecorder()
    {
        // The element goes before the component, as when a panel is cleared.
        c->SetFrontElement(nullptr);
    }
    template <class T>
    T& source(int input)
    {
        const TBauteilPin& in = c->In(input);
        // Places the source 400 units left of and 40 above the chosen input and wires its output
        // to that pin; input 0 is |REC, 1 is |STP, 2 to 5 are E1 to E4, 6 is |PLY.
        T& s = ytRecorderComponentPlace<T>(sheet, in.X - 400, in.Y - 40);
        sheet.AddWire({s.Out(0).X, s.Out(0).Y}, {in.X, in.Y});
        return s;
    }
    TProbe& probe(int output)
    {
        const TBauteilPin& out = c->Out(output);
        // The probe sits 400 units to the right of the chosen output and is wired to read what
        // that output drives.
        TProbe& p = ytRecorderComponentPlace<TProbe>(sheet, out.X + 400, out.Y - 40);
        sheet.AddWire({out.X, out.Y}, {p.In(0).X, p.In(0).Y});
        return p;
    }
    // Two steps for one falling edge: sources are calculated after the recorder, so the low
    // reaches it only in the second step, during which Value goes back to 5 for the following
    // rise.
    void fall(TYtRecorderComponentLevel& l)
    {
        l.Value = 0;
        sheet.SimStep();
        l.Value = 5;
        sheet.SimStep();
    }
};

class YtComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration lets MakeObject and LoadFromStream create the component and element classes
        // by name.
        RegisterCoreClasses();
        RegisterInstrumentClasses();
        // Exports go below the temporary program folder, into its Data subfolder.
        SetProgramFolder(dir.path());
        // These formats shape the time stamp in export names, e.g. 11.12.2026 10_15_30, with the
        // colons of the time turned into underscores.
        Locale().ShortDateFormat = "dd.MM.yyyy";
        Locale().LongTimeFormat = "HH:mm:ss";
        // A fixed now keeps time-stamped export names predictable.
        clock.SetNow(EncodeDateTime(2026, 12, 11, 10, 15, 30));
    }
    void TearDown() override { SetProgramFolder(""); }
    test::TempDir dir;
    FakeClock clock;
    // Declared after clock, so the scope is torn down first and the fake clock is uninstalled
    // before it is destroyed.
    ScopedClock scoped{clock};
};

} // namespace

TEST_F(YtComponent, PinsFollowThePlaybackOption)
{
    YtRecorderComponentRecorder r;
    TBTGraf& c = *r.c;
    EXPECT_EQ(c.Prefix, "YT");
    EXPECT_EQ(c.FrontElementClass, "TFPGraf");
    EXPECT_EQ(c.HelpContext, 18065);
    // Without playback there are six inputs and no outputs; the seventh name in the list is only
    // checked once playback is on.
    ASSERT_EQ(c.InputCount, 6);
    EXPECT_EQ(c.OutputCount, 0);
    const char* in[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.In(i).Name, in[i]);
    c.SetAllowPlayback(true);
    ASSERT_EQ(c.InputCount, 7);
    // Playback adds |PLY and six outputs, REC and PLY first, then O4 down to O1, so output 5 is
    // O1.
    ASSERT_EQ(c.OutputCount, 6);
    EXPECT_EQ(c.In(6).Name, "|PLY");
    const char* out[] = {"REC", "PLY", "O4", "O3", "O2", "O1"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.Out(i).Name, out[i]);

    TStream s;
    TWriter w(s);
    // A save and load round trip must restore AllowPlayback and rebuild the six outputs from it.
    c.SaveToStream(w);
    s.seek(0);
    TReader rd(s);
    auto copy = MakeObject<TBTGraf>();
    copy->LoadFromStream(rd, 46);
    EXPECT_TRUE(copy->AllowPlayback);
    EXPECT_EQ(copy->OutputCount, 6);
    EXPECT_EQ(copy->Out(5).Name, "O1");
    // Switching off removes the extra input and all outputs again.
    c.SetAllowPlayback(false);
    EXPECT_EQ(c.InputCount, 6);
    EXPECT_EQ(c.OutputCount, 0);
}

TEST_F(YtComponent, TimerProgrammingPerTimeBase)
{
    struct Case {
        int index;
        int interval, divider;
    };
    // Each time base yields a timer interval in ms and a divider; below 100 ms the two multiply to
    // 100 (1 with 100, 10 with 10, 50 with 2), from 100 ms on the divider is 1, and long bases cap
    // the timer at 60000 ms.
    const Case cases[] = {{0, 1, 100}, {1, 2, 50},  {2, 5, 20},     {3, 10, 10},   {4, 20, 5},
                          {5, 50, 2},  {6, 100, 1}, {7, 200, 1},    {8, 500, 1},   {9, 1000, 1},
                          {14, 60000, 1}, {15, 60000, 1}, {19, 60000, 1}};
    for (const Case& k : cases) {
        const double t = kTimebases[k.index].Seconds;
        EXPECT_EQ(TBTGraf::TimerInterval(t), k.interval) << kTimebases[k.index].Text;
        EXPECT_EQ(TBTGraf::FollowDivider(t), k.divider) << kTimebases[k.index].Text;
    }
}

TEST_F(YtComponent, ThirtyMinutesTakeOneSampleEveryThirtiethTick)
{
    YtRecorderComponentRecorder r;
    r.source<TYtRecorderComponentLevel>(2).Value = 1.5;
    r.sheet.PrepareSimulation();
    r.sheet.SimStep();
    // Index 19 is the thirty-minute base: the timer fires every 60000 ms, so one sample is taken
    // per 30 ticks.
    r.e->TimebaseIndex = 19;
    r.c->StartRecording();
    EXPECT_EQ(r.e->SampleTimer->interval(), 60000);
    // 90 ticks give samples at ticks 0, 30 and 60, i.e. X = 0, 1800 and 3600 s; the source on
    // input 2 (E1) fills Channels[0].
    for (int i = 0; i < 90; ++i)
        r.c->TimerTick();
    ASSERT_EQ(r.e->Channels[0].size(), 3u);
    EXPECT_DOUBLE_EQ(r.e->Channels[0][0].X, 0);
    EXPECT_DOUBLE_EQ(r.e->Channels[0][1].X, 1800);
    EXPECT_DOUBLE_EQ(r.e->Channels[0][2].X, 3600);
    EXPECT_DOUBLE_EQ(r.e->Channels[0][2].Y, 1.5);
    // E2..E4 are open: no samples there.
    EXPECT_TRUE(r.e->Channels[1].empty());
    r.c->StopRecording();
}

TEST_F(YtComponent, ExportNamesStayInsideTheDataFolder)
{
    const TDateTime t = EncodeDateTime(2026, 12, 11, 10, 15, 30);
    // Without Overwrite the name carries date and time, with it only the prefix; ':' becomes '.',
    // and both '/' and '\\' become '_', so "../../etc/x" stays in Data as ".._.._etc_x.GRF".
    EXPECT_EQ(TBTGraf::ExportFileName("Test", false, t), dir.path() + "Data/Test 11.12.2026 10_15_30.GRF");
    EXPECT_EQ(TBTGraf::ExportFileName("Test", true, t), dir.path() + "Data/Test.GRF");
    EXPECT_EQ(TBTGraf::ExportFileName("a:b", true, t), dir.path() + "Data/a.b.GRF");
    EXPECT_EQ(TBTGraf::ExportFileName("../../etc/x", true, t), dir.path() + "Data/.._.._etc_x.GRF");
    EXPECT_EQ(TBTGraf::ExportFileName("..\\up", true, t), dir.path() + "Data/.._up.GRF");
}

TEST_F(YtComponent, EdgesStartAndStopAndASimultaneousPairRestarts)
{
    YtRecorderComponentRecorder r;
    TYtRecorderComponentLevel& rec = r.source<TYtRecorderComponentLevel>(0);
    TYtRecorderComponentLevel& stp = r.source<TYtRecorderComponentLevel>(1);
    r.source<TYtRecorderComponentLevel>(3).Value = 2;   // E2
    r.e->ExportPrefix = "Edge";
    // Overwrite gives the fixed name Edge.GRF, which the test reads back later.
    r.e->Overwrite = true;
    r.sheet.PrepareSimulation();
    r.sheet.SimStep();
    // The falling edge on |REC starts recording, and the element shows REC.
    r.fall(rec);
    EXPECT_TRUE(r.c->Running);
    EXPECT_EQ(r.e->StatusText(), "REC");
    EXPECT_TRUE(r.e->Running);
    // Each tick samples the connected channels: five samples land in Channels[1] from E2, none in
    // Channels[0] because E1 is open.
    for (int i = 0; i < 5; ++i)
        r.c->TimerTick();
    EXPECT_EQ(r.e->Channels[1].size(), 5u);
    EXPECT_TRUE(r.e->Channels[0].empty());

    // Both fall in one step: stop (and save), then a new recording.
    rec.Value = stp.Value = 0;
    r.sheet.SimStep();   // the sources follow the recorder in the step order
    r.sheet.SimStep();
    // The simultaneous pair stops, which saves the five samples, then restarts with empty
    // channels.
    EXPECT_TRUE(r.c->Running);
    EXPECT_TRUE(r.e->Channels[1].empty());
    TFPGraf check;
    check.ReadGRF(dir.path() + "Data/Edge.GRF");
    EXPECT_EQ(check.Channels[1].size(), 5u);
    // Both go high first, so only |STP falls next and the recorder stops.
    rec.Value = stp.Value = 5;
    r.sheet.SimStep();
    r.fall(stp);
    EXPECT_FALSE(r.c->Running);
    EXPECT_EQ(r.e->StatusText(), "STOP");
}

TEST_F(YtComponent, AFailedExportStopsAndKeepsTheRecording)
{
    YtRecorderComponentRecorder r;
    TYtRecorderComponentLevel& rec = r.source<TYtRecorderComponentLevel>(0);
    r.source<TYtRecorderComponentLevel>(2).Value = 1;
    // "Data" is a file: nothing can be written below it.
    dir.write("Data", "not a folder");
    r.e->ExportPrefix = "X";
    r.sheet.PrepareSimulation();
    r.sheet.SimStep();
    r.fall(rec);
    for (int i = 0; i < 3; ++i)
        r.c->TimerTick();
    // Ending the run tries the export, which fails because Data is a file; the recorder stops, its
    // timer is inactive, an error text is kept and the three samples stay in the element.
    r.sheet.SimStopAll();
    EXPECT_FALSE(r.c->Running);
    EXPECT_FALSE(r.e->SampleTimer->isActive());
    EXPECT_FALSE(r.c->LastExportError.empty());
    EXPECT_EQ(r.e->Channels[0].size(), 3u);
}

TEST_F(YtComponent, SineRecordedSavedReloadedAndPlayedBack)
{
    // Record: 10 ms time base, 150 samples of a 2 Hz sine.
    {
        YtRecorderComponentRecorder r;
        TYtRecorderComponentLevel& rec = r.source<TYtRecorderComponentLevel>(0);
        TYtRecorderComponentLevel& stp = r.source<TYtRecorderComponentLevel>(1);
        r.source<TSine>(2);
        // Index 3 is the 10 ms base, so the sample timer's interval is 10.
        r.e->TimebaseIndex = 3;
        r.e->ExportPrefix = "Sine";
        r.e->Overwrite = true;
        r.sheet.PrepareSimulation();
        r.sheet.SimStep();
        r.fall(rec);
        ASSERT_TRUE(r.c->Running);
        EXPECT_EQ(r.e->SampleTimer->interval(), 10);
        // Each round steps the circuit, takes a sample as the timer would, then moves the clock 10
        // ms, so sample i holds the sine at 0.01 * i s and sample 149 sits at X = 1.49.
        for (int i = 0; i < 150; ++i) {
            r.sheet.SimStep();
            r.e->OnSampleTick();   // what the sample timer does every 10 ms
            clock.AdvanceMs(10);
        }
        ASSERT_EQ(r.e->Channels[0].size(), 150u);
        for (size_t i = 0; i < 150; i += 7)
            EXPECT_NEAR(r.e->Channels[0][i].Y, TSine::At(0.01 * double(i)), 1e-9) << i;
        EXPECT_DOUBLE_EQ(r.e->Channels[0][149].X, 1.49);
        // The view follows every tenth sample (from the first): 141 samples end at 1.40 s.
        EXPECT_NEAR(r.e->Graf->XScale->XHigh, 1.40, 1e-9);
        r.fall(stp);
        EXPECT_FALSE(r.c->Running);
        r.sheet.SimStopAll();
        // The run's end empties the element.
        EXPECT_TRUE(r.e->Channels[0].empty());
    }
    // The stop saved the recording under the fixed name that Overwrite gives.
    ASSERT_TRUE(FileExists(dir.path() + "Data/Sine.GRF"));

    // Play back: the import is read at the start and kept.
    YtRecorderComponentRecorder p(true);
    // Input 6 is |PLY; output 5 (O1) plays the E1 channel back, and output 1 (PLY) shows whether
    // playback is running.
    TYtRecorderComponentLevel& ply = p.source<TYtRecorderComponentLevel>(6);
    TProbe& o1 = p.probe(5);
    TProbe& playing = p.probe(1);
    // ImportFile is a name inside the Data folder; PrepareSimulation reads it, taking its 150
    // points and its 10 ms sample time.
    p.e->ImportFile = "Sine.GRF";
    p.sheet.PrepareSimulation();
    ASSERT_TRUE(p.e->Imported);
    ASSERT_EQ(p.e->Channels[0].size(), 150u);
    EXPECT_DOUBLE_EQ(p.e->SampleTime, 0.01);
    // Arguments are y high, y low, x high, x low; playback covers the visible x range.
    p.e->Graf->SetRange(5, -5, 1.0, 0.5);   // play 0.5 s .. 1.0 s
    p.sheet.SimStep();
    p.fall(ply);
    ASSERT_TRUE(p.c->Running);
    EXPECT_EQ(p.e->StatusText(), "PLAY");
    EXPECT_TRUE(p.e->Graf->Cursor->isVisibleTo(p.e.get()));
    std::vector<double> played;
    // At most 200 rounds; each gives a sample tick, then a step that carries the outputs to the
    // probes.
    for (int i = 0; i < 200 && p.c->Running; ++i) {
        p.e->OnSampleTick();
        p.sheet.SimStep();
        // Values are still collected after the stop until 60 are held; while running the PLY
        // output must be at least 2.5, afterwards only not negative.
        if (p.c->Running || played.size() < 60) {
            played.push_back(double(o1.Seen));
            EXPECT_GE(double(playing.Seen), p.c->Running ? 2.5 : 0.0);
        }
    }
    EXPECT_FALSE(p.c->Running);
    // From the 0.5 s point up to just past the 1.0 s point.
    ASSERT_GE(played.size(), 51u);
    // 51 values cover 0.5 s to 1.0 s in 10 ms steps, each matching the recorded sine within 1e-12.
    for (size_t i = 0; i < 51; ++i)
        EXPECT_NEAR(played[i], TSine::At(0.5 + 0.01 * double(i)), 1e-12) << i;
    EXPECT_EQ(p.e->StatusText(), "STOP");
    // A run that began by importing keeps the file's points at its end.
    p.sheet.SimStopAll();
    EXPECT_EQ(p.e->Channels[0].size(), 150u);
}

TEST_F(YtComponent, SymbolDrawsItsPicture)
{
    // A component on no sheet paints its symbol onto a white 600 by 600 image; the test needs only
    // more than 20 pure red and 20 pure blue pixels.
    auto c = MakeObject<TBTGraf>();
    QImage img(600, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TCanvas canvas(&p);
        c->Paint(canvas);
    }
    int red = 0, blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            red += img.pixel(x, y) == qRgb(255, 0, 0);
            blue += img.pixel(x, y) == qRgb(0, 0, 255);
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
}

TEST_F(YtComponent, NewTimeBaseDuringARecordingSavesItFirst)
{
    YtRecorderComponentRecorder r;
    TYtRecorderComponentLevel& rec = r.source<TYtRecorderComponentLevel>(0);
    r.source<TYtRecorderComponentLevel>(2).Value = 3;
    r.e->ExportPrefix = "TB";
    r.e->Overwrite = true;
    // Index 6 is the 100 ms base: eight ticks give samples at 0 to 0.7 s.
    r.e->TimebaseIndex = 6;
    r.sheet.PrepareSimulation();
    r.sheet.SimStep();
    r.fall(rec);
    for (int i = 0; i < 8; ++i)
        r.c->TimerTick();
    // What the property dialog does on OK with another time base.
    r.e->TimebaseIndex = 9;
    // Applying the 1 s base while recording first saves the eight points under the old base, then
    // keeps recording into empty channels with a 1000 ms timer.
    r.e->ApplyTimebase();
    EXPECT_TRUE(r.c->Running);
    EXPECT_EQ(r.e->SampleTimer->interval(), 1000);
    EXPECT_TRUE(r.e->Channels[0].empty());
    TFPGraf saved;
    saved.ReadGRF(dir.path() + "Data/TB.GRF");
    EXPECT_EQ(saved.Channels[0].size(), 8u);
    // The file names the time base its points were taken with.
    EXPECT_EQ(saved.TimebaseIndex, 6);
    EXPECT_DOUBLE_EQ(saved.SampleTime, 0.1);
    EXPECT_DOUBLE_EQ(saved.Channels[0][7].X, 0.7);
    r.c->StopRecording();
}
