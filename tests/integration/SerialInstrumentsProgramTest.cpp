// The serial instruments with command cycles and the PCE and Trumeter meters
// in the running program: each is offered by the palette's search, placed on
// the sheet, has its page opened and set to a COM port of its own that leads
// nowhere, and a run says so once per instrument while the circuit keeps
// running.
#include "EndToEndParts.h"
#include "app/PalettePanel.h"
#include "hardware/core/BT_Hardware.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/IO_srial.h"
#include "support/PtyDevice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

using namespace vk;
using namespace vk::e2e;

TEST_F(EndToEnd, SerialInstrumentsArePlacedTheirPagesOpenAndARunWithoutADeviceSaysSoOnce)
{
    // While `map` lives, COM 12 to 17 point at paths that do not exist, so each module's port
    // fails to open.
    test::ScopedComMap map;
    for (int com = 12; com < 18; ++com)
        map.Map(com, "/nonexistent/tty-of-no-module-" + std::to_string(com));
    Launch({});
    // Six classes, each given its own port from 12 to 17 below.
    const char* const modules[] = {"TPSVC", "TIBP", "TUserInterface", "TBK1856D", "TPCEInterface", "TTrumeter"};
    TPalettePanel& palette = *Main().P_Bibo;
    const auto& captions = palette.SearchCaptionList();
    const auto& classes = palette.SearchClassList();
    int x = 60;
    for (const char* cls : modules) {
        // Class list entries are "Hardware" followed by the class name. The caption list has the
        // same order, so the same index gives the caption.
        const auto it = std::find(classes.begin(), classes.end(), std::string("Hardware") + cls);
        ASSERT_NE(it, classes.end()) << cls << " is not offered";
        const std::string caption = captions[size_t(it - classes.begin())];
        // Typing the caption filters the result list. The loop then takes the item whose text
        // matches exactly, the last one if several do.
        palette.SearchEdit->setText(QString::fromStdString(caption));
        QListWidgetItem* hit = nullptr;
        for (int i = 0; i < palette.SearchResultListbox->count(); ++i)
            if (palette.SearchResultListbox->item(i)->text().toStdString() == caption)
                hit = palette.SearchResultListbox->item(i);
        ASSERT_NE(hit, nullptr) << cls;
        palette.SearchResultListbox->setCurrentItem(hit);
        ASSERT_TRUE(palette.SearchAddClick()) << cls;
        // Places each module 70 pixels to the right of the previous one, starting at x 60, so the
        // clicks do not land on a module already placed.
        Click(QPoint(x, 40));
        x += 70;
    }
    std::vector<TBTHardware*> placed;
    // Collects the placed hardware in the sheet's order, which the port numbering below follows.
    for (auto& o : Main().RootSheet().Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            placed.push_back(h);
    ASSERT_EQ(placed.size(), std::size(modules));

    // The first module gets COM 12, the next 13, and so on. The test expects the combo index to
    // equal the port number, as ComNumber() == com checks.
    int com = 12;
    for (TBTHardware* hw : placed) {
        const std::string cls = hw->Interface->ClassName();
        bool seen = false;
        // Handles the modal dialog that EditProperties opens. It returns 2 without touching
        // anything when the dialog is not a property page with a combo box in row 0.
        onDialog = [&](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            QComboBox* row = p ? qobject_cast<QComboBox*>(p->RowEditor(0)) : nullptr;
            EXPECT_NE(row, nullptr) << cls;
            if (!row)
                return 2;
            seen = true;
            row->setCurrentIndex(com);
            p->OkClick();
            return d.result();
        };
        // EditProperties is expected to return 1, the result that OkClick leaves on the dialog.
        EXPECT_EQ(hw->EditProperties(), 1) << cls;
        EXPECT_TRUE(seen) << cls;
        EXPECT_EQ(static_cast<TSerialInterface&>(*hw->Interface).ComNumber(), com) << cls;
        ++com;
    }
    // Clears the handler so that later dialogs are not treated as property pages.
    onDialog = nullptr;

    // Emptied here so that only message boxes raised by the run are counted.
    boxes.clear();
    Press(Main().SB_Start);
    // Gives the run 300 ms to try every port before it is checked and stopped.
    QTest::qWait(300);
    EXPECT_TRUE(Program().Running) << "the run goes on without the devices";
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(boxes.size(), std::size(modules)) << "each instrument said once that its port did not open";
}
