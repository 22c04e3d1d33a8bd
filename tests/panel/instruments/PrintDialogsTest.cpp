// The print preview's paper, captions and the inscription dialogs.
#include "core/ui/DialogHooks.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/DLG_Schreiber_Kommentar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vk;

// The expected rects fit left, top, width, height inside a 5-pixel margin. For a 384 by 369 box
// and a 4960 by 7016 page, the height is 369 − 10 = 359, the width 359 · 4960 / 7016 ≈ 254, and
// the left edge (384 − 254) / 2 = 65.
TEST(PrintDialogs, PaperKeepsThePageProportions)
{
    // Portrait: height first, unless the paper would then be too wide.
    EXPECT_EQ(LayoutPaper(384, 369, 4960, 7016), (TPaperRect{65, 5, 254, 359}));
    // At 100 wide, the height-first width of 254 exceeds 90, so the width is 90, the height 90 ·
    // 7016 / 4960 ≈ 127 and the top (369 − 127) / 2 = 121.
    EXPECT_EQ(LayoutPaper(100, 369, 4960, 7016), (TPaperRect{5, 121, 90, 127}));
    // Landscape: width first, unless the paper would then be too high.
    EXPECT_EQ(LayoutPaper(384, 369, 7016, 4960), (TPaperRect{5, 52, 374, 264}));
    // Width first would give 790 by about 558, more than 190, so the height becomes 190, the width
    // 190 · 7016 / 4960 ≈ 269 and the left edge (800 − 269) / 2, cut to 265.
    EXPECT_EQ(LayoutPaper(800, 200, 7016, 4960), (TPaperRect{265, 5, 269, 190}));
}

TEST(PrintDialogs, CaptionsPerLanguage)
{
    // Language 1 gives English captions; in a Qt caption a doubled ampersand is a literal one, and
    // a single one marks the shortcut letter.
    SetUiLanguage(1);
    {
        TPreviewDlg p;
        EXPECT_EQ(p.windowTitle().toStdString(), "Preview");
        EXPECT_EQ(p.CB_SW->text().toStdString(), "&Black&&White");
        EXPECT_EQ(p.OK->text().toStdString(), "&Print");
        EXPECT_EQ(p.BitBtn1->text().toStdString(), "&Setup...");
        // Built through Translate, so the check follows the translation table rather than a fixed
        // word.
        EXPECT_EQ(p.cb_Hintergrund->text().toStdString(), "&" + Translate("Hintergrund"));
        EXPECT_EQ(p.TextDlg->windowTitle().toStdString(), "Inscription for printout");
        TKommentarDlg k;
        EXPECT_EQ(k.windowTitle().toStdString(), "Edit inscription");
        EXPECT_EQ(k.BitBtn1->text().toStdString(), "      Delete inscription");
    }
    // Language 2 gives the French captions.
    SetUiLanguage(2);
    {
        TKommentarDlg k;
        EXPECT_EQ(k.FontBtn->text().toStdString(), "&Fonte...");
        TprTextDlg t;
        EXPECT_EQ(t.OKBtn->text().toStdString(), "&Terminer");
    }
    SetUiLanguage(0);
    TPreviewDlg p;
    EXPECT_EQ(p.OK->text().toStdString(), "Drucken");
    EXPECT_TRUE(p.CB_Mitte->isChecked());
}

TEST(PrintDialogs, InscriptionDialogDefaultTextAndResults)
{
    SetDecimalSeparator(".");
    TKommentarDlg k;
    k.PointX = 1.23456;
    k.PointY = -20;
    // FormShow writes PointX to four significant digits, so 1.23456 shows as 1.235.
    k.FormShow();
    EXPECT_EQ(k.xEdit->text().toStdString(), "1.235");
    k.defaultBtnClick();
    EXPECT_EQ(k.Text, "x=1.235 ; y=-20");
    EXPECT_EQ(k.KommentarEdit->text().toStdString(), "x=1.235 ; y=-20");
    // Cancel with a broken number is fine and changes nothing.
    k.xEdit->setText("1.2.3");
    k.Button2->click();
    EXPECT_EQ(k.result(), 2);
    // PointX already holds the rounded 1.235 from the earlier steps, and cancel keeps it despite
    // the unparsable 1.2.3.
    EXPECT_DOUBLE_EQ(k.PointX, 1.235);
    // Delete is its own result; the dialog deletes nothing itself.
    k.BitBtn1->click();
    EXPECT_EQ(k.result(), TKommentarDlg::mrDelete);
    SetDecimalSeparator("");

    TprTextDlg t;
    t.SetComments({"a", "b"});
    EXPECT_EQ(t.Comments(), (std::vector<std::string>{"a", "b"}));
    t.SetComments({});
    EXPECT_TRUE(t.Comments().empty());
    // The preview test relies on this limit when it types 50 characters.
    EXPECT_EQ(t.HeadlineEdit->maxLength(), 40);
}
