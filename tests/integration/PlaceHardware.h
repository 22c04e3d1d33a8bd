#pragma once
// Places hardware components the way a user does: the class's caption typed
// into the palette's search, the hit added and dropped on the sheet, left
// to right in rows.
#include "app/PalettePanel.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/IO_srial.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vk::e2e {

// The placed components of the sheet in order; a class the palette does
// not offer fails the test and leaves the list short. `click` drops the
// part at a point of the sheet's view.
inline std::vector<TBTHardware*> PlaceHardware(TPalettePanel& palette, TPlatine& sheet,
                                               const std::function<void(QPoint)>& click,
                                               const std::vector<std::string>& interfaceClasses)
{
    const auto& captions = palette.SearchCaptionList();
    const auto& classes = palette.SearchClassList();
    int x = 60, y = 40;
    for (const std::string& cls : interfaceClasses) {
        const auto it = std::find(classes.begin(), classes.end(), "Hardware" + cls);
        if (it == classes.end()) {
            ADD_FAILURE() << cls << " is not offered";
            continue;
        }
        const std::string caption = captions[size_t(it - classes.begin())];
        palette.SearchEdit->setText(QString::fromStdString(caption));
        QListWidgetItem* hit = nullptr;
        for (int i = 0; i < palette.SearchResultListbox->count(); ++i)
            if (palette.SearchResultListbox->item(i)->text().toStdString() == caption)
                hit = palette.SearchResultListbox->item(i);
        if (!hit) {
            ADD_FAILURE() << cls << ": its caption finds nothing";
            continue;
        }
        palette.SearchResultListbox->setCurrentItem(hit);
        if (!palette.SearchAddClick()) {
            ADD_FAILURE() << cls << " was not added";
            continue;
        }
        click(QPoint(x, y));
        x += 70;
        if (x > 700) {
            x = 60;
            y += 160;
        }
    }
    std::vector<TBTHardware*> placed;
    for (auto& o : sheet.Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            placed.push_back(h);
    return placed;
}

// Opens each serial part's page as a double click does and sets its COM row
// to the next number from `firstCom` on, with OK. `onDialog` is the
// fixture's answer to dialogs; it is left empty.
inline void ChooseComPorts(const std::vector<TBTHardware*>& placed, int firstCom,
                           std::function<int(QDialog&)>& onDialog)
{
    int com = firstCom;
    for (TBTHardware* hw : placed) {
        const std::string cls = hw->Interface->ClassName();
        bool seen = false;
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
        EXPECT_EQ(hw->EditProperties(), 1) << cls;
        EXPECT_TRUE(seen) << cls;
        EXPECT_EQ(static_cast<TSerialInterface&>(*hw->Interface).ComNumber(), com) << cls;
        ++com;
    }
    onDialog = nullptr;
}

} // namespace vk::e2e
