#pragma once
// Recording from a sound-card input: 16-bit stereo at 44100 frames a second
// into four buffers of a quarter second, which the device fills one after
// the other in the order they were queued. The user of the buffers polls
// their flags; nothing here waits or calls back.
//
// The device itself lies behind TAudioBackend, which the program installs
// (Qt Multimedia there, a fake in tests). Without a backend the only entry
// is the one for no device.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

// One opened input device.
class TAudioCapture {
public:
    virtual ~TAudioCapture() = default;
    virtual bool Start(std::string& error) = 0;
    virtual void Stop() = 0;
    // Up to maxFrames frames (left, right) recorded since the last call, into
    // frames; never waits and never allocates.
    virtual size_t Read(int16_t* frames, size_t maxFrames) = 0;
};

class TAudioBackend {
public:
    virtual ~TAudioBackend() = default;
    // The input devices' names, in device order.
    virtual std::vector<std::string> InputNames() = 0;
    // Opens device id (from 0) for 44100 Hz, 2 channels, 16 bits; null and
    // the system's reason when it cannot.
    virtual std::unique_ptr<TAudioCapture> Open(int id, std::string& error) = 0;
};

// The installed backend, null while there is none.
TAudioBackend* AudioBackend();
void SetAudioBackend(TAudioBackend* backend);

// The wave-in device of one component and its four buffers.
class TAudioInput {
public:
    static constexpr int kRate = 44100;
    static constexpr int kBufferCount = 4;
    static constexpr int kFrames = 11025;      // a quarter second
    static constexpr int kBlockAlign = 4;      // bytes per frame
    enum : uint32_t { whdrDone = 1, whdrPrepared = 2 };

    struct TWaveHeader {
        uint32_t Flags = 0;
        uint32_t Recorded = 0;                 // frames the device has written
        std::vector<int16_t> Data;             // kFrames frames, left then right
    };

    TAudioInput();
    ~TAudioInput();

    // "KEIN" / "NONE" first, then the devices; read when the object is made.
    const std::vector<std::string>& DeviceNames() const { return names_; }
    int DeviceCount() const { return deviceCount_; }
    int DeviceID() const { return deviceId_; }
    // An id outside the devices closes and is stored; a valid one closes,
    // is stored and opens again when the device was open.
    void SetDeviceID(int id);

    // Opens the device (nothing when open or the id is no device); an error
    // is shown in a box captioned "Audio Device".
    void Open();
    void Close();
    void Start();
    void Stop();
    bool IsOpen() const { return capture_ != nullptr; }

    // Flags := 0, then prepared and queued while the device is open.
    void Queue(int buffer);
    // Ends the preparation of a buffer that is not queued; a queued one stays.
    void Unprepare(int buffer);
    // Moves what the device recorded into the queued buffers, in queue order;
    // a filled buffer leaves the queue marked done.
    void Poll();

    TWaveHeader& Header(int buffer) { return headers_[size_t(buffer)]; }
    // Makes the buffers' memory (not in a step).
    void AllocateBuffers();

private:
    bool queued(int buffer) const;

    std::vector<std::string> names_;
    int deviceCount_ = 0;
    int deviceId_ = 0;
    std::unique_ptr<TAudioCapture> capture_;
    std::array<TWaveHeader, kBufferCount> headers_;
    std::array<int, kBufferCount> queue_{};    // buffer numbers, oldest first
    int queued_ = 0;
};

} // namespace vk
