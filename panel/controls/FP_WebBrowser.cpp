/*
 * Hosts a browser view inside the frame of a front-panel element. CreateBrowser builds the view
 * whenever the element's parent changes or its data is read, and it frees the old view first each
 * time. Navigation requests are only recorded. A zero-interval single-shot timer then calls
 * ApplyNavigation on the next pass of the event loop, which carries out the latest waiting
 * request.
 */
#include "panel/controls/FP_WebBrowser.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QEvent>

namespace vk {

TFP_Browser::TFP_Browser()
{
    resize(200, 200);
    setMinimumSize(16, 16);
    BackgroundFollowsPanel = true;
    HintergrundFarbe = PanelGlobals().PanelColor;
    SetHint("Browser");
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(0);
    QObject::connect(&applyTimer_, &QTimer::timeout, this, [this] { ApplyNavigation(); });
}

TFP_Browser::~TFP_Browser() = default;

bool TFP_Browser::event(QEvent* e)
{
    const bool r = TFP_Element::event(e);
    // The base handler runs first; a move to or from a parent rebuilds the view, and without a
    // parent none is made.
    if (e->type() == QEvent::ParentChange)
        CreateBrowser();
    return r;
}

void TFP_Browser::StandAloneFiles(std::vector<std::string>& files) const
{
    files.push_back(WebViewLibraryFile());
}

void TFP_Browser::CreateBrowser()
{
    browser_.reset();
    // A navigation still waiting is dropped so it cannot reach the new view.
    CancelNavigation();
    if (!parentWidget())
        return;
    if (CurrentAddress.empty())
        CurrentAddress = HomeAddress;
    const int F = FrameWidth();
    browser_ = MakeBrowserBackend(this, QRect(F, F, width() - 2 * F, height() - 2 * F));
    if (browser_ && !CurrentAddress.empty() && IsBrowsableAddress(CurrentAddress))
        browser_->Navigate(CurrentAddress);
}

void TFP_Browser::RequestNavigate(const std::string& url)
{
    pendingUrl_ = url;
    pending_ = true;
    // A newer address replaces a waiting one and the running timer is not restarted, so several
    // requests before the loop runs give a single navigation to the last address.
    if (!applyTimer_.isActive())
        applyTimer_.start();
}

void TFP_Browser::CancelNavigation()
{
    applyTimer_.stop();
    pending_ = false;
}

void TFP_Browser::ApplyNavigation()
{
    if (!pending_)
        return;
    // The flag is cleared before navigating; with no view, or an address IsBrowsableAddress
    // refuses, the request is simply lost.
    pending_ = false;
    if (browser_ && IsBrowsableAddress(pendingUrl_))
        browser_->Navigate(pendingUrl_);
}

void TFP_Browser::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const bool transparent = GetBisteTransparent();
    // A transparent element draws nothing at run time; otherwise the inside gets a dotted outline,
    // black in the editor and in the panel colour at run time, filled unless transparent.
    if (transparent && !userEdit)
        return;
    const int F = FrameWidth();
    canvas.Pen.Width = 0;
    canvas.Pen.Style = psDot;
    canvas.Pen.Color = userEdit ? clBlack : PanelGlobals().PanelColor;
    canvas.Brush.Style = transparent ? bsClear : bsSolid;
    canvas.Brush.Color = HintergrundFarbe;
    canvas.Rectangle(F, F, width() - F, height() - F);
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
}

void TFP_Browser::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteString(HomeAddress);
    w.WriteString(CurrentAddress);
}

void TFP_Browser::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    std::string home = r.ReadString();
    std::string current = r.ReadString();
    // Sizes below 16 become 16, matching the constructor's minimum, and the view is then rebuilt
    // for the address just read.
    resize(std::max(w, 16), std::max(h, 16));
    HomeAddress = std::move(home);
    CurrentAddress = std::move(current);
    CreateBrowser();
}

int TFP_Browser::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18088);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string home = HomeAddress;
    box.AddCaption("HOME");
    box.AddEdit("URL", home, 0, 200);
    const int result = dlg.ShowModal();
    if (result == 1) {
        HomeAddress = home;
        CurrentAddress = home;
    }
    return result;
}

void TFP_Browser::WebBody(TStringList& lines)
{
    std::string title = browser_ ? browser_->Title() : std::string();
    if (title.empty())
        title = CurrentAddress;
    lines.push_back("<A HREF=\"" + HtmlEscape(CurrentAddress) + "\">" + HtmlEscape(title) + "</A>");
}

} // namespace vk
