#pragma once
// A MIDI device simulation behind the backend interface: named input and
// output devices, opens counted per device, sent messages recorded, devices
// that lag and drop what they have no room for, and input
// delivered from a thread of its own, as the system's input thread does.
#include "comm/IO_MIDI.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <mutex>
#include <thread>
#include <vector>

namespace vk::test {

class FakeMidi : public TMidiBackend {
public:
    struct Sent {
        int Device;
        uint32_t Message;
        bool operator==(const Sent&) const = default;
    };

    std::vector<std::string> Outputs{"Synth A", "Synth B"};
    std::vector<std::string> Inputs{"Keys A", "Keys B"};

    FakeMidi() { sent_.reserve(4096); }

    std::vector<std::string> OutputNames() override { return Outputs; }
    std::vector<std::string> InputNames() override { return Inputs; }

    TMidiHandle OpenInput(int id) override
    {
        std::lock_guard l(lock_);
        if (id < 0 || size_t(id) >= Inputs.size() || gone_.count(id))
            return 0;
        ++inOpens_[id];
        openIn_[next_] = id;
        return next_++;
    }
    void CloseInput(TMidiHandle h) override
    {
        std::lock_guard l(lock_);
        if (openIn_.count(h))
            ++inCloses_[openIn_[h]];
        openIn_.erase(h);
    }
    TMidiHandle OpenOutput(int id) override
    {
        std::lock_guard l(lock_);
        if (id < 0 || size_t(id) >= Outputs.size() || gone_.count(100 + id))
            return 0;
        ++outOpens_[id];
        openOut_[next_] = id;
        return next_++;
    }
    void CloseOutput(TMidiHandle h) override
    {
        std::lock_guard l(lock_);
        if (openOut_.count(h))
            ++outCloses_[openOut_[h]];
        openOut_.erase(h);
    }
    bool SendShort(TMidiHandle h, uint32_t m) override
    {
        std::lock_guard l(lock_);
        auto it = openOut_.find(h);
        if (it == openOut_.end() || gone_.count(100 + it->second))
            return false;
        if (lagging_) {
            NoteDrop();
            return false;
        }
        sent_.push_back({it->second, m});
        return true;
    }
    bool Connect(TMidiHandle in, TMidiHandle out) override
    {
        std::lock_guard l(lock_);
        thru_.push_back({in, out});
        return true;
    }
    void Disconnect(TMidiHandle in, TMidiHandle out) override
    {
        std::lock_guard l(lock_);
        std::erase(thru_, std::pair{in, out});
    }

    // Bytes from input device id, delivered on another thread (when it is open).
    void Play(int id, std::vector<std::vector<uint8_t>> messages)
    {
        std::thread t([this, id, messages] {
            for (const auto& m : messages)
                if (IsInputOpen(id))
                    Deliver(id, m.data(), m.size());
        });
        t.join();
    }
    // The devices lag: a message finds no room and is dropped.
    void Lag(bool on) { std::lock_guard l(lock_); lagging_ = on; }
    // The device is unplugged: it takes nothing more and sends nothing more.
    void Unplug(int outputId) { std::lock_guard l(lock_); gone_.insert(100 + outputId); }

    bool IsInputOpen(int id)
    {
        std::lock_guard l(lock_);
        for (auto& [h, d] : openIn_)
            if (d == id)
                return true;
        return false;
    }
    int InputOpens(int id) { std::lock_guard l(lock_); return inOpens_[id]; }
    int InputCloses(int id) { std::lock_guard l(lock_); return inCloses_[id]; }
    int OutputOpens(int id) { std::lock_guard l(lock_); return outOpens_[id]; }
    int OutputCloses(int id) { std::lock_guard l(lock_); return outCloses_[id]; }
    size_t OpenOutputs() { std::lock_guard l(lock_); return openOut_.size(); }
    std::vector<Sent> TakeSent()
    {
        std::lock_guard l(lock_);
        std::vector<Sent> v = sent_;
        sent_.clear(); // keeps its room: sending allocates nothing
        return v;
    }
    std::vector<std::pair<TMidiHandle, TMidiHandle>> Thru() { std::lock_guard l(lock_); return thru_; }

private:
    std::mutex lock_;
    TMidiHandle next_ = 1;
    std::map<TMidiHandle, int> openIn_, openOut_;
    std::map<int, int> inOpens_, inCloses_, outOpens_, outCloses_;
    std::set<int> gone_;
    bool lagging_ = false;
    std::vector<Sent> sent_;
    std::vector<std::pair<TMidiHandle, TMidiHandle>> thru_;
};

// Installs a fresh simulation as the program's MIDI backend for one test.
struct FakeMidiScope {
    FakeMidi* midi;
    FakeMidiScope()
    {
        auto f = std::make_unique<FakeMidi>();
        midi = f.get();
        SetMidiBackend(std::move(f));
    }
    ~FakeMidiScope() { FreeMidiAdministrator(); }
    FakeMidi* operator->() const { return midi; }
};

} // namespace vk::test
