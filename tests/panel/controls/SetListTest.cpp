// The settings-file list: the project folder's ".EST" files, what a click,
// a hotkey or a web submission hands to the panel's settings service, and
// the component's outputs.
#include "panel/controls/BT_SetListe.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/InputClasses.h"

#include "panel/base/Bt_Front.h"
#include "panel/base/PanelSettings.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vk;

namespace {

// Drives a TSetliste panel element linked to a TBTSetliste component on a TPlatine sheet, with the
// projects folder pointed at a temporary directory. The panel's settings loader is replaced by a
// lambda that records each file it is handed and whether KeepPanelGeometry() was on during that
// call. Tests can therefore check what a click, a hotkey or a web submission would load without
// loading anything. SetUp registers the classes before CreateObjectByName needs them. TearDown
// unlinks the element before the sheet drops the component.
class SetListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        RegisterCoreClasses();
        RegisterInputClasses();
        Program().ProjectsFolder = dir.path();
        PanelSettingsLoader() = [this](const std::string& file) {
            loads.push_back(file);
            keptGeometry.push_back(KeepPanelGeometry());
            return true;
        };
        // The sheet takes ownership of the created object, so comp is a borrowed pointer that
        // stays valid only until TearDown clears sheet.Objects.
        auto obj = CreateObjectByName("TBTSetliste");
        comp = static_cast<TBTSetliste*>(obj.get());
        sheet.AddObject(std::move(obj));
        LinkFrontElement(*comp, list);
        // The name SL1 forms the state section "MainModul.SL1" that StateSelectsWithoutLoading
        // writes and reads.
        list.ElementName = "SL1";
    }
    void TearDown() override
    {
        // Unlinks while both objects still exist, before clearing the sheet destroys the
        // component.
        comp->SetFrontElement(nullptr);
        sheet.Objects.clear();
        // Resetting the global hook drops the lambda, which captures this fixture.
        PanelSettingsLoader() = nullptr;
        Program().ProjectsFolder.clear();
    }
    void ClickRow(int row)
    {
        QListWidget* w = list.List;
        // The list must be shown and exposed so that visualItemRect returns real geometry for the
        // click point.
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        const QRect r = w->visualItemRect(w->item(row));
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, r.center());
    }
    void Fire(int action)
    {
        // Rebinds the first hotkey slot to S with the given action; a press followed by a release
        // is what triggers it.
        THotkey& h = *list.HotkeyList[0];
        h.Key = 'S';
        h.Action = action;
        list.HotkeyDown('S', 0);
        list.HotkeyUp('S', 0);
    }

    test::TempDir dir;
    TSetliste list;
    TPlatine sheet;
    TBTSetliste* comp = nullptr;
    std::vector<std::string> loads;
    std::vector<bool> keptGeometry;
};

TEST_F(SetListTest, ListsTheSettingsFilesOfTheProjectFolder)
{
    // Only a.est and B.EST count: the extension match ignores case, and the text file, the file in
    // a subfolder and x.EST.bak are left out. Names lose their extension and sort without regard
    // to case, so a comes before B.
    dir.write("B.EST", "[Velmarok]\nProject=P\n");
    dir.write("a.est", "[Velmarok]\nProject=P\n");
    dir.write("notes.txt", "");
    dir.write("sub/c.EST", "");
    dir.write("x.EST.bak", "");
    // Output 0 (named $) carries the selected name and output 1 (named i) its index, as the checks
    // below show.
    EXPECT_EQ(comp->Prefix, "SL");
    EXPECT_EQ(comp->Out(0).Name, "$");
    EXPECT_EQ(comp->Out(1).Name, "i");
    EXPECT_EQ(list.Count(), 0) << "empty until a run is prepared";
    sheet.PrepareSimulation();
    EXPECT_EQ(list.Names, (TStringList{"a", "B"}));
    ASSERT_EQ(list.List->count(), 2);
    EXPECT_EQ(list.List->item(1)->text().toStdString(), "B");

    // A click on the second entry loads it, keeping the window's geometry.
    ClickRow(1);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], dir.file("B.EST"));
    EXPECT_TRUE(keptGeometry[0]);
    EXPECT_FALSE(KeepPanelGeometry()) << "only during the load";
    // The load refills the list, and the clicked entry must be selected again afterwards.
    EXPECT_EQ(list.SelectedIndex(), 1) << "selected again after the refill";
    // The outputs reflect the selection only after a simulation step.
    sheet.SimStep();
    EXPECT_EQ(comp->Out(1).Value, 1.0L);
    EXPECT_EQ(comp->Out(0).GetText(), "B");

    // Leaving the list clears the selection and the outputs.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(list.List, &out);
    sheet.SimStep();
    EXPECT_EQ(comp->Out(1).Value, -1.0L);
    EXPECT_EQ(comp->Out(0).GetText(), "");
}

TEST_F(SetListTest, HotkeysLoadAndStopAtTheEnds)
{
    for (const char* f : {"one.EST", "two.EST", "three.EST"})
        dir.write(f, "[Velmarok]\nProject=P\n");
    // Refill fills the list directly, without PrepareSimulation.
    list.Refill();
    ASSERT_EQ(list.Names, (TStringList{"one", "three", "two"}));
    // Action 3 goes to DefaultIndex.
    list.DefaultIndex = 1;
    struct Step {
        int action;
        int index;
        const char* loaded;   // nullptr: nothing loaded
    };
    // The first action 4 gives index 0 and the next gives 1. Action 2 jumps to the last entry,
    // action 1 to the first, action 3 to DefaultIndex, and action 5 steps back. Past the last
    // entry, action 4 leaves no selection and loads nothing. At the first entry, action 5 stays
    // there and loads it again.
    const Step steps[] = {
        {4, 0, "one.EST"},   {4, 1, "three.EST"}, {2, 2, "two.EST"}, {4, -1, nullptr},
        {1, 0, "one.EST"},   {5, 0, "one.EST"},     {3, 1, "three.EST"}, {5, 0, "one.EST"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        // Cleared each time so that every step checks only its own loads.
        loads.clear();
        Fire(s.action);
        EXPECT_EQ(list.SelectedIndex(), s.index);
        if (s.loaded)
            EXPECT_EQ(loads, (std::vector<std::string>{dir.file(s.loaded)}));
        else
            EXPECT_TRUE(loads.empty());
    }
}

TEST_F(SetListTest, EmptyFolderLoadsNothing)
{
    sheet.PrepareSimulation();
    EXPECT_EQ(list.Count(), 0);
    // Every hotkey action from 1 to 5, plus a web submission, must find no entry to load.
    for (int action = 1; action <= 5; ++action)
        Fire(action);
    list.WebSubmit("0");
    sheet.SimStep();
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(comp->Out(1).Value, -1.0L);
    EXPECT_EQ(comp->Out(0).GetText(), "");
}

TEST_F(SetListTest, WebSubmitLoadsAnEntryByIndex)
{
    dir.write("first.EST", "");
    dir.write("second.EST", "");
    list.Refill();
    // Text, an index past the two entries, a negative index, a decimal and an empty string are all
    // ignored.
    for (const char* bad : {"x", "7", "-1", "1.0", ""})
        list.WebSubmit(bad);
    EXPECT_TRUE(loads.empty());
    list.WebSubmit("1");
    EXPECT_EQ(loads, (std::vector<std::string>{dir.file("second.EST")}));

    // From the web link's thread the load (with its messages) runs on this one.
    std::thread::id loadedOn;
    // This loader also records the thread it runs on.
    PanelSettingsLoader() = [&](const std::string& file) {
        loadedOn = std::this_thread::get_id();
        loads.push_back(file);
        return true;
    };
    std::atomic<bool> done{false};
    std::thread web([&] {
        list.WebSubmit("0");
        done = true;
    });
    // Events are processed while waiting, because the load is expected to run on this thread
    // rather than on the web thread.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    web.join();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1], dir.file("first.EST"));
    EXPECT_EQ(loadedOn, std::this_thread::get_id());
    // Selects the second entry so that the snapshot marks it as selected.
    list.SetIndex(1);

    TStringList page;
    list.WebPageSnapshot(page);
    std::string all;
    for (const auto& l : page)
        all += l + "\n";
    EXPECT_NE(all.find("<form style=\"display:inline;\" action=\"/Submit\">"), std::string::npos) << all;
    EXPECT_NE(all.find("<option value=\"1\" selected>second"), std::string::npos) << all;
    EXPECT_NE(all.find("color:#00FF00;BACKGROUND-COLOR:#000000;"), std::string::npos) << all;
}

TEST_F(SetListTest, StateSelectsWithoutLoading)
{
    dir.write("a.EST", "");
    dir.write("b.EST", "");
    list.Refill();
    TIniFile ini(dir.file("state.set"));
    list.SetIndex(1);
    list.SaveState(ini, "MainModul");
    // The index is stored as key Index in a section made of the prefix, a dot and the element
    // name; -9 would signal a missing key.
    EXPECT_EQ(ini.ReadInteger("MainModul.SL1", "Index", -9), 1);
    list.SetIndex(-1);
    // Both forms return true while the section exists. After the false form, entry 1 is selected
    // and the loader was never called.
    EXPECT_TRUE(list.LoadState(ini, "MainModul", true));
    EXPECT_TRUE(list.LoadState(ini, "MainModul", false));
    EXPECT_EQ(list.SelectedIndex(), 1);
    EXPECT_TRUE(loads.empty());
    ini.WriteInteger("MainModul.SL1", "Index", 5);
    list.LoadState(ini, "MainModul", false);
    EXPECT_EQ(list.SelectedIndex(), 1) << "an index beyond the list is not taken";
    ini.EraseSection("MainModul.SL1");
    // Once the section is gone, the true form returns false.
    EXPECT_FALSE(list.LoadState(ini, "MainModul", true));
}

} // namespace
