#pragma once
// The oscilloscope's panel element: a lowered panel that carries the docked
// oscilloscope window, with its property page, ten hotkeys, the panel state
// keys and a web page with a form for trigger, threshold, time/div and V/div.
#include "panel/base/FP_Element.h"

#include <QPointer>

#include <functional>

namespace vk {

class TOscillograph;

class TFP_Scope : public TFP_Element {
    VK_ELEMENT(TFP_Scope)
public:
    explicit TFP_Scope(QWidget* parent = nullptr);
    ~TFP_Scope() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;
    void WebSubmit(const std::string& value) override;

    // The window goes into the element's client area and follows its size.
    void DockWindow(TOscillograph* w);
    TOscillograph* Window() const;

    void HotkeyDownHandler(int action);
    void HotkeyUpHandler(int action);

    QPointer<TOscillograph> WindowRef;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void alignWindow();
};

} // namespace vk
