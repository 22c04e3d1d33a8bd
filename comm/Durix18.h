#pragma once
// The DURIX18 module: 18 channels (B0..B5, C0..C5, D2..D7, numbered 1..18 on
// the wire) for PWM, servo, pulse and ramp outputs, digital lines and analog
// inputs. The host keeps a copy of the module's channel table and talks to it
// in 20-byte frames led by a command letter, over the module's USB virtual
// COM port (57600 baud, 8N1) or inside the network family's data frames.
//
// Frames go through TDurix18Link, one after the other, spread over calls of
// Step: a frame is sent, its answer is taken once it is complete and the
// module's time after the send has passed, never by waiting. A frame the host
// does not fill completely goes out with zeros in the bytes it leaves.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace vk {

class TCustomComm;
class TUdpClient;

constexpr int kDurix18Channels = 18;
constexpr int kDurix18FrameSize = 20;
using TDurix18Frame = std::array<uint8_t, kDurix18FrameSize>;

struct TDURIX18 {
    uint8_t VrefCode = 0; // 0 external, 1 5 V, 2 internal 1.1 V (3 on the wire)
    uint8_t Modes[kDurix18Channels] = {};
    uint8_t Values[kDurix18Channels] = {};
    uint8_t Triggers[kDurix18Channels] = {};
    char Names[kDurix18Channels][18] = {};
    uint8_t NoResponse = 0;

    std::string Name(int channel) const; // channel 1..18
    void SetName(int channel, const std::string& text);
    // The part of a name the 17-byte field keeps: whole characters only.
    static std::string FitName(const std::string& text);

    static std::string ChannelName(int channel);
    // The mode's text in the language (0 German, else English); "-" when the
    // mode is not allowed on the channel, empty above 22. Without full the
    // text is cut before its first "(".
    static std::string ModeText(int channel, int mode, bool full, int language);
    static std::string ValueText(int mode, int value);
    static std::string TriggerText(int mode, int source, int language);
    // A mode whose output a changed write pin starts anew: the blinks,
    // pulses and one-shot ramps. The continuous sweeps run on their own.
    static bool TimedMode(int mode)
    {
        return mode >= 7 && mode <= 22 && !(mode >= 12 && mode % 2 == 0);
    }

    // The request frames (zeroed where a command leaves bytes).
    static TDurix18Frame Request(char letter, uint8_t param);
    TDurix18Frame WriteNameFrame(int channel) const;
    TDurix18Frame WriteTableFrame(char letter, int channel) const; // "D", "S", "F"
    TDurix18Frame WriteVrefFrame(); // a stored code above 1 becomes 3
    // Stores a complete answer to the request as the command says.
    void TakeAnswer(const TDurix18Frame& request, const TDurix18Frame& answer);
};

class TDurix18Link {
public:
    struct TJob {
        TDurix18Frame Request{};
        uint32_t MinDelayMs = 100; // the module's time before its answer is read
    };
    // Called after each frame: the request, the answer, whether it came complete.
    std::function<void(const TDurix18Frame&, const TDurix18Frame&, bool)> OnDone;

    TDURIX18* Table = nullptr;
    // One of them (the port object wins); neither: every frame fails at once.
    TCustomComm* Port = nullptr;
    TUdpClient* Client = nullptr;
    uint32_t SerialReadWindowMs = 100;

    void Queue(const TDurix18Frame& request, uint32_t minDelayMs = 100);
    void Clear();
    // Does what is due without waiting; true while frames are queued or out.
    bool Step();
    bool Busy() const { return active_ || !queue_.empty(); }
    size_t Pending() const { return queue_.size() + (active_ ? 1 : 0); }

private:
    void Finish(bool complete);
    std::deque<TJob> queue_;
    TJob job_;
    bool active_ = false;
    uint32_t sentAt_ = 0;
    TDurix18Frame answer_{};
    int got_ = 0;
};

// Queues the table reads and writes of the module.
void QueueReadAllNames(TDurix18Link& link);
void QueueRead(TDurix18Link& link, char letter, uint8_t param = 0); // "E", "T", "G", "W", "O"

} // namespace vk
