// The CH341 family in the running program: the chip component, the
// nine-output module, the DAC, ADC, PT100 and relay boards and the serial
// relay card are each placed from the "Sorvek" palette, have their page
// opened and taken with OK, and a run without any library or port goes on,
// with one message per part whose library is missing.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, Ch341PartsArePlacedTheirPagesOpenAndARunGoesOnWithoutTheirLibraries)
{
    Launch({});
    const std::vector<std::string> parts = {"TCH341A",     "TUSBKAP9",          "TSORVEK_DAC",   "TSORVEK_ADC",
                                            "TSORVEK_ADC_PT100", "TSORVEK_TQB", "TSorvekRelais"};
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, parts);
    ASSERT_EQ(placed.size(), parts.size());

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware* hw = placed[i];
        const std::string cls = hw->Interface->ClassName();
        EXPECT_EQ(cls, parts[i]);
        bool seen = false;
        onDialog = [&](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            EXPECT_NE(p, nullptr) << cls;
            if (!p)
                return 2;
            seen = true;
            p->OkClick();
            return d.result();
        };
        EXPECT_EQ(hw->EditProperties(), 1) << cls;
        EXPECT_TRUE(seen) << cls;
        EXPECT_EQ(PaletteLibraryOf(*hw), "Sorvek.bib") << cls;
    }
    onDialog = nullptr;

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the libraries";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    const auto count = [&](const char* text) {
        return std::count_if(boxes.begin(), boxes.end(),
                             [text](const std::string& b) { return b.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("driver") + count("Treiber"), 6) << "each part on a library said once that it is missing";
    EXPECT_EQ(boxes.size(), 6u) << ::testing::PrintToString(boxes);
}
