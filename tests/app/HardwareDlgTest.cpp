// The connection editor over a hardware settings file: rows by section and
// key order, changes of rows of one kind together, and write-back of only
// the keys the rows came from.
#include "app/Hardware_Dlg.h"
#include "comm/IO_MIDI.h"
#include "comm/MidiBackend.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "hardware/usb/JoystickDevice.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace vk {
namespace {

// Reads one column's text from each top-level row of the grid, in display order, so a test can
// compare a whole column at once. An empty grid gives an empty vector.
std::vector<std::string> Column(const THardware_Dlg& dlg, int col)
{
    std::vector<std::string> out;
    for (int i = 0; i < dlg.NewGrid->topLevelItemCount(); ++i)
        out.push_back(dlg.NewGrid->topLevelItem(i)->text(col).toStdString());
    return out;
}

// Makes the given rows the whole selection. The selection is cleared first because rows picked in
// an earlier step would otherwise stay selected and join the new set. Each index must exist, since
// QTreeWidget::topLevelItem returns null past the end.
void Select(THardware_Dlg& dlg, std::initializer_list<int> rows)
{
    dlg.NewGrid->clearSelection();
    for (int r : rows)
        dlg.NewGrid->topLevelItem(r)->setSelected(true);
}

// Answers the property dialog: the callback sees the one editor row and
// returns whether to press OK.
struct TAnswer {
    // Caption of the dialog the hook last answered. It is read before the button click, so it is
    // still known after the dialog has closed.
    std::string caption;
    // Installs a RunModal hook for as long as this object lives. The hook captures this, so the
    // object must outlive every modal run it answers. The callback may set editor values before
    // returning its OK or Cancel choice.
    TAnswer(std::function<bool(TDefault_Dlg&)> answer)
    {
        DialogHooks().RunModal = [this, answer](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            if (answer(dlg))
                dlg.OKBtn->click();
            else
                dlg.CancelBtn->click();
            // The dialog's result after the click is what RunModal returns. Change() therefore
            // sees the same result code a pressed OK or Cancel button would give.
            return dlg.result();
        };
    }
    // Puts back a default-constructed hook set, so no later dialog reaches this callback after its
    // captured object is gone.
    ~TAnswer() { DialogHooks() = TDialogHooks{}; }
};

// The editor of the dialog's one row (rows of earlier uses may still wait
// for their deletion).
QComboBox* Combo(TDefault_Dlg& dlg)
{
    // Casts row 0's editor by reference. A row of another editor kind throws std::bad_cast, and an
    // empty row list makes at() throw std::out_of_range, so a wrong dialog fails the test instead
    // of giving a null pointer.
    return dynamic_cast<TComboPropEditor&>(*dlg.PropScrollbox->Rows.at(0)->Editor).Combo;
}
QLineEdit* Edit(TDefault_Dlg& dlg)
{
    // Same as Combo, for a row edited through a line edit.
    return dynamic_cast<TEditPropEditor&>(*dlg.PropScrollbox->Rows.at(0)->Editor).Edit;
}

// Five sections become eight rows. The fourth section holds two MIDI keys and the fifth holds
// three connection keys, while keys such as Name and Baud give no row of their own.
const char* kThreeConnections = "[1.LPT1]\r\nName=LPT-Port\r\nBasisadresse=0378\r\n"
                                "[2.Relais]\r\nName=Relaiskarte\r\nCOM=3\r\nBaud=9600\r\n"
                                "[3.LPT2]\r\nName=LPT-Port 2\r\nBasisadresse=0278\r\n"
                                "[4.Midi]\r\nName=MIDI\r\nMIDIOUT=7\r\nMIDIIN=1\r\n"
                                "[5.Zwei]\r\nName=Karte\r\nDevice=0001\r\nSerialNo=AB12\r\nADDRESS=10.0.0.2\r\n";

// Two devices each way; nothing opens.
class TwoMidiDevices : public TMidiBackend {
public:
    // A stored MIDI number picks from these lists. MIDIIN=1 shows the first input name, while
    // MIDIOUT=7 lies past both outputs and shows as the plain number.
    std::vector<std::string> OutputNames() override { return {"Synth A", "Synth B"}; }
    std::vector<std::string> InputNames() override { return {"Keys A", "Keys B"}; }
    // Every open gives handle 0 and every send or connect fails, so the dialog can list devices
    // without any traffic.
    TMidiHandle OpenInput(int) override { return 0; }
    void CloseInput(TMidiHandle) override {}
    TMidiHandle OpenOutput(int) override { return 0; }
    void CloseOutput(TMidiHandle) override {}
    bool SendShort(TMidiHandle, uint32_t) override { return false; }
    bool Connect(TMidiHandle, TMidiHandle) override { return false; }
    void Disconnect(TMidiHandle, TMidiHandle) override {}
};

// Scoped install of the two-device backend. The destructor clears it, so later tests never see
// these names.
struct WithMidi {
    WithMidi() { SetMidiBackend(std::make_unique<TwoMidiDevices>()); }
    ~WithMidi() { SetMidiBackend(nullptr); }
};

TEST(HardwareDlg, RowsFollowSectionAndKeyOrder)
{
    WithMidi midi;
    test::TempDir dir;
    THardware_Dlg dlg;
    dlg.LoadConnections(dir.write("TEMP.INI", kThreeConnections));
    // Rows follow section order. Inside section 4 the MIDI IN row comes before MIDI OUT although
    // MIDIOUT is written first, so row order within a section does not follow the file's key
    // order.
    EXPECT_EQ(Column(dlg, 0), (std::vector<std::string>{"1.LPT1", "2.Relais", "3.LPT2", "4.Midi", "4.Midi", "5.Zwei",
                                                        "5.Zwei", "5.Zwei"}));
    // Column 2 is the connection kind. Basisadresse shows as PORT, Device as ID, and MIDIIN and
    // MIDIOUT as their MIDI kinds.
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"PORT", "COM", "PORT", "MIDI IN", "MIDI OUT", "ID",
                                                        "SERIALNO", "ADDRESS"}));
    // MIDI numbers show the device's name; one beyond the devices stays a number.
    EXPECT_EQ(Column(dlg, 3),
              (std::vector<std::string>{"0378", "3", "0278", "Keys A", "7", "0001", "AB12", "10.0.0.2"}));
    // Column 1 carries the section's Name value.
    EXPECT_EQ(Column(dlg, 1)[1], "Relaiskarte");
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled()) << "nothing selected";

    // Loading a second file replaces the rows. An empty file still leaves one placeholder row of
    // dashes, and selecting that row keeps Change disabled.
    dlg.LoadConnections(dir.write("leer.ini", ""));
    EXPECT_EQ(Column(dlg, 0), std::vector<std::string>{"-"});
    EXPECT_EQ(Column(dlg, 3), std::vector<std::string>{"-"});
    Select(dlg, {0});
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled()) << "a project without hardware has nothing to change";
}

TEST(HardwareDlg, RowsOfOneKindChangeTogetherAndOnlyTheirKeysAreWritten)
{
    WithMidi midi;
    test::TempDir dir;
    const std::string file = dir.write("TEMP.INI", kThreeConnections);
    THardware_Dlg dlg;
    dlg.LoadConnections(file);

    // Change is enabled only while every selected row has the same kind. Rows 0 and 1 are PORT and
    // COM, and rows 0 and 2 are both PORT.
    Select(dlg, {0, 1});
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled()) << "PORT and COM cannot change together";
    Select(dlg, {0, 2});
    ASSERT_TRUE(dlg.ChangeBtn->isEnabled());
    {
        TAnswer a([](TDefault_Dlg& d) {
            // The PORT editor takes four characters and starts from the first selected row, 0378
            // rather than row 2's 0278.
            EXPECT_EQ(Edit(d)->maxLength(), 4);
            EXPECT_EQ(Edit(d)->text(), "0378") << "preset with the first selected row";
            // A lower-case, three-digit entry. After OK both rows read 02BC, so the value is
            // upper-cased and padded with zeros to four digits.
            Edit(d)->setText("2bc");
            return true;
        });
        // Change returns 1 when the dialog was accepted and 0 when it was cancelled, as the Cancel
        // case below shows.
        EXPECT_EQ(dlg.Change(), 1);
        EXPECT_EQ(a.caption, "PORT") << "several rows: the kind is the caption";
    }
    EXPECT_EQ(Column(dlg, 3)[0], "02BC");
    EXPECT_EQ(Column(dlg, 3)[2], "02BC");

    // COM 3 preselects "COM3"; the list reaches COM100; "Kein" writes 0.
    Select(dlg, {1});
    {
        TAnswer a([](TDefault_Dlg& d) {
            EXPECT_EQ(Combo(d)->currentText().toStdString(), "COM3");
            EXPECT_EQ(Combo(d)->itemText(Combo(d)->count() - 1), "COM100");
            // Item 0 is the translated "Kein" entry. Choosing it stores 0, which the read-back of
            // COM checks.
            EXPECT_EQ(Combo(d)->itemText(0).toStdString(), Translate("Kein"));
            Combo(d)->setCurrentIndex(0);
            return true;
        });
        EXPECT_EQ(dlg.Change(), 1);
        EXPECT_EQ(a.caption, "Relaiskarte") << "one row: its name is the caption";
    }
    // Cancel changes nothing.
    Select(dlg, {7});
    {
        TAnswer a([](TDefault_Dlg& d) {
            // The text is edited but Cancel is pressed, so the ADDRESS read back after saving is
            // still 10.0.0.2.
            Edit(d)->setText("10.0.0.9");
            return false;
        });
        EXPECT_EQ(dlg.Change(), 0);
    }
    // The MIDI IN row writes only its own key.
    Select(dlg, {3});
    {
        TAnswer a([](TDefault_Dlg& d) {
            // The MIDI IN editor preselects the device name the grid showed for MIDIIN=1.
            EXPECT_EQ(Combo(d)->currentText(), "Keys A");
            EXPECT_EQ(Combo(d)->itemText(0).toStdString(), Translate("Kein"));
            Combo(d)->setCurrentIndex(0);
            return true;
        });
        dlg.Change();
    }
    // Saves into the same file it was loaded from. Reading it afresh shows each changed key and
    // each key the rows never touched.
    ASSERT_TRUE(dlg.SaveConnections(file));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("1.LPT1", "Basisadresse", ""), "02BC");
    EXPECT_EQ(ini.ReadString("3.LPT2", "Basisadresse", ""), "02BC");
    EXPECT_EQ(ini.ReadString("2.Relais", "COM", ""), "0");
    EXPECT_EQ(ini.ReadString("2.Relais", "Baud", ""), "9600") << "other keys stay";
    EXPECT_EQ(ini.ReadString("4.Midi", "MIDIIN", ""), "0");
    EXPECT_EQ(ini.ReadString("4.Midi", "MIDIOUT", ""), "7");
    // A section with several connection keys keeps each of them.
    EXPECT_EQ(ini.ReadString("5.Zwei", "Device", ""), "0001");
    EXPECT_EQ(ini.ReadString("5.Zwei", "SerialNo", ""), "AB12");
    EXPECT_EQ(ini.ReadString("5.Zwei", "ADDRESS", ""), "10.0.0.2");
    // Writing back changes keys in place and adds no section.
    EXPECT_EQ(ini.ReadSections().size(), 5u) << "no section is added";
}

// The change dialog goes with its answer: no hidden window under its
// caption stays behind until the program ends.
TEST(HardwareDlg, TheChangeDialogLeavesNoWindowBehind)
{
    test::TempDir dir;
    // Two COM rows in different sections. With both selected the caption is the kind, not either
    // name.
    const std::string file =
        dir.write("TEMP.INI", "[1.A]\r\nName=Karte A\r\nCOM=1\r\n[2.B]\r\nName=Karte B\r\nCOM=2\r\n");
    THardware_Dlg dlg;
    dlg.LoadConnections(file);
    Select(dlg, {0, 1});
    {
        TAnswer a([](TDefault_Dlg& d) {
            // The list index is the COM number. Item 0 is "Kein" and COM3 was preselected for 3,
            // so index 4 shows and stores 4 in both rows.
            Combo(d)->setCurrentIndex(4);
            return true;
        });
        EXPECT_EQ(dlg.Change(), 1);
        EXPECT_EQ(a.caption, "COM");
    }
    EXPECT_EQ(Column(dlg, 3), (std::vector<std::string>{"4", "4"}));
    // Runs pending deleteLater requests first. Only then does a top-level widget still titled
    // "COM" show that the change dialog stayed alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle().toStdString(), "COM") << w->metaObject()->className();
}

// Three device slots, of which slot 0 fails to read. Only slots 1 and 2 answer.
class TwoPads : public TJoystickBackend {
public:
    int DeviceCount() override { return 3; }
    bool Read(int i, TJoystickState&) override { return i != 0; }
};

TEST(HardwareDlg, JoystickListOffersTheControllersThatAnswer)
{
    SetJoystickBackend(std::make_unique<TwoPads>());
    test::TempDir dir;
    const std::string file = dir.write("TEMP.INI", "[1.Joy]\r\nName=Joystick\r\nJoystick#=3\r\n");
    THardware_Dlg dlg;
    dlg.LoadConnections(file);
    // The Joystick# key appears as the kind JOYST.
    EXPECT_EQ(Column(dlg, 2), std::vector<std::string>{"JOYST"});
    Select(dlg, {0});
    TAnswer a([](TDefault_Dlg& d) {
        QComboBox* c = Combo(d);
        // Three entries for two answering controllers. Slot 1 shows as "Joystick #2", and the
        // stored 3 preselects "Joystick #3". Picking item 1 writes 2, not the list index.
        EXPECT_EQ(c->count(), 3);
        EXPECT_EQ(c->itemText(1), "Joystick #2");
        EXPECT_EQ(c->currentText(), "Joystick #3");
        c->setCurrentIndex(1);
        return true;
    });
    EXPECT_EQ(dlg.Change(), 1);
    ASSERT_TRUE(dlg.SaveConnections(file));
    EXPECT_EQ(TIniFile(file).ReadString("1.Joy", "Joystick#", ""), "2") << "the controller's own number";
    // Removes the joystick backend so later tests do not see these slots.
    SetJoystickBackend(nullptr);
}

} // namespace
} // namespace vk
