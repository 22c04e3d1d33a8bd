/*
 * Tests the bus driver TBTBustreiber and the address decoder TBTAdressdekoder: class values and
 * translated default names, how SetKind sets the pin counts, the logic through LogicBench, the
 * behaviour of disabled drivers on a shared net, and the property dialogs. Dialogs are answered
 * through answer(), which installs a hook that fills the dialog and then presses OK or Cancel;
 * each dialog test resets DialogHooks at its end so later tests open dialogs normally. The
 * decoder's saved record is checked byte by byte and read back.
 */
#include "components/Bus.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "LogicBench.h"
#include "support/ComponentKit.h"
#include "support/DialogKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Answers the next dialog with `fill`, then OK or Cancel.


} // namespace

TEST(BusDriver, ClassValuesAndWidths)
{
    auto d = MakeObject<TBTBustreiber>();
    EXPECT_EQ(d->Prefix, "DBus");
    EXPECT_EQ(d->HelpContext, 18360);
    EXPECT_TRUE(d->HasDialog);
    EXPECT_EQ(d->Kind(), 0);
    EXPECT_EQ(names(d->Inputs), (std::vector<std::string>{"D0", "D1", "EN"}));
    EXPECT_EQ(names(d->Outputs), (std::vector<std::string>{"D1", "D0"}));
    EXPECT_EQ(d->GetDefaultName(), "Bustreiber\rdigital");
    EXPECT_EQ(d->Label, "Bustreiber digital");
    SetUiLanguage(1);
    EXPECT_EQ(d->GetDefaultName(), "Digital bus\rdriver");
    SetUiLanguage(2);
    EXPECT_EQ(d->GetDefaultName(), "Driver\rbus digital");
    SetUiLanguage(0);

    // Kinds 0 to 3 give 2, 4, 8 and 16 data lines plus EN. They are set out of order to show that
    // the width depends only on the kind. EN is always the last input, and the outputs run in
    // reverse, D(n-1) first down to D0.
    struct Case { int kind, inputs, outputs; } cases[] = {{1, 5, 4}, {3, 17, 16}, {2, 9, 8}, {0, 3, 2}};
    for (auto c : cases) {
        d->SetKind(c.kind);
        EXPECT_EQ(d->InputCount, c.inputs);
        EXPECT_EQ(d->OutputCount, c.outputs);
        EXPECT_EQ(d->Kind(), c.kind);
        EXPECT_EQ(d->In(c.inputs - 1).Name, "EN");
        EXPECT_EQ(d->In(c.inputs - 2).Name, "D" + std::to_string(c.outputs - 1));
        EXPECT_EQ(d->Out(0).Name, "D" + std::to_string(c.outputs - 1));
        EXPECT_EQ(d->Out(c.outputs - 1).Name, "D0");
    }
}

TEST(BusDriver, PassesWhileEnabledAndDrivesNothingWhileDisabled)
{
    LogicBench b;
    auto d = MakeObject<TBTBustreiber>();
    d->SetKind(1);
    // EN and data unconnected: enabled, every line high
    d->Calculate();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, kHigh);
    // 0b0101 sets D0 and D2, so the even outputs are high.
    b.word(*d, "D", 4, 0b0101);
    d->Calculate();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.high(*d, "D" + std::to_string(k)), k % 2 == 0) << k;

    // disabled: 0.0 on every output, an inverted one included
    PinNamed(d->Outputs, "D2").Inverted = true;
    b.set(*d, "EN", 0);
    d->Calculate();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, kLow) << i;
    d->SimStart();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, kLow) << i;
    // enabled again, the inverted output shows the negated line
    b.set(*d, "EN", 1);
    // D2's input is still high from the 0b0101 word, so the inverted D2 output reads low; once D2
    // goes low, it reads high.
    d->Calculate();
    EXPECT_EQ(b.out(*d, "D2"), kLow);
    EXPECT_EQ(b.out(*d, "D1"), kLow);
    b.set(*d, "D2", 0);
    d->Calculate();
    EXPECT_EQ(b.out(*d, "D2"), kHigh);
}

// Two drivers on one wire, one disabled with its output inverted: the net
// carries only what the enabled one drives.
TEST(BusDriver, DisabledDriverAddsNothingToASharedWire)
{
    // Two sources drive the two EN inputs, and both drivers' D0 outputs share the probe's input;
    // the NetOutputs check below confirms both are on one net.
    TPlatine sheet;
    auto& en1 = Place(sheet, MakeObject<TTestSource>(), 200, 1000);
    auto& en2 = Place(sheet, MakeObject<TTestSource>(), 200, 2000);
    auto& d1 = Place(sheet, MakeObject<TBTBustreiber>(), 1000, 1000);
    auto& d2 = Place(sheet, MakeObject<TBTBustreiber>(), 1000, 2000);
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), 2400, 1500);
    sheet.AddWire(WiringPoint(en1.Out(0)), WiringPoint(PinNamed(d1.Inputs, "EN")));
    sheet.AddWire(WiringPoint(en2.Out(0)), WiringPoint(PinNamed(d2.Inputs, "EN")));
    PinNamed(d2.Outputs, "D0").Inverted = true;
    sheet.AddWire(WiringPoint(PinNamed(d1.Outputs, "D0")), WiringPoint(probe.In(0)));
    sheet.AddWire(WiringPoint(PinNamed(d2.Outputs, "D0")), WiringPoint(probe.In(0)));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    ASSERT_EQ(PinNamed(d1.Outputs, "D0").NetOutputs.size(), 2u);

    struct Case { bool e1, e2; bool high; } cases[] = {
        {false, false, false},   // both off: the inverted output must not pull the wire high
        {true, false, true},     // D0 of the first one reads high (unconnected)
        {false, true, false},    // the second one passes its high D0 through the inversion
    };
    for (auto c : cases) {
        en1.SetHigh(c.e1);
        en2.SetHigh(c.e2);
        sheet.SimStep();
        sheet.SimStep();
        EXPECT_EQ(probe.High, c.high) << c.e1 << c.e2;
    }
    sheet.SimStopAll();
}

TEST(BusDriver, ChannelDialog)
{
    // pick is the combo index, which equals the kind. Cancel keeps the default 3 inputs, even with
    // index 3 picked.
    struct Case { int pick; bool ok; int inputs; } cases[] = {{2, true, 9}, {3, false, 3}, {0, true, 3}, {3, true, 17}};
    for (auto c : cases) {
        auto d = MakeObject<TBTBustreiber>();
        std::string caption;
        int rows = 0;
        answer([&](TDefault_Dlg& dlg) {
            caption = dlg.Caption();
            rows = int(dlg.PropScrollbox->Rows.size());
            auto* combo = editor<TComboPropEditor>(dlg, 0);
            EXPECT_EQ(combo->Combo->count(), 4);
            EXPECT_EQ(combo->Combo->itemText(3).toStdString(), "16");
            EXPECT_EQ(combo->Combo->currentIndex(), 0);
            combo->Combo->setCurrentIndex(c.pick);
        }, c.ok);
        // EditProperties returns 1 for OK and 2 for Cancel.
        EXPECT_EQ(d->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(d->InputCount, c.inputs);
        EXPECT_EQ(d->OutputCount, c.inputs - 1);
        EXPECT_EQ(d->In(c.inputs - 1).Name, "EN");
        EXPECT_EQ(caption, TitleText(d->GetDefaultName())) << "the palette's line break becomes a blank";
    }
    // Clears the global hook so no later dialog gets this test's answer.
    DialogHooks() = TDialogHooks{};
}

TEST(AddressDecoder, ClassValuesAndRange)
{
    auto a = MakeObject<TBTAdressdekoder>();
    EXPECT_EQ(a->Prefix, "ADEC");
    EXPECT_EQ(a->HelpContext, 18365);
    EXPECT_EQ(names(a->Inputs), (std::vector<std::string>{"A0", "A1"}));
    EXPECT_EQ(names(a->Outputs), (std::vector<std::string>{"CS"}));
    EXPECT_EQ(a->Low, 0);
    EXPECT_EQ(a->High, 0);
    SetUiLanguage(2);
    EXPECT_EQ(a->GetDefaultName(), "Décodeur\rd\u00B4adresses");
    SetUiLanguage(1);
    EXPECT_EQ(a->GetDefaultName(), "Address decoder");
    SetUiLanguage(0);
    EXPECT_EQ(a->GetDefaultName(), "Adressdekoder");

    LogicBench b;
    // Kind 2 gives 8 address inputs, where kind 0 has 2, kind 1 has 4 and kind 3 has 16.
    a->SetKind(2);
    EXPECT_EQ(a->InputCount, 8);
    EXPECT_EQ(a->In(7).Name, "A7");
    a->Low = 0x10;
    a->High = 0x1F;
    a->Calculate();   // all unconnected: address 255
    EXPECT_FALSE(b.high(*a, "CS"));
    // The range includes both ends: 0x10 and 0x1F select, while 0x0F and 0x20 do not.
    struct Case { unsigned address; bool cs; } cases[] = {{0x0F, false}, {0x10, true}, {0x1F, true}, {0x20, false}, {0x15, true}};
    for (auto c : cases) {
        b.word(*a, "A", 8, c.address);
        a->Calculate();
        EXPECT_EQ(b.high(*a, "CS"), c.cs) << c.address;
    }
    // a reversed range selects nothing
    a->Low = 0x1F;
    a->High = 0x10;
    b.word(*a, "A", 8, 0x15);
    a->Calculate();
    EXPECT_FALSE(b.high(*a, "CS"));
    // 16 inputs reach 65535
    a->SetKind(3);
    a->Low = 0xFFFF;
    a->High = 0xFFFF;
    a->Calculate();
    EXPECT_TRUE(b.high(*a, "CS"));

    a->Low = 0x10;
    a->High = 0xABC;
    const std::string hint = a->GetHintText();
    // The hint's last line shows the range as "h" followed by four hex digits per bound.
    EXPECT_EQ(hint.substr(hint.rfind('\r') + 1), "h0010 - h0ABC");
}

TEST(AddressDecoder, HexTexts)
{
    // Each character shifts in one hex digit, and a non-hex character counts as 0, so "1G" gives
    // 0x10. Only the last four digits remain, so "12345" gives 0x2345; lower case is accepted.
    struct Case { const char* text; uint16_t value; } cases[] = {
        {"001F", 0x1F}, {"12345", 0x2345}, {"ffff", 0xFFFF}, {"xyz", 0}, {"", 0}, {"1G", 0x10}, {"A", 0xA},
    };
    for (auto c : cases)
        EXPECT_EQ(HexText4ToWord(c.text), c.value) << c.text;
    EXPECT_EQ(WordToHex4(0x2A), "002A");
}

TEST(AddressDecoder, RecordCarriesTheRangeAsRawWords)
{
    auto a = MakeObject<TBTAdressdekoder>();
    a->SetKind(1);
    a->Low = 0x10;
    a->High = 0x1234;
    TStream s;
    TWriter w(s);
    a->SaveToStream(w);
    const auto& bytes = s.bytes();
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
    // The record ends with Low and then High as 4-byte little-endian words: 0x10 is 10 00 00 00,
    // and 0x1234 is 34 12 00 00.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x10, 0, 0, 0, 0x34, 0x12, 0, 0}));

    s.seek(0);
    TReader rd(s);
    auto b = MakeObject<TBTAdressdekoder>();
    b->LoadFromStream(rd, 46);
    EXPECT_EQ(b->InputCount, 4);
    EXPECT_EQ(b->Low, 0x10);
    EXPECT_EQ(b->High, 0x1234);
    EXPECT_EQ(s.remaining(), 0u);

    // a record cut inside the range is refused, not half read
    TStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), false);
    TReader r(cut);
    auto c = MakeObject<TBTAdressdekoder>();
    EXPECT_THROW(c->LoadFromStream(r, 46), StreamError);
}

TEST(AddressDecoder, Dialog)
{
    // OK with the options section: kind, range, name
    {
        auto a = MakeObject<TBTAdressdekoder>();
        a->SetLabel("Port");
        std::string caption;
        answer([&](TDefault_Dlg& dlg) {
            caption = dlg.Caption();
            // Five rows: kind combo, range, a caption row, name edit and the runtime-adjustable
            // check box. With a label set, the dialog caption is the label.
            ASSERT_EQ(dlg.PropScrollbox->Rows.size(), 5u);
            editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(2);
            auto* range = editor<TRangePropEditor>(dlg, 1);
            EXPECT_EQ(range->Edit1->text().toStdString(), "0000");
            // Through HexText4ToWord, "12345" gives Low 0x2345 and "zz" gives High 0.
            range->Edit1->setText("12345");
            range->Edit2->setText("zz");
            EXPECT_TRUE(dlg.PropScrollbox->Rows.at(2)->IsCaption());
            editor<TEditPropEditor>(dlg, 3)->Edit->setText("Latch");
            editor<TCheckPropEditor>(dlg, 4)->Check->setChecked(true);
        }, true);
        EXPECT_EQ(a->EditProperties(), 1);
        EXPECT_EQ(caption, "Port");
        EXPECT_EQ(a->InputCount, 8);
        EXPECT_EQ(a->Low, 0x2345);
        EXPECT_EQ(a->High, 0);
        EXPECT_EQ(a->Label, "Latch");
        EXPECT_TRUE(a->RuntimeAdjustable);
    }
    // Cancel changes nothing
    {
        auto a = MakeObject<TBTAdressdekoder>();
        a->Low = 0x20;
        answer([&](TDefault_Dlg& dlg) {
            editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(3);
            editor<TRangePropEditor>(dlg, 1)->Edit1->setText("FFFF");
        }, false);
        EXPECT_EQ(a->EditProperties(), 2);
        EXPECT_EQ(a->InputCount, 2);
        EXPECT_EQ(a->Low, 0x20);
    }
    // during a run only the range row is offered and the width stays
    {
        auto a = MakeObject<TBTAdressdekoder>();
        // With Running set, only the range row is offered; it is cleared afterwards so other tests
        // are not left in run mode.
        Program().Running = true;
        answer([&](TDefault_Dlg& dlg) {
            ASSERT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
            editor<TRangePropEditor>(dlg, 0)->Edit2->setText("00ff");
        }, true);
        EXPECT_EQ(a->EditProperties(), 1);
        Program().Running = false;
        EXPECT_EQ(a->InputCount, 2);
        EXPECT_EQ(a->High, 0xFF);
    }
    DialogHooks() = TDialogHooks{};
}
