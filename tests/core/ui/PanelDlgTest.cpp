// The frame and background dialog: preview, colour choice and transparency.
#include "core/ui/PanelDlg.h"
#include "core/ui/ChooseColor.h"
#include "core/ui/DialogHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// A temporary program folder is used because clicking a swatch runs ChooseColor, which reads and
// writes its colour file under that folder.
class FrameDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProgramFolder(tmp.path().toStdString() + "/");
        dlg = std::make_unique<TPanelDlg>();
    }
    void TearDown() override
    {
        dlg.reset();
        DialogHooks() = TDialogHooks{};
        SetProgramFolder("");
    }
    // Every control that transparency disables. cb_Transparent is left out, because it must stay
    // enabled so transparency can be turned off again.
    std::vector<QWidget*> FrameControls() const
    {
        return {dlg->gb_Rand, dlg->gb_Randfarbe, dlg->gb_Hintergrund, dlg->gb_Vorschau, dlg->se_Border,
                dlg->se_Bevel, dlg->cb_Outer, dlg->cb_Inner, dlg->rb_Individuell, dlg->rb_Anpassen,
                dlg->rb_BK_Individuell, dlg->rb_BK_Anpassen, dlg->ColorShape, dlg->BK_Shape};
    }
    QTemporaryDir tmp;
    std::unique_ptr<TPanelDlg> dlg;
};

TEST_F(FrameDialog, TransparentHidesThePreviewAndDisablesTheFrameControls)
{
    // The dialog is shown first, so isHidden reports what the dialog itself decided for the
    // preview.
    dlg->show();
    EXPECT_FALSE(dlg->VorschauPanel->isHidden());
    dlg->cb_Transparent->click();
    EXPECT_TRUE(dlg->VorschauPanel->isHidden());
    for (QWidget* w : FrameControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(dlg->cb_Transparent->isEnabled());
    dlg->cb_Transparent->click();
    EXPECT_FALSE(dlg->VorschauPanel->isHidden());
    for (QWidget* w : FrameControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(FrameDialog, ShowAppliesTheLoadedTransparency)
{
    // The element loads its settings before the dialog is shown.
    dlg->cb_Transparent->blockSignals(true);
    dlg->cb_Transparent->setChecked(true);
    dlg->cb_Transparent->blockSignals(false);
    dlg->show();
    EXPECT_TRUE(dlg->VorschauPanel->isHidden());
    EXPECT_FALSE(dlg->se_Border->isEnabled());
}

TEST_F(FrameDialog, PreviewFollowsTheControls)
{
    dlg->show();
    // Each swatch, combo and spin box change must reach the preview at once, without a separate
    // refresh.
    dlg->ColorShape->SetColor(0x0000FF);
    dlg->BK_Shape->SetColor(0x00FF00);
    dlg->cb_Outer->setCurrentIndex(2);
    dlg->cb_Inner->setCurrentIndex(1);
    dlg->se_Bevel->setValue(3);
    dlg->se_Border->setValue(4);
    const TFramePreview* p = dlg->VorschauPanel;
    EXPECT_EQ(p->Color, 0x0000FFu);
    EXPECT_EQ(p->ShapeColor, 0x00FF00u);
    EXPECT_EQ(p->BevelOuter, 2);
    EXPECT_EQ(p->BevelInner, 1);
    EXPECT_EQ(p->BevelWidth, 3);
    EXPECT_EQ(p->BorderWidth, 4);
}

TEST_F(FrameDialog, MatchingThePanelTakesThePanelColour)
{
    // Without a PanelColor hook, matching gives 0xD8E9EC. With the hook installed on the second
    // pass, it gives the hook's value.
    for (auto [panel, want] : {std::pair<bool, TColor>{false, 0xD8E9EC}, {true, 0x123456}}) {
        if (panel)
            DialogHooks().PanelColor = [] { return TColor(0x123456); };
        dlg->ColorShape->SetColor(0);
        dlg->BK_Shape->SetColor(0);
        dlg->rb_Individuell->setChecked(true);
        dlg->rb_BK_Individuell->setChecked(true);
        // Matching the frame changes only the frame swatch. The background keeps 0 until its own
        // match button is clicked.
        dlg->rb_Anpassen->click();
        EXPECT_EQ(dlg->ColorShape->Color(), want);
        EXPECT_EQ(dlg->BK_Shape->Color(), 0u);
        dlg->rb_BK_Anpassen->click();
        EXPECT_EQ(dlg->BK_Shape->Color(), want);
        // The preview's ShapeColor follows the background swatch.
        EXPECT_EQ(dlg->VorschauPanel->ShapeColor, want);
    }
}

TEST_F(FrameDialog, ClickingASwatchPicksAnIndividualColour)
{
    DialogHooks().RunModal = [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
        return 1;
    };
    dlg->show();
    dlg->rb_Anpassen->click();
    dlg->ColorShape->OnClick();
    // Clicking a swatch while its colour is matched switches that group back to an individual
    // colour.
    EXPECT_TRUE(dlg->rb_Individuell->isChecked());
    EXPECT_EQ(dlg->ColorShape->Color(), 0x302010u);
    EXPECT_EQ(dlg->VorschauPanel->Color, 0x302010u);

    DialogHooks().RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    dlg->BK_Shape->SetColor(0x445566);
    dlg->rb_BK_Anpassen->click();
    dlg->BK_Shape->OnClick();
    EXPECT_TRUE(dlg->rb_BK_Individuell->isChecked());
    // The match click had already replaced 0x445566 with the match colour, so that is the colour
    // left after the cancel.
    EXPECT_EQ(dlg->BK_Shape->Color(), 0xD8E9ECu);  // cancelled: the colour it had
}

TEST_F(FrameDialog, ResultsAndLanguages)
{
    dlg->show();
    dlg->OKBtn->click();
    // OK gives result 1, and reject gives 2.
    EXPECT_EQ(dlg->result(), 1);
    dlg->show();
    dlg->reject();
    EXPECT_EQ(dlg->result(), 2);

    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        {0, "Rahmen & Hintergrund", "Erhöhung", "an &Frontplatte anpassen"},
        {1, "Frame & Background", "Raised", "&match with frontpanel"},
        {2, "Cadre & Fond", "Surélevé", "a&dapter avant panneau de contrôle"},
    };
    for (auto [lang, caption, raised, match] : cases) {
        // lang is copied into an init-capture because a structured binding cannot be captured by a
        // lambda before C++20.
        DialogHooks().Language = [lang = lang] { return lang; };
        TPanelDlg d;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(d.cb_Outer->itemText(2), QString::fromUtf8(raised));
        EXPECT_EQ(d.rb_Anpassen->text(), QString::fromUtf8(match));
    }
}

TEST_F(FrameDialog, HelpCommandOpensItsContext)
{
    int asked = 0;
    DialogHooks().ShowHelpContext = [&](int context) { asked = context; };
    // The dialog treats EnterWhatsThisMode as its help command and passes its help context to the
    // hook.
    QEvent help(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(dlg.get(), &help);
    EXPECT_EQ(asked, 5200);
}

// PanelDlg() hands back the same dialog on every call.
TEST(FrameDialogInstance, OneSharedInstance) { EXPECT_EQ(&PanelDlg(), &PanelDlg()); }

} // namespace
