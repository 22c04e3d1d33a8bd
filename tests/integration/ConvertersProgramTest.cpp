// The converter modules clocked through a COM port's lines or a UART's
// registers, and the VModul modules, in the running program: each is offered
// by the palette's search, placed, has its page opened and taken with OK,
// and a run without a port says so once per module (the register-clocked
// ones share the one report that port access failed) while the circuit runs.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/IO_srial.h"

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, ConverterModulesArePlacedTheirPagesOpenAndARunWithoutAPortSaysSoOnce)
{
    Launch({});
    const char* const serial[] = {"TSerai18_API", "TSerai610_API", "TSerai812_API", "T8KanalInterface_API",
                                  "TADS12_API",   "TLTC2400",      "TVModul",       "TVModulAD"};
    const char* const registers[] = {"TSerai18", "TSerai610", "TSerai812", "T8KanalInterface", "TADS12"};
    std::vector<const char*> modules(std::begin(serial), std::end(serial));
    modules.insert(modules.end(), std::begin(registers), std::end(registers));
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); },
                      std::vector<std::string>(modules.begin(), modules.end()));
    ASSERT_EQ(placed.size(), modules.size());

    for (TBTHardware* hw : placed) {
        const std::string cls = hw->Interface->ClassName();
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
        if (auto* s = dynamic_cast<TSerialInterface*>(hw->Interface.get()))
            EXPECT_EQ(s->ComNumber(), 0) << cls;
        else
            EXPECT_EQ(hw->Interface->BaseAddress, 0x3F8) << cls;
    }
    onDialog = nullptr;
    EXPECT_EQ(PaletteLibraryOf(*placed[6]), "kolter.bib");
    EXPECT_EQ(PaletteLibraryOf(*placed[3]), "Conrad.bib");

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
    EXPECT_EQ(count("COM"), long(std::size(serial))) << "each line-clocked module said once that it has no port";
    EXPECT_EQ(count("Port access failed!"), 1) << "the register-clocked ones share one report";
    EXPECT_EQ(boxes.size(), std::size(serial) + 1);
}
