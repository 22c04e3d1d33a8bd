#pragma once
// Helpers for tests of the shared property dialog: answering it when it is
// shown, and reaching a row's editor.
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace vk::test {

// The next property dialog shown is filled by fill and closed with OK or
// Cancel.
inline void answer(std::function<void(TDefault_Dlg&)> fill, bool ok)
{
    DialogHooks().RunModal = [fill, ok](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        fill(dlg);
        (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
        return dlg.result();
    };
}

// The editor of a row, of the kind the test expects.
template <class E> E* editor(TDefault_Dlg& dlg, size_t row)
{
    auto* e = dynamic_cast<E*>(dlg.PropScrollbox->Rows.at(row)->Editor);
    EXPECT_NE(e, nullptr) << "row " << row;
    return e;
}

} // namespace vk::test
