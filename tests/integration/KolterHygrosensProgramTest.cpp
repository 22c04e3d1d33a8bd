// The Kolter USB modules and the HYGROSENS devices in the running program:
// each is placed from the palette, has its page opened and taken with OK,
// and a run without any device goes on, with one message per module that
// has no port and per board whose library is missing.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, KolterUsbAndHygrosensDevicesArePlacedTheirPagesOpenAndARunGoesOnWithoutThem)
{
    Launch({});
    // The order matters: `PlaceHardware` returns the parts in this order, and the Kolter ones come
    // first so that index i < 10 marks them.
    const char* const kolter[] = {"TMini_Counter", "TMini_DAC",  "TMini_IO",     "TMini_Proto", "TOpto4Out",
                                  "TOpto4In",      "TVModulUSB", "TxcomUSB",     "TVModulADUSB", "TMini_AD"};
    const char* const hygrosens[] = {"THT_Temp16",   "THT_Feuchte", "THT_Wetter",        "THygrotecInterface",
                                     "TWatchdogRel", "THT_USB_REL", "THT_USB_32In32Out", "THT_USB_8841"};
    std::vector<std::string> modules(std::begin(kolter), std::end(kolter));
    modules.insert(modules.end(), std::begin(hygrosens), std::end(hygrosens));
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, modules);
    ASSERT_EQ(placed.size(), modules.size());

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware* hw = placed[i];
        const std::string cls = hw->Interface->ClassName();
        EXPECT_EQ(cls, modules[i]);
        bool seen = false;
        // Only the hardware property page is expected. It is confirmed with OK and its result is
        // returned; any other dialog is closed with 2.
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
        EXPECT_EQ(PaletteLibraryOf(*hw), i < std::size(kolter) ? "kolter.bib" : "Hygrosens.bib") << cls;
    }
    onDialog = nullptr;

    // Boxes from placing and editing are dropped, so the counts below see only the run's messages.
    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the devices";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    const auto count = [&](const char* text) {
        return std::count_if(boxes.begin(), boxes.end(),
                             [text](const std::string& b) { return b.find(text) != std::string::npos; });
    };
    // Ten Kolter classes give ten boxes mentioning "COM".
    EXPECT_EQ(count("COM"), long(std::size(kolter))) << "each Kolter module said once that it has no port";
    EXPECT_EQ(count("driver") + count("Treiber"), 3) << "each USB board said once that its library is missing";
    // 10 port messages plus 3 library messages make 13, so the run raised no other box.
    EXPECT_EQ(boxes.size(), std::size(kolter) + 3) << ::testing::PrintToString(boxes);
}
