// The LED elements, their components in a running circuit, their records
// and the sensor outputs.
#include "panel/controls/BT_LED.h"
#include "panel/controls/BT_LED_RGB.h"
#include "panel/controls/BT_Led_Duo.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/PanelControls.h"

#include "panel/base/Bt_Front.h"
#include "panel/base/ElementRegistry.h"
#include "panel/base/PanelGlobals.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QPainter>

using namespace vk;

namespace {

// Drives a fixed voltage that the test sets between steps.
class TVoltageSource : public TIOBauteil {
    VK_CLASS(TVoltageSource)
public:
    // The source gets one output with the prefix "V". Calculate copies Volts to that output on
    // each step, so the test sets Volts before calling SimStep.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "V";
    }
    void Calculate() override { SetOutputValue(0, Volts); }
    Extended Volts = 0;
};

// MoveBy is relative, so the object is shifted by the difference between (x, y) and its current
// position. The sheet then takes ownership, and the returned reference points at the placed
// object.
template <class T>
T& place(TPlatine& sheet, int x, int y)
{
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return static_cast<T&>(sheet.AddObject(std::move(o)));
}

// One LED component with a source on each input, its element linked.
template <class C, class E>
struct LedCircuit {
    TPlatine sheet;
    // Points into sheet, which owns the component after AddObject.
    C* comp;
    E element;
    std::vector<TVoltageSource*> sources;

    LedCircuit()
    {
        auto c = MakeObject<C>();
        // The component is placed at (1000, 1000) before its pin positions are read.
        c->MoveBy(1000 - c->X, 1000 - c->Y);
        std::vector<std::pair<TPoint, TPoint>> wires;
        // Each input gets one source, at x 400 and 40 units above the input. Pin positions are
        // copied into wires here because c is moved into the sheet below.
        for (int i = 0; i < c->InputCount; ++i) {
            const TBauteilPin& in = c->In(i);
            auto& src = place<TVoltageSource>(sheet, 400, in.Y - 40);
            wires.push_back({{src.Out(0).X, src.Out(0).Y}, {in.X, in.Y}});
            sources.push_back(&src);
        }
        comp = static_cast<C*>(&sheet.AddObject(std::move(c)));
        // Wires are added only once both ends of each wire exist on the sheet.
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        LinkFrontElement(*comp, element);
        sheet.SelectAll(false);
    }
    // Values are assigned to the sources in input order, and then one simulation step carries them
    // through; pass one value per input.
    void step(std::initializer_list<Extended> volts)
    {
        size_t i = 0;
        for (Extended v : volts)
            sources[i++]->Volts = v;
        sheet.SimStep();
    }
};

std::vector<uint8_t> PanelLEDRecord(const TFP_Element& e)
{
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

class PanelLED : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        // Registers the test source with the class registry, the same registry used to create
        // objects by name.
        RegisterClass<TVoltageSource>();
    }
    void TearDown() override
    {
        // Resets the global state the tests change: the dialog hook, the running flag and the
        // language.
        DialogHooks().RunModal = nullptr;
        Program().Running = false;
        SetUiLanguage(0);
    }
};

} // namespace

TEST_F(PanelLED, SingleLedFollowsItsInputAndGoesDarkAtTheEnd)
{
    LedCircuit<TBTLed, TPLED> c;
    c.element.SetEingeschaltet(true);
    c.sheet.PrepareSimulation();
    EXPECT_FALSE(c.element.Eingeschaltet);   // the start switches it off

    struct Step {
        Extended volts;
        bool lit;
        TColor colour;
    };
    // The switching threshold is 2.5 V: 2.4 V leaves the LED grey 0x808080, and 2.5 V lights it
    // green 0x00FF00. The repeated 5 V step checks a steady input.
    const Step steps[] = {{0, false, 0x808080}, {5, true, 0x00FF00}, {5, true, 0x00FF00},
                          {2.4L, false, 0x808080}, {2.5L, true, 0x00FF00}, {0, false, 0x808080}};
    int repaints = c.element.RepaintRequests;
    bool before = false;
    for (const Step& s : steps) {
        c.step({s.volts});
        EXPECT_EQ(c.element.Eingeschaltet, s.lit) << double(s.volts);
        EXPECT_EQ(c.element.CurrentColor(), s.colour) << double(s.volts);
        // Only a change reaches the element.
        repaints += s.lit != before;
        before = s.lit;
        // The changes 0→5, 5→2.4, 2.4→2.5 and 2.5→0 each add one repaint, four in all; the
        // repeated 5 V step adds none.
        EXPECT_EQ(c.element.RepaintRequests, repaints);
    }
    c.step({5});
    EXPECT_TRUE(c.element.Eingeschaltet);
    // Stopping the run switches a lit LED off.
    c.sheet.SimStopAll();
    EXPECT_FALSE(c.element.Eingeschaltet);
}

TEST_F(PanelLED, DuoLedShowsTheColourOfItsInputs)
{
    LedCircuit<TBTDuoLED, TDuoLED> c;
    EXPECT_EQ(c.comp->In(0).Name, "L1");
    EXPECT_EQ(c.comp->In(1).Name, "L2");
    c.sheet.PrepareSimulation();
    struct Step {
        Extended l1, l2;
        uint8_t status;
        TColor colour;
    };
    // The status is a mask of lit inputs: 1 for L1 (green), 2 for L2 (blue 0x0000FF), 3 for both
    // (0x00FFFF), and 0 shows grey.
    const Step steps[] = {{0, 0, 1, 0x808080},   // unchanged inputs leave the status alone
                          {5, 0, 1, 0x00FF00}, {0, 5, 2, 0x0000FF}, {5, 5, 3, 0x00FFFF},
                          {0, 0, 0, 0x808080}, {5, 0, 1, 0x00FF00}};
    for (const Step& s : steps) {
        c.step({s.l1, s.l2});
        EXPECT_EQ(c.element.DuoLEDStatus, s.status);
        EXPECT_EQ(c.element.CurrentColor(), s.colour);
    }
    c.step({0, 5});
    c.sheet.SimStopAll();
    EXPECT_FALSE(c.element.Eingeschaltet);
    EXPECT_EQ(c.element.DuoLEDStatus, 2);   // kept while off
    EXPECT_EQ(c.element.CurrentColor(), 0x808080u);

    // 7 lies outside 0..3, so it resets the status to 0 and the LED stays off.
    c.element.SetDuoLEDStatus(7);
    EXPECT_EQ(c.element.DuoLEDStatus, 0);
    EXPECT_FALSE(c.element.Eingeschaltet);
}

TEST_F(PanelLED, RgbLedMixesThreeVoltagesAndKeepsItsColour)
{
    LedCircuit<TBTRGB_LED, TRGBLED> c;
    EXPECT_EQ(c.comp->In(2).Name, "B");
    c.sheet.PrepareSimulation();
    struct Step {
        Extended r, g, b;
        TColor colour;
    };
    // 5 V is full scale, 255 per channel, and inputs clamp: -1 V gives 0 and 10 V gives 255.
    // TColor keeps red in the low byte, so red at 2.5 V (127.5) with green at 5 V gives 0x00FF80.
    // 0.01 V gives 0.51, which rounds to 1; 0.03 V gives 1.53, which rounds to 2.
    const Step steps[] = {{2.5L, 5, 0, 0x00FF80},   // 127.5 rounds to the even 128
                          {-1, 10, 0, 0x00FF00},    {0, 0, 5, 0xFF0000},
                          {0.01L, 0, 0, 0x000001},  {0.03L, 0, 0, 0x000002}};
    for (const Step& s : steps) {
        c.step({s.r, s.g, s.b});
        EXPECT_EQ(c.element.RGBFarbe, s.colour);
        EXPECT_EQ(c.element.CurrentColor(), s.colour);
    }
    const int repaints = c.element.RepaintRequests;
    c.step({0.03L, 0, 0});
    // The same inputs give the same colour, so no repaint is requested.
    EXPECT_EQ(c.element.RepaintRequests, repaints);
    c.sheet.SimStopAll();
    // Stopping the run does not reset the mixed colour.
    EXPECT_EQ(c.element.RGBFarbe, 0x000002u);
}

TEST_F(PanelLED, ComponentsNamesAndRegistry)
{
    // Registers the control classes so the components below can be created by name.
    RegisterPanelControlClasses();
    struct Case {
        const char* cls;
        const char* prefix;
        int inputs;
        int32_t help;
        const char* german;
        const char* french;
        const char* element;
    };
    for (const Case& k : {Case{"TBTLed", "LED", 1, 18005, "LED", "Led", "TPLED"},
                          Case{"TBTDuoLED", "DLED", 2, 18010, "Duo-LED", "Led double", "TDuoLED"},
                          Case{"TBTRGB_LED", "RGB", 3, 18012, "RGB-LED", "Led RGB", "TRGBLED"}}) {
        // Languages 0 and 2: only the default name follows the language, while the prefix, input
        // count and help context stay the same.
        for (int lang : {0, 2}) {
            SetUiLanguage(lang);
            auto o = CreateObjectByName(k.cls);
            ASSERT_TRUE(o) << k.cls;
            auto* c = dynamic_cast<TIOBauteil*>(o.get());
            EXPECT_EQ(c->Prefix, k.prefix);
            EXPECT_EQ(c->InputCount, k.inputs);
            EXPECT_EQ(c->OutputCount, 0);
            EXPECT_EQ(c->HelpContext, k.help);
            EXPECT_EQ(c->GetDefaultName(), lang == 2 ? k.french : k.german);
            // The stored element class finds its element whatever its case.
            auto e = CreateElementByName(c->FrontElementClass);
            ASSERT_TRUE(e) << c->FrontElementClass;
            EXPECT_EQ(e->ClassName(), k.element);
        }
    }
    TRGBLED rgb;
    TDuoLED duo;
    TPLED led;
    // These flags tell the three element classes apart.
    EXPECT_TRUE(rgb.IsRgb && duo.IsDuo && !led.IsDuo && !led.IsRgb);
    EXPECT_EQ(rgb.Hint, "RGB-LED");
    EXPECT_EQ(duo.Hint, "Duo-LED");
    // A fresh LED element is 16 by 16, transparent, with a border width of 1.
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_TRUE(led.GetBisteTransparent());
    EXPECT_EQ(led.BorderWidth, 1);
    // Round LEDs keep their proportions, the others resize freely.
    EXPECT_EQ(led.AspectRatio(), 1);
    led.Shape = 1;
    // Shapes 1 and 3 return 0, so they resize freely.
    EXPECT_EQ(led.AspectRatio(), 0);
    led.Shape = 3;
    EXPECT_EQ(led.AspectRatio(), 0);
}

TEST_F(PanelLED, RecordRoundTripAndOldFiles)
{
    TDuoLED a;
    a.ColorLed1 = 0x112233;
    a.ColorLed2 = 0x445566;
    a.ColorBoth = 0x778899;
    a.Color = 0x00ABCDEF;
    a.Shape = 5;
    a.Text = "Kühl <1>";
    a.LedFont.Name = "ARIAL";
    a.LedFont.Height = -15;
    a.LedFont.Style = fsBold | fsStrikeOut;
    a.LedFont.Color = 0x0000FF;
    a.resize(40, 24);
    // Status 3 is set only to show that it is not written: the loaded copy comes back with 1.
    a.SetDuoLEDStatus(3);
    const auto bytes = PanelLEDRecord(a);

    TDuoLED b;
    TStream s(bytes, true);
    TReader r(s);
    b.ReadData(r, kCurrentVersion);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.ColorLed1, 0x112233u);
    EXPECT_EQ(b.ColorLed2, 0x445566u);
    EXPECT_EQ(b.ColorBoth, 0x778899u);
    EXPECT_EQ(b.Color, 0x00ABCDEFu);
    EXPECT_EQ(b.Shape, 5);
    EXPECT_EQ(b.Text, "Kühl <1>");
    EXPECT_EQ(b.LedFont.Name, "ARIAL");
    EXPECT_EQ(b.LedFont.Height, -15);
    EXPECT_EQ(b.LedFont.Style, fsBold | fsStrikeOut);
    EXPECT_EQ(b.LedFont.Color, 0x0000FFu);
    EXPECT_EQ(b.size(), QSize(40, 24));
    EXPECT_EQ(b.DuoLEDStatus, 1);   // states are not stored
    EXPECT_FALSE(b.Eingeschaltet);
    // Writing the loaded copy must give the same bytes, so every stored field survives the round
    // trip.
    EXPECT_EQ(PanelLEDRecord(b), bytes);

    // Old files: records of version 39 and 2 from their fields; the size of
    // version 39 comes from the LED's own size field.
    auto oldRecord = [](int version, uint8_t shape, int16_t size, uint32_t colour) {
        TStream s;
        TWriter w(s);
        w.WriteInteger(7);          // id
        w.WriteBoolean(true);       // transparent
        // Versions above 2 add the panel number, the hint "alt" and a flag; a version-2 record
        // goes straight from the transparency flag to the LED fields.
        if (version > 2) {
            w.WriteInteger(1);      // panel, no size
            w.WriteString("alt");
            w.WriteBoolean(false);
        }
        // The raw LED fields follow: two 32-bit colours, the shape byte and a 16-bit size.
        WriteRaw32(w, 0x0000FF00);
        WriteRaw32(w, colour);
        WriteRaw8(w, shape);
        WriteRaw16(w, size);
        // Version 3 and later append two more 32-bit colours.
        if (version >= 3) {
            WriteRaw32(w, 0x000000FF);
            WriteRaw32(w, 0x0000FFFF);
        }
        return s.bytes();
    };
    struct Case {
        uint8_t shape;
        int16_t size;
        uint8_t shapeAfter;
        QSize sizeAfter;
    };
    // In old records the size is one number. Shape 2 becomes shape 1 with 10 x 20, shape 0 stays
    // square at 20 x 20, and shape 1 with size 21 gives 21 x 10. The non-square shapes take half
    // the stored size as their short side.
    for (const Case& k : {Case{2, 20, 1, {10, 20}}, Case{0, 20, 0, {20, 20}}, Case{1, 21, 1, {21, 10}}}) {
        TPLED e;
        e.Color = 0x123456;
        const auto rec = oldRecord(39, k.shape, k.size, 0xFF00000F);
        TStream s(rec, true);
        TReader r(s);
        e.ReadData(r, 39);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(e.Shape, k.shapeAfter);
        EXPECT_EQ(e.size(), k.sizeAfter);
        EXPECT_EQ(e.Hint, "alt");
        EXPECT_EQ(e.Color, 0x123456u);   // a system colour is not applied
        EXPECT_EQ(e.ColorLed2, 0x0000FFu);
    }
    TPLED v2;
    const auto rec2 = oldRecord(2, 1, 12, 0x00FFFFFF);
    TStream s2(rec2, true);
    TReader r2(s2);
    v2.ReadData(r2, 2);
    EXPECT_EQ(s2.remaining(), 0u);
    EXPECT_EQ(v2.Color, 0x00FFFFFFu);
    EXPECT_EQ(v2.ColorLed2, 0x0000FFu);   // the default stays
    // Version 2 follows the same halving rule: shape 1 with size 12 gives 12 x 6.
    EXPECT_EQ(v2.size(), QSize(12, 6));

    // A cut record fails cleanly.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    TPLED d;
    TStream s3(cut, true);
    TReader r3(s3);
    // With three bytes missing, reading runs past the end and throws StreamError rather than
    // returning a partial element.
    EXPECT_THROW(d.ReadData(r3, kCurrentVersion), StreamError);
}

TEST_F(PanelLED, SensorOutputs)
{
    LedCircuit<TBTLed, TPLED> c;
    // The dialog's check box gives the component its three outputs.
    DialogHooks().RunModal = [](QDialog& d) {
        // The dialog is shown so that its rows exist before the first row's check box is ticked
        // and OK is clicked.
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.HelpContext, 18005);
        EXPECT_EQ(dlg.Caption(), "LED");
        static_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows[0]->Editor)->Check->setChecked(true);
        dlg.OKBtn->click();
        return 1;
    };
    EXPECT_EQ(c.comp->EditProperties(), 1);
    ASSERT_EQ(c.comp->OutputCount, 3);
    EXPECT_EQ(c.comp->Out(0).Name, "S");
    EXPECT_EQ(c.comp->Out(1).Name, "R");
    EXPECT_EQ(c.comp->Out(2).Name, "L");
    c.sheet.PrepareSimulation();

    TPLED& e = c.element;
    // Each call runs one step with 0 V and compares each output with 2.5 V. "S", "R" and "L" mark
    // the high outputs in that order, and "-" marks a low one.
    auto outs = [&] {
        c.step({0});
        return std::string{c.comp->Out(0).Value >= 2.5 ? 'S' : '-', c.comp->Out(1).Value >= 2.5 ? 'R' : '-',
                           c.comp->Out(2).Value >= 2.5 ? 'L' : '-'};
    };
    EXPECT_EQ(outs(), "---");
    e.SensorMouseMove(5, 5);
    // Moving the pointer inside the element raises S.
    EXPECT_EQ(outs(), "S--");
    e.SensorMouseDown(Qt::LeftButton);
    // Pressing the left button raises L alongside S.
    EXPECT_EQ(outs(), "S-L");
    e.SensorMouseMove(30, 5);   // out of the LED: "S" clears at once, "L" stays
    EXPECT_EQ(outs(), "--L");
    e.SensorMouseUp(Qt::LeftButton);
    // Releasing the left button clears L.
    EXPECT_EQ(outs(), "---");
    e.SensorMouseMove(16, 16);   // the edge still counts as inside
    e.SensorMouseDown(Qt::RightButton);
    // With the pointer at the corner, the right button raises R together with S.
    EXPECT_EQ(outs(), "SR-");

    // An element parked on an inactive panel reports nothing.
    QWidget parking;
    PanelGlobals().HiddenPanel = &parking;
    e.setParent(&parking);
    EXPECT_EQ(outs(), "---");
    // Parking the element also drops the right button's state.
    EXPECT_FALSE(e.RightDown);
    e.setParent(nullptr);
    PanelGlobals().HiddenPanel = nullptr;

    // Unchecking removes the outputs again, also when the dialog is cancelled.
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        dlg.show();
        static_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows[0]->Editor)->Check->setChecked(false);
        dlg.CancelBtn->click();
        return 2;
    };
    EXPECT_EQ(c.comp->EditProperties(), 2);
    EXPECT_EQ(c.comp->OutputCount, 3);
}

TEST_F(PanelLED, ShapesAreDrawnInTheLedColour)
{
    // Pixels of the shape painter inside a 36 x 16 area of a white picture.
    struct Case {
        int shape;
        QPoint inside, outside;
    };
    TFont font;
    for (const Case& k : {Case{0, {20, 10}, {3, 3}}, Case{1, {3, 3}, {1, 1}}, Case{2, {20, 14}, {4, 4}},
                          Case{3, {20, 5}, {4, 16}}, Case{4, {30, 10}, {4, 3}}, Case{5, {8, 10}, {36, 3}},
                          Case{6, {20, 10}, {20, 10}}}) {
        // Each shape is drawn into the rectangle (2, 2)–(38, 18) of a white 40 x 20 image.
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            // TColor 0x0000FF keeps red in the low byte, so QImage reads the painted pixels back
            // as qRgb(255, 0, 0).
            canvas.Pen.Color = 0x0000FF;
            canvas.Brush.Color = 0x0000FF;
            DrawLedShape(canvas, {2, 2, 38, 18}, k.shape, font, "");
        }
        // Shape 6 paints nothing at its sample point when the text is empty, so only its outside
        // point, which is the same pixel, is checked.
        if (k.shape != 6)
            EXPECT_EQ(img.pixel(k.inside), qRgb(255, 0, 0)) << k.shape;
        EXPECT_EQ(img.pixel(k.outside), qRgb(255, 255, 255)) << k.shape;
    }
    // The glowing text takes the LED colour.
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TCanvas canvas(&p);
        canvas.Brush.Color = 0x00FF00;
        font.Height = -20;
        font.Color = 0x000000;
        // Shape 6 with the text "WWW", a green brush and a black font colour.
        DrawLedShape(canvas, {0, 0, 60, 30}, 6, font, "WWW");
    }
    bool green = false, black = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            green |= img.pixel(x, y) == qRgb(0, 255, 0);
            black |= img.pixel(x, y) == qRgb(0, 0, 0);
        }
    EXPECT_TRUE(green);
    // The text pixels take the brush colour, and none take the font's black.
    EXPECT_FALSE(black);
}

TEST_F(PanelLED, PropertyDialogRows)
{
    struct Case {
        bool duo, transparent, ok;
        std::vector<std::string> labels;
    };
    // These rows follow the colour rows in every LED dialog.
    const std::vector<std::string> tail = {"Stil", "Text", "Text", "Schriftart", "Stil", "Farbe", "Optionen",
                                           "Hinweistext"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // A transparent LED has no background row, and a duo LED shows three colour rows instead of
    // one.
    for (const Case& k : {Case{false, true, true, with({"Farbe"})},
                          Case{false, false, false, with({"Farbe", "Hintergrund"})},
                          Case{true, true, true, with({"Farbe [LED1]", "Farbe [LED2]", "Farbe [LED1 + LED2]"})}}) {
        std::unique_ptr<TPLED> e = k.duo ? std::make_unique<TDuoLED>() : std::make_unique<TPLED>();
        e->SetBisteTransparent(k.transparent);
        std::vector<std::string> labels;
        int help = 0;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
            dlg.show();
            help = dlg.HelpContext;
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            // The index of the first row after the colour rows is the style combo; styleRow + 2 is
            // the second "Text" row.
            const size_t styleRow = k.labels.size() - tail.size();
            // Index 6 selects shape 6 in the style combo.
            static_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows[styleRow]->Editor)->Combo->setCurrentIndex(6);
            static_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows[styleRow + 2]->Editor)->Edit->setText("AN");
            (k.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return k.ok ? 1 : 2;
        };
        EXPECT_EQ(e->EditProperties(), k.ok ? 1 : 2);
        EXPECT_EQ(labels, k.labels);
        EXPECT_EQ(help, k.duo ? 18010 : 18005);
        // Only OK applies the edits; Cancel leaves shape 0 and an empty text.
        EXPECT_EQ(e->Shape, k.ok ? 6 : 0);
        EXPECT_EQ(e->Text, k.ok ? "AN" : "");
    }
}
