// The logic analyser window and its panel element: the clock tables, the
// channel layout, patterns and progress, the trace picture, the cursor,
// hotkeys, panel state, the element record, the web form and submissions,
// and the printout.
#include "core/Globals.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/BT_Logikanalyser.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/Logikanalyser.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

using namespace vk;

namespace {

// Fixture that makes a component, links a panel element named AN1 to it and keeps the window the
// component returns. The name AN1 is why state keys below land in section "MainModul.AN1".
class AnalyserWindow : public ::testing::Test {
protected:
    // Language 0 is set before the component is made, so the window's lists are built with its
    // texts. A fatal ASSERT here makes gtest skip the test body when no window comes back.
    void SetUp() override
    {
        SetUiLanguage(0);
        an = MakeObject<TBT_Analyser>();
        element = std::make_unique<TFP_Analyser>();
        element->ElementName = "AN1";
        // This link is what lets the element's hotkey, web and state calls in the tests below act
        // on the window `w`.
        LinkFrontElement(*an, *element);
        w = an->Window();
        ASSERT_NE(w, nullptr);
    }
    // PrintHook is static and shared by every window, so a hook a test installs must be cleared.
    // Otherwise the next test would still count or skip printing through it.
    void TearDown() override
    {
        TMyAnalyser::PrintHook() = nullptr;
        SetUiLanguage(0);
    }
    std::unique_ptr<TBT_Analyser> an;
    // Members are destroyed in reverse order, so the element goes before the component it is
    // linked to.
    std::unique_ptr<TFP_Analyser> element;
    TMyAnalyser* w = nullptr;
};

} // namespace

// The dividers are one less than 1, 2, 4, 10, 20, 40, 100, 200, 400 and 1000. Index 1, divider 1,
// is listed as "1/2 " with its trailing space.
TEST(AnalyserTables, ClockLists)
{
    const int32_t dividers[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
    const int32_t ticks[] = {1, 2, 4, 10, 20, 40, 100};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TMyAnalyser::SysClockDividerOf(i), dividers[i]) << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TMyAnalyser::TimeBaseTicksOf(i), ticks[i]) << i;
    // No selection (and anything outside a list): every step, one tick.
    for (int i : {-1, 10, 1000})
        EXPECT_EQ(TMyAnalyser::SysClockDividerOf(i), 0) << i;
    for (int i : {-1, 7, 1000})
        EXPECT_EQ(TMyAnalyser::TimeBaseTicksOf(i), 1) << i;

    // SysClockDivider reads the combo's current index through the same table. Index -1 (nothing
    // selected) therefore gives 0, and index 9 gives 999.
    TMyAnalyser w;
    EXPECT_EQ(w.CB_Systemtakt->itemText(1).toStdString(), "1/2 ");
    EXPECT_EQ(w.CB_TimeBase->itemText(0).toStdString(), "0.05 s");
    w.CB_Systemtakt->setCurrentIndex(-1);
    EXPECT_EQ(w.SysClockDivider(), 0);
    w.CB_Systemtakt->setCurrentIndex(9);
    EXPECT_EQ(w.SysClockDivider(), 999);
}

// Only the caption and the first three trigger entries are translated. The channel entries start
// at index 3, so entry = channel + 3 and entry 10 is "Data 7" in every language.
TEST(AnalyserTables, TriggerListByLanguageKeepsTheSelection)
{
    const struct {
        int lang;
        const char* first[3];
        const char* caption;
    } cases[] = {{0, {"Manuell", "Schleife", "Extern"}, "Logikanalyser"},
                 {1, {"Manual", "Loop", "External"}, "Logic analyser"},
                 {2, {"Manuel", "Boucle", "Externe"}, "Analyseur logique"}};
    for (const auto& k : cases) {
        SetUiLanguage(k.lang);
        TMyAnalyser w;
        EXPECT_EQ(w.Caption(), k.caption);
        ASSERT_EQ(w.TriggerCombo->count(), 11);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.TriggerCombo->itemText(i).toStdString(), k.first[i]);
        EXPECT_EQ(w.TriggerCombo->itemText(10).toStdString(), "Data 7");
        EXPECT_EQ(w.GetTriggerIndex(), 0);
        // The start button is visible at trigger 0 (the manual entry) and hidden after switching
        // to trigger 9.
        EXPECT_TRUE(w.SB_Start->isVisibleTo(&w));
        w.SetTriggerIndex(9);
        EXPECT_FALSE(w.SB_Start->isVisibleTo(&w));
        // Renaming label 6 rewrites trigger entry 9 at once, and the selection stays on that
        // entry.
        w.Labels[6]->SetCaption("Strobe");
        EXPECT_EQ(w.TriggerCombo->itemText(9).toStdString(), "Strobe");
        EXPECT_EQ(w.GetTriggerIndex(), 9);
    }
    // A plain TEST has no TearDown, so the language is put back here for later tests.
    SetUiLanguage(0);
}

// Rows of h = (display height - 12) div 12 at a pitch of round(1.5 h),
// traces from x = 60 to the display's right edge.
TEST(AnalyserLayout, RowsFillTheDisplay)
{
    // Worked: height 264 gives h = 252 div 12 = 21 and pitch = round(31.5) = 32. Height 170 gives
    // h = 13 and pitch = round(19.5) = 20.
    const struct {
        int height, h, pitch;
    } cases[] = {{300, 24, 36}, {264, 21, 32}, {276, 22, 33}, {170, 13, 20}};
    for (const auto& k : cases) {
        TMyAnalyser w;
        w.resize(500, k.height);
        w.show();
        ASSERT_EQ(w.PB_Display->height(), k.height);
        // While the tool panel shows, the display is 122 pixels narrower than the window.
        ASSERT_EQ(w.PB_Display->width(), 500 - 122);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::to_string(k.height) + " row " + std::to_string(i));
            // Row i starts at i * pitch + 12. Its label, 50 by 20 at x = 2, starts 4 above the
            // row's middle: height 300, row 1 gives 36 + 12 + 12 - 4 = 56.
            EXPECT_EQ(w.Traces[i]->geometry(), QRect(60, i * k.pitch + 12, 500 - 122 - 60, k.h));
            EXPECT_EQ(w.Labels[i]->geometry(), QRect(2, i * k.pitch + 12 + k.h / 2 - 4, 50, 20));
        }
        // Folding the panel gives the traces the room.
        w.SetToolsVisible(false);
        // Folded, the display is only 27 narrower than the window, so a trace spans 500 - 27 - 60
        // = 413 pixels.
        EXPECT_EQ(w.Traces[0]->width(), 500 - 27 - 60);
        EXPECT_FALSE(w.TimebaseGroup->isVisibleTo(&w));
    }
}

// SetSample(n, byte) writes bit k of the byte into trace k at sample n, for n in 0..99. For
// example, 0xA5 = 10100101 gives bits 0..7 = 1, 0, 1, 0, 0, 1, 0, 1.
TEST(AnalyserSamples, PatternsGoBitByBitAndTheBarShowsProgress)
{
    TMyAnalyser w;
    w.SetAufnahme(true);
    w.SetSample(0, 0x01);
    w.SetSample(41, 0xA5);
    w.SetSample(99, 0x80);
    w.SetSample(100, 0xFF);   // beyond the sweep: ignored
    w.SetSample(-1, 0xFF);
    const uint8_t a5[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(w.Traces[k]->Samples[0], k == 0 ? 1 : 0) << k;
        EXPECT_EQ(w.Traces[k]->Samples[41], a5[k]) << k;
        EXPECT_EQ(w.Traces[k]->Samples[99], k == 7 ? 1 : 0) << k;
    }
    // The bar shows the latest accepted position plus one: 99 gives 100. It stays there after the
    // rejected writes at 100 and -1, and the later write at 41 gives 42.
    EXPECT_EQ(w.Progress(), 100);
    w.SetSample(41, 0xA5);
    EXPECT_EQ(w.Progress(), 42);
    // Ending a sweep empties the bar; the traces keep their samples.
    w.SetAufnahme(false);
    EXPECT_EQ(w.Progress(), 0);
    EXPECT_EQ(w.Traces[0]->Samples[41], 1);
    w.SetAufnahme(true);
    w.SetSample(10, 0);
    // Choosing the external clock ends the running sweep and disables both clock lists.
    w.RB_ExtClick();
    EXPECT_FALSE(w.GetAufnahme());
    EXPECT_FALSE(w.CB_Systemtakt->isEnabled());
    EXPECT_FALSE(w.CB_TimeBase->isEnabled());
}

// High at the top, edges at x = round(i W / 101); fill paints high
// stretches white behind the line.
TEST(AnalyserTrace, PictureOfATrace)
{
    // SampleX(i, W) = round(i * W / 101), so on a 202-wide trace sample 30 maps to 60 and sample
    // 60 maps to 120. A width of 303 puts sample 50 on exactly 150.0, so no rounding happens
    // there.
    TKanalDisplay t;
    t.resize(202, 12);
    for (int i = 0; i < 100; ++i)
        t.Samples[i] = i >= 30 && i < 60;
    EXPECT_EQ(TKanalDisplay::SampleX(30, 202), 60);
    EXPECT_EQ(TKanalDisplay::SampleX(99, 202), 198);
    EXPECT_EQ(TKanalDisplay::SampleX(1, 101), 1);
    EXPECT_EQ(TKanalDisplay::SampleX(50, 303), 150);   // 150.0 exactly
    // The colour's low byte is red, so 0x0000FF draws as qRgb(255, 0, 0).
    t.Colour = 0x0000FF;
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "fill" : "line");
        t.Fill = fill;
        QImage img(202, 12, QImage::Format_RGB32);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            TCanvas c(&p);
            t.DrawTrace(c);
        }
        const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
        EXPECT_EQ(img.pixel(20, 11), red);    // low at the bottom
        EXPECT_EQ(img.pixel(20, 0), black);
        EXPECT_EQ(img.pixel(90, 0), red);     // high at the top
        EXPECT_EQ(img.pixel(60, 5), red);     // rising edge at x = 60
        EXPECT_EQ(img.pixel(120, 5), red);    // falling edge at x = 120
        // x = 90 lies between the edges at 60 and 120, so only in fill mode is it white behind the
        // line. x = 150 comes after the fall and stays black either way.
        EXPECT_EQ(img.pixel(90, 6), fill ? white : black);
        EXPECT_EQ(img.pixel(150, 6), black);
        EXPECT_EQ(img.pixel(199, 11), black) << "the trace ends at round(99 W / 101)";
    }
}

// Only the right button shows the cursor. A press at x = 10 is held at 60, the traces' left edge.
// Moves are followed only while the cursor is shown, so the move to 200 after release leaves it at
// 150.
TEST_F(AnalyserWindow, CursorFollowsTheRightButtonAndStaysRightOfTheTraces)
{
    w->resize(470, 310);
    w->PB_DisplayMouseDown(int(Qt::LeftButton), 100);
    EXPECT_FALSE(w->CursorShown());
    w->PB_DisplayMouseDown(int(Qt::RightButton), 10);
    EXPECT_TRUE(w->CursorShown());
    EXPECT_EQ(w->CursorX(), 60);
    w->PB_DisplayMouseMove(150);
    EXPECT_EQ(w->CursorX(), 150);
    // Releasing a different button does not hide the cursor.
    w->PB_DisplayMouseUp(int(Qt::LeftButton), 150);
    EXPECT_TRUE(w->CursorShown());
    w->PB_DisplayMouseUp(int(Qt::RightButton), 150);
    EXPECT_FALSE(w->CursorShown());
    w->PB_DisplayMouseMove(200);
    EXPECT_EQ(w->CursorX(), 150);
}

// T+ and T- act on the list of the selected clock; TGS cycles the triggers.
TEST_F(AnalyserWindow, Hotkeys)
{
    // SelectClock(0) picks the system clock, so two T+ presses (hotkey 1) step CB_Systemtakt 0 → 1
    // → 2 and leave the time base alone.
    w->SelectClock(0);
    element->HotkeyDownHandler(1);
    element->HotkeyDownHandler(1);
    EXPECT_EQ(w->CB_Systemtakt->currentIndex(), 2);
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 0);
    // Hotkey 4 selects the time clock. From then on, T+ and T- move CB_TimeBase, which stops at 0
    // and at its last entry 6.
    element->HotkeyDownHandler(4);
    EXPECT_TRUE(w->RB_Time->isChecked());
    element->HotkeyDownHandler(2);   // at 0 already
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 0);
    w->CB_TimeBase->setCurrentIndex(6);
    element->HotkeyDownHandler(1);   // at the last entry
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 6);
    element->HotkeyDownHandler(2);
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 5);
    EXPECT_EQ(w->CB_Systemtakt->currentIndex(), 2);
    // Hotkey 5 selects the external clock, after which T+ changes neither list.
    element->HotkeyDownHandler(5);
    element->HotkeyDownHandler(1);   // Ext has no list
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 5);
    EXPECT_EQ(w->CB_Systemtakt->currentIndex(), 2);

    // Hotkey 7 steps the trigger and wraps from the last entry, 10, to 0, where the start button
    // is shown again.
    w->SetTriggerIndex(10);
    element->HotkeyDownHandler(7);
    EXPECT_EQ(w->GetTriggerIndex(), 0);
    EXPECT_TRUE(w->SB_Start->isVisibleTo(w));
    element->HotkeyDownHandler(7);
    EXPECT_EQ(w->GetTriggerIndex(), 1);
    // After hotkey 6 the edge reads negative, and hotkey 8 sets ManualTrigger.
    element->HotkeyDownHandler(6);
    EXPECT_FALSE(w->GetTriggerPositiv());
    element->HotkeyDownHandler(8);
    EXPECT_TRUE(w->ManualTrigger);
    // The hook takes the place of real printing and only counts calls. Printing happens on the
    // key's release, not on its press.
    int printed = 0;
    TMyAnalyser::PrintHook() = [&](TMyAnalyser&) { ++printed; };
    element->HotkeyDownHandler(9);
    EXPECT_EQ(printed, 0);
    element->HotkeyUpHandler(9);
    EXPECT_EQ(printed, 1);
}

// Saves the element's state under "MainModul.AN1" and loads it into a second linked component.
// Then each of the 24 keys (eight settings plus a name and a colour per channel) is removed in
// turn, and LoadState must refuse every time.
TEST_F(AnalyserWindow, PanelStateNeedsAll24Keys)
{
    test::TempDir dir;
    const std::string path = dir.file("state.ini");
    w->SetTriggerPositiv(false);
    w->SetToolsVisible(false);
    w->SetTriggerIndex(5);
    w->SelectClock(1);
    w->CB_Systemtakt->setCurrentIndex(3);
    w->CB_TimeBase->setCurrentIndex(4);
    // The name is 40 characters long: the state file keeps all of it, while the project stream
    // below keeps 30.
    const std::string longName(40, 'n');
    w->Labels[2]->SetCaption(longName);
    w->Traces[7]->Colour = 0x123456;
    {
        // UpdateFile writes the file. The scope then ends this object before a second TIniFile
        // opens the same path.
        TIniFile ini(path);
        element->SaveState(ini, "MainModul");
        ini.UpdateFile();
    }
    TIniFile ini(path);
    const std::string s = "MainModul.AN1";
    EXPECT_EQ(ini.ReadString(s, "ChName2", ""), longName) << "the state keeps a name whole";
    EXPECT_EQ(ini.ReadInteger(s, "ChColour7", 0), 0x123456);
    // The clock choice is stored as one boolean per radio button, so SelectClock(1) gives SysClock
    // false and TimeClock true.
    EXPECT_FALSE(ini.ReadBool(s, "SysClock", true));
    EXPECT_TRUE(ini.ReadBool(s, "TimeClock", false));

    auto other = MakeObject<TBT_Analyser>();
    TFP_Analyser e2;
    e2.ElementName = "AN1";
    LinkFrontElement(*other, e2);
    TMyAnalyser* v = other->Window();
    // The second window is put into a sweep first, to show that loading the clock choice ends it.
    v->SetAufnahme(true);
    EXPECT_TRUE(e2.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(e2.LoadState(ini, "MainModul", false));
    EXPECT_FALSE(v->GetAufnahme()) << "selecting a clock ends the sweep";
    EXPECT_FALSE(v->GetTriggerPositiv());
    EXPECT_FALSE(v->GetToolsVisible());
    EXPECT_EQ(v->GetTriggerIndex(), 5);
    EXPECT_TRUE(v->RB_Time->isChecked());
    EXPECT_EQ(v->CB_Systemtakt->currentIndex(), 3);
    EXPECT_EQ(v->CB_TimeBase->currentIndex(), 4);
    EXPECT_EQ(v->Labels[2]->Caption(), longName);
    // The loaded name also reaches trigger entry 5, which is channel 2 plus 3.
    EXPECT_EQ(v->TriggerCombo->itemText(5).toStdString(), longName);
    EXPECT_EQ(v->Traces[7]->Colour, 0x123456u);
    // The project cuts the name to 30 characters.
    TStream st;
    TWriter wr(st);
    other->SaveToStream(wr);
    TAnalyserSettingsBlock b;
    const auto bytes = st.bytes();
    // The settings block starts a fixed 260 + 9 + 32 + 32 = 333 bytes before the stream's end.
    // Decode reads it from there.
    const size_t blockAt = bytes.size() - (260 + 9 + 32 + 32);
    b = TAnalyserSettingsBlock::Decode(bytes.data() + blockAt);
    EXPECT_EQ(b.Names[2], std::string(30, 'n'));

    // The eight settings come first, then ChName and ChColour for each channel 0..7, making 24
    // keys.
    std::vector<std::string> keys = {"TriggerPositiv", "ToolsVisible",  "TriggerSignal", "SysClock",
                                     "TimeClock",      "ExtClock",      "SysClockIndex", "TimeClockIndex"};
    for (int i = 0; i < 8; ++i) {
        keys.push_back("ChName" + std::to_string(i));
        keys.push_back("ChColour" + std::to_string(i));
    }
    // Each pass writes a full state to its own file, checks that the key is there, then deletes
    // it. LoadState must return false, so any single missing key fails the whole load.
    for (const std::string& missing : keys) {
        TIniFile part(dir.file(missing + ".ini"));
        element->SaveState(part, "MainModul");
        ASSERT_TRUE(part.ValueExists(s, missing)) << missing;
        part.DeleteKey(s, missing);
        EXPECT_FALSE(e2.LoadState(part, "MainModul", true)) << missing;
    }
}

TEST_F(AnalyserWindow, ElementRecordKeepsItsSizeRaw)
{
    element->resize(333, 222);
    TStream s;
    TWriter wr(s);
    element->WriteData(wr);
    const auto bytes = s.bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The record's last four bytes are checked exactly. Reading the record back must consume every
    // byte and restore 333 x 222.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x4D, 0x01, 0xDE, 0x00}));
    TFP_Analyser back;
    {
        TStream in(bytes, true);
        TReader r(in);
        back.ReadData(r, kCurrentVersion);
        EXPECT_EQ(in.remaining(), 0u);
    }
    EXPECT_EQ(back.size(), QSize(333, 222));
    EXPECT_EQ(back.HintergrundFarbe, 0u);
}

// Submissions: a letter names the list, the rest the entry; a number that
// is none selects entry 0 and "K" takes only 0, 1 and 2.
TEST_F(AnalyserWindow, WebSubmit)
{
    // Cases run in order, each starting from the previous state. "K3" is outside 0..2 and leaves
    // the time clock selected. "Sx" has no number and selects system entry 0. "Q1" names no list
    // and changes nothing. A bare "T" selects trigger 0.
    const struct {
        const char* value;
        int sys, time, trigger, clock;   // clock: 0 Sys, 1 Time, 2 Ext
    } cases[] = {
        {"S4", 4, 2, 3, 0}, {"I5", 4, 5, 3, 0}, {"K1", 4, 5, 3, 1}, {"K3", 4, 5, 3, 1}, {"K2", 4, 5, 3, 2},
        {"T7", 4, 5, 7, 2}, {"Sx", 0, 5, 7, 2}, {"K0", 0, 5, 7, 0}, {"Q1", 0, 5, 7, 0}, {"T", 0, 5, 0, 0},
    };
    // Starting state: system list 1, time base 2, trigger 3. The first case changes only the
    // system list.
    w->CB_Systemtakt->setCurrentIndex(1);
    w->CB_TimeBase->setCurrentIndex(2);
    w->SetTriggerIndex(3);
    for (const auto& k : cases) {
        element->WebSubmit(k.value);
        EXPECT_EQ(w->CB_Systemtakt->currentIndex(), k.sys) << k.value;
        EXPECT_EQ(w->CB_TimeBase->currentIndex(), k.time) << k.value;
        EXPECT_EQ(w->GetTriggerIndex(), k.trigger) << k.value;
        const int clock = w->RB_System->isChecked() ? 0 : w->RB_Time->isChecked() ? 1 : 2;
        EXPECT_EQ(clock, k.clock) << k.value;
    }
    // The last case selected trigger 0, and the start button follows it only through the trigger's
    // change handler.
    EXPECT_TRUE(w->SB_Start->isVisibleTo(w)) << "the change handler ran";
    // After web action 4 the edge reads negative. Action 6 sets ManualTrigger, and action 16 folds
    // the tool panel.
    element->WebAction(4);
    EXPECT_FALSE(w->GetTriggerPositiv());
    element->WebAction(6);
    EXPECT_TRUE(w->ManualTrigger);
    element->WebAction(16);
    EXPECT_FALSE(w->GetToolsVisible());
}

TEST_F(AnalyserWindow, WebFormOffersTheClocks)
{
    test::TempDir dir;
    // The web globals are shared between tests, so they are cleared again at the end.
    PanelGlobals().WebRootFolder = dir.path();
    element->SetFrontplattenNR(2);
    PanelGlobals().WebClientNo = 3;
    element->RuntimeAdjustable = true;
    w->SelectClock(1);
    TStringList lines;
    element->WebPageSnapshot(lines);
    std::string page;
    for (const auto& l : lines)
        page += l + "\n";
    EXPECT_NE(page.find("<form action=\"/Submit\">"), std::string::npos) << page;
    // Field names begin with the web client number and the panel number set above: client 3 and
    // panel 2 give "Client3.FPL2.".
    EXPECT_NE(page.find("name=\"Client3.FPL2."), std::string::npos) << page;
    EXPECT_NE(page.find("<option VALUE=\"K0\">Sys\n<option VALUE=\"K1\"selected>Time\n<option VALUE=\"K2\">Ext\n"
                        "</select> Clock mode</BR>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("VALUE=\"S0\""), std::string::npos) << page;
    EXPECT_NE(page.find("VALUE=\"I6\""), std::string::npos) << page;
    EXPECT_NE(page.find("VALUE=\"T10\""), std::string::npos) << page;
    EXPECT_NE(page.find("</form>"), std::string::npos);

    // The plain page: the snapshot with its map; the manual trigger's area
    // only for the manual trigger.
    element->RuntimeAdjustable = false;
    // With the manual trigger (index 0) selected, the plain page has one more clickable area: 4
    // instead of 3.
    for (int trigger : {0, 1}) {
        w->SetTriggerIndex(trigger);
        TStringList plain;
        element->WebPageSnapshot(plain);
        int areas = 0;
        for (const auto& l : plain)
            areas += l.find("<area") != std::string::npos || l.find("<AREA") != std::string::npos;
        EXPECT_EQ(areas, trigger == 0 ? 4 : 3);
    }
    PanelGlobals().WebClientNo = 0;
    PanelGlobals().WebRootFolder.clear();
}

// The printout in b/w: a frame per trace and the trace in black, the names
// left of the traces, the headline above the display.
TEST_F(AnalyserWindow, PrintoutInBlackAndWhite)
{
    w->resize(470, 310);
    for (int i = 0; i < 100; ++i)
        w->Traces[0]->Samples[i] = i >= 50;
    w->Headline = "Bus";
    w->PrintZoom = 1.0;
    w->PrintOffsetX = 80;
    w->PrintOffsetY = 40;
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TCanvas c(&p);
        // The second argument selects black and white. The page is 600 x 400 and starts white, so
        // any dark pixel was drawn.
        w->DrawTo(c, true, false, 600, 400, nullptr);
        EXPECT_EQ(c.GetWindowOrg(), (TPoint{-80, -40})) << "the origin comes back after the traces";
    }
    // Scale: 600/470 >= 400/310 is false, so s = 600 / 470 * 1.0.
    const double s = 600.0 / 470;
    const int traceTop = w->Traces[0]->y(), h = w->Traces[0]->height(), left = w->Traces[0]->x();
    // Sample 75 lies in the high half (samples 50..99), so the line there is on the trace's top
    // row, shifted by the print offsets and scaled by s.
    const int x = int(std::lround((80 + left + TKanalDisplay::SampleX(75, w->Traces[0]->width())) * s));
    const int yHigh = int(std::lround((40 + traceTop) * s));
    const int yLow = int(std::lround((40 + traceTop + h - 1) * s));
    // A 3 x 3 neighbourhood allows for rounding of the scaled line.
    auto darkNear = [&](int px, int py) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (qGray(img.pixel(px + dx, py + dy)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkNear(x, yHigh));
    EXPECT_FALSE(darkNear(x, (yHigh + yLow) / 2));
    int dark = 0;
    // The band above the scaled top offset, int(40 * s) = 51 rows, must hold the dark pixels of
    // the headline.
    for (int y = 0; y < int(40 * s); ++y)
        for (int xx = 0; xx < 600; ++xx)
            dark += qGray(img.pixel(xx, y)) < 100;
    EXPECT_GT(dark, 0) << "the headline above the display";
}
