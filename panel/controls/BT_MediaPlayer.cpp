/*
 * Controls a media player element from falling edges on three inputs and a position percentage.
 * SimStart hooks the element's reset callback to ResetToPosition, and the destructor and
 * SetFrontElement unhook it. Calculate requests play, stop and seek and puts out the position as a
 * percentage of the length. LastPosition is shared by Calculate, SimStart and ResetToPosition, so
 * a seek is requested only when the position input moves.
 */
#include "panel/controls/BT_MediaPlayer.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

#include <cmath>

namespace vk {

void TBTMediaPlayer::AfterConstruction()
{
    TFrontComponentOf<TMediPlayer>::AfterConstruction();
    SetupFront(4, 1, "TMediPlayer", "MPL", 18087);
}

void TBTMediaPlayer::NameInputs()
{
    NamePins(true, 0, {"|RUN", "|STP", "|RST", "POS"});
}

void TBTMediaPlayer::NameOutputs()
{
    NamePins(false, 0, {"POS"});
}

std::string TBTMediaPlayer::GetDefaultName() const
{
    return ByLanguage("Medienwiedergabe", "Media player", "Lecteur Media");
}

std::string TBTMediaPlayer::GetMediaFileName() const
{
    TMediPlayer* e = Element();
    return e ? e->FileName : std::string();
}

TBTMediaPlayer::~TBTMediaPlayer()
{
    // Unhooks the callback so the element never calls a destroyed component.
    SetFrontElement(nullptr);
}

void TBTMediaPlayer::SetFrontElement(TFP_Element* e)
{
    // Only a replaced element loses the callback; the new one gets it at the next SimStart.
    if (TMediPlayer* old = Element(); old && old != e)
        old->ResetCallback = nullptr;
    TFrontComponentOf::SetFrontElement(e);
}

int64_t TBTMediaPlayer::PercentToMs(Extended p) const
{
    TMediPlayer* e = Element();
    // With a 60000 ms length, 25 percent gives 15000 ms. Without an element the result is 0.
    return e ? int64_t(RoundHalfEven(Extended(e->LengthMs()) / 100 * p)) : 0;
}

void TBTMediaPlayer::SimStart()
{
    // Runs at the start and, through the stop, at the end of a run: the
    // inversions cancel from one run to the next, and the position input,
    // lowered twice, always differs in the first step.
    if (TMediPlayer* e = Element())
        e->ResetCallback = [this] { ResetToPosition(); };
    LastPosition -= 50;
    LastRun = !LastRun;
    LastStop = !LastStop;
    LastReset = !LastReset;
}

void TBTMediaPlayer::ResetToPosition()
{
    TMediPlayer* e = Element();
    if (!e)
        return;
    // The hotkey uses the raw input; only Calculate clamps it to 0..100.
    const Extended p = InputValue(3);
    e->RequestStop();
    e->RequestSeek(PercentToMs(p));
    LastPosition = p;
}

void TBTMediaPlayer::Calculate()
{
    TMediPlayer* e = Element();
    if (!e)
        return;
    const bool run = InputHigh(0), stop = InputHigh(1), reset = InputHigh(2);
    Extended p = InputValue(3);
    // The negated test also maps a NaN to 0.
    if (!(p >= 0))
        p = 0;
    if (p > 100)
        p = 100;
    if (LastRun && !run)
        e->RequestPlay();
    if (LastStop && !stop)
        e->RequestStop();
    // A reset stops and seeks. Setting LastPosition here keeps the check below from seeking a
    // second time in the same step.
    if (LastReset && !reset) {
        e->RequestStop();
        e->RequestSeek(PercentToMs(p));
        LastPosition = p;
    }
    LastRun = run;
    LastStop = stop;
    LastReset = reset;
    const int64_t length = e->LengthMs();
    // A position of 30000 ms out of 60000 gives 50. A zero length gives 0 instead of a division.
    SetOutputValue(0, length > 0 ? Extended(e->PositionMs()) / length * 100 : 0);
    // Any change of the clamped input moves the player, edge or not.
    if (p != LastPosition) {
        e->RequestSeek(PercentToMs(p));
        LastPosition = p;
    }
}

void TBTMediaPlayer::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    DrawVerticalCaption(canvas, "Media", clBlack);
}

} // namespace vk
