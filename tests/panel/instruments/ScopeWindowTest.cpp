// The oscilloscope window and its panel element: the time and voltage
// tables, the display picture, the threshold dialog, hotkeys, panel state,
// the element record, the web page and submissions, preview and printing.
#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/DialogHooks.h"
#include "core/Hotkey.h"
#include "core/NumberFormat.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Oszillograph.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QPushButton>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <thread>

using namespace vk;

namespace {

// Each test gets a fresh scope component and panel element linked together, with a pointer to the
// window the link provides. TearDown clears both global hooks because tests install lambdas that
// capture their locals by reference; a hook left set would call into a finished test's dead frame.
class ScopeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        SetDecimalSeparator(".");   // the texts below; a German desktop shows a comma
        scope = MakeObject<TBT_Scope>();
        element = std::make_unique<TFP_Scope>();
        element->ElementName = "SCP1";
        // The window is read only after linking. The assertion below stops the test early, since
        // every test goes through w.
        LinkFrontElement(*scope, *element);
        w = scope->Window();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        // Clearing the hooks brings back the normal modal loop and normal printing for whatever
        // runs next.
        DialogHooks().RunModal = nullptr;
        TOscillograph::PrintHook() = nullptr;
        SetUiLanguage(0);
        SetDecimalSeparator("");
    }
    // Members are destroyed in reverse order of declaration, so the element goes before the scope
    // that owns the window it docks.
    std::unique_ptr<TBT_Scope> scope;
    std::unique_ptr<TFP_Scope> element;
    // This pointer does not own the window. It stays valid only while scope lives.
    TOscillograph* w = nullptr;
};

} // namespace

// Each factor scales the 0.1 ms base period so that a division holds ten samples. For example,
// entry 5 reads "50 ms" per division, which is 5 ms per sample, or 50 periods of 0.1 ms.
TEST(ScopeTables, TimeDivFactors)
{
    // expected[0] is never indexed by the first loop. Entry 0 and out-of-range entries are checked
    // by the second loop.
    const int32_t expected[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(TOscillograph::TimeDivFactorOf(i), expected[i]) << i;
    // Entry 0 (1 ms/div) and anything outside 1..12 give the 0.1 ms period.
    for (int i : {-1, 0, 13, 100})
        EXPECT_EQ(TOscillograph::TimeDivFactorOf(i), 1) << i;
    EXPECT_STREQ(TOscillograph::TimeDivText(5), "50 ms");
    EXPECT_STREQ(TOscillograph::TimeDivText(12), "10 s");
}

// Index 0 is 1 µV and each step follows the 1-2-5 pattern, so index 18 is 1 V and index 33 is 100
// kV. Index -1, meaning no list selection, yields 5 V.
TEST(ScopeTables, VoltsPerDivision)
{
    const std::pair<int, double> rows[] = {{0, 1e-6}, {1, 2e-6}, {2, 5e-6}, {9, 1e-3}, {17, 0.5},
                                           {18, 1.0}, {20, 5.0}, {21, 10.0}, {27, 1e3}, {33, 1e5},
                                           {-1, 5.0}};
    for (auto [i, v] : rows)
        EXPECT_NEAR(TOscillograph::VoltsPerDiv(i), v, v * 1e-12) << i;
    EXPECT_STREQ(TOscillograph::RangeText(0), "1 µV");
    EXPECT_STREQ(TOscillograph::RangeText(21), "10 V");
    EXPECT_STREQ(TOscillograph::RangeText(33), "100 kV");
}

// ClampRow maps a fractional pixel row into 0..h and sends anything outside to the row just past
// the edge: negative or NaN gives -1, and above h gives h+1, so 100.4 gives 101. Inside the range
// ties round to even, so 49.5 and 50.5 both give 50.
TEST(ScopeTables, RowsZoomAndColours)
{
    const std::tuple<double, int, int> rows[] = {{-0.2, 100, -1}, {0, 100, 0},     {49.5, 100, 50},
                                                 {50.5, 100, 50}, {100, 100, 100}, {100.4, 100, 101},
                                                 {1e30, 100, 101}, {NAN, 100, -1}};
    for (auto [r, h, row] : rows)
        EXPECT_EQ(TOscillograph::ClampRow(r, h), row) << r;
    // The zoom factor is 10^((100 - p) / 100). Position 120 gives 10^-0.2 ≈ 0.630957, and position
    // 80 gives 10^0.2 ≈ 1.5849, the PrintZoom used in the record round trip.
    const std::pair<int, double> zoom[] = {{0, 10}, {100, 1}, {120, 0.630957}, {200, 0.1}};
    for (auto [p, f] : zoom)
        EXPECT_NEAR(TOscillograph::ZoomFactorOf(p), f, 1e-6) << p;
    // Colours are compared as TColor integers, the same form the picture tests pass to
    // TColorToQColor.
    EXPECT_EQ(ScopeColours(fsBlue).Background, 0x800000u);
    EXPECT_EQ(ScopeColours(fsGreen).PrintTrace, 0x008000u);
    EXPECT_EQ(ScopeColours(fsYellow).Trace, 0x00FFFFu);
}

TEST_F(ScopeWindow, CreatedState)
{
    // A window built on its own keeps its construction defaults, trigger entry 0 and time-base
    // entry 0. A scope's linked window starts with trigger -1 and time base 5 instead.
    TOscillograph fresh;
    EXPECT_EQ(fresh.Caption(), "Oszillogramm");
    EXPECT_EQ(fresh.size(), QSize(470, 310));
    EXPECT_EQ(fresh.TriggerCombo->count(), 5);
    EXPECT_EQ(fresh.CB_TimeBase->count(), 13);
    EXPECT_EQ(fresh.RangeACombo->count(), 34);
    EXPECT_EQ(fresh.GetTriggerIndex(), 0);
    EXPECT_EQ(fresh.CB_TimeBase->currentIndex(), 0);
    EXPECT_TRUE(fresh.GetTriggerPositiv());
    EXPECT_TRUE(fresh.GetToolsVisible());
    EXPECT_DOUBLE_EQ(fresh.PrintZoom, 1.0);
    EXPECT_FALSE(fresh.ChannelShown[0] || fresh.ChannelShown[1]);
    // A window built after the language switch shows the French caption.
    SetUiLanguage(2);
    TOscillograph fr;
    EXPECT_EQ(fr.Caption(), "Oscillogramme");

    // The element: hint, size, actions and ten hotkeys.
    EXPECT_EQ(element->GetHint(), "2-Kanal-Scope");
    EXPECT_EQ(element->size(), QSize(320, 192));
    EXPECT_EQ(element->HotkeyList.size(), 10u);
    // The action list has one more entry than there are hotkeys. Entry n belongs to hotkey n, so
    // entry 7 ("= TGS") is the trigger-cycling key 7 and entry 10 ("= PRT") is the print key 10.
    ASSERT_EQ(element->HotkeyActions->size(), 11u);
    EXPECT_EQ((*element->HotkeyActions)[7], "= TGS");
    EXPECT_EQ((*element->HotkeyActions)[10], "= PRT");
    // The docked window fills the element inside its frame.
    EXPECT_EQ(w->geometry(), QRect(1, 1, 318, 190));
    element->show();
    element->resize(400, 300);
    EXPECT_EQ(w->geometry(), QRect(1, 1, 398, 298));
}

TEST_F(ScopeWindow, ToolsFoldAndManualButtonFollowsTheTrigger)
{
    // Entry 1 is the manual trigger, the only entry that shows the start button.
    w->SetTriggerIndex(1);
    EXPECT_TRUE(w->SB_Start->isVisibleTo(w));
    w->SetTriggerIndex(2);
    EXPECT_FALSE(w->SB_Start->isVisibleTo(w));
    // Folding narrows the tool panel to 27 pixels and hides its groups. A second click widens it
    // back to 112 and shows them again.
    w->ToolBtnClick();
    EXPECT_FALSE(w->GetToolsVisible());
    EXPECT_EQ(w->Panel2->width(), 27);
    EXPECT_FALSE(w->TriggerGroup->isVisibleTo(w));
    w->ToolBtnClick();
    EXPECT_EQ(w->Panel2->width(), 112);
    EXPECT_TRUE(w->RangeGroup->isVisibleTo(w));
}

// A sine of 2 V amplitude at 1 V/div over one sweep: rows follow the
// formula, and the gap sits right after the last written sample.
TEST_F(ScopeWindow, DisplayPictureOfASine)
{
    w->SetFarbStil(fsBlue);
    w->SetRangeA(1.0);
    w->ChannelShown[0] = true;
    w->ChannelShown[1] = false;
    // There are 101 samples, indices 0 to 100, with a period of 50 samples. At 1 V/div the 2 V
    // peaks lie two divisions from the centre line.
    for (int i = 0; i <= 100; ++i)
        w->AddSample(i, 0, false, 2.0 * std::sin(2 * M_PI * i / 50.0));
    w->LastIndex = 100;
    // The size checks ensure at least one pixel per sample step and enough rows for the probes
    // below.
    const int W = w->PB_Display->width(), H = w->PB_Display->height();
    ASSERT_GT(W, 100);
    ASSERT_GT(H, 50);
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        TCanvas c(&p);
        w->DrawScreen(c, TRect{0, 0, W, H}, true);
    }
    if (const char* out = std::getenv("VK_SCOPE_IMAGE"))   // to look at the picture
        img.save(QString::fromUtf8(out));
    const QRgb trace = TColorToQColor(0xFFFF00).rgb();
    const QRgb back = TColorToQColor(0x800000).rgb();
    EXPECT_EQ(img.pixel(1, 1), back);
    // dx is pixels per sample step, with 100 steps across the width. k is pixels per volt, with
    // ten divisions of 1 V over the height. For H = 200, k = 20, and sample 12 (sin ≈ 0.998) lands
    // near row 100 - 40 = 60.
    const double dx = W / 100.0, k = (H / 10.0) / 1.0;
    const int mid = H / 2;
    for (int j : {5, 12, 25, 37, 60, 99}) {
        const int x = int(std::lrint(j * dx));
        // The expected row goes through ClampRow, so the probe rounds exactly as the drawing does.
        const int y = TOscillograph::ClampRow(mid - 2.0 * std::sin(2 * M_PI * j / 50.0) * k, H);
        EXPECT_EQ(img.pixel(x, y), trace) << "sample " << j;
    }
    // A gap after sample 40: no trace between samples 40 and 41 (a steep part).
    w->LastIndex = 40;
    img.fill(Qt::black);
    {
        QPainter p(&img);
        TCanvas c(&p);
        w->DrawScreen(c, TRect{0, 0, W, H}, false);
    }
    auto traceInColumn = [&](int x) {
        for (int y = 0; y < H; ++y)
            if (img.pixel(x, y) == trace)
                return true;
        return false;
    };
    const int x40 = int(std::lrint(40 * dx)), x41 = int(std::lrint(41 * dx));
    // Only the columns strictly between the two sample x positions are checked, so the end points
    // of the neighbouring segments cannot cause a false failure.
    for (int x = x40 + 1; x < x41; ++x)
        EXPECT_FALSE(traceInColumn(x)) << x;
    EXPECT_TRUE(traceInColumn(int(std::lrint(30.5 * dx))));
    EXPECT_TRUE(traceInColumn(int(std::lrint(41.5 * dx))));
    // A value off the screen lies on the row just outside.
    w->AddSample(50, 0, false, 1000);
    // At 1 V/div, 1000 V gives a row far above the top, and ClampRow turns it into -1.
    EXPECT_EQ(TOscillograph::ClampRow(mid - 1000 * k, H), -1);
}

TEST_F(ScopeWindow, ThresholdDialogTakesOnlyAConfirmedNumber)
{
    struct Case {
        const char* text;
        int result;
        double after;
    };
    // In order: a comma decimal is accepted even with "." set, exponent notation is read,
    // confirmed text that is not a number leaves 0.5 unchanged, and a cancel (result 2) leaves 0.5
    // even for a valid number.
    const Case cases[] = {{"1,25", 1, 1.25}, {"-3e-2", 1, -0.03}, {"abc", 1, 0.5}, {"7", 2, 0.5}};
    for (const Case& k : cases) {
        w->Threshold = 0.5;
        std::string label, shown, caption;
        int help = 0;
        // The hook stands in for the modal loop. It records what the dialog shows, types the
        // case's text, presses the matching button and returns the same result code.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
            help = dlg.HelpContext;
            caption = dlg.windowTitle().toStdString();
            label = dlg.PropScrollbox->Rows[0]->Label;
            auto* edit = static_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows[0]->Editor)->Edit;
            shown = edit->text().toStdString();
            edit->setText(k.text);
            (k.result == 1 ? dlg.OKBtn : dlg.CancelBtn)->click();
            return k.result;
        };
        w->SchwelleBtnClick();
        EXPECT_EQ(help, 18075);
        EXPECT_EQ(caption, "Trigger");
        EXPECT_EQ(label, "Schwelle");
        // The current threshold is shown formatted with the "." separator set in SetUp.
        EXPECT_EQ(shown, "0.5");
        EXPECT_DOUBLE_EQ(w->Threshold, k.after) << k.text;
    }
}

TEST_F(ScopeWindow, HotkeysStepTheListsAndCycleTheTrigger)
{
    w->RangeACombo->setCurrentIndex(1);
    // Hotkeys 1 and 3 move a range list toward lower indices (more sensitive) and stop at entry 0.
    // Hotkeys 2 and 4 move the other way and stop at the last entry, 33.
    element->HotkeyDownHandler(1);   // A+
    EXPECT_EQ(w->RangeACombo->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(w->GetRangeA(), 1e-6);
    element->HotkeyDownHandler(1);   // stays at the top
    EXPECT_EQ(w->RangeACombo->currentIndex(), 0);
    w->RangeBCombo->setCurrentIndex(33);
    element->HotkeyDownHandler(4);   // B- at the last entry stays
    EXPECT_EQ(w->RangeBCombo->currentIndex(), 33);
    element->HotkeyDownHandler(3);
    EXPECT_EQ(w->RangeBCombo->currentIndex(), 32);
    EXPECT_DOUBLE_EQ(w->GetRangeB(), 5e4);
    w->SetAufnahme(true);
    // Key 6 steps the time base from entry 5 to 6. As with any time-base change, this ends a
    // running sweep.
    element->HotkeyDownHandler(6);   // slower time base ends the sweep
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 6);
    EXPECT_FALSE(w->GetAufnahme());

    w->SetTriggerIndex(-1);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        element->HotkeyDownHandler(7);
        seen.push_back(w->GetTriggerIndex());
    }
    // Cycling from -1 goes to entry 0, walks the five entries, and wraps from 4 back to 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    element->HotkeyDownHandler(8);
    EXPECT_FALSE(w->GetTriggerPositiv());
    element->HotkeyDownHandler(9);
    EXPECT_TRUE(w->ManualTrigger);
    int printed = 0;
    // The print hook replaces real printing. The counter shows that key 10 prints on release, not
    // on press.
    TOscillograph::PrintHook() = [&](TOscillograph&) { ++printed; };
    element->HotkeyDownHandler(10);
    EXPECT_EQ(printed, 0);
    element->HotkeyUpHandler(10);
    EXPECT_EQ(printed, 1);
}

TEST_F(ScopeWindow, PanelStateNeedsAllSevenKeys)
{
    test::TempDir dir;
    const std::string path = dir.file("state.ini");
    w->CB_TimeBase->setCurrentIndex(8);
    w->SetTriggerIndex(4);
    w->SetTriggerPositiv(false);
    w->RangeACombo->setCurrentIndex(3);
    w->RangeBCombo->setCurrentIndex(19);
    w->SetToolsVisible(false);
    w->Threshold = -1.5;
    {
        TIniFile ini(path);
        element->SaveState(ini, "MainModul");
        ini.UpdateFile();
    }
    TIniFile ini(path);
    // The keys sit in a section named from the given prefix plus the element name. The threshold
    // is stored as text, here "-1.5".
    EXPECT_EQ(ini.ReadInteger("MainModul.SCP1", "TimebaseIndex", -9), 8);
    EXPECT_EQ(ini.ReadString("MainModul.SCP1", "Triggervoltage", ""), "-1.5");

    // The component is built directly, so AfterConstruction is called by hand before linking.
    TBT_Scope other;
    other.AfterConstruction();
    TFP_Scope e2;
    e2.ElementName = "SCP1";
    LinkFrontElement(other, e2);
    TOscillograph* v = other.Window();
    EXPECT_TRUE(e2.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(e2.LoadState(ini, "MainModul", false));
    EXPECT_EQ(v->CB_TimeBase->currentIndex(), 8);
    EXPECT_EQ(v->GetTriggerIndex(), 4);
    EXPECT_FALSE(v->GetTriggerPositiv());
    EXPECT_DOUBLE_EQ(v->GetRangeA(), 1e-5);
    EXPECT_DOUBLE_EQ(v->GetRangeB(), 2.0);
    EXPECT_FALSE(v->GetToolsVisible());
    EXPECT_DOUBLE_EQ(v->Threshold, -1.5);

    // Each file is a complete save with exactly one key removed. Loading must report failure
    // whichever key is missing.
    for (const char* missing : {"TimebaseIndex", "Triggervoltage", "ToolsVisible"}) {
        TIniFile part(dir.file(std::string(missing) + ".ini"));
        element->SaveState(part, "MainModul");
        part.DeleteKey("MainModul.SCP1", missing);
        EXPECT_FALSE(e2.LoadState(part, "MainModul", true)) << missing;
    }
}

TEST_F(ScopeWindow, ElementRecordKeepsItsSizeRaw)
{
    element->resize(333, 222);
    TStream s;
    TWriter wr(s);
    element->WriteData(wr);
    const auto bytes = s.bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The record ends with width and height as little-endian 16-bit values: 333 = 0x014D and 222 =
    // 0x00DE. The position is not stored, so back keeps its own 17, 19 after reading.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x4D, 0x01, 0xDE, 0x00}));
    TFP_Scope back;
    back.move(17, 19);
    TStream in(bytes, true);
    TReader r(in);
    back.ReadData(r, kCurrentVersion);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.geometry(), QRect(17, 19, 333, 222));
    // Dropping the last byte leaves the height incomplete, and the reader throws instead of taking
    // a partial value.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    TStream in2(cut, true);
    TReader r2(in2);
    TFP_Scope broken;
    EXPECT_THROW(broken.ReadData(r2, kCurrentVersion), StreamError);
}

TEST_F(ScopeWindow, PropertyPageSetsTheColourStyleOnOk)
{
    // Cancel runs first, so the OK pass starts from the unchanged blue style. Only OK applies
    // combo entry 2, which is fsYellow.
    for (int result : {2, 1}) {
        std::vector<std::string> labels;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            static_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows[1]->Editor)->Combo->setCurrentIndex(2);
            (result == 1 ? dlg.OKBtn : dlg.CancelBtn)->click();
            return result;
        };
        EXPECT_EQ(element->EditProperties(), result);
        EXPECT_EQ(w->GetFarbStil(), result == 1 ? fsYellow : fsBlue);
        // The page has 15 rows. Row 1, "Anzeige", holds the colour-style combo set above.
        ASSERT_EQ(labels.size(), 15u);
        EXPECT_EQ(labels[0], "Farbe");
        EXPECT_EQ(labels[1], "Anzeige");
        EXPECT_EQ(labels[3], "Hotkey 1");
        EXPECT_EQ(labels[14], "Hinweistext");
    }
}

// Web submissions: list letters select entries as if picked, anything else
// is a threshold; from the web link's own thread they run on the
// user-interface thread.
TEST_F(ScopeWindow, WebSubmissions)
{
    // These are the expected range A, range B, time base and trigger indices, plus the threshold,
    // after each submission. The cases run in order on one window, so each row carries the state
    // forward.
    struct Case {
        const char* value;
        int a, b, t, trig;
        double threshold;
    };
    w->RangeACombo->setCurrentIndex(21);
    w->RangeBCombo->setCurrentIndex(21);
    w->CB_TimeBase->setCurrentIndex(5);
    w->SetTriggerIndex(0);
    w->Threshold = 0.1;
    // "Ix" has no number and selects time base 0. "2,5" is read with a comma. "zz" is not a
    // number, so the threshold stays. "A99" is past the list, so range A ends with no selection
    // (-1).
    const Case cases[] = {
        {"A5", 5, 21, 5, 0, 0.1},   {"B30", 5, 30, 5, 0, 0.1},  {"I9", 5, 30, 9, 0, 0.1},
        {"T1", 5, 30, 9, 1, 0.1},   {"Ix", 5, 30, 0, 1, 0.1},   {"2,5", 5, 30, 0, 1, 2.5},
        {"-0.75", 5, 30, 0, 1, -0.75}, {"zz", 5, 30, 0, 1, -0.75}, {"A99", -1, 30, 0, 1, -0.75},
    };
    for (const Case& k : cases) {
        element->WebSubmit(k.value);
        EXPECT_EQ(w->RangeACombo->currentIndex(), k.a) << k.value;
        EXPECT_EQ(w->RangeBCombo->currentIndex(), k.b) << k.value;
        EXPECT_EQ(w->CB_TimeBase->currentIndex(), k.t) << k.value;
        EXPECT_EQ(w->GetTriggerIndex(), k.trig) << k.value;
        EXPECT_DOUBLE_EQ(w->Threshold, k.threshold) << k.value;
    }
    // With no selection, range A reads as 5 V, the same as VoltsPerDiv(-1).
    EXPECT_DOUBLE_EQ(w->GetRangeA(), 5.0);   // no selection
    EXPECT_DOUBLE_EQ(w->GetRangeB(), 1e4);

    // From another thread: the change is made on this thread.
    QThread* ranOn = nullptr;
    w->RangeACombo->setCurrentIndex(0);
    // The loop pumps this thread's events until the submission from the other thread takes effect.
    // Entry 7 is 2e-4 V on the 1-2-5 table.
    std::thread web([&] { element->WebSubmit("A7"); });
    while (w->RangeACombo->currentIndex() != 7)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    web.join();
    ranOn = w->RangeACombo->thread();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_DOUBLE_EQ(w->GetRangeA(), 2e-4);

    // Actions 4, 6 and 16.
    element->WebAction(4);
    EXPECT_FALSE(w->GetTriggerPositiv());
    w->SetTriggerIndex(2);
    element->WebAction(6);
    EXPECT_TRUE(w->ManualTrigger);
    element->WebAction(16);
    EXPECT_FALSE(w->GetToolsVisible());
}

TEST_F(ScopeWindow, WebFormPage)
{
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    // Panel number 2 and web client 3 appear in the form field names checked below.
    element->SetFrontplattenNR(2);
    PanelGlobals().WebClientNo = 3;
    element->RuntimeAdjustable = false;
    w->Threshold = 0.25;
    // Without the run-time flag: the plain page with the snapshot and its
    // image map (trigger slope and fold buttons, the manual trigger only
    // for "MAN", the whole element).
    for (int trigger : {0, 1}) {
        w->SetTriggerIndex(trigger);
        TStringList plain;
        element->WebPageSnapshot(plain);
        int areas = 0;
        bool map = false;
        for (const auto& l : plain) {
            EXPECT_EQ(l.find("<form"), std::string::npos);
            areas += l.find("<area") != std::string::npos || l.find("<AREA") != std::string::npos;
            map |= l.find("</map>") != std::string::npos;
        }
        EXPECT_TRUE(map);
        EXPECT_EQ(areas, trigger == 1 ? 4 : 3);
    }
    const std::string jpg = test::TempDir::read(element->SnapshotPath());
    ASSERT_GE(jpg.size(), 3u);
    // The snapshot file starts with the JPEG start-of-image marker, 0xFF 0xD8.
    EXPECT_EQ(uint8_t(jpg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpg[1]), 0xD8);

    element->RuntimeAdjustable = true;
    TStringList lines;
    element->WebPageSnapshot(lines);
    std::string page;
    for (const auto& l : lines)
        page += l + "\n";
    // With the run-time flag the page adds a form. Its threshold field is prefilled with 0.25, and
    // an option value "A21" is present, entry 21 being the window's range A.
    EXPECT_NE(page.find("<form action=\"/Submit\">"), std::string::npos);
    EXPECT_NE(page.find("type=\"text\" size=\"30\" maxlength=\"30\" value=\"0.25\"> Trigger Volt</BR>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("name=\"Client3.FPL2."), std::string::npos);
    EXPECT_NE(page.find("VALUE=\"A21\""), std::string::npos) << page;
    EXPECT_NE(page.find("Absenden"), std::string::npos);
    EXPECT_NE(page.find("</form>"), std::string::npos);
    // PanelGlobals is shared, so the web settings go back to the values other tests expect.
    PanelGlobals().WebClientNo = 0;
    PanelGlobals().WebRootFolder.clear();
}

TEST_F(ScopeWindow, PreviewStoresItsSettingsAndPrintsToPdf)
{
    test::TempDir dir;
    TPrintServices saved = PrintServices();
    int printers = 0;
    // There are no printer names. Each printer made writes a numbered PDF in the temporary folder,
    // so a printed page can be found afterwards.
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().MakePrinter = [&](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(dir.file("osc" + std::to_string(printers++) + ".pdf")));
        return p;
    };
    w->Headline = "alt";
    w->ZoomPosition = 100;
    w->PageCenter = true;
    w->ChannelShown[0] = true;
    int painted = 0;
    // Result 2 (cancel) must leave zoom and black-and-white unchanged. Result 6 stores the
    // preview's settings, so the zoom of 120, black-and-white and the "Neu" headline persist.
    for (int result : {2, 6}) {
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TPreviewDlg&>(d);
            dlg.resize(600, 500);
            // FormResize lays out the paint box before its size is read for the preview image.
            dlg.FormResize();
            QImage img(dlg.pvPaintBox->width(), dlg.pvPaintBox->height(), QImage::Format_RGB32);
            QPainter p(&img);
            TCanvas c(&p);
            dlg.OnPaintPreview(c);
            ++painted;
            dlg.TextDlg->HeadlineEdit->setText("Neu");
            // The text callback may be unset, so it is called only if present.
            if (dlg.OnTextChange)
                dlg.OnTextChange();
            dlg.ZoomScroller->setValue(120);
            dlg.CB_SW->setChecked(true);
            return result;
        };
        w->PrintBtnClick();
        if (result == 2) {
            EXPECT_EQ(w->ZoomPosition, 100);
            EXPECT_FALSE(w->BlackWhite);
        }
    }
    EXPECT_EQ(painted, 2);
    EXPECT_EQ(w->ZoomPosition, 120);
    // Zoom position 120 gives 10^-0.2 ≈ 0.630957, as in the zoom table test.
    EXPECT_NEAR(w->PrintZoom, 0.630957, 1e-6);
    EXPECT_TRUE(w->BlackWhite);
    EXPECT_EQ(w->Headline, "Neu");
    // The scale line comes from the linked window's defaults: time base 5 is 50 ms/div and both
    // ranges at 21 are 10 V/div.
    EXPECT_EQ(w->ScaleLine(), "T: 50 ms/div    A: 10 V/div    B: 10 V/div    ");
    PrintServices() = saved;
    // The last printer the preview made printed the page.
    bool found = false;
    // Any numbered file starting with "%PDF" counts, because the number of printers the preview
    // made is not fixed by the test.
    for (int i = 0; i < printers; ++i) {
        const std::string pdf = test::TempDir::read(dir.file("osc" + std::to_string(i) + ".pdf"));
        if (pdf.substr(0, 4) == "%PDF")
            found = true;
    }
    EXPECT_TRUE(found);
}
