/*
 * Puts FTDI chips behind calls that answer with status numbers. A USB layer (libftdi1 on libusb)
 * scans the bus and opens chips, and the backend picks out the FTDI devices, hands out handles and
 * runs one reader thread per open chip. Opening a chip first records it in a handle map under a
 * lock and then starts its reader. The reader fills an 8192-byte ring, which Read and QueueStatus
 * drain under the chip's own lock without waiting. Writes and setting calls go straight to the
 * link with the chip's write time-out, which is capped at kFtStepCallLimitMs. Scan must come
 * before Strings and Open, since those take indexes into the last scan's list.
 */
#include "hardware/usb/FtdiDevice.h"

#include "hardware/framework/DeviceThread.h"
#include "platform/MessageBox.h"

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <QLoggingCategory>

#include <array>
#include <map>
#include <mutex>

namespace vk {

Q_LOGGING_CATEGORY(lcFtdi, "velmarok.driver.ftdi")

std::string FtStatusText(int status)
{
    // Indexed by status number: entry 0 (success) adds nothing and entry 2 gives " - Device not
    // found...". The order must match the status enum in the header.
    static const char* const texts[] = {
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    // Only 0 up to one less than the table size picks a text. Anything else falls through, e.g. 18
    // gives " - Unknown error 18...".
    if (status >= 0 && status < int(std::size(texts)))
        return texts[status];
    // The library defines no more; the number still tells what happened.
    return " - Unknown error " + std::to_string(status) + "...";
}

void FtStatusMessage(const std::string& function, int status)
{
    if (status == kFtOk)
        return;
    MessageBox(function + FtStatusText(status), "", MB_OK, MB_ICONERROR);
}

bool IsFtdiChip(uint16_t vendorId, uint16_t) { return vendorId == kFtdiVendorId; }

uint32_t FtWriteTimeoutMs(uint32_t asked)
{
    // Both 0 and anything above the limit become the limit: asked 0 gives 20, 500 gives 20, and 5
    // stays 5.
    return asked == 0 || asked > kFtStepCallLimitMs ? kFtStepCallLimitMs : asked;
}

namespace {

// ---- libftdi1 on libusb ----------------------------------------------------------------------

class TLibFtdiLink final : public TFtdiLink {
public:
    // Takes over an opened context. The destructor closes its USB device and frees it, so nothing
    // else may free it.
    explicit TLibFtdiLink(ftdi_context* c) : c_(c) {}
    ~TLibFtdiLink() override
    {
        ftdi_usb_close(c_);
        ftdi_free(c_);
    }
    int Write(const uint8_t* data, int n, int timeoutMs) override
    {
        // libftdi reads the write time-out from the context rather than per call, so it is set
        // before every call with the backend's current value.
        c_->usb_write_timeout = timeoutMs;
        return ftdi_write_data(c_, data, n);
    }
    int Read(uint8_t* buf, int n) override { return ftdi_read_data(c_, buf, n); }
    // Sends a vendor request without data straight through libusb, addressed to the chip's
    // interface by the context's index, so reset and purge get the given time-out. Any
    // non-negative result counts as success.
    bool Control(uint8_t request, uint16_t value, int timeoutMs) override
    {
        return libusb_control_transfer(c_->usb_dev, FTDI_DEVICE_OUT_REQTYPE, request, value, uint16_t(c_->index),
                                       nullptr, 0, unsigned(timeoutMs)) >= 0;
    }
    bool SetBitMode(uint8_t mask, uint8_t mode, int timeoutMs) override
    {
        // Setting calls also set the write time-out, since libftdi sends these settings as control
        // requests that wait as long as it allows.
        c_->usb_write_timeout = timeoutMs;
        return ftdi_set_bitmode(c_, mask, mode) >= 0;
    }
    bool SetBaudRate(uint32_t baud, int timeoutMs) override
    {
        c_->usb_write_timeout = timeoutMs;
        return ftdi_set_baudrate(c_, int(baud)) >= 0;
    }
    bool SetLineProperty(uint8_t bits, uint8_t stopBits, uint8_t parity, int timeoutMs) override
    {
        c_->usb_write_timeout = timeoutMs;
        return ftdi_set_line_property(c_, ftdi_bits_type(bits), ftdi_stopbits_type(stopBits),
                                      ftdi_parity_type(parity)) >= 0;
    }
    bool SetFlowControl(uint16_t flow, int timeoutMs) override
    {
        c_->usb_write_timeout = timeoutMs;
        return ftdi_setflowctrl(c_, flow) >= 0;
    }
    // libftdi keeps only the context's last error, so this text means something only right after a
    // failed call on this link.
    std::string ErrorText() override { return ftdi_get_error_string(c_); }

private:
    ftdi_context* c_;
};

// libusb is started on first use. The list from the last scan is kept referenced, so that Strings
// and Open can address its devices by index until the next Scan or destruction.
class TLibFtdiUsb final : public TFtdiUsb {
public:
    ~TLibFtdiUsb() override
    {
        // The list is freed with unreferencing before libusb_exit, since its devices belong to the
        // context.
        if (list_)
            libusb_free_device_list(list_, 1);
        if (usb_)
            libusb_exit(usb_);
    }

    bool Available() override { return Started(); }

    bool Scan(std::vector<TDevice>& out) override
    {
        out.clear();
        if (!Started())
            return false;
        // The previous list is released before a new one is taken, so an index from an earlier
        // scan then refers to the new list.
        if (list_)
            libusb_free_device_list(list_, 1);
        list_ = nullptr;
        const ssize_t n = libusb_get_device_list(usb_, &list_);
        // A failed listing leaves count_ at 0, so Strings and Open refuse every index until a scan
        // succeeds.
        if (n < 0) {
            list_ = nullptr;
            count_ = 0;
            return false;
        }
        count_ = size_t(n);
        for (size_t i = 0; i < count_; ++i) {
            libusb_device_descriptor d{};
            libusb_get_device_descriptor(list_[i], &d);
            // out keeps the list's order, so out[i] and list_[i] are the same device, which
            // Strings and Open rely on.
            out.push_back({d.idVendor, d.idProduct});
        }
        return true;
    }

    bool Strings(size_t i, std::string& description, std::string& serial, std::string& error) override
    {
        description.clear();
        serial.clear();
        if (i >= count_)
            return false;
        libusb_device_descriptor d{};
        libusb_device_handle* h = nullptr;
        int r = libusb_get_device_descriptor(list_[i], &d);
        // The device must be opened to read its string descriptors. A failed open returns libusb's
        // error text.
        if (r >= 0)
            r = libusb_open(list_[i], &h);
        if (r < 0) {
            error = libusb_strerror(libusb_error(r));
            return false;
        }
        unsigned char text[128];
        const auto get = [&](uint8_t which, std::string& into) {
            // Descriptor index 0 means the device has no such string, so the field stays empty.
            if (which == 0)
                return;
            const int n = libusb_get_string_descriptor_ascii(h, which, text, sizeof text);
            // A result of zero or less leaves the field empty. Strings still returns true then, so
            // the chip is listed with empty strings.
            if (n > 0)
                into.assign(reinterpret_cast<const char*>(text), size_t(n));
        };
        get(d.iProduct, description);
        get(d.iSerialNumber, serial);
        libusb_close(h);
        return true;
    }

    std::unique_ptr<TFtdiLink> Open(size_t i, std::string& error) override
    {
        if (i >= count_) {
            error = "no such device";
            return nullptr;
        }
        // Every failure path below frees the context; on success it passes to TLibFtdiLink.
        ftdi_context* c = ftdi_new();
        if (!c) {
            error = "out of memory";
            return nullptr;
        }
        // The kernel's serial driver lets go of the chip while it is ours
        // (libftdi's default, said here so that it stays so).
        c->module_detach_mode = AUTO_DETACH_SIO_MODULE;
        if (ftdi_usb_open_dev(c, list_[i]) < 0) {
            error = ftdi_get_error_string(c);
            ftdi_free(c);
            return nullptr;
        }
        // Short bulk reads, so the reader ends soon when asked to; a short
        // latency so answers arrive within a few milliseconds.
        c->usb_read_timeout = 50;
        // The step limit until SetTimeouts gives the chip a value of its own; the backend passes
        // its value on each call anyway.
        c->usb_write_timeout = int(kFtStepCallLimitMs);
        ftdi_set_latency_timer(c, 2);
        return std::make_unique<TLibFtdiLink>(c);
    }

private:
    // While libusb_init fails it is retried on every call, so Available becomes true once the
    // library can start.
    bool Started()
    {
        if (!usb_ && libusb_init(&usb_) < 0)
            usb_ = nullptr;
        return usb_ != nullptr;
    }

    libusb_context* usb_ = nullptr;
    libusb_device** list_ = nullptr;
    // Entries of list_ from the last successful scan; this bounds the indexes Strings and Open
    // accept.
    size_t count_ = 0;
};

// ---- the backend -----------------------------------------------------------------------------

// Each open chip has a reader thread that collects what the chip sends, so
// that a read in a simulation step takes only what has arrived. The reader
// owns the link's receive side; the other calls use control transfers and
// the send endpoint, which libusb lets run beside it.
class TSystemFtdi : public TFtdiBackend {
    // One open chip: its link, the write time-out for its calls, its reader thread and the ring
    // the reader fills. M guards Ring, Head, Count and Gone, which both the reader and the
    // caller's thread touch.
    struct TOpen {
        std::unique_ptr<TFtdiLink> Link;
        int WriteTimeout = int(kFtStepCallLimitMs);
        TDeviceThread Reader;
        std::mutex M;
        std::array<uint8_t, 8192> Ring{};
        // Head is the oldest unread byte and Count is how many follow it. The next byte goes to
        // (Head + Count) % 8192, so Head 8190 with Count 3 puts it at 1.
        size_t Head = 0, Count = 0;
        // Set by the reader when the link fails. Reads then report an I/O error, but only once the
        // ring is empty.
        bool Gone = false;
    };
    // A chip of the list: its place in the scan, its strings.
    struct TChip {
        // Index in the full bus scan, which TFtdiUsb::Open needs, as opposed to the index among
        // FTDI chips.
        size_t Place = 0;
        TFtdiDeviceEntry Entry;
    };

public:
    explicit TSystemFtdi(std::unique_ptr<TFtdiUsb> usb) : usb_(std::move(usb)) {}
    ~TSystemFtdi() override
    {
        // Close erases the entry, so taking the first one again and again empties the map; each
        // chip's reader stops and the chip goes back to serial mode.
        while (!open_.empty())
            Close(open_.begin()->first);
    }

    bool Available() override { return usb_->Available(); }

    int List(std::vector<TFtdiDeviceEntry>& out) override
    {
        out.clear();
        std::vector<TChip> chips;
        // List's order and OpenByIndex's index both come from Chips, so index n opens the n-th
        // entry of the list.
        if (!Chips(chips))
            return kFtIoError;
        for (TChip& c : chips)
            out.push_back(std::move(c.Entry));
        return kFtOk;
    }

    int OpenByIndex(int index, uint32_t& handle) override
    {
        handle = 0;
        // The index counts only FTDI chips, not every device on the bus.
        return OpenWhere([index](int i, const TFtdiDeviceEntry&) { return i == index; }, handle);
    }

    int OpenBySerial(const std::string& serial, uint32_t& handle) override
    {
        handle = 0;
        // Chips whose strings could not be read carry an empty serial, so an empty request would
        // match the first of them; it is refused instead.
        if (serial.empty())
            return kFtDeviceNotFound;
        return OpenWhere([&serial](int, const TFtdiDeviceEntry& e) { return e.Serial == serial; }, handle);
    }

    int Close(uint32_t handle) override
    {
        std::unique_ptr<TOpen> o;
        {
            // The entry leaves the map under the lock, so no later Find returns it; the chip is
            // taken down outside the lock.
            std::lock_guard g(m_);
            auto it = open_.find(handle);
            if (it == open_.end())
                return kFtInvalidHandle;
            o = std::move(it->second);
            open_.erase(it);
        }
        // The reader is stopped before the link goes, because it reads through the link until
        // stopped.
        o->Reader.Stop();
        // Returns the chip to serial mode. The result is ignored, since the chip is closed either
        // way.
        o->Link->SetBitMode(0, kFtBitModeReset, o->WriteTimeout);
        o->Link.reset();
        return kFtOk;
    }

    int ResetDevice(uint32_t handle) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        // Reset request for the whole port.
        return o->Link->Control(kFtRequestReset, kFtResetSio, o->WriteTimeout) ? kFtOk : kFtIoError;
    }

    int SetBaudRate(uint32_t handle, uint32_t baud) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        // Any failure here is reported as an invalid baud rate.
        return o->Link->SetBaudRate(baud, o->WriteTimeout) ? kFtOk : kFtInvalidBaudRate;
    }

    int SetDataCharacteristics(uint32_t handle, uint8_t bits, uint8_t stopBits, uint8_t parity) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        // Checked before the chip is asked: 7 or 8 data bits, stop-bit value 0 or 2, parity 0 to
        // 4.
        if ((bits != 7 && bits != 8) || (stopBits != kFtStopBits1 && stopBits != kFtStopBits2) || parity > 4)
            return kFtInvalidParameter;
        return o->Link->SetLineProperty(bits, stopBits, parity, o->WriteTimeout) ? kFtOk : kFtIoError;
    }

    // xon and xoff are taken but not passed on; only the flow value reaches the chip.
    int SetFlowControl(uint32_t handle, uint16_t flow, uint8_t, uint8_t) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return o->Link->SetFlowControl(flow, o->WriteTimeout) ? kFtOk : kFtIoError;
    }

    // The read time-out is ignored, because reads only drain the ring.
    int SetTimeouts(uint32_t handle, uint32_t, uint32_t writeMs) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        // Kept for every later call on this chip, e.g. writeMs 1000 becomes 20.
        o->WriteTimeout = int(FtWriteTimeoutMs(writeMs));
        return kFtOk;
    }

    int Purge(uint32_t handle, uint32_t mask) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        bool ok = true;
        // The ring is emptied first, so bytes already collected are dropped together with the
        // chip's receive buffer.
        if (mask & kFtPurgeRx) {
            {
                std::lock_guard g(o->M);
                o->Head = o->Count = 0;
            }
            ok = o->Link->Control(kFtRequestReset, kFtFlushRx, o->WriteTimeout);
        }
        // The send buffer is flushed only if the receive purge, when asked for, succeeded.
        if ((mask & kFtPurgeTx) && ok)
            ok = o->Link->Control(kFtRequestReset, kFtFlushTx, o->WriteTimeout);
        return ok ? kFtOk : kFtIoError;
    }

    int SetBitMode(uint32_t handle, uint8_t mask, uint8_t mode) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return o->Link->SetBitMode(mask, mode, o->WriteTimeout) ? kFtOk : kFtIoError;
    }

    int Write(uint32_t handle, const uint8_t* data, uint32_t n, uint32_t& written) override
    {
        written = 0;
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        // A short write counts as success, with written less than n.
        const int r = o->Link->Write(data, int(n), o->WriteTimeout);
        if (r < 0)
            return kFtIoError;
        written = uint32_t(r);
        return kFtOk;
    }

    int Read(uint32_t handle, uint8_t* buf, uint32_t n, uint32_t& got) override
    {
        got = 0;
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        std::lock_guard g(o->M);
        // Copies oldest first and stops at n or an empty ring, e.g. Count 5 and n 3 leave 2 for
        // the next read.
        while (got < n && o->Count > 0) {
            buf[got++] = o->Ring[o->Head];
            o->Head = (o->Head + 1) % o->Ring.size();
            --o->Count;
        }
        // Bytes received before the chip vanished are still delivered; the error comes only once
        // nothing is left.
        return got == 0 && o->Gone ? kFtIoError : kFtOk;
    }

    int QueueStatus(uint32_t handle, uint32_t& n) override
    {
        n = 0;
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        std::lock_guard g(o->M);
        n = uint32_t(o->Count);
        return o->Gone && n == 0 ? kFtIoError : kFtOk;
    }

private:
    // The chips on the bus, in bus order, with their strings.
    bool Chips(std::vector<TChip>& out)
    {
        out.clear();
        std::vector<TFtdiUsb::TDevice> devices;
        if (!usb_->Scan(devices))
            return false;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (!IsFtdiChip(devices[i].VendorId, devices[i].ProductId))
                continue;
            TChip c;
            // Bus index kept for opening later, since i here counts every device.
            c.Place = i;
            std::string error;
            // A chip the user may not open gives no strings: listed without them.
            if (!usb_->Strings(i, c.Entry.Description, c.Entry.Serial, error))
                qCWarning(lcFtdi) << "cannot read the strings of FTDI chip" << Qt::hex << devices[i].ProductId << ":"
                                  << error.c_str() << "(a udev rule must give the user the USB device)";
            out.push_back(std::move(c));
        }
        return true;
    }

    template <class Pred> int OpenWhere(Pred pred, uint32_t& handle)
    {
        std::vector<TChip> chips;
        if (!Chips(chips))
            return kFtIoError;
        std::unique_ptr<TFtdiLink> link;
        // Stays kFtDeviceNotFound when no chip matches. Only the first match is tried, and a
        // failed open does not move on to a later match.
        int st = kFtDeviceNotFound;
        for (size_t i = 0; i < chips.size(); ++i) {
            if (!pred(int(i), chips[i].Entry))
                continue;
            std::string error;
            link = usb_->Open(chips[i].Place, error);
            if (!link) {
                qCWarning(lcFtdi) << "cannot open FTDI chip" << i << ":" << error.c_str()
                                  << "(a udev rule must give the user the USB device)";
                st = kFtDeviceNotOpened;
            } else {
                st = kFtOk;
            }
            break;
        }
        if (st != kFtOk)
            return st;
        // TOpen lives on the heap, so raw stays valid while the map changes, until Close takes the
        // entry out.
        auto o = std::make_unique<TOpen>();
        o->Link = std::move(link);
        TOpen* raw = o.get();
        {
            std::lock_guard g(m_);
            // next_ starts at 1 and only grows, so handles are never 0 and none is reused while
            // the backend lives.
            handle = next_++;
            open_[handle] = std::move(o);
        }
        // The reader starts only after the entry is in the map and the handle is set.
        raw->Reader.Start([raw](TDeviceThread& self) { ReadLoop(*raw, self); });
        return kFtOk;
    }

    static void ReadLoop(TOpen& o, TDeviceThread& self)
    {
        // Each link read waits up to the link's read time-out (50 ms for the libftdi link), so a
        // stop request is seen within about that time.
        uint8_t buf[512];
        while (!self.StopRequested()) {
            const int n = o.Link->Read(buf, sizeof buf);
            // A negative read means the chip is gone: Gone is set under the lock and the thread
            // ends, leaving the buffered bytes for Read.
            if (n < 0) {
                std::lock_guard g(o.M);
                o.Gone = true;
                qCWarning(lcFtdi) << "FTDI chip gone:" << o.Link->ErrorText().c_str();
                return;
            }
            if (n == 0) {
                // Nothing arrived: pause, then poll again.
                self.Wait(1);
                continue;
            }
            // The whole chunk goes in under one lock, so a reader of the ring sees all of it or
            // none.
            std::lock_guard g(o.M);
            for (int i = 0; i < n; ++i) {
                if (o.Count == o.Ring.size()) {
                    // Full: the oldest byte goes.
                    o.Head = (o.Head + 1) % o.Ring.size();
                    --o.Count;
                }
                o.Ring[(o.Head + o.Count) % o.Ring.size()] = buf[i];
                ++o.Count;
            }
        }
    }

    // The pointer is used after the lock is released; it stays valid until Close removes the
    // entry.
    TOpen* Find(uint32_t handle)
    {
        std::lock_guard g(m_);
        auto it = open_.find(handle);
        return it == open_.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<TFtdiUsb> usb_;
    std::mutex m_;
    std::map<uint32_t, std::unique_ptr<TOpen>> open_;
    uint32_t next_ = 1;
};

std::unique_ptr<TFtdiBackend>& Installed()
{
    // A function-local static, so the backend is made on first use rather than during static
    // initialisation.
    static std::unique_ptr<TFtdiBackend> backend;
    return backend;
}

} // namespace

TFtdiBackend& FtdiBackend()
{
    // After SetFtdiBackend(nullptr), the next call builds a fresh system backend.
    auto& b = Installed();
    if (!b)
        b = MakeFtdiBackend(SystemFtdiUsb());
    return *b;
}

std::unique_ptr<TFtdiUsb> SystemFtdiUsb() { return std::make_unique<TLibFtdiUsb>(); }

std::unique_ptr<TFtdiBackend> MakeFtdiBackend(std::unique_ptr<TFtdiUsb> usb)
{
    return std::make_unique<TSystemFtdi>(std::move(usb));
}

// Replacing a backend destroys the old one, whose destructor closes all its open chips.
void SetFtdiBackend(std::unique_ptr<TFtdiBackend> backend) { Installed() = std::move(backend); }

} // namespace vk
