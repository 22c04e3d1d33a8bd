// The Meilhaus cards, the 8254 counter and the Wasco register access in the
// running program: each is offered by the palette's search under its maker,
// placed on the sheet and has its page opened; without the card libraries
// (none ships for this system) the pages that need one stay closed, a run
// shows the driver-missing box once per interface and goes on.
#include "EndToEndParts.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "hardware/core/BT_Hardware.h"
#include "hardware/core/HwPropDialog.h"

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
    TPalettePanel& palette = *Main().P_Bibo;
    const auto& captions = palette.SearchCaptionList();
    const auto& classes = palette.SearchClassList();
    int x = 60;
    for (const auto& c : cards) {
        const auto it = std::find(classes.begin(), classes.end(), std::string("Hardware") + c.cls);
        ASSERT_NE(it, classes.end()) << c.cls << " is not offered";
        const std::string caption = captions[size_t(it - classes.begin())];
        palette.SearchEdit->setText(QString::fromStdString(caption));
        QListWidgetItem* hit = nullptr;
        for (int i = 0; i < palette.SearchResultListbox->count(); ++i)
            if (palette.SearchResultListbox->item(i)->text().toStdString() == caption)
                hit = palette.SearchResultListbox->item(i);
        ASSERT_NE(hit, nullptr) << c.cls;
        palette.SearchResultListbox->setCurrentItem(hit);
        ASSERT_TRUE(palette.SearchAddClick()) << c.cls;
        Click(QPoint(x, 40));
        x += 70;
    }
    std::vector<TBTHardware*> placed;
    for (auto& o : Main().RootSheet().Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            placed.push_back(h);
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
