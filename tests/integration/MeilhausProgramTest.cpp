// The Meilhaus cards, the 8254 counter and the Wasco register access in the
// running program: each is offered by the palette's search under its maker,
// placed on the sheet and has its page opened; without the card libraries
// (none ships for this system) the pages that need one stay closed, a run
// shows the driver-missing box once per interface and goes on.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, MeilhausAndWascoCardsArePlacedTheirPagesOpenAndARunWithoutLibrariesSaysSo)
{
    Launch({});
    const struct {
        const char* cls;
        const char* library;
        bool pageOpens; // without its library
    } cards[] = {{"TME630", "meilhaus.bib", false},  {"TME94", "meilhaus.bib", false},
                 {"TME95", "meilhaus.bib", false},   {"TME96", "meilhaus.bib", false},
                 {"TME1400", "meilhaus.bib", false}, {"TME8100", "meilhaus.bib", false},
                 {"TME1000", "meilhaus.bib", false}, {"TME4600", "meilhaus.bib", true},
                 {"TME8254", "meilhaus.bib", true},  {"TWasco", "HW_Andere.bib", true}};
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
        onDialog = [&](QDialog& d) {
            seen = qobject_cast<THwPropDialog*>(&d) != nullptr;
            return 2;
        };
        boxes.clear();
        EXPECT_EQ(hw.EditProperties(), 2) << c.cls;
        EXPECT_EQ(seen, c.pageOpens) << c.cls;
        // The counter's page needs no library: its card is chosen there.
        EXPECT_EQ(boxes.size(), c.cls == std::string("TME8254") ? 0u : 1u) << c.cls;
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    ASSERT_EQ(boxes.size(), std::size(cards)) << "each interface said once that its library is missing";
    EXPECT_EQ(boxes[0], "This device needs a (up-to-date) device driver.\r"
                        "Install the (up-to-date) software delivered from the device manufacturer.");
}
