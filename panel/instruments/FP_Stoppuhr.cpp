/*
 * The stopwatch shows the time between StartCount and CurrentCount as hours, minutes, seconds and
 * milliseconds. FormatElapsed builds the text. UpdateDisplay stores it in DisplayText and
 * invalidates only the digits that differ from the last text shown. Paint draws the first eight
 * characters at full height and the rest at three quarters. Menu items and hotkeys do nothing
 * themselves: they call the OnStart, OnStop and OnReset callbacks.
 */
#include "panel/instruments/FP_Stoppuhr.h"

#include "core/Gradient_Fill.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <cmath>
#include <cstdio>

namespace vk {

TStopUhr::TStopUhr()
{
    resize(128, 32);
    SetHintergrundFarbe(0xC0C0C0);
    Color = HintergrundFarbe;
    BevelOuter = bvLowered;
    BevelWidth = 2;
    CreatePopupMenu();
    SetHint(ByLanguage("Stoppuhr", "Stop watch", "Chronom\xC3\xA8tre"));
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
    }
    // Action indices 1, 2 and 3 stand for start, stop and reset, as HotkeyAction receives them.
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= RUN", "= STP", "= RST"});
}

TStopUhr::~TStopUhr() = default;

void TStopUhr::CreatePopupMenu()
{
    popup_ = new QMenu(this);
    const struct {
        const char* caption;
        int tag;
    } items[] = {{"Start", 1}, {"Stop", 2}, {"-", 0}, {"Reset", 3}};
    for (const auto& it : items) {
        // Tag 0 marks the separator and gets no action.
        if (it.tag == 0) {
            popup_->addSeparator();
            continue;
        }
        QAction* a = popup_->addAction(QString::fromUtf8(it.caption));
        const int tag = it.tag;
        QObject::connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    }
}

void TStopUhr::contextMenuEvent(QContextMenuEvent* e)
{
    popup_->popup(e->globalPos());
}

void TStopUhr::MenuClick(int tag)
{
    // Tags 1, 2 and 3 call start, stop and reset. An unknown tag or an unset callback does
    // nothing.
    const std::function<void()>* f = tag == 1 ? &OnStart : tag == 2 ? &OnStop : tag == 3 ? &OnReset : nullptr;
    if (f && *f)
        (*f)();
}

std::string TStopUhr::FormatElapsed()
{
    // The minimum of 1 keeps a zero frequency from causing a division by zero.
    const int64_t freq = std::max<int64_t>(1, GetClock().PerformanceFrequency());
    const int64_t ticks = CurrentCount - StartCount;
    // ticks x 1000 may not fit for very long times: split before multiplying.
    int64_t ms = (ticks / freq) * 1000 + (ticks % freq) * 1000 / freq;
    const int64_t h = ms / 3600000;
    // Stopping after 98 hours keeps the hours at two digits.
    if (h > 98 && OnStop)
        OnStop();
    const int64_t m = (ms - h * 3600000) / 60000;
    const int64_t s = (ms - h * 3600000 - m * 60000) / 1000;
    const int64_t f = ms - h * 3600000 - m * 60000 - s * 1000;
    char buf[64];
    // For example, 3,723,456 ms gives "01:02:03:456".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%03lld", (long long)h, (long long)m, (long long)s,
                  (long long)f);
    std::string text = buf;
    // While running, the last two digits read "00", so "…:456" shows as "…:400" and only the
    // tenths change on screen.
    if (Running)
        text.replace(text.size() - 2, 2, "00");
    return text;
}

void TStopUhr::invalidate(const TRect& r)
{
    // TRect holds right and bottom edges, which are turned into the width and height that update
    // expects.
    if (InvalidateHook)
        InvalidateHook(r);
    else
        update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

namespace {

void SetDigitFont(TCanvas& c, int height)
{
    c.Font.Name = "Arial";
    c.Font.Height = height;
    c.Font.Style = 0;
}

} // namespace

void TStopUhr::UpdateDisplay()
{
    const std::string text = FormatElapsed();
    DisplayText = text;
    // DisplayText is always refreshed, but an unchanged text repaints nothing.
    if (text == ShownText)
        return;
    const int fw = FrameWidth();
    const int big = height() - 2 * fw - 4;
    // The canvas without a painter is used only to measure text in the same font that Paint uses.
    TCanvas c(nullptr);
    SetDigitFont(c, big);
    // x0 and top must match the positions in Paint, so each invalidated box covers the digit drawn
    // there.
    const int x0 = fw + height() / 12 + 2;
    const int top = fw + 2;
    const int textHeight = c.TextHeight(text);
    const int w = c.TextWidth(text.substr(0, 8)) + c.TextWidth("l");
    const int colon = c.TextWidth(":");
    for (size_t i = 0; i < text.size(); ++i) {
        if (i < ShownText.size() && text[i] == ShownText[i])
            continue;
        // Indices 0 to 7 are "hh:mm:ss" at full height. Index 9 is the first millisecond digit,
        // measured at the smaller height and placed after the width Paint leaves before it.
        if (i < 8) {
            const int x = x0 + c.TextWidth(text.substr(0, i));
            invalidate({x, top, x + c.TextWidth(text.substr(i, 1)), top + textHeight});
        } else if (i == 9) {
            c.Font.Height = int(std::lround(big * 0.75));
            const int x = x0 + w + colon;
            invalidate({x, top, x + c.TextWidth(text.substr(i, 1)), top + textHeight});
            c.Font.Height = big;
        }
    }
    ShownText = text;
}

void TStopUhr::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int fw = FrameWidth();
    const int w = width(), h = height();
    QPainter& p = *canvas.Painter();
    // The gradient is painted only when the element is neither transparent nor following the panel
    // background.
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        GradientRect(p, {fw, fw, w - fw, h - fw}, HintergrundFarbe, true, true, ScaleColor(HintergrundFarbe, 0.92));
    p.save();
    // Clipping keeps large digits from drawing over the bevel frame.
    p.setClipRect(QRect(fw, fw, w - 2 * fw, h - 2 * fw));
    const int big = h - 2 * fw - 4;
    SetDigitFont(canvas, big);
    canvas.Font.Color = TextColor;
    canvas.Brush.Style = bsClear;
    const int x0 = fw + h / 12 + 2;
    canvas.TextOut(x0, fw + 2, DisplayText.substr(0, 8));
    const int wide = canvas.TextWidth(DisplayText.substr(0, 8)) + canvas.TextWidth("l");
    canvas.Font.Height = int(std::lround(big * 0.75));
    // The remaining characters start at index 8 with their colon, at three quarters of the height.
    if (DisplayText.size() > 8)
        canvas.TextOut(fw + h / 12 + wide + 2, fw + 2, DisplayText.substr(8));
    p.restore();
}

void TStopUhr::WriteData(TWriter& w) const
{
    // ReadData reads the fields in this same order.
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteRaw32(w, TextColor);
    WriteRaw32(w, HintergrundFarbe);
}

void TStopUhr::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    TextColor = ReadRaw32(r);
    SetHintergrundFarbe(ReadRaw32(r));
    setGeometry(x(), y(), std::max<int>(0, wd), std::max<int>(0, ht));
}

int TStopUhr::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18200);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // The background copy starts with the current colour, so it stays unchanged when its editor is
    // hidden. Both colours are applied only when the dialog returns 1.
    TColor text = TextColor, background = HintergrundFarbe;
    std::string hint = Hint;
    box.AddColor(Translate("Farbe"), text);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        TextColor = text;
        SetHintergrundFarbe(background);
        SetHint(hint);
    }
    update();
    return result;
}

} // namespace vk
