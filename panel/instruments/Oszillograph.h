#pragma once
// The two-channel oscilloscope's window: a display of two traces of 101
// samples on a ten-by-ten grid and a control panel with the trigger,
// time/div and V/div lists, slope and threshold buttons, a manual trigger,
// printing and a button that folds the panel away. Its component fills it
// with samples; the window lives docked in the component's panel element.
#include "platform/Types.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QToolButton;

namespace vk {

class TCanvas;
class TPreviewDlg;

// Colour styles of the display. The unit qualifies the name: the meter
// element has a colour style of the same name.
namespace oszillograph {
enum TFarbStil : uint8_t { fsBlue, fsGreen, fsYellow };
}
using oszillograph::fsBlue;
using oszillograph::fsGreen;
using oszillograph::fsYellow;

struct TScopeColours {
    TColor Background;   // screen, erasing, printout with background
    TColor Trace;        // screen, printout with background
    TColor PrintTrace;   // printout without background
};
const TScopeColours& ScopeColours(oszillograph::TFarbStil style);

// The display area: paints through its window.
class TScopeDisplay : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(TCanvas&)> OnPaint;
    std::function<void()> OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TOscillograph : public QWidget {
public:
    static constexpr int kSamples = 101;
    static constexpr int kTimeDivEntries = 13;
    static constexpr int kRangeEntries = 34;

    explicit TOscillograph(QWidget* parent = nullptr);
    ~TOscillograph() override;

    // ---- the tables ----
    // Sample period in 1/10000 s of a time/div index; 1 outside 1..12.
    static int32_t TimeDivFactorOf(int index);
    // Volts per division of a V/div index; 5 for no selection.
    static double VoltsPerDiv(int index);
    static const char* TimeDivText(int index);
    static const char* RangeText(int index);
    // The row of a value on a display of the given height: -1 above the
    // top, height + 1 below the bottom.
    static int ClampRow(double r, int height);

    int32_t TimeDivFactor() const;

    // ---- what the component drives ----
    void AddSample(int index, int channel, bool live, double value);
    void DrawScreen(TCanvas& canvas, const TRect& r, bool withGrid);
    void RepaintDisplay();

    // ---- properties ----
    bool GetAufnahme() const { return aufnahme_; }
    void SetAufnahme(bool on);
    bool GetTriggerPositiv() const { return triggerPositiv_; }
    void SetTriggerPositiv(bool on);
    bool GetToolsVisible() const { return toolsVisible_; }
    void SetToolsVisible(bool on);
    int GetTriggerIndex() const;
    void SetTriggerIndex(int i);
    double GetRangeA() const { return rangeA_; }
    double GetRangeB() const { return rangeB_; }
    void SetRangeA(double v);
    void SetRangeB(double v);
    oszillograph::TFarbStil GetFarbStil() const { return farbStil_; }
    void SetFarbStil(oszillograph::TFarbStil s);
    void SetCaption(const std::string& text);
    std::string Caption() const { return caption_; }
    void TranslateCaption();

    // ---- handlers ----
    void SB_StartClick() { ManualTrigger = true; }
    void TriggerBtnClick() { SetTriggerPositiv(!triggerPositiv_); }
    void ToolBtnClick() { SetToolsVisible(!toolsVisible_); }
    void TriggerComboChange();
    void CB_TimeBaseChange();
    void RangeAComboChange();
    void RangeBComboChange();
    void SchwelleBtnClick();
    void PrintBtnClick();

    // ---- printing ----
    std::string ScaleLine() const;
    // The printout in window units onto a printer (preview == nullptr) or
    // the preview's sheet of pw x ph pixels.
    void DrawTo(TCanvas& canvas, bool bw, bool background, int pw, int ph, TPreviewDlg* preview);
    void DrawDisplayTo(TCanvas& canvas, bool bw, bool background);
    void Print();
    static double ZoomFactorOf(int position);

    // Samples in volts, channel A (0) first.
    float Samples[2][kSamples] = {};
    int32_t LastIndex = 0;
    bool ManualTrigger = false;
    bool ChannelShown[2] = {false, false};
    double Threshold = 0;

    // Print settings.
    double PrintZoom = 1.0;
    int32_t PrintOriginX = 0, PrintOriginY = 0;
    std::vector<std::string> Comments;
    std::string Headline;
    int32_t ZoomPosition = 0;
    bool BlackWhite = false, PageCenter = false;
    int32_t PrinterIndex = 0, Orientation = 0;
    bool Background = false;
    int32_t PrintOffsetX = 0, PrintOffsetY = 0;
    int32_t PreviewOffsetX = 0, PreviewOffsetY = 0;

    // Controls.
    QFrame* Panel2;
    QToolButton *ToolBtn, *PrintBtn, *SB_Start;
    QGroupBox *TriggerGroup, *TimebaseGroup, *RangeGroup;
    QFrame* P_Color;
    QToolButton *SchwelleBtn, *TriggerBtn;
    QComboBox *TriggerCombo, *CB_TimeBase, *RangeACombo, *RangeBCombo;
    QFrame* P_Display;
    TScopeDisplay* PB_Display;

    // When set, Print hands the window to it instead of a printer.
    static std::function<void(TOscillograph&)>& PrintHook();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void drawGridColumns(TCanvas& canvas, int x1, int x2);
    void drawPrintGrid(TCanvas& canvas, bool bw);
    void layoutControls();
    void updateLamp();

    bool aufnahme_ = false;
    bool triggerPositiv_ = true;
    bool toolsVisible_ = true;
    double rangeA_ = 10.0, rangeB_ = 10.0;
    oszillograph::TFarbStil farbStil_ = fsBlue;
    std::string caption_ = "Oszillogramm";
};

} // namespace vk
