/*
 * Stands in for the FTDI backend in module tests. Each TSimChip is a scripted device, and TSimFtdi
 * lists the present ones, hands out handles for them and routes every handle call through Do. Do
 * looks up the chip, refuses handles that are not open and reports an unplugged chip as an I/O
 * error. Writes are logged and then passed to the chip's Responder, which queues bytes in Rx for
 * Read and QueueStatus to drain. ScopedSimFtdi hands a new TSimFtdi to SetFtdiBackend and keeps a
 * raw pointer to it for the test.
 */
#pragma once
// A simulated FTDI layer for the module tests: scripted chips with a USB
// description and a serial number, each logging what it is sent and how its
// line is set, answering through a responder the test gives it. Installed
// for the life of the fixture.
#include "hardware/usb/FtdiDevice.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vk::test {

// Held by shared_ptr both in Chips and in the open-handle map, so a chip keeps its logs after its
// handle is closed.
struct TSimChip {
    std::string Description;
    std::string Serial;
    // Clearing Present hides the chip from List and both Open calls. Every call on a handle that
    // is already open then returns kFtIoError.
    bool Present = true;
    // Called with each write's bytes; may queue an answer with Answer().
    std::function<void(TSimChip&, const std::string&)> Responder;

    // Bytes waiting for Read: filled by Answer, emptied by Read and by a Purge whose mask has
    // kFtPurgeRx.
    std::deque<uint8_t> Rx;
    std::string Sent;                // every byte written
    std::vector<std::string> Writes; // one entry per write call
    uint32_t Baud = 0;
    // These stay unset until SetDataCharacteristics runs. The 0xFF start lets a test tell a call
    // that passed 0 from no call.
    uint8_t Bits = 0, StopBits = 0xFF, Parity = 0xFF;
    uint8_t BitMode = 0, BitMask = 0;
    int BitModeCalls = 0;
    // Raised by OpenChip, Close, ResetDevice and Purge. Closes counts only closes of handles that
    // were open.
    int Opens = 0, Closes = 0, Resets = 0, Purges = 0;

    void Answer(const std::string& bytes)
    {
        for (char c : bytes)
            Rx.push_back(uint8_t(c));
    }
    // What was written since the last call.
    std::string Fresh()
    {
        // seen_ marks how much of Sent earlier calls already returned. After a write of "AB" a
        // call returns "AB"; after a further "C" the next call returns only "C".
        std::string f = Sent.substr(seen_);
        seen_ = Sent.size();
        return f;
    }

private:
    size_t seen_ = 0;
};

class TSimFtdi : public TFtdiBackend {
public:
    // Every chip added, present or not, in the order of Add. List and OpenByIndex count only the
    // present ones.
    std::vector<std::shared_ptr<TSimChip>> Chips;
    bool Usable = true;
    // Any value other than kFtOk makes List return it with an empty list.
    int ListStatus = kFtOk;
    // Closes of handles that were not open (closed already, or never).
    int StaleCloses = 0;
    // Calls on handles that were not open.
    int StaleCalls = 0;

    TSimChip& Add(const std::string& description, const std::string& serial = "")
    {
        Chips.push_back(std::make_shared<TSimChip>());
        Chips.back()->Description = description;
        // An empty serial becomes "SN" plus the chip's 1-based position, so the third chip added
        // is "SN3". A given serial is used as is, even if another chip has it.
        Chips.back()->Serial = serial.empty() ? "SN" + std::to_string(Chips.size()) : serial;
        return *Chips.back();
    }

    bool Available() override { return Usable; }

    int List(std::vector<TFtdiDeviceEntry>& out) override
    {
        out.clear();
        if (ListStatus != kFtOk)
            return ListStatus;
        for (auto& c : Present())
            out.push_back({c->Description, c->Serial});
        return kFtOk;
    }

    int OpenByIndex(int index, uint32_t& handle) override
    {
        handle = 0;
        auto p = Present();
        // The index counts present chips only: with A absent and then B and C present, index 0
        // opens B.
        if (index < 0 || size_t(index) >= p.size())
            return kFtDeviceNotFound;
        return OpenChip(p[size_t(index)], handle);
    }

    int OpenBySerial(const std::string& serial, uint32_t& handle) override
    {
        handle = 0;
        for (auto& c : Present())
            if (!serial.empty() && c->Serial == serial)
                return OpenChip(c, handle);
        return kFtDeviceNotFound;
    }

    int Close(uint32_t handle) override
    {
        // A handle closed once is gone from open_, so closing it again counts as stale and leaves
        // the chip's Closes alone.
        auto it = open_.find(handle);
        if (it == open_.end()) {
            ++StaleCloses;
            return kFtInvalidHandle;
        }
        // Close skips Do's Present check, so an unplugged chip can still be closed and counted.
        ++it->second->Closes;
        open_.erase(it);
        return kFtOk;
    }

    int ResetDevice(uint32_t h) override
    {
        return Do(h, [](TSimChip& c) { ++c.Resets; });
    }
    int SetBaudRate(uint32_t h, uint32_t baud) override
    {
        return Do(h, [baud](TSimChip& c) { c.Baud = baud; });
    }
    int SetDataCharacteristics(uint32_t h, uint8_t bits, uint8_t stop, uint8_t parity) override
    {
        return Do(h, [=](TSimChip& c) {
            c.Bits = bits;
            c.StopBits = stop;
            c.Parity = parity;
        });
    }
    // Settings the sim does not record still go through Do, so stale handles and unplugged chips
    // fail here as they do elsewhere.
    int SetFlowControl(uint32_t h, uint16_t, uint8_t, uint8_t) override
    {
        return Do(h, [](TSimChip&) {});
    }
    int SetTimeouts(uint32_t h, uint32_t, uint32_t) override
    {
        return Do(h, [](TSimChip&) {});
    }
    int Purge(uint32_t h, uint32_t mask) override
    {
        return Do(h, [mask](TSimChip& c) {
            ++c.Purges;
            // Only the receive bit empties Rx; a purge of transmit alone is just counted.
            if (mask & kFtPurgeRx)
                c.Rx.clear();
        });
    }
    int SetBitMode(uint32_t h, uint8_t mask, uint8_t mode) override
    {
        return Do(h, [=](TSimChip& c) {
            c.BitMask = mask;
            c.BitMode = mode;
            ++c.BitModeCalls;
        });
    }
    int Write(uint32_t h, const uint8_t* data, uint32_t n, uint32_t& written) override
    {
        written = 0;
        TSimChip* chip = nullptr;
        // Do only checks the handle here and hands back the chip, so nothing is logged or answered
        // for a failed write.
        const int st = Do(h, [&](TSimChip& c) { chip = &c; });
        if (st != kFtOk)
            return st;
        const std::string bytes(reinterpret_cast<const char*>(data), n);
        chip->Sent += bytes;
        chip->Writes.push_back(bytes);
        written = n;
        // The Responder runs inside the write, so its answer is already in Rx for the next Read or
        // QueueStatus.
        if (chip->Responder)
            chip->Responder(*chip, bytes);
        return kFtOk;
    }
    int Read(uint32_t h, uint8_t* buf, uint32_t n, uint32_t& got) override
    {
        got = 0;
        return Do(h, [&](TSimChip& c) {
            // Never waits: got may be less than n, and it is 0 with kFtOk when Rx is empty.
            while (got < n && !c.Rx.empty()) {
                buf[got++] = c.Rx.front();
                c.Rx.pop_front();
            }
        });
    }
    int QueueStatus(uint32_t h, uint32_t& n) override
    {
        n = 0;
        return Do(h, [&](TSimChip& c) { n = uint32_t(c.Rx.size()); });
    }

    size_t OpenCount() const { return open_.size(); }

private:
    std::vector<std::shared_ptr<TSimChip>> Present() const
    {
        std::vector<std::shared_ptr<TSimChip>> p;
        for (auto& c : Chips)
            if (c->Present)
                p.push_back(c);
        return p;
    }
    int OpenChip(const std::shared_ptr<TSimChip>& c, uint32_t& handle)
    {
        // A chip held by any handle refuses a second open with kFtDeviceNotOpened, and Opens is
        // not raised.
        for (auto& [h, chip] : open_)
            if (chip == c)
                return kFtDeviceNotOpened; // one user at a time, as the USB interface is claimed
        // Handles start at 0x100 and only grow, so a closed handle is not handed out again and
        // later calls on it count as stale.
        handle = next_++;
        open_[handle] = c;
        ++c->Opens;
        return kFtOk;
    }
    template <class F> int Do(uint32_t h, F f)
    {
        // Checks run in order: an unknown handle is counted in StaleCalls and gives
        // kFtInvalidHandle. An unplugged chip then gives kFtIoError without being counted. Only
        // after both checks does f run.
        auto it = open_.find(h);
        if (it == open_.end()) {
            ++StaleCalls;
            return kFtInvalidHandle;
        }
        if (!it->second->Present)
            return kFtIoError;
        f(*it->second);
        return kFtOk;
    }

    std::map<uint32_t, std::shared_ptr<TSimChip>> open_;
    uint32_t next_ = 0x100;
};

// Installs a TSimFtdi and gives access to it; the system backend comes back
// afterwards.
struct ScopedSimFtdi {
    // The raw pointer is taken before ownership moves into SetFtdiBackend.
    ScopedSimFtdi()
    {
        auto s = std::make_unique<TSimFtdi>();
        sim = s.get();
        SetFtdiBackend(std::move(s));
    }
    ~ScopedSimFtdi() { SetFtdiBackend(nullptr); }
    TSimFtdi* operator->() { return sim; }
    TSimFtdi& operator*() { return *sim; }
    TSimFtdi* sim;
};

} // namespace vk::test
