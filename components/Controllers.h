#pragma once
// Controllers: the output Y follows the error e = X+ - X-, with the gains on
// pins so that a circuit can retune them while it runs. The PI, PID and PD
// work in real time on the sample-rate setting and keep their output, and
// the PI's and PID's integral, within a range set in the dialog.
#include "components/SampleRate.h"
#include "core/ComponentRow.h"

namespace vk {

extern const TComponentRow kPControllerRow, kPIControllerRow, kPIDControllerRow, kPDControllerRow;

// Y = KP * e in every step, without limits, dialog or state.
class TBT_P_Regler : public TStamped<TGrundBT, kPControllerRow> {
    VK_CLASS(TBT_P_Regler)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
};

// What the PI, PID and PD share: the output range, stored after the sample
// rate, the optional start value of the integral and the filter after it,
// and the dialog that edits them.
class TReglerBT : public TSampledBT {
public:
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // Upper bound first, then the lower one: with crossed limits the lower wins.
    Extended Limit(Extended v) const
    {
        if (v > Upper)
            v = Upper;
        if (v < Lower)
            v = Lower;
        return v;
    }

    Extended Lower = -1E12L;
    Extended Upper = 1E12L;
    int64_t TimeBase = 0;

protected:
    // The integral's start value of the integrating controllers.
    virtual Extended* InitValue() { return nullptr; }
    // Output limits and start value in the sampled element's dialog.
    void AddOwnRows(TPropScrollbox& box) override;
    void ReadOwnRows() override;

private:
    // The texts the dialog rows edit while it is open.
    std::string lowerText_, upperText_, initText_;
};

class TBT_PI_Regler : public TStamped<TReglerBT, kPIControllerRow> {
    VK_CLASS(TBT_PI_Regler)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Init = 0;
    Extended I = 0;

protected:
    Extended* InitValue() override { return &Init; }
};

class TBT_PID_Regler : public TStamped<TReglerBT, kPIDControllerRow> {
    VK_CLASS(TBT_PID_Regler)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    Extended Init = 0;
    Extended I = 0;
    Extended Previous = 0;   // filtered error of the last computation
    TFilter Filter;

protected:
    Extended* InitValue() override { return &Init; }
    TFilter* OwnFilter() override { return &Filter; }
};

class TBT_PD_Regler : public TStamped<TReglerBT, kPDControllerRow> {
    VK_CLASS(TBT_PD_Regler)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override;
    void SimStart() override;

    Extended Previous = 0;   // filtered error of the last computation
    TFilter Filter;

protected:
    TFilter* OwnFilter() override { return &Filter; }
};

void RegisterControllerClasses();

} // namespace vk
