#pragma once
// The eight-channel logic analyser's window: eight traces of 100 samples
// with their names on the left, a measuring cursor held with a button other
// than the left one, and a control panel with the trigger list and slope, a
// sweep lamp with a progress bar, the clock choice (Sys with a step rate,
// Time with a period, Ext), manual trigger, printing and a button that folds
// the panel away. Its component fills it with 8-bit patterns; the window
// lives docked in the component's panel element.
#include "platform/Types.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QRadioButton;
class QToolButton;

namespace vk {

class TCanvas;
class TPreviewDlg;

// Mouse events of the display, also raised by the traces (x in display
// coordinates). button: Qt::MouseButton.
struct TAnalyserMouse {
    std::function<void(int button, int x)> Down, Up;
    std::function<void(int x)> Move;
};

// One channel's trace: 100 samples, 0 low and 1 high, high drawn at the top.
class TKanalDisplay : public QWidget {
public:
    static constexpr int kSamples = 100;
    explicit TKanalDisplay(QWidget* parent = nullptr);

    // The trace on a canvas of the trace's size.
    void DrawTrace(TCanvas& canvas) const;
    // The printout's trace: a frame around it, black in b/w.
    void PrintTrace(TCanvas& canvas, bool bw) const;
    // x of sample i on a trace W pixels wide.
    static int SampleX(int i, int w);

    bool Fill = false;
    uint8_t Samples[kSamples] = {};
    TColor Colour = 0x00FF00;
    TAnalyserMouse* Mouse = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void drawSamples(TCanvas& canvas, bool fill) const;
};

// A channel name; tells its window when the caption changes.
class TLabel_D : public QLabel {
public:
    explicit TLabel_D(QWidget* parent = nullptr);
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    TColor FontColour() const { return fontColour_; }
    void SetFontColour(TColor c);

    bool FontChange = true;
    std::function<void()> OnChange;
    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::string caption_;
    TColor fontColour_ = 0x00FF00;
};

// The display area: black, carries the traces and the cursor line.
class TAnalyserDisplay : public QWidget {
public:
    using QWidget::QWidget;
    TAnalyserMouse Mouse;
    std::function<void()> OnDoubleClick;
    bool CursorShown = false;
    int CursorX = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// The sweep's progress: red up to the share of patterns taken.
class TProgressBox : public QWidget {
public:
    using QWidget::QWidget;
    int Taken = 0;   // patterns 0..100

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TMyAnalyser : public QWidget {
public:
    static constexpr int kChannels = 8;
    static constexpr int kSysEntries = 10;
    static constexpr int kTimeEntries = 7;

    explicit TMyAnalyser(QWidget* parent = nullptr);
    ~TMyAnalyser() override;

    // ---- the clock tables ----
    // Steps between two patterns minus one of a Sys index; 0 outside the list.
    static int32_t SysClockDividerOf(int index);
    // 50 ms ticks per pattern of a Time index; 1 outside the list.
    static int32_t TimeBaseTicksOf(int index);
    int32_t SysClockDivider() const;
    int32_t TimeBaseTicks() const;

    // ---- what the component drives ----
    void SetSample(int index, uint8_t pattern);
    void RefreshTraces();
    void FillTriggerList();
    void LayoutChannels();
    void SetFill(bool on);

    // ---- properties ----
    bool GetAufnahme() const { return aufnahme_; }
    void SetAufnahme(bool on);
    bool GetTriggerPositiv() const { return triggerPositiv_; }
    void SetTriggerPositiv(bool on);
    bool GetToolsVisible() const { return toolsVisible_; }
    void SetToolsVisible(bool on);
    int GetTriggerIndex() const;
    void SetTriggerIndex(int i);
    void SetCaption(const std::string& text);
    std::string Caption() const { return caption_; }
    void TranslateCaption();
    // The progress bar's patterns.
    int Progress() const;

    // ---- handlers ----
    void RB_SystemClick();
    void RB_TimeClick();
    void RB_ExtClick();
    // Selects a clock as a click does: 0 Sys, 1 Time, 2 Ext.
    void SelectClock(int clock);
    void SB_StartClick() { ManualTrigger = true; }
    void TriggerBtnClick() { SetTriggerPositiv(!triggerPositiv_); }
    void ToolBtnClick() { SetToolsVisible(!toolsVisible_); }
    void TriggerComboChange();
    void PB_DisplayMouseDown(int button, int x);
    void PB_DisplayMouseMove(int x);
    void PB_DisplayMouseUp(int button, int x);
    void DrawCursor(int x);
    bool CursorShown() const;
    int CursorX() const;
    void PrintBtnClick();

    // ---- printing ----
    void DrawTo(TCanvas& canvas, bool bw, bool background, int pw, int ph, TPreviewDlg* preview);
    void Print();

    bool ManualTrigger = false;
    int32_t RowHeight = 20;
    int32_t TraceWidth = 200;

    // Print settings.
    double PrintZoom = 0.5;
    int32_t PrintOriginX = 0, PrintOriginY = 0;
    std::vector<std::string> Comments;
    std::string Headline;
    int32_t ZoomPosition = 120;
    bool BlackWhite = false, PageCenter = true;
    int32_t PrinterIndex = -1, Orientation = 0;
    bool Background = false;
    int32_t PrintOffsetX = 0, PrintOffsetY = 0;
    int32_t PreviewOffsetX = 0, PreviewOffsetY = 0;

    // Controls.
    QFrame* Panel2;
    QToolButton *ToolBtn, *PrintBtn, *SB_Start;
    QCheckBox* cb_Fill;
    QGroupBox *TriggerGroup, *TimebaseGroup;
    QToolButton* TriggerBtn;
    QFrame *P_Color, *P_Fortschritt;
    TProgressBox* PaintBox1;
    QComboBox* TriggerCombo;
    QRadioButton *RB_System, *RB_Time, *RB_Ext;
    QComboBox *CB_Systemtakt, *CB_TimeBase;
    QFrame* P_Display;
    TAnalyserDisplay* PB_Display;
    TLabel_D* Labels[kChannels];
    TKanalDisplay* Traces[kChannels];

    // When set, Print hands the window to it instead of a printer.
    static std::function<void(TMyAnalyser&)>& PrintHook();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void layoutControls();
    void updateLamp();

    bool aufnahme_ = false;
    bool triggerPositiv_ = true;
    bool toolsVisible_ = true;
    std::string caption_ = "Logikanalyser";
};

} // namespace vk
