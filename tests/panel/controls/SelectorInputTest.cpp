// The hex digit selector, the selection list and the ASCII input in a run:
// wrap-around, output bits and texts, hotkeys, retained state, streams and
// the web link.
#include "panel/controls/BT_HEX_Eingabe.h"
#include "panel/controls/BT_Tastatur.h"
#include "panel/controls/Bt_Auswahlliste.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HEX_Eingabe.h"
#include "panel/controls/FP_Tastatur.h"
#include "panel/controls/InputClasses.h"

#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vk;

namespace {

// A source driving a fixed value.
class TLevelSource : public TIOBauteil {
    VK_CLASS(TLevelSource)
public:
    // One output, prefix "V".
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "V";
    }
    // The output is driven with Value on every step, so changing Value between steps changes the
    // level the component sees at its next step.
    void Calculate() override { SetOutputValue(0, Value); }
    // 5 lies above the 2.5 threshold used by high(); the /CLR test drops it to 0 for a falling
    // edge.
    Extended Value = 5;
};

// A component with its element on a sheet, each input fed by a source.
template <class Comp, class Elem>
struct SelectorInputRig {
    // The rig owns the element. The component and the sources are owned by the sheet once added;
    // comp and sources only point into it.
    std::unique_ptr<Elem> element = std::make_unique<Elem>();
    TPlatine sheet;
    Comp* comp = nullptr;
    std::vector<TLevelSource*> sources;

    SelectorInputRig()
    {
        RegisterCoreClasses();
        RegisterInputClasses();
        RegisterClass<TLevelSource>();
        auto obj = CreateObjectByName(Comp::StaticClassName());
        comp = static_cast<Comp*>(obj.get());
        // The component is moved to (1000, 1000). Each source is placed at x 400, 40 above its
        // input, and is then wired from its output to that input.
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i = 0; i < comp->InputCount; ++i) {
            auto src = MakeObject<TLevelSource>();
            src->MoveBy(400 - src->X, comp->In(i).Y - 40 - src->Y);
            sources.push_back(&static_cast<TLevelSource&>(sheet.AddObject(std::move(src))));
        }
        sheet.AddObject(std::move(obj));
        for (int i = 0; i < comp->InputCount; ++i)
            sheet.AddWire({sources[size_t(i)]->Out(0).X, sources[size_t(i)]->Out(0).Y},
                          {comp->In(i).X, comp->In(i).Y});
        // The component and its front element are paired here, after the component and its wires
        // are on the sheet.
        LinkFrontElement(*comp, *element);
    }
    ~SelectorInputRig()
    {
        // The element is detached from the component before the sheet's objects are destroyed; the
        // element itself is a member and is destroyed only after the destructor body.
        comp->SetFrontElement(nullptr);
        sheet.Objects.clear();
    }
    void start() { sheet.PrepareSimulation(); }
    void step() { sheet.SimStep(); }
    // A pin counts as high at 2.5 or more.
    bool high(int i) const { return comp->Out(i).Value >= 2.5L; }
    // Reads pins from through to inclusive, lowest index first. For D3 to D0 at 0 to 3 and value
    // 11, this gives "1011".
    std::string bits(int from, int to) const
    {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += high(i) ? '1' : '0';
        return s;
    }
};

// Binds hotkey slot 0 to K without modifiers and sends down then up, so actions acting on either
// edge complete.
void SelectorInputFire(TFP_Element& e, int action)
{
    THotkey& h = *e.HotkeyList[0];
    h.Key = 'K';
    h.Action = action;
    e.HotkeyDown('K', 0);
    e.HotkeyUp('K', 0);
}

// Writes and reads back with the given version, and requires the reader to use up every byte.
template <class E>
void RoundTrip(const E& from, E& to, int version)
{
    TStream s(true);
    TWriter w(s);
    from.WriteData(w);
    TStream in(s.bytes(), true);
    TReader r(in);
    to.ReadData(r, version);
    EXPECT_EQ(in.remaining(), 0u);
}

class SelectorInputTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
    // Clears the dialog hook so a lambda from one test never answers another test's dialog.
    void TearDown() override { DialogHooks().RunModal = nullptr; }
};

// ---- hex digit selector ----

TEST_F(SelectorInputTest, HexDigitWrapsAndDecimalModeDoesNotClamp)
{
    struct Step {
        bool decimal;
        int from;
        bool up;
        int to;
    };
    // Hex wraps 15 to 0 and back, and decimal wraps 9 to 0 and back. An out-of-range 11 in decimal
    // mode steps up to 12 instead of being pulled into 0 to 9, while stepping down from it gives
    // 0.
    const Step steps[] = {
        {false, 15, true, 0}, {false, 0, false, 15}, {true, 9, true, 0},  {true, 0, false, 9},
        {false, 7, true, 8},  {true, 11, false, 0},   {true, 11, true, 12}, {false, 12, false, 11},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + (s.up ? "+" : "-") + (s.decimal ? " decimal" : " hex"));
        THexInput h;
        h.SetStand(s.from);
        h.Decimal = s.decimal;
        QTest::mouseClick(s.up ? h.PlusButton : h.MinusButton, Qt::LeftButton);
        EXPECT_EQ(h.Stand, s.to);
    }
}

TEST_F(SelectorInputTest, HexKeysHotkeysAndWebActions)
{
    THexInput h;
    h.Decimal = true;
    // In decimal mode, End gives 9 and Home gives 0. PageDown from 0 wraps to 9 and PageUp from 9
    // wraps to 0.
    QTest::keyClick(&h, Qt::Key_End);
    EXPECT_EQ(h.Stand, 9);
    QTest::keyClick(&h, Qt::Key_Home);
    EXPECT_EQ(h.Stand, 0);
    QTest::keyClick(&h, Qt::Key_PageDown);
    EXPECT_EQ(h.Stand, 9);
    QTest::keyClick(&h, Qt::Key_PageUp);
    EXPECT_EQ(h.Stand, 0);
    h.Decimal = false;
    h.DefaultValue = 6;
    // In hex mode from 0 with default 6: action 2 gives 15, and action 4 then wraps to 0. Action 5
    // wraps back to 15, action 1 gives 0, action 3 gives the default 6, and action 0 changes
    // nothing.
    const std::pair<int, int> hotkeys[] = {{2, 15}, {4, 0}, {5, 15}, {1, 0}, {3, 6}, {0, 6}};
    for (auto [action, stand] : hotkeys) {
        SelectorInputFire(h, action);
        EXPECT_EQ(h.Stand, stand) << "action " << action;
    }
    // On the web, 4 steps up and 5 steps down, as the + and - buttons do. Actions 1 and 0 have no
    // effect there.
    h.WebAction(4);
    EXPECT_EQ(h.Stand, 7) << "like a click on +";
    h.WebAction(5);
    h.WebAction(5);
    EXPECT_EQ(h.Stand, 5);
    h.WebAction(1);
    h.WebAction(0);
    EXPECT_EQ(h.Stand, 5);
    h.SetStand(9);
    h.ApplyDefaultState();
    EXPECT_EQ(h.Stand, 6);
}

TEST_F(SelectorInputTest, HexComponentPutsBitsAndTextOutOnlyOnChange)
{
    SelectorInputRig<TBTHexInput, THexInput> rig;
    EXPECT_EQ(rig.comp->Prefix, "HI");
    ASSERT_EQ(rig.comp->OutputCount, 5);
    std::vector<std::string> names;
    for (auto& p : rig.comp->Outputs)
        names.push_back(p->Name);
    // The digit bits come first, most significant first, and the text output "$" last.
    EXPECT_EQ(names, (std::vector<std::string>{"D3", "D2", "D1", "D0", "$"}));
    rig.element->SetStand(11);
    QImage img(rig.element->size(), QImage::Format_RGB32);
    // Rendering at 11 sets ShownChar to 'B' before the state load below.
    rig.element->render(&img);
    rig.start();
    rig.step();
    EXPECT_EQ(rig.bits(0, 3), "1011");
    EXPECT_EQ(rig.comp->Out(4).GetText(), "B");
    // A state file holding 20: the low bits go out, the text in hexadecimal.
    test::TempDir dir;
    TIniFile ini(dir.file("s.set"));
    ini.WriteInteger("MainModul.HI1", "Value", 20);
    rig.element->ElementName = "HI1";
    ASSERT_TRUE(rig.element->LoadState(ini, "MainModul", true));
    rig.element->LoadState(ini, "MainModul", false);
    EXPECT_EQ(rig.element->Stand, 20);
    rig.element->render(&img);
    EXPECT_EQ(rig.element->ShownChar, 'B') << "the element keeps its character";
    rig.step();
    // The state file holds 20: its low four bits, 20 = 16 + 4, give "0100". The text is 20 in
    // hexadecimal, "14", while the rendered character stays 'B'.
    EXPECT_EQ(rig.bits(0, 3), "0100");
    EXPECT_EQ(rig.comp->Out(4).GetText(), "14");
    // Nothing changes: nothing is written.
    rig.comp->Out(4).SetText("x");
    rig.step();
    EXPECT_EQ(rig.comp->Out(4).GetText(), "x");
    // A component stored with four outputs works without the text.
    EXPECT_TRUE(rig.comp->AcceptsPinCounts(0, 4));
    EXPECT_FALSE(rig.comp->AcceptsPinCounts(0, 6));
    rig.comp->SetOutputCount(4);
    rig.start();
    rig.element->SetStand(3);
    rig.step();
    EXPECT_EQ(rig.bits(0, 3), "0011");
}

TEST_F(SelectorInputTest, HexStreamAndWebMap)
{
    THexInput h;
    h.ZeichenFarbe = 0x0000FF;
    h.DefaultValue = 12;
    h.Decimal = true;
    h.SetHintergrundFarbe(0x112233);
    for (int version : {46, 2}) {
        THexInput back;
        if (version == 2) {
            // Files of version 2 hold the id and the transparency of the base
            // record only, and no range.
            TStream s(true);
            TWriter w(s);
            w.WriteInteger(7);
            w.WriteBoolean(false);
            WriteRaw32(w, h.ZeichenFarbe);
            WriteRaw32(w, h.HintergrundFarbe);
            w.WriteInteger(h.DefaultValue);
            TStream in(s.bytes(), true);
            TReader r(in);
            back.ReadData(r, 2);
            EXPECT_EQ(in.remaining(), 0u);
            EXPECT_FALSE(back.Decimal);
        } else {
            RoundTrip(h, back, version);
        }
        EXPECT_EQ(back.ZeichenFarbe, 0x0000FFu);
        EXPECT_EQ(back.HintergrundFarbe, 0x112233u);
        EXPECT_EQ(back.DefaultValue, 12);
        // After either load, Stand equals DefaultValue without a step.
        EXPECT_EQ(back.Stand, 12) << "the default shows at once";
        if (version == 46)
            EXPECT_TRUE(back.Decimal);
    }
    test::TempDir dir;
    PanelGlobals().WebRootFolder = dir.path();
    h.FullName = "HI1";
    TStringList lines;
    h.WebPageSnapshot(lines);
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    // The snapshot page refreshes every 3 seconds and maps areas to actions 4 and 5. One area
    // starts at the plus button's ControlRect corner.
    EXPECT_NE(all.find("<meta http-equiv=\"refresh\" content=\"3\">"), std::string::npos) << all;
    EXPECT_NE(all.find("Action=4"), std::string::npos) << all;
    EXPECT_NE(all.find("Action=5"), std::string::npos) << all;
    EXPECT_NE(all.find("coords=\"0,0,27,41\""), std::string::npos) << all;
    const TRect plus = h.ControlRect(h.PlusButton);
    EXPECT_NE(all.find("coords=\"" + std::to_string(plus.left) + "," + std::to_string(plus.top)), std::string::npos);
    PanelGlobals().WebRootFolder.clear();
}

// ---- selection list ----

TEST_F(SelectorInputTest, SelectionListOutputsFollowTheEntryCount)
{
    struct Row {
        int entries;
        int outputs;
    };
    // The "$" output plus enough bits for the indices, with at least two bits. For example, 5 to 8
    // entries need three bits, giving four outputs, and 9 entries need four, giving five. Even 0
    // or 1 entries keep two bits.
    const Row rows[] = {{0, 3}, {1, 3}, {4, 3}, {5, 4}, {8, 4}, {9, 5}, {17, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entries);
        SelectorInputRig<TBTAuswahlliste, TAuswahlliste> rig;
        TStringList items;
        for (int i = 0; i < row.entries; ++i)
            items.push_back("e" + std::to_string(i));
        rig.element->SetItems(items);
        // The hook closes the dialog with result 2. As the next comment states, the outputs are
        // adjusted on closing whatever the result.
        DialogHooks().RunModal = [](QDialog& d) {
            d.done(2);
            return 2;
        };
        rig.element->EditProperties();   // closing the dialog adjusts the outputs
        EXPECT_EQ(rig.comp->OutputCount, row.outputs);
        EXPECT_EQ(rig.comp->Out(0).Name, "$");
        // Bits follow "$" from the highest down, so Out(1) is D(outputs - 2) and the last is D0.
        EXPECT_EQ(rig.comp->Out(1).Name, "D" + std::to_string(row.outputs - 2));
        EXPECT_EQ(rig.comp->Out(row.outputs - 1).Name, "D0");
    }
}

TEST_F(SelectorInputTest, SelectionListDigitalAndAnalogOutputs)
{
    SelectorInputRig<TBTAuswahlliste, TAuswahlliste> rig;
    EXPECT_EQ(rig.comp->Prefix, "LI");
    EXPECT_EQ(rig.comp->OutputCount, 5);
    rig.element->SetItems({"null", "eins", "zwei", "drei", "vier"});
    rig.comp->AdjustOutputs();
    // Five entries need three bits: "$" plus D2 to D0.
    ASSERT_EQ(rig.comp->OutputCount, 4);
    rig.element->SetIndex(2);
    rig.start();
    rig.step();
    EXPECT_EQ(rig.comp->Out(0).GetText(), "zwei");
    EXPECT_EQ(rig.bits(1, 3), "010");
    // With no selection, the text is empty and every bit goes high, so "111".
    rig.element->SetIndex(-1);
    rig.step();
    EXPECT_EQ(rig.comp->Out(0).GetText(), "");
    EXPECT_EQ(rig.bits(1, 3), "111") << "no selection: every bit high";

    // The component's dialog switches to analog: "$" and "Z".
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        for (auto& row : dlg.PropScrollbox->Rows)
            if (auto* combo = dynamic_cast<TComboPropEditor*>(row->Editor); combo && row->Label == "Ausgang")
                combo->Combo->setCurrentIndex(1);
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(rig.comp->EditProperties(), 1);
    // In analog mode only "$" and "Z" remain, and Z carries the index as a value: index 3 gives
    // 3.0.
    ASSERT_EQ(rig.comp->OutputCount, 2);
    EXPECT_EQ(rig.comp->Out(1).Name, "Z");
    rig.element->SetIndex(3);
    rig.start();
    rig.step();
    EXPECT_EQ(rig.comp->Out(1).Value, 3.0L);
    EXPECT_EQ(rig.comp->Out(0).GetText(), "drei");
    rig.element->EditProperties();
    EXPECT_EQ(rig.comp->OutputCount, 2) << "analog stays analog";
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        for (auto& row : dlg.PropScrollbox->Rows)
            if (auto* combo = dynamic_cast<TComboPropEditor*>(row->Editor); combo && row->Label == "Ausgang")
                combo->Combo->setCurrentIndex(0);
        dlg.OKBtn->click();
        return dlg.result();
    };
    rig.comp->EditProperties();
    EXPECT_EQ(rig.comp->OutputCount, 4) << "digital again, sized for five entries";
}

TEST_F(SelectorInputTest, SelectionListHotkeysStateAndWeb)
{
    // Items a, b and c with default index 1.
    TAuswahlliste l;
    l.SetItems({"a", "b", "c"});
    l.DefaultIndex = 1;
    // Starting from index 0: action 2 gives the last entry, 2. Action 4 steps past the end to -1
    // and then wraps to 0. Action 5 stays at 0, action 3 gives the default 1, and action 1 gives
    // the first entry, 0.
    const std::pair<int, int> steps[] = {{2, 2}, {4, -1}, {4, 0}, {5, 0}, {4, 1}, {5, 0}, {3, 1}, {1, 0}};
    for (auto [action, index] : steps) {
        SelectorInputFire(l, action);
        EXPECT_EQ(l.SelectedIndex, index) << "action " << action;
    }
    EXPECT_EQ(l.CurrentText(), "a");

    test::TempDir dir;
    TIniFile ini(dir.file("s.set"));
    l.ElementName = "LI1";
    l.SetIndex(2);
    l.SaveState(ini, "MainModul");
    // The selection is stored as key Value. An index of 7 with only three entries loads as no
    // selection.
    EXPECT_EQ(ini.ReadInteger("MainModul.LI1", "Value", -9), 2);
    ini.WriteInteger("MainModul.LI1", "Value", 7);
    EXPECT_TRUE(l.LoadState(ini, "MainModul", false));
    EXPECT_EQ(l.SelectedIndex, -1) << "beyond the entries: none selected";

    // Only a whole decimal number is taken from a web submit. Text, fractions, empty input and
    // trailing letters leave the selection alone. A number beyond the entries clears the
    // selection.
    for (const char* bad : {"x", "1.5", "", "2a"}) {
        l.SetIndex(0);
        l.WebSubmit(bad);
        EXPECT_EQ(l.SelectedIndex, 0) << bad;
    }
    l.WebSubmit("2");
    EXPECT_EQ(l.SelectedIndex, 2);
    l.WebSubmit("9");
    EXPECT_EQ(l.SelectedIndex, -1);

    // Entries reach the page escaped, the selected one marked.
    l.SetItems({"<x>", "b\"c"});
    l.SetIndex(1);
    l.ZeichenFarbe = 0x0000FF;
    TStringList page;
    l.WebPageSnapshot(page);
    std::string all;
    for (const auto& s : page)
        all += s + "\n";
    // Entries are HTML-escaped, and the selected option carries "selected" straight after its
    // value. ZeichenFarbe 0x0000FF comes out as #FF0000, so the byte order is swapped for the
    // page.
    EXPECT_NE(all.find("<option value=\"0\">&lt;x&gt;"), std::string::npos) << all;
    EXPECT_NE(all.find("<option value=\"1\"selected>b&quot;c"), std::string::npos) << all;
    EXPECT_NE(all.find("color:#FF0000;BACKGROUND-COLOR:#000000;"), std::string::npos) << all;

    // Stream: entries, colours and the default index.
    l.DefaultIndex = 1;
    TAuswahlliste back;
    RoundTrip(l, back, 46);
    EXPECT_EQ(back.Items(), (TStringList{"<x>", "b\"c"}));
    EXPECT_EQ(back.SelectedIndex, 1);
    EXPECT_EQ(back.ZeichenFarbe, 0x0000FFu);
}

TEST_F(SelectorInputTest, SelectionListRefusesADamagedEntryCount)
{
    TAuswahlliste l;
    TStream s(true);
    TWriter w(s);
    // Writes the base record only, then claims 1000000 entries but supplies one. ReadData must
    // throw rather than go on reading.
    l.TFP_Element::WriteData(w);
    w.WriteInteger(1000000);
    w.WriteString("only one");
    TStream in(s.bytes(), true);
    TReader r(in);
    EXPECT_THROW(l.ReadData(r, 46), std::exception);
}

// ---- ASCII input ----

TEST_F(SelectorInputTest, AsciiInputPutsTheCodeAndTheKeyOut)
{
    SelectorInputRig<TBTTastatur, TTastatur> rig;
    EXPECT_EQ(rig.comp->Prefix, "KB");
    ASSERT_EQ(rig.comp->OutputCount, 9);
    // In(0) is /CLR, Out(0) is the strobe that is high while a key is held, and Out(1) to Out(8)
    // are D7 to D0.
    EXPECT_EQ(rig.comp->In(0).Name, "/CLR");
    EXPECT_EQ(rig.comp->Out(1).Name, "D7");
    EXPECT_EQ(rig.comp->Out(8).Name, "D0");
    rig.start();
    QTest::keyPress(rig.element->Memo, 'A');
    rig.step();
    // 'A' is 65 = 64 + 1, so D6 and D0 are high: "01000001".
    EXPECT_EQ(rig.bits(1, 8), "01000001") << "65: D6 and D0";
    EXPECT_TRUE(rig.high(0)) << "CLK while the key is held";
    QTest::keyRelease(rig.element->Memo, 'A');
    rig.step();
    EXPECT_FALSE(rig.high(0));
    EXPECT_EQ(rig.bits(1, 8), "01000001") << "the code stays";
    EXPECT_EQ(rig.element->Memo->toPlainText(), "A");

    // Return types 13 and a new line; a key without a character keeps the code.
    QTest::keyClick(rig.element->Memo, Qt::Key_Return);
    rig.step();
    EXPECT_EQ(rig.bits(1, 8), "00001101");
    EXPECT_EQ(rig.element->Memo->toPlainText(), "A\n");
    QTest::keyClick(rig.element->Memo, Qt::Key_Left);
    rig.step();
    EXPECT_EQ(rig.bits(1, 8), "00001101");
    // The key code is 0, but the text is ä. The code comes from the character, giving 228.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA4"));   // ä: 228 in the code page
    QApplication::sendEvent(rig.element->Memo, &press);
    rig.step();
    EXPECT_EQ(rig.element->LastCode, 228);

    // A falling edge at /CLR empties the box; the code stays.
    rig.step();
    EXPECT_FALSE(rig.element->Memo->toPlainText().isEmpty()) << "a high /CLR never clears";
    rig.sources[0]->Value = 0;
    rig.step();
    EXPECT_TRUE(rig.element->Memo->toPlainText().isEmpty());
    EXPECT_EQ(rig.element->LastCode, 228);
    QTest::keyClicks(rig.element->Memo, "x");
    rig.step();
    EXPECT_EQ(rig.element->Memo->toPlainText(), "x") << "only the edge clears";
}

TEST_F(SelectorInputTest, AsciiInputStateHotkeyAndStream)
{
    TTastatur t;
    t.ElementName = "KB1";
    QTest::keyClicks(t.Memo, "hello");
    // Hotkey action 1 empties the box but keeps the last code, 'o' from "hello". SaveState writes
    // that code as Value.
    SelectorInputFire(t, 1);
    EXPECT_TRUE(t.Memo->toPlainText().isEmpty());
    EXPECT_EQ(t.LastCode, 'o');
    test::TempDir dir;
    TIniFile ini(dir.file("s.set"));
    t.SaveState(ini, "MainModul");
    EXPECT_EQ(ini.ReadInteger("MainModul.KB1", "Value", -1), 'o');
    TTastatur u;
    u.ElementName = "KB1";
    EXPECT_TRUE(u.LoadState(ini, "MainModul", true));
    u.LoadState(ini, "MainModul", false);
    EXPECT_EQ(u.LastCode, 'o');

    t.TextFont.Name = "Courier New";
    t.TextFont.Height = -16;
    t.TextFont.Style = fsBold | fsItalic;
    t.TextFont.Color = 0x0000FF;
    t.SetHintergrundFarbe(0x00FFFF);
    t.resize(200, 90);
    TTastatur back;
    RoundTrip(t, back, 46);
    EXPECT_EQ(back.size(), QSize(200, 90));
    EXPECT_EQ(back.TextFont.Name, "Courier New");
    EXPECT_EQ(back.TextFont.Height, -16);
    EXPECT_EQ(back.TextFont.Style, fsBold | fsItalic);
    EXPECT_EQ(back.TextFont.Color, 0x0000FFu);
    EXPECT_EQ(back.HintergrundFarbe, 0x00FFFFu);
    // A system colour (negative) is not taken as the text colour.
    t.TextFont.Color = 0xFF000008;
    t.SetHintergrundFarbe(0xFF00000F);
    TTastatur sys;
    RoundTrip(t, sys, 46);
    EXPECT_EQ(sys.TextFont.Color, TTastatur().TextFont.Color);
}

} // namespace
