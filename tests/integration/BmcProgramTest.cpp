// The BMC devices in the running program: each is offered by the palette
// under its maker, placed on the sheet and has its page opened; without the
// control libraries (none ships for this system) the pages that need one
// stay closed, a run says once per interface that its library is missing
// and goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, BmcDevicesArePlacedTheirPagesOpenAndARunWithoutLibrariesSaysSo)
{
    Launch({});
    // The PC20 stays on card 0 as placed: it says all the same.
    const struct {
        const char* cls;
        bool pageOpens; // without its library
    } devices[] = {{"TBMC_LIBADX", true},  {"TBMC_AD25A", true},    {"TBMCMEMPIO", false},
                   {"TBMCUSBPIO", false},  {"TBMCMEMADFO", false},  {"TBMCMEMADDA", false},
                   {"TBMC_USB_AD12", false}, {"TBMC_PC20", true}};
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.cls);
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, names);
    ASSERT_EQ(placed.size(), std::size(devices));

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware& hw = *placed[i];
        const auto& d = devices[i];
        ASSERT_EQ(hw.Interface->ClassName(), d.cls);
        EXPECT_EQ(PaletteLibraryOf(hw), "bmc.bib") << d.cls;
        bool seen = false;
        onDialog = [&](QDialog& dlg) {
            seen = qobject_cast<THwPropDialog*>(&dlg) != nullptr;
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw.EditProperties(), 2) << d.cls;
        EXPECT_EQ(seen, d.pageOpens) << d.cls;
        // The LIBADX devices need their library only to run.
        const bool libadx = std::string(d.cls) == "TBMC_LIBADX" || std::string(d.cls) == "TBMC_AD25A";
        EXPECT_EQ(boxes.size(), libadx ? 0u : 1u) << d.cls;
        if (std::string(d.cls) == "TBMC_PC20")
            ASSERT_EQ(hw.Interface->BaseAddress, 0) << "card 0, as placed";
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    ASSERT_EQ(boxes.size(), std::size(devices)) << "each interface said once that its library is missing";
    EXPECT_EQ(boxes[0], "This device needs a (up-to-date) device driver.\r"
                        "Install the (up-to-date) software delivered from the device manufacturer.");
}
