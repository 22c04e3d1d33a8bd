#pragma once
// A coloured plastic lamp that shows a voltage as brightness: dim below
// half the nominal voltage, proportional up to it, fading toward white up to
// twice the nominal voltage.
#include "panel/base/FP_Element.h"

namespace vk {

class TIAgaloLED;

class TPLampe : public TFP_Element {
    VK_ELEMENT(TPLampe)
public:
    explicit TPLampe(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void Paint(TCanvas& canvas) override;

    void SetEingeschaltet(bool on);
    // Also applies the voltage itself, so the lamp shows its base colour.
    void SetNennSpannung(Extended volts);
    void SetIstSpannung(Extended volts);
    // The cap colour for a voltage (limited to 0..2 x nominal).
    static TColor LampColor(TColor base, Extended nominal, Extended volts);

    // Fits the lamp control into the client area.
    void AlignLamp();

    bool Eingeschaltet = false;
    Extended NennSpannung = 5.0L;
    Extended IstSpannung = 5.0L;
    Extended LastVoltage = 0;
    TColor BaseColor = 0x0000FF;
    TIAgaloLED* Lamp;
    // Lamp repaints asked for by voltage changes.
    int RepaintRequests = 0;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool aligned_ = true;
};

} // namespace vk
