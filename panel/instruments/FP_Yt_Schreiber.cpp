/*
 * Records up to four channels of time and value samples and shows them in a TGraf plot with one
 * curve per channel. A control bar with buttons and a time-base combo, the pop-up menu, ten
 * hotkeys and web requests all end in ButtonClick, keyed by an integer tag. Starting, stopping and
 * playback are left to the OnRecord, OnStop and OnPlay callbacks, and OnSampleTick runs every 10
 * ms once the sample timer runs. The curves hold pointers into the Channels lists, and
 * RebuildCurves picks which of those samples to draw after each zoom. Settings go to the element
 * stream through WriteData and ReadData, and to an INI file through SaveState and LoadState.
 */
#include "panel/instruments/FP_Yt_Schreiber.h"

#include "core/ui/Default_Dlg.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/Schreiber_Bedienung_Yt.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vk {

// Each entry pairs the text shown in the combo with its sample interval in seconds, and
// TimebaseIndex indexes this table. ReadData uses the first and last entries as the lowest and
// highest sample time it accepts. "100 ms" sits at index 6, which is the offset used for old
// files.
const TTimebase kTimebases[kTimebaseCount] = {
    {"1 ms", 0.001}, {"2 ms", 0.002},   {"5 ms", 0.005},   {"10 ms", 0.01},   {"20 ms", 0.02},
    {"50 ms", 0.05}, {"100 ms", 0.1},   {"200 ms", 0.2},   {"500 ms", 0.5},   {"1 s", 1},
    {"2 s", 2},      {"5 s", 5},        {"10 s", 10},      {"30 s", 30},      {"1 min", 60},
    {"2 min", 120},  {"5 min", 300},    {"10 min", 600},   {"20 min", 1200},  {"30 min", 1800},
};

// ButtonClick reads file names only through this hook, so the dialogs can be replaced. A cancelled
// dialog returns an empty string, which ButtonClick treats as no file. The save dialog adds the
// GRF suffix when the name has none.
std::function<std::string(bool, QWidget*)> TFPGraf::ChooseFileHook = [](bool save, QWidget* parent) {
    const QString filter = "Graph (*.GRF)";
    QString name;
    if (save) {
        QFileDialog dlg(parent, QString(), QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("GRF");
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            name = dlg.selectedFiles().first();
    } else {
        name = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    }
    return name.toStdString();
};

namespace {

// A hotkey's Action is its index in this list. 0 does nothing, 1 to 4 record, stop, play and copy,
// 5 prints on key release, 6 to 9 zoom, 10 and 11 page the view, and 12 and 13 step the time base.
const char* const kHotkeyFunctions[] = {" ---",  "= REC", "= STP", "= PLY", "= CPY", "= PRT", "= ZM+",
                                        "= ZM-", "= ZMA", "= ZMR", "= SC+", "= SC-", "= TB+", "= TB-"};


// Labels that the word table lacks keep their German text instead of "???".
std::string Label(const char* german)
{
    const std::string t = Translate(german);
    return t == "???" ? std::string(german) : t;
}

// Changes only the text colour in the label's own palette. Every other palette role stays as it
// was.
void colorLabel(QLabel* l, TColor c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(c));
    l->setPalette(pal);
}

} // namespace

// The order of steps matters here: Hint is set before CornerButton takes it as its tooltip. Graf,
// Control and CornerButton must all exist before layoutParts places them, and Follow needs Graf
// and its curves.
TFPGraf::TFPGraf(QWidget* parent)
    : TFP_Element(parent)
{
    for (const TTimebase& t : kTimebases)
        TimebaseTexts.push_back(t.Text);
    SetHint(ByLanguage("Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)"));
    HintergrundFarbe = 0xFFFFFF;
    BackgroundFollowsPanel = false;
    BevelOuter = bvLowered;
    BevelWidth = 1;

    Graf = new TGraf(this);
    // Any zoom re-samples the curves from the channel lists so that they match the new view.
    Graf->OnZoomChanged = [this] { RebuildCurves(); };
    Graf->SetTimeMode(tmZeit);
    Graf->SetFrameWidth(0);
    Graf->AutoZoom = false;
    Graf->Raster->OnReadout = [this] { ReadoutChanged(); };
    Graf->SetStartZeit(GetClock().Now());
    Graf->PrintZoom = 0.5;
    Graf->ZoomScrollerPos = 120;
    Graf->CenterOnPage = true;
    Graf->PrinterIndex = -1;
    Graf->SetPlotColor(HintergrundFarbe);
    Graf->Raster->YLow = -10;
    Graf->Raster->YHigh = 10;
    Graf->YUnitLabel->setText("mV");

    Control = new TYT_Control(this);
    Control->OnButton = [this](int tag) { ButtonClick(tag); };
    for (const auto& t : TimebaseTexts)
        Control->TB_Combo->addItem(QString::fromStdString(t));
    // The combo stays blank until ApplyTimebase selects a valid index.
    Control->TB_Combo->setCurrentIndex(-1);
    // Only a choice made by the user fires activated. TimebaseSelected just stores the index and
    // does not change SampleTime.
    QObject::connect(Control->TB_Combo, qOverload<int>(&QComboBox::activated), this,
                     [this](int i) { TimebaseSelected(i); });
    Control->StatusLabel->setText("STOP");

    CornerButton = new QToolButton(this);
    CornerButton->setObjectName("CornerButton");
    CornerButton->setAutoRaise(true);
    CornerButton->resize(15, 15);
    CornerButton->setText("v");
    QObject::connect(CornerButton, &QToolButton::clicked, this, [this] { ToggleControlBar(); });
    CornerButton->setToolTip(QString::fromStdString(Hint));

    // This only sets up the timer and does not start it. When it fires, the tick goes to
    // OnSampleTick, if one is set.
    SampleTimer = new QTimer(this);
    SampleTimer->setTimerType(Qt::PreciseTimer);
    SampleTimer->setInterval(10);
    QObject::connect(SampleTimer, &QTimer::timeout, this, [this] {
        if (OnSampleTick)
            OnSampleTick();
    });

    // There is one curve for each of channels 0 to 3. EditProperties, WriteData and ReadData each
    // take exactly four curves.
    const TColor colors[4] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
    for (TColor c : colors)
        Graf->AddCurve()->Color = c;

    HotkeyActions = std::make_unique<TStringList>(std::begin(kHotkeyFunctions), std::end(kHotkeyFunctions));
    // Each of the ten hotkeys forwards its configured Action: key down goes to HotkeyAction and
    // key up goes to HotkeyRelease.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyRelease(k.Action); };
    }
    buildPopup();

    // The element must stay at least as wide as the control bar's speed bar and tall enough for
    // two bar heights of 45 pixels.
    setMinimumSize(Control->P_Speedbar->width(), 2 * 45);
    resize(320, 192);
    layoutParts();
    Follow(1);
}

TFPGraf::~TFPGraf()
{
    // The curves refer to the points: they go first.
    for (TKurve* k : Graf->Curves)
        k->Points.clear();
}

// Places the graph, the control bar and the corner button inside the frame. Example with a 320 x
// 192 element and a frame width of 1: the inner area is 318 x 190, the bar is placed at y 146 and
// the graph is 145 pixels high. With the bar hidden, the graph is 190 pixels high.
void TFPGraf::layoutParts()
{
    const int fw = FrameWidth();
    // Every size is kept at least 1, so a tiny element never gets negative geometry.
    const int w = std::max(width() - 2 * fw, 1), h = std::max(height() - 2 * fw, 1);
    const int barH = BedienteilSichtbar ? 45 : 0;
    // The bar keeps its place at the bottom even while it is hidden, so it does not need to be
    // moved when it is shown again.
    Control->setGeometry(fw, fw + h - 45, w, 45);
    Control->setVisible(BedienteilSichtbar);
    Graf->setGeometry(fw, fw, w, std::max(h - barH, 1));
    Graf->Relayout();
    // Puts the button in the graph's lower left corner. It is raised last so that it stays above
    // the graph.
    CornerButton->move(fw + 1, Graf->geometry().bottom() - 15);
    CornerButton->setText(BedienteilSichtbar ? "v" : "^");
    CornerButton->raise();
}

void TFPGraf::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    layoutParts();
}

void TFPGraf::SetBedienteilSichtbar(bool on)
{
    BedienteilSichtbar = on;
    layoutParts();
    // Raised so that the bar, when shown, lies above the graph.
    Control->raise();
}

// The plot is recoloured only when its colour really changes. The null check covers calls made
// before Graf exists.
void TFPGraf::SetHintergrundFarbe(TColor c)
{
    TFP_Element::SetHintergrundFarbe(c);
    if (Graf && Graf->PlotColor != c)
        Graf->SetPlotColor(c);
}

// ---- time base ----

void TFPGraf::SetSampleTime(double seconds)
{
    // A running recording is stopped (and so saved) before the new time base
    // clears it; then it starts anew with the new sample time.
    const bool wasRunning = Running, wasPlayback = Playback;
    // Example: the recorder runs at 0.1 s and index 9 (1 s) is chosen. TimebaseIndex is 6 while
    // OnStop runs, and 9 again afterwards. If no table entry matches the old sample time, the
    // index stays at the new value.
    if (wasRunning && OnStop) {
        // The file saved at the stop names the time base its points were
        // taken with, not the one about to apply.
        const int16_t wanted = TimebaseIndex;
        for (int i = 0; i < kTimebaseCount; ++i)
            if (kTimebases[i].Seconds == SampleTime)
                TimebaseIndex = int16_t(i);
        OnStop(this);
        TimebaseIndex = wanted;
    }
    SampleTime = seconds;
    if (OnTimebaseChanged)
        OnTimebaseChanged(this);
    // The data is kept during playback. In every other case the new time base starts from an empty
    // recorder.
    if (!wasPlayback && !Playback)
        Clear();
    // The run is restarted only if OnStop really stopped it, and in the same mode it had before:
    // play or record.
    if (wasRunning && !Running) {
        if (wasPlayback) {
            if (OnPlay)
                OnPlay(this);
        } else if (OnRecord) {
            OnRecord(this);
        }
    }
}

// An index outside the table leaves SampleTime unchanged and blanks the combo.
void TFPGraf::ApplyTimebase()
{
    if (TimebaseIndex >= 0 && TimebaseIndex < kTimebaseCount)
        SetSampleTime(kTimebases[TimebaseIndex].Seconds);
    const int i = TimebaseIndex >= 0 && TimebaseIndex < kTimebaseCount ? TimebaseIndex : -1;
    Control->TB_Combo->setCurrentIndex(i);
}

void TFPGraf::TimebaseSelected(int index)
{
    TimebaseIndex = int16_t(index);
}

// ---- points and view ----

void TFPGraf::AddPoint(int channel, double time, double value)
{
    // Points for channels other than 0 to 3 are dropped.
    if (channel < 0 || channel > 3)
        return;
    auto& list = Channels[size_t(channel)];
    list.push_back({time, value});
    // OnStop is called once a channel holds kMaxRecorderPoints points, and again for every point
    // after that.
    if (list.size() > kMaxRecorderPoints - 1 && OnStop)
        OnStop(this);
}

// The curves are cleared before the channel lists because they point into them. After that the
// stored view comes back and Follow redraws the empty plot.
void TFPGraf::Clear()
{
    for (TKurve* k : Graf->Curves)
        k->Points.clear();
    for (auto& c : Channels)
        c.clear();
    Graf->Raster->ClearInscriptions();
    ApplyStoredView();
    Follow(1);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
}

// With a time window set, x runs from 0 to TimeWindow. Otherwise the current x range stays. In
// both cases y takes the stored range.
void TFPGraf::ApplyStoredView()
{
    if (TimeWindow > 0)
        Graf->SetRange(YRangeHigh, YRangeLow, TimeWindow, 0);
    else
        Graf->SetRange(YRangeHigh, YRangeLow, Graf->XScale->XHigh, Graf->XScale->XLow);
}

// Moves the view to the newest sample. Example: SampleTime 0.1 with 250 points in the longest
// channel gives tEnd 25. With a TimeWindow of 10, the view becomes 15 to 25.
void TFPGraf::Follow(int n)
{
    if (Graf->AutoZoom) {
        ZoomAll();
        return;
    }
    size_t N = 0;
    for (const auto& c : Channels)
        N = std::max(N, c.size());
    const double tEnd = SampleTime * double(N);
    const double yHigh = Graf->YScale->YHigh, yLow = Graf->YScale->YLow;
    if (TimeWindow > 0) {
        Graf->SetRange(yHigh, yLow, tEnd, tEnd - TimeWindow);
        const IClock& clock = GetClock();
        const int64_t now = clock.PerformanceCounter();
        const double elapsed = double(now - LastRepaint) / double(std::max<int64_t>(clock.PerformanceFrequency(), 1));
        // The repaint is throttled to about one per pixel of time. Example: a 10 s window on a
        // 500-pixel panel repaints at most every 0.02 s.
        if (elapsed >= TimeWindow / std::max(Graf->PlotPanel->width(), 1)) {
            Graf->RepaintPlot();
            Graf->RepaintXScale();
            LastRepaint = now;
        }
    } else {
        // Without a window, one sample fits each raster pixel. The view ends at the newest
        // sample's time, SampleTime × (N − 1).
        Graf->SetRange(yHigh, yLow, tEnd - SampleTime, tEnd - SampleTime * Graf->Raster->width());
        // Scrolling by n pixels needs a drawn line to move. With fewer than two points, the plot
        // is repainted in full instead.
        if (N < 2) {
            Graf->RepaintPlot();
            Graf->RepaintXScale();
        } else {
            Graf->ScrollLeft(n);
        }
    }
}

// Converts the left edge of the view to a sample index. A zero sample time gives an infinite
// quotient, and any result that is not finite, or too large, becomes half the int range so the
// index arithmetic that follows cannot overflow.
int TFPGraf::FirstVisibleIndex() const
{
    const double v = Graf->XScale->XLow / SampleTime;
    return std::isfinite(v) && std::fabs(v) < 2e9 ? int(RoundHalfEven(v)) : (v < 0 ? INT32_MIN / 2 : INT32_MAX / 2);
}

int TFPGraf::LastVisibleIndex() const
{
    const double v = Graf->XScale->XHigh / SampleTime;
    return std::isfinite(v) && std::fabs(v) < 2e9 ? int(RoundHalfEven(v)) : (v < 0 ? INT32_MIN / 2 : INT32_MAX / 2);
}

// Thins each channel to about one sample per pixel. Example: a 20 s view at 0.01 s per sample on a
// 500-pixel raster gives d = 4, so the curve takes every fourth sample.
void TFPGraf::RebuildCurves()
{
    for (size_t ch = 0; ch < Channels.size() && ch < Graf->Curves.size(); ++ch) {
        const auto& list = Channels[ch];
        // Channels with fewer than two samples keep whatever curve points they had.
        if (list.size() < 2)
            continue;
        TKurve* k = Graf->Curves[ch];
        k->Points.clear();
        const int count = int(list.size());
        const int first = std::max(FirstVisibleIndex(), 0);
        const int last = std::min(LastVisibleIndex(), count - 1);
        // When fewer than two samples are visible, the rebuild ends here for this channel and for
        // all the channels after it.
        if (first >= last)
            return;
        const double d = std::max((Graf->XScale->XHigh - Graf->XScale->XLow) / SampleTime /
                                      std::max(Graf->Raster->width(), 1),
                                  1.0);
        // Starting one sample before the view makes the line enter from the left edge.
        k->Points.push_back(&list[size_t(first > 0 ? first - 1 : 0)]);
        for (long k2 = 1;; ++k2) {
            const long long idx = first + RoundHalfEven(Extended(k2) * d);
            // The first sample past the view is added if it exists, so the line reaches the right
            // edge.
            if (idx > last) {
                if (idx < count)
                    k->Points.push_back(&list[size_t(idx)]);
                break;
            }
            k->Points.push_back(&list[size_t(idx)]);
        }
    }
}

// Fits the view to every sample of every channel. While a run is on, this happens only with
// AutoZoom, and Follow calls it then.
void TFPGraf::ZoomAll()
{
    if (Running && !Graf->AutoZoom)
        return;
    double tmin = 1e30, tmax = -1e30, vmin = 1e30, vmax = -1e30;
    for (const auto& c : Channels)
        for (const TPlotPoint& p : c) {
            tmin = std::min(tmin, p.X);
            tmax = std::max(tmax, p.X);
            vmin = std::min(vmin, p.Y);
            vmax = std::max(vmax, p.Y);
        }
    // Flat data would give a zero-height y range, so the range is widened by 100000 on each side.
    if (vmin == vmax) {
        vmax += 100000;
        vmin -= 100000;
    }
    Graf->SetRange(vmax, vmin, tmax, tmin);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
}

// The range is reset only when a time window is set. Otherwise the call just repaints.
void TFPGraf::ZoomReset()
{
    if (TimeWindow > 0)
        Graf->SetRange(YRangeHigh, YRangeLow, TimeWindow, 0);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
}

// Shifts the view by one window width. Example: 10 to 20 becomes 20 to 30. The y axis returns to
// the stored range.
void TFPGraf::PageForward()
{
    const double hi = Graf->XScale->XHigh, lo = Graf->XScale->XLow, w = hi - lo;
    Graf->SetRange(YRangeHigh, YRangeLow, hi + w, lo + w);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
}

void TFPGraf::PageBack()
{
    const double hi = Graf->XScale->XHigh, lo = Graf->XScale->XLow, w = hi - lo;
    Graf->SetRange(YRangeHigh, YRangeLow, hi - w, lo - w);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
}

// While running, the axes and the raster cannot be edited and the time base cannot be changed.
// Stopping also ends playback, and the cursor is shown only during playback.
void TFPGraf::SetRunning(bool on)
{
    Running = on;
    Graf->AxesLocked = on;
    Graf->Raster->ReadOnly = on;
    Graf->XUnitLabel->setVisible(!on);
    Control->xPosLabel->clear();
    Control->yPosLabel->clear();
    Control->TB_Combo->setEnabled(!on);
    if (!on)
        Playback = false;
    Graf->Cursor->setVisible(Playback);
}

void TFPGraf::ReadoutChanged()
{
    Control->xPosLabel->setText(QString::fromStdString(Graf->Raster->XReadout));
    Control->yPosLabel->setText(QString::fromStdString(Graf->Raster->YReadout + " " + Unit));
}

void TFPGraf::SetStatus(const std::string& text, TColor color)
{
    Control->StatusLabel->setText(QString::fromStdString(text));
    colorLabel(Control->StatusLabel, color);
}

std::string TFPGraf::StatusText() const
{
    return Control->StatusLabel->text().toStdString();
}

// Cut to 10 characters, the size of the unit's text block in the element stream.
void TFPGraf::SetUnit(const std::string& unit)
{
    Unit = unit.substr(0, 10);
    Graf->YUnitLabel->setText(QString::fromStdString(Unit));
    Graf->YUnitLabel->adjustSize();
}

// Passing the unchanged plot colour to SetPlotColor lets Graf recolour itself with the new text
// colours already in place.
void TFPGraf::ApplyTextColor(TColor c)
{
    Graf->UnitColor = c;
    Graf->XScale->Color = c;
    Graf->YScale->TextColor = c;
    Graf->SetPlotColor(Graf->PlotColor);
}

// ---- buttons, menu, hotkeys ----

void TFPGraf::ButtonClick(int tag)
{
    // The control bar, pop-up menu, hotkeys and web actions all share these tags. Record clears
    // the data before it calls OnRecord.
    switch (tag) {
    case 1:
        Clear();
        if (OnRecord)
            OnRecord(this);
        break;
    case 2:
        if (OnStop)
            OnStop(this);
        Graf->Raster->update();
        break;
    case 3: Clear(); break;
    case 5: ZoomAll(); break;
    case 6:
        try {
            Graf->ShowPrintPreview();
        } catch (const std::exception& e) {
            MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
        }
        break;
    case 7: {
        // An empty name means the dialog was cancelled or there is no hook, and nothing is
        // written.
        const std::string f = ChooseFileHook ? ChooseFileHook(true, this) : std::string();
        if (!f.empty()) {
            try {
                WriteGRF(f);
            } catch (const std::exception& e) {
                MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
            }
        }
        break;
    }
    case 8: {
        const std::string f = ChooseFileHook ? ChooseFileHook(false, this) : std::string();
        if (!f.empty()) {
            try {
                ReadGRF(f);
            } catch (const std::exception& e) {
                MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
            }
        }
        break;
    }
    case 9: EditProperties(); break;
    case 10: Graf->CopyToClipboard(); break;
    case 11: Graf->ZoomYIn(); break;
    case 12: Graf->ZoomYOut(); break;
    case 13:
        if (OnPlay)
            OnPlay(this);
        break;
    case 14: ZoomReset(); break;
    case 15: PageBack(); break;
    case 16: PageForward(); break;
    case 17: Graf->ZoomXIn(); break;
    case 18: Graf->ZoomXOut(); break;
    default: break;
    }
}

// A null entry adds a separator. Separators count as actions, so PopupOpened's positions include
// them, and adding an item here shifts those positions.
void TFPGraf::buildPopup()
{
    popup_ = new QMenu(this);
    struct Item {
        const char* de;
        const char* en;
        const char* fr;
        int tag;
    };
    const Item items[] = {
        {"Aufnahme", "Record", "Record", 1},
        {"Wiedergabe", "Play", "Play", 13},
        {"Stop", "Stop", "Stop", 2},
        {nullptr, nullptr, nullptr, 0},
        {"Einstellungen...", "Settings...", "Setup...", 9},
        {nullptr, nullptr, nullptr, 0},
        {"Zoom alles", "Zoom all", "Zoomer tout", 5},
        {"Zoom reset", "Zoom reset", "Zoom reset", 14},
        {nullptr, nullptr, nullptr, 0},
        {"Laden...", "Load...", "Charger...", 8},
        {"Speichern...", "Save...", "Sauver...", 7},
        {"Drucken...", "Print...", "Imprimer...", 6},
        {"Zwischenablage", "Clipboard", "Presse-papiers", 10},
    };
    const int lang = UiLanguage();
    for (const Item& it : items) {
        if (!it.de) {
            popup_->addSeparator();
            continue;
        }
        // Any language other than English or French gets the German text.
        const char* text = lang == LangEnglish ? it.en : lang == LangFrench ? it.fr : it.de;
        QAction* a = popup_->addAction(QString::fromUtf8(text));
        const int tag = it.tag;
        // The tag is captured by value, so each action keeps its own tag once the loop variable
        // changes.
        QObject::connect(a, &QAction::triggered, this, [this, tag] { ButtonClick(tag); });
    }
    QObject::connect(popup_, &QMenu::aboutToShow, this, [this] { PopupOpened(); });
}

// Disables the actions at positions 5, 7, 8 and 9 of the menu while a run is on, and enables them
// again otherwise.
void TFPGraf::PopupOpened()
{
    const QList<QAction*> actions = popup_->actions();
    for (int i : {5, 7, 8, 9})
        if (i < actions.size())
            actions[i]->setEnabled(!Running);
}

void TFPGraf::contextMenuEvent(QContextMenuEvent* e)
{
    popup_->popup(e->globalPos());
}

// Maps a hotkey Action (see kHotkeyFunctions) to the matching ButtonClick tag. Action 5 is handled
// on release instead.
void TFPGraf::HotkeyAction(int function)
{
    QComboBox* combo = Control->TB_Combo;
    switch (function) {
    case 1: ButtonClick(1); break;
    case 2: ButtonClick(2); break;
    case 3: ButtonClick(13); break;
    case 4: ButtonClick(10); break;
    case 6: ButtonClick(11); break;
    case 7: ButtonClick(12); break;
    case 8: ButtonClick(5); break;
    case 9: ButtonClick(14); break;
    case 10: ButtonClick(16); break;
    case 11: ButtonClick(15); break;
    case 12:
        // Steps only while the combo is enabled, which means not while running. A blank combo (-1)
        // steps up to index 0. The new index is stored but not applied.
        if (combo->isEnabled() && combo->currentIndex() < combo->count() - 1) {
            combo->setCurrentIndex(combo->currentIndex() + 1);
            TimebaseSelected(combo->currentIndex());
        }
        break;
    case 13:
        if (combo->isEnabled() && combo->currentIndex() > 0) {
            combo->setCurrentIndex(combo->currentIndex() - 1);
            TimebaseSelected(combo->currentIndex());
        }
        break;
    default: break;
    }
}

// Printing runs on key release. Errors are shown in a message box instead of leaving the handler.
void TFPGraf::HotkeyRelease(int function)
{
    if (function != 5)
        return;
    try {
        Graf->Print();
    } catch (const std::exception& e) {
        MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
    }
}

void TFPGraf::HotkeyDown(uint16_t key, uint8_t shift)
{
    TFP_Element::HotkeyDown(key, shift);
}

void TFPGraf::HotkeyUp(uint16_t key, uint8_t shift)
{
    TFP_Element::HotkeyUp(key, shift);
}

// ---- property dialog ----

int TFPGraf::EditProperties()
{
    // The dialog edits only these copies. Nothing on the element changes unless the dialog returns
    // 1.
    std::string low = FormatValue(YRangeLow), high = FormatValue(YRangeHigh);
    std::string unit = Unit;
    int tb = TimebaseIndex;
    // TimeMode 1 or 2 becomes combo index 0 or 1, and the result is clamped back to 1 or 2.
    int mode = Graf->TimeMode - 1;
    std::string window = FormatValue(TimeWindow);
    TColor colors[4];
    int pens[4];
    for (int i = 0; i < 4; ++i) {
        colors[i] = Graf->Curves[size_t(i)]->Color;
        pens[i] = Graf->Curves[size_t(i)]->PenWidth;
    }
    TColor bk = HintergrundFarbe, grid = Graf->Raster->GridColor, zero = Graf->Raster->ZeroColor,
           text = Graf->UnitColor;
    std::string prefix = ExportPrefix, import = ImportFile, hint = Hint;
    bool overwrite = Overwrite, soft = Graf->SoftScrolling, autoZoom = Graf->AutoZoom;

    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Label("Bereich"));
    box.AddRange(Label("Bereich"), low, high);
    box.AddEdit(Label("Einheit"), unit, 10, 64);
    box.AddCaption(Label("Zeitbasis"));
    box.AddCombo(Label("Abtastrate"), tb, TimebaseTexts, 120);
    box.AddCombo(Label("Anzeige"), mode, {Label("Relativ"), Label("Absolut")}, 120);
    box.AddEdit(Label("Zeitfenster") + " [s]", window, 10, 64);
    box.AddCaption(Label("Farbe"));
    for (int i = 0; i < 4; ++i)
        box.AddColor(Label("Kanal") + " " + std::to_string(i + 1), colors[i]);
    box.AddCaption(Label("Stiftbreite"));
    for (int i = 0; i < 4; ++i)
        box.AddSpin(Label("Kanal") + " " + std::to_string(i + 1), pens[i], 0, 10, 64);
    box.AddCaption(Label("Farbe"));
    box.AddColor(Label("Hintergrund"), bk);
    box.AddColor(Label("Raster"), grid);
    box.AddColor(Label("Nulllinien"), zero);
    box.AddColor(Label("Text"), text);
    box.AddCaption(Label("Export"));
    box.AddEdit(Label("Dateipräfix"), prefix, 0, 120);
    box.AddCheck(Label("Datei überschreiben"), overwrite);
    box.AddCaption(Label("Import"));
    box.AddFile(Label("Datei"), import, 0, 200, "Graph (*.GRF)|*.GRF", "GRF");
    box.AddCaption(Label("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Label("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Label("Optionen"));
    box.AddCheck(Label("Soft-Scrolling"), soft);
    box.AddCheck(Label("Auto-Zoom"), autoZoom);
    box.AddEdit(Label("Hinweistext"), hint, 0, 200);
    const int result = dlg.ShowModal();
    if (result != 1)
        return result;

    Graf->SetTimeMode(uint8_t(std::clamp(mode + 1, 1, 2)));
    for (int i = 0; i < 4; ++i) {
        Graf->Curves[size_t(i)]->Color = colors[i];
        Graf->Curves[size_t(i)]->PenWidth = pens[i];
    }
    Graf->Raster->GridColor = grid;
    Graf->Raster->ZeroColor = zero;
    HintergrundFarbe = bk;
    ExportPrefix = prefix;
    ImportFile = import;
    Overwrite = overwrite;
    Graf->SoftScrolling = soft;
    Graf->AutoZoom = autoZoom;
    SetHint(hint);
    // A changed time base goes through SetSampleTime, which may stop the run, save it, clear the
    // data and restart it. The clear uses the old y range, which ApplyStoredView replaces further
    // down.
    if (tb != TimebaseIndex) {
        TimebaseIndex = int16_t(tb);
        ApplyTimebase();
    }
    Unit = unit.substr(0, 10);
    YRangeLow = ParseValue(low);
    YRangeHigh = ParseValue(high);
    TimeWindow = ParseValue(window);
    ApplyTextColor(text);
    SetUnit(Unit);
    ApplyStoredView();
    Graf->RepaintPlot();
    Graf->RepaintYScale();
    Graf->RepaintXScale();
    update();
    return result;
}

// ---- element stream ----

void TFPGraf::WriteData(TWriter& w) const
{
    // ReadData must read these fields in the same order. The fields up to TimebaseIndex are read
    // for every version, AutoZoom through the comment lines only from version 40, and TimeWindow
    // from version 41.
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteReal48(w, SampleTime);
    WriteReal48(w, YRangeLow);
    WriteReal48(w, YRangeHigh);
    // The bytes after the unit are zero, never stale memory.
    WriteTextBlock(w, Unit, 10);
    WriteRaw8(w, Graf->SoftScrolling ? 1 : 0);
    WriteRaw16(w, TimebaseIndex);
    w.WriteBoolean(Graf->AutoZoom);
    // One colour, and further down one pen width, for each of the four curves.
    for (const TKurve* k : Graf->Curves)
        w.WriteInteger(int32_t(k->Color));
    w.WriteInteger(int32_t(Graf->Raster->GridColor));
    w.WriteInteger(int32_t(Graf->Raster->ZeroColor));
    w.WriteInteger(int32_t(Graf->UnitColor));
    for (const TKurve* k : Graf->Curves)
        w.WriteInteger(k->PenWidth);
    w.WriteString(ExportPrefix);
    w.WriteString(ImportFile);
    w.WriteBoolean(Overwrite);
    w.WriteBoolean(BedienteilSichtbar);
    w.WriteInteger(Graf->TimeMode);
    w.WriteInteger(Graf->PrintOriginX);
    w.WriteInteger(Graf->PrintOriginY);
    w.WriteInteger(Graf->PreviewOffsetX);
    w.WriteInteger(Graf->PreviewOffsetY);
    w.WriteInteger(Graf->ZoomScrollerPos);
    w.WriteFloat(Graf->PrintZoom);
    w.WriteString(Graf->Headline);
    w.WriteBoolean(Graf->BlackWhite);
    w.WriteBoolean(Graf->CenterOnPage);
    w.WriteBoolean(Graf->PrintBackground);
    w.WriteInteger(Graf->PrinterIndex);
    w.WriteInteger(Graf->Orientation);
    w.WriteInteger(int32_t(Graf->Comments.size()));
    for (const auto& l : Graf->Comments)
        w.WriteString(l);
    w.WriteFloat(TimeWindow);
}

// Example for the range check: a sample time outside 0.001 to 1800 s, or NaN, which fails every
// comparison, becomes 0.1.
void TFPGraf::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int w = ReadRaw16(r), h = ReadRaw16(r);
    SampleTime = ReadReal48(r);
    // A damaged record must not leave a sample time the timer cannot use.
    if (!(SampleTime >= kTimebases[0].Seconds && SampleTime <= kTimebases[kTimebaseCount - 1].Seconds))
        SampleTime = 0.1;
    YRangeLow = ReadReal48(r);
    YRangeHigh = ReadReal48(r);
    Unit = ReadTextBlock(r, 10);
    Graf->SoftScrolling = ReadRaw8(r) != 0;
    TimebaseIndex = ReadRaw16(r);
    Graf->YUnitLabel->setText(QString::fromStdString(Unit));
    // Old files counted the time bases from "100 ms".
    if (version < 3)
        TimebaseIndex = int16_t(TimebaseIndex + 6);
    ApplyTimebase();
    // Each stored size is kept at least 1 pixel.
    resize(std::max(w, 1), std::max(h, 1));
    layoutParts();
    if (version >= 40) {
        Graf->AutoZoom = r.ReadBoolean();
        for (TKurve* k : Graf->Curves)
            k->Color = TColor(r.ReadInteger());
        Graf->Raster->GridColor = TColor(r.ReadInteger());
        Graf->Raster->ZeroColor = TColor(r.ReadInteger());
        ApplyTextColor(TColor(r.ReadInteger()));
        for (TKurve* k : Graf->Curves)
            k->PenWidth = std::clamp(r.ReadInteger(), 0, 10);
        ExportPrefix = r.ReadString();
        ImportFile = r.ReadString();
        if (!ImportFile.empty())
            ImportFile = FindDataFile(ImportFile);
        Overwrite = r.ReadBoolean();
        SetBedienteilSichtbar(r.ReadBoolean());
        Graf->SetTimeMode(uint8_t(r.ReadInteger()));
        Graf->PrintOriginX = r.ReadInteger();
        Graf->PrintOriginY = r.ReadInteger();
        Graf->PreviewOffsetX = r.ReadInteger();
        Graf->PreviewOffsetY = r.ReadInteger();
        Graf->ZoomScrollerPos = std::clamp(r.ReadInteger(), 0, 200);
        Graf->PrintZoom = double(r.ReadFloat());
        Graf->Headline = r.ReadString();
        Graf->BlackWhite = r.ReadBoolean();
        Graf->CenterOnPage = r.ReadBoolean();
        Graf->PrintBackground = r.ReadBoolean();
        // A damaged negative index means the default printer.
        Graf->PrinterIndex = std::max(r.ReadInteger(), -1);
        // Only the low 7 bits of the orientation are kept.
        Graf->Orientation = r.ReadInteger() & 0x7F;
        const size_t at = r.stream().position();
        const int32_t n = r.ReadInteger();
        // The check assumes each stored line takes at least two bytes, so a negative count, or one
        // larger than half of the remaining bytes, fails at the position of the count before any
        // line is read.
        if (n < 0 || size_t(n) * 2 > r.stream().remaining())
            r.fail("comment line count " + std::to_string(n), at);
        Graf->Comments.clear();
        for (int32_t i = 0; i < n; ++i)
            Graf->Comments.push_back(r.ReadString());
    }
    if (version >= 41)
        TimeWindow = double(r.ReadFloat());
    ApplyStoredView();
    Graf->RepaintPlot();
    Graf->RepaintYScale();
    Graf->RepaintXScale();
}

// ---- retained state ----

void TFPGraf::SaveState(TIniFile& ini, const std::string& prefix)
{
    // Stored under the section "prefix.ElementName". LoadState looks for exactly these seven keys.
    const std::string s = prefix + "." + ElementName;
    ini.WriteFloat(s, "yRangeLow", YRangeLow);
    ini.WriteFloat(s, "yRangeHigh", YRangeHigh);
    ini.WriteString(s, "yRangeUnit", Unit);
    ini.WriteInteger(s, "TimebaseIndex", TimebaseIndex);
    ini.WriteBool(s, "Softscroll", Graf->SoftScrolling);
    ini.WriteBool(s, "Autozoom", Graf->AutoZoom);
    ini.WriteBool(s, "Controls", BedienteilSichtbar);
}

bool TFPGraf::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string s = prefix + "." + ElementName;
    // A check returns true only when all seven keys are present, and it changes nothing.
    if (checkOnly) {
        for (const char* key : {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex", "Softscroll",
                                "Autozoom", "Controls"})
            if (!ini.ValueExists(s, key))
                return false;
        return true;
    }
    if (Imported) {
        // The imported file's settings win over the stored ones once.
        Imported = false;
        return true;
    }
    // Missing keys keep the current values. The time base index is clamped to the int16 range
    // before it is narrowed.
    YRangeLow = ini.ReadFloat(s, "yRangeLow", YRangeLow);
    YRangeHigh = ini.ReadFloat(s, "yRangeHigh", YRangeHigh);
    Unit = ini.ReadString(s, "yRangeUnit", Unit).substr(0, 10);
    TimebaseIndex = int16_t(std::clamp(ini.ReadInteger(s, "TimebaseIndex", TimebaseIndex), -32768, 32767));
    Graf->SoftScrolling = ini.ReadBool(s, "Softscroll", Graf->SoftScrolling);
    Graf->AutoZoom = ini.ReadBool(s, "Autozoom", Graf->AutoZoom);
    SetBedienteilSichtbar(ini.ReadBool(s, "Controls", BedienteilSichtbar));
    ApplyTimebase();
    SetUnit(Unit);
    Graf->SetRange(YRangeHigh, YRangeLow, Graf->XScale->XHigh, Graf->XScale->XLow);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
    return true;
}

// ---- web ----

void TFPGraf::WebPageSnapshot(TStringList& lines)
{
    // The combo is read on its own thread. The select is named 'T', which WebSubmit expects as the
    // first character of the submitted value.
    WebTitle(lines);
    lines.push_back("</BR>");
    lines.push_back("<form action=\"/Submit\" method=\"post\">");
    int current = -1;
    int width = 0;
    std::string hint;
    RunOnThreadOf(this, [&] {
        current = Control->TB_Combo->currentIndex();
        width = Control->TB_Combo->width();
        hint = Control->TB_Combo->toolTip().toStdString();
    });
    WebSelect(lines, TimebaseTexts, current, width, hint, 'T');
    lines.push_back("</BR>");
    lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
    lines.push_back("</form>");
}

void TFPGraf::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TFPGraf::WebExtras(TStringList& lines)
{
    // Areas for the bar's buttons are listed only while the bar is visible. The code of each area
    // is the one WebAction translates. The whole element comes last as code 1.
    WebSnapshotMapOpen(lines);
    RunOnThreadOf(this, [&] {
        if (BedienteilSichtbar) {
            const std::pair<QToolButton*, int> areas[] = {
                {Control->SB_Start, 6},     {Control->SB_Stop, 7},       {Control->SB_Play, 13},
                {Control->SB_ZoomPlus, 4},  {Control->SB_ZoomMinus, 5},  {Control->sb_ZoomReset, 3},
                {Control->SB_ZoomAll, 11},  {Control->sb_PagePlus, 10},  {Control->sb_PageMinus, 9},
                {Control->sb_ZoomXPlus, 14}, {Control->sb_ZoomXMinus, 15},
            };
            for (const auto& [b, code] : areas)
                lines.push_back(WebAreaRect(code, ControlRect(b), b->toolTip().toStdString()));
        }
        lines.push_back(WebAreaRect(16, ControlRect(CornerButton), CornerButton->toolTip().toStdString()));
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
    });
    lines.push_back("</map>");
}

// Translates a web code to the ButtonClick tag of the same button. Code 16 toggles the control
// bar, and unknown codes go to the base element.
void TFPGraf::WebAction(int code)
{
    // Web requests arrive on the web link's thread; the recorder's lists and
    // widgets belong to the user-interface thread.
    int tag = 0;
    switch (code) {
    case 3: tag = 14; break;
    case 4: tag = 11; break;
    case 5: tag = 12; break;
    case 6: tag = 1; break;
    case 7: tag = 2; break;
    case 9: tag = 15; break;
    case 10: tag = 16; break;
    case 11: tag = 5; break;
    case 13: tag = 13; break;
    case 14: tag = 17; break;
    case 15: tag = 18; break;
    case 16: RunOnThreadOf(this, [this] { ToggleControlBar(); }); return;
    default: TFP_Element::WebAction(code); return;
    }
    RunOnThreadOf(this, [this, tag] { ButtonClick(tag); });
}

// Example: "T9" gives n = 9, which selects "1 s". A number that does not parse, has trailing
// characters or lies outside ±100000 gives 0.
void TFPGraf::WebSubmit(const std::string& value)
{
    if (value.empty())
        return;
    int n = 0;
    const std::string rest = value.substr(1);
    char* end = nullptr;
    const long v = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() && *end == 0 && v >= -100000 && v <= 100000)
        n = int(v);
    RunOnThreadOf(this, [this, value, n] {
        if (value[0] == 'T') {
            // An index the combo does not have blanks the combo, while TimebaseSelected still
            // stores n.
            Control->TB_Combo->setCurrentIndex(n >= 0 && n < Control->TB_Combo->count() ? n : -1);
            TimebaseSelected(n);
        }
        update();
    });
}

} // namespace vk
