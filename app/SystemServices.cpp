/*
 * Connects the component library's hooks to Qt and to the panel window. The audio backend lists
 * sound-card inputs and opens one as a capture in the format waveFormat builds. TSoundOutput plays
 * wave files through one QSoundEffect per stored name. InstallSystemServices sets the backend,
 * swaps the library's sound player for one that calls TSoundOutput while keeping the old player,
 * and routes panel keys and program information to the panel window. RemoveSystemServices empties
 * these hooks again; the installed lambdas hold the panel window's raw pointer, so it has to run
 * before that window goes.
 */
#include "app/SystemServices.h"

#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/WebLink.h"
#include "components/BT_Hotkey_Senden.h"
#include "components/SystemBlocks.h"
#include "components/SystemInfo.h"
#include "core/Hotkey.h"
#include "platform/Paths.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace vk {

Q_LOGGING_CATEGORY(lcAudio, "velmarok.audio")

namespace {

// The same format both checks a device in Open and builds the capture's source, so a device that
// passed the check records exactly this.
QAudioFormat waveFormat()
{
    QAudioFormat f;
    f.setSampleRate(TAudioInput::kRate);
    f.setChannelCount(2);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

class TQtCapture : public TAudioCapture {
public:
    explicit TQtCapture(const QAudioDevice& device) : source_(device, waveFormat()) {}
    ~TQtCapture() override { source_.stop(); }

    bool Start(std::string& error) override
    {
        // QAudioSource::start() without an argument returns the device's own QIODevice, which Read
        // pulls from.
        io_ = source_.start();
        if (!io_ || source_.error() != QAudio::NoError) {
            error = "The audio device cannot be started (error " + std::to_string(int(source_.error())) + ").";
            io_ = nullptr;
            return false;
        }
        return true;
    }
    void Stop() override
    {
        source_.stop();
        io_ = nullptr;
    }
    size_t Read(int16_t* frames, size_t maxFrames) override
    {
        if (!io_)
            return 0;
        // Whole frames only; the rest waits for the next call.
        const qint64 avail = io_->bytesAvailable() / TAudioInput::kBlockAlign;
        const qint64 want = std::min<qint64>(avail, qint64(maxFrames)) * TAudioInput::kBlockAlign;
        if (want <= 0)
            return 0;
        const qint64 got = io_->read(reinterpret_cast<char*>(frames), want);
        // A failed read (-1) returns 0 frames.
        return got > 0 ? size_t(got / TAudioInput::kBlockAlign) : 0;
    }

private:
    QAudioSource source_;
    QIODevice* io_ = nullptr;
};

// The backend lives for the whole program; gSound exists only between install and removal;
// gPreviousPlayer holds the library's player for RemoveSystemServices.
TQtAudioBackend gAudioBackend;
std::unique_ptr<TSoundOutput> gSound;
TSoundPlayer gPreviousPlayer;

} // namespace

std::vector<std::string> TQtAudioBackend::InputNames()
{
    std::vector<std::string> names;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        names.push_back(d.description().toStdString());
    return names;
}

std::unique_ptr<TAudioCapture> TQtAudioBackend::Open(int id, std::string& error)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    // The id indexes the device list in the order InputNames returns it, as long as the list did
    // not change between the two calls.
    if (id < 0 || id >= inputs.size()) {
        error = "The audio device is not present.";
        return nullptr;
    }
    // A device that cannot record the wave format is refused rather than opened with another
    // format.
    if (!inputs[id].isFormatSupported(waveFormat())) {
        error = "The audio device does not record 44100 Hz, 16-bit stereo.";
        return nullptr;
    }
    return std::make_unique<TQtCapture>(inputs[id]);
}

// ---- wave playback

struct TSoundOutput::Impl {
    std::map<std::string, std::unique_ptr<QSoundEffect>> players;
};

TSoundOutput::TSoundOutput() : impl_(std::make_unique<Impl>()) {}
TSoundOutput::~TSoundOutput() = default;

std::string TSoundOutput::Resolve(const std::string& storedName)
{
    if (storedName.empty())
        return {};
    const std::string local = ToLocalPath(storedName);
    if (FileExists(local))
        return local;
    // When the stored name is not a file as it stands, it is searched for in the program folder
    // without regard to case.
    return FindFileNoCase(ProgramFolder(), local);
}

void TSoundOutput::Play(const std::string& storedName)
{
    // Checked at every call, so a device plugged in later is used; the warning is written only
    // once.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!reportedNoDevice_)
            qCWarning(lcAudio) << "no audio output device: sounds are not played";
        reportedNoDevice_ = true;
        return;
    }
    auto it = impl_->players.find(storedName);
    if (it == impl_->players.end()) {
        // The first start of a file makes its player; a file that is not
        // there is reported once and then stays silent.
        std::unique_ptr<QSoundEffect> made;
        const std::string file = Resolve(storedName);
        if (file.empty()) {
            qCWarning(lcAudio) << "sound file not found:" << QString::fromStdString(storedName);
        } else {
            made = std::make_unique<QSoundEffect>();
            made->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
        }
        // A missing file is cached as a null player, so it is not looked up again and its warning
        // appears once.
        it = impl_->players.emplace(storedName, std::move(made)).first;
    }
    QSoundEffect* player = it->second.get();
    if (!player)
        return;
    // Stopping first makes a new start of a playing file begin again from the start.
    player->stop();
    player->play();
}

// ---- composition

void InstallSystemServices(TForm1& form)
{
    SetAudioBackend(&gAudioBackend);
    gSound = std::make_unique<TSoundOutput>();
    // The old player is kept so that RemoveSystemServices can put it back.
    gPreviousPlayer = SoundPlayer();
    SoundPlayer() = [](const std::string& file) {
        if (gSound)
            gSound->Play(file);
    };
    TFrontplatte* panel = form.PanelWindow();
    // The library's shift bits become Qt modifiers; the key code goes on unchanged.
    PanelKeySink() = [panel](uint16_t key, uint8_t shift, bool down) {
        Qt::KeyboardModifiers mods;
        if (shift & ssShift)
            mods |= Qt::ShiftModifier;
        if (shift & ssAlt)
            mods |= Qt::AltModifier;
        if (shift & ssCtrl)
            mods |= Qt::ControlModifier;
        // Digits, letters and the space bar have Qt's codes.
        if (down)
            panel->FormKeyDown(key, mods);
        else
            panel->FormKeyUp(key, mods);
    };
    TProgramInfoSource& info = ProgramInfoSource();
    info.PanelCaption = [panel] { return panel->windowTitle().toStdString(); };
    // The panel's tab index counts from 0; the program info reports it counting from 1.
    info.ActivePanel = [panel] { return panel->TabIndex() + 1; };
    info.WebServerRunning = [panel] { return panel->WebLink().Connected(); };
}

void RemoveSystemServices()
{
    SetAudioBackend(nullptr);
    // The old player is restored only when an install ran, so a removal without an install does
    // not overwrite the player with an empty one.
    if (gSound)
        SoundPlayer() = gPreviousPlayer;
    gSound.reset();
    PanelKeySink() = {};
    ProgramInfoSource() = {};
}

} // namespace vk
