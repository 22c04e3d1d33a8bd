// The KALO12 (serial and network) and DURIX18 modules in the running
// program: each is placed from the palette ("Sorvek"), its page opens, its
// configuration form opens from the page, and a run without any module goes
// on. The network forms are pointed at a port on 127.0.0.1 that nobody
// answers.
#include "EndToEndParts.h"
#include "PlaceHardware.h"
#include "app/PaletteCategories.h"
#include "comm/Dlg_DURIX18_Config.h"
#include "comm/Dlg_Kalo12Config.h"
#include "comm/IO_SORVEK_DURIX18.h"
#include "comm/io_SORVEK_KALO12.h"
#include "core/ui/Props.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, Kalo12AndDurix18ArePlacedTheirFormsOpenAndARunGoesOnWithoutThem)
{
    Launch({});
    const std::vector<std::string> modules = {"TSORVEK_KALO12", "TSORVEK_KALO12NET", "TSORVEK_DURIX18"};
    const std::vector<TBTHardware*> placed =
        PlaceHardware(*Main().P_Bibo, Main().RootSheet(), [this](QPoint p) { Click(p); }, modules);
    ASSERT_EQ(placed.size(), modules.size());
    for (TBTHardware* hw : placed) {
        if (auto* n = dynamic_cast<TSORVEK_KALO12NET*>(hw->Interface.get())) {
            n->Address = "127.0.0.1";
            n->UdpPort = 9; // discard: nothing answers
        }
        if (auto* d = dynamic_cast<TSORVEK_DURIX18*>(hw->Interface.get())) {
            d->Address = "127.0.0.1";
            d->UdpPort = 9;
        }
    }

    for (size_t i = 0; i < placed.size(); ++i) {
        TBTHardware* hw = placed[i];
        const std::string cls = hw->Interface->ClassName();
        EXPECT_EQ(cls, modules[i]);
        EXPECT_EQ(PaletteLibraryOf(*hw), "Sorvek.bib") << cls;
        std::string formTitle;
        onDialog = [&](QDialog& d) {
            if (auto* k = qobject_cast<TKalo12ConfigDlg*>(&d)) {
                formTitle = d.windowTitle().toStdString();
                EXPECT_EQ(k->ChannelCombo->count(), 16);
                return 2;
            }
            if (qobject_cast<TDurix18ConfigDlg*>(&d)) {
                formTitle = d.windowTitle().toStdString();
                return 2;
            }
            auto* p = qobject_cast<THwPropDialog*>(&d);
            EXPECT_NE(p, nullptr) << cls;
            if (!p)
                return 2;
            for (int r = 0; r < p->RowCount(); ++r)
                if (auto* row = dynamic_cast<TDialogProp*>(p->PropScrollbox->Row(size_t(r))))
                    row->Edit();
            p->OkClick();
            return d.result();
        };
        EXPECT_EQ(hw->EditProperties(), 1) << cls;
        EXPECT_FALSE(formTitle.empty()) << cls << ": the configuration form did not open";
    }
    onDialog = nullptr;

    Press(Main().SB_Start);
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the modules";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
}
