// The gradient push button: owner-driven and free looks, accelerators,
// frame limits and its rendered gradients and captions.
#include "panel/controls/GradBtn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

using namespace vk;

namespace {

// Stops at the first pixel that matches exactly. An image with no pixels yields false.
bool HasColour(const QImage& img, QRgb c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c)
                return true;
    return false;
}

} // namespace

TEST(GradBtn, Defaults)
{
    // TColor keeps red in its low byte, so begin 0x800000 and end 0xFFFF00 are written the same
    // way the setters take them.
    TGradBtn b;
    EXPECT_EQ(b.size(), QSize(75, 25));
    EXPECT_EQ(b.BeginColor(), 0x800000u);
    EXPECT_EQ(b.EndColor(), 0xFFFF00u);
    EXPECT_EQ(b.GradientStyle(), gsVertCenter);
    EXPECT_EQ(b.TextStyle(), tsRaised);
    EXPECT_EQ(b.BtnFrameSize(), 1);
    EXPECT_TRUE(b.SwapColors());
    EXPECT_TRUE(b.DownLook);
    EXPECT_FALSE(b.OwnerDown);
    EXPECT_EQ(b.DisabledColor(), clGrayText);
}

TEST(GradBtn, OwnerDrivenDownState)
{
    TGradBtn b;
    // BisteKnopf leaves the down state to the owner through SetDown. SwapColors is off, so the
    // exchanged colours after SetDown(true) come from the down state alone. A repeated
    // SetDown(true) must not swap them back.
    b.SetBisteKnopf(true);
    b.SetSwapColors(false);
    b.SetDown(true);
    b.SetDown(true);   // the same value again exchanges nothing
    EXPECT_EQ(b.BeginColor(), 0xFFFF00u);
    EXPECT_EQ(b.EndColor(), 0x800000u);
    EXPECT_TRUE(b.OwnerDown);
    EXPECT_TRUE(b.DownLook);
    b.SetDown(false);
    EXPECT_EQ(b.BeginColor(), 0x800000u);
    EXPECT_FALSE(b.DownLook);

    // Its own click, Enter and accelerator neither change the look nor fire OnClick.
    int clicks = 0;
    // In this mode Click, Enter and the accelerator are not turned into OnClick calls, so the
    // count stays 0. DialogChar still returns true for 'l', matching the "&L" of the caption
    // regardless of case.
    b.OnClick = [&] { ++clicks; };
    b.SetCaption("&Los");
    b.Click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.DialogChar('l'));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b.BeginColor(), 0x800000u);
    EXPECT_FALSE(b.DownLook);
}

TEST(GradBtn, FreeButtonClicks)
{
    // A free button fires OnClick once each for Click, Enter and a matching accelerator, so the
    // count goes 1, 2, 3. 't' is not the accelerator and returns false.
    TGradBtn b;
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    b.SetCaption("&Start");
    b.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.ClickPending);
    EXPECT_EQ(b.BeginColor(), 0xFFFF00u);   // SwapColors exchanges them
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(b.DialogChar('S'));
    EXPECT_FALSE(b.DialogChar('t'));
    EXPECT_EQ(clicks, 3);
    // A disabled button still claims its accelerator (true) but does not call OnClick.
    b.setEnabled(false);
    EXPECT_TRUE(b.DialogChar('s'));
    EXPECT_EQ(clicks, 3);
}

TEST(GradBtn, FrameSizeLimitAndAccelerators)
{
    TGradBtn b;
    b.SetBtnFrameSize(10);   // half the height minus 5 is 7
    // Values above the limit are refused, not clamped: the size stays at its old value 1 after
    // both 10 and 8.
    EXPECT_EQ(b.BtnFrameSize(), 1);
    b.SetBtnFrameSize(8);
    EXPECT_EQ(b.BtnFrameSize(), 1);
    b.SetBtnFrameSize(7);
    EXPECT_EQ(b.BtnFrameSize(), 7);

    struct Case {
        const char* caption;
        const char* plain;
        char acc;
    };
    // "&&" is a literal ampersand and not an accelerator. A trailing '&' is kept. The character
    // after a single '&' becomes the accelerator. acc starts at 1, so each case shows that
    // StripAccelerators writes 0 when there is no accelerator.
    for (const Case& k : {Case{"&&A", "&A", 0}, Case{"&OK", "OK", 'O'}, Case{"Save&", "Save&", 0},
                          Case{"A&&B&c", "A&Bc", 'c'}, Case{"", "", 0}}) {
        char acc = 1;
        EXPECT_EQ(TGradBtn::StripAccelerators(k.caption, &acc), k.plain);
        EXPECT_EQ(acc, k.acc) << k.caption;
    }
}

TEST(GradBtn, GradientPixels)
{
    TGradBtn b;
    // The end colour 0x0000FF is pure red on screen, so each case checks only how far the gradient
    // has moved toward red at one pixel.
    b.SetBeginColor(0x000000);
    b.SetEndColor(0x0000FF);
    struct Case {
        TGradientStyle style;
        QPoint at;
        int red;
    };
    // Stripes overlap where they round to the same pixel: the last one wins
    // (row 12 of a 25-pixel button is stripe 133 of 255).
    for (const Case& k : {Case{gsVertCenter, {37, 6}, 127}, Case{gsVertCenter, {37, 18}, 127},
                          Case{gsVertCenter, {37, 12}, 255}, Case{gsVertCenter, {37, 1}, 21},
                          Case{gsHorizCenter, {37, 12}, 255}, Case{gsHorizCenter, {10, 12}, 68},
                          Case{gsHorizCenter, {64, 12}, 68}, Case{gsVertical, {37, 12}, 133},
                          Case{gsHorizontal, {37, 12}, 129}, Case{gsHorizontal, {73, 12}, 252}}) {
        // Each style change is followed by a fresh Render, so every case sees its own picture.
        b.SetGradientStyle(k.style);
        const QImage img = b.Render();
        EXPECT_EQ(img.pixel(k.at), qRgb(k.red, 0, 0)) << int(k.style) << " at " << k.at.x() << "," << k.at.y();
    }
    // The frame: sunken while down, raised while up.
    b.SetBtnShadowClr(0x00FF00);
    b.SetBtnHiliteClr(0xFF0000);
    QImage img = b.Render();
    EXPECT_EQ(img.pixel(37, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(37, 24), qRgb(0, 0, 255));
    // In owner mode SetDown(false) clears DownLook, and the frame turns raised: the highlight is
    // on top and left, the shadow at the bottom.
    b.SetBisteKnopf(true);
    b.SetDown(false);
    img = b.Render();
    EXPECT_EQ(img.pixel(37, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(0, 12), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(37, 24), qRgb(0, 255, 0));
}

TEST(GradBtn, CaptionColours)
{
    TGradBtn b;
    // The larger button and a 24-pixel bold caption give each colour enough pixels to appear.
    // White begin and end colours keep the gradient from matching any of the four checked colours.
    b.resize(120, 40);
    b.SetBeginColor(0xFFFFFF);
    b.SetEndColor(0xFFFFFF);
    TFont f;
    f.Name = "ARIAL";
    f.Height = -24;
    f.Style = fsBold;
    f.Color = clBlack;
    b.SetFont(f);
    b.SetCaption("WWW");
    b.SetTxtHiliteClr(0x00FF00);
    b.SetTxtShadowClr(0xFF0000);
    b.SetDisabledColor(0x0000FF);
    struct Case {
        TTextStyle style;
        TShadeType shade;
        bool enabled;
        bool black, green, blue, red;
    };
    // On screen the font is black, the text highlight green, the text shadow blue and the disabled
    // colour red. Normal uses only the font colour. Raised adds the highlight, and the heavy shade
    // adds the shadow as well. Disabled drops black for red but keeps the highlight, plus the
    // shadow when heavy.
    for (const Case& k : {Case{tsNormal, stLight, true, true, false, false, false},
                          Case{tsRaised, stLight, true, true, true, false, false},
                          Case{tsRaised, stHeavy, true, true, true, true, false},
                          Case{tsInset, stHeavy, true, true, true, true, false},
                          // disabled: inset in the disabled colour whatever the style
                          Case{tsNormal, stLight, false, false, true, false, true},
                          Case{tsRaised, stHeavy, false, false, true, true, true}}) {
        b.SetTextStyle(k.style);
        b.SetTextShadeType(k.shade);
        b.setEnabled(k.enabled);
        const QImage img = b.Render();
        EXPECT_EQ(HasColour(img, qRgb(0, 0, 0)), k.black) << int(k.style) << k.enabled;
        EXPECT_EQ(HasColour(img, qRgb(0, 255, 0)), k.green) << int(k.style) << k.enabled;
        EXPECT_EQ(HasColour(img, qRgb(0, 0, 255)), k.blue) << int(k.style) << k.enabled;
        EXPECT_EQ(HasColour(img, qRgb(255, 0, 0)), k.red) << int(k.style) << k.enabled;
    }
}
