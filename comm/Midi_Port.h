#pragma once
// MIDI message ports: one port per kind of MIDI short message, whose pins are
// the message's fields. Send ports build a short message from their pins and
// send it when the compared value changes or the clock falls; receive ports
// keep the messages the input thread hands them and show them one at a time,
// each announced by a low pulse of the clock pin.
//
// QueueMessage runs on the MIDI input thread; it reads only the filter values
// the step left for it and writes only the preallocated queue. Everything
// else runs in the step.
#include "comm/MidiBackend.h"
#include "hardware/framework/Io_ports.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vk {

// status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23
constexpr uint32_t PackShortMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}
constexpr uint8_t MidiStatus(uint32_t m) { return uint8_t(m & 0xFF); }
constexpr uint8_t MidiData1(uint32_t m) { return uint8_t(m >> 8 & 0xFF); }
constexpr uint8_t MidiData2(uint32_t m) { return uint8_t(m >> 16 & 0xFF); }

// Pin values to MIDI fields: rounded to the nearest integer (halves to the
// even neighbour), limited to the field's range; NaN gives 0.
uint8_t ClampMidiChannel(Extended v);
uint8_t ClampMidiData(Extended v);
// 0..16383, split into the low 7 bits (lo) and the high 7 bits (hi).
uint16_t ClampMidi14(Extended v, uint8_t& lo, uint8_t& hi);

// The bytes of one short message as a device delivered them, to a packed
// message. A message without its status byte (running status), a truncated
// one, a system-exclusive or real-time byte inside data, or a byte too many,
// gives false and is dropped.
bool ParseShortMessage(const uint8_t* bytes, size_t len, uint32_t& message);
// How many data bytes follow status; -1 for a status that is no short message.
int MidiDataLength(uint8_t status);

class TMidiPort : public TIOPort {
public:
    TMidiPort();
    std::string ClassName() const override { return "TMidiPort"; }

    // Receive ports: keep m when it is of the port's kind and passes the
    // filters. Called on the MIDI input thread.
    virtual void QueueMessage(uint32_t m) {}
    // Receive ports: put m on the pins.
    virtual void ApplyMessage(uint32_t m) {}
    virtual void SetChannelFilter(bool on) { ChannelFilter = on; }
    virtual void SetDataFilter(bool on) { DataFilter = on; }
    virtual bool IsReceivePort() const { return false; }

    void SimStart() override;
    void MachEsJetzt() override;

    bool ChannelFilter = false;
    bool DataFilter = false;
    TMidiHandle DeviceHandle = 0;
    bool ClockEdge = false;
    bool LastClock = true;
    uint8_t StrobeCount = 0;

    // Messages dropped because the queue was full (a flood of input).
    uint32_t Overflows() const { return overflows_.load(); }
    size_t QueuedCount();
    static constexpr size_t kQueueSize = 1024;

protected:
    // Sends m on the device handle (nothing without one); the first message
    // of a run the device drops for want of room is said.
    void Send(uint32_t m);
    void Enqueue(uint32_t m);
    bool Dequeue(uint32_t& m);
    void ClearQueue();
    // What QueueMessage compares against, refreshed in every step: -1 accepts
    // every value.
    std::atomic<int> acceptChannel_{-1};
    std::atomic<int> acceptData_{-1};
    // The pins the filters read (-1: none).
    int channelPin_ = -1;
    int dataFilterPin_ = -1;
    bool Accepts(uint32_t m) const;
    void RefreshFilters();

private:
    std::mutex queueLock_;
    std::array<uint32_t, kQueueSize> queue_{};
    size_t head_ = 0;
    size_t count_ = 0;
    std::atomic<uint32_t> overflows_{0};
    bool dropSaid_ = false;
};

// ---- send ports

class TMidiSendNotePort : public TMidiPort {
public:
    TMidiSendNotePort();
    std::string ClassName() const override { return "TMidiSendNotePort"; }
    void MachEsJetzt() override;
    bool LastOn = false;
};

// Sends when the compared value changes or the clock falls.
class TMidiSendValuePort : public TMidiPort {
public:
    void MachEsJetzt() override;
    uint16_t LastSent = 0;

protected:
    // The message to send and the value compared with the last one sent.
    virtual uint32_t Build(uint16_t& compared) = 0;
};

class TMidiSendPolyAftertouchPort : public TMidiSendValuePort {
public:
    TMidiSendPolyAftertouchPort();
    std::string ClassName() const override { return "TMidiSendPolyAftertouchPort"; }

protected:
    uint32_t Build(uint16_t& compared) override;
};

class TMidiSendControlChangePort : public TMidiSendValuePort {
public:
    TMidiSendControlChangePort();
    std::string ClassName() const override { return "TMidiSendControlChangePort"; }

protected:
    uint32_t Build(uint16_t& compared) override;
};

class TMidiSendPrgChangePort : public TMidiSendValuePort {
public:
    TMidiSendPrgChangePort();
    std::string ClassName() const override { return "TMidiSendPrgChangePort"; }

protected:
    uint32_t Build(uint16_t& compared) override;
};

class TMidiSendChannelAftertouchPort : public TMidiSendValuePort {
public:
    TMidiSendChannelAftertouchPort();
    std::string ClassName() const override { return "TMidiSendChannelAftertouchPort"; }

protected:
    uint32_t Build(uint16_t& compared) override;
};

class TMidiSendPitchwheelPort : public TMidiSendValuePort {
public:
    TMidiSendPitchwheelPort();
    std::string ClassName() const override { return "TMidiSendPitchwheelPort"; }

protected:
    uint32_t Build(uint16_t& compared) override;
};

// System messages 0xF0 + kind; sent on a falling clock only.
class TMidiSendOthersPort : public TMidiPort {
public:
    TMidiSendOthersPort();
    std::string ClassName() const override { return "TMidiSendOthersPort"; }
    void SetType(uint8_t kind);
    void MachEsJetzt() override;
    uint8_t Kind = 10;
};

// ---- receive ports

// Receive ports share the step and the queue; a class says which status it
// takes, which pins the filters read and how the fields go on the pins.
class TMidiReceivePort : public TMidiPort {
public:
    bool IsReceivePort() const override { return true; }
    void QueueMessage(uint32_t m) override;
    void SetChannelFilter(bool on) override;
    void SetDataFilter(bool on) override;

protected:
    // The status (high nibble) taken; the others port compares the whole byte.
    uint8_t statusNibble_ = 0;
    // Sets CHN and the data pin from m while their filter is off.
    void ApplyChannelAndData(uint32_t m);
};

class TMidiReceiveNotePort : public TMidiReceivePort {
public:
    TMidiReceiveNotePort();
    std::string ClassName() const override { return "TMidiReceiveNotePort"; }
    void QueueMessage(uint32_t m) override;
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceivePolyAftertouchPort : public TMidiReceivePort {
public:
    TMidiReceivePolyAftertouchPort();
    std::string ClassName() const override { return "TMidiReceivePolyAftertouchPort"; }
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceiveControlChangePort : public TMidiReceivePort {
public:
    TMidiReceiveControlChangePort();
    std::string ClassName() const override { return "TMidiReceiveControlChangePort"; }
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceivePrgChangePort : public TMidiReceivePort {
public:
    TMidiReceivePrgChangePort();
    std::string ClassName() const override { return "TMidiReceivePrgChangePort"; }
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceiveChannelAftertouchPort : public TMidiReceivePort {
public:
    TMidiReceiveChannelAftertouchPort();
    std::string ClassName() const override { return "TMidiReceiveChannelAftertouchPort"; }
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceivePitchwheelPort : public TMidiReceivePort {
public:
    TMidiReceivePitchwheelPort();
    std::string ClassName() const override { return "TMidiReceivePitchwheelPort"; }
    void ApplyMessage(uint32_t m) override;
};

class TMidiReceiveOthersPort : public TMidiReceivePort {
public:
    TMidiReceiveOthersPort();
    std::string ClassName() const override { return "TMidiReceiveOthersPort"; }
    void SetType(uint8_t kind);
    void QueueMessage(uint32_t m) override;
    void ApplyMessage(uint32_t m) override;
    void SetChannelFilter(bool on) override { ChannelFilter = on; }
    void SetDataFilter(bool on) override { DataFilter = on; }
    uint8_t Kind = 10;
};

// The port name of a system message kind ("Send ..." or "Receive ...").
std::string MidiOthersPortName(uint8_t kind, bool receive);

} // namespace vk
