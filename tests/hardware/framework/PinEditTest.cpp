// The pin editor and its dialog, offscreen: descriptions, range and direction
// editing, driver hooks, and the interface's Cancel undoing pin edits.
#include "core/ui/Default_Dlg.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/PinEdit.h"
#include "HwTestEnv.h"
#include "support/GermanNumbers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// Three ports, one for each path through the editor: an analog input port whose pins can be
// configured, a digital output port whose bit 2 is made configurable and direction-selectable, and
// a port with no pins.
class TEditedInterface : public TIOInterface {
public:
    TEditedInterface()
    {
        Name = "Edited";
        auto a = std::make_unique<TIOPort>();
        a->Name = "Analog";
        a->AddPin("Channel 0", "AI0", 0, 5, true);
        a->AddPin("Channel 1", "AI1", -10, 10, true);
        a->SetInputPort(true);
        auto d = std::make_unique<TDOutPort>();
        d->Pins[2]->Configurable = true;
        d->Pins[2]->DirectionSelectable = 1;
        auto empty = std::make_unique<TIOPort>();
        empty->Name = "Empty";
        Ports.push_back(std::move(a));
        Ports.push_back(std::move(d));
        Ports.push_back(std::move(empty));
        // Runs once all three ports are in Ports, so the pin list takes in every one of them.
        BuildPinList();
    }
};

// When a test ends, clears both hooks on the editor of the shared pin-port dialog, so a hook set
// in one test, as the driver-hook test does, never fires in a later one.
struct HookReset : HwTestEnv {
    ~HookReset()
    {
        PinPortDialog()->PinEdit->OnConfigurePin = nullptr;
        PinPortDialog()->PinEdit->OnPinShown = nullptr;
    }
};

// Answers the range dialog with two texts.
ModalRunner AnswerRange(const char* lo, const char* hi)
{
    // Captures two pointers to string literals, which outlive the runner. The caption check ties
    // the runner to Channel 0, and returning d.result() hands the OK outcome back to
    // ConfigureClick.
    return [lo, hi](QDialog& d) {
        auto& p = dynamic_cast<TDefault_Dlg&>(d);
        EXPECT_EQ(&p, &Default_Dlg());
        EXPECT_EQ(p.Caption(), "Channel 0");
        auto* range = dynamic_cast<TRangePropEditor*>(p.PropScrollbox->Rows.at(0)->Editor);
        range->Edit1->setText(lo);
        range->Edit2->setText(hi);
        p.OKBtn->click();
        return d.result();
    };
}

} // namespace

TEST(PinEditor, ShowsPortsPinsAndRanges)
{
    HookReset reset;
    SetUiLanguage(1);
    TEditedInterface itf;
    TPinEdit ed;
    int shown = 0;
    ed.OnPinShown = [&](TPinEdit*) { ++shown; };
    // Filling the list also selects the first port and its first pin, and the checks below rely on
    // that.
    ed.SetPortlisteOf(itf.Ports);
    EXPECT_EQ(ed.PortList()->count(), 3);
    EXPECT_EQ(ed.PortList()->item(0)->text(), "Analog");
    // One grid row per pin of the Analog port: column 0 holds the short name and column 1 the
    // description.
    ASSERT_EQ(ed.Grid()->rowCount(), 2);
    EXPECT_EQ(ed.Grid()->item(1, 0)->text(), "AI1");
    EXPECT_EQ(ed.Grid()->item(1, 1)->text(), "Channel 1");
    EXPECT_EQ(ed.CurrentPin, itf.Ports[0]->Pins[0].get());
    EXPECT_FALSE(ed.PinBox()->isHidden());
    EXPECT_EQ(ed.PinBox()->title(), "Channel 0 [AI0]");
    // In language 1 the label reads min ... max with three decimals, followed by the direction
    // word.
    EXPECT_EQ(ed.RangeLabel()->text(), "0.000 ... 5.000 (input)");
    EXPECT_TRUE(ed.ConfigureButton()->isEnabled());
    // Only a lower bound is checked: filling the list shows a pin at least once.
    EXPECT_GE(shown, 1);

    ed.Grid()->setCurrentCell(1, 1);
    // GridClick follows the move, as a user's click would, so the label now shows Channel 1's
    // range of -10 to 10.
    ed.GridClick();
    EXPECT_EQ(ed.RangeLabel()->text(), "-10.000 ... 10.000 (input)");

    // Not configurable: no range text and a disabled button.
    ed.PortList()->setCurrentRow(1);
    ed.PortListClick();
    // The box title is the pin name followed by its short name in brackets.
    EXPECT_EQ(ed.PinBox()->title(), "Bit 0 [DO0]");
    EXPECT_TRUE(ed.RangeLabel()->text().isEmpty());
    EXPECT_FALSE(ed.ConfigureButton()->isEnabled());

    // A port without pins: an empty, disabled grid and no pin box.
    ed.PortList()->setCurrentRow(2);
    ed.PortListClick();
    EXPECT_EQ(ed.Grid()->rowCount(), 0);
    EXPECT_FALSE(ed.Grid()->isEnabled());
    EXPECT_TRUE(ed.PinBox()->isHidden());
    EXPECT_EQ(ed.CurrentPin, nullptr);
}

TEST(PinEditor, RangeTextsKeepThePointOnAGermanDesktop)
{
    test::GermanNumbers de;
    // GermanNumbers switches to a locale that writes a decimal comma, yet the formatter still
    // writes a point: three decimals for ordinary values and an exponent form for very large ones
    // such as -1.5e12.
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    EXPECT_EQ(FormatPinNumber(2.5L), "2.500");
    EXPECT_EQ(FormatPinNumber(-1.5e12L), "-1.50000000000E+12");
    HookReset reset;
    TEditedInterface itf;
    TPinEdit ed;
    ed.SetPortlisteOf(itf.Ports);
    TPin* ch0 = itf.Ports[0]->Pins[0].get();
    // Comma and point are both accepted as the decimal sign: "-2,5" becomes -2.5 and "7.25"
    // becomes 7.25.
    SetModalRunner(AnswerRange("-2,5", "7.25"));
    ed.ConfigureClick();
    EXPECT_EQ(ch0->Min, -2.5L);
    EXPECT_EQ(ch0->Max, 7.25L);
}

TEST(PinEditor, RangeAndDirectionDialogs)
{
    HookReset reset;
    TEditedInterface itf;
    TPinEdit ed;
    ed.SetPortlisteOf(itf.Ports);
    TPin* ch0 = itf.Ports[0]->Pins[0].get();

    struct Case {
        const char *lo, *hi;
        Extended min, max;
    } cases[] = {{"-2,5", "7.5", -2.5L, 7.5L}, {"abc", "3", 0, 5}, {"1", "", 0, 5}, {" 4 ", "20", 4, 20}};
    for (const Case& c : cases) {
        SetModalRunner(AnswerRange(c.lo, c.hi));
        ed.ConfigureClick();
        EXPECT_EQ(ch0->Min, c.min) << c.lo;
        EXPECT_EQ(ch0->Max, c.max) << c.hi;
    }
    // No language is set in this test, so the label carries the German direction word.
    EXPECT_EQ(ed.RangeLabel()->text(), "4.000 ... 20.000 (Eingang)");

    // Cancel changes nothing.
    SetModalRunner([](QDialog& d) {
        dynamic_cast<TDefault_Dlg&>(d).CancelBtn->click();
        return d.result();
    });
    ed.ConfigureClick();
    // Max is still the 20 left by the last case.
    EXPECT_EQ(ch0->Max, 20.0L);

    // A direction-selectable pin gets the direction list instead.
    ed.PortList()->setCurrentRow(1);
    ed.PortListClick();
    // Row 2 of the digital port is bit 2, the pin made direction-selectable in TEditedInterface.
    ed.Grid()->setCurrentCell(2, 1);
    ed.GridClick();
    TPin* bit2 = itf.Ports[1]->Pins[2].get();
    ASSERT_EQ(ed.CurrentPin, bit2);
    SetModalRunner([](QDialog& d) {
        auto& p = dynamic_cast<TDefault_Dlg&>(d);
        auto* combo = dynamic_cast<TComboPropEditor*>(p.PropScrollbox->Rows.at(0)->Editor)->Combo;
        EXPECT_EQ(combo->currentIndex(), 1); // preset: output
        EXPECT_EQ(combo->itemText(0), "Eingang");
        // Index 0 is the input entry; choosing it and pressing OK makes the pin an input.
        combo->setCurrentIndex(0);
        p.OKBtn->click();
        return d.result();
    });
    ed.ConfigureClick();
    EXPECT_EQ(bit2->IsOutput, 0);
    EXPECT_EQ(bit2->Min, 0.0L);
}

TEST(PinEditor, DriverHookReplacesTheBuiltInDialog)
{
    HookReset reset;
    TEditedInterface itf;
    TPinEdit ed;
    ed.SetPortlisteOf(itf.Ports);
    int configured = 0, shown = 0;
    ed.OnConfigurePin = [&](TPinEdit* e) {
        ++configured;
        e->CurrentPin->DriverInts[0] = 3;
    };
    ed.OnPinShown = [&](TPinEdit*) { ++shown; };
    // Any built-in dialog fails the test. Returning 2 matches the result a cancelled dialog gives
    // in the description test.
    SetModalRunner([](QDialog&) {
        ADD_FAILURE() << "built-in dialog shown";
        return 2;
    });
    ed.ConfigureClick();
    EXPECT_EQ(configured, 1);
    // OnPinShown fires exactly once for the configured pin.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(itf.Ports[0]->Pins[0]->DriverInts[0], 3);

    // Not configurable: the hook is never reached.
    ed.PortList()->setCurrentRow(1);
    ed.PortListClick();
    ed.ConfigureClick();
    EXPECT_EQ(configured, 1);

    // Freeing an interface's settings dialog unhooks the shared editor.
    RegisterHardwareClasses();
    // A hook is set on the shared dialog's editor first, so the test can see that freeing the
    // settings dialog clears it.
    PinPortDialog()->PinEdit->OnConfigurePin = [](TPinEdit*) {};
    delete itf.CreateConfigDialog();
    EXPECT_FALSE(bool(PinPortDialog()->PinEdit->OnConfigurePin));
}

TEST(PinEditor, DescriptionsSurvivePortSwitchAndPinDialogCancelButNotInterfaceCancel)
{
    HookReset reset;
    TEditedInterface itf;
    // The interface's settings dialog is created and filled first; the later RunConfigDialog runs
    // on it.
    itf.ConfigDialog = itf.CreateConfigDialog();
    itf.getKonfigData();
    TPinPortDlg* dlg = PinPortDialog();
    dlg->PinEdit->SetPortlisteOf(itf.Ports);
    dlg->show();

    dlg->PinEdit->Grid()->item(1, 1)->setText("Pressure");
    dlg->PinEdit->PortList()->setCurrentRow(1);
    dlg->PinEdit->PortListClick();
    // Switching ports writes the edited description of Channel 1 back to its pin.
    EXPECT_EQ(itf.Ports[0]->Pins[1]->Name, "Pressure");

    dlg->PinEdit->Grid()->item(0, 1)->setText("Pump");
    dlg->CancelClick(); // the pin dialog keeps descriptions whichever button closed it
    EXPECT_EQ(itf.Ports[1]->Pins[0]->Name, "Pump");
    // 2 is the result the pin dialog reports after CancelClick.
    EXPECT_EQ(dlg->result(), 2);

    // The interface dialog's Cancel restores the old names.
    SetModalRunner([](QDialog&) { return 2; });
    itf.RunConfigDialog();
    EXPECT_EQ(itf.Ports[0]->Pins[1]->Name, "Channel 1");
    EXPECT_EQ(itf.Ports[1]->Pins[0]->Name, "Bit 0");
    // The test created this dialog, so it deletes it and clears the pointer, leaving itf with no
    // dangling one.
    delete itf.ConfigDialog;
    itf.ConfigDialog = nullptr;
}

TEST(PinEditor, SettingsDialogPinsButtonOpensThePinDialogWithItsCaption)
{
    HookReset reset;
    RegisterHardwareClasses();
    TEditedInterface itf;
    std::unique_ptr<QDialog> d(itf.CreateConfigDialog());
    d->show();
    QString seen;
    // Records the title of the dialog shown and returns 1, unlike the cancel result 2.
    SetModalRunner([&](QDialog& shown) {
        seen = shown.windowTitle();
        EXPECT_EQ(&shown, PinPortDialog());
        return 1;
    });
    dynamic_cast<TDefault_Dlg*>(d.get())->PinBtn->click();
    // The pin dialog takes the interface's Name as its window title.
    EXPECT_EQ(seen, "Edited");
    EXPECT_EQ(PinPortDialog()->objectName(), "PinPortDlg");
}
