/*
 * Connects a browser element to logic pins. Input 0 gives the address text and inputs 1..5 are
 * edge triggers; outputs carry busy, title and address. Each step does exactly one of three
 * things: reports a busy backend's state, navigates to a changed address text, or acts on one
 * falling edge. Without an element or a backend the step does nothing.
 */
#include "panel/controls/BT_Browser.h"

#include "platform/Canvas.h"

namespace vk {

namespace {
enum : int { kUrl, kRefresh, kNavigate, kForward, kBack, kHome };
}

void TBTBrowser::AfterConstruction()
{
    TFrontComponentOf<TFP_Browser>::AfterConstruction();
    SetupFront(6, 3, "TFP_Browser", "www", 18088);
}

void TBTBrowser::NameInputs()
{
    NamePins(true, 0, {"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"});
}

void TBTBrowser::NameOutputs()
{
    NamePins(false, 0, {"/BSY", "$NME", "$URL"});
}

std::string TBTBrowser::GetDefaultName() const
{
    return "Browser";
}

void TBTBrowser::SimStart()
{
    // An empty LastUrl makes the first step with a non-empty address navigate.
    LastUrl.clear();
    if (TFP_Browser* e = Element())
        e->CancelNavigation();
}

void TBTBrowser::Calculate()
{
    TFP_Browser* e = Element();
    IBrowserBackend* b = e ? e->Browser() : nullptr;
    if (!b)
        return;
    // While busy, the inputs are not read and output 0 is driven high. The title output falls back
    // to the URL when the title is empty.
    if (b->IsBusy()) {
        const std::string url = b->Url();
        if (!url.empty()) {
            const std::string title = b->Title();
            SetOutputText(2, url);
            SetOutputText(1, title.empty() ? url : title);
            e->CurrentAddress = url;
        }
        SetOutputHigh(0, true);
        return;
    }
    const std::string text = InputText(kUrl);
    SetOutputHigh(0, false);
    // While a navigation is pending, input changes wait for a later step.
    if (e->NavigationPending())
        return;
    // A changed address navigates once. An empty text leaves LastUrl as it was, so it differs
    // again every step and the triggers below are skipped while the field stays empty.
    if (text != LastUrl) {
        if (text.empty())
            return;
        e->RequestNavigate(text);
        LastUrl = text;
        return;
    }
    const bool home = InputHigh(kHome);
    // Home keeps its level in LastLevel[4], outside the slots 0..3 the loop uses. It acts on the
    // falling edge and, unlike the loop, does not end the step.
    if (home != LastLevel[4]) {
        LastLevel[4] = home;
        if (!home) {
            SetOutputHigh(0, true);
            e->RequestNavigate(e->HomeAddress);
        }
    }
    // At most one of these acts in a step: a later edge keeps its old level
    // and is seen in a following step.
    for (int in = kRefresh; in <= kBack; ++in) {
        const bool level = InputHigh(in);
        bool& last = LastLevel[size_t(in - kRefresh)];
        if (level == last)
            continue;
        last = level;
        // Only falling edges act; a rising edge just records its level.
        if (level)
            continue;
        switch (in) {
        case kRefresh:
            SetOutputHigh(0, true);
            b->Refresh();
            break;
        case kNavigate:
            // With empty text the Navigate edge is consumed without navigating.
            if (!text.empty()) {
                SetOutputHigh(0, true);
                e->RequestNavigate(text);
            }
            break;
        case kForward:
            SetOutputHigh(0, true);
            b->Forward();
            break;
        case kBack:
            SetOutputHigh(0, true);
            b->Back();
            break;
        }
        return;
    }
}

void TBTBrowser::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 2;
    canvas.Pen.Color = 0x808080;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 7, cy - 33, cx + 23, cy - 9);
    canvas.Rectangle(cx - 15, cy - 26, cx + 15, cy - 2);
    canvas.Rectangle(cx - 23, cy - 19, cx + 7, cy + 5);
    canvas.Pen.Width = 1;
}

} // namespace vk
