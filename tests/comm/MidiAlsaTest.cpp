// The ALSA sequencer backend against a device of the test's own: a sequencer
// client with one port that takes and gives MIDI, listed among the devices,
// receiving what the backend sends and sending what the backend receives.
#include "comm/MidiBackend.h"
#include "comm/Midi_Port.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vk;

namespace {

struct LoopDevice {
    snd_seq_t* seq = nullptr;
    int port = -1;
    // The process id in the name keeps concurrent test processes from each finding the other's
    // client when IndexOf searches the backend's device lists by name.
    std::string name = "vk loop " + std::to_string(getpid());
    LoopDevice()
    {
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, name.c_str());
        // The read and write capabilities, each with its subscription flag, let the backend
        // connect in both directions, so the one port is listed both as an output and as an input.
        port = snd_seq_create_simple_port(seq, name.c_str(),
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~LoopDevice()
    {
        if (seq)
            snd_seq_close(seq);
    }
    // The next event sent to the port, within two seconds.
    bool Receive(snd_seq_event_t& out)
    {
        // Waits on ALSA's own poll descriptors for up to 2000 ms; a timeout, a poll error or a
        // failed input call all return false, and the event is copied out so the caller holds its
        // own value.
        const int n = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(n));
        snd_seq_poll_descriptors(seq, fds.data(), unsigned(n), POLLIN);
        if (poll(fds.data(), fds.size(), 2000) <= 0)
            return false;
        snd_seq_event_t* ev = nullptr;
        if (snd_seq_event_input(seq, &ev) < 0 || !ev)
            return false;
        out = *ev;
        return true;
    }
    void SendControl(int channel, int control, int value)
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Source is this port, destination is every subscriber (the backend once it has opened the
        // input), and direct means delivery without a queue.
        snd_seq_ev_set_source(&ev, port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_ev_set_controller(&ev, channel, control, value);
        snd_seq_event_output_direct(seq, &ev);
    }
};

int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    // Returns -1 for an absent name, so the ASSERT_GE checks below report a device that is not
    // listed.
    return it == names.end() ? -1 : int(it - names.begin());
}

} // namespace

TEST(MidiAlsa, SendsToAndReceivesFromASequencerDevice)
{
    LoopDevice dev;
    if (!dev.seq)
        GTEST_SKIP() << "the ALSA sequencer cannot be opened here (no /dev/snd/seq)";
    ASSERT_GE(dev.port, 0);

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::pair<int, uint32_t>> received;
    auto backend = CreateAlsaMidiBackend();
    // Messages that ParseShortMessage rejects are ignored; each accepted one is stored with the
    // input index under the same mutex that the wait below uses.
    backend->SetReceiver([&](int id, const uint8_t* bytes, size_t len) {
        uint32_t m = 0;
        if (!ParseShortMessage(bytes, len, m))
            return;
        std::lock_guard l(lock);
        received.emplace_back(id, m);
        arrived.notify_all();
    });

    const int out = IndexOf(backend->OutputNames(), dev.name);
    const int in = IndexOf(backend->InputNames(), dev.name);
    ASSERT_GE(out, 0) << "the device is listed as an output";
    ASSERT_GE(in, 0) << "and as an input";

    const TMidiHandle h = backend->OpenOutput(out);
    ASSERT_NE(h, 0);
    // By the MIDI standard, status 0x93 is a note-on whose low nibble is the channel, so the
    // device should see NOTEON on channel 3 with note 60 and velocity 100.
    EXPECT_TRUE(backend->SendShort(h, PackShortMessage(0x93, 60, 100)));
    snd_seq_event_t ev;
    ASSERT_TRUE(dev.Receive(ev));
    EXPECT_EQ(ev.type, SND_SEQ_EVENT_NOTEON);
    EXPECT_EQ(ev.data.note.channel, 3);
    EXPECT_EQ(ev.data.note.note, 60);
    EXPECT_EQ(ev.data.note.velocity, 100);
    // A status byte of 0xF0 starts a system exclusive message, not a short one, so SendShort
    // refuses it.
    EXPECT_FALSE(backend->SendShort(h, PackShortMessage(0xF0, 0, 0))) << "no short message";

    const TMidiHandle hin = backend->OpenInput(in);
    ASSERT_NE(hin, 0);
    // Control change on channel 2, controller 7, value 99; it should come back packed with status
    // 0xB2 and tagged with the index `in`.
    dev.SendControl(2, 7, 99);
    {
        std::unique_lock l(lock);
        // The predicate also covers a message that arrived before the wait began; the wait fails
        // after two seconds with nothing received.
        ASSERT_TRUE(arrived.wait_for(l, std::chrono::seconds(2), [&] { return !received.empty(); }));
        EXPECT_EQ(received.front(), std::pair(in, PackShortMessage(0xB2, 7, 99)));
    }
    backend->CloseInput(hin);
    backend->CloseOutput(h);
    EXPECT_FALSE(backend->SendShort(h, PackShortMessage(0x90, 1, 1))) << "closed";
}
