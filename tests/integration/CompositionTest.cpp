// The program's composition: once the program is created as main creates it,
// every seam the model and the core UI reach the areas above them through
// has its one owner, and each seam shows its effect to the user.
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/main/Program.h"
#include "core/BT_Textlabel.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/PanelSeam.h"
#include "core/PropertyRequest.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/SheetUi.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "core/ui/SheetView.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwServices.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/DLG_Schreiber_Kommentar.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace vk {
namespace {

// Each test gets a fresh program, created in its own temporary folder the way main creates it,
// with every message box answered No so that no question can block the test.
class Composition : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(dir.path());
        // The shared program state is reset before creation, so that flags left by an earlier
        // test, such as Running, cannot change how the new program comes up.
        Program() = ProgramState{};
        SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
        program = std::make_unique<TProgram>();
        program->Create(dir.path() + "velmarok40");
    }
    // The program is released before the hooks are cleared, because its owners empty their own
    // seams as they leave. RunModal is cleared by hand because Answer sets it, and nothing else
    // resets it.
    void TearDown() override
    {
        program.reset();
        DialogHooks().RunModal = nullptr;
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }

    // This is only valid while the program exists; after program.reset() it must not be called.
    TFrontplatte& panel() { return *program->Main().PanelWindow(); }

    test::TempDir dir;
    std::unique_ptr<TProgram> program;
};

// Answers the next property dialog: fill, then OK or Cancel.
void Answer(std::function<void(TDefault_Dlg&)> fill, bool ok)
{
    // The hook stays in place until the next Answer or TearDown, so every later property dialog
    // gets the same answer. The static_cast assumes that each dialog run through RunModal here is
    // a TDefault_Dlg.
    DialogHooks().RunModal = [fill, ok](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        fill(dlg);
        (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
        // Clicking OK or Cancel sets the dialog's result, which the caller of the modal run
        // receives, typically accepted for OK and rejected for Cancel.
        return dlg.result();
    };
}

// Returns null when the dialog has no rows, or when its first row is not a text editor. Callers
// that write through the result must check it first.
QLineEdit* FirstEdit(TDefault_Dlg& dlg)
{
    // The shared dialog's earlier rows may still wait for deletion: take this row's editor.
    auto* ed = dlg.PropScrollbox->Rows.empty() ? nullptr
                                                : dynamic_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
    return ed ? ed->Edit : nullptr;
}

TEST_F(Composition, EverySeamAndRemainingHookHasItsOwner)
{
    // The model's seams.
    ASSERT_NE(PanelSeam(), nullptr);
    // The panel seam is the panel window's binding itself, not a separate object, so both must
    // report the same address.
    EXPECT_EQ(PanelSeam(), static_cast<TPanelSeam*>(&panel().Binding()));
    EXPECT_EQ(SheetUi(), &TSheetView::Ui());
    EXPECT_TRUE(PropertyDialogHook);
    EXPECT_TRUE(OpenHelpHook);
    // Older device class names build hardware components.
    EXPECT_TRUE(IsClassAlias("TBTRelaiskarte"));
    EXPECT_TRUE(IsClassAlias("TBTCOM_SendText"));
    // The core UI's hooks into the hardware and panel areas.
    const TDialogHooks& d = DialogHooks();
    EXPECT_TRUE(d.ShowPinPortDlg);
    EXPECT_TRUE(d.ClearPinPortCallbacks);
    const TPropHooks& p = PropHooks();
    for (bool filled : {bool(p.EditFormat), bool(p.FormatKindName), bool(p.EditSync), bool(p.EditFrame),
                        bool(p.ReadHotkey), bool(p.WriteHotkey), bool(p.HotkeyKeyNames), bool(p.HotkeyKeyToIndex),
                        bool(p.HotkeyIndexToKey)})
        EXPECT_TRUE(filled);
    EXPECT_TRUE(PanelGlobals().ActivatePanel);
    EXPECT_TRUE(TDesign::HintHandler());
    // Desktop defaults the program keeps: a web page, the recorder's font and file choosers.
    EXPECT_TRUE(HardwareHooks().OpenUrl);
    EXPECT_TRUE(ChooseFontHook);
    EXPECT_TRUE(TFPGraf::ChooseFileHook);

    // The owners leave with the program.
    program.reset();
    // Once the program is gone, the seams are null and the dialog hook is empty, so nothing can
    // reach a destroyed panel or sheet view.
    EXPECT_EQ(PanelSeam(), nullptr);
    EXPECT_EQ(SheetUi(), nullptr);
    EXPECT_FALSE(PropertyDialogHook);
}

TEST_F(Composition, DoubleClickOpensTheDialogsOfTheModelsOwnObjects)
{
    // Each case names a class to create, the text to type into the first row of its dialog, and
    // how to read back the value that row edits.
    struct Case {
        const char* cls;
        const char* typed;
        std::function<std::string(TBauteil&)> result;
    } cases[] = {
        {"TText", "Hallo", [](TBauteil& o) { return static_cast<TText&>(o).Text; }},
        {"TBTJump", "J7", [](TBauteil& o) { return static_cast<TIOBauteil&>(o).GetLabel(); }},
        {"TMakro", "Regler", [](TBauteil& o) { return static_cast<TMakro&>(o).MacroName; }},
        {"TBTPin", "in1", [](TBauteil& o) { return static_cast<TBTPin&>(o).PinLabel; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        // Each case uses a fresh standalone sheet, not the program's root sheet, so the cases
        // cannot see each other's objects.
        TPlatine sheet;
        TBauteil& o = sheet.AddObject(CreateObjectByName(c.cls));
        sheet.SelectAll(false);
        // Editing acts on the selection, so everything else is unselected first and this object is
        // selected alone.
        sheet.SelectObject(&o, true);
        ASSERT_TRUE(sheet.CanEditSelection());
        const std::string before = c.result(o);

        // shown counts how many dialogs open. Exactly one must open per EditSelection; a second
        // would mean the edit opened a nested or repeated dialog.
        int shown = 0;
        Answer([&](TDefault_Dlg& dlg) {
            ++shown;
            ASSERT_NE(FirstEdit(dlg), nullptr);
            FirstEdit(dlg)->setText(c.typed);
        }, false);
        sheet.EditSelection();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(c.result(o), before) << "Cancel keeps the old text";

        // The second Answer replaces the Cancel hook, so this EditSelection types the same text
        // and takes it with OK.
        Answer([&](TDefault_Dlg& dlg) { FirstEdit(dlg)->setText(c.typed); }, true);
        sheet.EditSelection();
        EXPECT_EQ(c.result(o), c.typed);
    }
}

TEST_F(Composition, TextLabelDialogEditsFontStyleAndSize)
{
    TText t;
    // The style starts at zero, so the bold bit that is checked afterwards can only come from the
    // dialog.
    t.Font.Style = 0;
    Answer([](TDefault_Dlg& dlg) {
        dlg.PrepareShow();   // what its show event does: the font lists fill
        // Row 3 holds the style editor and row 2 the font name editor with its size box; if the
        // dialog's row order changes, these casts yield null and the asserts fail.
        auto* style = dynamic_cast<TFontStylePropEditor*>(dlg.PropScrollbox->Rows.at(3)->Editor);
        ASSERT_NE(style, nullptr);
        style->BoldBtn->setChecked(true);
        auto* name = dynamic_cast<TFontNamePropEditor*>(dlg.PropScrollbox->Rows.at(2)->Editor);
        ASSERT_NE(name, nullptr);
        name->SizeBox->setEditText("36");
    }, true);
    EXPECT_EQ(t.EditProperties(), 1);
    EXPECT_EQ(t.Font.Style & 1, 1);
    EXPECT_EQ(t.Font.Height, 36);
    // The font name is not touched in the dialog, so it must come back unchanged after OK.
    EXPECT_EQ(t.Font.Name, "Arial");
}

TEST_F(Composition, ObjectTreeShowsTheElementsPanelAndHint)
{
    TPlatine& sheet = program->Main().RootSheet();
    auto& sw = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TBTSchalter")));
    TFP_Element* e = panel().Binding().CreateComponentElement(sw, *panel().Binding().DesignerOf(sheet));
    ASSERT_NE(e, nullptr);
    e->SetHint("Licht");
    e->RuntimeAdjustable = false;
    // The element's node names the tab of the panel it sits on, here the panel's first tab.
    const std::string tab = panel().TabControl1->tabText(0).toStdString();

    // This collects the texts of the nodes that are marked as elements and belong to the switch;
    // the component's own node is left out.
    auto elementNodes = [&] {
        std::vector<std::string> texts;
        std::vector<TObjectTreeNode> tree;
        sheet.FillObjectTree(tree);
        for (const auto& n : tree)
            if (n.IsElement && n.Object == &sw)
                texts.push_back(n.Text);
        return texts;
    };
    // For instance, with the label X, the prefix S, number 1 and the tab Panel, the expected text
    // is "X (S1) (Panel->Licht)".
    const std::string expected = sw.GetLabel() + " (" + sw.Prefix + std::to_string(sw.Number) + ") (" + tab +
                                 "->Licht)";
    EXPECT_EQ(elementNodes(), std::vector<std::string>{expected});
    // During a run only elements adjustable at run time are listed.
    Program().Running = true;
    EXPECT_TRUE(elementNodes().empty());
    e->RuntimeAdjustable = true;
    EXPECT_EQ(elementNodes(), std::vector<std::string>{expected});
    Program().Running = false;
}

TEST_F(Composition, RenumberingRenamesTheElementAndSelectionReachesTheDesigner)
{
    TPlatine& sheet = program->Main().RootSheet();
    auto& a = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TBTSchalter")));
    auto& b = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TBTSchalter")));
    TDesign& d = *panel().Binding().DesignerOf(sheet);
    panel().Binding().CreateComponentElement(a, d);
    TFP_Element* eb = panel().Binding().CreateComponentElement(b, d);
    // b is placed second, so it gets number 2. Deleting a makes b number 1, and its panel
    // element's name must follow, becoming the prefix plus "1".
    ASSERT_EQ(b.Number, 2);
    sheet.SelectAll(false);
    sheet.SelectObject(&a, true);
    sheet.DeleteSelected();
    EXPECT_EQ(b.Number, 1);
    EXPECT_EQ(eb->ElementName, b.Prefix + "1");
}

TEST_F(Composition, ReadingShowsTheProgressWindow)
{
    // Searches all top-level widgets, so it finds a progress dialog wherever the sheet UI created
    // it.
    auto progress = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                return p;
        return static_cast<QProgressDialog*>(nullptr);
    };
    TSheetUi& ui = *SheetUi();
    ui.ProgressBegin("Öffnen... ", false);
    EXPECT_EQ(progress(), nullptr) << "a memory stream shows none";
    ui.ProgressBegin("Öffnen... ", true);
    ASSERT_NE(progress(), nullptr);
    EXPECT_EQ(progress()->labelText(), QString::fromUtf8("Öffnen... "));
    ui.ProgressStep(40);
    EXPECT_EQ(progress()->value(), 40);
    ui.ProgressEnd();
    // The progress dialog is deleted later, through the event loop; delivering the deferred
    // deletions now makes it disappear before the search runs.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(progress(), nullptr);
}

TEST_F(Composition, OlderDeviceNamesLoadAsHardwareComponents)
{
    auto o = CreateObjectByName("TBTlpt");
    auto* hw = dynamic_cast<TBTHardware*>(o.get());
    ASSERT_NE(hw, nullptr);
    ASSERT_NE(hw->Interface, nullptr);
    EXPECT_EQ(hw->Interface->ClassName(), "TLPTInterface");
    EXPECT_TRUE(hw->IsHardware());
    EXPECT_FALSE(CreateObjectByName("TBTAnd")->IsHardware());
    // A name that is neither a class nor an alias throws EClassNotFound rather than returning
    // null.
    EXPECT_THROW(CreateObjectByName("TBTNoSuchDevice"), EClassNotFound);
}

} // namespace
} // namespace vk
