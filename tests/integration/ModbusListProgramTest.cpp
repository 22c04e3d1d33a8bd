// The Modbus request list as a user reaches it in the program: the palette
// part, its settings page, the request-list editor opened from there, and the
// pins the component gets on OK.
#include "app/main/Program.h"
#include "comm/DLG_ModbusRequestList.h"
#include "comm/IO_MODBUS_LIST.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vk;

TEST(ModbusListInTheProgram, SettingsPageOpensTheEditorAndOkBuildsThePins)
{
    test::TempDir dir;
    SetProgramFolder(dir.path());
    Program() = ProgramState{};
    SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
    auto program = std::make_unique<TProgram>();
    program->Create(dir.path() + "velmarok40");

    // As the palette makes its "HardwareTModbusList" part.
    auto hw = MakeObject<TBTHardware>();
    hw->SetInterface(CreateInterface("TModbusList"));
    ASSERT_TRUE(hw->Interface);
    ASSERT_TRUE(dynamic_cast<TModbusList*>(hw->Interface.get()));

    const auto savedRunModal = DialogHooks().RunModal;
    int editorShown = 0;
    DialogHooks().RunModal = [&](QDialog& d) {
        if (auto* editor = dynamic_cast<TModbusRequestListDlg*>(&d)) {
            ++editorShown;
            editor->Tree->clearSelection();
            editor->Root(TModbusRequestListDlg::nkSequenceRoot)->setSelected(true);
            editor->NewObject();
            editor->NewObject();
            editor->cbRequestFunction->setCurrentIndex(7); // WRITE MULTIPLE REGISTERS (16)
            return 1;
        }
        // The interface's settings page: its configuration row opens the editor.
        auto* page = dynamic_cast<TDefault_Dlg*>(&d);
        if (!page)
            return 2;
        for (auto& row : page->PropScrollbox->Rows)
            if (auto* dialogRow = dynamic_cast<TDialogProp*>(row.get()))
                dialogRow->Edit();
        return 1;
    };
    hw->EditProperties();
    DialogHooks().RunModal = savedRunModal;
    SetMessageBoxHandler({});
    EXPECT_EQ(editorShown, 1);
    auto& list = static_cast<TModbusList&>(*hw->Interface);
    ASSERT_EQ(list.Lists.Sequence.Count(), 2u);
    EXPECT_EQ(list.Lists.Sequence[0]->PinId, "$R1");
    EXPECT_EQ(list.Lists.Sequence[1]->PinId, "$W1");
    // Component inputs: |CLK, $W1; outputs: BSY, ERR, $ERR, $R1.
    EXPECT_EQ(hw->Inputs.size(), 2u);
    EXPECT_EQ(hw->Outputs.size(), 4u);
    program.reset();
    SetProgramFolder("");
    Program() = ProgramState{};
}
