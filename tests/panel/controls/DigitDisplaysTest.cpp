// The hex display, the seven-segment digit and the counter: what their
// inputs show, what a run start and end leave, streams, retained state and
// what a change repaints.
#include "DisplayRig.h"

#include "panel/controls/BT_7Segment.h"
#include "panel/controls/BT_Counter.h"
#include "panel/controls/BT_HEX_Display.h"
#include "panel/controls/FP_7Segment.h"
#include "panel/controls/FP_COUNTER.h"
#include "panel/controls/FP_HEX_Display.h"

#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::DisplayRig;

namespace {

// Writes the element into a fresh stream and returns the bytes.
std::vector<uint8_t> DigitDisplaysSave(const TFP_Element& e)
{
    TStream st;
    TWriter w(st);
    e.WriteData(w);
    return st.bytes();
}

// Reads an element back from the saved bytes with stream version 46 by default.
template <class E>
std::unique_ptr<E> DigitDisplaysLoad(const std::vector<uint8_t>& bytes, int version = 46)
{
    auto e = std::make_unique<E>();
    TStream st(bytes, false);
    TReader r(st);
    e->ReadData(r, version);
    // Checks that reading uses exactly the bytes that WriteData wrote.
    EXPECT_EQ(st.remaining(), 0u);
    return e;
}

QColor PixelOf(QWidget& w, int x, int y)
{
    QImage img(w.size(), QImage::Format_RGB32);
    // The magenta fill marks any pixel that the widget leaves unpainted.
    img.fill(Qt::magenta);
    w.render(&img);
    return img.pixelColor(x, y);
}

class DigitDisplays : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
};

// ---- hex display ----

TEST_F(DigitDisplays, HexCharacterFromFourInputs)
{
    struct Row {
        std::vector<int> high;
        char shown;
    };
    // Inputs 0 to 3 weigh 1, 2, 4 and 8. For example, {0, 2} gives 1 + 4 = 5, {1, 3} gives 2 + 8 =
    // 10 and so 'A', and no high input gives '0'.
    const Row rows[] = {
        {{0, 2}, '5'}, {{0, 1, 2, 3}, 'F'}, {{}, '0'}, {{1, 3}, 'A'}, {{0, 3}, '9'},
    };
    DisplayRig<THexDisplay> rig("TBTHexDisplay", {0, 1, 2, 3});
    for (const Row& row : rows) {
        for (int i = 0; i < 4; ++i)
            rig.Set(i, std::find(row.high.begin(), row.high.end(), i) != row.high.end() ? 5 : 0);
        rig.Step();
        EXPECT_EQ(rig.element->ShownChar(), row.shown);
    }
    // The end of a run shows 0 again.
    rig.sheet.SimStopAll();
    // Stopping the run sets the number back to 0.
    EXPECT_EQ(rig.element->Stand(), 0);
    EXPECT_EQ(rig.element->ShownChar(), '0');
}

TEST_F(DigitDisplays, UnwiredHexShowsFAndOutOfRangeKeepsTheCharacter)
{
    DisplayRig<THexDisplay> rig("TBTHexDisplay", {});
    rig.Step();
    // Unwired inputs count as high, so all four give 15 and the display shows 'F'.
    EXPECT_EQ(rig.element->ShownChar(), 'F');
    rig.element->SetStand(7);
    rig.element->SetStand(16);
    EXPECT_EQ(rig.element->ShownChar(), '7');
    rig.element->SetStand(-1);
    EXPECT_EQ(rig.element->ShownChar(), '7');
}

TEST_F(DigitDisplays, HexRepaintsOnlyWhenTheNumberChanges)
{
    DisplayRig<THexDisplay> rig("TBTHexDisplay", {0});
    int repaints = 0;
    // Counts invalidations instead of painting.
    rig.element->InvalidateHook = [&](const TRect&) { ++repaints; };
    rig.Set(0, 5);
    rig.Step();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(rig.element->ShownChar(), 'F');
    rig.Step();
    rig.Step();
    EXPECT_EQ(repaints, 1) << "an unchanged number repaints nothing";
    rig.Set(0, 0);
    rig.Step();
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(rig.element->ShownChar(), 'E');
}

TEST_F(DigitDisplays, HexStreamAndDefaults)
{
    THexDisplay d;
    EXPECT_EQ(d.size(), QSize(21, 26));
    EXPECT_EQ(d.Hint, "HEX-Display");
    // The default character colour is pure green, 0x00FF00.
    EXPECT_EQ(d.ZeichenFarbe(), 0x00FF00u);
    d.SetZeichenFarbe(0x123456);
    d.HintergrundFarbe = 0x654321;
    auto back = DigitDisplaysLoad<THexDisplay>(DigitDisplaysSave(d));
    EXPECT_EQ(back->ZeichenFarbe(), 0x123456u);
    EXPECT_EQ(back->HintergrundFarbe, 0x654321u);
}

TEST_F(DigitDisplays, HexRenderShowsTheCharacterInItsColour)
{
    THexDisplay d;
    // Twice the default size of 21 by 26.
    d.resize(42, 52);
    d.SetStand(1);
    QImage img(d.size(), QImage::Format_RGB32);
    d.render(&img);
    // The picture is saved to a file for inspection; only the pixel checks below decide the
    // result.
    img.save(test::RenderFile("hex-1.png"));
    // Somewhere in the middle column the green figure, the corners black.
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            green += img.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(green, 20);
    EXPECT_EQ(img.pixelColor(3, 3), QColor(0, 0, 0));
}

// ---- seven-segment ----

TEST_F(DigitDisplays, SevenSegmentGeometryFollowsTheSize)
{
    T7Segment s;
    s.DoResize();
    EXPECT_EQ(s.size(), QSize(32, 64));
    EXPECT_EQ(s.Painter->DigitHeight(), 60);
    EXPECT_EQ(s.Painter->DigitWidth(), 28);
    EXPECT_EQ(s.Painter->DigitLineWidth(), 8);
}

TEST_F(DigitDisplays, SevenSegmentPatternsFromInputs)
{
    DisplayRig<T7Segment> rig("TBT7Segment", {0, 1, 2, 3, 4, 5, 6});
    std::vector<std::string> names;
    for (auto& p : rig.comp->Inputs)
        names.push_back(p->Name);
    // Input i drives segment i in order, so index 4 is e and index 5 is f.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    // a, b, c, d, g: the shape of a 3.
    for (int i : {0, 1, 2, 3, 6})
        rig.Set(i, 5);
    rig.Step();
    EXPECT_EQ(rig.element->Painter->SegmentPattern(), TLcdDisplay::DigitPattern(3));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rig.element->Painter->Seg(i), i != 4 && i != 5) << i;
    // After the run the digit is dark.
    rig.sheet.SimStopAll();
    EXPECT_EQ(rig.element->Painter->SegmentPattern(), 0);
}

TEST_F(DigitDisplays, UnwiredSevenSegmentShowsEightAndRebuildsOncePerChange)
{
    DisplayRig<T7Segment> rig("TBT7Segment", {});
    int repaints = 0;
    rig.element->InvalidateHook = [&](const TRect&) { ++repaints; };
    // Taken after setup, because building the rig may already build the digit.
    const int builds = rig.element->Painter->BuildCount();
    rig.Step();
    // Unwired inputs count as high, so all seven bits are set (0x7F) and the digit shows an 8.
    EXPECT_EQ(rig.element->Painter->SegmentPattern(), 0x7F);
    EXPECT_EQ(rig.element->Painter->BuildCount(), builds + 1);
    EXPECT_EQ(repaints, 1);
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.element->Painter->BuildCount(), builds + 1) << "an unchanged pattern builds nothing";
    EXPECT_EQ(repaints, 1) << "an unchanged pattern repaints nothing";
}

TEST_F(DigitDisplays, SegmentPolygonsPaintTheirColours)
{
    TLcdDisplay p;
    p.SetNumDigits(1);
    p.resize(20, 30);
    p.SetSeg(0, true);
    // Picture of digit 0 at 20 by 30 with only segment a lit.
    const QImage& pic = p.Picture(0);
    ASSERT_EQ(pic.size(), QSize(20, 30));
    EXPECT_EQ(pic.pixelColor(10, 2), TColorToQColor(p.LightOnColor()));   // inside a
    EXPECT_EQ(pic.pixelColor(2, 8), TColorToQColor(p.LightOffColor()));   // inside f
    // Point (10, 10) lies between the segments and shows the background colour.
    EXPECT_EQ(pic.pixelColor(10, 10), TColorToQColor(p.BackgroundColor()));   // the hole
    // The element shows its digit: a 3 lights a, b, c, d, g.
    T7Segment s;
    s.resize(40, 80);
    s.DoResize();
    // The pattern is set directly and the digit rebuilt, without a simulation step.
    s.Painter->SetSegmentFields(TLcdDisplay::DigitPattern(3));
    s.Painter->BuildDigits();
    QImage img(s.size(), QImage::Format_RGB32);
    s.render(&img);
    img.save(test::RenderFile("seven-segment-3.png"));
    const QColor on = TColorToQColor(s.Painter->LightOnColor()), off = TColorToQColor(s.Painter->LightOffColor());
    // Each point lies inside one segment of the 40 by 80 element, for example (20, 4) in a at the
    // top and (20, 76) in d at the bottom.
    EXPECT_EQ(img.pixelColor(20, 4), on);    // a
    EXPECT_EQ(img.pixelColor(36, 20), on);   // b
    EXPECT_EQ(img.pixelColor(4, 20), off);   // f
    EXPECT_EQ(img.pixelColor(4, 60), off);   // e
    EXPECT_EQ(img.pixelColor(20, 40), on);   // g
    EXPECT_EQ(img.pixelColor(20, 76), on);   // d
}

TEST_F(DigitDisplays, SevenSegmentStreamKeepsSizeAndColours)
{
    T7Segment s;
    s.resize(50, 90);
    s.Painter->SetLightOnColor(0x0000FF);
    s.Painter->SetLightOffColor(0x000040);
    auto back = DigitDisplaysLoad<T7Segment>(DigitDisplaysSave(s));
    EXPECT_EQ(back->size(), QSize(50, 90));
    EXPECT_EQ(back->Painter->LightOnColor(), 0x0000FFu);
    EXPECT_EQ(back->Painter->LightOffColor(), 0x000040u);
    EXPECT_EQ(back->Painter->DigitHeight(), 86);
}

// ---- counter ----

TEST_F(DigitDisplays, CounterWrapsBothWays)
{
    struct Row {
        int digits;
        int32_t from;
        int step;
        int32_t to;
    };
    const Row rows[] = {
        {4, 9999, +1, 0}, {4, 0, -1, 9999}, {8, 0, -1, 99999999}, {1, 9, +1, 0}, {2, 41, +1, 42},
    };
    for (const Row& row : rows) {
        TCounter c;
        c.SetCStellen(row.digits);
        c.SetCZaehlerstand(row.from);
        row.step > 0 ? c.Increment() : c.Decrement();
        EXPECT_EQ(c.Count(), row.to) << row.digits << " digits from " << row.from;
    }
    TCounter c;
    c.SetCStellen(12);
    // The number of digits is held to 1 to 8, so 12 becomes 8 and 0 becomes 1.
    EXPECT_EQ(c.Digits(), 8);
    c.SetCStellen(0);
    EXPECT_EQ(c.Digits(), 1);
}

TEST_F(DigitDisplays, CounterCountsFallingEdgesAndHoldsThePresetInReset)
{
    DisplayRig<TCounter> rig("TBTCounter", {0, 1, 2});
    std::vector<std::string> names;
    for (auto& p : rig.comp->Inputs)
        names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"|UP", "|DN", "/RST"}));
    EXPECT_EQ(rig.comp->Out(0).Name, "Z");
    rig.Set(2, 5);
    rig.Step();
    EXPECT_EQ(rig.element->Count(), 0);
    rig.Set(0, 5);
    rig.Step();
    EXPECT_EQ(rig.element->Count(), 0) << "a rising edge counts nothing";
    rig.Set(0, 0);
    rig.Step();
    EXPECT_EQ(rig.element->Count(), 1);
    // Output Z carries the count as a value.
    EXPECT_EQ(double(rig.comp->Out(0).Value), 1);
    // Up and down falling in one step.
    rig.Set(0, 5);
    rig.Set(1, 5);
    rig.Step();
    rig.Set(0, 0);
    rig.Set(1, 0);
    rig.Step();
    // Falling edges on up and down in the same step cancel each other, and the count stays at 1.
    EXPECT_EQ(rig.element->Count(), 1);
    // Reset held low: the preset, edges ignored.
    rig.element->SetPreset(7);
    rig.Set(2, 0);
    for (int i = 0; i < 3; ++i) {
        rig.Set(0, 5);
        rig.Step();
        rig.Set(0, 0);
        rig.Step();
        EXPECT_EQ(rig.element->Count(), 7);
    }
    EXPECT_EQ(double(rig.comp->Out(0).Value), 7);
}

TEST_F(DigitDisplays, CounterInvalidatesOnlyChangedCells)
{
    TCounter c;
    c.Painter->resize(80, 24);
    EXPECT_EQ(c.Painter->DigitX(0), 0);
    // Four cells across 80 pixels give 20 pixels each, so DigitX(4) = 80 is the right edge.
    EXPECT_EQ(c.Painter->DigitX(1), 20);
    EXPECT_EQ(c.Painter->DigitX(4), 80);
    c.SetCZaehlerstand(1234);
    std::vector<TRect> rects;
    c.InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    c.SetCZaehlerstand(1239);
    ASSERT_EQ(rects.size(), 1u);
    // From 1234 to 1239 only the last digit changes, so only the cell from 60 to 80 is
    // invalidated.
    EXPECT_EQ(rects[0].left, 60);
    EXPECT_EQ(rects[0].right, 80);
    rects.clear();
    c.SetCZaehlerstand(1239);
    EXPECT_TRUE(rects.empty());
    c.SetCZaehlerstand(2000);
    // From 1239 to 2000 all four digits differ, so four cells are invalidated.
    EXPECT_EQ(rects.size(), 4u);
}

TEST_F(DigitDisplays, CounterHotkeysAndRetainedState)
{
    TCounter c;
    c.ElementName = "CO1";
    c.SetPreset(50);
    ASSERT_EQ(c.HotkeyList.size(), 10u);
    ASSERT_EQ(c.HotkeyActions->size(), 5u);
    const struct {
        int action;
        int32_t expected;
    } keys[] = {{3, 1}, {3, 2}, {4, 1}, {2, 50}, {1, 0}, {4, 9999}, {0, 9999}};
    for (const auto& k : keys) {
        // Each pass assigns key K and the row's action to slot 0, then presses and releases it.
        c.HotkeyList[0]->Key = 'K';
        c.HotkeyList[0]->Action = k.action;
        c.HotkeyDown('K', 0);
        c.HotkeyUp('K', 0);
        EXPECT_EQ(c.Count(), k.expected) << "action " << k.action;
    }
    test::TempDir dir;
    TIniFile ini(dir.file("state.set"));
    // The file is still empty, so nothing is loaded.
    EXPECT_FALSE(c.LoadState(ini, "Panel", true));
    c.SetCZaehlerstand(321);
    c.SaveState(ini, "Panel");
    // The key goes into a section named after the panel and the element name, joined by a dot.
    EXPECT_EQ(ini.ReadInteger("Panel.CO1", "Count", -1), 321);
    TCounter back;
    back.ElementName = "CO1";
    back.SetPreset(5);
    EXPECT_TRUE(back.LoadState(ini, "Panel", true));
    EXPECT_TRUE(back.LoadState(ini, "Panel", false));
    EXPECT_EQ(back.Count(), 321);
    // A missing key gives the preset; a count beyond the digits wraps.
    TIniFile other(dir.file("other.set"));
    back.LoadState(other, "Panel", false);
    EXPECT_EQ(back.Count(), 5);
    other.WriteInteger("Panel.CO1", "Count", 123456);
    back.LoadState(other, "Panel", false);
    // 123456 needs six digits, more than the four the counter has, and the loaded count becomes 0
    // rather than 3456.
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(DigitDisplays, CounterStreamStartsAtThePreset)
{
    TCounter c;
    c.SetCStellen(6);
    c.SetPreset(4711);
    c.SetCZaehlerstand(99);
    c.Painter->DigitColor = 0x00FFFF;
    const auto bytes = DigitDisplaysSave(c);
    auto back = DigitDisplaysLoad<TCounter>(bytes);
    EXPECT_EQ(back->Digits(), 6);
    EXPECT_EQ(back->Preset(), 4711);
    // The count 99 is not stored; a loaded counter starts at its preset.
    EXPECT_EQ(back->Count(), 4711);
    EXPECT_EQ(back->Painter->DigitColor, 0x00FFFFu);
    EXPECT_EQ(back->size(), c.size());
    // Saving the loaded counter again gives the same bytes.
    EXPECT_EQ(DigitDisplaysSave(*back), bytes);
}

TEST_F(DigitDisplays, CounterDialogTakesAnIntegerPresetOnly)
{
    TCounter c;
    c.SetPreset(12);
    // With userEdit set, a changed preset is also copied into the count.
    c.userEdit = true;
    std::string typed;
    DialogHooks().RunModal = [&](QDialog& d) {
        // The newest field: rows of an earlier fill may not be deleted yet.
        QLineEdit* preset = nullptr;
        // The last field that shows the preset "12" is taken, because fields from an earlier fill
        // of the dialog may still exist.
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->text() == "12")
                preset = e;
        if (preset)
            preset->setText(QString::fromStdString(typed));
        static_cast<TDefault_Dlg&>(d).OKBtn->click();
        return 1;
    };
    typed = "34";
    EXPECT_EQ(c.EditProperties(), 1);
    EXPECT_EQ(c.Preset(), 34);
    EXPECT_EQ(c.Count(), 34) << "editable at run time: the count takes the preset";
    c.SetPreset(12);
    // "3.5" is not an integer, so the preset stays at 12.
    typed = "3.5";
    c.EditProperties();
    EXPECT_EQ(c.Preset(), 12);
    // Removes the hook so later tests do not answer the dialog with it.
    DialogHooks().RunModal = nullptr;
}

TEST_F(DigitDisplays, CounterRenderShowsDigitsInCells)
{
    TCounter c;
    c.SetCZaehlerstand(1208);
    QImage img(c.size(), QImage::Format_RGB32);
    c.render(&img);
    img.save(test::RenderFile("counter-1208.png"));
    int white = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            white += img.pixelColor(x, y) == QColor(255, 255, 255);
    EXPECT_GT(white, 30);
    const int fw = c.FrameWidth();
    // Point just inside the lower left of the frame, away from any digit, which is black.
    EXPECT_EQ(img.pixelColor(fw + 2, c.height() - fw - 2), QColor(0, 0, 0));
}

} // namespace

namespace {

// Green pixels of the glyph area of a component around its body centre.
int GreenAround(const QImage& img, const TFrontComponent& c, int dx1, int dy1, int dx2, int dy2)
{
    // Counts pure green pixels in the rectangle from (dx1, dy1) to (dx2, dy2) around the body
    // centre.
    int n = 0;
    for (int y = c.CenterY() + dy1; y < c.CenterY() + dy2; ++y)
        for (int x = c.CenterX() + dx1; x < c.CenterX() + dx2; ++x)
            n += img.pixelColor(x, y) == QColor(0, 255, 0);
    return n;
}

TEST_F(DigitDisplays, LiveSymbolsShowTheElementAndRedrawOnlyOnAChange)
{
    struct Row {
        const char* cls;
        int dx1, dy1, dx2, dy2;   // the glyph's area
    };
    const Row rows[] = {
        {"TBTHexDisplay", -26, -62, 26, 0},
        {"TBT7Segment", -35, -82, 35, 70},
        {"TBTCounter", -40, -31, 40, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        // Each rig type holds a different element class, so there is one pointer per type and only
        // the one for this row is filled.
        std::unique_ptr<DisplayRig<THexDisplay>> hex;
        std::unique_ptr<DisplayRig<T7Segment>> seg;
        std::unique_ptr<DisplayRig<TCounter>> counter;
        TPlatine* sheet = nullptr;
        TIOBauteil* comp = nullptr;
        if (std::string(row.cls) == "TBTHexDisplay") {
            hex = std::make_unique<DisplayRig<THexDisplay>>(row.cls, std::initializer_list<int>{});
            sheet = &hex->sheet;
            comp = hex->comp;
        } else if (std::string(row.cls) == "TBT7Segment") {
            seg = std::make_unique<DisplayRig<T7Segment>>(row.cls, std::initializer_list<int>{});
            sheet = &seg->sheet;
            comp = seg->comp;
        } else {
            counter = std::make_unique<DisplayRig<TCounter>>(row.cls, std::initializer_list<int>{});
            // A non-zero count, so the counter has digits to draw.
            counter->element->SetCZaehlerstand(1234);
            sheet = &counter->sheet;
            comp = counter->comp;
        }
        auto& front = static_cast<TFrontComponent&>(*comp);
        sheet->SetShowLiveStates(true);
        Program().Running = true;
        sheet->SimStep();
        QImage img(1400, 1400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            front.DrawPinStates(canvas);
        }
        EXPECT_GT(GreenAround(img, front, row.dx1, row.dy1, row.dx2, row.dy2), 20) << "the live state in green";
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            front.DrawPinStates(canvas);
        }
        // The second draw follows no change in the element, so nothing green is drawn.
        EXPECT_EQ(GreenAround(img, front, row.dx1, row.dy1, row.dx2, row.dy2), 0) << "unchanged: not drawn again";
        Program().Running = false;
    }
}

} // namespace
