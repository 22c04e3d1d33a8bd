#pragma once
// The linear fader of the front panel: a sunken slot with a draggable grip,
// upright or lying. The value is never stored: it is computed from where the
// grip stands, so its resolution is the track's pixels, optionally rounded
// to whole numbers and mapped through a logarithmic characteristic. TDSlider
// is the same fader fixed to 0..255 in whole numbers.
#include "panel/base/FP_Element.h"

namespace vk {

class THotkey;
class TSlider;

// The grip: a gradient block with raised bevels; its mouse events go to
// the slider.
class TSliderGrip : public QWidget {
public:
    explicit TSliderGrip(TSlider* owner);
    bool VerticalGradient = true;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TSlider* owner_;
};

class TSlider : public TFP_Element {
    VK_ELEMENT(TSlider)
public:
    TSlider();
    ~TSlider() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    bool GetBisteHSkalierbar() const override { return true; }
    bool GetBisteVSkalierbar() const override { return true; }
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;

    Extended GetWert() const;
    void SetWert(Extended v);
    Extended GetLinearWert() const { return GetWert(); }
    void SetLinearWert(Extended v) { SetWert(v); }
    int32_t GetStellung() const;
    void SetStellung(int32_t a);
    void SetMaxWert(int16_t v);
    void SetMinWert(int16_t v);
    void SetSkalenFarbe(TColor c);
    void SetBisteDigital(bool on);
    bool GetBisteDigital() const { return BisteDigital; }
    void SetSenkrecht(bool b);
    bool GetSenkrecht() const { return Senkrecht; }

    Extended PositionToValue(int32_t a) const;
    int32_t ValueToPosition(Extended x) const;
    void LayoutTrack();
    void UpdateTrackRange();
    // Keeps the value over a new size or orientation.
    void Relayout();

    // Input handlers; the grip's and the element's events call them (grip
    // points in grip coordinates).
    void GripMouseDown(Qt::MouseButton button);
    void GripMouseMove(QPoint atGrip);
    void GripMouseUp(Qt::MouseButton button);
    void WheelUpHandler();
    void WheelDownHandler();
    void KeyDownHandler(int qtKey);
    void HotkeyHandler(THotkey& h);

    TSliderGrip* Grip = nullptr;
    bool Dragging = false;
    TRect TrackRect{};
    int16_t TrackStart = 0, TrackEnd = 0;
    bool BisteDigital = false;
    int16_t DefaultValue = 0;
    int16_t Divisions = 20;
    int16_t ScaleStart = 1;
    int16_t ScaleDistance = 2;
    uint8_t ScaleCharacteristic = 1;
    uint8_t Characteristic = 0;
    int32_t DetentHold = 0;
    bool Detent = false;
    int16_t MaxWert = 255;
    int16_t MinWert = 0;
    TColor SkalenFarbe = 0x808080;
    bool GanzWert = true;
    bool Senkrecht = true;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Step(int direction);
    void DrawScale(TCanvas& canvas);
    // A hidden widget gets its resize event only when shown: every reader of
    // the grip lays the track out again first when the size has changed.
    void EnsureLayout() const;
    Extended positionToValue(int32_t a) const;
    int32_t valueToPosition(Extended x) const;
    int32_t stellung() const;
    void setStellung(int32_t a);

    // The size the track was laid out for: the grip's position is read
    // against it until the next layout.
    int layoutW_ = 0, layoutH_ = 0;
};

class TDSlider : public TSlider {
    VK_ELEMENT(TDSlider)
public:
    TDSlider();
};

} // namespace vk
