#pragma once
// The settings-file list's component: fills its element's list when a run
// is prepared and puts the selected entry's name ("$") and index ("i", -1
// for none) out.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Setliste.h"

namespace vk {

class TBTSetliste : public TFrontComponentOf<TSetliste> {
    VK_CLASS(TBTSetliste)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void NameOutputs() override;
    void PrepareStart() override;
    std::string GetDefaultName() const override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
