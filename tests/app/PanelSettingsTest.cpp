// Panel settings files (".EST") and the panel part of the default-settings file.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/PanelTestParts.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Each test gets a fresh panel window whose project file lies in a temporary folder, with one test
// lamp element named LMP1 on the root design. Message boxes are recorded instead of shown and
// answered with `answer`.
class PanelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterTestPanelClasses();
        // Language 1 gives the English box texts compared below; TearDown sets 0 again.
        SetUiLanguage(1);
        win = std::make_unique<TFrontplatte>();
        // The window becomes the panel seam before anything else uses it; the test that loads
        // through an element expects PanelSettingsLoader to be set once this is done.
        SetPanelSeam(win.get());
        // The project name feeds the Project key and the proposed file names: "Plant.prj" gives
        // "PLANT", "PLANT.EST" and "PLANT_Default.set" in the tests below.
        win->ProjectFileName = dir.file("Plant.prj");
        lamp = static_cast<test::TTestLamp*>(win->RootDesign()->CreateElement("TTestLamp"));
        // The element name is the last part of its settings section, see Section().
        lamp->ElementName = "LMP1";
        // The handler reads `answer` when each box is raised, so a test can change the answer
        // between two loads of the same file.
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler captures this, so it is cleared before the fixture goes away.
        SetMessageBoxHandler({});
        win.reset();
        // KeepPanelGeometry is global state; it is reset here as well, because an ASSERT failing
        // in the test that sets it returns before that test clears it.
        KeepPanelGeometry() = false;
        SetUiLanguage(0);
    }
    // For example "MainModul.<title>.LMP1", built from the window's title option and the element
    // name.
    std::string Section() const { return "MainModul." + win->Opt.Title + ".LMP1"; }

    test::TempDir dir;
    std::unique_ptr<TFrontplatte> win;
    test::TTestLamp* lamp = nullptr;
    std::vector<MessageRequest> boxes;
    // Yes by default; tests that need a refusal set IDNO before loading.
    int answer = IDYES;
};

TEST_F(PanelSettingsTest, SaveWritesProjectOptionsAndElementStates)
{
    // The file already exists with other sections; saving rewrites it whole, so only the main
    // section and the lamp's section are left.
    const std::string file = dir.write("s.EST", "[Other]\nx=1\n[Velmarok]\nOld=1\n");
    win->Opt.AutoSave = true;
    win->setGeometry(30, 40, 500, 300);
    lamp->State = 7;
    win->SaveSettingsFile(file);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Velmarok", Section()}));
    const auto keys = ini.ReadSection("Velmarok");
    // Exact key order of the main section; the window is not maximised, so the four bounds keys
    // close the list.
    const std::vector<std::string> want = {"Project", "InternalBtn", "OpenBtn", "SaveBtn", "HelpBtn", "ToolTitel",
                                           "ToolbarMode", "Skalierbar", "AutoSave", "HelpFile", "ShowHint",
                                           "HintBtn", "PrintBtn", "CopyBtn", "IconFile", "HWBtn", "Color",
                                           "FullScreen", "Window state", "Left", "Top", "Width", "Height"};
    EXPECT_EQ(keys, want);
    // The project key is the project file's base name in upper case; Booleans are written as "0"
    // and "1".
    EXPECT_EQ(ini.ReadString("Velmarok", "Project", ""), "PLANT");
    EXPECT_EQ(ini.ReadString("Velmarok", "AutoSave", ""), "1");
    EXPECT_EQ(ini.ReadString("Velmarok", "HelpBtn", ""), "0");
    EXPECT_EQ(ini.ReadString("Velmarok", "Color", ""), "14215660");
    EXPECT_EQ(ini.ReadInteger("Velmarok", "Left", 0), 30);
    // The lamp's State goes to the element's own section, not the main one.
    EXPECT_EQ(ini.ReadInteger(Section(), "State", 0), 7);
}

TEST_F(PanelSettingsTest, MaximisedWindowStoresNoBoundsAndLoadsDefaults)
{
    const std::string file = dir.file("max.EST");
    // With window state code 2 only the state is stored; Left, Top, Width and Height are left out,
    // as the block below checks.
    win->SetWindowStateCode(2);
    win->SaveSettingsFile(file);
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadInteger("Velmarok", "Window state", 0), 2);
        EXPECT_FALSE(ini.ValueExists("Velmarok", "Left"));
    }
    win->SetWindowStateCode(0);
    // Settings files are loaded in a run; design mode always shows the
    // window in its normal state.
    win->SetRunMode(true);
    ASSERT_TRUE(win->LoadSettingsFile(file));
    // The file's project name matches this project, so no question is asked.
    EXPECT_TRUE(boxes.empty());
    // No bounds in the file, so the normal bounds take the defaults {10, 10, 610, 410}, while the
    // state code 2 from the file is applied.
    EXPECT_EQ(win->NormalBounds, (TRect{10, 10, 610, 410}));
    EXPECT_EQ(win->WindowStateCode(), 2);
}

TEST_F(PanelSettingsTest, StoredPlaceIsTheFramesSoTheTitleBarStaysOnTheScreen)
{
    win->show();
    // The test platform gives top-level windows a frame around the client area.
    ASSERT_GT(win->geometry().top(), win->frameGeometry().top());
    // Left and Top describe the outer frame, Width and Height the client area.
    const std::string file = dir.write("top.EST", "[Velmarok]\nProject=PLANT\nLeft=0\nTop=0\nWidth=500\nHeight=300\n");
    ASSERT_TRUE(win->LoadSettingsFile(file));
    // Loading 0, 0 puts the frame, not the client area, at the origin, so the title bar stays
    // visible.
    EXPECT_EQ(win->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(win->size(), QSize(500, 300));
    // Saved again, the place comes back unchanged instead of creeping by the frame.
    const std::string again = dir.file("again.EST");
    win->SaveSettingsFile(again);
    TIniFile ini(again);
    EXPECT_EQ(ini.ReadInteger("Velmarok", "Left", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Velmarok", "Top", -1), 0);
}

TEST_F(PanelSettingsTest, FileOfAnotherProjectWithMatchingElementsLoadsSilently)
{
    // Another project name, but every element section matches an element of this window, so the
    // file is applied without a question.
    const std::string file =
        dir.write("other.EST", "[Velmarok]\nProject=SOMETHINGELSE\nHWBtn=1\nColor=255\n[" + Section() + "]\nState=5\n");
    ASSERT_TRUE(win->LoadSettingsFile(file));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lamp->State, 5);
    EXPECT_TRUE(win->Opt.HWBtn);
    EXPECT_EQ(PanelGlobals().PanelColor, 255u);
    // Missing keys take their defaults.
    EXPECT_EQ(win->Opt.ToolbarMode, 1);
    EXPECT_FALSE(win->Opt.ShowHint);
}

TEST_F(PanelSettingsTest, MismatchAsksAndYesLoadsWithANote)
{
    // The project name differs and a section names an element the window lacks
    // ("MainModul.Gone.X"); this mismatch asks before loading.
    const std::string text = "[Velmarok]\nProject=P\nHWBtn=1\n[" + Section() + "]\nState=5\n[MainModul.Gone.X]\nState=1\n";
    const std::string file = dir.write("mismatch.EST", text);
    // With No, nothing is applied: the lamp keeps State 0, HWBtn stays off and the call returns
    // false.
    answer = IDNO;
    EXPECT_FALSE(win->LoadSettingsFile(file));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text, "The setting in this file does not match the project.\rUnexpected settings can "
                             "occur.\r\rLoad setting file anyway?");
    EXPECT_EQ(lamp->State, 0);
    EXPECT_FALSE(win->Opt.HWBtn);

    boxes.clear();
    // With Yes, the same warning comes first, then an information box, two boxes in all, and the
    // file is applied.
    answer = IDYES;
    EXPECT_TRUE(win->LoadSettingsFile(file));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Information");
    EXPECT_EQ(boxes[1].text, "Please verify all settings and \rsave the setting file again.");
    EXPECT_EQ(lamp->State, 5);
    EXPECT_TRUE(win->Opt.HWBtn);
}

TEST_F(PanelSettingsTest, IncompleteElementKeysAlsoAsk)
{
    // The lamp's section is present but has no State key; keys that differ from the element's also
    // count as a mismatch.
    const std::string file = dir.write("keys.EST", "[Velmarok]\nProject=P\n[" + Section() + "]\nOther=5\n");
    answer = IDNO;
    EXPECT_FALSE(win->LoadSettingsFile(file));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PanelSettingsTest, FileWithoutProjectIsRefused)
{
    // Without a Project key the file is refused with an error box and nothing is applied.
    const std::string file = dir.write("bad.EST", "[Velmarok]\nHWBtn=1\n[" + Section() + "]\nState=5\n");
    EXPECT_FALSE(win->LoadSettingsFile(file));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No valid setting found in this file!");
    EXPECT_EQ(lamp->State, 0);
    EXPECT_FALSE(win->Opt.HWBtn);
    // A file that does not exist is refused as well; its boxes are not checked.
    EXPECT_FALSE(win->LoadSettingsFile(dir.file("missing.EST")));
}

// Loading through the element's loader with KeepPanelGeometry set ignores place, size, full-screen
// flag and window state from the file, but still applies other options such as HWBtn.
TEST_F(PanelSettingsTest, LoadingThroughAnElementKeepsTheWindowGeometry)
{
    win->SetRunMode(true);
    win->setGeometry(100, 120, 700, 500);
    win->Opt.FullScreen = false;
    const std::string file = dir.write(
        "list.EST",
        "[Velmarok]\nProject=P\nLeft=1\nTop=2\nWidth=300\nHeight=200\nFullScreen=1\nWindow state=2\nHWBtn=1\n");
    // Set only around the call and cleared right after it.
    KeepPanelGeometry() = true;
    ASSERT_TRUE(PanelSettingsLoader());
    EXPECT_TRUE(PanelSettingsLoader()(file));
    KeepPanelGeometry() = false;
    EXPECT_EQ(win->geometry(), QRect(100, 120, 700, 500));
    EXPECT_FALSE(win->Opt.FullScreen);
    EXPECT_EQ(win->WindowStateCode(), 0);
    EXPECT_TRUE(win->Opt.HWBtn);
}

TEST_F(PanelSettingsTest, DefaultSettingsFileKeepsComponentSections)
{
    // The default-settings file sits beside the project; without a project name it is
    // "UNSAVED_Default.set" in the program folder.
    EXPECT_EQ(TFrontplatte::DefaultSettingsFile(dir.file("Plant.prj")), dir.file("PLANT_Default.set"));
    SetProgramFolder(dir.path());
    EXPECT_EQ(TFrontplatte::DefaultSettingsFile(""), dir.file("UNSAVED_Default.set"));
    SetProgramFolder("");

    // The default file already holds a component section; saving the panel part must keep it,
    // unlike SaveSettingsFile, which rewrites the file whole.
    const std::string file = dir.write("PLANT_Default.set", "[1.CNT1]\nValue=3\n");
    win->Opt.AutoSave = true;
    win->Opt.HWBtn = true;
    lamp->State = 9;
    win->SaveDefaultSettings(win->ProjectFileName);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("1.CNT1", "Value", 0), 3);
    // Unlike a settings file, the default file carries no Project key.
    EXPECT_FALSE(ini.ValueExists("Velmarok", "Project"));
    EXPECT_EQ(ini.ReadInteger(Section(), "State", 0), 9);

    win->Opt.HWBtn = false;
    win->Opt.AutoSave = false;
    lamp->State = 0;
    // Loading applies the saved options and element states without any box.
    win->LoadDefaultSettings(win->ProjectFileName);
    EXPECT_TRUE(win->Opt.HWBtn);
    EXPECT_TRUE(win->Opt.AutoSave);
    EXPECT_EQ(lamp->State, 9);
    EXPECT_TRUE(boxes.empty());
}

// A run start with kept settings but no default-settings file yet (a copied
// project) keeps the project's panel options instead of resetting them.
TEST_F(PanelSettingsTest, MissingDefaultSettingsFileKeepsTheOptions)
{
    win->Opt.AutoSave = true;
    win->Opt.OpenBtn = true;
    win->Opt.ToolbarMode = 0;
    lamp->State = 4;
    // No default file exists for Plant.prj in the fresh temporary folder, checked at the end, so
    // options and element states stay as they were.
    win->LoadDefaultSettings(win->ProjectFileName);
    EXPECT_TRUE(win->Opt.AutoSave);
    EXPECT_TRUE(win->Opt.OpenBtn);
    EXPECT_EQ(win->Opt.ToolbarMode, 0);
    EXPECT_EQ(lamp->State, 4);
    EXPECT_FALSE(FileExists(TFrontplatte::DefaultSettingsFile(win->ProjectFileName)));
}

TEST_F(PanelSettingsTest, SaveButtonProposesTheProjectName)
{
    std::string proposed;
    // The chooser only records the proposal and returns an empty name.
    win->OnChooseSaveFile = [&](const std::string& p) {
        proposed = p;
        return std::string();
    };
    win->SetRunMode(true);
    // The Save button option is on and the window is in run mode.
    win->Opt.SaveBtn = true;
    win->SetRunMode(true);
    win->SaveBtnClick();
    EXPECT_EQ(proposed, "PLANT.EST");
    win->ProjectFileName.clear();
    win->SaveBtnClick();
    // With no project name, the fixed name "New_project.EST" is proposed.
    EXPECT_EQ(proposed, "New_project.EST");
    win->LastSettingsFile = "/x/last.EST";
    win->SaveBtnClick();
    // Once a last settings file is known, it is proposed as it stands, folder included.
    EXPECT_EQ(proposed, "/x/last.EST");
}

} // namespace
} // namespace vk
