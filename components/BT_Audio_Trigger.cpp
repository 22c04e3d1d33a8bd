/*
 * Runs the audio input component. At start it allocates the four buffers, opens the chosen device
 * and queues every buffer. On each Calculate it polls the device, queues again any buffer that is
 * neither done nor prepared, and reads one frame out of the current buffer. The frame is chosen
 * from the time elapsed since BufferStart, at 44100 frames a second. Once that index runs past the
 * buffer, the current buffer is released and the first done buffer becomes current with a fresh
 * BufferStart.
 */
#include "components/BT_Audio_Trigger.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

namespace vk {

// Outputs by index; "L" (index 1) is drawn at the top.
const TComponentRow kAudioTriggerRow{
    .ClassName = "TBTAudioTrigger", .Prefix = {"AUD"}, .DefaultName = {"Audioeingang", "Audio input", "Entrée Audio"},
    .HelpContext = 18566, .Inputs = 0, .Outputs = 2, .OutputNames = "R L", .HasDialog = true};

// Each component owns its own TAudioInput, so the device names are read once for each component,
// when it is made.
TBTAudioTrigger::TBTAudioTrigger() : Audio(std::make_unique<TAudioInput>()) {}

TBTAudioTrigger::~TBTAudioTrigger() = default;

void TBTAudioTrigger::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    // DeviceIndex follows the base class fields, and LoadFromStream reads it back in the same
    // order.
    w.WriteInteger(DeviceIndex);
}

void TBTAudioTrigger::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    DeviceIndex = r.ReadInteger();
}

int TBTAudioTrigger::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int index = DeviceIndex;
    dlg.PropScrollbox->AddCombo(Translate("Eingang"), index, Audio->DeviceNames(), 180);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // A negative index is not stored, so DeviceIndex keeps its previous value.
    if (index >= 0)
        DeviceIndex = index;
    optionRows.Apply(*this);
    return result;
}

void TBTAudioTrigger::PrepareStart()
{
    // The buffers' memory is made here, outside the steps.
    Audio->AllocateBuffers();
    BufferStart = GetClock().PerformanceCounter();
    // DeviceIndex counts the no-device entry as 0, so subtracting 1 gives the device id; an index
    // of 0 becomes -1, which SetDeviceID stores without opening and Open then refuses.
    Audio->SetDeviceID(DeviceIndex - 1);
    Audio->Open();
    if (Audio->IsOpen())
        Audio->Start();
    // Every buffer is queued even when the device is closed; in that case Queue only clears their
    // flags.
    for (int i = 0; i < TAudioInput::kBufferCount; ++i)
        Audio->Queue(i);
    LeftSample = 0;
}

void TBTAudioTrigger::SimStop()
{
    if (Audio->IsOpen())
        Audio->Stop();
    Audio->Close();
}

int64_t TBTAudioTrigger::frameIndex() const
{
    const IClock& clock = GetClock();
    // Elapsed counter ticks divided by ticks per second give seconds, and multiplying by 44100
    // gives the frame: 0.1 s elapsed gives frame 4410.
    const long double seconds =
        (long double)(clock.PerformanceCounter() - BufferStart) / (long double)clock.PerformanceFrequency();
    return int64_t(seconds * TAudioInput::kRate);
}

void TBTAudioTrigger::Calculate()
{
    using H = TAudioInput;
    Audio->Poll();
    // A buffer with neither flag was handed back and cleared further down, so it returns to the
    // queue to be recorded again.
    for (int i = 0; i < H::kBufferCount; ++i)
        if (!(Audio->Header(i).Flags & (H::whdrDone | H::whdrPrepared)))
            Audio->Queue(i);
    int64_t e = frameIndex();
    // Frame 11025 or later lies past the last frame of a quarter-second buffer.
    if (e > H::kFrames - 1) {
        // The current buffer has been read through: the next recorded one.
        Audio->Unprepare(CurrentBuffer);
        // After Unprepare has cleared prepared where the buffer is not queued, clearing done as
        // well lets the next Calculate queue the buffer again.
        Audio->Header(CurrentBuffer).Flags &= ~uint32_t(H::whdrDone);
        // The lowest-numbered done buffer becomes current, which is not necessarily the oldest
        // recording. When no buffer is done, the old one stays current, e stays past its end and
        // the samples keep their last values.
        for (int i = 0; i < H::kBufferCount; ++i) {
            if (Audio->Header(i).Flags & H::whdrDone) {
                CurrentBuffer = i;
                BufferStart = GetClock().PerformanceCounter();
                e = frameIndex();
                break;
            }
        }
    }
    const H::TWaveHeader& h = Audio->Header(CurrentBuffer);
    // Samples are read only when e lies inside the buffer and its memory exists; otherwise the
    // outputs repeat the previous samples.
    if (e >= 0 && e <= H::kFrames - 1 && h.Data.size() >= size_t(H::kFrames) * 2) {
        LeftSample = h.Data[size_t(e) * 2];
        RightSample = h.Data[size_t(e) * 2 + 1];
    }
    // Samples are signed 16-bit values, so dividing by 32767 and multiplying by 100 maps full
    // scale to about plus or minus 100; a sample of 16384 gives about 50.
    SetOutputValue(outRight, RightSample / 32767 * 100);
    SetOutputValue(outLeft, LeftSample / 32767 * 100);
}

void TBTAudioTrigger::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsClear;
    // A loudspeaker: a box with a cone opening to the right.
    canvas.Rectangle(cx - 10, cy - 24, cx, cy - 4);
    const TPoint cone[] = {{cx, cy - 24}, {cx + 10, cy - 34}, {cx + 10, cy + 6}, {cx, cy - 4}};
    canvas.Polyline(cone);
}

void RegisterAudioTriggerClasses()
{
    RegisterClass<TBTAudioTrigger>();
}

} // namespace vk
