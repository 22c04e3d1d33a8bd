// LEDs and a lamp on a front panel: saved and loaded with a project, then
// run headless, each element following its component step by step.
#include "panel/controls/BT_LED.h"
#include "panel/controls/BT_LED_RGB.h"
#include "panel/controls/BT_Lampe.h"
#include "panel/controls/BT_Led_Duo.h"
#include "panel/controls/FP_Lampe.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/IAgaloLED.h"
#include "panel/controls/PanelControls.h"

#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace vk;

namespace {

// Tests panel LEDs and a lamp three ways: they survive a byte-exact save and load with their
// circuit, they follow their components through simulation steps, and their web pages and
// schematic symbols reflect their state. TSupply is a one-output source driving whatever Volts
// holds on each step. PanelCircuitBench wires a sheet to a front panel, then places components
// with a panel element and one supply per input. Its Save writes sheet objects before the panel
// design, and Load reads them back in that same order.
class TSupply : public TIOBauteil {
    VK_CLASS(TSupply)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SUP";
    }
    // Each simulation step republishes the current Volts, so changing Volts between SimStep calls
    // sets that step's input.
    void Calculate() override { SetOutputValue(0, Volts); }
    Extended Volts = 0;
};

struct PanelCircuitBench {
    TFrontplatte win;
    TPlatine sheet;
    PanelCircuitBench()
    {
        // The panel must be bound to the sheet before the seam is set, so components created later
        // get their panel elements through it.
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());
    }
    ~PanelCircuitBench() { sheet.Objects.clear(); }

    // A component at (x, y) with its element on the panel and a supply on each input.
    void Add(const char* cls, int y, int outputs = 0)
    {
        auto o = CreateObjectByName(cls);
        // MoveBy is relative, so subtracting the current position places the component at absolute
        // (1000, y); an object at X=40 moves by 960.
        o->MoveBy(1000 - o->X, y - o->Y);
        auto* comp = static_cast<TIOBauteil*>(o.get());
        // Zero keeps the class's own output count.
        if (outputs)
            comp->SetOutputCount(outputs);
        // Supplies first in drawing order, so the component sees this step's values.
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i = 0; i < comp->InputCount; ++i) {
            auto s = CreateObjectByName("TSupply");
            // Each supply sits at x=400, 40 units above the input it feeds.
            s->MoveBy(400 - s->X, comp->In(i).Y - 40 - s->Y);
            // Supplies are added before the component, so they come earlier in Objects and
            // Supplies() returns them grouped per component in Add order.
            auto& src = static_cast<TIOBauteil&>(sheet.AddObject(std::move(s)));
            wires.push_back({{src.Out(0).X, src.Out(0).Y}, {comp->In(i).X, comp->In(i).Y}});
        }
        auto& c = static_cast<TIOBauteil&>(sheet.AddObject(std::move(o)));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        // The panel element is created only after the component is on the sheet.
        TFP_Element* e = win.Binding().CreateComponentElement(c, *win.Binding().DesignerOf(sheet));
        // Elements are stacked by the component's y: y=2000 puts the element at (20, 200).
        e->move(20, y / 10);
    }
    std::vector<uint8_t> Save()
    {
        TStream s(true);
        TWriter w(s);
        // Element numbers are reassigned before writing, so the saved names and the comparison in
        // the round trip are stable.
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
        // All bytes must be consumed; a leftover means objects and design disagree on the format.
        EXPECT_EQ(s.remaining(), 0u);
    }
    template <class T>
    T& Find()
    {
        // Returns the first object of type T and throws if there is none, so each class is added
        // at most once per bench.
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<T*>(o.get()))
                return *t;
        throw std::runtime_error("missing");
    }
    // The supplies in object order.
    std::vector<TSupply*> Supplies()
    {
        std::vector<TSupply*> v;
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<TSupply*>(o.get()))
                v.push_back(t);
        return v;
    }
};

} // namespace

TEST(PanelCircuit, SavedPanelRunsHeadless)
{
    // Every class created by name, including the test-only TSupply, must be registered first.
    SetUiLanguage(0);
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterPanelControlClasses();
    RegisterClass<TSupply>();

    std::vector<uint8_t> bytes;
    {
        PanelCircuitBench b;
        b.Add("TBTLed", 1000, 3);   // with sensor outputs
        b.Add("TBTDuoLED", 2000);
        b.Add("TBTRGB_LED", 3000);
        b.Add("TBTLampe", 4000);
        auto* lamp = static_cast<TPLampe*>(b.Find<TBTLampe>().FrontElement);
        lamp->BaseColor = 0x00804020;
        lamp->SetNennSpannung(5);
        static_cast<TPLED*>(b.Find<TBTDuoLED>().FrontElement)->ColorBoth = 0x00123456;
        bytes = b.Save();
    }
    PanelCircuitBench b;
    b.Load(bytes);
    auto& led = b.Find<TBTLed>();
    auto& duo = b.Find<TBTDuoLED>();
    auto& rgb = b.Find<TBTRGB_LED>();
    auto& lampBT = b.Find<TBTLampe>();
    auto* ledE = dynamic_cast<TPLED*>(led.FrontElement);
    auto* duoE = dynamic_cast<TDuoLED*>(duo.FrontElement);
    auto* rgbE = dynamic_cast<TRGBLED*>(rgb.FrontElement);
    auto* lampE = dynamic_cast<TPLampe*>(lampBT.FrontElement);
    ASSERT_TRUE(ledE && duoE && rgbE && lampE);
    EXPECT_EQ(ledE->ElementName, "LED1");
    EXPECT_EQ(duoE->ElementName, "DLED1");
    EXPECT_EQ(lampE->ElementName, "LA1");
    EXPECT_EQ(led.OutputCount, 3);
    EXPECT_EQ(duoE->ColorBoth, 0x00123456u);
    EXPECT_EQ(lampE->Lamp->LedPlasticColor(), 0x00804020u);
    // Saving the loaded state must reproduce the original bytes exactly.
    EXPECT_EQ(b.Save(), bytes);

    const auto sup = b.Supplies();
    // One supply per input: the LED has one, the duo two, the RGB three and the lamp one.
    ASSERT_EQ(sup.size(), 7u);   // 1 + 2 + 3 + 1
    b.sheet.SelectAll(false);
    b.sheet.PrepareSimulation();
    struct Step {
        Extended in[7];
        bool led;
        TColor duo, rgb, lamp;
    };
    // Each in[] entry follows Supplies() order: index 0 for the LED, 1–2 for the duo, 3–5 for the
    // RGB and 6 for the lamp, whose colour changes with its voltage against the nominal 5.
    const Step steps[] = {
        {{0, 0, 0, 0, 0, 0, 5}, false, 0x808080, 0x000000, 0x00804020},
        {{5, 5, 0, 5, 2.5L, 0, 2.5L}, true, 0x00FF00, 0x0080FF, 0x00402010},
        {{5, 0, 5, 0, 0, 5, 7.5L}, true, 0x0000FF, 0xFF0000, 0x00C08060},
        {{0, 5, 5, 1, 1, 1, 2}, false, 0x123456, 0x333333, 0x0026130A},
    };
    for (const Step& s : steps) {
        for (size_t i = 0; i < 7; ++i)
            sup[i]->Volts = s.in[i];
        // One step propagates the new supply values through the components into their panel
        // elements.
        b.sheet.SimStep();
        EXPECT_EQ(ledE->Eingeschaltet, s.led);
        EXPECT_EQ(duoE->CurrentColor(), s.duo);
        EXPECT_EQ(rgbE->CurrentColor(), s.rgb);
        EXPECT_EQ(lampE->Lamp->LedPlasticColor(), s.lamp);
    }
    // Stopping switches the LED and duo off, while the RGB and lamp keep the colours from the last
    // step.
    b.sheet.SimStopAll();
    EXPECT_FALSE(ledE->Eingeschaltet);
    EXPECT_FALSE(duoE->Eingeschaltet);
    EXPECT_EQ(rgbE->CurrentColor(), 0x333333u);
    EXPECT_EQ(lampE->Lamp->LedPlasticColor(), 0x0026130Au);
}

// Hints containing markup characters must not appear verbatim in the generated web page.
TEST(PanelCircuit, WebPagesEscapeTheHint)
{
    TPLED led;
    led.ElementName = "LED1";
    led.SetHint("Druck <hoch> & \"voll\"");
    TPLampe lamp;
    lamp.SetHint("<script>");
    // Both element types go through the same check.
    for (TFP_Element* e : {static_cast<TFP_Element*>(&led), static_cast<TFP_Element*>(&lamp)}) {
        TStringList lines;
        e->WebPage(lines);
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        EXPECT_EQ(all.find("<hoch>"), std::string::npos) << all;
        EXPECT_EQ(all.find("<script>"), std::string::npos) << all;
    }
}

TEST(PanelCircuit, SymbolsShowTheLiveState)
{
    // With the program not running, symbols show the live colour only when ShowLiveStates is set.
    Program().Running = false;
    struct Case {
        const char* cls;
        const char* inputName;
        QRgb live, still;
    };
    TPLED led;
    led.SetEingeschaltet(true);
    TDuoLED duo;
    duo.SetDuoLEDStatus(2);
    TRGBLED rgb;
    rgb.SetRGBFarbe(0x00FF00);
    TPLampe lamp;
    lamp.BaseColor = 0x00FF0000;
    lamp.SetNennSpannung(5);
    TFP_Element* elements[] = {&led, &duo, &rgb, &lamp};
    // Entries match elements[] by index; inputName is the expected name of the first input, empty
    // where it has none.
    const Case cases[] = {{"TBTLed", "", qRgb(0, 255, 0), qRgb(128, 128, 128)},
                          {"TBTDuoLED", "L1", qRgb(255, 0, 0), qRgb(128, 128, 128)},
                          {"TBTRGB_LED", "R", qRgb(128, 0, 0), qRgb(128, 0, 0)},
                          {"TBTLampe", "", qRgb(0, 0, 255), qRgb(128, 128, 128)}};
    RegisterPanelControlClasses();
    for (size_t i = 0; i < 4; ++i) {
        auto o = CreateObjectByName(cases[i].cls);
        auto* c = dynamic_cast<TFrontComponent*>(o.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->In(0).Name, cases[i].inputName);
        c->MoveBy(200 - c->X, 200 - c->Y);
        // Each symbol gets a pre-set element so its painted colour comes from that element's
        // state.
        LinkFrontElement(*c, *elements[i]);
        for (bool live : {true, false}) {
            c->ShowLiveStates = live;
            QImage img(600, 600, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            TCanvas canvas(&p);
            c->Paint(canvas);
            p.end();
            // The pixel 11 units above the symbol centre shows the live or the still colour.
            EXPECT_EQ(img.pixel(c->CenterX(), c->CenterY() - 11), live ? cases[i].live : cases[i].still)
                << cases[i].cls << " live " << live;
        }
        // The element is unlinked before the component is destroyed at the end of this iteration,
        // since the elements outlive it.
        c->SetFrontElement(nullptr);
    }
}
