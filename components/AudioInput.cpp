/*
 * Holds the process-wide audio backend and implements TAudioInput, which lists the backend's input
 * names, opens one device and fills four fixed buffers from it. Buffers are queued by number into
 * queue_, oldest first; Poll copies whatever the capture has recorded into the front buffer, marks
 * it done once it is full and shifts the queue. Close stops the capture and marks each buffer
 * still queued as done. The flags whdrPrepared and whdrDone are how the caller learns each
 * buffer's state, and AllocateBuffers must run before Poll can fill anything.
 */
#include "components/AudioInput.h"

#include "core/Translation.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace vk {

namespace {
// One backend serves every TAudioInput; the names are read only in the constructor, so installing
// a backend later leaves the names of existing objects as they are.
TAudioBackend* gBackend = nullptr;
}

TAudioBackend* AudioBackend() { return gBackend; }
void SetAudioBackend(TAudioBackend* backend) { gBackend = backend; }

TAudioInput::TAudioInput()
{
    // Entry 0 stands for no device, so deviceCount_ is the number of real devices and device id i
    // is names_[i + 1].
    names_.push_back(ByLanguage("KEIN", "NONE", "NONE"));
    if (gBackend)
        for (const std::string& n : gBackend->InputNames())
            names_.push_back(n);
    deviceCount_ = int(names_.size()) - 1;
}

TAudioInput::~TAudioInput() { Close(); }

void TAudioInput::SetDeviceID(int id)
{
    // The open state is taken before Close, so switching from device 0 to 1 while open reopens on
    // 1, while switching to -1 only closes.
    const bool wasOpen = IsOpen();
    Close();
    deviceId_ = id;
    if (id >= 0 && id < deviceCount_ && wasOpen)
        Open();
}

void TAudioInput::Open()
{
    if (IsOpen() || deviceId_ < 0 || deviceId_ >= deviceCount_ || !gBackend)
        return;
    std::string error;
    capture_ = gBackend->Open(deviceId_, error);
    // A failed open leaves capture_ null, so IsOpen stays false and Start, Poll and Queue do
    // nothing.
    if (!capture_)
        MessageBox(error.empty() ? "The audio device cannot be opened." : error, "Audio Device", MB_OK);
}

void TAudioInput::Close()
{
    if (!capture_)
        return;
    // As a reset: the queued buffers come back marked done.
    capture_->Stop();
    // Marking the queued buffers done hands them back to the caller as finished, even when they
    // are only partly filled; the queue is then empty.
    for (int i = 0; i < queued_; ++i)
        headers_[size_t(queue_[size_t(i)])].Flags |= whdrDone;
    queued_ = 0;
    capture_.reset();
}

void TAudioInput::Start()
{
    if (!capture_)
        return;
    std::string error;
    // A failed start also closes the device, so a caller that tests IsOpen sees it closed.
    if (!capture_->Start(error)) {
        MessageBox(error.empty() ? "The audio device cannot be started." : error, "Audio Device", MB_OK);
        Close();
    }
}

void TAudioInput::Stop()
{
    if (capture_)
        capture_->Stop();
}

void TAudioInput::AllocateBuffers()
{
    // Only buffers of the wrong size are reassigned, so a second call keeps the existing memory
    // and contents.
    for (TWaveHeader& h : headers_)
        if (h.Data.size() != size_t(kFrames) * 2)
            h.Data.assign(size_t(kFrames) * 2, 0);
}

bool TAudioInput::queued(int buffer) const
{
    // Only the first queued_ entries are live; numbers left beyond them are ignored.
    return std::find(queue_.begin(), queue_.begin() + queued_, buffer) != queue_.begin() + queued_;
}

void TAudioInput::Queue(int buffer)
{
    // A buffer already in the queue keeps its flags and its place, so queuing it twice never
    // duplicates it.
    if (queued(buffer))
        return;
    TWaveHeader& h = headers_[size_t(buffer)];
    // The flags are cleared even when the buffer cannot be queued, so with the device closed the
    // buffer ends up neither prepared nor done.
    h.Flags = 0;
    if (!capture_ || queued_ == kBufferCount)
        return;
    h.Flags = whdrPrepared;
    h.Recorded = 0;
    queue_[size_t(queued_++)] = buffer;
}

void TAudioInput::Unprepare(int buffer)
{
    // A queued buffer keeps whdrPrepared, because the device may still write into it.
    if (!queued(buffer))
        headers_[size_t(buffer)].Flags &= ~uint32_t(whdrPrepared);
}

void TAudioInput::Poll()
{
    if (!capture_)
        return;
    while (queued_ > 0) {
        // Only the front buffer is filled; the later queued buffers wait until it is full.
        TWaveHeader& h = headers_[size_t(queue_[0])];
        if (h.Data.size() < size_t(kFrames) * 2)
            return;   // not allocated: nothing can be recorded into it
        // Recorded counts frames, and each frame is two int16 values, so after 5000 frames the
        // read of at most 6025 frames starts at element 10000.
        const size_t room = size_t(kFrames) - h.Recorded;
        const size_t got = capture_->Read(h.Data.data() + size_t(h.Recorded) * 2, room);
        h.Recorded += uint32_t(got);
        // A partly filled buffer stays at the front, and the next Poll continues where this one
        // stopped.
        if (h.Recorded < uint32_t(kFrames))
            return;
        h.Flags |= whdrDone;
        // Shifting the remaining numbers one place left keeps the queue oldest first.
        std::copy(queue_.begin() + 1, queue_.begin() + queued_, queue_.begin());
        --queued_;
    }
}

} // namespace vk
