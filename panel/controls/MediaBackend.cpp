/*
 * Plays media files through Qt Multimedia behind the IMediaBackend interface, and keeps one
 * process-wide factory that MakeMediaBackend consults before falling back to that player. Each
 * Open builds a fresh QMediaPlayer, audio output and video widget, and Close tears all three down,
 * so one backend object plays one file at a time.
 */
#include "panel/controls/MediaBackend.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <atomic>

namespace vk {

namespace {

MediaBackendFactory& Factory()
{
    // Function-local static, so the factory exists on first use; an empty function means none is
    // set.
    static MediaBackendFactory f;
    return f;
}

class TQtMediaBackend final : public IMediaBackend {
public:
    ~TQtMediaBackend() override { Close(); }

    bool Open(const std::string& path, QWidget* display, const QRect& videoRect) override
    {
        Close();
        if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile())
            return false;
        player_ = std::make_unique<QMediaPlayer>();
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
        // A child of the display; it ignores the mouse so clicks still reach the display.
        video_ = new QVideoWidget(display);
        video_->setGeometry(videoRect);
        video_->setAttribute(Qt::WA_TransparentForMouseEvents);
        video_->show();
        player_->setVideoOutput(video_);
        player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        // Length and errors arrive asynchronously: wait briefly for either, as
        // the caller seeks to the middle at once.
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                         [&](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia)
                                 loop.quit();
                         });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        // Waits only when not yet loaded and no error has occurred; the timer ends the wait after
        // 3 s, and the nested loop handles other events meanwhile.
        if (player_->mediaStatus() != QMediaPlayer::LoadedMedia && player_->error() == QMediaPlayer::NoError) {
            limit.start(3000);
            loop.exec();
        }
        // A timeout, an invalid file or an error all end in Close, so a failed Open leaves IsOpen
        // false.
        if (player_->error() != QMediaPlayer::NoError || player_->mediaStatus() != QMediaPlayer::LoadedMedia) {
            Close();
            return false;
        }
        return true;
    }
    void Close() override
    {
        if (player_)
            player_->stop();
        // The player goes before the audio output and video widget it was given.
        player_.reset();
        audio_.reset();
        delete video_;
        video_ = nullptr;
    }
    bool IsOpen() const override { return player_ != nullptr; }
    void SetVideoRect(const QRect& r) override
    {
        if (video_)
            video_->setGeometry(r);
    }
    void Play() override
    {
        if (player_)
            player_->play();
    }
    void Stop() override
    {
        // The player's stop rewinds; this stop keeps the place, as a pause does.
        if (player_)
            player_->pause();
    }
    // A closed backend answers 0 for length and position.
    int64_t LengthMs() const override { return player_ ? player_->duration() : 0; }
    int64_t PositionMs() const override { return player_ ? player_->position() : 0; }
    void Seek(int64_t ms) override
    {
        if (player_)
            player_->setPosition(ms);
    }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    QVideoWidget* video_ = nullptr;
};

} // namespace

void SetMediaBackendFactory(MediaBackendFactory f)
{
    Factory() = std::move(f);
}

std::unique_ptr<IMediaBackend> MakeMediaBackend()
{
    // A non-empty factory wins; otherwise the Qt player is made.
    return Factory() ? Factory()() : MakeQtMediaBackend();
}

std::unique_ptr<IMediaBackend> MakeQtMediaBackend()
{
    return std::make_unique<TQtMediaBackend>();
}

} // namespace vk
