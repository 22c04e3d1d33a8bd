#pragma once
// A front-panel area that plays a sound or video file under control of the
// circuit; video shows inside the element's frame. The step only records
// what it wants (play, stop, seek); the element carries the requests out
// on the panel's side, so the step neither blocks nor allocates.
#include "panel/base/FP_Element.h"
#include "panel/controls/MediaBackend.h"

#include <QTimer>

#include <array>
#include <functional>

namespace vk {

class THotkey;

class TMediPlayer : public TFP_Element {
    VK_ELEMENT(TMediPlayer)
public:
    TMediPlayer();
    ~TMediPlayer() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    bool GetPublished() const override { return false; }
    void StandAloneFiles(std::vector<std::string>& files) const override;

    // Opens the file, shows video inside the frame and moves to the middle
    // (a video shows its middle frame as a still). Failures leave it closed.
    void OpenMedia();
    bool IsOpen() const { return Backend && Backend->IsOpen(); }
    int64_t LengthMs() const { return IsOpen() ? Backend->LengthMs() : 0; }
    int64_t PositionMs() const { return IsOpen() ? Backend->PositionMs() : 0; }

    // Requests of the step, carried out in order by ApplyRequests (queued
    // on the element's thread); at most kMaxRequests wait.
    enum class TRequest : uint8_t { Play, Stop, Seek };
    void RequestPlay() { Record(TRequest::Play, 0); }
    void RequestStop() { Record(TRequest::Stop, 0); }
    void RequestSeek(int64_t ms) { Record(TRequest::Seek, ms); }
    void ApplyRequests();
    size_t PendingRequests() const { return requestCount_; }
    static constexpr size_t kMaxRequests = 16;

    void HotkeyHandler(THotkey& h);

    std::string FileName;
    std::function<void()> ResetCallback;
    std::unique_ptr<IMediaBackend> Backend;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Record(TRequest r, int64_t ms);
    struct Pending {
        TRequest kind;
        int64_t ms;
    };
    std::array<Pending, kMaxRequests> requests_{};
    size_t requestCount_ = 0;
    QTimer applyTimer_;
    QSize openedSize_;
};

} // namespace vk
