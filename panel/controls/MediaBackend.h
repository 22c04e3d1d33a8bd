#pragma once
// What the media player element needs of a player: open a file by name,
// show video in a rectangle of a given widget, play, stop, length, position
// and seeking in milliseconds. The program plays through Qt Multimedia;
// tests put a recording fake in its place.
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vk {

class IMediaBackend {
public:
    virtual ~IMediaBackend() = default;
    // False when the file cannot be played; the player is then closed.
    virtual bool Open(const std::string& path, QWidget* display, const QRect& videoRect) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void SetVideoRect(const QRect& r) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual int64_t LengthMs() const = 0;
    virtual int64_t PositionMs() const = 0;
    virtual void Seek(int64_t ms) = 0;
};

using MediaBackendFactory = std::function<std::unique_ptr<IMediaBackend>()>;
// The factory new players use; a null factory restores Qt Multimedia's.
void SetMediaBackendFactory(MediaBackendFactory f);
std::unique_ptr<IMediaBackend> MakeMediaBackend();
// The Qt Multimedia player.
std::unique_ptr<IMediaBackend> MakeQtMediaBackend();

} // namespace vk
