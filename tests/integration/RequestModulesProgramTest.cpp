// The request/acknowledge serial modules in the running program: each is
// offered by the palette's search, placed on the sheet, has its page opened
// and set to a COM port of its own that leads nowhere, and a run says so
// once per module while the circuit keeps running.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PalettePanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/IO_srial.h"
#include "support/PtyDevice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, RequestModulesArePlacedTheirPagesOpenAndARunWithoutADeviceSaysSoOnce)
{
    test::ScopedComMap map;
    for (int com = 12; com < 21; ++com)
        map.Map(com, "/nonexistent/tty-of-no-module-" + std::to_string(com));
    Launch({});
    const char* const modules[] = {"TCompuLab", "TSios",    "THTronic_USB_Modul", "TELVInterface", "TCSI7002",
                                   "TIO88",     "TM232",    "TWettersensor",      "TDLP_IO8"};
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); },
                      std::vector<std::string>(std::begin(modules), std::end(modules)));
    ASSERT_EQ(placed.size(), std::size(modules));

    ChooseComPorts(placed, 12, onDialog);

    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the devices";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(boxes.size(), std::size(modules)) << "each module said once that its port did not open";
}
