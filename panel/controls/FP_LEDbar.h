#pragma once
// Bar graphs with four colour zones that rise and fall at adjustable speed:
// what both bars share, and the row of 3 to 100 LEDs with an optional peak
// LED.
#include "panel/controls/DisplayElement.h"

#include <array>

namespace vk {

enum TModus : uint8_t { Balken = 0, Punkt = 1 };
enum TOrientation : uint8_t { LBoben = 0, LBunten = 1, LBrechts = 2, LBlinks = 3 };

// Range, percent, mode, orientation, zones and the attack and decay timers
// of both bars.
class TBarElement : public TDisplayElement {
public:
    TBarElement();

    // Value to percent (halves to even, 0..100), then the percent setter.
    void SetWert(Extended x);
    virtual void SetLEDProzent(int32_t p) = 0;
    void SetLEDModus(TModus m);
    void SetLEDAttack(int32_t ms);
    void SetLEDDecay(int32_t ms);
    int32_t LEDProzent() const { return percent_; }
    TModus LEDModus() const { return modus_; }
    int32_t LEDAttack() const { return attack_; }
    int32_t LEDDecay() const { return decay_; }
    TOrientation LEDOrientation() const { return orientation_; }
    bool Vertical() const { return orientation_ == LBoben || orientation_ == LBunten; }
    // Swaps width and height when the bar turns between upright and lying.
    void OrientationChanged(TOrientation from, TOrientation to);

    double Von = 0, Bis = 100;
    Extended Wert = 0;
    std::array<TColor, 4> Colors{0x00FF80, 0x00FFFF, 0x0080FF, 0x0000FF};
    std::array<int16_t, 3> Limits{40, 60, 80};

    TTickTimer DecayTimer{50};
    TTickTimer AttackTimer{0};

protected:
    virtual void DecayStep() = 0;
    virtual void AttackStep() = 0;
    // The dialog rows both bars share; extra rows of the LED bar in between.
    int EditBar(int32_t helpContext, bool leds);

    int32_t percent_ = 0;
    TModus modus_ = Balken;
    int32_t attack_ = 0, decay_ = 50;
    TOrientation orientation_ = LBoben;

    // LED bar only.
    bool peakHoldRow_ = true;
    int countRow_ = 10, gapRow_ = 2, shapeRow_ = 0;
    virtual void ApplyLedRows() {}
};

class TLEDBAR : public TBarElement {
    VK_ELEMENT(TLEDBAR)
public:
    TLEDBAR();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;

    void SetLEDProzent(int32_t p) override;
    void SetLEDPeakHold(bool on);
    void SetLEDOrientation(TOrientation o) { orientation_ = o; }
    // Clamps to 3..100 and colours every LED by its zone.
    void SetLEDAnzahl(int32_t n);
    int32_t LEDAnzahl() const { return count_; }
    bool LEDPeakHold() const { return peakHold_; }
    // Lights the LEDs for the level index a (1 = far end, count + 1 = none).
    void UpdateLeds(int32_t a);
    // The rectangle of LED k + 1.
    TRect LedRect(int k) const;

    int32_t Shown() const { return shown_; }
    int32_t Target() const { return target_; }
    int32_t Peak() const { return peak_; }
    bool LedOn(int i) const { return on_[size_t(i)]; }
    TColor LedColor(int i) const { return colour_[size_t(i)]; }
    int32_t LitCount() const;

    int16_t Gap = 2;
    uint8_t Shape = 0;

protected:
    void DecayStep() override;
    void AttackStep() override;
    void ApplyLedRows() override;

private:
    int32_t count_ = 10;
    bool peakHold_ = true;
    int32_t peak_ = 0, shown_ = 1, target_ = 0;
    // Index 1..count.
    std::array<bool, 101> on_{};
    std::array<TColor, 101> colour_{};
};

} // namespace vk
