#pragma once
// The logic analyser's panel element: a lowered panel that carries the
// docked analyser window, with its property page (channel names and
// colours, background, hotkeys, hint), ten hotkeys, the panel state keys and
// a web page with a form for trigger and clock.
#include "panel/base/FP_Element.h"

#include <QPointer>

namespace vk {

class TMyAnalyser;

class TFP_Analyser : public TFP_Element {
    VK_ELEMENT(TFP_Analyser)
public:
    explicit TFP_Analyser(QWidget* parent = nullptr);
    ~TFP_Analyser() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;
    void WebSubmit(const std::string& value) override;

    // The window goes into the element's client area and follows its size.
    void DockWindow(TMyAnalyser* w);
    TMyAnalyser* Window() const;

    void HotkeyDownHandler(int action);
    void HotkeyUpHandler(int action);

    QPointer<TMyAnalyser> WindowRef;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void alignWindow();
};

} // namespace vk
