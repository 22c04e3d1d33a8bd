// MIDI devices on the ALSA sequencer. The devices are the ports of other
// sequencer clients: a port we may write to is an output device, one we may
// read from an input device. Two sequencer handles: one for the user-interface
// thread (device lists, sending, subscriptions), one read only by the input
// thread, so no handle is used by two threads.
#include "comm/MidiBackend.h"
#include "comm/Midi_Port.h"

#include <QLoggingCategory>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcMidi, "velmarok.driver.midi")

namespace vk {

namespace {

// One entry of a device list. The device id is its index in outputs_ or inputs_, as the last
// enumeration left them.
struct TDevice {
    snd_seq_addr_t Addr{};
    std::string Name;
};

// An opened device, with handle equal to its index plus one. Entries are never removed: a closed
// one stays with InUse false, so handles are not reused. Id is the device id passed to Deliver.
struct TOpen {
    snd_seq_addr_t Addr{};
    int Id = -1;
    bool InUse = false;
};

bool SameAddr(const snd_seq_addr_t& a, const snd_seq_addr_t& b) { return a.client == b.client && a.port == b.port; }

class TAlsaMidiBackend : public TMidiBackend {
public:
    // Sets up the user-interface thread's client and its single output port. Without a sequencer,
    // seq_ stays null, both lists stay empty and every open fails.
    TAlsaMidiBackend()
    {
        // Non-blocking: a send to a device that lags must not wait for room.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            qCInfo(lcMidi) << "no ALSA sequencer: MIDI devices are not available";
            return;
        }
        snd_seq_set_client_name(seq_, "Velmarok");
        // Readable and subscribable for reading, so events sent from this port can go to other
        // clients' ports. A negative result makes every OpenOutput fail.
        outPort_ = snd_seq_create_simple_port(seq_, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The encoder turns raw MIDI bytes into sequencer events; without it SendShort always
        // gives false.
        if (snd_midi_event_new(16, &encoder_) < 0)
            encoder_ = nullptr;
    }

    ~TAlsaMidiBackend() override
    {
        // The reader thread is stopped and joined before any handle or the decoder it uses is
        // freed.
        if (reader_.joinable()) {
            stop_ = true;
            // A byte on the pipe wakes the reader's poll, which otherwise waits with no time
            // limit.
            const char b = 1;
            (void)!write(wake_[1], &b, 1);
            reader_.join();
        }
        if (wake_[0] >= 0) {
            close(wake_[0]);
            close(wake_[1]);
        }
        if (decoder_)
            snd_midi_event_free(decoder_);
        if (encoder_)
            snd_midi_event_free(encoder_);
        if (in_)
            snd_seq_close(in_);
        if (seq_)
            snd_seq_close(seq_);
    }

    std::vector<std::string> OutputNames() override
    {
        // Each call enumerates anew, so device ids refer to the latest list.
        Enumerate();
        return NamesOf(outputs_);
    }
    std::vector<std::string> InputNames() override
    {
        Enumerate();
        return NamesOf(inputs_);
    }

    TMidiHandle OpenInput(int id) override
    {
        // The first input opened starts the input client and the reader thread.
        const snd_seq_addr_t* addr = Device(inputs_, id);
        if (!addr || !StartInput())
            return 0;
        snd_seq_addr_t dest{uint8_t(snd_seq_client_id(in_)), uint8_t(inPort_)};
        // Subscribing the device to the input client's port routes its events to the reader
        // thread.
        if (!Subscribe(*addr, dest, true))
            return 0;
        // Locked because the reader scans openIn_ for every event.
        std::lock_guard lock(inLock_);
        openIn_.push_back({*addr, id, true});
        return TMidiHandle(openIn_.size());
    }

    void CloseInput(TMidiHandle h) override
    {
        snd_seq_addr_t addr{};
        {
            std::lock_guard lock(inLock_);
            if (h < 1 || size_t(h) > openIn_.size() || !openIn_[size_t(h - 1)].InUse)
                return;
            // InUse is cleared under the lock before unsubscribing, so events from the device that
            // are already queued are no longer delivered.
            openIn_[size_t(h - 1)].InUse = false;
            addr = openIn_[size_t(h - 1)].Addr;
        }
        snd_seq_addr_t dest{uint8_t(snd_seq_client_id(in_)), uint8_t(inPort_)};
        Subscribe(addr, dest, false);
    }

    TMidiHandle OpenOutput(int id) override
    {
        const snd_seq_addr_t* addr = Device(outputs_, id);
        // No subscription is made; SendShort addresses each event to the device directly.
        if (!addr || outPort_ < 0)
            return 0;
        openOut_.push_back({*addr, id, true});
        return TMidiHandle(openOut_.size());
    }

    void CloseOutput(TMidiHandle h) override
    {
        if (h >= 1 && size_t(h) <= openOut_.size())
            openOut_[size_t(h - 1)].InUse = false;
    }

    bool SendShort(TMidiHandle h, uint32_t message) override
    {
        if (!seq_ || !encoder_ || h < 1 || size_t(h) > openOut_.size() || !openOut_[size_t(h - 1)].InUse)
            return false;
        const int n = MidiDataLength(MidiStatus(message));
        // A status that is no short message, such as system exclusive, is refused.
        if (n < 0)
            return false;
        const uint8_t bytes[3] = {MidiStatus(message), MidiData1(message), MidiData2(message)};
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Resets the encoder so that no partial message or running status carries over from an
        // earlier send.
        snd_midi_event_reset_encode(encoder_);
        // The encoder must take all n + 1 bytes in one call and produce an event.
        if (snd_midi_event_encode(encoder_, bytes, n + 1, &ev) != n + 1 || ev.type == SND_SEQ_EVENT_NONE)
            return false;
        const snd_seq_addr_t& to = openOut_[size_t(h - 1)].Addr;
        snd_seq_ev_set_source(&ev, outPort_);
        snd_seq_ev_set_dest(&ev, to.client, to.port);
        // Delivered at once, without a sequencer queue.
        snd_seq_ev_set_direct(&ev);
        // A device that went away refuses the event; the run goes on. One
        // that lags has no room: the event is dropped.
        const int r = snd_seq_event_output_direct(seq_, &ev);
        // These results mean there was no room or memory for the event. Any other negative result
        // is a refusal, which gives false without counting a drop.
        if (r == -EAGAIN || r == -ENOSPC || r == -ENOMEM)
            NoteDrop();
        return r >= 0;
    }

    bool Connect(TMidiHandle in, TMidiHandle out) override
    {
        snd_seq_addr_t from{}, to{};
        // Subscribes the input device straight to the output device, so its messages pass within
        // the sequencer and never reach the reader thread.
        return Pair(in, out, from, to) && Subscribe(from, to, true);
    }

    void Disconnect(TMidiHandle in, TMidiHandle out) override
    {
        snd_seq_addr_t from{}, to{};
        if (Pair(in, out, from, to))
            Subscribe(from, to, false);
    }

private:
    void Enumerate()
    {
        outputs_.clear();
        inputs_.clear();
        if (!seq_)
            return;
        snd_seq_client_info_t* cinfo;
        snd_seq_port_info_t* pinfo;
        snd_seq_client_info_alloca(&cinfo);
        snd_seq_port_info_alloca(&pinfo);
        const int self = snd_seq_client_id(seq_);
        const int selfIn = in_ ? snd_seq_client_id(in_) : -1;
        snd_seq_client_info_set_client(cinfo, -1);
        while (snd_seq_query_next_client(seq_, cinfo) >= 0) {
            const int client = snd_seq_client_info_get_client(cinfo);
            // The system client and the program's own two clients are skipped, so the program's
            // ports never show up as devices.
            if (client == SND_SEQ_CLIENT_SYSTEM || client == self || client == selfIn)
                continue;
            snd_seq_port_info_set_client(pinfo, client);
            snd_seq_port_info_set_port(pinfo, -1);
            while (snd_seq_query_next_port(seq_, pinfo) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(pinfo);
                // Ports that ask not to be exported are left out.
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                    continue;
                TDevice d{*snd_seq_port_info_get_addr(pinfo), snd_seq_port_info_get_name(pinfo)};
                constexpr unsigned kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
                constexpr unsigned kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
                // A port that can be both written and read goes into both lists, where its ids can
                // differ.
                if ((caps & kWrite) == kWrite)
                    outputs_.push_back(d);
                if ((caps & kRead) == kRead)
                    inputs_.push_back(d);
            }
        }
    }

    static std::vector<std::string> NamesOf(const std::vector<TDevice>& list)
    {
        std::vector<std::string> names;
        for (const TDevice& d : list)
            names.push_back(d.Name);
        return names;
    }

    // The device id as the last list gave it; a run started without a list
    // looks the devices up first.
    const snd_seq_addr_t* Device(std::vector<TDevice>& list, int id)
    {
        if (!seq_ || id < 0)
            return nullptr;
        // An id past the list triggers one new enumeration, so an open by stored id works without
        // a prior name query. An id that is still too large gives null.
        if (size_t(id) >= list.size())
            Enumerate();
        return size_t(id) < list.size() ? &list[size_t(id)].Addr : nullptr;
    }

    bool Subscribe(const snd_seq_addr_t& from, const snd_seq_addr_t& to, bool on)
    {
        snd_seq_port_subscribe_t* sub;
        snd_seq_port_subscribe_alloca(&sub);
        snd_seq_port_subscribe_set_sender(sub, &from);
        snd_seq_port_subscribe_set_dest(sub, &to);
        // Runs on the user-interface client; a failure is logged and gives false.
        const int r = on ? snd_seq_subscribe_port(seq_, sub) : snd_seq_unsubscribe_port(seq_, sub);
        if (r < 0)
            qCInfo(lcMidi) << (on ? "cannot connect" : "cannot disconnect") << from.client << ":" << from.port
                           << "->" << to.client << ":" << to.port << snd_strerror(r);
        return r >= 0;
    }

    bool Pair(TMidiHandle in, TMidiHandle out, snd_seq_addr_t& from, snd_seq_addr_t& to)
    {
        // openOut_ is used only on the user-interface thread and is read without the lock; openIn_
        // is shared with the reader and needs it.
        if (out < 1 || size_t(out) > openOut_.size())
            return false;
        std::lock_guard lock(inLock_);
        if (in < 1 || size_t(in) > openIn_.size())
            return false;
        from = openIn_[size_t(in - 1)].Addr;
        to = openOut_[size_t(out - 1)].Addr;
        return true;
    }

    bool StartInput()
    {
        if (reader_.joinable())
            return true;
        if (!seq_)
            return false;
        // A second client, so the reader thread reads events from a handle of its own.
        if (snd_seq_open(&in_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            in_ = nullptr;
            return false;
        }
        snd_seq_set_client_name(in_, "Velmarok input");
        inPort_ = snd_seq_create_simple_port(in_, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (inPort_ < 0 || snd_midi_event_new(16, &decoder_) < 0 || pipe(wake_) != 0) {
            decoder_ = nullptr;
            return false;
        }
        // Every message with its own status byte.
        snd_midi_event_no_status(decoder_, 1);
        // Started last, after in_, decoder_ and wake_ are ready, because Read uses all three.
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    void Read()
    {
        // Polls the sequencer's descriptors plus the pipe's read end, which the destructor writes
        // to end the wait.
        const int n = snd_seq_poll_descriptors_count(in_, POLLIN);
        std::vector<pollfd> fds(size_t(n) + 1);
        snd_seq_poll_descriptors(in_, fds.data(), unsigned(n), POLLIN);
        fds[size_t(n)] = {wake_[0], POLLIN, 0};
        while (!stop_) {
            // A failed poll, such as one cut short by a signal, is retried.
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // The sequencer went away under us: nothing more will come.
            if (std::any_of(fds.begin(), fds.end() - 1, [](const pollfd& f) { return f.revents & (POLLERR | POLLNVAL); }))
                return;
            snd_seq_event_t* ev = nullptr;
            // Drains every pending event. On the non-blocking handle, the input call fails once
            // none is left, and the loop goes back to poll.
            while (!stop_ && snd_seq_event_input(in_, &ev) >= 0 && ev) {
                int id = -1;
                {
                    std::lock_guard lock(inLock_);
                    // The source address gives the device id. Events from devices that are not
                    // open, or have been closed, keep -1 and are dropped.
                    for (const TOpen& o : openIn_)
                        if (o.InUse && SameAddr(o.Addr, ev->source))
                            id = o.Id;
                }
                uint8_t bytes[8];
                snd_midi_event_reset_decode(decoder_);
                // Each event is decoded on its own into at most 8 bytes; a short message needs at
                // most 3.
                const long len = snd_midi_event_decode(decoder_, bytes, sizeof bytes, ev);
                if (id >= 0 && len > 0)
                    Deliver(id, bytes, size_t(len));
            }
        }
    }

    snd_seq_t* seq_ = nullptr;
    snd_seq_t* in_ = nullptr;
    int outPort_ = -1;
    int inPort_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    std::vector<TDevice> outputs_;
    std::vector<TDevice> inputs_;
    std::vector<TOpen> openOut_;
    // Guards openIn_, which OpenInput and CloseInput change while the reader thread scans it.
    std::mutex inLock_;
    std::vector<TOpen> openIn_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    // Read and write ends of the wake pipe; -1 until StartInput creates it.
    int wake_[2] = {-1, -1};
};

} // namespace

std::unique_ptr<TMidiBackend> CreateAlsaMidiBackend() { return std::make_unique<TAlsaMidiBackend>(); }

} // namespace vk
