// The numeric and the text input: typed text counts only once confirmed,
// hotkeys, retained state, the stream, the web form and submissions from
// another thread.
#include "panel/controls/BT_NumEingabe.h"
#include "panel/controls/BT_String_Edit.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "panel/controls/InputClasses.h"

#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vk;

namespace {

// Owns a component created by its class name and its linked front element, numbered 1 so that its
// name, NI1 or $EDT1, matches the state sections read below.
template <class Comp, class Elem>
struct Pair {
    // The element first: it outlives its component, as on a panel.
    std::unique_ptr<Elem> element = std::make_unique<Elem>();
    // Declared after element, so the component is destroyed before its element.
    std::unique_ptr<Comp> comp;
    Pair()
    {
        RegisterCoreClasses();
        RegisterInputClasses();
        auto obj = CreateObjectByName(Comp::StaticClassName());
        // release and reset move ownership into the typed pointer; the cast relies on the registry
        // making a Comp for that name.
        comp.reset(static_cast<Comp*>(obj.release()));
        comp->SetNumber(1);
        element->ElementName = comp->Name();
        LinkFrontElement(*comp, *element);
    }
    // These read the output pin directly, so a confirmed value is visible without a simulation
    // step.
    Extended out() const { return comp->Out(0).Value; }
    std::string text() const { return comp->Out(0).GetText(); }
};

using NumPair = Pair<TBTNumEingabe, TNumEingabe>;
using TextPair = Pair<TBTStrEdit, TFP_Str_Edit>;

void Type(QLineEdit* edit, const char* text)
{
    // Characters arrive as key events, so the field's own key handling runs just as for typing.
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

void Confirm(QLineEdit* edit)
{
    // Return is the confirming key.
    QTest::keyClick(edit, Qt::Key_Return);
}

void Leave(QLineEdit* edit)
{
    // A focus-out event sent straight to the field counts as leaving it without moving real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// Binds the given hotkey slot to key N with an action, an index into HotkeyActions (0 none, 1 NUL
// or CLR, 2 RST), then presses and releases the key.
void EntryInputFire(TFP_Element& e, int hotkey, int action)
{
    e.HotkeyList[size_t(hotkey)]->Key = 'N';
    e.HotkeyList[size_t(hotkey)]->Action = action;
    e.HotkeyDown('N', 0);
    e.HotkeyUp('N', 0);
}

class EntryInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Language 1 gives the prefixes and hint texts expected here, and a point separator fixes
        // number formatting; TearDown restores language 0, an empty separator and no dialog hook.
        SetUiLanguage(1);
        SetDecimalSeparator(".");
    }
    void TearDown() override
    {
        SetDecimalSeparator("");
        SetUiLanguage(0);
        DialogHooks().RunModal = nullptr;
    }
};

TEST_F(EntryInputTest, NumericInputNamesAndDefaults)
{
    NumPair p;
    EXPECT_EQ(p.comp->Prefix, "NI");
    EXPECT_EQ(p.comp->FrontElementClass, "TNumEingabe");
    EXPECT_EQ(p.comp->InputCount, 0);
    ASSERT_EQ(p.comp->OutputCount, 1);
    EXPECT_EQ(p.comp->Out(0).Name, "A");
    EXPECT_EQ(p.element->size(), QSize(96, 21));
    // The field text carries a leading blank before the number.
    EXPECT_EQ(p.element->FieldText(), " 0");
    EXPECT_EQ(p.element->Hint, "Numeric input");
    EXPECT_EQ(*p.element->HotkeyActions, (TStringList{" ---", "= NUL", "= RST"}));
    // The prefix follows the interface language at creation: EN under language 2, NE under
    // language 0, NI under language 1.
    SetUiLanguage(2);
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTNumEingabe")).Prefix, "EN");
    SetUiLanguage(0);
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTNumEingabe")).Prefix, "NE");
}

TEST_F(EntryInputTest, TypedNumbersCountOnlyWhenConfirmed)
{
    struct Row {
        const char* separator;
        const char* typed;
        double value;
        const char* shown;
    };
    // Each row gives the separator in force, the typed text, the value it yields and the text
    // shown after confirming: "3.75" under a comma separator gives 3.75, shown as " 3,75".
    const Row rows[] = {
        {",", "12,5", 12.5, " 12,5"},   // the German format
        {",", "3.75", 3.75, " 3,75"},
        {".", "12,5", 12.5, " 12.5"},   // a comma counts as the point in any format
        {".", "-0.125", -0.125, " -0.125"},
        {".", "  7 ", 7, " 7"},
        {".", "1e3", 1000, " 1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.separator) + " " + row.typed);
        SetDecimalSeparator(row.separator);
        NumPair p;
        p.comp->SimStart();
        EXPECT_EQ(p.out(), 0.0L);
        Type(p.element->Edit, row.typed);
        EXPECT_EQ(p.out(), 0.0L) << "typing alone writes nothing";
        EXPECT_TRUE(p.element->WaitsForConfirmation());
        EXPECT_EQ(p.element->FieldBackground(), 0x0000FFu) << "the inverted aqua";
        Confirm(p.element->Edit);
        // Return writes the parsed value to the output and to the element at once, shows it with a
        // leading blank and the current separator, and clears the waiting colour to 0.
        EXPECT_DOUBLE_EQ(double(p.out()), row.value);
        EXPECT_DOUBLE_EQ(p.element->CurrentValue, row.value);
        EXPECT_EQ(p.element->FieldText(), row.shown);
        EXPECT_FALSE(p.element->WaitsForConfirmation());
        EXPECT_EQ(p.element->FieldBackground(), 0u);
    }
}

TEST_F(EntryInputTest, TextThatIsNoNumberIsIgnored)
{
    // None of these parses, the empty text included; a valid web submission of 4.5 first gives a
    // known value that must survive.
    for (const char* typed : {"abc", "", "1.2.3", "12abc", "--1", "1,2,3"}) {
        SCOPED_TRACE(typed);
        NumPair p;
        p.comp->SimStart();
        p.element->WebSubmit("4.5");
        ASSERT_EQ(p.out(), 4.5L);
        int announced = 0;
        // Announcements are counted, so a rejected entry must not call OnSetWert at all.
        p.element->OnSetWert = [&](TFP_Element&) { ++announced; };
        p.element->Edit->clear();
        Type(p.element->Edit, typed);
        Confirm(p.element->Edit);
        EXPECT_EQ(announced, 0);
        EXPECT_EQ(p.element->CurrentValue, 4.5);
        // The rejected text is replaced by the kept value and the field stops waiting.
        EXPECT_EQ(p.element->FieldText(), " 4.5") << "the field shows the value again";
        EXPECT_FALSE(p.element->WaitsForConfirmation());
        // The web path rejects the same texts in the same way.
        p.element->WebSubmit(typed);
        EXPECT_EQ(p.element->CurrentValue, 4.5);
        EXPECT_EQ(announced, 0);
    }
}

TEST_F(EntryInputTest, NextKeyReplacesTheNumberAndLeavingConfirms)
{
    NumPair p;
    p.comp->SimStart();
    Type(p.element->Edit, "12");
    Confirm(p.element->Edit);
    ASSERT_EQ(p.element->FieldText(), " 12");
    // After a confirmation the next key starts a new number instead of appending: " 12" becomes
    // "7", then "75".
    Type(p.element->Edit, "7");
    EXPECT_EQ(p.element->FieldText(), "7") << "the first key after a confirmation empties the field";
    Type(p.element->Edit, "5");
    EXPECT_EQ(p.element->FieldText(), "75");
    // The output keeps 12 until the field is left; leaving then confirms 75.
    EXPECT_EQ(p.out(), 12.0L);
    Leave(p.element->Edit);
    EXPECT_EQ(p.out(), 75.0L);
    // The accept button confirms as well.
    Type(p.element->Edit, "3");
    QTest::mouseClick(p.element->AcceptButton, Qt::LeftButton);
    EXPECT_EQ(p.out(), 3.0L);
}

TEST_F(EntryInputTest, NumericHotkeysWriteAtOnce)
{
    NumPair p;
    p.element->DefaultValue = 2.5;
    p.comp->SimStart();
    Type(p.element->Edit, "9");
    Confirm(p.element->Edit);
    int announced = 0;
    // The handler already in place is kept and called from the counting wrapper, so values still
    // travel on as before.
    auto hooked = p.element->OnSetWert;
    p.element->OnSetWert = [&](TFP_Element& e) {
        ++announced;
        hooked(e);
    };
    // Hotkeys skip confirmation: the output changes without Return and without a step.
    EntryInputFire(*p.element, 0, 1);   // = NUL
    EXPECT_EQ(p.out(), 0.0L) << "between steps";
    EXPECT_EQ(announced, 2) << "once for the value, once for the confirmation";
    // RST takes DefaultValue 2.5 and shows it as " 2.5".
    EntryInputFire(*p.element, 1, 2);   // = RST
    EXPECT_EQ(p.out(), 2.5L);
    EXPECT_EQ(p.element->FieldText(), " 2.5");
    p.element->WebSubmit("8");
    // ApplyDefaultState also returns to DefaultValue, replacing the submitted 8.
    p.element->ApplyDefaultState();
    EXPECT_EQ(p.out(), 2.5L);
}

TEST_F(EntryInputTest, NumericStateKeepsTheLeadingBlank)
{
    test::TempDir dir;
    TIniFile ini(dir.file("state.set"));
    NumPair p;
    p.comp->SimStart();
    Type(p.element->Edit, "123.4");
    Confirm(p.element->Edit);
    // The state goes into section MainModul.NI1 under key Value, and the stored text keeps the
    // field's leading blank, " 123.4".
    p.element->SaveState(ini, "MainModul");
    ini.UpdateFile();
    EXPECT_NE(test::TempDir::read(dir.file("state.set")).find("Value= 123.4"), std::string::npos);

    TIniFile back(dir.file("state.set"));
    NumPair q;
    q.comp->SimStart();
    // With true as the third argument the stored state is only checked, and the result tells
    // whether it is usable; false applies it.
    EXPECT_TRUE(q.element->LoadState(back, "MainModul", true));
    EXPECT_EQ(q.out(), 0.0L) << "the check pass changes nothing";
    EXPECT_TRUE(q.element->LoadState(back, "MainModul", false));
    EXPECT_EQ(double(q.out()), 123.4);
    EXPECT_EQ(q.element->FieldText(), " 123.4");

    // A missing or damaged value fails the check and leaves the value.
    back.WriteString("MainModul.NI1", "Value", "abc");
    EXPECT_FALSE(q.element->LoadState(back, "MainModul", true));
    // Applying a damaged value still returns true but leaves 123.4 in place; only the check pass
    // reports the damage.
    EXPECT_TRUE(q.element->LoadState(back, "MainModul", false));
    EXPECT_EQ(q.element->CurrentValue, 123.4);
    back.DeleteKey("MainModul.NI1", "Value");
    // A deleted key also fails the check.
    EXPECT_FALSE(q.element->LoadState(back, "MainModul", true));
}

template <class E>
std::vector<uint8_t> EntryInputSave(const E& e)
{
    TStream s(true);
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

// The record as a file of an older version holds it: the element base
// without the web data (added in version 43), then the element's own fields.
template <class E>
std::vector<uint8_t> SaveAsVersion42(const E& e)
{
    // If the full record is 120 bytes, the base 80 and the web block 10, the result is bytes 0 to
    // 69 followed by bytes 80 to 119: 110 bytes.
    const std::vector<uint8_t> full = EntryInputSave(e);
    TStream base(true);
    TWriter bw(base);
    e.TFP_Element::WriteData(bw);
    // The web block is written again with the same values in the same order only to learn its
    // length; the cut is right only while those fields form the tail of the base part.
    TStream web(true);
    TWriter ww(web);
    ww.WriteInteger(e.WebSort);
    ww.WriteBoolean(e.GetPublished());
    ww.WriteBoolean(e.ShowWebTitle);
    ww.WriteInteger(0);
    ww.WriteInteger(0);
    std::vector<uint8_t> old(full.begin(), full.begin() + std::ptrdiff_t(base.size() - web.size()));
    old.insert(old.end(), full.begin() + std::ptrdiff_t(base.size()), full.end());
    return old;
}

template <class E>
void EntryInputLoad(E& e, const std::vector<uint8_t>& bytes, int version)
{
    TStream s(bytes, true);
    TReader r(s);
    // Reading must consume the whole buffer; any bytes left over fail the check.
    e.ReadData(r, version);
    EXPECT_EQ(s.remaining(), 0u);
}

TEST_F(EntryInputTest, StreamsKeepSizesColoursAndDefaults)
{
    TNumEingabe n;
    n.resize(150, 30);
    n.DefaultValue = -7.25;
    n.TextColor = 0x123456;
    n.SetHintergrundFarbe(0x654321);
    n.BevelWidth = 3;
    TNumEingabe nb;
    EntryInputLoad(nb, EntryInputSave(n), 46);
    EXPECT_EQ(nb.size(), QSize(150, 30));
    EXPECT_EQ(nb.DefaultValue, -7.25);
    EXPECT_EQ(nb.TextColor, 0x123456u);
    EXPECT_EQ(nb.HintergrundFarbe, 0x654321u);
    // After loading, the field shows the default with its leading blank while CurrentValue stays 0
    // until the first accept.
    EXPECT_EQ(nb.FieldText(), " -7.25");
    EXPECT_EQ(nb.CurrentValue, 0) << "the first accept takes the default over";
    EXPECT_EQ(nb.BevelWidth, 3);

    TFP_Str_Edit t;
    t.resize(200, 25);
    t.DefaultText = "Grüße <b>";
    t.TextColor = 0x00FF00;
    t.BevelWidth = 2;
    // The text element is read from a version 46 record and from a version-42 record without web
    // data; the version-42 read gives bevel width 1 instead of the written 2.
    for (int version : {46, 42}) {
        TFP_Str_Edit tb;
        EntryInputLoad(tb, version == 42 ? SaveAsVersion42(t) : EntryInputSave(t), version);
        EXPECT_EQ(tb.size(), QSize(200, 25));
        EXPECT_EQ(tb.DefaultText, "Grüße <b>");
        EXPECT_EQ(tb.FieldText(), "Grüße <b>");
        EXPECT_EQ(tb.TextColor, 0x00FF00u);
        EXPECT_EQ(tb.BevelWidth, version == 42 ? 1 : 2) << version;
    }
}

TEST_F(EntryInputTest, TextInputConfirmsClearsAndResets)
{
    TextPair p;
    EXPECT_EQ(p.comp->Prefix, "$EDT");
    EXPECT_EQ(p.comp->Out(0).Name, "$");
    EXPECT_TRUE(p.comp->Out(0).IsStringPin());
    EXPECT_EQ(p.element->size(), QSize(160, 21));
    EXPECT_EQ(*p.element->HotkeyActions, (TStringList{" ---", "= CLR", "= RST"}));
    p.element->DefaultText = "start";
    p.comp->SimStart();
    Type(p.element->Edit, "abc");
    EXPECT_EQ(p.text(), "") << "typing alone writes nothing";
    EXPECT_TRUE(p.element->WaitsForConfirmation());
    Confirm(p.element->Edit);
    EXPECT_EQ(p.text(), "abc");
    EXPECT_FALSE(p.element->WaitsForConfirmation());
    // Unlike the numeric input, typing after a confirmation appends to the field, and leaving
    // confirms "abcde".
    Type(p.element->Edit, "de");
    Leave(p.element->Edit);
    EXPECT_EQ(p.text(), "abcde") << "no clearing key in a text input";
    // Clear empties both the output and the field; the reset bound to slot 4 works as well as one
    // in slot 1.
    EntryInputFire(*p.element, 0, 1);   // = CLR
    EXPECT_EQ(p.text(), "");
    EXPECT_EQ(p.element->FieldText(), "");
    EntryInputFire(*p.element, 4, 2);   // = RST
    EXPECT_EQ(p.text(), "start");
    // A web submission goes straight to the output, with no confirmation step.
    p.element->WebSubmit("0123456789012345678901234567890123456789");
    EXPECT_EQ(p.text(), "0123456789012345678901234567890123456789") << "40 characters, taken whole";
    p.element->ApplyDefaultState();
    EXPECT_EQ(p.text(), "start");
}

TEST_F(EntryInputTest, TextStateWithoutValueLoadsEmpty)
{
    test::TempDir dir;
    TIniFile ini(dir.file("s.set"));
    TextPair p;
    p.comp->SimStart();
    p.element->WebSubmit("kept");
    p.element->SaveState(ini, "MainModul");
    // The section name joins the panel name and the component name.
    EXPECT_EQ(ini.ReadString("MainModul.$EDT1", "Value", "?"), "kept");
    TextPair q;
    q.comp->SimStart();
    EXPECT_TRUE(q.element->LoadState(ini, "MainModul", false));
    EXPECT_EQ(q.text(), "kept");
    // With the section gone the check fails, while applying still succeeds and sets an empty text.
    ini.EraseSection("MainModul.$EDT1");
    EXPECT_FALSE(q.element->LoadState(ini, "MainModul", true));
    EXPECT_TRUE(q.element->LoadState(ini, "MainModul", false));
    EXPECT_EQ(q.text(), "");
}

TEST_F(EntryInputTest, WebFormAndPicture)
{
    test::TempDir dir;
    // These web globals are shared, so they are cleared again at the end.
    PanelGlobals().WebRootFolder = dir.path();
    PanelGlobals().WebClientNo = 3;
    TextPair p;
    p.element->FullName = "MainModul.$EDT1";
    PanelGlobals().RootPanelName = "MainModul";
    p.element->FrontplattenNR = 2;
    // The quote and the angle brackets exercise the HTML escaping checked below.
    p.element->SetFieldText("a\"<b>");
    TStringList page;
    p.element->WebPageSnapshot(page);
    ASSERT_GE(page.size(), 5u);
    // The last four lines hold the form: its opening tag, the input line, one more line and the
    // closing tag.
    const std::string form = page[page.size() - 3];
    EXPECT_EQ(page[page.size() - 4], "<form action=\"/Submit\">");
    EXPECT_NE(form.find("style=\"width:160px;\""), std::string::npos) << form;
    // The field name joins client number 3, panel number 2 and the part of the full name after the
    // root panel name.
    EXPECT_NE(form.find("name=\"Client3.FPL2.$EDT1\""), std::string::npos) << form;
    EXPECT_NE(form.find("type=\"text\" size=\"30\" maxlength=\"30\""), std::string::npos) << form;
    // a"<b> must come out as a&quot;&lt;b&gt; in the value attribute.
    EXPECT_NE(form.find("Value=\"a&quot;&lt;b&gt;\""), std::string::npos) << "escaped: " << form;
    EXPECT_EQ(page.back(), "</form>");

    TStringList body;
    // The body holds a picture, a map with one clickable area the size of the element carrying
    // Action=1, and the map's closing tag; the picture file itself lands under TempFiles in the
    // web root.
    p.element->WebBody(body);
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[0].rfind("<img src=\"\\TempFiles\\$EDT1.jpg\"", 0), 0u) << body[0];
    EXPECT_NE(body[2].find("coords=\"0,0,160,21\""), std::string::npos) << body[2];
    EXPECT_NE(body[2].find("Action=1"), std::string::npos) << body[2];
    EXPECT_EQ(body[3], "</map>");
    QImage shot(QString::fromStdString(dir.file("TempFiles/$EDT1.jpg")));
    EXPECT_EQ(shot.size(), QSize(160, 21));
    PanelGlobals().WebRootFolder.clear();
    PanelGlobals().RootPanelName.clear();
    PanelGlobals().WebClientNo = 0;
}

TEST_F(EntryInputTest, WebSubmitFromAnotherThreadRunsOnThisOne)
{
    NumPair n;
    TextPair t;
    n.comp->SimStart();
    t.comp->SimStart();
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    auto record = [&](auto& pair) {
        auto hooked = pair.element->OnSetWert;
        // hooked is captured by value so the wrapper still calls the original handler; each call
        // records the thread it ran on.
        pair.element->OnSetWert = [&ranOn, hooked](TFP_Element& e) {
            ranOn.push_back(std::this_thread::get_id());
            hooked(e);
        };
    };
    record(n);
    record(t);
    std::atomic<bool> done{false};
    std::thread web([&] {
        n.element->WebSubmit("6,5");
        n.element->WebSubmit("not a number");
        t.element->WebSubmit("from the web");
        done = true;
    });
    // Events are processed in 5 ms slices while the worker runs, so work handed over to this
    // thread can run.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    web.join();
    EXPECT_EQ(n.out(), 6.5L);
    EXPECT_EQ(t.text(), "from the web");
    ASSERT_EQ(ranOn.size(), 4u) << "two announcements per submission, none for the bad one";
    for (const auto& id : ranOn)
        EXPECT_EQ(id, ui);
}

TEST_F(EntryInputTest, DialogsTakeColoursAndDefaults)
{
    TNumEingabe n;
    DialogHooks().RunModal = [](QDialog& d) {
        // The default field shows "0"; "4,25" with a comma is still read as 4.25.
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->text() == "0")
                e->setText("4,25");
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        // Clicking OK finishes the dialog, and its result becomes the return value of
        // EditProperties.
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(n.EditProperties(), 1);
    EXPECT_EQ(n.DefaultValue, 4.25);
    n.ApplyDefaultState();
    EXPECT_EQ(n.CurrentValue, 4.25);
    // This hook ends the dialog with code 2 and touches no field, so nothing is taken over.
    DialogHooks().RunModal = [](QDialog& d) {
        d.done(2);
        return 2;
    };
    TFP_Str_Edit t;
    t.DefaultText = "x";
    EXPECT_EQ(t.EditProperties(), 2);
    EXPECT_EQ(t.DefaultText, "x");
}

} // namespace

namespace {

// Each element is shown, activated and given keyboard focus in its field before it is destroyed.
TEST_F(EntryInputTest, ElementsWithTheFocusInTheirFieldsCanBeFreed)
{
    int announced = 0;
    {
        auto n = std::make_unique<TNumEingabe>();
        n->OnSetWert = [&](TFP_Element&) { ++announced; };
        n->show();
        n->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(n.get()));
        n->Edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return n->Edit->hasFocus(); }, 2000));
        // A typed but unconfirmed 5 is still pending when n goes out of scope.
        QTest::keyClicks(n->Edit, "5");
    }
    EXPECT_EQ(announced, 0) << "freeing confirms nothing";
    auto t = std::make_unique<TFP_Str_Edit>();
    t->show();
    t->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
    t->Edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->Edit->hasFocus(); }, 2000));
    // Freeing the text element while its field still has focus must complete.
    t.reset();
}

} // namespace
