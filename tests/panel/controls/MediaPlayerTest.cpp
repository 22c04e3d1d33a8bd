// The media player on a recording fake player: falling edges, the position
// input and output, the first run after loading, the reset hotkey, requests
// carried out after the step; and one smoke test with Qt Multimedia on a
// short sound file written by the test.
#include "panel/controls/BT_MediaPlayer.h"
#include "panel/controls/MediaControlClasses.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "platform/Filer.h"
#include "support/TempDir.h"

#include <QDataStream>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vk;

namespace {

// Shared by the test and every TFakeMedia the factory makes. A test can script the medium (its
// length, its position, whether it opens) and read back the calls in order.
struct FakeLog {
    std::string ops;   // "O" open, "P" play, "S" stop, "K<ms>" seek
    int64_t length = 10000;
    int64_t position = 0;
    bool playable = true;
};

// Appends one letter per call to FakeLog::ops. Its length and position come from the log, so a
// test changes the log rather than the backend.
class TFakeMedia final : public IMediaBackend {
public:
    explicit TFakeMedia(FakeLog& log) : log_(log) {}
    bool Open(const std::string& path, QWidget*, const QRect&) override
    {
        // Open logs "O" even when it fails. Its result follows playable at the moment of opening,
        // and a later change to playable does not close it.
        open_ = log_.playable;
        log_.ops += "O";
        return open_;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void SetVideoRect(const QRect&) override {}
    void Play() override { log_.ops += "P"; }
    void Stop() override { log_.ops += "S"; }
    int64_t LengthMs() const override { return log_.length; }
    int64_t PositionMs() const override { return log_.position; }
    void Seek(int64_t ms) override
    {
        log_.ops += "K" + std::to_string(ms);
        // The seek also moves the logged position, so PositionMs after a seek reads back the new
        // place.
        log_.position = ms;
    }

private:
    FakeLog& log_;
    bool open_ = false;
};

// A one-output source whose output is Value on each step. The tests drive the player's inputs
// through these.
class TSrc : public TIOBauteil {
    VK_CLASS(TSrc)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// Builds a sheet holding the player component, with a TSrc wired to each chosen input and a front
// element linked to the component. Tests then set source values and step.
struct MediaPlayerRig {
    FakeLog log;
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    std::map<int, TSrc*> sources;
    std::unique_ptr<TMediPlayer> element;

    MediaPlayerRig(std::initializer_list<int> wired, bool withFile = true)
    {
        // Installed before the element is built, so OpenMedia and later calls reach a fake that
        // writes into this rig's log.
        SetMediaBackendFactory([this] { return std::make_unique<TFakeMedia>(log); });
        RegisterCoreClasses();
        RegisterMediaControlClasses();
        element = std::make_unique<TMediPlayer>();
        if (withFile) {
            element->FileName = "clip.avi";
            element->OpenMedia();
        }
        auto obj = CreateObjectByName("TBTMediaPlayer");
        comp = static_cast<TIOBauteil*>(obj.get());
        // Moving by the difference puts the component at (1000, 1000) whatever its starting place.
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i : wired) {
            auto src = MakeObject<TSrc>();
            src->MoveBy(300 - src->X, comp->In(i).Y - 40 - src->Y);
            // The sheet takes ownership; the map keeps only a raw pointer for Set.
            sources[i] = &static_cast<TSrc&>(sheet.AddObject(std::move(src)));
        }
        sheet.AddObject(std::move(obj));
        for (auto [i, s] : sources)
            sheet.AddWire({s->Out(0).X, s->Out(0).Y}, {comp->In(i).X, comp->In(i).Y});
        LinkFrontElement(*comp, *element);
        log.ops.clear();
    }
    ~MediaPlayerRig()
    {
        sheet.Objects.clear();
        SetMediaBackendFactory(nullptr);
    }
    // at() throws for an input that was not wired in the constructor.
    void Set(int in, Extended v) { sources.at(in)->Value = v; }
    // One step; then what the element did with the step's requests.
    std::string Step()
    {
        log.ops.clear();
        sheet.SimStep();
        // Requests recorded during SimStep reach the fake only here. The returned string therefore
        // holds exactly this step's backend calls.
        element->ApplyRequests();
        return log.ops;
    }
};

class MediaPlayerTest : public ::testing::Test {
protected:
    // Language 0 is the one the expected pin and component names are written in.
    // ComponentNamesAndStream switches away and back.
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(MediaPlayerTest, OpeningShowsTheMiddleAndFailuresStayQuiet)
{
    FakeLog log;
    SetMediaBackendFactory([&] { return std::make_unique<TFakeMedia>(log); });
    TMediPlayer m;
    m.OpenMedia();
    EXPECT_EQ(log.ops, "") << "no file: nothing opened";
    m.FileName = "clip.avi";
    m.OpenMedia();
    // "O", then a seek to half the fake's 10000 ms length: 10000 / 2 = 5000.
    EXPECT_EQ(log.ops, "OK5000");
    EXPECT_TRUE(m.IsOpen());
    log.playable = false;
    m.OpenMedia();
    EXPECT_FALSE(m.IsOpen());
    // A failed open reports no length, even though the fake's log still says 10000.
    EXPECT_EQ(m.LengthMs(), 0);
    SetMediaBackendFactory(nullptr);
    EXPECT_FALSE(m.GetPublished());
}

TEST_F(MediaPlayerTest, FallingEdgesPlayStopAndRewind)
{
    // All four inputs start high (5), so no edge can act in the first step.
    MediaPlayerRig rig({0, 1, 2, 3});
    rig.Set(0, 5);
    rig.Set(1, 5);
    rig.Set(2, 5);
    rig.Set(3, 0);
    rig.sheet.PrepareSimulation();
    EXPECT_EQ(rig.Step(), "K0") << "the first step moves to the position input";
    EXPECT_EQ(rig.Step(), "");
    struct Row {
        int input;
        Extended level;
        Extended pos;
        const char* ops;
    } rows[] = {
        {0, 0, 0, "P"},       {0, 5, 0, ""},   {1, 0, 0, "S"}, {1, 5, 0, ""},
        {3, 50, 50, "K5000"}, {3, 150, 150, "K10000"},        // POS above 100 counts as 100
        {3, -7, -7, "K0"},    {2, 0, 50, "SK5000"},            // falling RST: stop, then move to POS
        {2, 5, 50, ""},
    };
    // Inputs 0 to 2 are edge inputs; for those rows POS (input 3) is held at the row's pos. A row
    // going back to 5 gives "", so only the falling edge acts. POS rows seek to level percent of
    // 10000, e.g. 50 gives 5000.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.input) + "=" + std::to_string(double(r.level)));
        rig.Set(r.input, r.level);
        if (r.input != 3)
            rig.Set(3, r.pos);
        EXPECT_EQ(rig.Step(), r.ops);
    }
    // The output is the position in percent of the length.
    rig.log.position = 2500;
    rig.Step();
    EXPECT_EQ(rig.comp->Out(0).Value, 25.0L);
}

TEST_F(MediaPlayerTest, FirstRunAfterLoadingAndLaterRuns)
{
    // Edge inputs wired low from the start act in the first step of the first
    // run (their memories start false and are inverted by the start).
    MediaPlayerRig rig({0, 1});
    rig.Set(0, 0);
    rig.Set(1, 5);
    rig.sheet.PrepareSimulation();
    // Input 0 low from the start counts as a falling edge, giving "P". The unwired input 3 gives
    // POS 0, hence "K0".
    EXPECT_EQ(rig.Step(), "PK0") << "unconnected RST reads high and never acts; POS 0";
    rig.sheet.SimStopAll();
    rig.sheet.PrepareSimulation();
    // Input 0 stayed low through the restart, so it is no longer an edge. Only the first step's
    // move to POS remains.
    EXPECT_EQ(rig.Step(), "K0") << "a later run compares with the end of the last one";

    // Unconnected edge inputs never act.
    MediaPlayerRig open({});
    open.sheet.PrepareSimulation();
    EXPECT_EQ(open.Step(), "K0");
    EXPECT_EQ(open.Step(), "");
}

TEST_F(MediaPlayerTest, NoMediaPlaysNothingAndPutsOutZero)
{
    // No file name, so the element never opens a medium.
    MediaPlayerRig rig({0}, false);
    rig.Set(0, 0);
    rig.sheet.PrepareSimulation();
    EXPECT_EQ(rig.Step(), "");
    // Not even a request is queued, so applying requests later would also do nothing.
    EXPECT_EQ(rig.element->PendingRequests(), 0u);
    EXPECT_EQ(rig.comp->Out(0).Value, 0.0L);
}

TEST_F(MediaPlayerTest, ResetHotkeyAndRequestsCarriedOutAfterTheStep)
{
    MediaPlayerRig rig({3});
    THotkey& h = *rig.element->HotkeyList[2];
    h.Key = 'R';
    // With Action 3 the key behaves as RST, as the messages below name it.
    h.Action = 3;
    rig.element->HotkeyDown('R', 0);
    rig.element->HotkeyUp('R', 0);
    rig.element->ApplyRequests();
    EXPECT_EQ(rig.log.ops, "") << "before the first run RST does nothing";
    rig.Set(3, 250);
    rig.sheet.PrepareSimulation();
    rig.Step();
    // Clears the first step's own seek, so only the hotkey's calls are checked.
    rig.log.ops.clear();
    rig.element->HotkeyDown('R', 0);
    rig.element->HotkeyUp('R', 0);
    rig.element->ApplyRequests();
    EXPECT_EQ(rig.log.ops, "SK25000") << "the hotkey takes POS unbounded";

    // The step itself only records; the element's event loop carries it out.
    rig.log.ops.clear();
    h.Action = 1;
    rig.element->HotkeyDown('R', 0);
    EXPECT_EQ(rig.log.ops, "");
    // qWaitFor runs the event loop for up to 2000 ms until the recorded play reaches the fake.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.log.ops == "P"; }, 2000));
}

TEST_F(MediaPlayerTest, ComponentNamesAndStream)
{
    MediaPlayerRig rig({});
    EXPECT_EQ(rig.comp->Prefix, "MPL");
    EXPECT_EQ(rig.comp->HelpContext, 18087);
    EXPECT_EQ(rig.comp->In(0).Name, "|RUN");
    EXPECT_EQ(rig.comp->In(3).Name, "POS");
    EXPECT_EQ(rig.comp->Out(0).Name, "POS");
    SetUiLanguage(2);
    // Language 2's default name.
    EXPECT_EQ(rig.comp->GetDefaultName(), "Lecteur Media");
    SetUiLanguage(0);
    EXPECT_EQ(static_cast<TBTMediaPlayer*>(rig.comp)->GetMediaFileName(), "clip.avi");

    TStream s(true);
    {
        // The block ends the writer's life before the stream's bytes are taken.
        TWriter w(s);
        rig.element->WriteData(w);
    }
    TMediPlayer back;
    TStream in(s.bytes(), false);
    TReader r(in);
    rig.log.ops.clear();
    // The rig's factory is still installed, so the reader's open is logged in rig.log.
    back.ReadData(r, kCurrentVersion);
    // Nothing left over means ReadData consumed exactly what WriteData wrote.
    EXPECT_EQ(in.remaining(), 0u);
    // Checked with find, not equality, so a stored path around the name still passes.
    EXPECT_NE(back.FileName.find("clip.avi"), std::string::npos);
    EXPECT_EQ(rig.log.ops, "OK5000") << "reading opens the medium";
}

// A 16-bit mono PCM WAV file of a 440 Hz tone.
void WriteWav(const QString& path, int ms)
{
    // At 8000 samples per second, 2000 ms gives 16000 samples and 32000 data bytes.
    const int rate = 8000, samples = rate * ms / 1000;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream d(&f);
    d.setByteOrder(QDataStream::LittleEndian);
    f.write("RIFF");
    // RIFF size is the 36 header bytes after this field plus the data: 36 + 32000 for two seconds.
    d << quint32(36 + samples * 2);
    f.write("WAVEfmt ");
    // fmt chunk: 16 bytes, PCM (1), one channel, sample rate, byte rate rate * 2, block align 2,
    // 16 bits per sample.
    d << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    f.write("data");
    d << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        d << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
}

TEST_F(MediaPlayerTest, SmokeWithQtMultimedia)
{
    test::TempDir dir;
    const QString wav = QString::fromStdString(dir.file("tone.wav"));
    WriteWav(wav, 2000);
    TMediPlayer m;
    m.FileName = wav.toStdString();
    m.OpenMedia();
    // Skips rather than fails where the platform has no multimedia back end for WAV.
    if (!m.IsOpen())
        GTEST_SKIP() << "no Qt Multimedia back end can open a WAV file here";
    EXPECT_NEAR(double(m.LengthMs()), 2000.0, 100.0);
    // Opening seeks to the middle, as with the fake, so the position should settle near 1000 of
    // 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(m.PositionMs() - 1000) < 200; }, 3000))
        << m.PositionMs();
    // Goes through the request path; the wait lets the event loop carry it out.
    m.RequestSeek(500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(m.PositionMs() - 500) < 200; }, 3000))
        << m.PositionMs();
}

} // namespace
