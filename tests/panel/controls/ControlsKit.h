#pragma once
// Helpers for the control elements' property pages: answering the shared
// dialog and finding one of its rows by its label.
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"

#include <QDialog>
#include <QPushButton>

#include <functional>
#include <string>

namespace vk::test {

// While it lives, the next dialog shown is filled by fill and closed with OK.
struct DialogAnswer {
    explicit DialogAnswer(std::function<void()> fill)
    {
        DialogHooks().RunModal = [fill](QDialog& d) {
            fill();
            static_cast<TDefault_Dlg&>(d).OKBtn->click();
            return d.result();
        };
    }
    ~DialogAnswer() { DialogHooks().RunModal = nullptr; }
};

// The row of the shared dialog with this label, or null.
inline TProp* RowNamed(const std::string& label)
{
    for (auto& r : Default_Dlg().PropScrollbox->Rows)
        if (r->Label == label)
            return r.get();
    return nullptr;
}

} // namespace vk::test
