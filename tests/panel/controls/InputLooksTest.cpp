// The looks of the input elements, rendered offscreen: each picture is kept
// beside the build as a PNG and checked at a few telling pixels.
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HEX_Eingabe.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "panel/controls/FP_Tastatur.h"

#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// Fills the image with magenta first, so that pixels the widget leaves unpainted stay
// recognisable. Then it renders the widget offscreen and saves the picture beside the build as
// look-<name>.png.
QImage Shot(QWidget& w, const char* name)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img);
    img.save(QString(VK_BINARY_DIR) + "/look-" + name + ".png");
    return img;
}

// How many pixels of a rectangle have roughly this colour.
int Count(const QImage& img, const QRect& r, QColor c, int tolerance = 40)
{
    // Both rectangle edges are inclusive. Each channel must lie within the tolerance on its own,
    // so with 40 a pixel (30, 0, 0) counts as black.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

class InputLooks : public ::testing::Test {
protected:
    // Language 1 and a point as decimal separator make the submitted "12.5" read the same way in
    // every test. TearDown puts both back to their defaults.
    void SetUp() override
    {
        SetUiLanguage(1);
        SetDecimalSeparator(".");
    }
    void TearDown() override
    {
        SetDecimalSeparator("");
        SetUiLanguage(0);
    }
};

TEST_F(InputLooks, EntryFieldsShowAquaOnBlackAndMarkTypedText)
{
    TNumEingabe n;
    n.resize(120, 28);
    n.WebSubmit("12.5");
    const QImage accepted = Shot(n, "numeric-input");
    // The field rectangle leaves out the return button on the right, which the 10-tolerance count
    // checks separately for black glyph pixels.
    const QRect field(3, 3, 90, 21);
    EXPECT_GT(Count(accepted, field, Qt::black), 600) << "black field";
    EXPECT_GT(Count(accepted, field, QColor(0, 255, 255)), 15) << "aqua digits";
    EXPECT_EQ(Count(accepted, field, QColor(255, 0, 0)), 0);
    const QRect button(120 - 18, 2, 16, 24);
    EXPECT_GT(Count(accepted, button, Qt::black, 10), 3) << "the return glyph";

    // Typing a character without confirming must turn more than 600 field pixels red, although the
    // accepted shot showed no red at all.
    QTest::keyClicks(n.Edit, "3");
    const QImage typed = Shot(n, "numeric-input-typed");
    EXPECT_GT(Count(typed, field, QColor(255, 0, 0)), 600) << "inverted aqua: red until confirmed";

    TFP_Str_Edit t;
    t.WebSubmit("Hello");
    const QImage text = Shot(t, "text-input");
    EXPECT_GT(Count(text, QRect(3, 3, 130, 15), QColor(0, 255, 255)), 15);
}

TEST_F(InputLooks, HexSelectorShowsItsDigitAboveTheButtons)
{
    THexInput h;
    h.resize(54, 82);
    // Position 10 shows the character 'A', drawn green on black in the area above the buttons.
    h.SetStand(10);
    const QImage img = Shot(h, "hex-selector");
    EXPECT_EQ(h.ShownChar, 'A');
    const int buttonTop = h.PlusButton->y();
    EXPECT_GT(buttonTop, 41) << "the buttons sit at the bottom";
    EXPECT_GT(Count(img, QRect(2, 2, 50, buttonTop - 4), QColor(0, 255, 0)), 40) << "a green A";
    EXPECT_GT(Count(img, QRect(2, 2, 50, buttonTop - 4), Qt::black), 400);
    // The plus button starts one pixel after the minus button ends.
    EXPECT_EQ(h.MinusButton->x() + h.MinusButton->width() + 1, h.PlusButton->x());
    EXPECT_EQ(h.PlusButton->width(), h.PlusButton->height()) << "square buttons";
}

TEST_F(InputLooks, AsciiFieldAndListsInTheirColours)
{
    TTastatur k;
    // TColor 0x0000FF is red on screen, hence the red-text check on the white memo.
    k.TextFont.Color = 0x0000FF;
    k.ApplyFont();
    QTest::keyClicks(k.Memo, "WWW");
    const QImage memo = Shot(k, "ascii-input");
    EXPECT_GT(Count(memo, QRect(4, 4, 120, 24), Qt::white), 1000);
    EXPECT_GT(Count(memo, QRect(4, 4, 120, 24), QColor(255, 0, 0)), 10) << "red text";

    TAuswahlliste l;
    l.SetItems({"alpha", "beta"});
    l.SetIndex(1);
    const QImage list = Shot(l, "selection-list");
    // The list fills the element exactly: its own height plus one frame width above and below.
    EXPECT_EQ(l.height(), 2 * l.FrameWidth() + l.List->height());
    EXPECT_GT(Count(list, QRect(2, 2, 60, l.height() - 4), QColor(0, 255, 0)), 10) << "green text";

    // Two empty .EST files in a temporary projects folder give Refill two entries. The folder
    // setting is cleared right after the shot, so later tests do not see it.
    test::TempDir dir;
    dir.write("Morning.EST", "");
    dir.write("Night.EST", "");
    Program().ProjectsFolder = dir.path();
    TSetliste s;
    s.Refill();
    s.SetIndex(0);
    const QImage sets = Shot(s, "settings-list");
    Program().ProjectsFolder.clear();
    EXPECT_GT(Count(sets, QRect(2, 40, 90, 80), Qt::black), 3000) << "black below the entries";
    EXPECT_GT(Count(sets, QRect(2, 2, 90, 36), QColor(0, 255, 0)), 10) << "green names";
}

} // namespace
