// The HID devices and the devices behind control libraries in the running
// program: each is offered by the palette under its maker, placed on the
// sheet and has its page opened. Without a device (none is plugged in here)
// and without the control libraries (none ships for this system) the pages
// that need a library stay closed, and a run says once per interface what
// is missing and goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/core/BT_Hardware.h"
#include "hardware/core/HwPropDialog.h"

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
