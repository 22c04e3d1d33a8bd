#pragma once
// The Y(t) recorder element: a four-channel chart recorder. It keeps the
// recording (four lists of time-value points), shows it in a recorder plot
// with a control bar, follows the newest sample, stores its settings and
// print layout, reads and writes ".GRF" recorder files and serves its web
// page. Its component samples and calls back through the four callbacks.
#include "panel/base/FP_Element.h"
#include "panel/instruments/Schreiber_Kurve.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QTimer;
class QToolButton;

namespace vk {

class TGraf;
class TYT_Control;

// The time bases: list text and sample time in seconds.
struct TTimebase {
    const char* Text;
    double Seconds;
};
constexpr int kTimebaseCount = 20;
extern const TTimebase kTimebases[kTimebaseCount];
// A recording ends when its first channel holds this many points.
constexpr size_t kMaxRecorderPoints = 72000;

// The recorder file's real line: blank or "-", d.dddddddddddddd, "E", sign,
// four exponent digits (23 characters).
std::string FormatGrfReal(Extended v);
// Any decimal number with "." and an optional exponent, blanks around it.
bool ParseGrfReal(const std::string& text, double& out);

class TFPGraf : public TFP_Element {
    VK_ELEMENT(TFPGraf)
public:
    using Callback = std::function<void(TFPGraf*)>;

    // The import file, when one is set.
    void StandAloneFiles(std::vector<std::string>& files) const override
    {
        if (!ImportFile.empty())
            files.push_back(ImportFile);
    }

    explicit TFPGraf(QWidget* parent = nullptr);
    ~TFPGraf() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;
    void HotkeyDown(uint16_t key, uint8_t shift) override;
    void HotkeyUp(uint16_t key, uint8_t shift) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;
    void WebSubmit(const std::string& value) override;

    void SetBedienteilSichtbar(bool on);
    void ToggleControlBar() { SetBedienteilSichtbar(!BedienteilSichtbar); }
    void SetSampleTime(double seconds);
    void ApplyTimebase();
    void TimebaseSelected(int index);
    void AddPoint(int channel, double time, double value);
    void Follow(int n);
    void SetRunning(bool on);
    int FirstVisibleIndex() const;
    int LastVisibleIndex() const;
    void Clear();
    void RebuildCurves();
    void ZoomAll();
    void ZoomReset();
    void PageForward();
    void PageBack();
    void ReadoutChanged();
    void ButtonClick(int tag);
    // The hotkey functions: key down (1..13) and key up (5 prints).
    void HotkeyAction(int function);
    void HotkeyRelease(int function);
    void PopupOpened();
    QMenu* PopupMenu() const { return popup_; }
    void SetStatus(const std::string& text, TColor color);
    std::string StatusText() const;
    void SetUnit(const std::string& unit);
    void ApplyTextColor(TColor c);
    // Applies the stored view: the time window from 0, else the current x range.
    void ApplyStoredView();

    // Throws std::runtime_error naming the file when it cannot be written.
    void WriteGRF(const std::string& fileName);
    // Loads what the file holds up to a damaged or missing line; throws
    // std::runtime_error naming the file and line about the rest.
    void ReadGRF(const std::string& fileName);

    double TimeWindow = 0;
    double YRangeLow = -10, YRangeHigh = 10;
    std::string Unit = "mV";
    QToolButton* CornerButton = nullptr;
    bool BedienteilSichtbar = true;
    // Points never move once added: the curves keep their addresses.
    std::array<std::deque<TPlotPoint>, 4> Channels;
    TGraf* Graf = nullptr;
    double SampleTime = 0.1;
    Callback OnTimebaseChanged, OnRecord, OnPlay, OnStop;
    bool Running = false;
    bool Playback = false;
    QTimer* SampleTimer = nullptr;
    std::function<void()> OnSampleTick;
    TYT_Control* Control = nullptr;
    std::string ExportPrefix;
    std::string ImportFile;
    bool Overwrite = false;
    bool Imported = false;
    int64_t LastRepaint = 0;
    int16_t TimebaseIndex = 0;
    TStringList TimebaseTexts;

    // File dialogs of the save and load buttons; an empty answer cancels.
    static std::function<std::string(bool save, QWidget* parent)> ChooseFileHook;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void layoutParts();
    void buildPopup();
    QMenu* popup_ = nullptr;
};

} // namespace vk
