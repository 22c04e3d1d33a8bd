/*
 * Gives the drivers HID devices through hidapi. It enumerates every attached device with its ids,
 * path and a caption, opens devices by path under small integer handles, and moves reports in and
 * out. hid_init runs once in the constructor; if it fails, enumeration is empty and every open
 * fails. Open devices sit in a handle map guarded by a mutex, and each call looks its device up
 * there first. The backend is made on first request unless one was installed.
 */
#include "hardware/usb/HidDevice.h"

#include <hidapi/hidapi.h>

#include <QLoggingCategory>

#include <map>
#include <mutex>

namespace vk {

Q_LOGGING_CATEGORY(lcHid, "velmarok.driver.hid")

namespace {

// Encodes each wchar_t as one code point in UTF-8, e.g. U+00E9 becomes 0xC3 0xA9; a null pointer
// gives an empty string.
std::string Narrow(const wchar_t* w)
{
    std::string s;
    if (!w)
        return s;
    for (; *w; ++w) {
        const char32_t c = char32_t(*w);
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// hidapi on hidraw. Reads hand back the report number first, as the drivers'
// protocols count their bytes; devices without numbered reports get a 0.
class TSystemHid : public THidBackend {
public:
    TSystemHid() { ok_ = hid_init() == 0; }
    ~TSystemHid() override
    {
        // Devices still open are closed before hid_exit.
        for (auto& [h, d] : open_)
            hid_close(d);
        if (ok_)
            hid_exit();
    }

    std::vector<THidDeviceEntry> Enumerate() override
    {
        std::vector<THidDeviceEntry> list;
        if (!ok_)
            return list;
        // Vendor and product 0 ask hidapi for every HID device; the list is freed once copied.
        hid_device_info* all = hid_enumerate(0, 0);
        for (hid_device_info* d = all; d; d = d->next) {
            THidDeviceEntry e;
            e.VendorId = d->vendor_id;
            e.ProductId = d->product_id;
            e.Path = d->path ? d->path : "";
            // A missing manufacturer or product string leaves that part empty, e.g. ": Keyboard".
            e.Caption = Narrow(d->manufacturer_string) + ": " + Narrow(d->product_string);
            list.push_back(std::move(e));
        }
        hid_free_enumeration(all);
        return list;
    }

    int Open(const std::string& path) override
    {
        if (!ok_)
            return -1;
        hid_device* d = hid_open_path(path.c_str());
        if (!d) {
            qCWarning(lcHid) << "cannot open" << path.c_str()
                             << "(a udev rule must give the user access to hidraw devices)";
            return -1;
        }
        std::lock_guard g(m_);
        // Handles start at 1 and count up, while -1 means failure.
        const int h = next_++;
        open_[h] = d;
        return h;
    }

    void Close(int handle) override
    {
        std::lock_guard g(m_);
        auto it = open_.find(handle);
        if (it == open_.end())
            return;
        hid_close(it->second);
        open_.erase(it);
    }

    int Read(int handle, uint8_t* buf, size_t max, int timeoutMs) override
    {
        hid_device* d = Device(handle);
        // max must leave room for the leading byte plus at least one report byte.
        if (!d || max < 2)
            return -1;
        const int n = hid_read_timeout(d, buf + 1, max - 1, timeoutMs);
        // 0 (time-out) and negative (error) pass through unchanged.
        if (n <= 0)
            return n;
        buf[0] = 0;
        // The count includes the leading byte, so an 8-byte report returns 9.
        return n + 1;
    }

    bool Write(int handle, const uint8_t* data, size_t n) override
    {
        hid_device* d = Device(handle);
        // Data goes out unchanged, so its first byte must be the report number, as hidapi expects.
        return d && hid_write(d, data, n) >= 0;
    }

    bool SendFeature(int handle, const uint8_t* data, size_t n) override
    {
        hid_device* d = Device(handle);
        return d && hid_send_feature_report(d, data, n) >= 0;
    }

    void Flush(int handle) override
    {
        hid_device* d = Device(handle);
        if (!d)
            return;
        uint8_t buf[256];
        // Drains pending input without waiting, capped at 1000 reads so a device that keeps
        // sending cannot hold the caller.
        for (int i = 0; i < 1000 && hid_read_timeout(d, buf, sizeof buf, 0) > 0; ++i) {
        }
    }

private:
    hid_device* Device(int handle)
    {
        std::lock_guard g(m_);
        auto it = open_.find(handle);
        return it == open_.end() ? nullptr : it->second;
    }

    bool ok_ = false;
    std::mutex m_;
    std::map<int, hid_device*> open_;
    int next_ = 1;
};

std::unique_ptr<THidBackend>& Installed()
{
    static std::unique_ptr<THidBackend> backend;
    return backend;
}

} // namespace

THidBackend& HidBackend()
{
    // Made on first call when none is installed; installing null makes the next call build the
    // system backend again.
    auto& b = Installed();
    if (!b)
        b = std::make_unique<TSystemHid>();
    return *b;
}

void SetHidBackend(std::unique_ptr<THidBackend> backend) { Installed() = std::move(backend); }

} // namespace vk
