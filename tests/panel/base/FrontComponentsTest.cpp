/*
 * Tests three front-panel pieces: a component's hint text once it owns a panel element, the
 * panel-activation component's edge detection, dialog, stream and names, and the hint box's
 * sizing. The tests reach the program through process-wide state: PanelGlobals, DialogHooks,
 * Program and the UI language. The fixture sets all of these back after every test, so hooks that
 * capture test locals cannot outlive them.
 */
#include "panel/base/BT_FrontplatteAktivieren.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/FP_Element.h"
#include "core/ui/Hintbox.h"
#include "panel/base/PanelGlobals.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

using namespace vk;

namespace {

class FrontComponents : public ::testing::Test {
protected:
    // Language 0 is the one whose German default name the name test expects first.
    void SetUp() override { SetUiLanguage(0); }
    void TearDown() override
    {
        // The activation and dialog hooks capture locals of the test body, so they are cleared
        // before those go out of scope.
        PanelGlobals().ActivatePanel = nullptr;
        DialogHooks().RunModal = nullptr;
        Program().Running = false;
        SetUiLanguage(0);
    }
};

} // namespace

TEST_F(FrontComponents, ElementOwnerQuotesTheElementHint)
{
    auto c = MakeObject<TBTFront>();
    c->Prefix = "LED";
    // Once an element is attached, the number joins the prefix as the element's name, "LED4".
    c->SetNumber(4);
    EXPECT_EQ(c->HelpContext, 17900);
    EXPECT_EQ(c->TopColour, 0xEAEAEAu);
    EXPECT_EQ(c->BottomColour, 0xCAA0A0u);
    const std::string plain = c->GetHintText();
    EXPECT_EQ(plain, c->TIOBauteil::GetHintText());

    TFP_Element e;
    // Attaching links both ways: the element gets the component as owner and the prefix plus
    // number as its name, and the component keeps a pointer to the element.
    AttachFrontElement(*c, e, nullptr);
    EXPECT_EQ(e.ElementName, "LED4");
    EXPECT_EQ(e.OwnerComponent, c.get());
    EXPECT_EQ(c->FrontElement, &e);
    EXPECT_EQ(c->GetHintText(), plain);   // empty element hint adds nothing
    e.SetHint("Kessel voll");
    // A non-empty element hint is appended after a carriage return, in double quotes.
    EXPECT_EQ(c->GetHintText(), plain + "\r\"Kessel voll\"");
}

TEST_F(FrontComponents, PanelActivationSendsOnFallingEdgesOnly)
{
    auto c = MakeObject<TBTFPActivate>();
    EXPECT_EQ(c->InputCount, 1);
    EXPECT_EQ(c->OutputCount, 0);
    EXPECT_EQ(c->In(0).Name, "|CLK");
    EXPECT_EQ(c->Prefix, "FPA");
    c->PanelWord = 0x1003;
    std::vector<int32_t> sent;
    PanelGlobals().ActivatePanel = [&](int32_t w) { sent.push_back(w); };

    TBauteilPin driver(true);
    c->In(0).Driver = &driver;
    // Each case is a level sequence fed one Calculate at a time, with the number of activation
    // requests it must cause.
    struct Case {
        std::vector<double> levels;
        size_t messages;
    };
    // 2.5 reads high and 2.4 low, so the threshold lies between them. After SimStart a low first
    // sample is not a fall, so {0, 0, 5, 0} sends one request, not two.
    for (const Case& k : {Case{{5, 5, 0, 0, 5, 0}, 2}, Case{{5, 5, 5}, 0}, Case{{0, 0, 5, 0}, 1},
                          Case{{2.5, 2.4}, 1}, Case{{0, 0}, 0}}) {
        sent.clear();
        // SimStart runs before each case so the edge state of the previous case does not carry
        // over.
        c->SimStart();
        for (double v : k.levels) {
            driver.Value = v;
            c->Calculate();
        }
        EXPECT_EQ(sent.size(), k.messages);
        for (int32_t w : sent)
            EXPECT_EQ(w, 0x1003);
    }
    // An open input reads high: it never falls.
    c->In(0).Driver = nullptr;
    sent.clear();
    c->SimStart();
    c->Calculate();
    c->Calculate();
    EXPECT_TRUE(sent.empty());
    // Without a front-panel window the request goes nowhere.
    PanelGlobals().ActivatePanel = nullptr;
    c->In(0).Driver = &driver;
    driver.Value = 5;
    // The open-input run left the input high, so 5 then 0 is a real fall, raised with no hook set.
    c->Calculate();
    driver.Value = 0;
    EXPECT_NO_THROW(c->Calculate());
}

TEST_F(FrontComponents, PanelActivationDialogAndHint)
{
    auto c = MakeObject<TBTFPActivate>();
    c->PanelWord = 0x1003;
    // The hint ends with the panel number from the low bits of the word: 3 for 0x1003.
    EXPECT_TRUE(c->GetHintText().ends_with("\r# 3"));

    int shownPanel = 0;
    bool shownPrint = false;
    size_t rows = 0;
    // Installs a dialog hook that reads the values the editors show, enters the given panel and
    // print option, and closes with OK (returning 1) or Cancel (2). Each call replaces the
    // previous hook.
    auto answer = [&](bool ok, int panel, bool print) {
        DialogHooks().RunModal = [=, &shownPanel, &shownPrint, &rows](QDialog& d) {
            auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
            dlg.show();
            rows = dlg.PropScrollbox->Rows.size();
            EXPECT_EQ(dlg.HelpContext, 18580);
            // Row 0 edits the panel number and row 1 the print option, and the casts rely on that
            // row order.
            auto* spin = static_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows[0]->Editor)->Spin;
            auto* check = static_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows[1]->Editor)->Check;
            shownPanel = spin->value();
            shownPrint = check->isChecked();
            EXPECT_EQ(spin->maximum(), 50);
            spin->setValue(panel);
            check->setChecked(print);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return ok ? 1 : 2;
        };
    };
    answer(false, 7, false);
    c->EditProperties();
    EXPECT_EQ(shownPanel, 3);
    EXPECT_TRUE(shownPrint);
    EXPECT_EQ(rows, 5u);
    // Cancel leaves the word as it was.
    EXPECT_EQ(c->PanelWord, 0x1003);

    answer(true, 7, false);
    c->EditProperties();
    // OK with print unchecked stores the bare panel number, so the 0x1000 bit carries the print
    // option, as 12 with print gives 0x100C below.
    EXPECT_EQ(c->PanelWord, 7);

    Program().Running = true;
    answer(true, 12, true);
    c->EditProperties();
    EXPECT_EQ(rows, 2u);   // no options during a run
    EXPECT_EQ(c->PanelWord, 0x100C);
}

TEST_F(FrontComponents, PanelActivationStreamAndNames)
{
    auto a = MakeObject<TBTFPActivate>();
    a->PanelWord = 0x1011;
    TStream s;
    TWriter w(s);
    a->SaveToStream(w);
    const auto bytes = s.bytes();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{0x03, 0x11, 0x10}));
    s.seek(0);
    TReader r(s);
    auto b = MakeObject<TBTFPActivate>();
    b->LoadFromStream(r, kCurrentVersion);
    EXPECT_EQ(b->PanelWord, 0x1011);
    // Loading consumes exactly the bytes that saving wrote, so nothing is left in the stream.
    EXPECT_EQ(s.remaining(), 0u);

    RegisterFrontComponentClasses();
    // The lookup uses the class name in lower case and still finds the registered class, and the
    // object it builds has the same single clock input.
    auto byName = CreateObjectByName("tbtfpactivate");
    ASSERT_TRUE(dynamic_cast<TBTFPActivate*>(byName.get()));
    EXPECT_EQ(static_cast<TBTFPActivate*>(byName.get())->InputCount, 1);

    // In each of the three languages the default name holds a \r line break.
    EXPECT_EQ(a->GetDefaultName(), "Frontplatte\raktivieren/drucken");
    SetUiLanguage(1);
    EXPECT_EQ(a->GetDefaultName(), "Front Panel\rActivate/Print");
    SetUiLanguage(2);
    EXPECT_EQ(a->GetDefaultName(), "Activation/Imprimer\rPanneau de contr.");
}

TEST_F(FrontComponents, HintBoxSizesToItsLines)
{
    QWidget owner;
    auto* box = new THintBox(&owner);
    // A new hint box starts hidden and disabled.
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(box->isEnabled());
    // The expected sizes are built from a canvas measuring Arial at height 12.
    TCanvas c(nullptr);
    c.Font.Name = "Arial";
    c.Font.Height = 12;
    const int th = c.TextHeight("Ag");
    ASSERT_GT(th, 0);

    box->SetText("ab\rcdef\r");
    // The trailing \r ends the last line without adding an empty one.
    EXPECT_EQ(THintBox::SplitLines("ab\rcdef\r"), (std::vector<std::string>{"ab", "cdef"}));
    // The width is the widest line plus 7 and the height is 5 plus one text height per line, so
    // two lines give 5 + 2 × th.
    EXPECT_EQ(box->width(), std::max(c.TextWidth("ab"), c.TextWidth("cdef")) + 7);
    EXPECT_EQ(box->height(), 5 + 2 * th);

    // The same text again changes nothing.
    box->resize(1, 1);
    // The box was shrunk to 1×1 by hand, so an unchanged size proves that the repeated SetText
    // skipped its own sizing.
    box->SetText("ab\rcdef\r");
    EXPECT_EQ(box->size(), QSize(1, 1));
    box->SetText("x");
    EXPECT_EQ(box->height(), 5 + th);
    QImage img(box->size(), QImage::Format_RGB32);
    box->render(&img);   // paints without a screen
    // The corner pixel is painted mid grey.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(128, 128, 128));
}
