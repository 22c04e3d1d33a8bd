#pragma once
// A moving-coil style pointer meter: range, unit, caption and colour style
// around the movement that draws scale and pointer.
#include "panel/controls/DisplayElement.h"
#include "panel/controls/messwerk.h"

namespace vk {

// Scoped: the switch colours use the same words.
enum class TFarbStil : uint8_t { schwarz = 0, weiss = 1, gelb = 2 };

class TMeter : public TDisplayElement {
    VK_ELEMENT(TMeter)
public:
    TMeter();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetBisteTransparent(bool on) override;
    double AspectRatio() const override;
    void SetHintergrundFarbe(TColor c) override;

    // Value to angle; the value is kept clamped into the range.
    void SetMWert(double x);
    // Ignored when the new end equals the other end.
    void SetMLinks(double v);
    void SetMRechts(double v);
    void SetMEinheit(const std::string& unit);
    void SetMSkalenteile(int32_t n);
    void SetMGrossStart(int32_t n);
    void SetMGrossSchritt(int32_t n);
    void SetMTraegheit(int32_t n);
    void SetCaption(const std::string& caption);
    // Colours of pointer, scale and background; no repaint.
    void SetFarbStil(TFarbStil s);
    // The unit and the two range ends as texts.
    void UpdateLabels();

    double MWert() const { return mWert_; }
    double MLinks() const { return mLinks_; }
    double MRechts() const { return mRechts_; }
    const std::string& MEinheit() const { return mEinheit_; }
    const std::string& Caption() const { return caption_; }
    TFarbStil FarbStil() const { return farbStil_; }

    uint8_t Characteristic = 0;   // 0 linear, 1 log rising, 2 log falling
    tmesswerk* Movement;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyAspect();
    double mLinks_ = 0, mRechts_ = 100, mWert_ = 0;
    std::string mEinheit_ = "mA";
    std::string caption_;
    TFarbStil farbStil_ = TFarbStil::weiss;
};

} // namespace vk
