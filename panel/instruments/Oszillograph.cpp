/*
 * Implements the two-channel oscilloscope window. Each channel holds 101 samples, indices 0 to
 * 100, written by AddSample, which in live mode repaints only the columns around the new sample.
 * LastIndex marks the newest sample, so drawing breaks the trace just after it. TScopeDisplay
 * paints nothing itself but calls OnPaint, which the window points at DrawScreen. The control
 * panel sets the trigger mode, the time base and the volts per division of A and B, and the colour
 * style picks the display's colours for screen and print.
 */
#include "panel/instruments/Oszillograph.h"

#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/InstrumentPrint.h"
#include "panel/instruments/InstrumentWidgets.h"
#include "platform/Canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace vk {

namespace {

const char* const kTimeDivTexts[TOscillograph::kTimeDivEntries] = {
    "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms", "500 ms", "1 s", "2 s", "5 s", "10 s"};
// Factors in the order of the Time/Div texts; each equals its entry in milliseconds, from 1 for "1
// ms" to 10000 for "10 s".
const int32_t kTimeDivFactors[TOscillograph::kTimeDivEntries] = {1, 2, 5, 10, 20, 50, 100, 200, 500,
                                                                 1000, 2000, 5000, 10000};
// The 1-2-5 ranges that VoltsPerDiv computes by index; both channel combos list them in this
// order.
const char* const kRangeTexts[TOscillograph::kRangeEntries] = {
    "1 µV", "2 µV", "5 µV", "10 µV", "20 µV", "50 µV", "100 µV", "200 µV", "500 µV", "1 mV", "2 mV", "5 mV",
    "10 mV", "20 mV", "50 mV", "100 mV", "200 mV", "500 mV", "1 V", "2 V", "5 V", "10 V", "20 V", "50 V",
    "100 V", "200 V", "500 V", "1 kV", "2 kV", "5 kV", "10 kV", "20 kV", "50 kV", "100 kV"};
// Trigger modes in combo order. Index 1, MAN, is the only one with the manual trigger button.
const char* const kTriggerTexts[] = {"OFF", "MAN", "A", "B", "TRG"};

const TScopeColours kStyles[3] = {
    {0x800000, 0xFFFF00, 0xFF0000},
    {0x646400, 0x00FF00, 0x008000},
    {0x006262, 0x00FFFF, 0x008080},
};

int roundi(double v) { return int(RoundHalfEven(v)); }

} // namespace

const TScopeColours& ScopeColours(oszillograph::TFarbStil style)
{
    // Styles above fsYellow fall back to fsBlue.
    return kStyles[style <= fsYellow ? style : fsBlue];
}

void TScopeDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    // All drawing comes from OnPaint; without it the display draws nothing.
    if (OnPaint)
        OnPaint(canvas);
}

void TScopeDisplay::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (OnDoubleClick)
        OnDoubleClick();
    else
        QWidget::mouseDoubleClickEvent(e);
}

TOscillograph::TOscillograph(QWidget* parent) : QWidget(parent)
{
    setObjectName("Oscillograph");
    setMinimumSize(300, 165);
    QFont f("MS Sans Serif");
    f.setPixelSize(11);
    setFont(f);

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    ToolBtn = MakeInstrumentButton(Panel2, "ToolBtn", ">", nullptr);
    PrintBtn = MakeInstrumentButton(Panel2, "PrintBtn", "P", "Print");
    SB_Start = MakeInstrumentButton(Panel2, "SB_Start", "T", "Trigger");
    // Hidden until the MAN trigger mode is chosen.
    SB_Start->setVisible(false);

    TriggerGroup = new QGroupBox("Trigger", Panel2);
    P_Color = new QFrame(TriggerGroup);
    P_Color->setObjectName("P_Color");
    P_Color->resize(14, 14);
    SchwelleBtn = MakeInstrumentButton(TriggerGroup, "SchwelleBtn", "V", "Trigger Volt");
    TriggerBtn = MakeInstrumentButton(TriggerGroup, "TriggerBtn", "/", "Trigger pos./neg.");
    TriggerCombo = MakeInstrumentCombo(TriggerGroup, "TriggerCombo", "Trigger");
    TriggerCombo->setStyleSheet("QComboBox { background: black; color: aqua; }");
    for (const char* t : kTriggerTexts)
        TriggerCombo->addItem(t);

    TimebaseGroup = new QGroupBox("Time/Div", Panel2);
    CB_TimeBase = MakeInstrumentCombo(TimebaseGroup, "CB_TimeBase", "Timebase");
    for (const char* t : kTimeDivTexts)
        CB_TimeBase->addItem(QString::fromUtf8(t));

    RangeGroup = new QGroupBox("V/Div", Panel2);
    RangeACombo = MakeInstrumentCombo(RangeGroup, "RangeACombo", "Channel A");
    RangeBCombo = MakeInstrumentCombo(RangeGroup, "RangeBCombo", "Channel B");
    for (const char* t : kRangeTexts) {
        RangeACombo->addItem(QString::fromUtf8(t));
        RangeBCombo->addItem(QString::fromUtf8(t));
    }

    P_Display = new QFrame(this);
    P_Display->setObjectName("P_Display");
    PB_Display = new TScopeDisplay(P_Display);
    PB_Display->setObjectName("PB_Display");
    PB_Display->setFont(QFont("Arial"));
    // Every repaint, full or of one column, redraws the whole display rectangle with its grid. The
    // paint event's region limits what reaches the screen.
    PB_Display->OnPaint = [this](TCanvas& c) {
        DrawScreen(c, TRect{0, 0, PB_Display->width(), PB_Display->height()}, true);
    };

    QObject::connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    QObject::connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    QObject::connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    QObject::connect(SchwelleBtn, &QToolButton::clicked, this, [this] { SchwelleBtnClick(); });
    QObject::connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    QObject::connect(TriggerCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { TriggerComboChange(); });
    QObject::connect(CB_TimeBase, qOverload<int>(&QComboBox::activated), this, [this](int) { CB_TimeBaseChange(); });
    QObject::connect(RangeACombo, qOverload<int>(&QComboBox::activated), this, [this](int) { RangeAComboChange(); });
    QObject::connect(RangeBCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { RangeBComboChange(); });

    // The create handler's settings.
    TranslateCaption();
    CB_TimeBase->setCurrentIndex(0);
    // Index 0 is OFF, so the manual trigger button stays hidden.
    SetTriggerIndex(0);
    PrintZoom = 1.0;
    SetTriggerPositiv(true);
    toolsVisible_ = true;
    // Sets the display frame's colour as well as the style.
    SetFarbStil(fsBlue);
    updateLamp();
    resize(470, 310);
    layoutControls();
}

TOscillograph::~TOscillograph() = default;

std::function<void(TOscillograph&)>& TOscillograph::PrintHook()
{
    // One hook for all oscillograph windows, created on first use.
    static std::function<void(TOscillograph&)> hook;
    return hook;
}

// ---- tables ----

int32_t TOscillograph::TimeDivFactorOf(int index)
{
    // Indices outside 1 to 12 give 1, which is also entry 0's factor. Index 9, "1 s", gives 1000.
    if (index < 1 || index > 12)
        return 1;
    return kTimeDivFactors[index];
}

double TOscillograph::VoltsPerDiv(int index)
{
    if (index < 0 || index >= kRangeEntries)
        return 5.0;
    static const double m[3] = {1, 2, 5};
    // Cycles 1, 2, 5 within each decade, starting at 1 µV: index 10 gives 2 × 10^-3 = 2 mV and
    // index 18 gives 1 V. Out-of-range indices give 5 V per division.
    return m[index % 3] * std::pow(10.0, index / 3 - 6);
}

const char* TOscillograph::TimeDivText(int index)
{
    return index >= 0 && index < kTimeDivEntries ? kTimeDivTexts[index] : "";
}

const char* TOscillograph::RangeText(int index)
{
    return index >= 0 && index < kRangeEntries ? kRangeTexts[index] : "";
}

// Keeps a row that leaves the display one pixel outside it. With height 300, r = -50 gives -1 and
// r = 400 gives 301, so lines run to the edge instead of to far-off coordinates.
int TOscillograph::ClampRow(double r, int height)
{
    if (!(r >= 0))   // also NaN
        r = -1;
    else if (r > height)
        r = height + 1;
    return roundi(r);
}

int32_t TOscillograph::TimeDivFactor() const
{
    return TimeDivFactorOf(CB_TimeBase->currentIndex());
}

double TOscillograph::ZoomFactorOf(int position)
{
    return InstrumentZoomFactor(position);
}

// ---- properties ----

void TOscillograph::updateLamp()
{
    SetFrameColour(P_Color, aufnahme_ ? 0x0000FF : 0xC0C0C0);
}

void TOscillograph::SetAufnahme(bool on)
{
    // Only the lamp changes; no sample data is touched.
    aufnahme_ = on;
    updateLamp();
}

void TOscillograph::SetTriggerPositiv(bool on)
{
    triggerPositiv_ = on;
    TriggerBtn->setText(on ? "/" : "\\");
}

void TOscillograph::SetToolsVisible(bool on)
{
    toolsVisible_ = on;
    TimebaseGroup->setVisible(on);
    TriggerGroup->setVisible(on);
    RangeGroup->setVisible(on);
    ToolBtn->setText(on ? ">" : "<");
    layoutControls();
}

int TOscillograph::GetTriggerIndex() const
{
    return TriggerCombo->currentIndex();
}

void TOscillograph::SetTriggerIndex(int i)
{
    TriggerCombo->setCurrentIndex(i >= 0 && i < TriggerCombo->count() ? i : -1);
    // The manual trigger button follows the requested index and shows only for MAN, index 1.
    SB_Start->setVisible(i == 1);
}

void TOscillograph::SetRangeA(double v)
{
    // v is in volts per division, as VoltsPerDiv gives it; the display repaints at once.
    rangeA_ = v;
    RepaintDisplay();
}

void TOscillograph::SetRangeB(double v)
{
    rangeB_ = v;
    RepaintDisplay();
}

void TOscillograph::SetFarbStil(oszillograph::TFarbStil s)
{
    farbStil_ = s <= fsYellow ? s : fsBlue;
    SetFrameColour(P_Display, ScopeColours(farbStil_).Background);
    RepaintDisplay();
}

void TOscillograph::SetCaption(const std::string& text)
{
    caption_ = text;
    setWindowTitle(QString::fromStdString(text));
}

void TOscillograph::TranslateCaption()
{
    SetCaption(ByLanguage("Oszillogramm", "Oscillograph", "Oscillogramme"));
}

void TOscillograph::RepaintDisplay()
{
    PB_Display->update();
}

// ---- handlers ----

void TOscillograph::TriggerComboChange()
{
    SetTriggerIndex(TriggerCombo->currentIndex());
}

void TOscillograph::CB_TimeBaseChange()
{
    // Changing the time base stops recording before the repaint.
    SetAufnahme(false);
    RepaintDisplay();
}

void TOscillograph::RangeAComboChange()
{
    SetRangeA(VoltsPerDiv(RangeACombo->currentIndex()));
}

void TOscillograph::RangeBComboChange()
{
    SetRangeB(VoltsPerDiv(RangeBCombo->currentIndex()));
}

void TOscillograph::SchwelleBtnClick()
{
    TDefault_Dlg& dlg = PropertyDialog("Trigger", 18075);
    std::string text = FloatToText(Threshold);
    // The dialog edits the threshold as text, starting from its current value.
    dlg.PropScrollbox->AddEdit(Translate("Schwelle"), text, 0, 64);
    // Only a confirmed number becomes the threshold: a cancelled dialog or a
    // typing error must not move it out of reach of the signal.
    if (dlg.ShowModal() != 1)
        return;
    // The answer is trimmed and a comma is accepted as the decimal point, so " 2,5 " becomes 2.5.
    QString t = QString::fromStdString(text).trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && std::isfinite(v))
        Threshold = v;
}

// ---- drawing ----

void TOscillograph::drawGridColumns(TCanvas& canvas, int x1, int x2)
{
    // The grid takes its size from the display, not from the rectangle being drawn.
    const int w = PB_Display->width(), h = PB_Display->height();
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    // Nine lines divide each axis into ten parts; the middle one, i = 5, is lighter.
    for (int i = 1; i <= 9; ++i) {
        canvas.Pen.Color = i == 5 ? 0xC0C0C0 : 0x808080;
        const int y = roundi(i * h / 10.0);
        canvas.MoveTo(x1 - 1, y);
        canvas.LineTo(x2 + 1, y);
        const int x = roundi(i * w / 10.0);
        // Vertical lines are drawn only where they fall inside (x1, x2]. At w = 400 across the
        // full width all nine appear, from 40 to 360.
        if (x1 < x && x <= x2) {
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, h);
        }
    }
}

void TOscillograph::DrawScreen(TCanvas& canvas, const TRect& r, bool withGrid)
{
    QPainter* p = canvas.Painter();
    if (p) {
        // Saving the painter lets the clip to r be undone at the end.
        p->save();
        canvas.IntersectClipRect(r);
    }
    const TScopeColours& col = ScopeColours(farbStil_);
    canvas.Pen.Color = col.Background;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = col.Background;
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(r);
    if (withGrid)
        drawGridColumns(canvas, 0, r.width());
    // Ten vertical divisions and 100 sample steps span r. A sample of v volts sits v / range
    // divisions above the middle: height 300, 1 V/div and 2.5 V give row 150 - 75 = 75.
    const double dy = r.height() / 10.0, dx = r.width() / 100.0;
    const int mid = r.height() / 2;
    const int limit = PB_Display->height();
    canvas.Pen.Color = col.Trace;
    canvas.Pen.Width = 0;
    for (int c = 0; c < 2; ++c) {
        if (!ChannelShown[c])
            continue;
        const double k = dy / (c == 0 ? rangeA_ : rangeB_);
        const float* s = Samples[c];
        canvas.MoveTo(r.left, r.top + ClampRow(mid - s[0] * k, limit));
        for (int j = 1; j <= 100; ++j) {
            const int x = r.left + roundi(j * dx), y = r.top + ClampRow(mid - s[j] * k, limit);
            // The point after the newest sample starts a new stroke, so the fresh part of a sweep
            // is not joined to the older trace ahead of it.
            if (j == LastIndex + 1)
                canvas.MoveTo(x, y);
            else
                canvas.LineTo(x, y);
        }
    }
    if (p)
        p->restore();
}

void TOscillograph::AddSample(int a, int c, bool live, double v)
{
    if (a < 0 || a > 100 || c < 0 || c > 1)
        return;
    if (!live) {
        // A stored sample shows at the next repaint.
        Samples[c][a] = float(v);
    } else {
        // Qt draws only inside paint events: the display repaints just the
        // column of the new piece (with its grid), never the whole display.
        const int w = PB_Display->width(), h = PB_Display->height();
        const double dx = w / 100.0;
        if (a < 100)
            Samples[c][a] = float(v);
        // Repaints the columns from sample a-1 to a+1 plus a pixel of margin: at w = 400 and a =
        // 10, x runs from 35 to 45 across the full height.
        const int xl = a > 0 ? roundi((a - 1) * dx) : 0, x2 = roundi((a + 1) * dx);
        PB_Display->update(QRect(xl - 1, 0, x2 - xl + 3, h + 2));
    }
    // LastIndex follows each call, live or not.
    LastIndex = a;
}

// ---- layout ----

void TOscillograph::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutControls();
}

void TOscillograph::layoutControls()
{
    // The panel is 112 wide with the tools open and 27 folded; the display takes the rest of the
    // width, at least 1.
    const int pw = toolsVisible_ ? 112 : 27;
    Panel2->setGeometry(width() - pw, 0, pw, height());
    ToolBtn->move(pw - 26, 1);
    PrintBtn->move(pw - 26, 28);
    SB_Start->move(pw - 26, 55);
    if (toolsVisible_) {
        TriggerGroup->setGeometry(2, 84, 108, 70);
        P_Color->move(6, 18);
        SchwelleBtn->move(26, 14);
        TriggerBtn->move(54, 14);
        TriggerCombo->setGeometry(6, 42, 96, 22);
        TimebaseGroup->setGeometry(2, 156, 108, 46);
        CB_TimeBase->setGeometry(6, 18, 96, 22);
        RangeGroup->setGeometry(2, 204, 108, 72);
        RangeACombo->setGeometry(6, 18, 96, 22);
        RangeBCombo->setGeometry(6, 44, 96, 22);
    }
    P_Display->setGeometry(0, 0, std::max(width() - pw, 1), height());
    PB_Display->setGeometry(0, 0, P_Display->width(), P_Display->height());
}

// ---- printing ----

std::string TOscillograph::ScaleLine() const
{
    // Gives a line such as "T: 1 ms/div    A: 1 V/div    B: 2 mV/div    " from the combos' current
    // texts.
    return std::string("T: ") + CB_TimeBase->currentText().toStdString() + "/div    " + "A: " +
           RangeACombo->currentText().toStdString() + "/div    " + "B: " +
           RangeBCombo->currentText().toStdString() + "/div    ";
}

void TOscillograph::drawPrintGrid(TCanvas& canvas, bool bw)
{
    const int w = P_Display->width(), h = P_Display->height();
    canvas.Pen.Style = psSolid;
    for (int i = 1; i <= 9; ++i) {
        // In b/w every line is black. In colour the middle line is darker than the rest, the
        // reverse of the screen grid.
        canvas.Pen.Color = bw ? 0x000000 : (i == 5 ? 0x808080 : 0xC0C0C0);
        const int y = roundi(i * h / 10.0);
        canvas.MoveTo(0, y);
        canvas.LineTo(w, y);
        const int x = roundi(i * w / 10.0);
        // Vertical lines are kept only for 1 < x <= w-1.
        if (1 < x && x <= w - 1) {
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, h);
        }
    }
}

void TOscillograph::DrawDisplayTo(TCanvas& canvas, bool bw, bool background)
{
    const int dw = P_Display->width(), dh = P_Display->height();
    if (background) {
        // The fill uses the brush DrawTo set, and the cleared pen leaves it without an outline.
        canvas.Pen.Style = psClear;
        canvas.FillRect(TRect{0, 0, dw, dh});
        canvas.Pen.Style = psSolid;
    }
    drawPrintGrid(canvas, bw);
    const TScopeColours& col = ScopeColours(farbStil_);
    // The trace is black in b/w, the screen colour on a printed background, and the style's print
    // colour on white.
    canvas.Pen.Color = bw ? 0x000000 : (background ? col.Trace : col.PrintTrace);
    canvas.Pen.Style = psSolid;
    const int mid = dh / 2;
    for (int c = 0; c < 2; ++c) {
        if (!ChannelShown[c])
            continue;
        const double k = (dh / 10.0) / (c == 0 ? rangeA_ : rangeB_);
        const float* s = Samples[c];
        canvas.MoveTo(0, ClampRow(mid - s[0] * k, PB_Display->height()));
        // The printout stops at sample 99 and spaces samples dw/100 apart.
        for (int j = 1; j <= 99; ++j) {
            const int x = roundi(j * double(dw) / 100), y = ClampRow(mid - s[j] * k, PB_Display->height());
            if (j == LastIndex + 1)
                canvas.MoveTo(x, y);
            else
                canvas.LineTo(x, y);
        }
    }
}

void TOscillograph::DrawTo(TCanvas& canvas, bool bw, bool background, int pw, int ph, TPreviewDlg* preview)
{
    const std::string scale = ScaleLine();
    // Window sizes are kept at least 1 for the mapping.
    const int fw = std::max(width(), 1), fh = std::max(height(), 1);
    const int dl = P_Display->x(), dwid = P_Display->width(), dh = P_Display->height();
    const int n = int(Comments.size());
    MapInstrumentPrintout(canvas, {PrintZoom, PrintOriginX, PrintOriginY, PrintOffsetX, PrintOffsetY}, pw, ph, fw,
                          fh, n, dwid, dh, preview);

    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = 0;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Color = 0;
    canvas.Font.Style = fsBold;
    canvas.Font.Height = 12;
    // The headline is centred 18 units above the display. The scale line sits 10 below the
    // display, and the comments follow from 30 below it, 10 apart.
    canvas.TextOut((dwid - canvas.TextWidth(Headline)) / 2 + dl, -18, Headline);
    canvas.Font.Style = 0;
    canvas.Font.Height = 10;
    canvas.TextOut(dl, dh + 10, scale);
    for (int i = 0; i < n; ++i)
        canvas.TextOut(dl, dh + 10 * (i + 3), Comments[size_t(i)]);
    canvas.Brush.Style = bsSolid;
    // This brush is what DrawDisplayTo fills the background with.
    canvas.Brush.Color = bw ? 0xC0C0C0 : ScopeColours(farbStil_).Background;
    DrawDisplayTo(canvas, bw, background);
    canvas.Pen.Color = 0;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsClear;
    // The black frame is drawn last, over the grid and the traces.
    canvas.Rectangle(0, 0, dwid, dh);
}

void TOscillograph::Print()
{
    // A set hook replaces printing completely.
    if (PrintHook()) {
        PrintHook()(*this);
        return;
    }
    PrintInstrument(PrinterIndex, Orientation, "OSC", [this](TCanvas& canvas, int pw, int ph) {
        DrawTo(canvas, BlackWhite, Background, pw, ph, nullptr);
    });
}

void TOscillograph::PrintBtnClick()
{
    // Printing starts only when the preview returns its print result.
    if (RunInstrumentPreview(*this) == TPreviewDlg::mrPrint)
        Print();
}

} // namespace vk
