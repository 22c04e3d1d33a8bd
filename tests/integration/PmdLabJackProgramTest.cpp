// The PMD USB modules, the RedLab temperature modules and the LabJack
// UE9/U3/U6 in the running program: each is offered by the palette under its
// maker, placed on the sheet and has its page asked for; without their
// libraries (none ships for this system) the pages stay closed with the
// driver-missing box, and a run says once per interface that its library is
// missing and goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, PmdRedLabAndLabJackModulesArePlacedAndARunWithoutTheirLibrariesSaysSo)
{
    Launch({});
    const struct {
        const char* cls;
        const char* library;
    } parts[] = {{"TPMD1008", "meilhaus.bib"},     {"TPMD1208LS", "meilhaus.bib"},
                 {"TPMD1208FS", "meilhaus.bib"},   {"TPMD1408FS", "meilhaus.bib"},
                 {"TPMD1608", "meilhaus.bib"},     {"TPMD1024", "meilhaus.bib"},
                 {"TPMD_Temp", "meilhaus.bib"},    {"TPMD_RL5201", "meilhaus.bib"},
                 {"TPMD_RL5203", "meilhaus.bib"},  {"TPMD_RLTempAI", "meilhaus.bib"},
                 {"TLabJack_UE9", "labjack.bib"},  {"TLabJack_UE9_Timer_Counter", "labjack.bib"},
                 {"TLabJack_U3", "labjack.bib"},   {"TLabJack_U6", "labjack.bib"}};
    std::vector<std::string> names;
    for (const auto& c : parts)
        names.push_back(c.cls);
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, names);
    ASSERT_EQ(placed.size(), std::size(parts));

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware& hw = *placed[i];
        const auto& c = parts[i];
        ASSERT_EQ(hw.Interface->ClassName(), c.cls);
        EXPECT_EQ(PaletteLibraryOf(hw), c.library) << c.cls;
        bool seen = false;
        onDialog = [&](QDialog& d) {
            seen = qobject_cast<THwPropDialog*>(&d) != nullptr;
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw.EditProperties(), 2) << c.cls;
        EXPECT_FALSE(seen) << c.cls << ": the page needs the library";
        EXPECT_EQ(boxes.size(), 1u) << c.cls;
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(boxes.size(), std::size(parts)) << "each interface said once that its library is missing";
}
