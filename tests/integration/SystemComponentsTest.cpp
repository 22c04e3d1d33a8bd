// The components that reach the computer and the windows, in the program
// that main starts: a hotkey sender presses keys on the panels, the system
// information reads the panel window, sounds go to the program's player.
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "components/BT_Hotkey_Empfangen.h"
#include "components/BT_Hotkey_Senden.h"
#include "components/SystemInfo.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Schaltung.h"
#include "support/CircuitParts.h"
#include "ProgramFolderTest.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

class SystemComponents : public test::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        // FastMode is cleared only after the main form is shown, so each test's run is driven by
        // the slow ticks that Steps calls rather than at full speed.
        Program().FastMode = false;
    }
    void TearDown() override
    {
        // A failed assertion can leave a run going; it is stopped before the form closes so the
        // next test starts from a fresh program.
        if (Program().Running)
            p.Main().Run()->StopRun();
        p.Main().close();
        ProgramFolderTest::TearDown();
    }
    template <class T>
    T& Add(const char* cls, int32_t x, int32_t y)
    {
        // The expectation names any class that start-up did not register.
        auto o = CreateObjectByName(cls);
        EXPECT_TRUE(o) << cls << " is registered at start-up";
        auto* typed = dynamic_cast<T*>(o.get());
        // Ownership moves from the base-typed pointer to one of type T, so Place hands back a T&
        // that the test can set up directly.
        o.release();
        return test::Place(p.Main().RootSheet(), std::unique_ptr<T>(typed), x, y);
    }
    void Wire(const TBauteilPin& from, const TBauteilPin& to)
    {
        // Routes with three wires: 100 units right of the output, then up or down to the input's
        // height, then across. From (300,400) to (800,600) the corners are (400,400) and
        // (400,600).
        const TPoint a = test::WiringPoint(from), b = test::WiringPoint(to);
        TPlatine& sheet = p.Main().RootSheet();
        sheet.AddWire(a, {a.x + 100, a.y});
        sheet.AddWire({a.x + 100, a.y}, {a.x + 100, b.y});
        sheet.AddWire({a.x + 100, b.y}, b);
    }
    void Steps(int n)
    {
        // Each turn is one slow tick; the loop ends early if the run has stopped.
        for (int i = 0; i < n && Program().Running; ++i)
            p.Main().Run()->SlowTick();
    }
    TProgram p;
};

TEST_F(SystemComponents, HotkeySenderPressesTheKeyForReceiversInRunMode)
{
    auto& source = test::Place(p.Main().RootSheet(), MakeObject<test::TTestSource>(), 200, 400);
    auto& sender = Add<TBTHotkey_Senden>("TBTHotkey_Senden", 800, 400);
    auto& receiver = Add<TBTHotkey_Empfangen>("TBTHotkey_Empfangen", 1600, 400);
    auto& other = Add<TBTHotkey_Empfangen>("TBTHotkey_Empfangen", 1600, 1000);
    Wire(source.Out(0), sender.In(0));
    p.Main().RootSheet().SelectAll(false);
    sender.Hotkey->Key = 'A';
    sender.Hotkey->ShiftFlags = ssCtrl;
    receiver.Hotkey->Key = 'A';
    receiver.Hotkey->ShiftFlags = ssCtrl;
    // The ShiftFlags are left as they were, so Ctrl+A must not reach this receiver.
    other.Hotkey->Key = 'A';   // without Ctrl: not this key

    // The source is high before the start, so the first edge the sender sees is the falling one
    // made below.
    source.SetHigh(true);
    p.Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    ASSERT_TRUE(p.Main().PanelWindow()->RunMode());
    Steps(3);
    // An output counts as high above 2.5; after three steps with no edge, the key is still up.
    EXPECT_FALSE(receiver.Out(0).Value > 2.5);
    source.SetHigh(false);
    Steps(3);
    EXPECT_TRUE(receiver.Out(0).Value > 2.5) << "falling edge: pressed";
    EXPECT_TRUE(receiver.Hotkey->IsDown());
    EXPECT_FALSE(other.Out(0).Value > 2.5);
    source.SetHigh(true);
    Steps(3);
    EXPECT_FALSE(receiver.Out(0).Value > 2.5) << "rising edge: released";
    p.Main().Run()->StopRun();

    // Outside run mode the panel window takes no keys.
    ASSERT_FALSE(p.Main().PanelWindow()->RunMode());
    // The key goes straight into the panel's key sink, as if pressed. With run mode off it must
    // not reach the receiver.
    PanelKeySink()('A', ssCtrl, true);
    EXPECT_FALSE(receiver.Hotkey->IsDown());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SystemComponents, SystemInformationReadsTheProgramsWindows)
{
    auto& info = Add<TBTStrInfo>("TBTStrInfo", 800, 400);
    p.Main().PanelWindow()->setWindowTitle("Panel of the test");
    const struct {
        int item;
        const char* value;
    } cases[] = {{67, "Panel of the test"}, {69, "1"}, {70, "False"}, {71, "False"}};
    for (const auto& c : cases) {
        info.Item = c.item;
        info.Calculate();
        // On failure the item's name from SystemInfoItemNames is printed beside the mismatch.
        EXPECT_EQ(info.Out(TBTStrInfo::outValue).Text, c.value) << SystemInfoItemNames()[size_t(c.item)];
    }
}

} // namespace
} // namespace vk
