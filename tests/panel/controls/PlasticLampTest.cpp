// The plastic lamp: brightness from the voltage, its component in a run,
// its record and its dialog.
#include "panel/controls/BT_Lampe.h"
#include "panel/controls/FP_Lampe.h"
#include "panel/controls/IAgaloLED.h"

#include "panel/base/Bt_Front.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace vk;

namespace {

// The same one-output source pattern: Calculate puts Volts on output 0 on each step.
class TVoltage : public TIOBauteil {
    VK_CLASS(TVoltage)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "U";
    }
    void Calculate() override { SetOutputValue(0, Volts); }
    Extended Volts = 0;
};

class PlasticLamp : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
    void TearDown() override
    {
        // Clears the global dialog hook and resets the language so that other tests start clean.
        DialogHooks().RunModal = nullptr;
        SetUiLanguage(0);
    }
};

// Serialises a lamp's record to bytes for byte-for-byte comparison.
std::vector<uint8_t> PlasticLampRecord(const TFP_Element& e)
{
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

} // namespace

TEST_F(PlasticLamp, BrightnessFollowsTheVoltage)
{
    TPLampe lamp;
    lamp.BaseColor = 0x00804020;
    lamp.SetNennSpannung(5);
    // Before any actual voltage is set, the lamp shows BaseColor unchanged.
    EXPECT_EQ(lamp.Lamp->LedPlasticColor(), 0x00804020u);
    struct Case {
        Extended volts;
        TColor colour;
        Extended actual;
    };
    // Traced on base 0x00804020 (red 0x20, green 0x40, blue 0x80) at 5 V nominal. 2.5 V is half of
    // nominal and halves each channel to 0x00402010; 2 V gives the same dim 0x0026130A as 0 V.
    // Above nominal, each channel gains the brightest channel's headroom (0x80 to 0xFF, 127) times
    // the excess: 7.5 V adds 64, and 12 V, clamped to 10, adds 127.
    for (const Case& k : {Case{0, 0x0026130A, 0}, Case{2, 0x0026130A, 2}, Case{2.5L, 0x00402010, 2.5L},
                          Case{5, 0x00804020, 5}, Case{7.5L, 0x00C08060, 7.5L}, Case{12, 0x00FFBF9F, 10},
                          Case{-5, 0x00804020, 5}, Case{-20, 0x00FFBF9F, 10}}) {
        lamp.SetIstSpannung(k.volts);
        EXPECT_EQ(lamp.Lamp->LedPlasticColor(), k.colour) << double(k.volts);
        // The actual voltage is kept as a magnitude capped at twice the nominal voltage: 12 gives
        // 10, -5 gives 5 and -20 gives 10.
        EXPECT_EQ(lamp.IstSpannung, k.actual);
        EXPECT_TRUE(lamp.Eingeschaltet);
        // The lamp stays on at every voltage, including 0.
        EXPECT_TRUE(lamp.Lamp->LedOn());
    }
    // The same voltage again changes and repaints nothing.
    lamp.SetIstSpannung(3);
    const int repaints = lamp.RepaintRequests;
    const int renders = lamp.Lamp->Renders;
    lamp.SetIstSpannung(3);
    // -3 has the same magnitude as 3, so neither of these calls repaints or re-renders.
    lamp.SetIstSpannung(-3);
    EXPECT_EQ(lamp.RepaintRequests, repaints);
    EXPECT_EQ(lamp.Lamp->Renders, renders);

    // No headroom: white stays white.
    EXPECT_EQ(TPLampe::LampColor(0xFFFFFF, 5, 8), 0xFFFFFFu);
    EXPECT_EQ(TPLampe::LampColor(0xFFFFFF, 5, 5), 0xFFFFFFu);
    // A nominal voltage of 0 has no scale: the lamp stays dim.
    EXPECT_EQ(TPLampe::LampColor(0x00804020, 0, 0), 0x0026130Au);
    TPLampe zero;
    zero.BaseColor = 0x00804020;
    zero.SetIstSpannung(3);
    // Setting a nominal voltage of 0 after an actual 3 V resets the actual voltage to 0 and leaves
    // the lamp dim.
    zero.SetNennSpannung(0);
    EXPECT_EQ(zero.Lamp->LedPlasticColor(), 0x0026130Au);
    EXPECT_EQ(zero.IstSpannung, 0);
}

TEST_F(PlasticLamp, ElementDefaultsAndLampSize)
{
    struct Case {
        int lang;
        const char* hint;
        const char* name;
    };
    for (const Case& k : {Case{0, "Plastiklampe", "Plastikleuchte"}, Case{1, "Plastic lamp", "Plastic lamp"},
                          Case{2, "Lampe plastique", "Lampe plastique"}}) {
        // In language 0 the hint and the default name differ; in languages 1 and 2 they are the
        // same string.
        SetUiLanguage(k.lang);
        TPLampe e;
        EXPECT_EQ(e.Hint, k.hint);
        auto c = MakeObject<TBTLampe>();
        EXPECT_EQ(c->GetDefaultName(), k.name);
        EXPECT_EQ(c->Prefix, "LA");
        EXPECT_EQ(c->HelpContext, 18015);
        EXPECT_EQ(c->FrontElementClass, "TPLampe");
        EXPECT_EQ(c->InputCount, 1);
        EXPECT_EQ(c->OutputCount, 0);
    }
    TPLampe e;
    EXPECT_EQ(e.size(), QSize(32, 32));
    EXPECT_EQ(e.minimumSize(), QSize(16, 16));
    // The lamp's plastic depth defaults to 1, and the element's own base colour to blue 0x0000FF.
    EXPECT_EQ(e.Lamp->LedPlasticDepth(), 1);
    EXPECT_FALSE(e.Lamp->isEnabled());
    // The lamp fills the element: 32 less the sunken border on both sides.
    EXPECT_EQ(e.Lamp->geometry(), QRect(0, 0, 32, 32));
    EXPECT_EQ(e.Lamp->LedWidth(), 28);
    EXPECT_EQ(e.BaseColor, 0x0000FFu);
}

TEST_F(PlasticLamp, ComponentDrivesTheLampInARun)
{
    TPlatine sheet;
    auto src = MakeObject<TVoltage>();
    src->MoveBy(400 - src->X, 1000 - src->Y);
    TVoltage& u = static_cast<TVoltage&>(sheet.AddObject(std::move(src)));
    auto comp = MakeObject<TBTLampe>();
    comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
    TBTLampe& c = static_cast<TBTLampe&>(sheet.AddObject(std::move(comp)));
    // The source's output is wired straight to the lamp's single input.
    sheet.AddWire({u.Out(0).X, u.Out(0).Y}, {c.In(0).X, c.In(0).Y});
    TPLampe lamp;
    lamp.BaseColor = 0x00804020;
    lamp.SetNennSpannung(5);
    LinkFrontElement(c, lamp);
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    EXPECT_EQ(lamp.Lamp->LedPlasticColor(), 0x00804020u);   // no start operation
    // Each step's colour matches the direct-call table for base 0x00804020 at 5 V nominal.
    for (auto [volts, colour] : {std::pair<Extended, TColor>{2.5L, 0x00402010}, {7.5L, 0x00C08060},
                                 {0, 0x0026130A}, {12, 0x00FFBF9F}}) {
        u.Volts = volts;
        sheet.SimStep();
        EXPECT_EQ(lamp.Lamp->LedPlasticColor(), colour) << double(volts);
    }
    sheet.SimStopAll();
    EXPECT_EQ(lamp.Lamp->LedPlasticColor(), 0x00FFBF9Fu);   // the last colour stays
}

TEST_F(PlasticLamp, RecordRoundTripAndOldFiles)
{
    TPLampe a;
    a.resize(40, 30);
    a.BaseColor = 0x00804020;
    a.Lamp->SetLedClass(ialcRomb);
    a.Lamp->SetOuterBorderStyle(iablsUp);
    a.Lamp->SetOuterBorderDepth(4);
    a.SetNennSpannung(12);
    a.SetIstSpannung(3);
    const auto bytes = PlasticLampRecord(a);

    TPLampe b;
    // b is driven to full brightness first, so loading must bring it back to the base colour.
    b.SetNennSpannung(12);   // the same nominal voltage as last applied
    b.SetIstSpannung(12);
    {
        TStream s(bytes, true);
        TReader r(s);
        b.ReadData(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
    }
    EXPECT_EQ(b.size(), QSize(40, 30));
    EXPECT_EQ(b.BaseColor, 0x00804020u);
    EXPECT_EQ(b.Lamp->LedClass(), ialcRomb);
    EXPECT_EQ(b.Lamp->OuterBorderStyle(), iablsUp);
    EXPECT_EQ(b.Lamp->OuterBorderDepth(), 4);
    EXPECT_EQ(b.NennSpannung, 12);
    // After loading the lamp shows its base colour.
    EXPECT_EQ(b.Lamp->LedPlasticColor(), 0x00804020u);
    // The outer border depth of 4 applies on each side: 40 - 8.
    EXPECT_EQ(b.Lamp->LedWidth(), 40 - 8);
    EXPECT_EQ(PlasticLampRecord(b), bytes);

    // A version-2 record: the short element record, no nominal voltage.
    TStream o;
    TWriter ow(o);
    ow.WriteInteger(7);        // id
    ow.WriteBoolean(false);    // not transparent
    // In this layout the width and height are written as full integers.
    ow.WriteInteger(40);
    ow.WriteInteger(30);
    WriteRaw32(ow, 0x00804020);
    WriteRaw8(ow, ialcRomb);
    ow.WriteInteger(0);
    ow.WriteInteger(4);
    WriteRaw8(ow, iablsUp);
    const std::vector<uint8_t> old = o.bytes();
    TPLampe c;
    TStream s(old, true);
    TReader r(s);
    c.ReadData(r, 2);
    EXPECT_EQ(s.remaining(), 0u);
    // A version-2 record has no nominal field, so the nominal voltage is 5.
    EXPECT_EQ(c.NennSpannung, 5);
    EXPECT_EQ(c.size(), QSize(40, 30));
    EXPECT_EQ(c.Lamp->LedClass(), ialcRomb);
    EXPECT_EQ(c.Lamp->LedPlasticColor(), 0x00804020u);

    // Turned lamps keep their angle and a damaged size is refused.
    a.Lamp->SetAngle(900);
    const auto turned = PlasticLampRecord(a);
    TPLampe d;
    TStream s2(turned, true);
    TReader r2(s2);
    d.ReadData(r2, kCurrentVersion);
    EXPECT_EQ(d.Lamp->Angle(), 900);

    // With four bytes missing, reading throws StreamError.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
    TPLampe e;
    TStream s3(cut, true);
    TReader r3(s3);
    EXPECT_THROW(e.ReadData(r3, kCurrentVersion), StreamError);
}

TEST_F(PlasticLamp, DialogAppliesAndRecolours)
{
    TPLampe lamp;
    lamp.userEdit = true;
    struct Answer {
        bool ok;
        std::string volts;
        int shape, turn, style, depth;
    };
    Answer answer{};
    std::vector<std::string> labels;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.HelpContext, 18015);
        EXPECT_EQ(dlg.Caption(), "Plastiklampe");
        labels.clear();
        for (auto& row : dlg.PropScrollbox->Rows)
            labels.push_back(row->Label);
        auto& rows = dlg.PropScrollbox->Rows;
        // Rows 0, 2, 3, 5 and 6 are the voltage, shape, turn, style and width rows, matching the
        // expected labels.
        static_cast<TEditPropEditor*>(rows[0]->Editor)->Edit->setText(QString::fromStdString(answer.volts));
        static_cast<TComboPropEditor*>(rows[2]->Editor)->Combo->setCurrentIndex(answer.shape);
        static_cast<TComboPropEditor*>(rows[3]->Editor)->Combo->setCurrentIndex(answer.turn);
        static_cast<TComboPropEditor*>(rows[5]->Editor)->Combo->setCurrentIndex(answer.style);
        static_cast<TSpinPropEditor*>(rows[6]->Editor)->Spin->setValue(answer.depth);
        (answer.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
        return answer.ok ? 1 : 2;
    };
    lamp.SetIstSpannung(1);   // dim
    // The voltage is entered with a comma and is read as 12.5.
    answer = {true, "12,5", 1, 3, 0, 3};
    EXPECT_EQ(lamp.EditProperties(), 1);
    const std::vector<std::string> expected = {"Spannung [V]", "Farbe", "Form", "Drehung", "Rand", "Stil",
                                               "Breite", "Optionen", "Hinweistext", "Zur Laufzeit einstellbar"};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(lamp.NennSpannung, 12.5L);
    // Confirming the dialog returns the dim lamp to its base colour 0x0000FF.
    EXPECT_EQ(lamp.Lamp->LedPlasticColor(), 0x0000FFu);   // base colour again
    EXPECT_EQ(lamp.Lamp->LedClass(), ialcRound);
    // Turn index 3 gives -900, which is 270 degrees.
    EXPECT_EQ(lamp.Lamp->Angle(), -900);   // 270 degrees
    EXPECT_EQ(lamp.Lamp->OuterBorderStyle(), iablsUp);
    EXPECT_EQ(lamp.Lamp->OuterBorderDepth(), 3);

    // Unchanged voltage: still recoloured; a bad voltage keeps the old one.
    lamp.SetIstSpannung(0);
    // "0" is not taken as the nominal voltage, so 12.5 stays, yet the lamp still returns to its
    // base colour.
    answer = {true, "0", 1, 3, 0, 3};
    lamp.EditProperties();
    EXPECT_EQ(lamp.NennSpannung, 12.5L);
    EXPECT_EQ(lamp.Lamp->LedPlasticColor(), 0x0000FFu);

    // Cancel keeps everything.
    answer = {false, "3", 4, 1, 2, 6};
    // Cancel returns 2 and applies none of the changed rows.
    EXPECT_EQ(lamp.EditProperties(), 2);
    EXPECT_EQ(lamp.NennSpannung, 12.5L);
    EXPECT_EQ(lamp.Lamp->LedClass(), ialcRound);
    EXPECT_EQ(lamp.Lamp->Angle(), -900);
}
