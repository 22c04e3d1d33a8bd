// The pointer meter, the bars, the counter and the digit and text displays
// on a front panel: saved and loaded with a project, then stepped headless,
// each element following its component; rendered offscreen afterwards.
#include "panel/controls/BT_7Segment.h"
#include "panel/controls/BT_ASCII_Display.h"
#include "panel/controls/BT_Counter.h"
#include "panel/controls/BT_HEX_Display.h"
#include "panel/controls/BT_LEDbar.h"
#include "panel/controls/BT_Leuchtbalken.h"
#include "panel/controls/BT_Zeigerinstrument.h"
#include "panel/controls/PanelControls.h"

#include "app/Frontpl.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/FP_Designer.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <numbers>

using namespace vk;

namespace {

// Test source component with one output. Each Calculate copies Volts to that output, so the test
// drives a display input by assigning Volts; it starts at 0, so an untouched supply drives 0.
class TDisplaySupply : public TIOBauteil {
    VK_CLASS(TDisplaySupply)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "DS";
    }
    void Calculate() override { SetOutputValue(0, Volts); }
    Extended Volts = 0;
};

// Couples one panel window to one sheet. SetPanelSeam makes the window's binding the one that
// element creation and loading use, so each new bench redirects it to itself.
struct PanelDisplaysCircuitBench {
    TFrontplatte win;
    TPlatine sheet;
    PanelDisplaysCircuitBench()
    {
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());
    }
    // Clears the components in the destructor body, before either member is destroyed, so they go
    // while win and its elements still exist.
    ~PanelDisplaysCircuitBench() { sheet.Objects.clear(); }

    // Puts the component at x 1000 and the given y, and gives it one TDisplaySupply per input at x
    // 400, 40 above that input's pin. The supplies enter the sheet before their component and the
    // Add calls run in order, so sheet.Objects holds them in the order the indices at the start of
    // the test rely on. The panel element is moved to (20, y/20); for example, y 3000 puts it at
    // panel y 150.
    void Add(const char* cls, int y)
    {
        auto o = CreateObjectByName(cls);
        o->MoveBy(1000 - o->X, y - o->Y);
        auto* comp = static_cast<TIOBauteil*>(o.get());
        // Wire ends are collected while the pins are known and added only after both ends are on
        // the sheet.
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i = 0; i < comp->InputCount; ++i) {
            auto s = CreateObjectByName("TDisplaySupply");
            s->MoveBy(400 - s->X, comp->In(i).Y - 40 - s->Y);
            auto& src = static_cast<TIOBauteil&>(sheet.AddObject(std::move(s)));
            wires.push_back({{src.Out(0).X, src.Out(0).Y}, {comp->In(i).X, comp->In(i).Y}});
        }
        auto& c = static_cast<TIOBauteil&>(sheet.AddObject(std::move(o)));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        TFP_Element* e = win.Binding().CreateComponentElement(c, *win.Binding().DesignerOf(sheet));
        e->move(20, y / 20);
    }
    // Renumbers elements before writing, then writes the sheet objects followed by the design into
    // one stream; Load reads them back in the same order.
    std::vector<uint8_t> Save()
    {
        TStream s(true);
        TWriter w(s);
        win.RootDesign()->RenumberElements();
        sheet.SaveObjects(w, false);
        win.RootDesign()->WriteDesign(w);
        return s.bytes();
    }
    void Load(const std::vector<uint8_t>& bytes)
    {
        TStream s(bytes, true);
        TReader r(s);
        sheet.LoadObjects(r, kCurrentVersion);
        win.RootDesign()->ReadDesign(r, kCurrentVersion);
        // Every byte of the saved stream must be consumed by the two reads.
        EXPECT_EQ(s.remaining(), 0u);
    }
    // Returns the first object of type T in sheet order and throws when there is none.
    template <class T>
    T& Find()
    {
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<T*>(o.get()))
                return *t;
        throw std::runtime_error("missing");
    }
    // Fetches the panel element attached to the component of class C and throws if it is absent or
    // not an E.
    template <class E, class C>
    E& ElementOf()
    {
        auto* e = dynamic_cast<E*>(Find<C>().FrontElement);
        if (!e)
            throw std::runtime_error("no element");
        return *e;
    }
    std::vector<TDisplaySupply*> Supplies()
    {
        std::vector<TDisplaySupply*> v;
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<TDisplaySupply*>(o.get()))
                v.push_back(t);
        return v;
    }
};

// Fills the image with magenta first so pixels the widget leaves unpainted stand out. It saves the
// result as panel-<name>.png in the build folder and returns it for pixel checks.
QImage Render(QWidget& w, const std::string& name)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img);
    img.save(QStringLiteral(VK_BINARY_DIR "/panel-") + QString::fromStdString(name) + QStringLiteral(".png"));
    return img;
}

} // namespace

TEST(PanelDisplaysCircuit, SavedDisplaysFollowTheirInputsStepByStep)
{
    SetUiLanguage(0);
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterPanelControlClasses();
    RegisterClass<TDisplaySupply>();
    TManualTickTimers manual;

    std::vector<uint8_t> bytes;
    {
        PanelDisplaysCircuitBench b;
        b.Add("TBTZeiger", 1000);
        b.Add("TBTLedBar", 2000);
        b.Add("TBTLeuchtbalken", 3000);
        b.Add("TBTCounter", 4000);
        b.Add("TBT7Segment", 5000);
        b.Add("TBTHexDisplay", 7000);
        b.Add("TBTASCII_Display", 8000);
        b.ElementOf<TMeter, TBTZeiger>().SetMEinheit("V");
        b.ElementOf<TMeter, TBTZeiger>().SetMTraegheit(0);
        b.ElementOf<TCounter, TBTCounter>().SetPreset(5);
        b.ElementOf<THexDisplay, TBTHexDisplay>().SetZeichenFarbe(0x0000FF);
        bytes = b.Save();
    }
    PanelDisplaysCircuitBench b;
    b.Load(bytes);
    // Saving the loaded bench again must reproduce the same bytes.
    EXPECT_EQ(b.Save(), bytes);
    auto& meter = b.ElementOf<TMeter, TBTZeiger>();
    auto& ledBar = b.ElementOf<TLEDBAR, TBTLedBar>();
    auto& lightBar = b.ElementOf<TLeuchtbalken, TBTLeuchtbalken>();
    auto& counter = b.ElementOf<TCounter, TBTCounter>();
    auto& seg = b.ElementOf<T7Segment, TBT7Segment>();
    auto& hex = b.ElementOf<THexDisplay, TBTHexDisplay>();
    auto& ascii = b.ElementOf<TASCII_Display, TBTASCII_Display>();
    EXPECT_EQ(meter.MEinheit(), "V");
    EXPECT_EQ(counter.Preset(), 5);
    EXPECT_EQ(hex.ZeichenFarbe(), 0x0000FFu);
    EXPECT_EQ(counter.ElementName, "CO1");

    const auto sup = b.Supplies();
    // The counter's supplies are 3 to 5, with 4 never set. The 7-segment has 6 to 12 and the hex
    // display 13 to 16. The ASCII display has 17 to 26: eight bus bits, then clk at 25 and clear
    // at 26.
    ASSERT_EQ(sup.size(), 27u);   // 1 + 1 + 1 + 3 + 7 + 4 + 10
    TDisplaySupply* const meterIn = sup[0];
    TDisplaySupply* const ledIn = sup[1];
    TDisplaySupply* const lightIn = sup[2];
    TDisplaySupply* const up = sup[3];
    TDisplaySupply* const reset = sup[5];
    TDisplaySupply* const* segIn = &sup[6];
    TDisplaySupply* const* hexIn = &sup[13];
    TDisplaySupply* const* bus = &sup[17];
    TDisplaySupply* const clk = sup[25];
    TDisplaySupply* const clear = sup[26];

    b.sheet.SelectAll(false);
    b.sheet.PrepareSimulation();
    reset->Volts = 5;
    clear->Volts = 5;
    meterIn->Volts = 50;
    ledIn->Volts = 50;
    lightIn->Volts = 70;
    for (int i : {0, 1, 2, 3, 6})
        segIn[i]->Volts = 5;
    // Inputs 0 and 2 high give 1 + 4 = 5, which is the '5' expected below.
    hexIn[0]->Volts = 5;
    hexIn[2]->Volts = 5;
    const char* text = "Hi";
    // Each character of "Hi" gets bit i of its code on bus[i], then one step with up and clk high
    // and one with them low. The two characters give two rising and falling edges, which the
    // counter check counts on top of its preset of 5.
    for (const char* c = text; *c; ++c) {
        for (int i = 0; i < 8; ++i)
            bus[i]->Volts = (*c >> i) & 1 ? 5 : 0;
        up->Volts = 5;
        clk->Volts = 5;
        b.sheet.SimStep();
        up->Volts = 0;
        clk->Volts = 0;
        b.sheet.SimStep();
    }
    EXPECT_NEAR(meter.Movement->TargetAngle, std::numbers::pi, 1e-12);
    EXPECT_EQ(ledBar.LitCount(), 5);
    EXPECT_EQ(lightBar.LEDProzent(), 70);
    EXPECT_EQ(lightBar.Shown(), lightBar.PercentToPos(70));
    EXPECT_EQ(counter.Count(), 7) << "preset 5 from the load, two falling edges";
    EXPECT_EQ(seg.Painter->SegmentPattern(), TLcdDisplay::DigitPattern(3));
    EXPECT_EQ(hex.ShownChar(), '5');
    EXPECT_EQ(ascii.Lines(), (std::vector<std::string>{"Hi"}));

    // Offscreen: a few pixels of each look.
    const QImage seven = Render(seg, "seven-segment");
    // Samples the top centre and the left upper quarter of the widget; with the pattern for 3, the
    // first must be lit and the second dark.
    EXPECT_EQ(seven.pixelColor(seg.width() / 2, 4), TColorToQColor(seg.Painter->LightOnColor()));    // a
    EXPECT_EQ(seven.pixelColor(4, seg.height() / 4), TColorToQColor(seg.Painter->LightOffColor()));  // f
    const QImage bar = Render(ledBar, "led-bar");
    EXPECT_EQ(bar.pixelColor(ledBar.width() / 2, ledBar.LedRect(9).top + ledBar.LedRect(9).height() / 2),
              TColorToQColor(ledBar.LedColor(10)));
    EXPECT_EQ(bar.pixelColor(ledBar.width() / 2, ledBar.LedRect(0).top + ledBar.LedRect(0).height() / 2),
              TColorToQColor(0x808080));
    const QImage hexPic = Render(hex, "hex");
    // Counts exact pure-red pixels. The 0x0000FF set before saving has to reach the painter as red
    // after the load.
    int red = 0;
    for (int y = 0; y < hexPic.height(); ++y)
        for (int x = 0; x < hexPic.width(); ++x)
            red += hexPic.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 10);
    const QImage meterPic = Render(meter, "meter");
    const TPoint tip = meter.Movement->PointerTip(std::numbers::pi);
    // FrameWidth is added on both axes to the tip position, and the pixel checked lies 5 below it.
    EXPECT_EQ(meterPic.pixelColor(meter.FrameWidth() + tip.x, meter.FrameWidth() + tip.y + 5), QColor(255, 0, 0));
    Render(counter, "counter");
    Render(lightBar, "light-bar");
    Render(ascii, "ascii");

    // The end of a run: dark digit, "0", empty memo and bars, pointer parked.
    b.sheet.SimStopAll();
    EXPECT_EQ(seg.Painter->SegmentPattern(), 0);
    EXPECT_EQ(hex.ShownChar(), '0');
    EXPECT_TRUE(ascii.Lines().empty());
    EXPECT_EQ(ledBar.LitCount(), 0);
    EXPECT_NEAR(meter.Movement->TargetAngle, 5 * std::numbers::pi / 4, 1e-12);
}

// Paints each control class's sheet symbol at (200,200) on white. Every second pixel in both
// directions is sampled, and more than 10 must be neither white nor black.
TEST(PanelDisplaysCircuit, SymbolsPaint)
{
    SetUiLanguage(0);
    RegisterCoreClasses();
    RegisterPanelControlClasses();
    for (const char* cls : {"TBTZeiger", "TBTLedBar", "TBTLeuchtbalken", "TBTCounter", "TBT7Segment",
                            "TBTHexDisplay", "TBTASCII_Display"}) {
        SCOPED_TRACE(cls);
        auto o = CreateObjectByName(cls);
        ASSERT_TRUE(o);
        o->MoveBy(200 - o->X, 200 - o->Y);
        QImage img(600, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            o->Paint(canvas);
        }
        int coloured = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                coloured += img.pixelColor(x, y) != QColor(Qt::white) && img.pixelColor(x, y) != QColor(Qt::black);
        EXPECT_GT(coloured, 10);
    }
}
