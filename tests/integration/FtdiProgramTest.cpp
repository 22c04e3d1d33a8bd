// The modules behind an FTDI chip in the running program, on a simulated
// FTDI layer: each is offered by the palette's search and placed, its page
// lists the attached modules of its model, a run without a chosen module
// goes on without a word, and a run with one talks to it.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/usb/FtdiSim.h"

#include <QComboBox>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, FtdiModulesArePlacedListTheirDevicesAndRun)
{
    test::ScopedSimFtdi sim;
    sim->Add("TCTEC USB RELAY");
    sim->Add("TCTEC TOP16DIO");
    test::TSimChip& csi = sim->Add("ELV CSI 8");
    csi.Responder = [](test::TSimChip& c, const std::string&) { c.Answer(std::string("\x05\x45\x04", 3)); };
    sim->Add("ELV USB-I/O-Interface", "UIO1");
    sim->Add("ELV USB-AD-Wandler");
    sim->Add("ELV USB-DA-Wandler");

    Launch({});
    const std::vector<std::string> classes{"TSuper4Rel", "TTop16", "TELV_CSI8", "TUIO88", "TUAD8", "TUDA7"};
    const std::vector<std::string> items{"TCTEC USB RELAY #1", "TCTEC TOP16DIO #1", "ELV CSI 8 #1",
                                         "ELV - UIO88 #1",     "ELV-UAD 8 #5",      "ELV-UDA 7 #6"};
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, classes);
    ASSERT_EQ(placed.size(), classes.size());
    EXPECT_EQ(PaletteLibraryOf(*placed[0]), "relais.bib");
    EXPECT_EQ(PaletteLibraryOf(*placed[2]), "elv.bib");
    EXPECT_EQ(PaletteLibraryOf(*placed[5]), "elv.bib");

    for (size_t i = 0; i < placed.size(); ++i) {
        TIOInterface* itf = placed[i]->Interface.get();
        std::vector<std::string> listed;
        onDialog = [&](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            QComboBox* combo = nullptr;
            for (const char* id : {"Device", "DeviceChoice"})
                if (!combo)
                    combo = qobject_cast<QComboBox*>(itf->SettingsEditor(id));
            EXPECT_NE(p, nullptr);
            EXPECT_NE(combo, nullptr) << classes[i];
            if (!p || !combo)
                return 2;
            for (int k = 0; k < combo->count(); ++k)
                listed.push_back(combo->itemText(k).toStdString());
            p->OkClick();
            return d.result();
        };
        EXPECT_EQ(placed[i]->EditProperties(), 1) << classes[i];
        EXPECT_EQ(listed, (std::vector<std::string>{"None", items[i]})) << classes[i];
        EXPECT_EQ(itf->BaseAddress, 0) << classes[i];
    }
    onDialog = nullptr;

    // No module chosen: the run goes on and nothing is said or sent.
    boxes.clear();
    Press(Main().SB_Start);
    QTest::qWait(200);
    EXPECT_TRUE(Program().Running);
    Press(Main().SB_Stop);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(sim->OpenCount(), 0u);
    EXPECT_EQ(csi.Sent, "");

    // The CSI 8 chosen on its page: the run asks it for its inputs, which
    // the component's pins show.
    TIOInterface* k = placed[2]->Interface.get();
    onDialog = [&](QDialog& d) {
        qobject_cast<QComboBox*>(k->SettingsEditor("Device"))->setCurrentIndex(1);
        qobject_cast<THwPropDialog*>(&d)->OkClick();
        return d.result();
    };
    EXPECT_EQ(placed[2]->EditProperties(), 1);
    onDialog = nullptr;
    EXPECT_EQ(k->BaseAddress, 1);
    Press(Main().SB_Start);
    EXPECT_TRUE(QTest::qWaitFor([&] { return k->GetInputValue(0) > 2.5; }, 3000));
    Press(Main().SB_Stop);
    EXPECT_NE(csi.Sent.find(std::string("\x01\x44\x45\x04", 4)), std::string::npos);
    EXPECT_EQ(csi.Closes, 1);
    EXPECT_TRUE(boxes.empty());
}
