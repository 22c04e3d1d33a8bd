// The character LCD as a user reaches it in the program: the palette part,
// its settings page, the LCD form opened from the "Konfiguration" row, and a
// run without port access in which the bus on the component's outputs
// carries the initialisation and the rows of the chosen screen.
#include "app/main/Program.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/ports/Dlg_LCD.h"
#include "hardware/ports/IO_LCD.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace vk;

TEST(LcdInTheProgram, FormFromTheSettingsPageThenARunOnThePins)
{
    test::TempDir dir;
    SetProgramFolder(dir.path());
    Program() = ProgramState{};
    Program().FastMode = true;
    std::vector<std::string> messages;
    SetMessageBoxHandler([&](const MessageRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    auto program = std::make_unique<TProgram>();
    program->Create(dir.path() + "velmarok40");

    // As the palette makes its "HardwareTLCD" part.
    auto hw = MakeObject<TBTHardware>();
    hw->SetInterface(CreateInterface("TLCD"));
    auto* lcd = dynamic_cast<TLCD*>(hw->Interface.get());
    ASSERT_NE(lcd, nullptr);
    EXPECT_EQ(hw->Inputs.size(), 17u);
    EXPECT_EQ(hw->Outputs.size(), 11u);

    const auto savedRunModal = DialogHooks().RunModal;
    int formShown = 0;
    DialogHooks().RunModal = [&](QDialog& d) {
        if (auto* form = dynamic_cast<TLCDDlg*>(&d)) {
            ++formShown;
            form->TypeCombo->setCurrentIndex(8); // 2x20
            // Unconnected select pins read high: the run shows screen 255.
            form->cbScreen->setCurrentIndex(255);
            form->lbInsertType->setCurrentRow(lkString);
            form->AddBtn->click();
            form->seZeile->setValue(2);
            form->seSpalte->setValue(3);
            form->accept();
            return 1;
        }
        // The interface's settings page: its configuration row opens the form.
        auto* page = dynamic_cast<TDefault_Dlg*>(&d);
        if (!page)
            return 2;
        for (auto& row : page->PropScrollbox->Rows)
            if (auto* dialogRow = dynamic_cast<TDialogProp*>(row.get()))
                dialogRow->Edit();
        return 1;
    };
    EXPECT_EQ(hw->EditProperties(), 1);
    DialogHooks().RunModal = savedRunModal;
    EXPECT_EQ(formShown, 1);
    ASSERT_EQ(lcd->Screens[255]->Inserts.size(), 2u);
    EXPECT_EQ(lcd->Screens[255]->Inserts[1]->Describe(), "$STRING");
    EXPECT_EQ(lcd->DialogScreen, 255);
    EXPECT_EQ(lcd->ControlPort()->LCDType, 8);
    EXPECT_EQ(lcd->BaseAddress, 0);

    // A run at base address 0: no port is touched; the component's outputs
    // (E, R/W, RS, D7..D0) carry the bus, one step per command.
    SetHardwareWait(*hw, [&] { hw->Calculate(); });
    hw->SimStart();
    std::vector<int> commands;
    std::string chars;
    bool e = false;
    for (int k = 0; k < 5000; ++k) {
        hw->Calculate();
        const bool high = hw->Out(0).Value > 2.5L;
        if (e && !high) {
            int b = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (hw->Out(10 - bit).Value > 2.5L)
                    b |= 1 << bit;
            if (hw->Out(2).Value > 2.5L)
                chars.push_back(char(b));
            else
                commands.push_back(b);
        }
        e = high;
        if (k > 0 && lcd->ControlPort()->QueueLength() == 0)
            break;
    }
    hw->SimStop();
    EXPECT_EQ(commands, (std::vector<int>{0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x08, 0x01, 0x06, 0x0C, 0x80, 0xC0}));
    EXPECT_EQ(lcd->SelectedScreen(), 255);
    const TLCDScreen& shown = *lcd->Screens[255];
    EXPECT_EQ(chars, shown.Lines[0].substr(0, 20) + shown.Lines[1].substr(0, 20));
    EXPECT_EQ(chars, "[#255]" + std::string(14, ' ') + std::string(20, ' '));
    EXPECT_TRUE(messages.empty()) << "no port access asked for, none reported";

    program.reset();
    SetMessageBoxHandler({});
    SetProgramFolder("");
    Program() = ProgramState{};
}
