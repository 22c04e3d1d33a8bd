// The Open Layers subsystems, the IDS interface, the PMD 31xx board and the
// Universal Library function in the running program: each is offered by the
// palette under its maker, placed on the sheet and has its page opened;
// without the vendor libraries (none ships for this system) the pages that
// need one stay closed, and a run says once per interface that its library
// is missing and goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

#include <QComboBox>

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, OpenLayersIdsAndUniversalLibraryArePlacedTheirPagesOpenAndARunWithoutLibrariesSaysSo)
{
    Launch({});
    const struct {
        const char* cls;
        const char* library;
        bool pageOpens; // without its library
    } cards[] = {{"TOpenLayer_AD", "DataTranslation.bib", true},  {"TOpenLayer_DA", "DataTranslation.bib", true},
                 {"TOpenLayer_DIN", "DataTranslation.bib", true}, {"TOpenLayer_DOUT", "DataTranslation.bib", true},
                 {"TOpenLayer_CT", "DataTranslation.bib", true},  {"TIDSInterface", "meilhaus.bib", false},
                 {"TPMD_31xx", "meilhaus.bib", false},           {"TULInterface", "meilhaus.bib", false}};
    std::vector<std::string> names;
    for (const auto& c : cards)
        names.push_back(c.cls);
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, names);
    ASSERT_EQ(placed.size(), std::size(cards));

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware& hw = *placed[i];
        const auto& c = cards[i];
        ASSERT_EQ(hw.Interface->ClassName(), c.cls);
        EXPECT_EQ(PaletteLibraryOf(hw), c.library) << c.cls;
        bool seen = false;
        int boards = -1;
        onDialog = [&](QDialog& d) {
            seen = qobject_cast<THwPropDialog*>(&d) != nullptr;
            if (auto* list = qobject_cast<QComboBox*>(hw.Interface->SettingsEditor("Device")))
                boards = list->count();
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw.EditProperties(), 2) << c.cls;
        EXPECT_EQ(seen, c.pageOpens) << c.cls;
        EXPECT_EQ(boxes.size(), 1u) << c.cls;
        if (c.pageOpens)
            EXPECT_EQ(boards, 1) << c.cls << ": only \"none\" without the library";
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    ASSERT_EQ(boxes.size(), std::size(cards)) << "each interface said once that its library is missing";
}
