/*
 * Tests the hotkey receiver component, which adds its THotkey to the global HotkeyReceivers list
 * when created and removes it when destroyed. The keyDown and keyUp helpers pass each key event to
 * every listed hotkey, and each receiver's single output follows its configured key. The tests
 * check that the match needs exactly the configured modifiers, that auto-repeat gives one rise and
 * one fall, that the hotkey's record ends the component's stream record, and how the properties
 * dialog behaves, driven through the DialogHooks RunModal hook instead of a real modal loop.
 */
#include "components/BT_Hotkey_Empfangen.h"
#include "core/Hotkey.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vk;

namespace {

// What the running panel window does with a key event.
void keyDown(uint16_t key, uint8_t shift)
{
    // Every listed hotkey sees the event and decides for itself whether it matches, so several
    // receivers on one key all react.
    for (THotkey* h : HotkeyReceivers())
        h->KeyDown(key, shift);
}

void keyUp(uint16_t key)
{
    for (THotkey* h : HotkeyReceivers())
        h->KeyUp(key);
}

// Compares by pointer identity against the receiver's own THotkey, the object that is registered
// in the list.
bool listed(const TBTHotkey_Empfangen& r)
{
    const auto& l = HotkeyReceivers();
    return std::find(l.begin(), l.end(), r.Hotkey.get()) != l.end();
}

// Key and flags are set before SimStart, so each run begins with the output low.
std::unique_ptr<TBTHotkey_Empfangen> receiver(uint16_t key, uint8_t flags)
{
    auto r = MakeObject<TBTHotkey_Empfangen>();
    r->Hotkey->Key = key;
    r->Hotkey->ShiftFlags = flags;
    r->SimStart();
    return r;
}

} // namespace

TEST(HotkeyReceiver, ClassValuesAndList)
{
    // Other objects may already be listed, so the count is checked relative to this starting size.
    const size_t before = HotkeyReceivers().size();
    {
        auto r = MakeObject<TBTHotkey_Empfangen>();
        EXPECT_EQ(r->Prefix, "HKR");
        EXPECT_EQ(r->HelpContext, 18865);
        EXPECT_TRUE(r->HasDialog);
        EXPECT_EQ(r->InputCount, 0);
        ASSERT_EQ(r->OutputCount, 1);
        EXPECT_EQ(r->Out(0).Name, "");
        EXPECT_EQ(r->Hotkey->Key, 0);
        EXPECT_TRUE(listed(*r));
        EXPECT_EQ(HotkeyReceivers().size(), before + 1);
        // The default name is expected in each of the three UI languages, and the third one
        // contains a carriage return.
        const char* names[] = {"Hotkey empfangen", "Receive Hotkey", "Réception\rtouche raccourci"};
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(r->GetDefaultName(), names[lang]);
        }
        // Resets the language so later tests see the names in language 0.
        SetUiLanguage(0);
    }
    // The receiver is destroyed at the closing brace above, so its entry must be gone by this
    // point.
    EXPECT_EQ(HotkeyReceivers().size(), before) << "a freed receiver leaves the list";
}

TEST(HotkeyReceiver, FollowsTheKey)
{
    auto r = receiver('K', ssCtrl);
    EXPECT_EQ(r->Out(0).Value, kLow);

    // The match needs the exact modifier set: K alone and Ctrl+Shift+K both leave the output low.
    keyDown('K', 0);                      // K alone
    EXPECT_EQ(r->Out(0).Value, kLow);
    keyDown('K', ssCtrl | ssShift);       // more modifiers than configured
    EXPECT_EQ(r->Out(0).Value, kLow);
    keyDown('K', ssCtrl);
    EXPECT_EQ(r->Out(0).Value, kHigh);
    keyUp(0);                             // releasing Ctrl changes nothing
    EXPECT_EQ(r->Out(0).Value, kHigh);
    keyUp('K');
    EXPECT_EQ(r->Out(0).Value, kLow);

    // auto-repeat: one rise and one fall
    int rises = 0, falls = 0;
    // Keeps the original handlers so the counting wrappers can still forward to them and the
    // output keeps following the key.
    auto down = r->Hotkey->OnKeyDown, up = r->Hotkey->OnKeyUp;
    r->Hotkey->OnKeyDown = [&](THotkey& h) { ++rises; down(h); };
    r->Hotkey->OnKeyUp = [&](THotkey& h) { ++falls; up(h); };
    // Five key-downs without a key-up stand for auto-repeat, yet only the first one counts as a
    // rise.
    for (int i = 0; i < 5; ++i)
        keyDown('K', ssCtrl);
    keyUp('K');
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(falls, 1);
    EXPECT_EQ(r->Out(0).Value, kLow);
}

TEST(HotkeyReceiver, SeveralReceiversAndNoKey)
{
    // Two receivers on the same key both go high, while the one on '8' stays low.
    auto a = receiver('7', 0), b = receiver('7', 0), other = receiver('8', 0);
    // Never given a key, so its key stays 0; even a keyDown with key 0 does not raise it.
    auto none = MakeObject<TBTHotkey_Empfangen>();
    none->SimStart();
    keyDown('7', 0);
    EXPECT_EQ(a->Out(0).Value, kHigh);
    EXPECT_EQ(b->Out(0).Value, kHigh);
    EXPECT_EQ(other->Out(0).Value, kLow);
    for (uint16_t k : {uint16_t(0), uint16_t(' '), uint16_t('A')})
        keyDown(k, 0);
    EXPECT_EQ(none->Out(0).Value, kLow);
    keyUp('7');
    EXPECT_EQ(a->Out(0).Value, kLow);
    EXPECT_EQ(b->Out(0).Value, kLow);
    // the output is low at the start of a run whatever it was
    keyDown('7', 0);
    // SimStart forces the output low even though '7' is still held down.
    a->SimStart();
    EXPECT_EQ(a->Out(0).Value, kLow);
}

TEST(HotkeyReceiver, RecordKeepsTheHotkey)
{
    auto r = receiver('Q', ssAlt | ssShift);
    // A non-zero Action lets the round trip show that this field is stored and read back too.
    r->Hotkey->Action = 3;
    TStream s;
    TWriter w(s);
    r->SaveToStream(w);
    // the hotkey record closes the component's record
    TStream hk;
    TWriter hw(hk);
    r->Hotkey->SaveToStream(hw);
    // The component record must end with the exact bytes of the hotkey's own record, so the two
    // byte lists are compared from the back.
    ASSERT_GE(s.bytes().size(), hk.bytes().size());
    EXPECT_TRUE(std::equal(hk.bytes().rbegin(), hk.bytes().rend(), s.bytes().rbegin()));

    TStream in(s.bytes(), true);
    TReader rd(in);
    auto back = MakeObject<TBTHotkey_Empfangen>();
    back->LoadFromStream(rd, 46);
    // Loading has to consume the whole record, no more and no less.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back->Hotkey->Key, 'Q');
    EXPECT_EQ(back->Hotkey->ShiftFlags, ssAlt | ssShift);
    EXPECT_EQ(back->Hotkey->Action, 3);
    // A loaded receiver registers its hotkey just like a new one.
    EXPECT_TRUE(listed(*back));
}

TEST(HotkeyReceiver, Dialog)
{
    // OK while stopped takes K with Ctrl. Cancel keeps key 0. While the program is running, the
    // dialog shows only one row, but OK still applies the new key.
    struct Case { bool ok; bool running; uint16_t key; uint8_t flags; size_t rows; } cases[] = {
        {true, false, 'K', ssCtrl, 4}, {false, false, 0, 0, 4}, {true, true, 'K', ssCtrl, 1}};
    for (auto c : cases) {
        auto r = MakeObject<TBTHotkey_Empfangen>();
        r->SetLabel("Mine");
        // Program().Running is global state, so it is set back to false right after the dialog.
        Program().Running = c.running;
        std::string caption, label;
        size_t rows = 0;
        // Replaces the modal loop: records what the dialog shows, sets the key and Ctrl in the
        // hotkey editor, then clicks OK or Cancel and returns the dialog's result.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            rows = dlg.PropScrollbox->Rows.size();
            auto* row = dlg.PropScrollbox->Rows.at(0).get();
            label = row->Label;
            row->Shown();   // as showing the dialog does: fills the key list
            auto* ed = dynamic_cast<THotkeyPropEditor*>(row->Editor);
            // An unset key shows as index 0, and the function box is hidden for a receiver.
            EXPECT_EQ(ed->KeyBox->currentIndex(), 0);
            EXPECT_TRUE(ed->FunctionBox->isHidden());
            ed->KeyBox->setCurrentIndex(HotkeyKeyToIndex('K'));
            ed->CtrlBtn->setChecked(true);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        r->EditProperties();
        Program().Running = false;
        EXPECT_EQ(caption, "Hotkey empfangen");
        EXPECT_EQ(label, "Hotkey");
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(r->Hotkey->Key, c.key);
        EXPECT_EQ(r->Hotkey->ShiftFlags, c.flags);
        // The label set before the dialog is left untouched by it.
        EXPECT_EQ(r->GetLabel(), "Mine");
    }
    // Clears the hook so that later dialogs do not call this lambda, which captures variables of
    // this test.
    DialogHooks() = TDialogHooks{};
}
