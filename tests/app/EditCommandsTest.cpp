// The editing commands on a sheet of their own, with a host that records
// what they ask of the window: no main window is built.
#include "app/EditCommands.h"
#include "core/BT_Textlabel.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vk {
namespace {

// Stands in for the window: it records by name which commands are enabled or shown and which menus
// pop up, counts hint hides and macro wirings, and ignores every other request; CurrentDesign and
// DialogOwner give null.
class RecordingHost : public TEditHost {
public:
    TPlatine* CurrentSheet() const override { return sheet; }
    TDesign* CurrentDesign() const override { return nullptr; }
    bool EditorActive() const override { return active; }
    void HideSheetHint() override { ++hintsHidden; }
    void WireMacros(TPlatine&) override { ++wired; }
    bool LiveStatesShown() const override { return false; }
    void SheetObjectsChanged() override {}
    void OpenMacroSheet(TMakro&) override {}
    // The maps keep the last value per name, so tests read the state after the latest update; at()
    // throws for a name no update touched, which fails the test.
    void EnableCommand(std::string_view name, bool on) override { enabled[std::string(name)] = on; }
    void ShowCommand(std::string_view name, bool on) override { shown[std::string(name)] = on; }
    void SetCommandText(std::string_view, const std::string&) override {}
    void PopUpMenu(std::string_view name) override { popped.emplace_back(name); }
    QWidget* DialogOwner() override { return nullptr; }

    TPlatine* sheet = nullptr;
    // Starts true so commands act by default; a test turns it off to check the gating.
    bool active = true;
    int hintsHidden = 0;
    int wired = 0;
    std::map<std::string, bool> enabled, shown;
    std::vector<std::string> popped;
};

class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();   // a paste makes objects by their class names
        // Pointing the sheet's clipboard stream at the command object's clipboard links the sheet
        // to that clipboard, which Copy and Paste work through.
        sheet.ClipboardStream = &edit.Clipboard();
        // Commands find the sheet only through CurrentSheet, so this must be set before any
        // command runs.
        host.sheet = &sheet;
    }
    TText& AddLabel() { return static_cast<TText&>(sheet.AddObject(MakeObject<TText>())); }

    RecordingHost host;
    // edit keeps a reference to host, which is declared above it and so is constructed first.
    TEditCommands edit{host};
    TPlatine sheet;
};

TEST_F(EditCommandsTest, MenuAndButtonsFollowTheSelectionAndTheClipboard)
{
    edit.UpdateEditMenu();
    edit.UpdateButtons();
    // On an empty sheet with an empty clipboard every one of these starts disabled.
    for (const char* name : {"Kopieren1", "Einfgen1", "Allesauswhlen1", "ToolButton6", "ToolButton8", "tb_ZoomObjects"})
        EXPECT_FALSE(host.enabled.at(name)) << name;

    AddLabel();
    edit.SelectAll();
    edit.UpdateEditMenu();
    EXPECT_TRUE(host.enabled.at("Kopieren1"));
    EXPECT_TRUE(host.enabled.at("ToolButton6"));
    EXPECT_FALSE(host.enabled.at("Einfgen1")) << "nothing copied yet";

    edit.Copy();
    edit.UpdateEditMenu();
    EXPECT_TRUE(host.enabled.at("Einfgen1"));
    EXPECT_TRUE(host.enabled.at("ToolButton8"));
    // Pasting the copied label adds a second object next to the original.
    edit.Paste();
    EXPECT_EQ(sheet.Objects.size(), 2u);
    EXPECT_EQ(host.wired, 1) << "pasted macros are wired to the window";
}

TEST_F(EditCommandsTest, DeleteActsOnlyWhileTheEditorIsActive)
{
    AddLabel();
    edit.SelectAll();
    host.active = false;
    // With the editor inactive Delete leaves the selected label in place.
    edit.Delete();
    EXPECT_EQ(sheet.Objects.size(), 1u);
    host.active = true;
    edit.Delete();
    EXPECT_TRUE(sheet.Objects.empty());
    EXPECT_EQ(host.hintsHidden, 1) << "the hint may name the object that went";
}

TEST_F(EditCommandsTest, ComponentMenuHidesTheHelpOfNoComponentAndPopsUp)
{
    AddLabel();
    edit.SelectAll();
    edit.ShowComponentMenu(true);
    EXPECT_FALSE(host.shown.at("Hilfe2")) << "a text label has no help of its own";
    EXPECT_FALSE(host.shown.at("HerstellerDatenblattVertrieb1"));
    EXPECT_TRUE(host.enabled.at("Kopieren2"));
    // Exactly one popup was asked for, the component menu.
    EXPECT_EQ(host.popped, std::vector<std::string>{"BauteilMenu"});
}

} // namespace
} // namespace vk
