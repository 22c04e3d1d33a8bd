// The oscilloscope component in a stepped circuit under a hand-moved clock:
// trigger decisions, real-time pacing with catch-up, sweeps, and its record.
#include "panel/base/Bt_Front.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Oszillograph.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Oszillograph.h"
#include "panel/base/ElementRegistry.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QFrame>
#include <QToolButton>

using namespace vk;

namespace {

class TScopeLevel : public TIOBauteil {
    VK_CLASS(TScopeLevel)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "LV";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// A scope with a source on each of the wanted inputs (A, B, Trg), its
// element and window, on a fake clock.
struct ScopeCircuit {
    FakeClock clock;
    ScopedClock scoped{clock};
    TPlatine sheet;
    TBT_Scope* scope = nullptr;
    TFP_Scope element;
    TScopeLevel* src[3] = {nullptr, nullptr, nullptr};

    explicit ScopeCircuit(std::initializer_list<int> wired = {0, 1, 2})
    {
        auto c = MakeObject<TBT_Scope>();
        c->MoveBy(1000 - c->X, 1000 - c->Y);
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i : wired) {
            auto o = MakeObject<TScopeLevel>();
            o->MoveBy(300 - o->X, c->In(i).Y - 40 - o->Y);
            auto& s = static_cast<TScopeLevel&>(sheet.AddObject(std::move(o)));
            wires.push_back({{s.Out(0).X, s.Out(0).Y}, {c->In(i).X, c->In(i).Y}});
            src[i] = &s;
        }
        scope = static_cast<TBT_Scope*>(&sheet.AddObject(std::move(c)));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        LinkFrontElement(*scope, element);
        sheet.PrepareSimulation();
    }
    TOscillograph& win() { return *scope->Window(); }
    void step(Extended a, Extended b = 0, Extended trg = 0)
    {
        const Extended v[3] = {a, b, trg};
        for (int i = 0; i < 3; ++i)
            if (src[i])
                src[i]->Value = v[i];
        sheet.SimStep();
    }
};

std::vector<uint8_t> ScopeComponentRecord(const TBauteil& c)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    return s.bytes();
}

class ScopeComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        RegisterClass<TScopeLevel>();
        RegisterInstrumentClasses();
    }
    void TearDown() override
    {
        Program().Running = false;
        SetUiLanguage(0);
    }
};

} // namespace

TEST_F(ScopeComponent, PinsNamesAndWindow)
{
    ScopeCircuit c;
    TBT_Scope& s = *c.scope;
    ASSERT_EQ(s.InputCount, 3);
    EXPECT_EQ(s.OutputCount, 0);
    EXPECT_EQ(s.In(0).Name, "A");
    EXPECT_EQ(s.In(1).Name, "B");
    EXPECT_EQ(s.In(2).Name, "Trg");
    EXPECT_EQ(s.FrontElementClass, "TFP_Scope");
    EXPECT_EQ(s.Prefix, "SCP");
    EXPECT_EQ(s.HelpContext, 18075);
    EXPECT_FALSE(s.HasDialog);
    ASSERT_NE(s.Window(), nullptr);
    EXPECT_EQ(c.element.Window(), s.Window());
    EXPECT_EQ(s.Window()->parentWidget(), &c.element);
    EXPECT_EQ(s.Window()->Caption(), "2-Kanal-Scope [" + std::to_string(s.Number) + "]");
    // A new scope's trigger list shows no entry: the sweep runs free.
    EXPECT_EQ(c.win().GetTriggerIndex(), -1);
    EXPECT_EQ(c.win().CB_TimeBase->currentIndex(), 5);
    EXPECT_DOUBLE_EQ(c.win().GetRangeA(), 10.0);

    const std::pair<int, const char*> names[] = {{0, "2-Kanal-Scope"}, {1, "2-Channel-Scope"},
                                                 {2, "Oscilloscope\r2 canaux"}};
    for (auto [lang, name] : names) {
        SetUiLanguage(lang);
        EXPECT_EQ(s.GetDefaultName(), name);
    }
    SetUiLanguage(1);
    s.SetWindowCaption();
    EXPECT_EQ(s.Window()->Caption(), "2-Channel-Scope [" + std::to_string(s.Number) + "]");

    auto made = CreateObjectByName("TBT_Scope");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(IsElementClassRegistered("TFP_Scope"));
}

TEST_F(ScopeComponent, StartClearsTheTraces)
{
    ScopeCircuit c;
    c.win().Samples[0][7] = 3;
    c.win().Samples[1][100] = 4;
    c.win().LastIndex = 12;
    c.win().SetAufnahme(true);
    c.scope->SimStart();
    EXPECT_FALSE(c.win().GetAufnahme());
    EXPECT_EQ(c.win().LastIndex, 100);
    for (int i = 0; i <= 100; ++i) {
        EXPECT_EQ(c.win().Samples[0][i], 0.0f);
        EXPECT_EQ(c.win().Samples[1][i], 0.0f);
    }
    EXPECT_EQ(c.scope->LastSampleTime, c.clock.PerformanceCounter());
}

// Each row: trigger entry, slope, threshold, source values step by step and
// whether each step starts a sweep. The sweep is ended after every step so
// that every step decides.
TEST_F(ScopeComponent, TriggerDecisions)
{
    struct Case {
        const char* what;
        int trigger;
        bool rising;
        double threshold;
        std::vector<double> values;
        std::vector<bool> fires;
    };
    const Case cases[] = {
        {"rising on A", 2, true, 1.0, {0.5, 1.0, 1.0, 0.9, 1.2, 3.0}, {false, true, false, false, true, false}},
        {"falling on A rests on the threshold", 2, false, 1.0, {2.0, 1.0, 1.0, 1.0, 0.5, 0.2}, {false, true, true, true, true, false}},
        {"rising on B", 3, true, -2.0, {-3.0, -2.5, -1.0, -1.0}, {false, false, true, false}},
        {"rising on Trg", 4, true, 2.5, {0.0, 5.0, 5.0, 0.0, 5.0}, {false, true, false, false, true}},
        {"OFF always", 0, true, 1.0, {0, 0, 7}, {true, true, true}},
        {"no entry runs free", -1, false, 1.0, {0, 0}, {true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScopeCircuit c;
        c.scope->SimStart();
        c.win().SetTriggerIndex(k.trigger);
        c.win().SetTriggerPositiv(k.rising);
        c.win().Threshold = k.threshold;
        for (size_t i = 0; i < k.values.size(); ++i) {
            const double v = k.values[i];
            if (k.trigger == 3)
                c.step(0, v, 0);
            else if (k.trigger == 4)
                c.step(0, 0, v);
            else
                c.step(v, 0, 0);
            EXPECT_EQ(c.win().GetAufnahme(), k.fires[i]) << "step " << i;
            c.win().SetAufnahme(false);
        }
    }
}

TEST_F(ScopeComponent, ManualTriggerWaitsForTheRequestAndClearsIt)
{
    ScopeCircuit c;
    c.scope->SimStart();
    c.win().SetTriggerIndex(1);
    EXPECT_TRUE(c.win().SB_Start->isVisibleTo(c.win().Panel2));
    for (int i = 0; i < 3; ++i) {
        c.step(5);
        EXPECT_FALSE(c.win().GetAufnahme());
    }
    c.win().SB_StartClick();
    c.step(5);
    EXPECT_TRUE(c.win().GetAufnahme());
    EXPECT_FALSE(c.win().ManualTrigger);
    // A request in another mode waits unread.
    c.win().SetAufnahme(false);
    c.win().SetTriggerIndex(2);
    c.win().Threshold = 100;
    c.win().SB_StartClick();
    c.step(5);
    EXPECT_FALSE(c.win().GetAufnahme());
    EXPECT_TRUE(c.win().ManualTrigger);
}

TEST_F(ScopeComponent, ASourceChangeComparesWithTheOldSourcesLastValue)
{
    ScopeCircuit c;
    c.scope->SimStart();
    c.win().SetTriggerIndex(2);
    c.win().Threshold = 1.0;
    c.step(0.0, 3.0);   // A below: previous = 0
    EXPECT_FALSE(c.win().GetAufnahme());
    c.win().SetTriggerIndex(3);
    c.step(0.0, 3.0);   // B = 3 against A's last 0: a rising edge
    EXPECT_TRUE(c.win().GetAufnahme());
    // While a sweep records, the previous value is not updated.
    c.step(0.0, 0.0);
    EXPECT_EQ(c.scope->PreviousTrigger, 3.0L);
}

// A factor of 10 (1 ms per sample): steps 3 ms apart take one sample each,
// as do the quick steps after them until the sample clock has caught up;
// then one sample per millisecond.
TEST_F(ScopeComponent, PacingCatchesUpOneSamplePerStep)
{
    ScopeCircuit c;
    c.win().CB_TimeBase->setCurrentIndex(3);
    c.win().SetTriggerIndex(0);
    c.scope->SimStart();
    struct Row {
        double atMs;
        int counter;
    };
    const Row rows[] = {{3, 1},     {6, 2},     {9, 3},     {9.5, 4},   {10, 5},  {10.5, 6},
                        {11, 7},    {11.5, 8},  {12, 9},    {12.5, 10}, {13, 11}, {13.5, 12},
                        {14, 13},   {14.5, 14}, {15, 15},   {15.5, 15}, {16, 16}, {16.5, 16},
                        {17.25, 17}};
    double t = 0;
    int i = 0;
    for (const Row& r : rows) {
        c.clock.AdvanceMs(r.atMs - t);
        t = r.atMs;
        c.step(i);
        EXPECT_EQ(c.scope->SampleCounter, r.counter) << "at " << r.atMs << " ms";
        ++i;
    }
    EXPECT_EQ(c.scope->SampleFactor, 10);
    // The sample clock moved in whole periods, not to the step times.
    const int64_t start = c.clock.PerformanceCounter() - int64_t(17.25 * 10000);
    EXPECT_EQ(c.scope->LastSampleTime - start, 17 * 10000);
    // Sample k holds the value of the step that took it.
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(c.win().Samples[0][k], float(k + (k >= 16 ? 1 : 0) + (k >= 15 ? 1 : 0))) << k;
}

TEST_F(ScopeComponent, SweepOfHundredSamplesAndAnUnconnectedChannel)
{
    ScopeCircuit c({0, 2});   // B unconnected
    c.win().CB_TimeBase->setCurrentIndex(0);   // 0.1 ms per sample
    c.win().SetTriggerIndex(4);
    c.win().Threshold = 2.5;
    c.scope->SimStart();
    c.win().Samples[1][3] = 7;   // B keeps what it had
    c.step(1, 0, 0);
    EXPECT_FALSE(c.win().GetAufnahme());
    c.clock.AdvanceMs(0.1);
    c.step(1, 0, 5);   // trigger and first sample in the same step
    EXPECT_TRUE(c.win().GetAufnahme());
    EXPECT_TRUE(c.win().ChannelShown[0]);
    EXPECT_FALSE(c.win().ChannelShown[1]);
    EXPECT_EQ(c.scope->SampleCounter, 1);
    for (int i = 1; i < 100; ++i) {
        c.clock.AdvanceMs(0.1);
        c.step(-2.5 + i * 0.01, 0, 5);
    }
    EXPECT_FALSE(c.win().GetAufnahme());
    EXPECT_EQ(c.scope->SampleCounter, 0);
    EXPECT_EQ(c.win().LastIndex, 99);
    EXPECT_FLOAT_EQ(c.win().Samples[0][0], 1.0f);
    EXPECT_FLOAT_EQ(c.win().Samples[0][99], float(-2.5 + 99 * 0.01));
    EXPECT_EQ(c.win().Samples[1][3], 7.0f);
    // A time-base change ends a sweep at once.
    c.win().SetTriggerIndex(0);
    c.clock.AdvanceMs(0.1);
    c.step(1, 0, 0);
    EXPECT_TRUE(c.win().GetAufnahme());
    c.win().CB_TimeBaseChange();
    EXPECT_FALSE(c.win().GetAufnahme());
}

// The record of a scope without a window (as dragged from the palette),
// after the component's common part.
TEST_F(ScopeComponent, GoldenRecordWithoutWindow)
{
    auto scope = MakeObject<TBT_Scope>();
    scope->SetLabel("");
    const std::vector<uint8_t> golden = {
        0x02, 0x0A, 0x02, 0x0A, 0x02, 0x64, 0x02, 0x64, 0x02, 0x05, 0x02, 0x05, 0x09,
        0x05, 0x2C, 0x65, 0x19, 0xE2, 0x58, 0x17, 0xB7, 0xD1, 0xF1, 0x3F,
        0x02, 0x15, 0x02, 0x15, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x78,
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F,
        0x06, 0x00, 0x08, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00, 0x02, 0x00};
    const auto bytes = ScopeComponentRecord(*scope);
    ASSERT_GT(bytes.size(), golden.size());
    const std::vector<uint8_t> tail(bytes.end() - long(golden.size()), bytes.end());
    EXPECT_EQ(tail, golden);

    // Read back at the current version: the same record.
    auto back = MakeObject<TBT_Scope>();
    {
        TStream s(bytes, true);
        TReader r(s);
        back->LoadFromStream(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
    }
    EXPECT_EQ(back->TriggerIndex, 5);
    EXPECT_EQ(back->TriggerThreshold, 0.0001L);
    EXPECT_EQ(ScopeComponentRecord(*back), bytes);

    // Version 39 ends after the colour style; the print settings keep the
    // construction values. Its common part has no run-time flag and label.
    std::vector<uint8_t> head(bytes.begin(), bytes.end() - long(golden.size()));
    ASSERT_GE(head.size(), 3u);
    ASSERT_EQ(std::vector<uint8_t>(head.end() - 3, head.end()), (std::vector<uint8_t>{0x08, 0x06, 0x00}));
    head.resize(head.size() - 3);
    std::vector<uint8_t> v39 = head;
    // left 40, top 7, 300 x 200, time/div 9, trigger 2, falling, 1.5 V, A 18, B 20, green
    const std::vector<uint8_t> fields = {0x02, 40, 0x02, 7, 0x03, 0x2C, 0x01, 0x03, 0xC8, 0x00,
                                         0x02, 9, 0x02, 2, 0x08,
                                         0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F,
                                         0x02, 18, 0x02, 20, 0x02, 1};
    v39.insert(v39.end(), fields.begin(), fields.end());
    auto old = MakeObject<TBT_Scope>();
    old->Headline = "stays";
    {
        TStream s(v39, true);
        TReader r(s);
        old->LoadFromStream(r, 39);
        EXPECT_EQ(s.remaining(), 0u);
    }
    EXPECT_EQ(old->WindowLeft, 40);
    EXPECT_EQ(old->WindowTop, 7);
    EXPECT_EQ(old->WindowWidth, 300);
    EXPECT_EQ(old->WindowHeight, 200);
    EXPECT_EQ(old->TimeDivIndex, 9);
    EXPECT_EQ(old->TriggerIndex, 2);
    EXPECT_FALSE(old->TriggerSlope);
    EXPECT_EQ(old->TriggerThreshold, 1.5L);
    EXPECT_EQ(old->RangeAIndex, 18);
    EXPECT_EQ(old->RangeBIndex, 20);
    EXPECT_EQ(old->ColourStyle, 1);
    EXPECT_EQ(old->ZoomPosition, 120);
    EXPECT_EQ(old->PrinterIndex, -1);
    EXPECT_EQ(old->Headline, "stays");

    // A cut record and an absurd comment count fail cleanly.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
    auto d = MakeObject<TBT_Scope>();
    TStream s3(cut, true);
    TReader r3(s3);
    EXPECT_THROW(d->LoadFromStream(r3, kCurrentVersion), StreamError);
    std::vector<uint8_t> absurd(bytes.begin(), bytes.end() - 2);
    absurd.insert(absurd.end(), {0x04, 0xFF, 0xFF, 0xFF, 0x7F});
    TStream s4(absurd, true);
    TReader r4(s4);
    EXPECT_THROW(d->LoadFromStream(r4, kCurrentVersion), StreamError);
}

// With a window every setting comes from the window, and a new window gets
// them back in full.
TEST_F(ScopeComponent, WindowSettingsRoundTrip)
{
    ScopeCircuit c;
    TOscillograph& w = c.win();
    w.setGeometry(3, 4, 400, 250);
    w.CB_TimeBase->setCurrentIndex(11);
    w.SetTriggerIndex(3);
    w.SetTriggerPositiv(false);
    w.Threshold = -0.25;
    w.RangeACombo->setCurrentIndex(0);
    w.RangeBCombo->setCurrentIndex(33);
    w.SetFarbStil(fsYellow);
    w.PrintOffsetX = 5;
    w.PrintOffsetY = -6;
    w.PreviewOffsetX = 7;
    w.PreviewOffsetY = 8;
    w.ZoomPosition = 80;
    w.PrintZoom = 1.5848931924611136;
    w.Headline = "Messung Ä";
    w.BlackWhite = true;
    w.PageCenter = false;
    w.Background = true;
    w.PrinterIndex = 2;
    w.Orientation = 1;
    w.Comments = {"eins", "zwei"};
    const auto bytes = ScopeComponentRecord(*c.scope);

    ScopeCircuit d;
    {
        TStream s(bytes, true);
        TReader r(s);
        d.scope->LoadFromStream(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
    }
    TOscillograph& v = d.win();
    EXPECT_EQ(v.geometry(), QRect(3, 4, 400, 250));
    EXPECT_EQ(v.CB_TimeBase->currentIndex(), 11);
    EXPECT_EQ(v.GetTriggerIndex(), 3);
    EXPECT_FALSE(v.GetTriggerPositiv());
    EXPECT_DOUBLE_EQ(v.Threshold, -0.25);
    EXPECT_DOUBLE_EQ(v.GetRangeA(), 1e-6);
    EXPECT_DOUBLE_EQ(v.GetRangeB(), 1e5);
    EXPECT_EQ(v.GetFarbStil(), fsYellow);
    EXPECT_EQ(v.PrintOffsetY, -6);
    EXPECT_EQ(v.PreviewOffsetY, 8);
    EXPECT_EQ(v.ZoomPosition, 80);
    EXPECT_DOUBLE_EQ(v.PrintZoom, 1.5848931924611136);
    EXPECT_EQ(v.Headline, "Messung Ä");
    EXPECT_TRUE(v.BlackWhite);
    EXPECT_FALSE(v.PageCenter);
    EXPECT_TRUE(v.Background);
    EXPECT_EQ(v.PrinterIndex, 2);
    EXPECT_EQ(v.Orientation, 1);
    EXPECT_EQ(v.Comments, (std::vector<std::string>{"eins", "zwei"}));
    EXPECT_EQ(ScopeComponentRecord(*d.scope), bytes);
}

// The symbol: a grey screen with a white zero line; during a run the
// window's display is drawn into it.
TEST_F(ScopeComponent, SymbolAndLiveThumbnail)
{
    ScopeCircuit c;
    TBT_Scope& s = *c.scope;
    QImage img(1400, 1400, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int cx = s.CenterX(), cy = s.CenterY() - 14;
    ASSERT_LT(cx + 40, 1400);
    ASSERT_LT(cy + 40, 1400);
    {
        QPainter p(&img);
        TCanvas canvas(&p);
        s.Paint(canvas);
    }
    EXPECT_EQ(QColorToTColor(img.pixelColor(cx + 20, cy - 20)), 0x808080u);
    EXPECT_EQ(QColorToTColor(img.pixelColor(cx + 20, cy)), 0xFFFFFFu);
    EXPECT_EQ(QColorToTColor(img.pixelColor(cx - 38, cy - 20)), 0x000000u);

    c.win().SetFarbStil(fsGreen);
    c.scope->SimStart();
    {
        QPainter p(&img);
        TCanvas canvas(&p);
        s.DrawPinStates(canvas);
    }
    EXPECT_EQ(QColorToTColor(img.pixelColor(cx + 20, cy - 20)), 0x646400u);
    // Outside the thumbnail the symbol stays as it was.
    EXPECT_EQ(QColorToTColor(img.pixelColor(cx + 36, cy - 20)), 0x808080u);
}
