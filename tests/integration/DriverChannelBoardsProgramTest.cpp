// The boards behind their own device driver in the running program: the
// CompuLAB USB board and the USB SERAI 8/12 are offered by the palette,
// placed on the sheet and have their pages opened; set to a board number
// and run without the board (none is plugged in here, and the CompuLAB
// driver does not exist for this system), each says once why it is idle
// and the run goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, DriverChannelBoardsArePlacedTheirPagesOpenAndARunWithoutThemSaysWhy)
{
    Launch({});
    const std::vector<std::string> names{"TCompulab_USB", "TSerai812_USB"};
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, names);
    ASSERT_EQ(placed.size(), names.size());
    for (TBTHardware* hw : placed) {
        EXPECT_EQ(PaletteLibraryOf(*hw), "HW_Andere.bib") << hw->Interface->ClassName();
        bool seen = false;
        onDialog = [&](QDialog& dlg) {
            seen = qobject_cast<THwPropDialog*>(&dlg) != nullptr;
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw->EditProperties(), 2);
        EXPECT_TRUE(seen) << hw->Interface->ClassName();
        EXPECT_TRUE(boxes.empty());
        hw->Interface->BaseAddress = 1;
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(400);
    EXPECT_TRUE(Program().Running) << "the run goes on without the boards";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(boxes.size(), 2u) << "each board said once why it is idle";
}
