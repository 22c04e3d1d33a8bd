/*
 * Opens EZ-USB boards by name through libusb and carries the driver's requests to them; also
 * builds the board-number setting rows. DeviceChannels() hands out either a factory installed with
 * SetDeviceChannels or the system one. The system Open turns a device name and a list of vvvv:pppp
 * ids into an opened libusb handle, wrapped in TLibUsbControl and then in TEzUsbChannel. Control
 * maps two request codes onto vendor control transfers: memory downloads in 64-byte pieces, and
 * single vendor requests packed by ezusb::Pack.
 */
#include "hardware/usb/DeviceChannel.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace vk {

// The stored form of the board number: a hex value from 0 to 9 under the ini key "Device", kept in
// the port's BaseAddress and not shown on the page.
TSettingRow BoardNumberIniRow()
{
    return {.Kind = TSettingKind::Hex,
            .Id = "Device",
            .Access = Field(&TIOPort::BaseAddress),
            .IniKey = "Device",
            .Min = 0,
            .Max = 9,
            .DefaultText = "0000",
            .OnPage = false};
}

TSettingRow BoardNumberPageRow(const char* stem)
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Board",
            .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
            .Access = Field(&TIOPort::BaseAddress),
            .Max = 9,
            .Width = 170,
            .ChoiceList = [stem](TIOInterface&) {
                // The translated "Kein" comes first, then stem #1 to #9, giving ten entries for
                // the values 0 to 9. With stem "K", entry 3 reads "K #3".
                std::vector<std::string> items{HwTranslate("Kein")};
                for (int i = 1; i <= 9; ++i)
                    items.push_back(std::string(stem) + " #" + std::to_string(i));
                return items;
            }};
}

namespace ezusb {

// Lays a request out in out[0..8], with 16-bit fields low byte first. Value 0x1234 puts 0x34 in
// out[1] and 0x12 in out[2]. Only one data byte travels.
void Pack(const TVendorRequest& r, uint8_t out[kPackedSize])
{
    out[0] = r.Request;
    out[1] = uint8_t(r.Value);
    out[2] = uint8_t(r.Value >> 8);
    out[3] = uint8_t(r.Index);
    out[4] = uint8_t(r.Index >> 8);
    out[5] = uint8_t(r.Length);
    out[6] = uint8_t(r.Length >> 8);
    out[7] = r.Direction;
    out[8] = r.Data;
}

// The exact inverse of Pack: in[1]=0x34 and in[2]=0x12 give Value 0x1234.
TVendorRequest Unpack(const uint8_t in[kPackedSize])
{
    TVendorRequest r;
    r.Request = in[0];
    r.Value = uint16_t(in[1] | in[2] << 8);
    r.Index = uint16_t(in[3] | in[4] << 8);
    r.Length = uint16_t(in[5] | in[6] << 8);
    r.Direction = in[7];
    r.Data = in[8];
    return r;
}

} // namespace ezusb

// Reads a comma-separated list of vvvv:pppp hex pairs into ids, each as vendor<<16 | product.
// Spaces around each item are dropped. The call fails on an empty item, a trailing comma, a
// non-hex digit, a colon anywhere but position 4, more than max items, or empty text. After a
// failure, count may hold a partial count.
bool ParseUsbIds(const std::string& text, uint32_t* ids, size_t max, size_t& count)
{
    count = 0;
    if (!text.empty() && text.back() == ',')
        return false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item.size() != 9 || item[4] != ':' || count == max)
            return false;
        uint32_t id = 0;
        for (size_t i = 0; i < 9; ++i) {
            if (i == 4)
                continue;
            const char c = item[i];
            const int v = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (v < 0)
                return false;
            // Each of the eight digits shifts in four bits, so "04b4:8613" yields 0x04B48613, with
            // the vendor in the high half.
            id = id << 4 | uint32_t(v);
        }
        ids[count++] = id;
    }
    return count > 0;
}

namespace {

// Per-transfer limit handed to libusb_control_transfer, in milliseconds.
constexpr unsigned kTimeoutMs = 1000;

std::string NoSuchDevice()
{
    return ByLanguage("kein solches Ger\u00E4t", "no such device", "aucun p\u00E9riph\u00E9rique de ce nom");
}
// What one control transfer carries at most; the controller takes its
// memory in pieces of this size.
constexpr size_t kChunk = 64;

// An EZ-USB controller on the USB; its memory through request 0xA0.
class TEzUsbChannel : public TDeviceChannel {
public:
    explicit TEzUsbChannel(std::unique_ptr<TUsbControl> usb) : usb_(std::move(usb)) {}

    bool Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) override
    {
        // The start address comes from in[0..1], low byte first. Here out is the source: outLen
        // bytes are written in kChunk pieces to consecutive addresses. Example: address 0x1FF0
        // with 100 bytes sends 64 bytes at 0x1FF0 and 36 at 0x2030. A piece reaching past 0xFFFF,
        // or a short transfer, returns false; outLen 0 succeeds with nothing sent.
        if (code == ezusb::kAnchorDownload) {
            if (inLen < 2)
                return false;
            size_t address = size_t(in[0] | in[1] << 8);
            for (size_t done = 0; done < outLen;) {
                const size_t n = std::min(kChunk, outLen - done);
                if (address + n > 0x10000 || !Transfer(LIBUSB_ENDPOINT_OUT, ezusb::kMemoryRequest,
                                                       uint16_t(address), 0, out + done, n))
                    return false;
                done += n;
                address += n;
            }
            return true;
        }
        if (code == ezusb::kVendorRequest && inLen >= ezusb::kPackedSize) {
            const ezusb::TVendorRequest r = ezusb::Unpack(in);
            // Direction 1 reads r.Length bytes into out and needs out to be that large; any other
            // direction writes.
            if (r.Direction == 1)
                return r.Length <= outLen && Transfer(LIBUSB_ENDPOINT_IN, r.Request, r.Value, r.Index, out, r.Length);
            if (r.Length > 1)
                return false; // the packed request carries one byte
            uint8_t data = r.Data;
            return Transfer(LIBUSB_ENDPOINT_OUT, r.Request, r.Value, r.Index, &data, r.Length);
        }
        return false;
    }

private:
    bool Transfer(uint8_t direction, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, size_t n)
    {
        // Sends a vendor request to the device, in the direction the caller gives. Only a transfer
        // of exactly n bytes counts, so libusb's negative error codes and short transfers both
        // give false.
        const int got = usb_->Transfer(uint8_t(direction | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE),
                                       request, value, index, data, uint16_t(n));
        return got == int(n);
    }

    std::unique_ptr<TUsbControl> usb_;
};

// An opened device through libusb.
class TLibUsbControl : public TUsbControl {
public:
    explicit TLibUsbControl(libusb_device_handle* h) : h_(h) {}
    // The control owns its handle and closes it when destroyed, so the channel's lifetime bounds
    // the open device.
    ~TLibUsbControl() override { libusb_close(h_); }
    int Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                 uint16_t length) override
    {
        return libusb_control_transfer(h_, requestType, request, value, index, data, length, kTimeoutMs);
    }

private:
    libusb_device_handle* h_;
};

class TSystemChannels : public TDeviceChannels {
public:
    std::unique_ptr<TDeviceChannel> Open(const std::string& name, const std::string& usbIds,
                                         std::string& why) override
    {
        static constexpr std::string_view kEzUsb = "\\\\.\\ezusb-";
        static constexpr std::string_view kCompuLab = "\\\\.\\CompuLABusb_";
        if (name.rfind(kCompuLab, 0) == 0) {
            why = ByLanguage("der USB-Treiber der Karte existiert nur f\u00FCr Windows; dieses System erreicht sie nicht",
                             "the board's USB driver exists only for Windows; this system cannot reach it",
                             "le pilote USB de la carte n'existe que pour Windows ; ce syst\u00E8me ne peut pas "
                             "l'atteindre");
            return nullptr;
        }
        if (name.rfind(kEzUsb, 0) != 0) {
            why = NoSuchDevice();
            return nullptr;
        }
        const std::string number = name.substr(kEzUsb.size());
        char* end = nullptr;
        // Whatever follows the prefix must be a decimal number and nothing else. It picks the
        // board among those matching the ids, counting from 0.
        const long index = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end || index < 0) {
            why = NoSuchDevice();
            return nullptr;
        }
        uint32_t ids[8];
        size_t idCount = 0;
        if (!ParseUsbIds(usbIds, ids, std::size(ids), idCount)) {
            why = ByLanguage("die USB-Kennungen \"", "the USB ids \"", "les identifiants USB \"") + usbIds +
                  ByLanguage("\" haben nicht die Form vvvv:pppp", "\" are not of the form vvvv:pppp",
                             "\" ne sont pas de la forme vvvv:pppp");
            return nullptr;
        }
        libusb_context* ctx = Context(why);
        if (!ctx)
            return nullptr;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        if (n < 0) {
            why = std::string(ByLanguage("die USB-Ger\u00E4te lassen sich nicht auflisten: ", "the USB devices cannot be listed: ",
                             "les p\u00E9riph\u00E9riques USB ne peuvent pas \u00EAtre list\u00E9s : ")) +
                  libusb_strerror(int(n));
            return nullptr;
        }
        libusb_device* found = nullptr;
        long seen = 0;
        // Only devices whose ids are in the list advance seen, because && skips the increment
        // otherwise. With index 1, the second matching device in libusb's list order is taken.
        // Devices whose descriptor cannot be read are passed over.
        for (ssize_t i = 0; i < n && !found; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0)
                continue;
            const uint32_t id = uint32_t(d.idVendor) << 16 | d.idProduct;
            if (std::find(ids, ids + idCount, id) != ids + idCount && seen++ == index)
                found = list[i];
        }
        libusb_device_handle* h = nullptr;
        int rc = LIBUSB_ERROR_NO_DEVICE;
        if (found)
            rc = libusb_open(found, &h);
        // The list is freed on both paths before rc is checked; the opened handle holds its own
        // reference to the device.
        libusb_free_device_list(list, 1);
        if (rc != 0) {
            // The message tells a board that cannot be opened (with a hint on access errors) from
            // a missing one. A missing board is shown as index + 1, so ezusb-0 reads as board 1.
            why = found ? std::string(ByLanguage("die Karte l\u00E4sst sich nicht \u00F6ffnen: ",
                                                 "the board cannot be opened: ",
                                                 "la carte ne peut pas \u00EAtre ouverte : ")) +
                              libusb_strerror(rc) +
                              (rc == LIBUSB_ERROR_ACCESS
                                   ? ByLanguage(" (eine udev-Regel muss den Zugriff erlauben)",
                                                " (a udev rule must give this user access)",
                                                " (une r\u00E8gle udev doit donner l'acc\u00E8s)")
                                   : "")
                        : std::string(ByLanguage("keine Karte Nummer ", "no board number ", "aucune carte num\u00E9ro ")) +
                              std::to_string(index + 1) +
                              ByLanguage(" mit den USB-Kennungen ", " with the USB ids ", " avec les identifiants USB ") +
                              usbIds + ByLanguage(" angeschlossen", " is connected", " n'est connect\u00E9e");
            return nullptr;
        }
        return MakeEzUsbChannel(std::make_unique<TLibUsbControl>(h));
    }

private:
    // Made once and kept for the program's life: channels may outlive
    // anything torn down at exit.
    static libusb_context* Context(std::string& why)
    {
        // An rc of 1 marks "not tried", since libusb_init returns 0 or a negative code. The mutex
        // makes libusb_init run once. A failure is kept, so later opens report it again without
        // retrying.
        static std::mutex m;
        static libusb_context* ctx = nullptr;
        static int rc = 1;
        std::lock_guard g(m);
        if (rc == 1)
            rc = libusb_init(&ctx);
        if (rc != 0) {
            why = ByLanguage("kein Zugriff auf USB: ", "USB is not accessible: ", "USB n'est pas accessible : ") +
                  std::string(libusb_strerror(rc));
            return nullptr;
        }
        return ctx;
    }
};

// Guards g_installed; when set, it replaces the system channels for every caller of
// DeviceChannels().
std::mutex g_channelsMutex;
std::unique_ptr<TDeviceChannels> g_installed;

} // namespace

std::unique_ptr<TDeviceChannel> MakeEzUsbChannel(std::unique_ptr<TUsbControl> usb)
{
    return std::make_unique<TEzUsbChannel>(std::move(usb));
}

TDeviceChannels& DeviceChannels()
{
    std::lock_guard g(g_channelsMutex);
    if (g_installed)
        return *g_installed;
    // Built on the first call that finds nothing installed, and kept until the program ends.
    static TSystemChannels system;
    return system;
}

void SetDeviceChannels(std::unique_ptr<TDeviceChannels> channels)
{
    std::lock_guard g(g_channelsMutex);
    // Passing null returns DeviceChannels() to the system factory; any factory installed before is
    // destroyed here.
    g_installed = std::move(channels);
}

} // namespace vk
