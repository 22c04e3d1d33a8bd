/*
 * Hosts a media file inside the element's frame and plays it on request. OpenMedia closes any open
 * medium, creates a backend on first use, opens the file with a video rectangle inside the frame,
 * and moves to the middle. The step side only queues Play/Stop/Seek requests into a fixed 16-entry
 * array and starts a zero-interval single-shot timer. ApplyRequests then runs the whole batch in
 * order. Hotkeys and the property dialog feed the same request path, and a resize to a new size
 * reopens the medium.
 */
#include "panel/controls/FP_MediaPlayer.h"

#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

TMediPlayer::TMediPlayer()
{
    resize(128, 96);
    BackgroundFollowsPanel = true;
    setFocusPolicy(Qt::NoFocus);
    SetHint("Media");
    // Creates ten hotkeys, each routed to HotkeyHandler.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    // The list index is the Action value HotkeyHandler switches on: 1 plays, 2 stops, 3 runs
    // ResetCallback, and 0 does nothing.
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= RUN", "= STP", "= RST"});
    // A single-shot, zero-interval timer runs ApplyRequests on the next event-loop pass, so
    // several requests in one step arrive as one batch.
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(0);
    QObject::connect(&applyTimer_, &QTimer::timeout, this, [this] { ApplyRequests(); });
}

TMediPlayer::~TMediPlayer() = default;

void TMediPlayer::OpenMedia()
{
    if (Backend)
        Backend->Close();
    // Remembers the size the medium was opened at, so resizeEvent can tell a real size change.
    openedSize_ = size();
    if (FileName.empty())
        return;
    // The backend is created lazily and kept for later reopens.
    if (!Backend)
        Backend = MakeMediaBackend();
    const int F = FrameWidth();
    const QRect video(F, F, width() - 2 * F, height() - 2 * F);
    if (!Backend->Open(FileName, this, video))
        return;
    // Moving to half the length shows a video's middle frame as a still.
    Backend->Seek(Backend->LengthMs() / 2);
}

void TMediPlayer::Record(TRequest r, int64_t ms)
{
    if (!IsOpen())
        return;
    // Beyond kMaxRequests, further requests are dropped, but the timer is still started for those
    // already queued.
    if (requestCount_ < kMaxRequests)
        requests_[requestCount_++] = {r, ms};
    // Starting only when idle keeps one pending timeout for the whole batch.
    if (!applyTimer_.isActive())
        applyTimer_.start();
}

void TMediPlayer::ApplyRequests()
{
    const size_t n = requestCount_;
    // The count is cleared before the check, so a medium closed in the meantime discards the
    // queued requests.
    requestCount_ = 0;
    if (!IsOpen())
        return;
    for (size_t i = 0; i < n; ++i) {
        switch (requests_[i].kind) {
        case TRequest::Play: Backend->Play(); break;
        case TRequest::Stop: Backend->Stop(); break;
        case TRequest::Seek: Backend->Seek(requests_[i].ms); break;
        }
    }
}

void TMediPlayer::HotkeyHandler(THotkey& h)
{
    switch (h.Action) {
    case 1: RequestPlay(); break;
    case 2: RequestStop(); break;
    case 3:
        // Action 3 does nothing when no ResetCallback is set.
        if (ResetCallback)
            ResetCallback();
        break;
    default: break;
    }
}

void TMediPlayer::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    // A new size reopens the medium (back to the middle).
    if (IsOpen() && size() != openedSize_)
        OpenMedia();
}

void TMediPlayer::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int F = FrameWidth();
    canvas.Pen.Width = 0;
    canvas.Pen.Style = psDot;
    // The dotted outline is black while editing; otherwise it is in the panel colour, so it merges
    // with the panel.
    canvas.Pen.Color = userEdit ? clBlack : PanelGlobals().PanelColor;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(F, F, width() - F, height() - F);
    // Restores solid pen and brush styles for whatever paints after this element.
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
}

void TMediPlayer::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteString(FileName);
}

void TMediPlayer::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const std::string name = r.ReadString();
    // Non-empty names are resolved through FindDataFile; an empty name stays empty, so OpenMedia
    // leaves the player closed.
    FileName = name.empty() ? name : FindDataFile(name);
    OpenMedia();
}

void TMediPlayer::StandAloneFiles(std::vector<std::string>& files) const
{
    if (!FileName.empty())
        files.push_back(FileName);
}

int TMediPlayer::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18087);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string file = FileName, hint = Hint;
    TColor background = HintergrundFarbe;
    bool adjustable = RuntimeAdjustable;
    // The dialog edits copies of the hotkeys; only key, shift flags and action are copied back,
    // and only on result 1.
    std::vector<THotkey> hotkeys;
    for (const auto& h : HotkeyList)
        hotkeys.push_back(*h);
    // The background colour row only appears when the element has its own opaque background.
    const bool backgroundRow = !BackgroundFollowsPanel && !GetBisteTransparent();
    box.AddCaption("Media");
    box.AddFile(Translate("Datei") + " [*.*]", file, 0, 300, "Media (*.*)|*.*", "");
    box.AddCaption("Hotkeys");
    for (size_t i = 0; i < hotkeys.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), hotkeys[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    if (backgroundRow)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        for (size_t i = 0; i < hotkeys.size() && i < HotkeyList.size(); ++i) {
            HotkeyList[i]->Key = hotkeys[i].Key;
            HotkeyList[i]->ShiftFlags = hotkeys[i].ShiftFlags;
            HotkeyList[i]->Action = hotkeys[i].Action;
        }
        FileName = file;
        if (backgroundRow)
            SetHintergrundFarbe(background);
        SetHint(hint);
        RuntimeAdjustable = adjustable;
    }
    // Reopens whatever the result, so the medium goes back to its middle.
    OpenMedia();
    return result;
}

} // namespace vk
