// The HID devices and the devices behind control libraries in the running
// program: each is offered by the palette under its maker, placed on the
// sheet and has its page opened. Without a device (none is plugged in here)
// and without the control libraries (none ships for this system) the pages
// that need a library stay closed, and a run says once per interface what
// is missing and goes on. A Phidgets board's counts, with the library
// beside the program, reach the component without OK waiting for them.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/Io_Phidgets_IFK.h"
#include "platform/vendor/ControlSim.h"

#include <QLineEdit>

#include <dlfcn.h>

#include <filesystem>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, HidAndControlDevicesArePlacedTheirPagesOpenAndARunWithoutThemSaysSo)
{
    Launch({});
    const struct {
        const char* cls;
        const char* library;
        bool pageOpens;   // without a device or library
        int saysAtStart;  // boxes a start shows
    } devices[] = {
        {"TELV_BAT", "elv.bib", true, 0},
        {"TOak_Feuchte", "Toradex.bib", true, 1},
        {"TOak_DIO", "Toradex.bib", true, 1},
        {"TVoltcraft_AD_USB3", "HW_Andere.bib", false, 1},
        {"TVoltcraft_AD_USB4", "HW_Andere.bib", false, 1},
        {"TLabJack_U12", "labjack.bib", false, 1},
        {"TPhidgets_IFK", "phidgets.bib", false, 1},
        {"TPhidgets_AdvancedServo", "phidgets.bib", false, 1},
        {"TAD16f", "bmc.bib", false, 1},
    };
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.cls);
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, names);
    ASSERT_EQ(placed.size(), std::size(devices));

    size_t atStart = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware& hw = *placed[i];
        const auto& d = devices[i];
        ASSERT_EQ(hw.Interface->ClassName(), d.cls);
        EXPECT_EQ(PaletteLibraryOf(hw), d.library) << d.cls;
        bool seen = false;
        onDialog = [&](QDialog& dlg) {
            seen = qobject_cast<THwPropDialog*>(&dlg) != nullptr;
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw.EditProperties(), 2) << d.cls;
        EXPECT_EQ(seen, d.pageOpens) << d.cls;
        EXPECT_EQ(boxes.size(), d.pageOpens ? 0u : 1u) << d.cls;
        atStart += size_t(d.saysAtStart);
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(400);
    EXPECT_TRUE(Program().Running) << "the run goes on without devices and libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(boxes.size(), atStart) << "each interface said once what is missing";
}

// With the board's library beside the program, OK on a Phidgets page does
// not wait for the board to attach: the edit returns while the library still
// waits, and the component on the sheet takes the board's pins when the
// counts are in.
TEST_F(EndToEnd, PhidgetsPageOkDoesNotWaitForTheBoardAndTheComponentTakesItsPins)
{
    const std::string lib = dir.path() + "phidget21.so";
    std::filesystem::copy_file(VK_BINARY_DIR "/vendor-sim/Usb/phidget21.so", lib);
    void* sim = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sim, nullptr) << dlerror();
    auto fn = [sim](const char* name) { return dlsym(sim, name); };
    reinterpret_cast<decltype(&Sim_Reset)>(fn("Sim_Reset"))();
    auto set = reinterpret_cast<decltype(&Sim_SetValue)>(fn("Sim_SetValue"));
    set("count", 265, 2);
    set("count", 266, 3);
    set("count", 267, 1);
    Launch({});
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, {"TPhidgets_IFK"});
    ASSERT_EQ(placed.size(), 1u);
    TBTHardware& hw = *placed[0];
    ASSERT_EQ(hw.Inputs.size(), 8u);
    reinterpret_cast<decltype(&Sim_Hold)>(fn("Sim_Hold"))("WaitForAttachment");
    onDialog = [&hw](QDialog& d) {
        auto* page = qobject_cast<THwPropDialog*>(&d);
        auto* serial = qobject_cast<QLineEdit*>(hw.Interface->SettingsEditor("SerialNo"));
        if (!serial || !page)
            return 2;
        serial->setText("4711");
        page->OkClick();
        return d.result();
    };
    EXPECT_EQ(hw.EditProperties(), 1);
    onDialog = nullptr;
    EXPECT_EQ(reinterpret_cast<decltype(&Sim_Held)>(fn("Sim_Held"))(10000), 1);
    EXPECT_EQ(reinterpret_cast<decltype(&Sim_Holding)>(fn("Sim_Holding"))(), 1)
        << "OK returned while the library waits for the board";
    EXPECT_EQ(hw.Inputs.size(), 8u);
    reinterpret_cast<decltype(&Sim_Release)>(fn("Sim_Release"))();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hw.Inputs.size() == 2u; }, 10000));
    EXPECT_EQ(hw.Outputs.size(), 4u);
    program.reset();
    PhidgetLibrary().Unload();
    dlclose(sim);
}
