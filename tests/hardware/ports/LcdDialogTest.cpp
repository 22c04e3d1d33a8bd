// The LCD configuration: the model behind the form (preview geometry, insert
// add/delete and selection, editors, format limits, screen list texts), the
// thin form over it, and the settings page whose "Konfiguration" row opens
// it, with what OK and Cancel of the form leave in the interface.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/ports/Dlg_LCD.h"
#include "hardware/ports/IO_LCD.h"

#include "core/ui/ModalRun.h"
#include "core/ui/Props.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

using namespace vk;

namespace {

TLcdEnvironment PlainEnv()
{
    TLcdEnvironment env;
    env.DecimalSeparator = ".";
    return env;
}

// Joins the Char of each preview cell in order, so a drawn preview can be compared as one string;
// no cells give an empty string.
std::string Chars(const std::vector<TLcdPreviewCell>& cells)
{
    std::string s;
    for (const auto& c : cells)
        s.push_back(c.Char);
    return s;
}

} // namespace

// Maps each preview type to a pixel size. The figures fit 8 pixels per column plus 8 and 16 per
// row plus 4: type 12, four rows of twenty, gives 20*8+8 = 168 by 4*16+4 = 68. Type 99 is not one
// of the other four types and still yields a size.
TEST(LcdConfigModel, PreviewSizeFollowsTheType)
{
    TLcdConfigModel m(PlainEnv());
    struct Case {
        int type, width, height;
    } const cases[] = {{12, 168, 68}, {0, 72, 20}, {10, 328, 36}, {2, 136, 20}, {99, 16, 20}};
    for (const Case& c : cases) {
        m.PreviewType = c.type;
        EXPECT_EQ(m.PreviewWidth(), c.width) << c.type;
        EXPECT_EQ(m.PreviewHeight(), c.height) << c.type;
    }
}

TEST(LcdConfigModel, AddDeleteAndSelection)
{
    TLcdConfigModel m(PlainEnv());
    // Screen 4 is chosen before the refresh, so the program list and selection below belong to
    // that screen.
    m.ScreenIndex = 4;
    m.Refresh();
    EXPECT_EQ(m.Line, 0) << "the first line is selected";
    EXPECT_EQ(m.ProgramLines(), std::vector<std::string>{"TEXT(\"ABC\")"});

    // A kind index of -1 means no kind is chosen: CanAdd is false and Add leaves the list as it
    // was.
    m.KindIndex = -1;
    EXPECT_FALSE(m.CanAdd());
    m.Add();
    EXPECT_EQ(m.ProgramLines().size(), 1u) << "no kind, no insert";

    // Each Add appends after the existing lines and uses input 0 as the channel. An INT lists as
    // "INT(IN0)", while a string insert lists as "$STRING" with no channel shown.
    m.KindIndex = lkInt;
    m.Add();
    m.KindIndex = lkString;
    m.Add();
    EXPECT_EQ(m.ProgramLines(), (std::vector<std::string>{"TEXT(\"ABC\")", "INT(IN0)", "$STRING"}));
    EXPECT_EQ(m.Line, 2) << "the new insert is selected";
    EXPECT_EQ(m.Selected()->Kind, lkString);

    m.Line = 1;
    m.Delete();
    EXPECT_EQ(m.Line, 0) << "the selection moves one line up";
    m.Delete(); // the first line: no line above, so the refresh takes the first
    EXPECT_EQ(m.Line, 0);
    EXPECT_EQ(m.ProgramLines(), std::vector<std::string>{"$STRING"});
    // Deleting the only line leaves no line selected, so Line becomes -1 and Selected() returns
    // null.
    m.Delete();
    EXPECT_EQ(m.Line, -1);
    EXPECT_EQ(m.Selected(), nullptr);
    m.Delete(); // nothing selected: nothing happens
    // With nothing selected, the text editor has no insert to write, and the list stays empty.
    m.SetText("x");
    EXPECT_TRUE(m.ProgramLines().empty());
}

TEST(LcdConfigModel, EditorsWriteTheSelectedInsert)
{
    TLcdConfigModel m(PlainEnv());
    m.Refresh();
    m.SetRowColumn(3, 12);
    m.SetText("Hallo");
    TInsert& i = *m.Selected();
    EXPECT_EQ(std::tie(i.Row, i.Column, i.Text), std::make_tuple(3, 12, std::string("Hallo")));
    TLcdInsertEditors e = m.Editors();
    EXPECT_FALSE(e.ChannelShown) << "a text insert edits its text";
    EXPECT_FALSE(e.FormatEnabled);

    // A bar insert is added and becomes the selected one, so the channel calls and Editors() below
    // act on it.
    m.KindIndex = lkBar;
    m.Add();
    m.SetChannel(5);
    m.SetChannel(8); // no such input
    e = m.Editors();
    EXPECT_TRUE(e.ChannelShown);
    EXPECT_TRUE(e.FormatEnabled);
    EXPECT_EQ(e.Channel, 5);
    EXPECT_EQ(m.ProgramLines()[1], "%BAR(IN5)");
}

// Preview cells carry pixel positions of 8 per column and 16 per row. A cell starting at column c
// and row r is at X = (c-1)*8 and Y = (r-1)*16.
TEST(LcdConfigModel, PreviewShowsSamplesClippedToTheType)
{
    TLcdConfigModel m(PlainEnv());
    m.PreviewType = 1; // 1x16
    m.Refresh();
    m.SetRowColumn(1, 40); // beyond the 16 columns: not drawn, still listed
    EXPECT_TRUE(m.PreviewCells().empty());
    EXPECT_EQ(m.ProgramLines().size(), 1u);

    // The INT insert starts at column 3, so its first cell sits two columns in, at X = 2*8 = 16.
    m.KindIndex = lkInt;
    m.Add();
    m.SetRowColumn(1, 3);
    const auto cells = m.PreviewCells();
    EXPECT_EQ(Chars(cells), "-99999") << "a new INT insert shows its widest value";
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0].X, 16);
    EXPECT_EQ(cells[0].Y, 0);
    EXPECT_TRUE(cells[0].Bold) << "the selected insert is drawn bold";

    // Starting at column 14, only columns 14, 15 and 16 are left, so three of the six characters
    // of "-99999" are drawn. Row 2 places them at Y = 16.
    m.SetRowColumn(2, 14); // cut at column 16
    EXPECT_EQ(Chars(m.PreviewCells()), "-99");
    EXPECT_EQ(m.PreviewCells()[0].Y, 16);
}

TEST(LcdConfigModel, FormatFieldsByKind)
{
    TLcdConfigModel m(PlainEnv());
    // Type 12 has 20 columns, which is the limit the table expects for bar and string inserts. The
    // other kinds stop at 8 digits.
    m.PreviewType = 12; // 4x20
    m.Screens[0]->ClearInserts();
    m.Refresh();
    struct Case {
        uint8_t kind;
        int maxDigits;
        bool digits, decimals, highLow, sign, zeros, right;
    } const cases[] = {
        {lkInt, 8, true, false, false, true, true, true},      {lkFixed, 8, true, true, false, true, true, true},
        {lkFloat, 8, true, false, false, true, true, true},    {lkExp, 8, true, false, false, true, false, true},
        {lkHex, 8, true, false, false, false, false, false},   {lkBool, 8, false, false, true, false, false, false},
        {lkBin, 8, true, false, true, false, false, false},    {lkBar, 20, true, false, false, false, false, true},
        {lkString, 20, true, false, false, false, false, false}, {lkTime, 8, false, false, false, false, false, false},
    };
    // Each Add makes the new insert the selected one, and FormatFields() reads that insert. The
    // caption in the trace names the kind that failed.
    for (const Case& c : cases) {
        m.KindIndex = c.kind;
        m.Add();
        const TLcdFormatFields f = m.FormatFields();
        SCOPED_TRACE(f.Caption);
        EXPECT_EQ(f.MaxDigits, c.maxDigits);
        EXPECT_EQ(std::make_tuple(f.DigitsEnabled, f.DecimalsEnabled, f.HighLowEnabled, f.SignEnabled,
                                  f.ZerosEnabled, f.RightEnabled),
                  std::make_tuple(c.digits, c.decimals, c.highLow, c.sign, c.zeros, c.right));
    }
}

// The form field NoLeadingZeros is stored inverted as the insert's LeadingZeros. ApplyFormat also
// clips Digits to the column count of the preview type.
TEST(LcdConfigModel, FormatIsStoredWithLeadingZerosInverted)
{
    TLcdConfigModel m(PlainEnv());
    m.PreviewType = 12;
    m.Screens[0]->ClearInserts();
    m.KindIndex = lkBar;
    m.Add();
    TLcdFormatFields f = m.FormatFields();
    EXPECT_TRUE(f.NoLeadingZeros) << "a new insert has no leading zeros";
    f.Digits = 50; // beyond the display's columns
    f.NoLeadingZeros = false;
    f.RightAlign = false;
    f.HighText = "an";
    // Digits 50 comes back as 20, the column count of type 12. NoLeadingZeros false is stored as
    // LeadingZeros true.
    m.ApplyFormat(f);
    TInsert& i = *m.Selected();
    EXPECT_EQ(i.Digits, 20);
    EXPECT_TRUE(i.LeadingZeros);
    EXPECT_FALSE(i.RightAlign);
    EXPECT_EQ(i.HighText, "an");
}

TEST(LcdConfigModel, ScreenListTextsByLanguage)
{
    // The second argument selects the language: 0 gives "Schirm", 1 gives "Screen" and 2 gives
    // "Écran". Each text is the decimal screen number followed by two hex digits after "$", so 255
    // gives "$FF" and 0 gives "$00".
    EXPECT_EQ(TLcdConfigModel::ScreenItemText(10, 1), "Screen 10 ($0A)");
    EXPECT_EQ(TLcdConfigModel::ScreenItemText(255, 0), "Schirm 255 ($FF)");
    EXPECT_EQ(TLcdConfigModel::ScreenItemText(0, 2), "\u00C9cran 0 ($00)");
}

TEST(LcdConfigModel, CancelReturnsToWhatTheFormOpenedWith)
{
    TLcdConfigModel m(PlainEnv());
    m.PreviewType = 3;
    // BeginEdit records the state the form opened with. CancelEdit puts back the inserts, the
    // preview type and ClearOnStop, however many changes came after.
    m.BeginEdit();
    m.Refresh();
    m.SetText("changed");
    m.PreviewType = 12;
    m.ClearOnStop = true;
    m.KindIndex = lkInt;
    m.Add();
    m.CancelEdit();
    EXPECT_EQ(m.ProgramLines(), std::vector<std::string>{"TEXT(\"ABC\")"});
    EXPECT_EQ(m.PreviewType, 3);
    EXPECT_FALSE(m.ClearOnStop);
}

// ---- the form ------------------------------------------------------------------------

TEST(LcdForm, ShowsTheModelAndWritesItsEdits)
{
    HwTestEnv env;
    // Language 1 is English, so the expected texts are "Screen", "&Cancel" and "Input".
    SetUiLanguage(1);
    // The form and the test share one model, so edits made through the widgets can be checked
    // directly on m.
    auto shared = std::make_shared<TLcdConfigModel>(PlainEnv());
    TLcdConfigModel& m = *shared;
    TLCDDlg dlg(shared);
    dlg.resize(900, 500);
    // Prepare fills the widgets: 256 screens (0 to 255), every insert kind, and the program list
    // of the current screen.
    dlg.Prepare();
    EXPECT_EQ(dlg.cbScreen->count(), 256);
    EXPECT_EQ(dlg.cbScreen->itemText(10).toStdString(), "Screen 10 ($0A)");
    EXPECT_EQ(dlg.lbInsertType->count(), kLcdInsertKindCount);
    EXPECT_EQ(dlg.lbInsertType->currentRow(), 0) << "the first kind is selected";
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 0);
    EXPECT_EQ(dlg.Button2->text().toStdString(), "&Cancel");
    EXPECT_EQ(dlg.cbKanal->itemText(7).toStdString(), "Input 7");

    // Changing the type combo resizes the preview frame to the model's size for that type. The
    // pairs match the PreviewSizeFollowsTheType cases 12 and 0.
    dlg.TypeCombo->setCurrentIndex(12);
    EXPECT_EQ(dlg.Display->size(), QSize(168, 68));
    dlg.TypeCombo->setCurrentIndex(0);
    EXPECT_EQ(dlg.Display->size(), QSize(72, 20));

    // A FIXED insert is appended as row 1 and selected. Because it shows a value, its channel
    // combo appears and its format button is enabled.
    dlg.lbInsertType->setCurrentRow(lkFixed);
    dlg.AddBtn->click();
    EXPECT_EQ(dlg.lbProgramm->count(), 2);
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 1);
    EXPECT_TRUE(dlg.FormatBtn->isEnabled());
    EXPECT_FALSE(dlg.cbKanal->isHidden());
    dlg.cbKanal->setCurrentIndex(6);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to make the
    // form write channel 6 into the model.
    emit dlg.cbKanal->activated(6);
    dlg.seZeile->setValue(2);
    EXPECT_EQ(m.Selected()->Row, 2);
    EXPECT_EQ(dlg.lbProgramm->item(1)->text().toStdString(), "FIXED(IN6)");

    // The format form: limits by kind, values back on OK.
    SetModalRunner([](QDialog& d) {
            // The runner takes the place of the modal run and its return value becomes the dialog
            // result. It returns 2 when the dialog is not the format form.
            auto* f = dynamic_cast<TLCDFormatDLG*>(&d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return 2;
            // A FIXED insert allows up to 8 digits and enables decimals. The high and low texts
            // stay disabled, and the title repeats the insert's program line.
            EXPECT_EQ(f->StellenEdit->maximum(), 8);
            EXPECT_TRUE(f->NachkommaEdit->isEnabled());
            EXPECT_FALSE(f->HTextEdit->isEnabled());
            EXPECT_EQ(f->windowTitle().toStdString(), "FIXED(IN6)");
            f->StellenEdit->setValue(3);
            f->NachkommaEdit->setValue(4);
            // Unchecking cbNullen stores LeadingZeros as true, the same inversion that
            // FormatIsStoredWithLeadingZerosInverted checks.
            f->cbNullen->setChecked(false);
            return int(QDialog::Accepted);
    });
    dlg.FormatBtn->click();
    // The runner is reset so that no later modal dialog reaches this lambda.
    SetModalRunner({});
    EXPECT_EQ(m.Selected()->Digits, 3);
    EXPECT_EQ(m.Selected()->Decimals, 4);
    EXPECT_TRUE(m.Selected()->LeadingZeros);

    // Selecting the TEXT insert shows the text editor and disables the format button, since a text
    // insert has no format.
    dlg.lbProgramm->setCurrentRow(0);
    EXPECT_FALSE(dlg.TextEdit->isHidden());
    EXPECT_FALSE(dlg.FormatBtn->isEnabled());
    // Deleting row 0 leaves the FIXED insert as the only line, and it becomes selected at row 0.
    dlg.DelBtn->click();
    EXPECT_EQ(dlg.lbProgramm->count(), 1);
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 0);

    // With no kind row selected, the Add button is disabled, mirroring CanAdd in the model.
    dlg.lbInsertType->setCurrentRow(-1);
    EXPECT_FALSE(dlg.AddBtn->isEnabled());
}

// ---- the settings page ------------------------------------------------------------------

namespace {

// Returns the first row of the page that is a TDialogProp. It returns null when the dialog is not
// a property page or has no such row.
TDialogProp* ConfigRow(QDialog* d)
{
    auto* prop = dynamic_cast<THwPropDialog*>(d);
    if (!prop)
        return nullptr;
    for (auto& row : prop->PropScrollbox->Rows)
        if (auto* r = dynamic_cast<TDialogProp*>(row.get()))
            return r;
    return nullptr;
}

// Opens the page, runs the "Konfiguration" row with edit(form) as the user,
// and accepts the page.
void EditThroughThePage(TLCD& lcd, int formResult, const std::function<void(TLCDDlg&)>& edit)
{
    std::unique_ptr<QDialog> dlg(lcd.CreateConfigDialog());
    // ConfigDialog must point at the page before getKonfigData, which fills the page's rows from
    // the interface.
    lcd.ConfigDialog = dlg.get();
    lcd.getKonfigData();
    TDialogProp* row = ConfigRow(dlg.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Label, Translate("Konfiguration"));
    // The runner acts as the user on the LCD form: it runs edit, then accepts or rejects the form,
    // and reports formResult as the modal result. A wrong dialog type returns 2.
    SetModalRunner([&](QDialog& d) {
        auto* form = dynamic_cast<TLCDDlg*>(&d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return 2;
        edit(*form);
        if (formResult == QDialog::Accepted)
            form->accept();
        else
            form->reject();
        return formResult;
    });
    row->Edit();
    SetModalRunner({});
    // The interface records 1 for an accepted form and 2 for a rejected one.
    EXPECT_EQ(lcd.DialogResult, formResult == QDialog::Accepted ? 1 : 2);
    // OkClick, then ApplyConfig, carry the page's values into the interface. ConfigDialog is
    // cleared because dlg deletes the page when this function returns.
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    lcd.ApplyConfig();
    lcd.ConfigDialog = nullptr;
}

void EditScreen3(TLCDDlg& form)
{
    // The form opens on screen 0 with type 11, which is the type of a new interface.
    EXPECT_EQ(form.cbScreen->currentIndex(), 0) << "the screen last shown";
    EXPECT_EQ(form.TypeCombo->currentIndex(), 11);
    form.cbScreen->setCurrentIndex(3);
    form.TextEdit->setText("neu");
    // setText does not emit textEdited, so the signal is emitted by hand for the form to store the
    // text into screen 3's first insert.
    emit form.TextEdit->textEdited("neu");
    form.TypeCombo->setCurrentIndex(12);
    form.cb_clearOnStop->setChecked(true);
}

} // namespace

TEST(LcdSettingsPage, OkOfTheFormHandsTheEditsToTheInterface)
{
    HwTestEnv env;
    TLCD lcd;
    EditThroughThePage(lcd, QDialog::Accepted, EditScreen3);
    // Only screen 3 was edited; screen 0 keeps its default text "[#0]". DialogScreen remembers the
    // screen the form was left on, and no config model outlives the page.
    EXPECT_EQ(lcd.Screens[3]->Inserts[0]->Text, "neu");
    EXPECT_EQ(lcd.Screens[0]->Inserts[0]->Text, "[#0]");
    EXPECT_EQ(lcd.ControlPort()->LCDType, 12);
    EXPECT_EQ(lcd.DialogScreen, 3);
    EXPECT_TRUE(lcd.ClearOnStop);
    EXPECT_EQ(lcd.ConfigModel(), nullptr);
}

TEST(LcdSettingsPage, CancelOfTheFormLeavesTheInterfaceAsItWas)
{
    HwTestEnv env;
    TLCD lcd;
    EditThroughThePage(lcd, QDialog::Rejected, EditScreen3);
    // On Cancel every edit is dropped: screen 3 keeps its default "[#3]", the type stays 11 and
    // the remembered screen stays 0.
    EXPECT_EQ(lcd.Screens[3]->Inserts[0]->Text, "[#3]");
    EXPECT_EQ(lcd.ControlPort()->LCDType, 11);
    EXPECT_EQ(lcd.DialogScreen, 0);
    EXPECT_FALSE(lcd.ClearOnStop);
}

TEST(LcdSettingsPage, AddressRowInHexReachesThePorts)
{
    HwTestEnv env;
    TLCD lcd;
    std::unique_ptr<QDialog> dlg(lcd.CreateConfigDialog());
    lcd.ConfigDialog = dlg.get();
    lcd.getKonfigData();
    auto* address = qobject_cast<QLineEdit*>(lcd.SettingsEditor("Address"));
    ASSERT_NE(address, nullptr);
    // The address row shows the base address as four hex digits, so base 0 shows as "0000". The
    // entered "0278" reaches both the interface and its control port as 0x278.
    EXPECT_EQ(address->text().toStdString(), "0000");
    EXPECT_EQ(address->maxLength(), 4);
    address->setText("0278");
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    lcd.ApplyConfig();
    lcd.ConfigDialog = nullptr;
    EXPECT_EQ(lcd.BaseAddress, 0x278);
    EXPECT_EQ(lcd.ControlPort()->BaseAddress, 0x278);
}
