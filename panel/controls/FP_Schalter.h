#pragma once
// The switch and push-button element: one Boolean state that the mouse, the
// keyboard, the wheel, the element's hotkeys and the web link change, and
// that the owning component polls every step. Four looks: a built-in switch
// picture, a gradient button, two pictures of the user's own (stored inside
// the project) and a plastic lamp.
#include "panel/base/FP_Element.h"
#include "panel/controls/GradBtn.h"
#include "panel/controls/IAgaloLED.h"

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class THotkey;

enum TFarbe : uint8_t { schwarz = 0, gruen, gelb, rot, blau };
enum TSchalterTyp : uint8_t {
    Kippschalter = 0,
    Druckschalter,
    Wippschalter,
    Drehschalter,
    Kippschalter2,
    Wippe1,
    Wippe2,
    Wippe3,
    Wippe4,
    Drehschalter2,
    Drucktaster,
};
constexpr int kSwitchTypeCount = 11;
constexpr int kSwitchColourCount = 5;

// Whether the pictures of a switch type are drawn with a transparent colour
// (the colour of their top-left pixel).
bool SwitchTypeIsTransparent(int typ);
// The built-in picture with this resource number (12100 + 100 x colour +
// 2 x type, +1 for the on picture); a null image for any other number.
QImage SwitchResourceBitmap(int resource);
// A quarter turn anticlockwise: source pixel (x, y) lands at (y, W - 1 - x).
void RotateBitmapLeft(QImage& image);
void RotateBitmap180(QImage& image);
// A quarter turn clockwise.
void RotateBitmapRight(QImage& image);

// A BMP file as the stream embeds it; empty for a null image.
std::vector<uint8_t> EncodeBmp(const QImage& image);

// What the button look shows; the colours are those of the released look
// (the button shows them exchanged while it is down).
struct TSwitchButtonLook {
    std::string Caption = "Click";
    TColor BeginColor = 0xC0C0C0;
    TColor EndColor = 0x808080;
    uint8_t GradientStyle = gsHorizontal;
    uint8_t TextStyle = tsRaised;
    std::string FontName = "MS Sans Serif";
    int16_t FontHeight = -11;
    uint8_t FontStyle = 0;   // TFontStyle bits
    TColor FontColor = 0;
};

struct TSwitchLampLook {
    TColor PlasticColor = 0x0000FF;
    uint8_t LedClass = ialcRect;
    int32_t Angle = 0;          // tenths of a degree, kept within -1799..1800
    int32_t OuterBorderDepth = 2;
    // Keeps an angle within -1799..1800 as the lamp does.
    static int32_t NormaliseAngle(int32_t a);
};

class TSchalter : public TFP_Element {
    VK_ELEMENT(TSchalter)
public:
    TSchalter();
    ~TSchalter() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void EditFrame() override;
    void SetBisteTransparent(bool on) override;
    void ApplyDefaultState() override;
    bool GetBisteHSkalierbar() const override;
    bool GetBisteVSkalierbar() const override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebBody(TStringList& lines) override;
    void WebAction(int code) override;

    void SetTaster(bool taster);
    bool GetTaster() const { return Taster; }
    void SetEingeschaltet(bool on);
    // The state the component polls; ends a web press after 250 ms (the
    // call that ends it still answers the pressed state).
    bool GetEingeschaltet();
    // The state without the web-press release.
    bool IsOn() const { return Eingeschaltet; }
    void SetFarbe(uint8_t f);
    void SetTyp(uint8_t t);
    uint8_t GetFarbe() const { return Farbe; }
    uint8_t GetTyp() const { return Typ; }
    void SetRotation(uint8_t r) { Rotation = uint8_t(r & 3); }
    uint8_t GetRotation() const { return Rotation; }
    void SetDisplayMode(int16_t mode);
    int16_t GetDisplayMode() const { return DisplayMode; }
    // Loads the picture pair of colour, type and rotation and refits a
    // fixed-size element to it.
    void ReloadBitmaps();

    // Input handlers (the widget's events call them).
    void MouseDown(Qt::MouseButton button);
    void MouseUp(Qt::MouseButton button);
    void KeyDownHandler(int qtKey);
    void KeyUpHandler(int qtKey);
    void WheelUpHandler();
    void WheelDownHandler();
    void HotkeyDownHandler(THotkey& h);
    void HotkeyUpHandler(THotkey& h);

    bool DefaultOn = false;
    QImage OnBitmap, OffBitmap;
    uint32_t WebPressTime = 0;
    TSwitchButtonLook Button;
    TSwitchLampLook Lamp;
    // Repaints of the element, counted for tests of "nothing changed".
    int RepaintCount = 0;
    // The child controls of looks 1 and 3; they show Button and Lamp.
    TGradBtn* ButtonCtl = nullptr;
    TIAgaloLED* LampCtl = nullptr;
    // Shows the child of the current look with the current state.
    void SyncChildren();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void repaintElement();
    void applyUserBitmapTransparency();
    bool readEmbeddedBitmap(TReader& r, QImage& into);

    bool Eingeschaltet = false;
    uint8_t Farbe = schwarz;
    uint8_t Typ = Kippschalter2;
    bool Taster = false;
    uint8_t Rotation = 0;
    int16_t DisplayMode = 0;
    bool bitmapsTransparent_ = false;   // the pictures keep a transparent colour
};

} // namespace vk
