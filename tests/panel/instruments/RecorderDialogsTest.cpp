// The property dialogs of the Y(t) recorder element and component, and
// their registration by name.
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Element.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "panel/instruments/Bt_graf.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vk;

namespace {

// The row whose label is given.
TProp* row(TDefault_Dlg& dlg, const std::string& label, int nth = 0)
{
    // Rows are searched in order, and nth is only decremented on a label match. So nth = 1 returns
    // the second row with that label, and nullptr comes back when there are fewer.
    for (auto& r : dlg.PropScrollbox->Rows)
        if (r->Label == label && nth-- == 0)
            return r.get();
    return nullptr;
}

class RecorderDialogs : public ::testing::Test {
protected:
    // Clearing the hook keeps a lambda that captures one test's locals from being called after
    // that test has ended.
    void TearDown() override { DialogHooks().RunModal = nullptr; }
};

} // namespace

TEST_F(RecorderDialogs, ElementDialogAppliesRangeUnitWindowAndTimeBase)
{
    TFPGraf e;
    std::vector<double> restarts;
    e.OnRecord = [&](TFPGraf* g) { restarts.push_back(g->SampleTime); };
    bool ok = false;
    // The hook replaces the modal run. It edits the dialog's rows, clicks OK or Cancel, and
    // returns the result that EditProperties passes on: 1 for OK, 2 for Cancel.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.Caption(), "Y(t)-Schreiber");
        auto* range = static_cast<TRangePropEditor*>(row(dlg, "Bereich", 1)->Editor);
        EXPECT_EQ(range->Edit1->text().toStdString(), "-10");
        // A comma and a dot are both accepted as the decimal mark, as the later -2.5 and 7.5 show.
        range->Edit1->setText("-2,5");
        range->Edit2->setText("7.5");
        static_cast<TEditPropEditor*>(row(dlg, "Einheit")->Editor)->Edit->setText("Grad C");
        static_cast<TComboPropEditor*>(row(dlg, "Abtastrate")->Editor)->Combo->setCurrentIndex(9);
        static_cast<TEditPropEditor*>(row(dlg, "Zeitfenster [s]")->Editor)->Edit->setText("60");
        static_cast<TEditPropEditor*>(row(dlg, "Dateipräfix")->Editor)->Edit->setText("Ofen");
        (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
        return ok ? 1 : 2;
    };
    // Cancel applies nothing: the unit and the time base keep their initial values.
    EXPECT_EQ(e.EditProperties(), 2);
    EXPECT_EQ(e.Unit, "mV");
    EXPECT_EQ(e.TimebaseIndex, 0);

    ok = true;
    EXPECT_EQ(e.EditProperties(), 1);
    EXPECT_EQ(e.Unit, "Grad C");
    EXPECT_EQ(e.Graf->YUnitLabel->text().toStdString(), "Grad C");
    EXPECT_DOUBLE_EQ(e.YRangeLow, -2.5);
    EXPECT_DOUBLE_EQ(e.YRangeHigh, 7.5);
    EXPECT_DOUBLE_EQ(e.TimeWindow, 60);
    EXPECT_EQ(e.ExportPrefix, "Ofen");
    EXPECT_EQ(e.TimebaseIndex, 9);
    // Time base index 9 is expected to give a sample time of 1 s, and the x scale is set to 0 up
    // to the time window.
    EXPECT_DOUBLE_EQ(e.SampleTime, 1.0);
    EXPECT_DOUBLE_EQ(e.Graf->XScale->XLow, 0);
    EXPECT_DOUBLE_EQ(e.Graf->XScale->XHigh, 60);
    EXPECT_DOUBLE_EQ(e.Graf->YScale->YLow, -2.5);
    EXPECT_TRUE(restarts.empty());   // idle: nothing restarts
}

TEST_F(RecorderDialogs, ComponentDialogSwitchesPlayback)
{
    auto c = MakeObject<TBTGraf>();
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.HelpContext, 18065);
        static_cast<TCheckPropEditor*>(row(dlg, "Wiedergabe")->Editor)->Check->setChecked(true);
        static_cast<TEditPropEditor*>(row(dlg, "Name")->Editor)->Edit->setText("Ofen");
        dlg.OKBtn->click();
        return 1;
    };
    EXPECT_EQ(c->EditProperties(), 1);
    EXPECT_TRUE(c->AllowPlayback);
    // Objects start with 6 inputs, as RegisteredByName shows, so switching playback on adds one.
    EXPECT_EQ(c->InputCount, 7);
    EXPECT_EQ(c->GetLabel(), "Ofen");
}

TEST_F(RecorderDialogs, RegisteredByName)
{
    // Registration comes first so that the lookup by name can find the class.
    RegisterInstrumentClasses();
    auto obj = CreateObjectByName("TBTGraf");
    ASSERT_TRUE(obj);
    auto* c = dynamic_cast<TBTGraf*>(obj.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->InputCount, 6);
    // The component names its front element's class, and creating that name must give a TFPGraf.
    auto el = CreateElementByName(c->FrontElementClass);
    ASSERT_TRUE(el);
    auto* g = dynamic_cast<TFPGraf*>(el.get());
    ASSERT_TRUE(g);
    // Linking hands the element the component's callbacks.
    c->SetFrontElement(g);
    EXPECT_TRUE(g->OnRecord && g->OnStop && g->OnPlay && g->OnTimebaseChanged);
    // Unlinking with nullptr clears the callbacks on the element that was linked before.
    c->SetFrontElement(nullptr);
    EXPECT_FALSE(g->OnRecord);
}
