/*
 * Tests the jump label component: its construction defaults, the Value it takes from its input
 * after Calculate, its trimmed bounds, a stream record that is only the base component record, and
 * its property dialog for the name. Fed builds a jump whose single input is linked to a driver pin
 * so that Calculate has a source to read.
 */
#include "core/BT_Jump.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "core/PropertyRequest.h"
#include "core/Publics.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// A driver pin as the run preparation would link it.
struct Fed {
    std::unique_ptr<TBTJump> jump = MakeObject<TBTJump>();
    TBauteilPin driver{true};
    // The input keeps a raw pointer to driver; both are members of one struct, so the driver lives
    // as long as the jump.
    Fed() { jump->In(0).Driver = &driver; }
};

} // namespace

TEST(JumpLabel, Construction)
{
    auto j = MakeObject<TBTJump>();
    EXPECT_EQ(j->ClassName(), "TBTJump");
    EXPECT_EQ(j->InputCount, 1);
    EXPECT_EQ(j->OutputCount, 0);
    EXPECT_EQ(j->In(0).Name, "");
    EXPECT_EQ(j->Prefix, "JMP");
    EXPECT_TRUE(j->HasDialog);
    EXPECT_EQ(j->HelpContext, 18532);
    EXPECT_EQ(j->Label, "Sprung");
    EXPECT_EQ(j->FrontElement, nullptr);
    EXPECT_EQ(j->FrontElementClass, "");

    // The label is taken in the UI language active at construction; switching back right after
    // does not change en's label.
    SetUiLanguage(1);
    auto en = MakeObject<TBTJump>();
    SetUiLanguage(0);
    EXPECT_EQ(en->Label, "Jump");
}

TEST(JumpLabel, ValueIsTheInputTextAfterAStep)
{
    auto open = MakeObject<TBTJump>();
    open->Value = "stale";
    // With no driver linked, Calculate clears Value and does not keep the old text.
    open->Calculate();
    EXPECT_EQ(open->Value, "");

    Fed num;
    num.driver.Value = 2.5L;
    // A numeric driver is formatted with the current decimal separator, so 2.5 reads "2,5"; the
    // separator is reset at once so other tests are unaffected.
    SetDecimalSeparator(",");
    num.jump->Calculate();
    SetDecimalSeparator(".");
    EXPECT_EQ(num.jump->Value, "2,5");

    Fed str;
    // With a $-named driver holding text, Value is that text unchanged.
    str.driver.SetName("$A0");
    str.driver.SetText("hello 7");
    str.jump->Calculate();
    EXPECT_EQ(str.jump->Value, "hello 7");
}

TEST(JumpLabel, BoundsTrimmedTopAndBottom)
{
    auto j = MakeObject<TBTJump>();
    // Body (300,300)-(400,380); input on the left.
    EXPECT_EQ(j->Body, (TRect{300, 300, 400, 380}));
    // The bounds keep 68 extra on the input side and 8 on the other, but are cut 12 inside the
    // body at the top and bottom: 300 + 12 gives 312 and 380 - 12 gives 368.
    EXPECT_EQ(j->GetBounds(), (TRect{232, 312, 408, 368}));
    j->SetMirrored(true);
    // Mirrored, the wide side moves right: 300 - 8 gives 292 and 400 + 68 gives 468.
    EXPECT_EQ(j->GetBounds(), (TRect{292, 312, 468, 368}));
}

TEST(JumpLabel, StreamIsTheComponentRecordAlone)
{
    auto j = MakeObject<TBTJump>();
    j->X = 40;
    j->Y = 60;
    j->SetLabel("ab");
    j->In(0).Inverted = true;
    j->Value = "not stored";
    TStream s;
    TWriter w(s);
    j->SaveToStream(w);
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x02, 40, 0x02, 60, 0x02, 1, 0x02, 0, 0x08,   // reserved, X, Y, 1 in, 0 out, not mirrored
        0x09,                                                     // input inverted
        0x08,                                                     // not adjustable at run time
        0x06, 2, 'a', 'b'};
    EXPECT_EQ(s.bytes(), expected);

    s.seek(0);
    TReader r(s);
    auto k = MakeObject<TBTJump>();
    // Value is not stored, so it comes back empty; input Y 100 shows the pins are laid out again
    // from the loaded Y: 60 + 40.
    k->LoadFromStream(r, kCurrentVersion);
    EXPECT_EQ(k->Label, "ab");
    EXPECT_TRUE(k->In(0).Inverted);
    EXPECT_EQ(k->In(0).Name, "");
    EXPECT_EQ(k->Value, "");
    EXPECT_EQ(k->In(0).Y, 100);
}

TEST(JumpLabel, DialogEditsTheName)
{
    auto j = MakeObject<TBTJump>();
    // The hook takes the place of the dialog; EditProperties returns its result, and the label is
    // only taken from the edited row when that result is 1.
    PropertyDialogHook = [](TPropRequest& req) {
        EXPECT_EQ(req.caption, "Sprung");
        EXPECT_EQ(req.helpContext, 18532);
        EXPECT_EQ(req.rows.size(), 1u);
        if (req.rows.size() != 1)
            return 2;
        EXPECT_EQ(req.rows[0].kind, TPropRequestRow::Text);
        EXPECT_EQ(req.rows[0].caption, "Name");
        EXPECT_EQ(req.rows[0].editWidth, 80);
        EXPECT_EQ(req.rows[0].maxLength, 6);
        EXPECT_EQ(*req.rows[0].text, "Sprung");
        *req.rows[0].text = "X1";
        return 1;
    };
    EXPECT_EQ(j->EditProperties(), 1);
    EXPECT_EQ(j->Label, "X1");

    PropertyDialogHook = [](TPropRequest& req) {
        *req.rows[0].text = "changed";
        return 2;
    };
    EXPECT_EQ(j->EditProperties(), 2);
    EXPECT_EQ(j->Label, "X1");
    PropertyDialogHook = nullptr;
    // With no hook the call returns 2 and leaves the label as it is.
    EXPECT_EQ(j->EditProperties(), 2) << "without a dialog nothing is edited";
}
