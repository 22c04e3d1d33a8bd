#pragma once
// The web browser component: navigates its element from a text input and
// falling edges (refresh, navigate, forward, back, home) and puts out the
// busy state, the page title and the page address while a page loads.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_WebBrowser.h"

#include <array>

namespace vk {

class TBTBrowser : public TFrontComponentOf<TFP_Browser> {
    VK_CLASS(TBTBrowser)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    std::string LastUrl;
    // Last levels of |RFR, |NAV, |FWD, |BCK and |HME; a start keeps them.
    std::array<bool, 5> LastLevel{};

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
