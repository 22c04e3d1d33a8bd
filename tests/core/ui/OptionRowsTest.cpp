// The name and run-time option rows of a component dialog, through the real
// property dialog: offered only outside a run and outside the stand-alone
// program, written back on OK only.
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vk;

TEST(OptionRows, OfferedOutsideARunAndWrittenBackOnOk)
{
    // Each case gives the run state, the stand-alone flag and whether OK is pressed, then the row
    // labels expected in the dialog (none when either flag blocks them) and the label and run-time
    // flag expected afterwards.
    struct Case {
        bool running, runOnly, ok;
        std::vector<std::string> rows;
        const char* label;
        bool adjustable;
    } cases[] = {
        {false, false, true, {"Optionen", "Name", "Zur Laufzeit einstellbar"}, "Pump 2", true},
        {false, false, false, {"Optionen", "Name", "Zur Laufzeit einstellbar"}, "Pump", false},
        {true, false, true, {}, "Pump", false},
        {false, true, true, {}, "Pump", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.running) + std::to_string(c.runOnly) + std::to_string(c.ok));
        Program().Running = c.running;
        Program().RunOnly = c.runOnly;
        // A new component for each case, so an earlier case's Apply cannot leak into the next.
        auto component = MakeObject<TIOBauteil>();
        component->SetLabel("Pump");
        TDefault_Dlg& dlg = PropertyDialog("Pump", 0);
        // The rows are added when TOptionRows is built, before the modal run. Apply must come
        // after the run, since it reads what the dialog left.
        const TOptionRows rows(*dlg.PropScrollbox, *component);
        EXPECT_EQ(rows.Shown(), !c.rows.empty());
        std::vector<std::string> labels;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& shown = static_cast<TDefault_Dlg&>(d);
            for (auto& row : shown.PropScrollbox->Rows)
                labels.push_back(row->Label);
            // The editors are changed only when the three rows exist: row 1 is the name edit and
            // row 2 the run-time check box.
            if (labels.size() == 3) {
                dynamic_cast<TEditPropEditor*>(shown.PropScrollbox->Rows[1]->Editor)->Edit->setText("Pump 2");
                dynamic_cast<TCheckPropEditor*>(shown.PropScrollbox->Rows[2]->Editor)->Check->setChecked(true);
            }
            (c.ok ? shown.OKBtn : shown.CancelBtn)->click();
            return shown.result();
        };
        dlg.ShowModal();
        // Apply runs after Cancel and when no rows were offered, too. In those cases the label
        // must stay "Pump" and the flag false.
        rows.Apply(*component);
        EXPECT_EQ(labels, c.rows);
        EXPECT_EQ(component->Label, c.label);
        EXPECT_EQ(component->RuntimeAdjustable, c.adjustable);
        EXPECT_EQ(OptionRowsAllowed(), !c.running && !c.runOnly);
    }
    // Program() is shared across tests, so its flags and the dialog hooks are put back.
    Program().Running = false;
    Program().RunOnly = false;
    DialogHooks() = TDialogHooks{};
}
