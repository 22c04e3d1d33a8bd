#pragma once
// A front-panel area that shows web pages: it remembers a home address and
// the current address and hosts a browser view inside its frame once it sits
// on a panel. The step asks for navigations; the element carries them out
// from its own event loop, one at a time.
#include "panel/base/FP_Element.h"
#include "panel/controls/BrowserBackend.h"

#include <QTimer>

namespace vk {

class TFP_Browser : public TFP_Element {
    VK_ELEMENT(TFP_Browser)
public:
    TFP_Browser();
    ~TFP_Browser() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void WebBody(TStringList& lines) override;
    // A stand-alone program shows pages through the library beside it.
    void StandAloneFiles(std::vector<std::string>& files) const override;

    // Frees the view and, on a panel, makes a new one inside the frame that
    // goes to the current address (the home address when there is none).
    void CreateBrowser();
    IBrowserBackend* Browser() const { return browser_.get(); }

    // A navigation the step asks for; while one waits, the step starts nothing.
    void RequestNavigate(const std::string& url);
    bool NavigationPending() const { return pending_; }
    void CancelNavigation();
    void ApplyNavigation();

    std::string HomeAddress;
    std::string CurrentAddress;

protected:
    bool event(QEvent* e) override;

private:
    std::unique_ptr<IBrowserBackend> browser_;
    std::string pendingUrl_;
    bool pending_ = false;
    QTimer applyTimer_;
};

} // namespace vk
