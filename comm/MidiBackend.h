#pragma once
// The system's MIDI services as the MIDI interfaces use them: device lists,
// opening and closing devices, sending a short message, joining an input
// device to an output device. Received messages arrive on the backend's own
// thread as the bytes of one message, with the device id given at opening.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

using TMidiHandle = int32_t; // 0: no device

class TMidiBackend {
public:
    // Called on the backend's input thread; bytes are valid during the call.
    using TReceiver = std::function<void(int deviceId, const uint8_t* bytes, size_t len)>;

    virtual ~TMidiBackend() = default;
    // The product names of the devices now present, in device-id order.
    virtual std::vector<std::string> OutputNames() = 0;
    virtual std::vector<std::string> InputNames() = 0;
    // 0 when the device cannot be opened.
    virtual TMidiHandle OpenInput(int id) = 0;
    virtual void CloseInput(TMidiHandle h) = 0;
    virtual TMidiHandle OpenOutput(int id) = 0;
    virtual void CloseOutput(TMidiHandle h) = 0;
    // False when nothing reached the device. Allocates nothing and never
    // waits for room: a message a lagging device has no room for is dropped
    // and counted (Drops).
    virtual bool SendShort(TMidiHandle h, uint32_t message) = 0;
    virtual bool Connect(TMidiHandle in, TMidiHandle out) = 0;
    virtual void Disconnect(TMidiHandle in, TMidiHandle out) = 0;

    // Set once before the first input is opened.
    void SetReceiver(TReceiver r) { receiver_ = std::move(r); }
    // The messages dropped so far for want of room.
    uint64_t Drops() const { return drops_.load(std::memory_order_relaxed); }

protected:
    void NoteDrop() { drops_.fetch_add(1, std::memory_order_relaxed); }
    void Deliver(int deviceId, const uint8_t* bytes, size_t len)
    {
        if (receiver_)
            receiver_(deviceId, bytes, len);
    }

private:
    TReceiver receiver_;
    std::atomic<uint64_t> drops_{0};
};

// The ALSA sequencer; without a sequencer the lists are empty and nothing opens.
std::unique_ptr<TMidiBackend> CreateAlsaMidiBackend();

enum class TMidiSent : uint8_t { Sent, Refused, Dropped };
// Sends a short message on an output handle of the program's administrator:
// Dropped when the device had no room for it.
TMidiSent MidiSendShort(TMidiHandle h, uint32_t message);

} // namespace vk
