// The switch-time editor: its list model (sorting with the selection kept,
// loading the editors without rewriting) and the dialog that the timers
// open, answered without a user.
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/ModalRun.h"
#include "panel/instruments/DLG_WochenSchaltuhr.h"
#include "panel/instruments/FP_Schaltuhr_woechentlich.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace vk;

namespace {

// Runs each test in German with a fixed long time format, which the expected line texts depend on,
// and clears the modal runner afterwards so one test's handler cannot answer another test's
// dialog.
class SwitchTimeEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(LangGerman);
        Locale().LongTimeFormat = "HH:mm:ss";
    }
    void TearDown() override { SetModalRunner({}); }
};

TEST_F(SwitchTimeEditor, AddedAndEditedEntriesStaySelectedAtTheirSortedPlace)
{
    TSwitchTimeEditModel m(true);
    m.Editors = {8, 0, 0, 1, true};   // Monday 08:00:00 on
    m.Add();
    m.Editors = {17, 0, 0, 1, false};
    m.Add();
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"Mo. 08:00:00 einschalten", "Mo. 17:00:00 ausschalten"}));
    // The entry added last is selected at its sorted place, here the second line.
    EXPECT_EQ(m.SelectedLine(), 1);

    m.Click(0);
    EXPECT_EQ(m.Editors.Hour, 8);
    EXPECT_TRUE(m.Editors.On);
    EXPECT_EQ(m.Editors.DayIndex, 1);
    m.Editors.Hour = 18;
    m.ApplyEdit();
    EXPECT_EQ(m.Lines()[1], "Mo. 18:00:00 einschalten");
    EXPECT_EQ(m.SelectedLine(), 1);

    // While the editors are being loaded nothing is rewritten.
    m.Loading = true;
    m.Editors.Hour = 3;
    m.ApplyEdit();
    m.Loading = false;
    EXPECT_EQ(m.List[1].Hour, 18);

    // Removes the selected 18:00 entry and keeps the 17:00 one, after which nothing is selected.
    m.DeleteSelected();
    ASSERT_EQ(m.List.size(), 1u);
    EXPECT_EQ(m.List[0].Hour, 17);
    m.DeleteSelected();   // nothing selected any more
    EXPECT_EQ(m.List.size(), 1u);
}

TEST_F(SwitchTimeEditor, DayTimerLinesHaveNoDay)
{
    // false builds the model for the day timer, so day index 4 is stored as Day 0 and the line has
    // no day prefix.
    TSwitchTimeEditModel m(false);
    m.Editors = {6, 30, 0, 4, true};
    m.Add();
    EXPECT_EQ(m.List[0].Day, 0);
    EXPECT_EQ(m.Lines()[0], "06:30:00 einschalten");
}

TEST_F(SwitchTimeEditor, TimerOpensTheDialogAndTakesItsList)
{
    TWochenSchaltuhr e;
    e.SetSwitchTimes({});
    bool dayShown = false;
    SetModalRunner([&](QDialog& d) {
        auto& dlg = static_cast<TWochenUhr_Dlg&>(d);
        dayShown = !dlg.TagCombo->isHidden();
        dlg.STD->setValue(9);
        dlg.TagCombo->setCurrentIndex(2);   // Tuesday
        dlg.RB_Aus->setChecked(true);
        // The first click adds a Tuesday 09:00 off entry.
        dlg.NeuBtn->click();
        dlg.NeuBtn->click();   // a copy, selected; the editors now change it
        dlg.STD->setValue(7);
        dlg.RB_Ein->setChecked(true);
        EXPECT_EQ(dlg.ZeitenListbox->currentRow(), 0);   // moved up, still selected
        EXPECT_EQ(dlg.ZeitenListbox->item(0)->text().toStdString(), "Di. 07:00:00 einschalten");
        // Clicking the 09:00 line loads the editors without changing the entry.
        dlg.ZeitenListbox->setCurrentRow(1);
        EXPECT_EQ(dlg.STD->value(), 9);
        EXPECT_TRUE(dlg.RB_Aus->isChecked());
        EXPECT_EQ(dlg.Model.List[1].Hour, 9);
        dlg.HintEdit->setText("Pumpe");
        dlg.Button1->click();
        return dlg.result();
    });
    EXPECT_EQ(e.EditProperties(), 1);
    EXPECT_TRUE(dayShown);
    ASSERT_EQ(e.SwitchTimes().size(), 2u);
    EXPECT_EQ(e.SwitchTimes()[0].Hour, 7);
    // Combo index 2 (Tuesday) is stored as Day 3.
    EXPECT_EQ(e.SwitchTimes()[0].Day, 3);
    EXPECT_FALSE(e.SwitchTimes()[1].Action);
    EXPECT_EQ(e.Hint, "Pumpe");

    // Cancel keeps everything; "delete all" asks first.
    SetModalRunner([&](QDialog& d) {
        auto& dlg = static_cast<TWochenUhr_Dlg&>(d);
        // Answering No to the "delete all" question keeps both lines.
        SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
        dlg.DeleteAllBtn->click();
        EXPECT_EQ(dlg.ZeitenListbox->count(), 2);
        SetMessageBoxHandler([](const MessageRequest&) { return IDYES; });
        dlg.DeleteAllBtn->click();
        SetMessageBoxHandler({});
        EXPECT_EQ(dlg.ZeitenListbox->count(), 0);
        EXPECT_FALSE(dlg.DeleteAllBtn->isEnabled());
        // Button2 ends the dialog with result 2, and the timer keeps its two switch times.
        dlg.Button2->click();
        return dlg.result();
    });
    EXPECT_EQ(e.EditProperties(), 2);
    EXPECT_EQ(e.SwitchTimes().size(), 2u);

    TTagesSchaltuhr day;
    SetModalRunner([&](QDialog& d) {
        // The day timer's dialog hides the day combo; returning 2 closes it without changes.
        dayShown = !static_cast<TWochenUhr_Dlg&>(d).TagCombo->isHidden();
        return 2;
    });
    day.EditProperties();
    EXPECT_FALSE(dayShown);
}

} // namespace
