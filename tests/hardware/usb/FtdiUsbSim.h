/*
 * Simulates the USB layer beneath the system FTDI backend. TSimFtdiUsb holds the devices a test
 * adds, and Scan takes a snapshot of them. Strings and Open then address that snapshot by index.
 * Open counts an open and wraps the device in a TSimFtdiLink, whose destruction counts a close. A
 * link's writes log their bytes and time-out and call the Responder, its reads drain Rx, and its
 * setting calls log only a time-out. Each method here that touches Rx or the logs takes the
 * device's mutex M.
 */
#pragma once
// A simulated USB bus under the system FTDI backend (MakeFtdiBackend):
// devices with their vendor and product ids and strings. An open chip keeps
// what it is sent and the time-out of every write and request, and answers
// through a responder the test gives it.
#include "hardware/usb/FtdiDevice.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vk::test {

struct TSimUsbDevice {
    uint16_t VendorId = kFtdiVendorId;
    uint16_t ProductId = 0x6001;
    std::string Description;
    std::string Serial;
    // Whether the user may read its strings.
    bool Readable = true;
    int Opens = 0, Closes = 0;
    // Called with each write's bytes; may queue an answer with Answer().
    std::function<void(TSimUsbDevice&, const std::string&)> Responder;

    void Answer(const std::string& bytes)
    {
        std::lock_guard g(M);
        for (char c : bytes)
            Rx.push_back(uint8_t(c));
    }
    std::string Sent() const
    {
        // Returns a copy taken under M.
        std::lock_guard g(M);
        return sent_;
    }
    // The time-out of every write and request, in order.
    std::vector<int> Timeouts() const
    {
        std::lock_guard g(M);
        return timeouts_;
    }
    void ClearTimeouts()
    {
        std::lock_guard g(M);
        timeouts_.clear();
    }

    // The link's side.
    void Took(int timeoutMs, const std::string& bytes = {})
    {
        // Writes pass their bytes; control and setting requests pass none and add only a time-out.
        std::lock_guard g(M);
        timeouts_.push_back(timeoutMs);
        sent_ += bytes;
    }
    mutable std::mutex M;
    std::deque<uint8_t> Rx;

private:
    std::string sent_;
    std::vector<int> timeouts_;
};

class TSimFtdiLink : public TFtdiLink {
public:
    explicit TSimFtdiLink(std::shared_ptr<TSimUsbDevice> d) : d_(std::move(d)) {}
    // Closes counts destroyed links, so dropping a link counts as a close.
    ~TSimFtdiLink() override { ++d_->Closes; }
    int Write(const uint8_t* data, int n, int timeoutMs) override
    {
        const std::string bytes(reinterpret_cast<const char*>(data), size_t(n));
        d_->Took(timeoutMs, bytes);
        // The Responder runs after Took has released M. Answer inside it takes M again, which
        // would block if M were still held.
        if (d_->Responder)
            d_->Responder(*d_, bytes);
        // Every byte is reported as written, whatever n is.
        return n;
    }
    int Read(uint8_t* buf, int n) override
    {
        std::lock_guard g(d_->M);
        int got = 0;
        // Returns only what is queued, possibly 0, without waiting.
        while (got < n && !d_->Rx.empty()) {
            buf[got++] = d_->Rx.front();
            d_->Rx.pop_front();
        }
        return got;
    }
    // Every setting request succeeds and only logs its time-out.
    bool Control(uint8_t, uint16_t, int timeoutMs) override { return Took(timeoutMs); }
    bool SetBitMode(uint8_t, uint8_t, int timeoutMs) override { return Took(timeoutMs); }
    bool SetBaudRate(uint32_t, int timeoutMs) override { return Took(timeoutMs); }
    bool SetLineProperty(uint8_t, uint8_t, uint8_t, int timeoutMs) override { return Took(timeoutMs); }
    bool SetFlowControl(uint16_t, int timeoutMs) override { return Took(timeoutMs); }
    std::string ErrorText() override { return "simulated"; }

private:
    bool Took(int timeoutMs)
    {
        d_->Took(timeoutMs);
        return true;
    }
    std::shared_ptr<TSimUsbDevice> d_;
};

class TSimFtdiUsb : public TFtdiUsb {
public:
    std::vector<std::shared_ptr<TSimUsbDevice>> Devices;

    TSimUsbDevice& Add(uint16_t vendor, uint16_t product, const std::string& description, const std::string& serial)
    {
        auto d = std::make_shared<TSimUsbDevice>();
        d->VendorId = vendor;
        d->ProductId = product;
        d->Description = description;
        d->Serial = serial;
        Devices.push_back(d);
        return *d;
    }
    bool Available() override { return true; }
    bool Scan(std::vector<TDevice>& out) override
    {
        // Strings and Open index this snapshot, so a device added after a Scan is unseen until the
        // next Scan.
        scanned_ = Devices;
        out.clear();
        for (auto& d : scanned_)
            out.push_back({d->VendorId, d->ProductId});
        return true;
    }
    bool Strings(size_t i, std::string& description, std::string& serial, std::string& error) override
    {
        description.clear();
        serial.clear();
        // An index past the snapshot and an unreadable device give the same error.
        if (i >= scanned_.size() || !scanned_[i]->Readable) {
            error = "access denied";
            return false;
        }
        description = scanned_[i]->Description;
        serial = scanned_[i]->Serial;
        return true;
    }
    std::unique_ptr<TFtdiLink> Open(size_t i, std::string& error) override
    {
        if (i >= scanned_.size() || !scanned_[i]->Readable) {
            error = "access denied";
            return nullptr;
        }
        ++scanned_[i]->Opens;
        return std::make_unique<TSimFtdiLink>(scanned_[i]);
    }

private:
    std::vector<std::shared_ptr<TSimUsbDevice>> scanned_;
};

} // namespace vk::test
