/*
 * Reads game controllers through the Linux input event devices and converts their raw values into
 * TJoystickState units. TEvdevJoysticks scans /dev/input/event*, keeps open those with an X axis
 * and joystick or game-pad buttons, and on each Read asks the kernel for the current axes, hat and
 * key state by ioctl instead of replaying events. JoystickBackend creates this backend on first
 * use, and SetJoystickBackend can replace it.
 */
#include "hardware/usb/JoystickDevice.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vk {

Q_LOGGING_CATEGORY(lcJoystick, "velmarok.driver.joystick")

uint32_t PovOfHat(int x, int y)
{
    // Centred returns 65535, the same value as TJoystickState's default Pov.
    if (x == 0 && y == 0)
        return 65535;
    static const uint32_t table[3][3] = {
        // x = -1, 0, 1
        {31500, 0, 4500},      // y = -1 (up)
        {27000, 65535, 9000},  // y = 0
        {22500, 18000, 13500}, // y = 1 (down)
    };
    // Clamping sends values beyond ±1 to the table's edge; for example, x=1 and y=-1 gives row 0,
    // column 2, which is 4500 (up-right).
    return table[std::clamp(y, -1, 1) + 1][std::clamp(x, -1, 1) + 1];
}

uint16_t ScaleAxis(int value, int min, int max)
{
    // An empty or reversed range gives the midpoint instead of dividing by zero.
    if (max <= min)
        return 32767;
    const double f = (double(std::clamp(value, min, max)) - min) / (double(max) - min);
    // Example: min -32768, max 32767, value 0 gives f = 32768/65535; f*65535 = 32768, plus 0.5
    // truncates to 32768. Value 255 in 0..255 gives 65535.
    return uint16_t(f * 65535.0 + 0.5);
}

namespace {

bool TestBit(const unsigned long* bits, int n)
{
    constexpr int w = int(sizeof(unsigned long) * 8);
    // Uses the kernel's bitmap layout: bit n sits in word n/w at position n%w.
    return (bits[n / w] >> (n % w)) & 1UL;
}

// Controllers among /dev/input/event*: devices with an X axis and joystick
// or game-pad buttons, in the order of their event numbers. A controller
// stays open until it fails; the list is made again when one is asked for
// that is not open.
class TEvdevJoysticks : public TJoystickBackend {
public:
    ~TEvdevJoysticks() override { CloseAll(); }

    int DeviceCount() override
    {
        // Each count rescans, which closes and reopens every controller.
        Scan();
        return int(devices_.size());
    }

    bool Read(int i, TJoystickState& s) override
    {
        if (i < 0)
            return false;
        if (i >= int(devices_.size()) || devices_[size_t(i)].fd < 0)
            Scan();
        // The check is repeated after the rescan, because the index may still be missing or its
        // device may have failed to open.
        if (i >= int(devices_.size()) || devices_[size_t(i)].fd < 0)
            return false;
        TDevice& d = devices_[size_t(i)];
        // Only the current state matters: drop the queued events.
        input_event ev[64];
        // The descriptor is non-blocking, so the loop ends when the queue is empty (EAGAIN) or the
        // device has been removed (ENODEV).
        while (::read(d.fd, ev, sizeof ev) > 0) {
        }
        if (errno == ENODEV) {
            qCInfo(lcJoystick) << "controller" << i + 1 << "is gone";
            ::close(d.fd);
            // With fd at -1, the next Read of this index rescans.
            d.fd = -1;
            return false;
        }
        // The order must match TJoystickState::TAxis: R comes from ABS_RZ, U from ABS_RX, V from
        // ABS_RY. An axis that is missing or fails its ioctl keeps the value already in s.
        static const int codes[TJoystickState::AxisCount] = {ABS_X, ABS_Y, ABS_Z, ABS_RZ, ABS_RX, ABS_RY};
        for (int a = 0; a < TJoystickState::AxisCount; ++a) {
            input_absinfo info{};
            if (d.hasAxis[a] && ::ioctl(d.fd, EVIOCGABS(codes[a]), &info) == 0)
                s.Axes[a] = ScaleAxis(info.value, info.minimum, info.maximum);
        }
        input_absinfo hx{}, hy{};
        // Both hat axes must be read; otherwise Pov keeps its value in s.
        if (d.hasHat && ::ioctl(d.fd, EVIOCGABS(ABS_HAT0X), &hx) == 0 && ::ioctl(d.fd, EVIOCGABS(ABS_HAT0Y), &hy) == 0)
            s.Pov = PovOfHat(hx.value, hy.value);
        unsigned long keys[KEY_MAX / (sizeof(unsigned long) * 8) + 1] = {};
        if (::ioctl(d.fd, EVIOCGKEY(sizeof keys), keys) < 0)
            return false;
        uint32_t mask = 0;
        // Bit k is the k-th button code Describe found, capped at 32 bits.
        for (size_t k = 0; k < d.buttons.size() && k < 32; ++k)
            if (TestBit(keys, d.buttons[k]))
                mask |= 1u << k;
        s.Buttons = mask;
        return true;
    }

private:
    struct TDevice {
        std::string path;
        int fd = -1;
        bool hasAxis[TJoystickState::AxisCount] = {};
        bool hasHat = false;
        std::vector<int> buttons;
    };

    void CloseAll()
    {
        for (auto& d : devices_)
            if (d.fd >= 0)
                ::close(d.fd);
        devices_.clear();
    }

    void Scan()
    {
        // Rescanning reopens everything and rebuilds the indices, so a controller's number can
        // shift when a device with a lower event number comes or goes.
        CloseAll();
        std::vector<std::pair<int, std::string>> found;
        if (DIR* dir = ::opendir("/dev/input")) {
            while (dirent* e = ::readdir(dir))
                if (std::strncmp(e->d_name, "event", 5) == 0)
                    found.emplace_back(std::atoi(e->d_name + 5), std::string("/dev/input/") + e->d_name);
            ::closedir(dir);
        }
        std::sort(found.begin(), found.end());
        for (auto& [n, path] : found) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            TDevice d;
            d.path = path;
            d.fd = fd;
            if (Describe(d))
                devices_.push_back(std::move(d));
            else
                ::close(fd);
        }
    }

    static bool Describe(TDevice& d)
    {
        constexpr size_t w = sizeof(unsigned long) * 8;
        unsigned long abs[ABS_MAX / w + 1] = {};
        unsigned long keys[KEY_MAX / w + 1] = {};
        // Capability bitmaps: a device that cannot report them is skipped.
        if (::ioctl(d.fd, EVIOCGBIT(EV_ABS, sizeof abs), abs) < 0 ||
            ::ioctl(d.fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0)
            return false;
        if (!TestBit(abs, ABS_X))
            return false;
        // Joystick and game-pad codes are taken first, then the extra trigger range; this order
        // fixes the mask bits. A device with none of these buttons is not a controller.
        for (int k = BTN_JOYSTICK; k < BTN_DIGI; ++k)
            if (TestBit(keys, k))
                d.buttons.push_back(k);
        for (int k = BTN_TRIGGER_HAPPY; k <= BTN_TRIGGER_HAPPY40; ++k)
            if (TestBit(keys, k))
                d.buttons.push_back(k);
        if (d.buttons.empty())
            return false;
        static const int codes[TJoystickState::AxisCount] = {ABS_X, ABS_Y, ABS_Z, ABS_RZ, ABS_RX, ABS_RY};
        for (int a = 0; a < TJoystickState::AxisCount; ++a)
            d.hasAxis[a] = TestBit(abs, codes[a]);
        d.hasHat = TestBit(abs, ABS_HAT0X) && TestBit(abs, ABS_HAT0Y);
        return true;
    }

    std::vector<TDevice> devices_;
};

std::unique_ptr<TJoystickBackend>& Installed()
{
    static std::unique_ptr<TJoystickBackend> backend;
    return backend;
}

} // namespace

TJoystickBackend& JoystickBackend()
{
    auto& b = Installed();
    // The system backend is created on first use, and again after a null was installed.
    if (!b)
        b = std::make_unique<TEvdevJoysticks>();
    return *b;
}

// Replacing the backend destroys the old one; for the evdev backend that closes its descriptors.
void SetJoystickBackend(std::unique_ptr<TJoystickBackend> backend) { Installed() = std::move(backend); }

} // namespace vk
