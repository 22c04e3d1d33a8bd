#pragma once
// Places hardware components the way a user does: the class's caption typed
// into the palette's search, the hit added and dropped on the sheet, left
// to right in rows.
#include "app/PalettePanel.h"
#include "core/Schaltung.h"
#include "hardware/core/BT_Hardware.h"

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

} // namespace vk::e2e
