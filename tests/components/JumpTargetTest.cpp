// The jump target on running sheets: pairing by label at the start, the last
// of several labels of one name, macro borders, step order, and its dialog.
#include "components/JumpTarget.h"
#include "components/Library.h"
#include "core/BT_Jump.h"
#include "core/ClassRegistry.h"
#include "core/Makro.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "support/AllocCounter.h"
#include "support/CircuitParts.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// A jump label fed by its own source, wired straight from the left.
struct FedJump {
    TTestSource* source;
    TBTJump* jump;
};

FedJump AddFedJump(TPlatine& sheet, const std::string& name, int32_t y)
{
    auto& src = Place(sheet, MakeObject<TTestSource>(), 200, y);
    // placed before it joins the sheet, which fixes the pins' wiring points
    auto made = MakeObject<TBTJump>();
    made->MoveBy(src.Out(0).X + 300 - made->In(0).X, src.Out(0).Y - made->In(0).Y);
    auto& jump = static_cast<TBTJump&>(sheet.AddObject(std::move(made)));
    sheet.AddWire(WiringPoint(src.Out(0)), WiringPoint(jump.In(0)));
    jump.SetLabel(name);
    return {&src, &jump};
}

TBTJumpTarget& AddTarget(TPlatine& sheet, const std::string& name, int32_t y)
{
    auto& t = Place(sheet, MakeObject<TBTJumpTarget>(), 3000, y);
    t.SetLabel(name);
    return t;
}

} // namespace

TEST(JumpTarget, ClassValues)
{
    struct LanguageGuard {
        ~LanguageGuard() { SetUiLanguage(0); }
    } guard;
    RegisterComponentClasses();
    const std::pair<int, const char*> names[] = {{0, "Sprung (Ziel)"}, {1, "Jump (Target)"}, {2, "Saut (Cible)"}};
    for (auto [lang, name] : names) {
        SetUiLanguage(lang);
        auto made = CreateObjectByName("TBTJumpTarget");
        auto& t = dynamic_cast<TBTJumpTarget&>(*made);
        EXPECT_EQ(t.GetDefaultName(), name);
        EXPECT_EQ(t.GetLabel(), "?") << "a new target is unpaired";
        EXPECT_EQ(t.Prefix, "JMPT");
        EXPECT_EQ(t.HelpContext, 18532);
        EXPECT_TRUE(t.HasDialog);
        EXPECT_EQ(t.InputCount, 0);
        ASSERT_EQ(t.OutputCount, 1);
        EXPECT_EQ(t.Out(0).Name, "$");
        // the tag is lower than a box
        const TRect box = t.TGrundBT::GetBounds();
        EXPECT_EQ(t.GetBounds().top, box.top + 20);
        EXPECT_EQ(t.GetBounds().bottom, box.bottom - 20);
    }
}

TEST(JumpTarget, FollowsTheLastLabelOfItsNameOnItsSheet)
{
    TPlatine sheet;
    FedJump first = AddFedJump(sheet, "A", 1000);
    FedJump other = AddFedJump(sheet, "B", 2000);
    FedJump second = AddFedJump(sheet, "A", 3000);
    TBTJumpTarget& a = AddTarget(sheet, "A", 1000);
    TBTJumpTarget& b = AddTarget(sheet, "B", 2000);
    TBTJumpTarget& unpaired = AddTarget(sheet, "?", 3000);
    TBTJumpTarget& lower = AddTarget(sheet, "a", 4000);   // names match exactly
    // a label of the same name inside a macro feeds nothing out here
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    m.MoveBy(5000 - m.X, 5000 - m.Y);
    FedJump inside = AddFedJump(*m.OwnSheet(), "C", 1000);
    TBTJumpTarget& c = AddTarget(sheet, "C", 5000);
    sheet.SelectAll(false);

    first.source->Value = 1;
    other.source->Value = 2;
    second.source->Value = 3;
    inside.source->Value = 4;
    for (TBTJumpTarget* t : {&a, &b, &unpaired, &lower, &c})
        t->Out(0).SetText("untouched");
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(a.Source, second.jump);
    EXPECT_EQ(a.Out(0).GetText(), "3");
    EXPECT_EQ(a.Out(0).Value, 3.0L);
    EXPECT_EQ(b.Out(0).GetText(), "2");
    for (TBTJumpTarget* t : {&unpaired, &lower, &c}) {
        EXPECT_EQ(t->Source, nullptr);
        EXPECT_EQ(t->Out(0).GetText(), "untouched") << t->GetLabel() << " is never written";
    }

    // renaming during a run changes nothing until the next start
    second.jump->SetLabel("X");
    sheet.SimStep();
    EXPECT_EQ(a.Out(0).GetText(), "3");
    sheet.SimStopAll();
    EXPECT_EQ(a.Source, first.jump) << "the stop pairs afresh";
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(a.Out(0).GetText(), "1");
    sheet.SimStopAll();
}

// The targets come before their labels in the step: each puts out the text
// its label took in the step before.
TEST(JumpTarget, CalculatedBeforeItsLabelItLagsOneStep)
{
    TPlatine sheet;
    TBTJumpTarget& t = AddTarget(sheet, "A", 1000);
    FedJump j = AddFedJump(sheet, "A", 3000);
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    const Extended values[] = {7, 8, 9};
    std::string previous = "";
    for (Extended v : values) {
        j.source->Value = v;
        sheet.SimStep();
        EXPECT_EQ(t.Out(0).GetText(), previous);
        previous = FloatToText(v);
    }
    sheet.SimStopAll();
}

TEST(JumpTarget, DialogOffersTheLabelsOfItsSheet)
{
    struct Restore {
        ~Restore()
        {
            SetUiLanguage(0);
            DialogHooks() = TDialogHooks{};
        }
    } restore;
    SetUiLanguage(1);
    TPlatine sheet;
    AddFedJump(sheet, "A", 1000);
    AddFedJump(sheet, "B", 2000);
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    AddFedJump(*m.OwnSheet(), "M", 1000);
    TBTJumpTarget& t = AddTarget(sheet, "B", 4000);

    struct Answer {
        bool ok;
        int pick;
        const char* shownBefore;  // the preselected item
        const char* label;        // after the dialog
    } answers[] = {
        {true, 0, "B", "A"},
        {false, 1, "A", "A"},   // Cancel keeps the label
        {true, -1, "A", "?"},   // nothing picked: unpaired
        {true, 1, "", "B"},     // "?" is not among them: nothing preselected
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.label);
        std::vector<std::string> items;
        std::string caption, preselected, rowLabel;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            EXPECT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
            rowLabel = dlg.PropScrollbox->Rows.at(0)->Label;
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor)->Combo;
            for (int i = 0; i < combo->count(); ++i)
                items.push_back(combo->itemText(i).toStdString());
            preselected = combo->currentIndex() >= 0 ? combo->currentText().toStdString() : "";
            combo->setCurrentIndex(a.pick);
            (a.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(t.EditProperties(), a.ok ? 1 : 2);
        EXPECT_EQ(caption, "Jump (Target)");
        EXPECT_EQ(rowLabel, "Jump");
        EXPECT_EQ(items, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(preselected, a.shownBefore);
        EXPECT_EQ(t.GetLabel(), a.label);
    }
}

// The record is the common component data; the label carries the pairing.
TEST(JumpTarget, RecordKeepsTheLabel)
{
    auto t = MakeObject<TBTJumpTarget>();
    t->MoveBy(-t->X, -t->Y);
    t->SetLabel("Pump");
    TStream s;
    TWriter w(s);
    t->SaveToStream(w);
    const std::vector<uint8_t> want = {2, 0, 2, 0, 2, 0, 2, 0, 2, 1, 8, 8, 8, 6, 4, 'P', 'u', 'm', 'p'};
    EXPECT_EQ(s.bytes(), want);
    s.seek(0);
    TReader r(s);
    auto back = MakeObject<TBTJumpTarget>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(back->GetLabel(), "Pump");

    // the oldest layout has no label: the target takes its default name
    const std::vector<uint8_t> oldest = {2, 0, 2, 0, 2, 0, 2, 0, 2, 1, 8};
    TStream os(oldest, false);
    TReader orr(os);
    auto old = MakeObject<TBTJumpTarget>();
    old->LoadFromStream(orr, 2);
    EXPECT_EQ(os.remaining(), 0u);
    EXPECT_EQ(old->OutputCount, 1);
    // an input is not the target's
    const std::vector<uint8_t> withInput = {2, 0, 2, 0, 2, 0, 2, 1, 2, 1, 8};
    TStream bs(withInput, false);
    TReader br(bs);
    EXPECT_THROW(MakeObject<TBTJumpTarget>()->LoadFromStream(br, 2), StreamError);
}

TEST(JumpTarget, StepAllocatesNothing)
{
    VK_REQUIRE_ALLOC_COUNTING();
    TPlatine sheet;
    TBTJumpTarget& t = AddTarget(sheet, "A", 1000);
    auto& jump = Place(sheet, MakeObject<TBTJump>(), 200, 3000);
    jump.SetLabel("A");
    jump.Value = "12.5";
    t.SimStart();
    ASSERT_EQ(t.Source, &jump);
    t.Calculate();
    AllocCounter count;
    for (int i = 0; i < 100; ++i)
        t.Calculate();
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_EQ(t.Out(0).Value, 12.5L);
}
