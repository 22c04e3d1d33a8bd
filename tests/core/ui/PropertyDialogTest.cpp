// The property dialog as its callers use it: rows bound to variables, values
// changed in the editors as a user would, then OK or Cancel.
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/ChooseColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/Hotkey.h"
#include "core/NumberFormat.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;

namespace {

// Short hotkey hooks make the key-box index simply key minus 'A' over the four keys A to D. The
// format name hook returns "Kind" followed by Flags, so label rows can be checked as text.
class PropertyDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProgramFolder(tmp.path().toStdString() + "/");
        auto& h = PropHooks();
        // a short key list keeps the row's index arithmetic visible
        h.HotkeyKeyNames = [] { return TStringList{"A", "B", "C", "D"}; };
        // For example, 'B' maps to index 1 and shows as "B", and index 3 maps back to 'D'.
        h.HotkeyKeyToIndex = [](int key) { return key - 'A'; };
        h.HotkeyIndexToKey = [](int index) { return index + 'A'; };
        h.FormatKindName = [](const TFormat& f) { return "Kind" + std::to_string(f.Flags); };
        // Each test builds its own dialog instead of using the shared one.
        dlg = std::make_unique<TDefault_Dlg>();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the hooks and program folder it was built with are reset.
        dlg.reset();
        ResetPropHooks();
        DialogHooks() = TDialogHooks{};
        SetProgramFolder("");
    }
    // Returns the editor of a row cast to E. The result is null when that row has another editor
    // type, and at() throws on a row that does not exist.
    template <class E> E* Ed(size_t row) { return dynamic_cast<E*>(dlg->PropScrollbox->Rows.at(row)->Editor); }

    QTemporaryDir tmp;
    std::unique_ptr<TDefault_Dlg> dlg;
};

// Every kind that writes on OK, bound to its own variable.
struct AllRows {
    TColor color = 0x0000FF;
    QFont font{"Liberation Sans", 10};
    QFont styled{"Liberation Sans", 10};
    // Key B with Ctrl and action 1: the editor shows "B", Ctrl checked and the function "F1".
    THotkey hotkey = [] {
        THotkey h;
        h.Key = 'B';
        h.ShiftFlags = ssCtrl;
        h.Action = 1;
        return h;
    }();
    int combo = 1;
    int image = 0;
    std::string editCombo = "one";
    std::string edit = "text";
    TStringList memo{"l1", "l2"};
    bool check = false;
    std::string file = "in.txt";
    std::string saveFile = "out.txt";
    int spin = 5;
    std::string from = "1", to = "2";
    double time = 0.5;

    // The rows are added in a fixed order, and EditAll and the tests use these indices: 0 caption,
    // 1 colour, 2 font, 3 style, 4 hotkey, 5 combo, 6 image, 7 edit combo, 8 edit, 9 memo, 10
    // check, 11 file, 12 save file, 13 spin, 14 range, 15 time.
    void Fill(TPropScrollbox& b)
    {
        b.AddCaption("Section");
        b.AddColor("Colour", color);
        b.AddFontName("Font", font);
        b.AddFontStyle("Style", styled);
        const TStringList functions{"F0", "F1", "F2"};
        b.AddHotkey("Hotkey", hotkey, &functions);
        b.AddCombo("Combo", combo, {"a", "b", "c"}, 80);
        QPixmap px(16, 16);
        px.fill(Qt::red);
        b.AddImageCombo("Image", image, {"i0", "i1"}, 80, {px, px});
        b.AddEditCombo("EditCombo", editCombo, {"one", "two"}, 80);
        b.AddEdit("Edit", edit, 0, 100);
        b.AddMemo("Memo", memo, 100, 40);
        b.AddCheck("Check", check);
        b.AddFile("File", file, 0, 120, "Text|*.txt", "txt");
        b.AddSaveFile("Save", saveFile, 0, 120, "Text|*.txt", "txt");
        b.AddSpin("Spin", spin, 0, 10, 50);
        b.AddRange("Range", from, to);
        b.AddDayTime("Time", time);
    }
};

// Changes every editor as a user would.
void EditAll(TPropScrollbox& b)
{
    // These indices follow the row order of AllRows::Fill, and each cast assumes that row's editor
    // type.
    auto ed = [&](size_t i) { return b.Rows.at(i)->Editor; };
    static_cast<TColorPropEditor*>(ed(1))->Swatch->SetColor(0x00FF00);
    auto* fn = static_cast<TFontNamePropEditor*>(ed(2));
    fn->FontBox->insertItem(0, "Liberation Serif");
    fn->FontBox->setCurrentIndex(0);
    // The size is typed into the box's edit text, not chosen from its list.
    fn->SizeBox->setEditText("14");
    auto* fs = static_cast<TFontStylePropEditor*>(ed(3));
    fs->BoldBtn->click();
    fs->UnderBtn->click();
    auto* hk = static_cast<THotkeyPropEditor*>(ed(4));
    hk->KeyBox->setCurrentIndex(3);
    // Ctrl was already on from the variable, so this click turns it off, and Shift is turned on.
    hk->CtrlBtn->click();
    hk->ShiftBtn->click();
    hk->FunctionBox->setCurrentIndex(2);
    static_cast<TComboPropEditor*>(ed(5))->Combo->setCurrentIndex(2);
    static_cast<TComboPropEditor*>(ed(6))->Combo->setCurrentIndex(1);
    static_cast<TComboPropEditor*>(ed(7))->Combo->setEditText("typed");
    static_cast<TEditPropEditor*>(ed(8))->Edit->setText("new text");
    // The trailing newline must not turn into an empty fourth line: the memo writes back exactly
    // x, y, z.
    static_cast<TMemoPropEditor*>(ed(9))->Memo->setPlainText("x\ny\nz\n");
    static_cast<TCheckPropEditor*>(ed(10))->Check->click();
    static_cast<TFilePropEditor*>(ed(11))->Edit->setText("a.txt");
    static_cast<TFilePropEditor*>(ed(12))->Edit->setText("b.txt");
    static_cast<TSpinPropEditor*>(ed(13))->Spin->setValue(9);
    auto* range = static_cast<TRangePropEditor*>(ed(14));
    range->Edit1->setText("10");
    range->Edit2->setText("20");
    auto* t = static_cast<TDayTimePropEditor*>(ed(15));
    // 1 h 2 min 3 s is 3723 seconds, which is written back as a fraction of a day.
    t->HourSpin->setValue(1);
    t->MinSpin->setValue(2);
    t->SecSpin->setValue(3);
}

TEST_F(PropertyDialog, OkWritesEveryRowBackCancelWritesNothing)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        AllRows v;
        // A copy taken before Fill keeps the original values to compare with after Cancel.
        const AllRows before = v;
        v.Fill(*dlg->PropScrollbox);
        dlg->show();
        EditAll(*dlg->PropScrollbox);
        (ok ? dlg->OKBtn : dlg->CancelBtn)->click();
        EXPECT_EQ(dlg->result(), ok ? 1 : 2);
        // After OK or Cancel alike, the rows are removed and NextTop goes back to 0, so the same
        // dialog can be filled again.
        EXPECT_TRUE(dlg->PropScrollbox->Rows.empty());
        EXPECT_EQ(dlg->PropScrollbox->NextTop, 0);
        if (!ok) {
            EXPECT_EQ(v.color, before.color);
            EXPECT_EQ(v.font, before.font);
            EXPECT_EQ(v.styled, before.styled);
            EXPECT_EQ(v.hotkey.Key, before.hotkey.Key);
            EXPECT_EQ(v.hotkey.ShiftFlags, before.hotkey.ShiftFlags);
            EXPECT_EQ(v.combo, before.combo);
            EXPECT_EQ(v.image, before.image);
            EXPECT_EQ(v.editCombo, before.editCombo);
            EXPECT_EQ(v.edit, before.edit);
            EXPECT_EQ(v.memo, before.memo);
            EXPECT_EQ(v.check, before.check);
            EXPECT_EQ(v.file, before.file);
            EXPECT_EQ(v.saveFile, before.saveFile);
            EXPECT_EQ(v.spin, before.spin);
            EXPECT_EQ(v.from, before.from);
            EXPECT_EQ(v.to, before.to);
            EXPECT_EQ(v.time, before.time);
            continue;
        }
        EXPECT_EQ(v.color, 0x00FF00u);
        EXPECT_EQ(v.font.family(), "Liberation Serif");
        EXPECT_EQ(v.font.pointSize(), 14);
        EXPECT_TRUE(v.styled.bold());
        EXPECT_TRUE(v.styled.underline());
        EXPECT_FALSE(v.styled.italic());
        EXPECT_FALSE(v.styled.strikeOut());
        EXPECT_EQ(v.hotkey.Key, 'D');
        EXPECT_EQ(v.hotkey.ShiftFlags, ssShift);  // Ctrl was on and was toggled off
        EXPECT_EQ(v.hotkey.Action, 2);
        EXPECT_EQ(v.combo, 2);
        EXPECT_EQ(v.image, 1);
        EXPECT_EQ(v.editCombo, "typed");
        EXPECT_EQ(v.edit, "new text");
        EXPECT_EQ(v.memo, (TStringList{"x", "y", "z"}));
        EXPECT_TRUE(v.check);
        EXPECT_EQ(v.file, "a.txt");
        EXPECT_EQ(v.saveFile, "b.txt");
        EXPECT_EQ(v.spin, 9);
        EXPECT_EQ(v.from, "10");
        EXPECT_EQ(v.to, "20");
        // 3723 / 86400 is about 0.04309 of a day.
        EXPECT_DOUBLE_EQ(v.time, (3600 + 120 + 3) / 86400.0);
    }
}

TEST_F(PropertyDialog, EditorsShowTheVariablesWhenShown)
{
    AllRows v;
    // A day count of 45000 plus the fraction for 13:05:09, so the editor must show only the time
    // of day.
    v.time = 45000 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    v.Fill(*dlg->PropScrollbox);
    dlg->show();
    auto& b = *dlg->PropScrollbox;
    EXPECT_EQ(static_cast<TColorPropEditor*>(b.Rows[1]->Editor)->Swatch->Color(), 0x0000FFu);
    auto* fn = static_cast<TFontNamePropEditor*>(b.Rows[2]->Editor);
    EXPECT_EQ(fn->FontBox->currentText(), "Liberation Sans");
    EXPECT_EQ(fn->SizeBox->currentText(), "10");
    auto* hk = static_cast<THotkeyPropEditor*>(b.Rows[4]->Editor);
    EXPECT_EQ(hk->KeyBox->currentText(), "B");
    EXPECT_TRUE(hk->CtrlBtn->isChecked());
    EXPECT_EQ(hk->FunctionBox->currentText(), "F1");
    EXPECT_EQ(static_cast<TComboPropEditor*>(b.Rows[5]->Editor)->Combo->currentText(), "b");
    EXPECT_EQ(static_cast<TComboPropEditor*>(b.Rows[7]->Editor)->Combo->currentText(), "one");
    EXPECT_EQ(static_cast<TMemoPropEditor*>(b.Rows[9]->Editor)->Memo->toPlainText(), "l1\nl2");
    auto* t = static_cast<TDayTimePropEditor*>(b.Rows[15]->Editor);
    EXPECT_EQ(t->HourSpin->value(), 13);
    EXPECT_EQ(t->MinSpin->value(), 5);
    EXPECT_EQ(t->SecSpin->value(), 9);
    dlg->OKBtn->click();
    // The time of day survives; the date part does not.
    EXPECT_NEAR(v.time, (13 * 3600 + 5 * 60 + 9) / 86400.0, 1e-12);
}

TEST_F(PropertyDialog, ComboOutOfRangeShowsNoSelectionAndWritesMinusOne)
{
    // 7 is past the three items, and -3 is negative. Neither one matches an item.
    int picked = 7, untouched = 7, negative = -3;
    dlg->PropScrollbox->AddCombo("Picked", picked, {"a", "b", "c"}, 60);
    auto* shown = dlg->PropScrollbox->AddCombo("Untouched", untouched, {"a", "b", "c"}, 60);
    dlg->PropScrollbox->AddCombo("Negative", negative, {"a"}, 60);
    dlg->show();
    EXPECT_EQ(shown->Combo->currentIndex(), -1);
    Ed<TComboPropEditor>(0)->Combo->setCurrentIndex(1);
    dlg->OKBtn->click();
    EXPECT_EQ(picked, 1);
    // A combo showing no selection writes -1 on OK, even when the user never touched it.
    EXPECT_EQ(untouched, -1);
    EXPECT_EQ(negative, -1);
}

TEST_F(PropertyDialog, SubDialogRowsWriteOnTheirOwnOkAndSurviveCancel)
{
    TFormat format;
    format.Flags = 1;
    std::string sync = "$0D", prefix = "$02", suffix = "$03";
    TColor colour = 0x112233;
    int dialogResult = 0;
    std::vector<std::string> calls;
    TFormat assigned;

    auto& h = PropHooks();
    // offer is true here because an AssignToAll callback is set on the row below.
    h.EditFormat = [&](const std::string& caption, TFormat& f, bool offer, bool& assignAll) {
        calls.push_back("format:" + caption + (offer ? ":offer" : ""));
        f.Flags = 4;
        assignAll = true;
        return true;
    };
    h.EditSync = [&](const std::string& caption, std::string& text) {
        calls.push_back("sync:" + caption + ":" + text);
        text = "$0A";
        return true;
    };
    h.EditFrame = [&](const std::string& caption, std::string& p, std::string& s) {
        calls.push_back("frame:" + caption + ":" + p + ":" + s);
        p = "\"<\"";
        s = "\">\"";
        return true;
    };
    QDialog form;
    // The colour dialog is told apart from the form by its type. Only the form is recorded, so the
    // colour pick leaves no entry in calls.
    DialogHooks().RunModal = [&](QDialog& d) {
        if (auto* cd = dynamic_cast<QColorDialog*>(&d)) {
            cd->setCurrentColor(QColor(0x44, 0x55, 0x66));
            return 1;
        }
        calls.push_back("form:" + d.windowTitle().toStdString());
        return 1;
    };

    auto& b = *dlg->PropScrollbox;
    TFormatProp* fp = b.AddFormat("Anzeige", format);
    fp->AssignToAll = [&](TFormat& f) { assigned = f; };
    b.AddSync("Sync", sync);
    b.AddFrame("Rahmen", prefix, suffix);
    b.AddColor("Farbe", colour);
    TDialogProp* dp = b.AddDialog("Liste", dialogResult, &form);
    dp->BeforeShow = [&](TDialogProp&) { calls.push_back("before"); };
    dp->AfterShow = [&](TDialogProp&) { calls.push_back("after"); };
    dlg->show();

    // Label rows show the format through FormatKindName, and the frame row shows prefix and suffix
    // joined by " // ".
    EXPECT_EQ(Ed<TLabelPropEditor>(0)->ValueLabel->text(), "Kind1");
    EXPECT_EQ(Ed<TLabelPropEditor>(2)->ValueLabel->text(), "$02 // $03");
    Ed<TLabelPropEditor>(0)->ChangeBtn->click();
    Ed<TLabelPropEditor>(1)->ChangeBtn->click();
    Ed<TLabelPropEditor>(2)->PropPanel->OnClick();   // a click on the panel works as well
    Ed<TColorPropEditor>(3)->Swatch->OnClick();
    Ed<TDialogPropEditor>(4)->ChangeBtn->click();

    // Each sub-dialog gets the row caption and the current values. The "before" and "after"
    // callbacks bracket the form's modal run.
    EXPECT_EQ(calls, (std::vector<std::string>{"format:Anzeige:offer", "sync:Sync:$0D", "frame:Rahmen:$02:$03",
                                               "before", "form:Liste", "after"}));
    EXPECT_EQ(Ed<TLabelPropEditor>(0)->ValueLabel->text(), "Kind4");
    EXPECT_EQ(Ed<TLabelPropEditor>(1)->ValueLabel->text(), "$0A");
    EXPECT_EQ(Ed<TLabelPropEditor>(2)->ValueLabel->text(), "\"<\" // \">\"");
    // The picked colour (red 44, green 55, blue 66) shows on the swatch as 0x665544.
    EXPECT_EQ(Ed<TColorPropEditor>(3)->Swatch->Color(), 0x665544u);

    dlg->CancelBtn->click();
    EXPECT_EQ(format.Flags, 4);
    // The format hook set assignAll, so the AssignToAll callback received the new format.
    EXPECT_EQ(assigned.Flags, 4);
    EXPECT_EQ(sync, "$0A");
    EXPECT_EQ(prefix, "\"<\"");
    EXPECT_EQ(suffix, "\">\"");
    // The accepted form reports 1, and the row writes it at once.
    EXPECT_EQ(dialogResult, 1);
    EXPECT_EQ(colour, 0x112233u);  // the colour waits for OK
}

TEST_F(PropertyDialog, CancelledSubDialogsChangeNothing)
{
    TFormat format;
    format.Flags = 2;
    std::string sync = "$0D";
    int dialogResult = 0;
    auto& h = PropHooks();
    h.EditFormat = [](const std::string&, TFormat&, bool offer, bool&) {
        EXPECT_FALSE(offer);  // no callback set: no "assign to all" box
        return false;
    };
    // The hook changes the text but returns false, so the row must not keep the change.
    h.EditSync = [](const std::string&, std::string& t) {
        t = "changed";
        return false;
    };
    QDialog form;
    DialogHooks().RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    dlg->PropScrollbox->AddFormat("F", format);
    dlg->PropScrollbox->AddSync("S", sync);
    dlg->PropScrollbox->AddDialog("D", dialogResult, &form);
    dlg->show();
    for (size_t i = 0; i < 3; ++i)
        dlg->PropScrollbox->Rows[i]->Edit();
    dlg->OKBtn->click();
    EXPECT_EQ(format.Flags, 2);
    EXPECT_EQ(sync, "$0D");
    EXPECT_EQ(dialogResult, 2);  // a rejected form reports Cancel
}

TEST_F(PropertyDialog, DialogRowWithoutFormRunsOnlyTheAfterCallback)
{
    int result = 5;
    int after = 0;
    // With no form, Edit() skips the modal run and the before-show callback and calls only
    // AfterShow, so result stays 5.
    TDialogProp* dp = dlg->PropScrollbox->AddDialog("D", result, nullptr);
    dp->BeforeShow = [](TDialogProp&) { ADD_FAILURE() << "no form, no before-show"; };
    dp->AfterShow = [&](TDialogProp&) { ++after; };
    dp->Edit();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(result, 5);
    // Without a Translate hook, the link keeps its untranslated text.
    EXPECT_EQ(Ed<TDialogPropEditor>(0)->Link->text(), "Bearbeiten");
}

TEST_F(PropertyDialog, LinkTextComesFromTheTranslateHook)
{
    // The hook is set before the row is created, because the link takes its text when the row is
    // built.
    DialogHooks().Translate = [](const std::string& key) { return key == "Bearbeiten" ? "Edit" : key; };
    int result = 0;
    dlg->PropScrollbox->AddDialog("D", result, nullptr);
    EXPECT_EQ(Ed<TDialogPropEditor>(0)->Link->text(), "Edit");
}

TEST_F(PropertyDialog, TwoLineCaptionIsJoinedByABlank)
{
    // The carriage return in a two-line caption becomes a single blank.
    dlg->SetCaption("RS-FF\rwith clock");
    dlg->show();
    EXPECT_EQ(dlg->Caption(), "RS-FF with clock");
}

TEST_F(PropertyDialog, ShowModalRunsThroughTheHookAndReturnsTheResult)
{
    std::string name = "old";
    // The hook replaces the real modal run, so it shows the dialog itself to load the editors,
    // edits one, and presses OK so the value is written back.
    DialogHooks().RunModal = [](QDialog& d) {
        auto& pd = dynamic_cast<TDefault_Dlg&>(d);
        pd.show();
        static_cast<TEditPropEditor*>(pd.PropScrollbox->Rows[0]->Editor)->Edit->setText("new");
        pd.OKBtn->click();
        return pd.result();
    };
    dlg->PropScrollbox->AddEdit("Name", name, 0, 120);
    // ShowModal returns whatever the hook returned.
    EXPECT_EQ(dlg->ShowModal(), 1);
    EXPECT_EQ(name, "new");
}

TEST_F(PropertyDialog, HelpButtonOnlyWithAContextAndNotInAStandAloneProgram)
{
    int helpAsked = -1;
    bool runOnly = false;
    DialogHooks().ShowHelpContext = [&](int context) { helpAsked = context; };
    DialogHooks().RunOnly = [&] { return runOnly; };
    bool helpButton = false;
    DialogHooks().RunModal = [&](QDialog& d) {
        // The help button is read from the window flags at the moment the dialog runs.
        helpButton = d.windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
        return 2;
    };
    // Context 0 gives no help button, 3100 gives one, and 3100 in a stand-alone program gives none
    // again.
    const std::tuple<int, bool, bool> cases[] = {{0, false, false}, {3100, false, true}, {3100, true, false}};
    for (auto [context, standAlone, want] : cases) {
        dlg->HelpContext = context;
        runOnly = standAlone;
        dlg->ShowModal();
        EXPECT_EQ(helpButton, want) << context << " " << standAlone;
    }
    dlg->HelpContext = 3100;
    // The help command asks for the dialog's HelpContext through the ShowHelpContext hook.
    QEvent help(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(dlg.get(), &help);
    EXPECT_EQ(helpAsked, 3100);
}

TEST_F(PropertyDialog, EscapeOrCloseIsCancel)
{
    bool on = false;
    dlg->PropScrollbox->AddCheck("On", on);
    dlg->show();
    Ed<TCheckPropEditor>(0)->Check->setChecked(true);
    // reject() stands for Esc or closing the window. It gives result 2 and writes no editor back.
    dlg->reject();
    EXPECT_EQ(dlg->result(), 2);
    EXPECT_FALSE(on);
}

TEST_F(PropertyDialog, MaximumLengthLimitsTypingButKeepsALongerStoredText)
{
    std::string stored = "abcdefgh", typed;
    // Both rows allow at most 4 characters. The stored 8-character text is shown and kept as long
    // as it is not edited, while typing stops after 4.
    auto* keep = dlg->PropScrollbox->CreateEditRow("Stored", stored, 4, 80);
    auto* limit = dlg->PropScrollbox->CreateEditRow("Typed", typed, 4, 80);
    dlg->show();
    EXPECT_EQ(keep->Edit->text(), "abcdefgh");
    limit->Edit->insert("123456");
    dlg->OKBtn->click();
    EXPECT_EQ(stored, "abcdefgh");
    EXPECT_EQ(typed, "1234");
}

// ------------------------------------------------------------------ layout

TEST_F(PropertyDialog, EmptyDialogKeepsItsWidthAndGetsTheButtonPanelHeight)
{
    const int width = dlg->width();
    dlg->show();
    EXPECT_EQ(dlg->width(), width);
    // With no rows, the dialog keeps its width and is exactly as tall as the button panel.
    EXPECT_EQ(dlg->height(), TDefault_Dlg::ButtonPanelHeight);
}

TEST_F(PropertyDialog, RowsSetTheDialogSizeAndLabelColumn)
{
    bool a = false;
    int n = 0;
    dlg->PropScrollbox->AddCheck("A", a);
    dlg->PropScrollbox->AddSpin("N", n, 0, 9, 40);
    dlg->show();
    auto& rows = dlg->PropScrollbox->Rows;
    // Short labels: the label column is at least 100, the editor column too.
    EXPECT_EQ(rows[0]->Editor->NameWidth(), 100);
    EXPECT_EQ(rows[0]->Editor->width(), 200);
    EXPECT_EQ(dlg->width(), 200);
    EXPECT_EQ(dlg->height(), rows[0]->Editor->height() + rows[1]->Editor->height() + 47);
    // Rows are stacked with no gap: the second starts where the first ends.
    EXPECT_EQ(rows[1]->Editor->y(), rows[0]->Editor->height());
}

TEST_F(PropertyDialog, ManyRowsLimitTheHeightAndAddRoomForTheScrollBar)
{
    std::vector<int> values(80, 0);
    for (auto& v : values)
        dlg->PropScrollbox->AddSpin("Value", v, 0, 9, 40);
    dlg->show();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The height is capped at three quarters of the primary screen, for example 810 on a
    // 1080-pixel screen.
    EXPECT_EQ(dlg->height(), screenHeight - screenHeight / 4);
    EXPECT_EQ(dlg->width(), dlg->PropScrollbox->Rows[0]->Editor->width() + 18);
}

TEST_F(PropertyDialog, SectionsCollapseTheirRowsAndMarkTheCaption)
{
    bool a = false, b = false;
    int n = 0;
    auto& box = *dlg->PropScrollbox;
    box.AddCaption("First");
    box.AddCheck("A", a);
    box.AddCaption("Second");
    box.AddCheck("B", b);
    box.AddSpin("N", n, 0, 9, 40);
    box.AddCaption("Third");
    dlg->show();
    auto caption = [&](size_t i) { return static_cast<TCaptionProp*>(box.Rows[i].get()); };
    auto hidden = [&](size_t i) { return box.Rows[i]->Editor->isHidden(); };
    const int fullHeight = dlg->height();

    // A click on a caption hides the rows up to the next caption, shrinks the dialog by their
    // heights, and adds "..." to the caption text.
    caption(2)->Editor->PropPanel->OnClick();  // as a click on the caption
    EXPECT_EQ(caption(2)->Text(), "Second...");
    EXPECT_FALSE(hidden(1));
    EXPECT_TRUE(hidden(3));
    EXPECT_TRUE(hidden(4));
    EXPECT_FALSE(hidden(5));
    EXPECT_EQ(dlg->height(), fullHeight - box.Rows[3]->Editor->height() - box.Rows[4]->Editor->height());
    // The rows below move up into the room of the hidden ones.
    EXPECT_EQ(box.Rows[5]->Editor->y(), box.Rows[3]->Editor->y());

    // Re-stacking keeps the marks of a collapsed caption.
    box.ArrangeRows();
    EXPECT_EQ(caption(2)->Text(), "Second...");

    // Collapsing First hides row 1. Row 3 stays hidden because Second is still collapsed.
    box.ToggleSection(caption(0));
    EXPECT_EQ(caption(0)->Text(), "First...");
    EXPECT_TRUE(hidden(1));
    EXPECT_TRUE(hidden(3));

    box.ToggleSection(caption(2));
    EXPECT_EQ(caption(2)->Text(), "Second");
    EXPECT_FALSE(hidden(3));
    EXPECT_FALSE(hidden(4));
    box.ToggleSection(caption(0));
    EXPECT_EQ(caption(0)->Text(), "First");
    // Once every section is open again, the height returns to its first value.
    EXPECT_EQ(dlg->height(), fullHeight);
}

// ------------------------------------------------------------------ link button

TEST(LinkButton, MailAddressRule)
{
    // A mail address needs text before the '@' and a dot after it, but not right after it. A dot
    // only before the '@' does not count, and empty text is never one.
    const std::pair<const char*, bool> cases[] = {
        {"a@b.c", true}, {"@b.cd", false}, {"a@.b", false}, {"ab@cd", false},
        {"name@host.de", true}, {"", false}, {"a.b@c", false},
    };
    for (auto [text, mail] : cases)
        EXPECT_EQ(IsMailAddress(text), mail) << text;
}

TEST_F(PropertyDialog, LinkButtonFollowsTheText)
{
    QFile doc(tmp.filePath("manual.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    std::string v;
    TEditPropEditor* ed = dlg->PropScrollbox->CreateEditRow("Link", v, 0, 150);
    dlg->show();
    // The link button shows for a www prefix or an http: prefix in any case, for a mail address,
    // and for an existing file, but not for a folder or plain words.
    const std::pair<std::string, bool> cases[] = {
        {"see www.example.org", true}, {"Www.x", true}, {"http://host", true}, {"HTTP:x", true},
        {"plain text", false}, {doc.fileName().toStdString(), true}, {tmp.path().toStdString(), false},
        {"a@b.c", true}, {"@b.cd", false},
    };
    for (const auto& [text, shown] : cases) {
        ed->Edit->setText(QString::fromStdString(text));
        EXPECT_EQ(!ed->ChangeBtn->isHidden(), shown) << text;
    }
    // The button sits in the name panel of the row, not beside the edit field.
    EXPECT_EQ(ed->ChangeBtn->parentWidget(), ed->NamePanel);
}

TEST_F(PropertyDialog, LinkTargetsNeverStartPrograms)
{
    QFile doc(tmp.filePath("manual.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    QFile script(tmp.filePath("run"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // The owner-execute bit makes this file count as a program.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QFile launcher(tmp.filePath("start.desktop"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();

    EXPECT_EQ(LinkTarget("www.example.org"), "http://www.example.org");
    EXPECT_EQ(LinkTarget("a@b.c"), "mailto:a@b.c");
    EXPECT_EQ(LinkTarget(doc.fileName().toStdString()), "file://" + doc.fileName().toStdString());
    EXPECT_EQ(LinkTarget(script.fileName().toStdString()), "");
    EXPECT_EQ(LinkTarget(launcher.fileName().toStdString()), "");
    EXPECT_EQ(LinkTarget("plain"), "");
}

// ------------------------------------------------------------------ instances

TEST(PropertyDialogInstances, ComponentsShareOneHardwareGetsAFreshOne)
{
    // Components share one dialog, and its pin button stays hidden.
    EXPECT_EQ(&Default_Dlg(), &Default_Dlg());
    EXPECT_TRUE(Default_Dlg().PinBtn->isHidden());

    std::string shownCaption;
    DialogHooks().ShowPinPortDlg = [&](const std::string& c) { shownCaption = c; };
    // A configuration dialog is a separate, owned instance with the given caption, help context 0,
    // and a visible pin button that passes the caption to ShowPinPortDlg.
    auto hw = NewConfigDialog("Relay card");
    EXPECT_NE(hw.get(), &Default_Dlg());
    EXPECT_EQ(hw->Caption(), "Relay card");
    EXPECT_EQ(hw->HelpContext, 0);
    EXPECT_FALSE(hw->PinBtn->isHidden());
    hw->show();
    hw->PinBtn->click();
    EXPECT_EQ(shownCaption, "Relay card");
    hw->CancelBtn->click();
    // After Cancel, the pin button is hidden again.
    EXPECT_TRUE(hw->PinBtn->isHidden());

    int cleared = 0;
    DialogHooks().ClearPinPortCallbacks = [&] { ++cleared; };
    hw.reset();
    // Destroying the configuration dialog calls ClearPinPortCallbacks exactly once.
    EXPECT_EQ(cleared, 1);
    // There is no fixture here, so the hooks are reset by hand.
    DialogHooks() = TDialogHooks{};
}

TEST(PropertyDialogInstances, SharedInstanceIsFilledAnewForEachEdit)
{
    TDefault_Dlg& d = Default_Dlg();
    int first = 1, second = 1;
    d.PropScrollbox->AddSpin("First", first, 0, 9, 40);
    d.show();
    static_cast<TSpinPropEditor*>(d.PropScrollbox->Rows[0]->Editor)->Spin->setValue(7);
    d.CancelBtn->click();
    // Cancel empties the rows, so the 7 never reaches first, and the next Add starts on an empty
    // box.
    ASSERT_TRUE(d.PropScrollbox->Rows.empty());

    d.PropScrollbox->AddSpin("Second", second, 0, 9, 40);
    d.show();
    ASSERT_EQ(d.PropScrollbox->Rows.size(), 1u);
    static_cast<TSpinPropEditor*>(d.PropScrollbox->Rows[0]->Editor)->Spin->setValue(8);
    d.OKBtn->click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 8);
}

TEST(PropertyDialogInstances, LanguageCaptions)
{
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, "&Abbrechen", "Anschlüsse..."}, {1, "&Cancel", "Pins connections..."}, {2, "&Annuler", "Raccordements..."}};
    for (auto [lang, cancel, pins] : cases) {
        // lang is copied into an init-capture because a structured binding cannot be captured
        // before C++20.
        DialogHooks().Language = [lang = lang] { return lang; };
        TDefault_Dlg d;
        EXPECT_EQ(d.CancelBtn->text(), QString::fromUtf8(cancel));
        EXPECT_EQ(d.PinBtn->toolTip(), QString::fromUtf8(pins));
    }
    DialogHooks() = TDialogHooks{};
}

} // namespace
