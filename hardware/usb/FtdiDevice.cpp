#include "hardware/usb/FtdiDevice.h"

#include "hardware/core/DeviceThread.h"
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

namespace {

// libftdi1 on libusb. Each open chip has a reader thread that collects what
// the chip sends, so that a read in a simulation step takes only what has
// arrived. The reader owns the context's receive side; the other calls use
// control transfers and the send endpoint, which libusb lets run beside it.
class TSystemFtdi : public TFtdiBackend {
    struct TOpen {
        ftdi_context* Ctx = nullptr;
        TDeviceThread Reader;
        std::mutex M;
        std::array<uint8_t, 8192> Ring{};
        size_t Head = 0, Count = 0;
        bool Gone = false;
    };

public:
    ~TSystemFtdi() override
    {
        while (!open_.empty())
            Close(open_.begin()->first);
    }

    bool Available() override
    {
        ftdi_context* c = ftdi_new();
        if (!c)
            return false;
        ftdi_free(c);
        return true;
    }

    int List(std::vector<TFtdiDeviceEntry>& out) override
    {
        out.clear();
        ftdi_context* c = ftdi_new();
        if (!c)
            return kFtInsufficientResources;
        ftdi_device_list* all = nullptr;
        // Vendor and product 0: the chip maker's own ids.
        const int n = ftdi_usb_find_all(c, &all, 0, 0);
        if (n < 0) {
            ftdi_free(c);
            return kFtIoError;
        }
        for (ftdi_device_list* d = all; d; d = d->next) {
            char desc[128] = {}, serial[128] = {};
            // A chip the user may not open gives no strings: listed without them.
            if (ftdi_usb_get_strings(c, d->dev, nullptr, 0, desc, sizeof desc, serial, sizeof serial) < 0)
                qCWarning(lcFtdi) << "cannot read the strings of an FTDI chip:" << ftdi_get_error_string(c)
                                  << "(a udev rule must give the user the USB device)";
            out.push_back({desc, serial});
        }
        ftdi_list_free(&all);
        ftdi_free(c);
        return kFtOk;
    }

    int OpenByIndex(int index, uint32_t& handle) override
    {
        handle = 0;
        return OpenWhere([index](int i, const TFtdiDeviceEntry&) { return i == index; }, handle);
    }

    int OpenBySerial(const std::string& serial, uint32_t& handle) override
    {
        handle = 0;
        if (serial.empty())
            return kFtDeviceNotFound;
        return OpenWhere([&serial](int, const TFtdiDeviceEntry& e) { return e.Serial == serial; }, handle);
    }

    int Close(uint32_t handle) override
    {
        std::unique_ptr<TOpen> o;
        {
            std::lock_guard g(m_);
            auto it = open_.find(handle);
            if (it == open_.end())
                return kFtInvalidHandle;
            o = std::move(it->second);
            open_.erase(it);
        }
        o->Reader.Stop();
        ftdi_set_bitmode(o->Ctx, 0, BITMODE_RESET);
        ftdi_usb_close(o->Ctx);
        ftdi_free(o->Ctx);
        return kFtOk;
    }

    int ResetDevice(uint32_t handle) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return Control(o, SIO_RESET_REQUEST, SIO_RESET_SIO);
    }

    int SetBaudRate(uint32_t handle, uint32_t baud) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return ftdi_set_baudrate(o->Ctx, int(baud)) < 0 ? kFtInvalidBaudRate : kFtOk;
    }

    int SetDataCharacteristics(uint32_t handle, uint8_t bits, uint8_t stopBits, uint8_t parity) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        if ((bits != 7 && bits != 8) || (stopBits != kFtStopBits1 && stopBits != kFtStopBits2) || parity > 4)
            return kFtInvalidParameter;
        return ftdi_set_line_property(o->Ctx, ftdi_bits_type(bits), ftdi_stopbits_type(stopBits),
                                      ftdi_parity_type(parity)) < 0
                   ? kFtIoError
                   : kFtOk;
    }

    int SetFlowControl(uint32_t handle, uint16_t flow, uint8_t, uint8_t) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return ftdi_setflowctrl(o->Ctx, flow) < 0 ? kFtIoError : kFtOk;
    }

    int SetTimeouts(uint32_t handle, uint32_t, uint32_t writeMs) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        o->Ctx->usb_write_timeout = writeMs > 0 ? int(writeMs) : 5000;
        return kFtOk;
    }

    int Purge(uint32_t handle, uint32_t mask) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        int st = kFtOk;
        if (mask & kFtPurgeRx) {
            {
                std::lock_guard g(o->M);
                o->Head = o->Count = 0;
            }
            st = Control(o, SIO_RESET_REQUEST, SIO_TCIFLUSH);
        }
        if ((mask & kFtPurgeTx) && st == kFtOk)
            st = Control(o, SIO_RESET_REQUEST, SIO_TCOFLUSH);
        return st;
    }

    int SetBitMode(uint32_t handle, uint8_t mask, uint8_t mode) override
    {
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        return ftdi_set_bitmode(o->Ctx, mask, mode) < 0 ? kFtIoError : kFtOk;
    }

    int Write(uint32_t handle, const uint8_t* data, uint32_t n, uint32_t& written) override
    {
        written = 0;
        TOpen* o = Find(handle);
        if (!o)
            return kFtInvalidHandle;
        const int r = ftdi_write_data(o->Ctx, data, int(n));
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
        while (got < n && o->Count > 0) {
            buf[got++] = o->Ring[o->Head];
            o->Head = (o->Head + 1) % o->Ring.size();
            --o->Count;
        }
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
    template <class Pred> int OpenWhere(Pred pred, uint32_t& handle)
    {
        ftdi_context* c = ftdi_new();
        if (!c)
            return kFtInsufficientResources;
        ftdi_device_list* all = nullptr;
        if (ftdi_usb_find_all(c, &all, 0, 0) < 0) {
            ftdi_free(c);
            return kFtIoError;
        }
        int st = kFtDeviceNotFound;
        int i = 0;
        for (ftdi_device_list* d = all; d; d = d->next, ++i) {
            char desc[128] = {}, serial[128] = {};
            ftdi_usb_get_strings(c, d->dev, nullptr, 0, desc, sizeof desc, serial, sizeof serial);
            if (!pred(i, TFtdiDeviceEntry{desc, serial}))
                continue;
            if (ftdi_usb_open_dev(c, d->dev) < 0) {
                qCWarning(lcFtdi) << "cannot open FTDI chip" << i << ":" << ftdi_get_error_string(c)
                                  << "(a udev rule must give the user the USB device)";
                st = kFtDeviceNotOpened;
            } else {
                st = kFtOk;
            }
            break;
        }
        ftdi_list_free(&all);
        if (st != kFtOk) {
            ftdi_free(c);
            return st;
        }
        // Short bulk reads, so the reader ends soon when asked to; a short
        // latency so answers arrive within a few milliseconds.
        c->usb_read_timeout = 50;
        ftdi_set_latency_timer(c, 2);
        auto o = std::make_unique<TOpen>();
        o->Ctx = c;
        TOpen* raw = o.get();
        {
            std::lock_guard g(m_);
            handle = next_++;
            open_[handle] = std::move(o);
        }
        raw->Reader.Start([raw](TDeviceThread& self) { ReadLoop(*raw, self); });
        return kFtOk;
    }

    static void ReadLoop(TOpen& o, TDeviceThread& self)
    {
        uint8_t buf[512];
        while (!self.StopRequested()) {
            const int n = ftdi_read_data(o.Ctx, buf, sizeof buf);
            if (n < 0) {
                std::lock_guard g(o.M);
                o.Gone = true;
                qCWarning(lcFtdi) << "FTDI chip gone:" << ftdi_get_error_string(o.Ctx);
                return;
            }
            if (n == 0) {
                self.Wait(1);
                continue;
            }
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

    static int Control(TOpen* o, uint8_t request, uint16_t value)
    {
        const int r = libusb_control_transfer(o->Ctx->usb_dev, FTDI_DEVICE_OUT_REQTYPE, request, value,
                                              uint16_t(o->Ctx->index), nullptr, 0, o->Ctx->usb_write_timeout);
        return r < 0 ? kFtIoError : kFtOk;
    }

    TOpen* Find(uint32_t handle)
    {
        std::lock_guard g(m_);
        auto it = open_.find(handle);
        return it == open_.end() ? nullptr : it->second.get();
    }

    std::mutex m_;
    std::map<uint32_t, std::unique_ptr<TOpen>> open_;
    uint32_t next_ = 1;
};

std::unique_ptr<TFtdiBackend>& Installed()
{
    static std::unique_ptr<TFtdiBackend> backend;
    return backend;
}

} // namespace

TFtdiBackend& FtdiBackend()
{
    auto& b = Installed();
    if (!b)
        b = std::make_unique<TSystemFtdi>();
    return *b;
}

void SetFtdiBackend(std::unique_ptr<TFtdiBackend> backend) { Installed() = std::move(backend); }

} // namespace vk
