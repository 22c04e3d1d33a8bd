#pragma once
// Non-linear control elements that take their parameters from input pins:
// a two-position controller with hysteresis, mechanical play (backlash) and
// a dead zone. None of them measures time or has a dialog; the first two
// keep their state from one run to the next until the retained state loads.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <string>

namespace vk {

extern const TComponentRow kTwoPositionRow, kPlayRow, kDeadZoneRow;

// Inputs "X+" (set point), "X-" (actual value), "HYS" (hysteresis width);
// output "ON", written only when the switching state changes.
class TBT_2_Punkt_Regler : public TStamped<TGrundBT, kTwoPositionRow> {
    VK_CLASS(TBT_2_Punkt_Regler)
public:
    void Calculate() override;
    void Paint(TCanvas& canvas) override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    bool On = false;
};

// Inputs "X", "HYS" (width of the play); output "Y", the middle of the band
// that the input drags along where it pushes against an edge.
class TBT_Spiel : public TStamped<TGrundBT, kPlayRow> {
    VK_CLASS(TBT_Spiel)
public:
    void Calculate() override;
    void Paint(TCanvas& canvas) override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended H = 0;     // upper edge of the band
    Extended L = 0;     // lower edge
    Extended Value = 0; // last written output
};

// Inputs "X", "XL", "XH"; output "Y": 0 inside [XL, XH), the distance beyond
// the range outside it.
class TBT_Totzone : public TStamped<TGrundBT, kDeadZoneRow> {
    VK_CLASS(TBT_Totzone)
public:
    void Calculate() override;
    void Paint(TCanvas& canvas) override;

    static Extended Characteristic(Extended x, Extended lo, Extended hi);
};

void RegisterNonLinearClasses();

} // namespace vk
