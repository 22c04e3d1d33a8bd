// The I/O boards, the fischertechnik interfaces, the DEDITEC, Quancom,
// EasyBus and ETDL components and the IO-Warrior chips in the running
// program: each is placed from the palette and has its page opened and taken
// with OK (the ROBO Interface's page does not open without its library), and
// a run without any library or device goes on, with one message per
// component whose library is missing.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, UsbIoBoardsAndLibraryComponentsArePlacedTheirPagesOpenAndARunGoesOnWithoutThem)
{
    // Starts the program with no arguments; everything below drives it through the palette, the
    // dialogs and the buttons.
    Launch({});
    // library is the palette library each class is expected under; needsLibrary marks the
    // components expected to report a missing library during the run.
    struct Part {
        const char* cls;
        const char* library;
        bool needsLibrary;
    } const parts[] = {
        {"TRavar_USB_IO24", "HW_Andere.bib", false},       {"TFT_Intelligent", "fischertechnik.bib", false},
        {"TFT_IntelligentExtension", "fischertechnik.bib", false},
        {"TRoboInterface", "fischertechnik.bib", true},    {"TWarrior", "CodeMercs.bib", true},
        {"TWarrior56", "CodeMercs.bib", true},             {"TDEDITEC_ReadDI", "Deditec.bib", true},
        {"TDEDITEC_WriteDO", "Deditec.bib", true},         {"TDEDITEC_WriteDA", "Deditec.bib", true},
        {"TDEDITEC_ReadAD", "Deditec.bib", true},          {"TDEDITEC_Timeout", "Deditec.bib", true},
        {"TDEDITEC_SpecialCmd", "Deditec.bib", true},      {"TDEDITEC_GetCounter", "Deditec.bib", true},
        {"TQuancom_USBREL8", "Quancom.bib", true},         {"TQuancom_ReadDI", "Quancom.bib", true},
        {"TQuancom_WriteDO", "Quancom.bib", true},         {"TQuancom_WriteDA", "Quancom.bib", true},
        {"TQuancom_ReadAD", "Quancom.bib", true},          {"TQuancom_SpecialFunc", "Quancom.bib", true},
        {"TEasyBus", "HW_Andere.bib", true},               {"TETDL_ReadDI", "HW_Andere.bib", true},
        {"TETDL_WriteDO", "HW_Andere.bib", true},          {"TETDL_ReadAI", "HW_Andere.bib", true},
    };
    // Placement clicks through the palette in this order, and the check below expects the placed
    // parts to come back in the same order.
    std::vector<std::string> classes;
    for (const Part& p : parts)
        classes.push_back(p.cls);
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, classes);
    ASSERT_EQ(placed.size(), classes.size());

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware* hw = placed[i];
        const std::string cls = hw->Interface->ClassName();
        EXPECT_EQ(cls, classes[i]);
        bool seen = false;
        // Called for each dialog that opens. A dialog that is not a hardware page fails the test
        // and is answered with 2. Otherwise OK is clicked, the call is marked seen, and the
        // dialog's own result is returned.
        onDialog = [&](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            EXPECT_NE(p, nullptr) << cls;
            if (!p)
                return 2;
            seen = true;
            p->OkClick();
            return d.result();
        };
        const bool robo = cls == "TRoboInterface";
        // A page taken with OK gives 1. The ROBO Interface's page never opens without its library,
        // so it gives 2 and seen stays false.
        EXPECT_EQ(hw->EditProperties(), robo ? 2 : 1) << cls;
        EXPECT_EQ(seen, !robo) << cls;
        EXPECT_EQ(PaletteLibraryOf(*hw), parts[i].library) << cls;
    }
    // The handler is cleared so it does not outlive the locals it captures by reference.
    onDialog = nullptr;

    // Messages from placing the parts are dropped, so only those raised by the run are counted.
    boxes.clear();
    Press(Main().SB_Start);
    // A 300 ms wait lets the run tick and start its components before the check.
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the devices";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    // Here 20 of the 23 parts need a library, so 20 messages are expected.
    const long withLibrary =
        std::count_if(std::begin(parts), std::end(parts), [](const Part& p) { return p.needsLibrary; });
    const auto count = [&](const char* text) {
        return std::count_if(boxes.begin(), boxes.end(),
                             [text](const std::string& b) { return b.find(text) != std::string::npos; });
    };
    // The texts may be English or German. Matching the total box count as well shows that every
    // message is one of these, with none extra.
    EXPECT_EQ(count("driver") + count("Treiber"), withLibrary) << "each said once that its library is missing";
    EXPECT_EQ(long(boxes.size()), withLibrary) << ::testing::PrintToString(boxes);
}
