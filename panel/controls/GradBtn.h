#pragma once
// A push button drawn with a colour gradient, a 3-D frame and a caption
// with optional relief. An owner can drive its down state alone
// (BisteKnopf); otherwise it presses and releases itself. Every paint is
// composed off-screen and copied in one piece.
#include "platform/Canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace vk {

enum TGradientStyle : uint8_t { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum TTextStyle : uint8_t { tsNormal, tsRaised, tsInset };
enum TShadeType : uint8_t { stLight, stHeavy };
enum TJustification : uint8_t { jLeft, jCenter, jRight };

class TGradBtn : public QWidget {
public:
    // Ready-made colour sets. Scoped to the button: the Modbus request
    // template has the same name.
    enum TPreset : uint8_t { None, GoldCoast, LimeBox, Aluminum, SunRise, BrassedOff };

    explicit TGradBtn(QWidget* parent = nullptr);

    // Setters repaint only on a change; SwapColors and ShowFocus never.
    void SetCaption(const std::string& text);
    void SetFont(const TFont& f);
    void SetDisabledColor(TColor c);
    void SetBtnHiliteClr(TColor c);
    void SetBtnShadowClr(TColor c);
    // Refused unless at most half the width and half the height minus 5.
    void SetBtnFrameSize(int v);
    void SetTxtHiliteClr(TColor c);
    void SetTxtShadowClr(TColor c);
    void SetBeginColor(TColor c);
    void SetEndColor(TColor c);
    void SetSwapColors(bool v) { swapColors_ = v; }
    void SetShowFocus(bool v) { showFocus_ = v; }
    void SetGradientStyle(TGradientStyle v);
    void SetTextStyle(TTextStyle v);
    void SetTextShadeType(TShadeType v);
    void SetJustification(TJustification v);
    // Ready-made looks exist for form design only; the running program keeps its values.
    void SetPresets(TPreset v) { presets_ = v; }
    void SetBisteKnopf(bool v) { bisteKnopf_ = v; }

    const std::string& Caption() const { return caption_; }
    const TFont& Font() const { return font_; }
    TColor DisabledColor() const { return disabledColor_; }
    TColor BtnHiliteClr() const { return btnHilite_; }
    TColor BtnShadowClr() const { return btnShadow_; }
    int BtnFrameSize() const { return frameSize_; }
    TColor TxtHiliteClr() const { return txtHilite_; }
    TColor TxtShadowClr() const { return txtShadow_; }
    TColor BeginColor() const { return beginColor_; }
    TColor EndColor() const { return endColor_; }
    bool SwapColors() const { return swapColors_; }
    bool ShowFocus() const { return showFocus_; }
    TGradientStyle GradientStyle() const { return gradientStyle_; }
    TTextStyle TextStyle() const { return textStyle_; }
    TShadeType TextShadeType() const { return shadeType_; }
    TJustification Justification() const { return justification_; }
    TPreset Presets() const { return presets_; }
    bool BisteKnopf() const { return bisteKnopf_; }

    // The owner's switch.
    void SetDown(bool down);
    void PressLook();
    void ReleaseLook();
    // A click of the user: changes the look, then fires OnClick.
    void Click();
    // The caption's accelerator key: runs the click when it matches and
    // the button is enabled. Answers whether it matched.
    bool DialogChar(QChar key);

    // The caption without accelerator marks; the accelerator letter or 0.
    static std::string StripAccelerators(const std::string& caption, char* accelerator = nullptr);
    // One paint, composed off-screen.
    QImage Render() const;

    bool DownLook = true;
    bool OwnerDown = false;
    bool ClickPending = false;
    std::string PlainCaption;

    std::function<void()> OnClick, OnMouseEnter, OnMouseLeave;
    std::function<void(Qt::MouseButton)> OnMouseDown, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ExchangeColors();
    void FillGradient(TCanvas& canvas, int W, int H) const;
    void DrawCaption(TCanvas& canvas, int W, int H, int o) const;

    std::string caption_;
    TFont font_;
    TColor disabledColor_ = clGrayText;
    TColor btnHilite_ = clBtnHighlight;
    TColor btnShadow_ = clBtnShadow;
    int frameSize_ = 1;
    TColor txtHilite_ = clBtnHighlight;
    TColor txtShadow_ = clBtnShadow;
    TColor beginColor_ = 0x800000;
    TColor endColor_ = 0xFFFF00;
    bool swapColors_ = true;
    bool showFocus_ = false;
    TGradientStyle gradientStyle_ = gsVertCenter;
    TTextStyle textStyle_ = tsRaised;
    TShadeType shadeType_ = stLight;
    TJustification justification_ = jCenter;
    TPreset presets_ = None;
    bool bisteKnopf_ = false;
};

} // namespace vk
