/*
 * Implements the logic analyser window and its parts. The component writes one 8-bit pattern per
 * step with SetSample, which splits it into one bit per TKanalDisplay and advances the
 * TProgressBox; the traces are drawn when RefreshTraces is called. Each TKanalDisplay draws its
 * samples as a square wave on the black TAnalyserDisplay and passes its mouse events on, in
 * display coordinates, to the display's TAnalyserMouse, which drives the measuring cursor in
 * TMyAnalyser. TLabel_D names a channel and rebuilds the trigger list when renamed. DrawTo renders
 * the same layout onto a print or preview canvas.
 */
#include "panel/instruments/Logikanalyser.h"

#include "core/Publics.h"
#include "core/Translation.h"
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
#include <QRadioButton>
#include <QToolButton>

namespace vk {

namespace {

// Sys step rates, in the order of the Sys combo, paired with the dividers below. Divider n means
// one pattern every n+1 steps, so "1/10" maps to 9 and "Max" maps to 0, which is a pattern every
// step.
const char* const kSysTexts[TMyAnalyser::kSysEntries] = {"Max",  "1/2 ",  "1/4",   "1/10",  "1/20",
                                                         "1/40", "1/100", "1/200", "1/400", "1/1000"};
const int32_t kSysDividers[TMyAnalyser::kSysEntries] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
const char* const kTimeTexts[TMyAnalyser::kTimeEntries] = {"0.05 s", "0.1 s", "0.2 s", "0.5 s",
                                                           "1 s",    "2 s",   "5 s"};
// 50 ms ticks per pattern for each Time entry: "0.5 s" is 10 ticks and "5 s" is 100.
const int32_t kTimeTicks[TMyAnalyser::kTimeEntries] = {1, 2, 4, 10, 20, 40, 100};

int roundi(double v) { return int(RoundHalfEven(v)); }

} // namespace

// ---- trace ----

TKanalDisplay::TKanalDisplay(QWidget* parent) : QWidget(parent)
{
    // With tracking off, Qt sends move events only while a button is held, so the cursor follows
    // the mouse only during a drag.
    setMouseTracking(false);
}

// Spreads the samples over 101 steps of the width, so the last one, i = 99, stops short of the
// right edge. With w = 202, i = 1 lands at x = 2 and i = 99 at x = 198.
int TKanalDisplay::SampleX(int i, int w)
{
    return roundi(double(i) * w / 101);
}

void TKanalDisplay::drawSamples(TCanvas& canvas, bool fill) const
{
    const int w = width(), h = height();
    // High is row 0 and low is the bottom row. The edges below toggle y instead of reading the
    // value, so this relies on every sample being 0 or 1, as SetSample writes them.
    int y = Samples[0] ? 0 : h - 1;
    // Left edge of the white area under the current high run. The area starts at row 1 so the top
    // line at row 0 stays visible.
    int fillLeft = 1;
    auto fillTo = [&](int right) {
        canvas.Brush.Color = 0xFFFFFF;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(TRect{fillLeft, 1, right, h});
    };
    canvas.MoveTo(0, y);
    int x = 0;
    for (int i = 1; i < kSamples; ++i) {
        x = SampleX(i, w);
        if (Samples[i] != Samples[i - 1]) {
            if (fill) {
                // A rising edge opens a high run just right of its edge line. A falling edge fills
                // the run so far, and the edge is then drawn over the fill.
                if (Samples[i])
                    fillLeft = x + 1;
                else
                    fillTo(x);
            }
            // Each change draws the level up to x and then the vertical edge at x.
            canvas.LineTo(x, y);
            y = y == 0 ? h - 1 : 0;
            canvas.LineTo(x, y);
        } else {
            canvas.LineTo(x, y);
        }
    }
    // A run still high at the last sample is filled up to that sample's x.
    if (fill && Samples[kSamples - 1])
        fillTo(x);
}

void TKanalDisplay::DrawTrace(TCanvas& canvas) const
{
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    // Screen drawing uses the channel colour and honours Fill, with the brush left white for the
    // filled areas.
    canvas.Pen.Color = Colour;
    drawSamples(canvas, Fill);
}

void TKanalDisplay::PrintTrace(TCanvas& canvas, bool bw) const
{
    canvas.Brush.Style = bsClear;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = bw ? 0x000000 : 0xC0C0C0;
    canvas.Rectangle(-1, -2, width() - 2, height() + 1);
    canvas.Pen.Color = bw ? 0x000000 : Colour;
    canvas.Brush.Style = bsSolid;
    // Printouts never fill the high runs.
    drawSamples(canvas, false);
}

void TKanalDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    DrawTrace(canvas);
}

void TKanalDisplay::mousePressEvent(QMouseEvent* e)
{
    if (Mouse && Mouse->Down)
        Mouse->Down(int(e->button()), int(e->position().x()) + x());
}

void TKanalDisplay::mouseMoveEvent(QMouseEvent* e)
{
    if (Mouse && Mouse->Move)
        Mouse->Move(int(e->position().x()) + x());
}

void TKanalDisplay::mouseReleaseEvent(QMouseEvent* e)
{
    if (Mouse && Mouse->Up)
        Mouse->Up(int(e->button()), int(e->position().x()) + x());
}

void TKanalDisplay::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click on a trace acts as one on the display behind it, when the parent is that
    // display and has a handler.
    if (auto* d = dynamic_cast<TAnalyserDisplay*>(parentWidget()); d && d->OnDoubleClick)
        d->OnDoubleClick();
    else
        QWidget::mouseDoubleClickEvent(e);
}

// ---- label ----

TLabel_D::TLabel_D(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Applies the default green to the palette, which holds the text colour.
    SetFontColour(fontColour_);
}

void TLabel_D::SetCaption(const std::string& text)
{
    // An unchanged caption does not call OnChange, so the trigger list is rebuilt only on a real
    // rename.
    if (text == caption_)
        return;
    caption_ = text;
    setText(QString::fromStdString(text));
    if (OnChange)
        OnChange();
}

void TLabel_D::SetFontColour(TColor c)
{
    fontColour_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(c));
    setPalette(pal);
}

void TLabel_D::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (OnDoubleClick)
        OnDoubleClick();
    else
        QLabel::mouseDoubleClickEvent(e);
}

// ---- display ----

void TAnalyserDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The Window colour is the black set by SetFrameColour in the window's constructor.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (CursorShown) {
        // The traces are transparent: the line shows through them.
        p.setPen(QColor(255, 255, 255));
        p.drawLine(CursorX, 0, CursorX, height());
    }
}

void TAnalyserDisplay::mousePressEvent(QMouseEvent* e)
{
    // The display's own events pass x unchanged, since it is already in display coordinates.
    if (Mouse.Down)
        Mouse.Down(int(e->button()), int(e->position().x()));
}

void TAnalyserDisplay::mouseMoveEvent(QMouseEvent* e)
{
    if (Mouse.Move)
        Mouse.Move(int(e->position().x()));
}

void TAnalyserDisplay::mouseReleaseEvent(QMouseEvent* e)
{
    if (Mouse.Up)
        Mouse.Up(int(e->button()), int(e->position().x()));
}

void TAnalyserDisplay::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (OnDoubleClick)
        OnDoubleClick();
    else
        QWidget::mouseDoubleClickEvent(e);
}

void TProgressBox::paintEvent(QPaintEvent*)
{
    // With no patterns taken nothing is drawn, and the parent frame's grey shows.
    if (Taken <= 0)
        return;
    QPainter p(this);
    // Scales Taken (0 to 100) to the box width. With width 60 and Taken 50, right is 29 and the
    // bar covers columns 0 to 28, rows 3 to height-2.
    const int right = roundi(width() * double(Taken) / 100) - 1;
    p.fillRect(QRect(QPoint(0, 3), QPoint(right - 1, height() - 2)), TColorToQColor(0x0000FF));
}

// ---- window ----

TMyAnalyser::TMyAnalyser(QWidget* parent) : QWidget(parent)
{
    setObjectName("MyAnalyser");
    setMinimumSize(300, 165);
    QFont f("MS Sans Serif");
    f.setPixelSize(11);
    setFont(f);

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    ToolBtn = MakeInstrumentButton(Panel2, "ToolBtn", ">", nullptr);
    PrintBtn = MakeInstrumentButton(Panel2, "PrintBtn", "P", "Print");
    SB_Start = MakeInstrumentButton(Panel2, "SB_Start", "T", "Trigger");
    // The fill option stays hidden; its toggle is connected to SetFill, which switches fill for
    // all traces.
    cb_Fill = new QCheckBox(QString::fromUtf8("Flächen &füllen"), Panel2);
    cb_Fill->setObjectName("cb_Fill");
    cb_Fill->setVisible(false);

    TriggerGroup = new QGroupBox("Trigger", Panel2);
    TriggerBtn = MakeInstrumentButton(TriggerGroup, "TriggerBtn", "/", "Trigger pos./neg.");
    P_Color = new QFrame(TriggerGroup);
    P_Color->setObjectName("P_Color");
    P_Color->resize(14, 14);
    P_Fortschritt = new QFrame(TriggerGroup);
    P_Fortschritt->setObjectName("P_Fortschritt");
    P_Fortschritt->resize(64, 11);
    SetFrameColour(P_Fortschritt, 0xC0C0C0);
    PaintBox1 = new TProgressBox(P_Fortschritt);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setGeometry(2, 2, 60, 7);
    TriggerCombo = MakeInstrumentCombo(TriggerGroup, "TriggerCombo", "Trigger");
    TriggerCombo->setStyleSheet("QComboBox { background: black; color: aqua; }");

    TimebaseGroup = new QGroupBox("Timebase", Panel2);
    RB_System = new QRadioButton("Sys", TimebaseGroup);
    RB_System->setObjectName("RB_System");
    RB_Time = new QRadioButton("Time", TimebaseGroup);
    RB_Time->setObjectName("RB_Time");
    RB_Ext = new QRadioButton("Ext", TimebaseGroup);
    RB_Ext->setObjectName("RB_Ext");
    CB_Systemtakt = MakeInstrumentCombo(TimebaseGroup, "CB_Systemtakt", "System clock");
    for (const char* t : kSysTexts)
        CB_Systemtakt->addItem(t);
    CB_TimeBase = MakeInstrumentCombo(TimebaseGroup, "CB_TimeBase", "Timer clock");
    for (const char* t : kTimeTexts)
        CB_TimeBase->addItem(t);
    // Sys is the starting clock, so only its divider combo is enabled.
    RB_System->setChecked(true);
    CB_TimeBase->setEnabled(false);

    P_Display = new QFrame(this);
    P_Display->setObjectName("P_Display");
    SetFrameColour(P_Display, 0x000000);
    PB_Display = new TAnalyserDisplay(P_Display);
    PB_Display->setObjectName("PB_Display");
    SetFrameColour(PB_Display, 0x000000);
    // Display mouse events go to the cursor handlers. Each trace gets the same TAnalyserMouse
    // below, so presses on a trace reach these handlers too.
    PB_Display->Mouse.Down = [this](int b, int x) { PB_DisplayMouseDown(b, x); };
    PB_Display->Mouse.Move = [this](int x) { PB_DisplayMouseMove(x); };
    PB_Display->Mouse.Up = [this](int b, int x) { PB_DisplayMouseUp(b, x); };

    QObject::connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    QObject::connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    QObject::connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    QObject::connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    QObject::connect(TriggerCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { TriggerComboChange(); });
    QObject::connect(RB_System, &QRadioButton::clicked, this, [this] { RB_SystemClick(); });
    QObject::connect(RB_Time, &QRadioButton::clicked, this, [this] { RB_TimeClick(); });
    QObject::connect(RB_Ext, &QRadioButton::clicked, this, [this] { RB_ExtClick(); });
    QObject::connect(cb_Fill, &QCheckBox::toggled, this, [this](bool on) { SetFill(on); });

    // The create handler's settings.
    TranslateCaption();
    // This first geometry uses the RowHeight and TraceWidth defaults; LayoutChannels replaces it
    // from the display's real size.
    for (int i = 0; i < kChannels; ++i) {
        auto* t = new TKanalDisplay(PB_Display);
        t->Mouse = &PB_Display->Mouse;
        t->setGeometry(60, (RowHeight + 16) * i + 12, TraceWidth, RowHeight);
        Traces[i] = t;
        auto* l = new TLabel_D(PB_Display);
        l->FontChange = false;
        QFont lf("Arial");
        lf.setPointSize(9);
        l->setFont(lf);
        l->setGeometry(2, t->y(), 50, 20);
        // OnChange is set only after the first caption, so building the labels does not rebuild
        // the trigger list each time. FillTriggerList runs once after the loop instead.
        l->SetCaption("Data " + std::to_string(i));
        l->OnChange = [this] { FillTriggerList(); };
        Labels[i] = l;
    }
    CB_TimeBase->setCurrentIndex(0);
    CB_Systemtakt->setCurrentIndex(0);
    FillTriggerList();
    // Index 0 is the manual mode, so the manual trigger button is shown.
    SetTriggerIndex(0);
    SetTriggerPositiv(true);
    toolsVisible_ = true;
    updateLamp();
    resize(470, 310);
    layoutControls();
}

TMyAnalyser::~TMyAnalyser()
{
    // The labels must not rebuild the list while the window goes.
    for (TLabel_D* l : Labels)
        l->OnChange = nullptr;
}

std::function<void(TMyAnalyser&)>& TMyAnalyser::PrintHook()
{
    // One hook shared by every analyser window, created on first use.
    static std::function<void(TMyAnalyser&)> hook;
    return hook;
}

// ---- tables ----

int32_t TMyAnalyser::SysClockDividerOf(int index)
{
    // Out-of-range indices, such as -1 from an empty combo, give 0, the same as the Max divider.
    return index >= 0 && index < kSysEntries ? kSysDividers[index] : 0;
}

int32_t TMyAnalyser::TimeBaseTicksOf(int index)
{
    // Out-of-range indices give 1 tick, the rate of the first entry.
    return index >= 0 && index < kTimeEntries ? kTimeTicks[index] : 1;
}

int32_t TMyAnalyser::SysClockDivider() const
{
    return SysClockDividerOf(CB_Systemtakt->currentIndex());
}

int32_t TMyAnalyser::TimeBaseTicks() const
{
    return TimeBaseTicksOf(CB_TimeBase->currentIndex());
}

// ---- properties ----

void TMyAnalyser::updateLamp()
{
    SetFrameColour(P_Color, aufnahme_ ? 0x0000FF : 0xC0C0C0);
}

void TMyAnalyser::SetAufnahme(bool on)
{
    // Stopping a sweep also empties the progress bar. Starting one keeps whatever the bar shows.
    if (!on) {
        PaintBox1->Taken = 0;
        PaintBox1->update();
    }
    aufnahme_ = on;
    updateLamp();
}

int TMyAnalyser::Progress() const
{
    return PaintBox1->Taken;
}

void TMyAnalyser::SetTriggerPositiv(bool on)
{
    triggerPositiv_ = on;
    TriggerBtn->setText(on ? "/" : "\\");
}

void TMyAnalyser::SetToolsVisible(bool on)
{
    toolsVisible_ = on;
    TimebaseGroup->setVisible(on);
    TriggerGroup->setVisible(on);
    ToolBtn->setText(on ? ">" : "<");
    layoutControls();
}

int TMyAnalyser::GetTriggerIndex() const
{
    return TriggerCombo->currentIndex();
}

void TMyAnalyser::SetTriggerIndex(int i)
{
    // An index outside the list clears the selection to -1. The manual trigger button follows the
    // requested index, not the clamped one, and is shown only for index 0.
    TriggerCombo->setCurrentIndex(i >= 0 && i < TriggerCombo->count() ? i : -1);
    SB_Start->setVisible(i == 0);
}

void TMyAnalyser::SetCaption(const std::string& text)
{
    caption_ = text;
    setWindowTitle(QString::fromStdString(text));
}

void TMyAnalyser::TranslateCaption()
{
    SetCaption(ByLanguage("Logikanalyser", "Logic analyser", "Analyseur logique"));
}

void TMyAnalyser::FillTriggerList()
{
    // The list is cleared and rebuilt, so the selected index is saved first. It is restored if it
    // still exists; otherwise the selection becomes -1.
    const int keep = TriggerCombo->currentIndex();
    TriggerCombo->clear();
    // Three fixed modes come first, so channel k's name is entry k + 3.
    TriggerCombo->addItem(QString::fromUtf8(ByLanguage("Manuell", "Manual", "Manuel")));
    TriggerCombo->addItem(QString::fromUtf8(ByLanguage("Schleife", "Loop", "Boucle")));
    TriggerCombo->addItem(QString::fromUtf8(ByLanguage("Extern", "External", "Externe")));
    for (TLabel_D* l : Labels)
        if (l)
            TriggerCombo->addItem(QString::fromStdString(l->Caption()));
    TriggerCombo->setCurrentIndex(keep < TriggerCombo->count() ? keep : -1);
}

// ---- handlers ----

void TMyAnalyser::RB_SystemClick()
{
    CB_Systemtakt->setEnabled(true);
    CB_TimeBase->setEnabled(false);
    // Any change of clock stops recording and clears the progress bar.
    SetAufnahme(false);
}

void TMyAnalyser::RB_TimeClick()
{
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(true);
    SetAufnahme(false);
}

void TMyAnalyser::RB_ExtClick()
{
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(false);
    SetAufnahme(false);
}

void TMyAnalyser::SelectClock(int clock)
{
    switch (clock) {
    // setChecked does not emit clicked, so each case calls its handler itself to enable the right
    // combo and stop recording.
    case 0: RB_System->setChecked(true); RB_SystemClick(); break;
    case 1: RB_Time->setChecked(true); RB_TimeClick(); break;
    case 2: RB_Ext->setChecked(true); RB_ExtClick(); break;
    default: break;
    }
}

void TMyAnalyser::TriggerComboChange()
{
    // Routed through SetTriggerIndex so the manual trigger button follows the new choice.
    SetTriggerIndex(TriggerCombo->currentIndex());
}

void TMyAnalyser::SetFill(bool on)
{
    for (TKanalDisplay* t : Traces) {
        t->Fill = on;
        t->update();
    }
}

// ---- samples ----

void TMyAnalyser::SetSample(int index, uint8_t pattern)
{
    // Indices outside 0 to 99 are ignored and leave the progress bar as it is.
    if (index < 0 || index >= TKanalDisplay::kSamples)
        return;
    // Bit k of the pattern is channel k: pattern 0x05 sets channels 0 and 2 high and all others
    // low.
    for (int k = 0; k < kChannels; ++k)
        Traces[k]->Samples[index] = (pattern >> k) & 1;
    // Only the progress bar is drawn per pattern; the traces wait for the
    // end of the sweep.
    PaintBox1->Taken = index + 1;
    // The bar counts patterns up to and including index, so index 99 shows it full.
    PaintBox1->update();
}

void TMyAnalyser::RefreshTraces()
{
    for (TKanalDisplay* t : Traces)
        t->update();
    PB_Display->update();
}

// ---- layout ----

void TMyAnalyser::LayoutChannels()
{
    // Twelve row heights share the display height after a 12-pixel top margin, and traces sit 1.5
    // rows apart. A 310-pixel display gives h = 24 and pitch 36, so tops run from 12 to 264 and
    // the last trace ends at 288.
    const int h = (PB_Display->height() - 12) / 12;
    // Traces start at x = 60, leaving the left strip to the labels at x = 2.
    const int w = PB_Display->width() - 60;
    RowHeight = h;
    TraceWidth = w;
    const int pitch = roundi(h * 15 / 10.0);
    for (int i = 0; i < kChannels; ++i) {
        const int top = i * pitch + 12;
        // Sizes are clamped at 0 for a display smaller than the margins.
        Traces[i]->setGeometry(60, top, std::max(w, 0), std::max(h, 0));
        // Each label sits at about mid-height of its trace.
        Labels[i]->setGeometry(2, top + h / 2 - 4, 50, 20);
    }
}

void TMyAnalyser::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutControls();
}

void TMyAnalyser::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Lays the channels out again from the display's size at the moment of showing.
    LayoutChannels();
}

void TMyAnalyser::layoutControls()
{
    // The panel is 122 wide with the tools open and 27 folded, and the three buttons keep 26 from
    // its right edge in both cases. On a 470-wide window the display gets 348 or 443.
    const int pw = toolsVisible_ ? 122 : 27;
    Panel2->setGeometry(width() - pw, 0, pw, height());
    ToolBtn->move(pw - 26, 1);
    PrintBtn->move(pw - 26, 28);
    SB_Start->move(pw - 26, 55);
    if (toolsVisible_) {
        TriggerGroup->setGeometry(2, 84, 118, 72);
        TriggerBtn->move(6, 16);
        P_Color->move(36, 22);
        P_Fortschritt->move(52, 23);
        TriggerCombo->setGeometry(6, 44, 106, 22);
        TimebaseGroup->setGeometry(2, 158, 118, 100);
        RB_System->setGeometry(6, 18, 50, 20);
        CB_Systemtakt->setGeometry(56, 18, 58, 22);
        RB_Time->setGeometry(6, 44, 50, 20);
        CB_TimeBase->setGeometry(56, 44, 58, 22);
        RB_Ext->setGeometry(6, 70, 50, 20);
    }
    // The display takes the rest of the width, at least 1, and the channels follow its new size.
    P_Display->setGeometry(0, 0, std::max(width() - pw, 1), height());
    PB_Display->setGeometry(0, 0, P_Display->width(), P_Display->height());
    LayoutChannels();
}

// ---- cursor ----

void TMyAnalyser::PB_DisplayMouseDown(int button, int x)
{
    // The left button never shows the cursor; any other button shows it at the press.
    if (button == int(Qt::LeftButton))
        return;
    raise();
    PB_Display->CursorShown = true;
    DrawCursor(x);
}

void TMyAnalyser::PB_DisplayMouseMove(int x)
{
    if (PB_Display->CursorShown)
        DrawCursor(x);
}

void TMyAnalyser::PB_DisplayMouseUp(int button, int)
{
    // Only the release of a non-left button hides the cursor.
    if (button != int(Qt::LeftButton) && PB_Display->CursorShown) {
        PB_Display->CursorShown = false;
        PB_Display->update();
    }
}

void TMyAnalyser::DrawCursor(int x)
{
    // The cursor is kept at or right of the traces' left edge, out of the label strip.
    PB_Display->CursorX = std::max(x, Traces[0]->x());
    PB_Display->update();
}

bool TMyAnalyser::CursorShown() const
{
    return PB_Display->CursorShown;
}

int TMyAnalyser::CursorX() const
{
    return PB_Display->CursorX;
}

// ---- printing ----

void TMyAnalyser::DrawTo(TCanvas& canvas, bool bw, bool background, int pw, int ph, TPreviewDlg* preview)
{
    const int dl = P_Display->x(), dw = P_Display->width(), dh = P_Display->height();
    const int n = int(Comments.size());
    // Maps the canvas from the print settings, page size, window size, display size and number of
    // comment lines. The resulting window origin is saved because each trace moves it below.
    MapInstrumentPrintout(canvas, {PrintZoom, PrintOriginX, PrintOriginY, PrintOffsetX, PrintOffsetY}, pw, ph,
                          width(), height(), n, dw, dh, preview);
    const TPoint origin = canvas.GetWindowOrg();

    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = 0;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Color = 0;
    canvas.Font.Style = fsBold;
    canvas.Font.Height = 12;
    // Texts wider than the display shrink to fit it.
    int tw = canvas.TextWidth(Headline);
    // A headline wider than the display scales the font by dw/tw: height 12 at 400 wide on a
    // 348-wide display becomes 10.
    if (tw > dw) {
        canvas.Font.Height = canvas.Font.Height * dw / tw;
        tw = canvas.TextWidth(Headline);
    }
    // The headline is centred over the display, 1.5 font heights above it.
    canvas.TextOut((dw - tw) / 2 + dl, -roundi(canvas.Font.Height * 1.5), Headline);
    canvas.Font.Style = 0;
    canvas.Font.Height = 10;
    // Each comment still too wide at the current height shrinks that height further. All comments
    // end up at one height at which the widest one fits.
    for (const std::string& c : Comments) {
        const int cw = canvas.TextWidth(c);
        if (cw > dw)
            canvas.Font.Height = canvas.Font.Height * dw / cw;
    }
    // Comment lines follow under the display, one font height apart.
    for (int i = 0; i < n; ++i)
        canvas.TextOut(dl, dh + canvas.Font.Height * (i + 1), Comments[size_t(i)]);

    canvas.Pen.Color = 0;
    canvas.Brush.Style = bsSolid;
    // The display area is white without a background, grey in b/w, and the screen's display colour
    // otherwise.
    canvas.Brush.Color = !background ? 0xFFFFFF
                         : bw        ? 0xC0C0C0
                                     : QColorToTColor(P_Display->palette().color(QPalette::Window));
    canvas.Rectangle(0, 0, dw, dh);

    canvas.Font.Height = 12;
    for (int i = 0; i < kChannels; ++i) {
        const TKanalDisplay* t = Traces[i];
        // Shifting the window origin by the trace's position lets each trace draw in its own
        // coordinates at its place on the display.
        canvas.SetWindowOrg(origin.x - t->x(), origin.y - t->y());
        t->PrintTrace(canvas, bw);
        canvas.Brush.Style = bsClear;
        // Names keep their screen colour only in a coloured printout with background; otherwise
        // they are black.
        canvas.Font.Color = background && !bw ? Labels[i]->FontColour() : 0;
        const std::string& cap = Labels[i]->Caption();
        // Each name ends 10 units left of its trace.
        canvas.TextOut(-canvas.TextWidth(cap) - 10, 0, cap);
        canvas.Brush.Style = bsSolid;
    }
    canvas.SetWindowOrg(origin.x, origin.y);
}

void TMyAnalyser::Print()
{
    if (PrintHook()) {
        PrintHook()(*this);
        return;
    }
    // The print callback draws with the window's BlackWhite and Background settings and no
    // preview.
    PrintInstrument(PrinterIndex, Orientation, "Plot", [this](TCanvas& canvas, int pw, int ph) {
        DrawTo(canvas, BlackWhite, Background, pw, ph, nullptr);
    });
}

void TMyAnalyser::PrintBtnClick()
{
    // The preview runs first, and only its print result starts printing.
    if (RunInstrumentPreview(*this) == TPreviewDlg::mrPrint)
        Print();
}

} // namespace vk
