#pragma once
// A simulated HID layer for the drivers' tests: devices with ids, paths and
// captions, queued input reports, the output and feature reports written
// (as hex text), writes that can be held, and a device that can be
// unplugged. Reads wait a little when nothing is queued, as a device that
// has nothing to say.
#include "hardware/usb/HidDevice.h"
#include "hardware/usb/HidWriter.h"
#include "support/HexText.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vk::test {

class FakeHid : public vk::THidBackend {
public:
    struct Device {
        vk::THidDeviceEntry Entry;
        std::deque<std::string> Reports;
        bool Gone = false;
    };
    std::vector<Device> Devices;
    std::vector<std::string> Writes, Features;

    void Add(uint16_t vid, uint16_t pid, const std::string& caption)
    {
        std::lock_guard g(m_);
        Devices.push_back({{vid, pid, "/dev/hidraw" + std::to_string(Devices.size()), caption}, {}, false});
    }
    void Queue(size_t device, const std::string& report)
    {
        std::lock_guard g(m_);
        Devices[device].Reports.push_back(report);
    }
    void Unplug(size_t device)
    {
        std::lock_guard g(m_);
        Devices[device].Gone = true;
    }
    size_t Waiting(size_t device)
    {
        std::lock_guard g(m_);
        return Devices[device].Reports.size();
    }
    // The reports written so far, once the drivers' writers wrote what they queued.
    std::vector<std::string> TakeFeatures()
    {
        vk::THidWriter::WaitAllIdle(5000);
        std::lock_guard g(m_);
        return std::exchange(Features, {});
    }
    std::vector<std::string> TakeWrites()
    {
        vk::THidWriter::WaitAllIdle(5000);
        std::lock_guard g(m_);
        return std::exchange(Writes, {});
    }
    size_t WriteCount()
    {
        std::lock_guard g(m_);
        return Writes.size() + Features.size();
    }
    // Writes and feature reports wait (up to 20 s) while held: a device that
    // takes its time with every transfer.
    void HoldWrites(bool on)
    {
        std::lock_guard g(gateM_);
        held_ = on;
        gate_.notify_all();
    }
    // A write waits at the gate within timeoutMs.
    bool WriteHeld(int timeoutMs)
    {
        std::unique_lock g(gateM_);
        return gate_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return waiting_ > 0; });
    }
    int WritesWaiting()
    {
        std::lock_guard g(gateM_);
        return waiting_;
    }
    int OpenCount()
    {
        std::lock_guard g(m_);
        return int(open_.size());
    }

    std::vector<vk::THidDeviceEntry> Enumerate() override
    {
        std::lock_guard g(m_);
        std::vector<vk::THidDeviceEntry> out;
        for (auto& d : Devices)
            if (!d.Gone)
                out.push_back(d.Entry);
        return out;
    }
    int Open(const std::string& path) override
    {
        std::lock_guard g(m_);
        for (size_t i = 0; i < Devices.size(); ++i)
            if (Devices[i].Entry.Path == path && !Devices[i].Gone) {
                open_[next_] = i;
                return next_++;
            }
        return -1;
    }
    void Close(int h) override
    {
        std::lock_guard g(m_);
        open_.erase(h);
    }
    int Read(int h, uint8_t* buf, size_t max, int timeoutMs) override
    {
        {
            std::lock_guard g(m_);
            auto it = open_.find(h);
            if (it == open_.end() || Devices[it->second].Gone)
                return -1;
            auto& q = Devices[it->second].Reports;
            if (!q.empty()) {
                const std::string r = q.front();
                q.pop_front();
                const size_t n = std::min(max, r.size());
                std::memcpy(buf, r.data(), n);
                return int(n);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
        return 0;
    }
    bool Write(int h, const uint8_t* data, size_t n) override
    {
        Gate();
        std::lock_guard g(m_);
        if (!open_.count(h) || Devices[open_[h]].Gone)
            return false;
        Writes.push_back(Hex(data, n));
        return true;
    }
    bool SendFeature(int h, const uint8_t* data, size_t n) override
    {
        Gate();
        std::lock_guard g(m_);
        if (!open_.count(h))
            return false;
        Features.push_back(Hex(data, n));
        return true;
    }
    void Flush(int h) override
    {
        std::lock_guard g(m_);
        if (open_.count(h))
            Devices[open_[h]].Reports.clear();
    }

private:
    void Gate()
    {
        std::unique_lock g(gateM_);
        if (!held_)
            return;
        ++waiting_;
        gate_.notify_all();
        gate_.wait_for(g, std::chrono::seconds(20), [this] { return !held_; });
        --waiting_;
    }

    std::mutex gateM_;
    std::condition_variable gate_;
    bool held_ = false;
    int waiting_ = 0;
    std::mutex m_;
    std::map<int, size_t> open_;
    int next_ = 3;
};

} // namespace vk::test
