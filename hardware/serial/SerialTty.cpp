/*
 * Drives Linux ttys with termios2 ioctls. UnsupportedLineSetting validates the settings,
 * TtyControlFlags turns them into c_cflag bits, ApplyTtyLineSettings puts the tty into raw mode
 * with them, and ReadTtyLineSettings maps the flags back. kStdRates translates between numeric
 * rates and speed codes in both directions; any other rate goes through BOTHER with c_ispeed and
 * c_ospeed. Most ioctls go through Ioctl, which retries on EINTR and returns 0 or an errno value.
 * TTtyLines implements the modem-line interface over the TIOCM and TIOCGICOUNT ioctls.
 */
#include "hardware/serial/SerialTty.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vk {

namespace {

struct StdRate {
    uint32_t rate;
    tcflag_t code;
};
// Rates that have a speed code of their own; other rates go out as BOTHER.
constexpr StdRate kStdRates[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600},
};

int Ioctl(int fd, unsigned long req, void* arg)
{
    int r;
    do {
        r = ::ioctl(fd, req, arg);
    } while (r < 0 && errno == EINTR);
    // Returns errno instead of -1, so callers can pass it to IsNoLineError.
    return r < 0 ? errno : 0;
}

} // namespace

std::string UnsupportedLineSetting(const TSerialLineSettings& s)
{
    // Checks run in order and the first failure is reported, so 4 data bits with 1.5 stop bits
    // reports the data bits.
    if (s.DataBits < 5 || s.DataBits > 8)
        return std::to_string(s.DataBits) + " data bits are not supported by this system";
    if (s.StopBits == 15 && s.DataBits != 5)
        return "1.5 stop bits are only possible with 5 data bits";
    if (s.StopBits == 20 && s.DataBits == 5)
        return "2 stop bits are not possible with 5 data bits";
    if (s.StopBits != 10 && s.StopBits != 15 && s.StopBits != 20)
        return "unknown stop-bit setting";
    switch (s.Parity) {
    case 'N': case 'O': case 'E': case 'M': case 'S': break;
    default: return "unknown parity";
    }
    if (s.BaudRate == 0)
        return "baud rate 0 is not possible";
    return {};
}

uint32_t TtyControlFlags(const TSerialLineSettings& s)
{
    tcflag_t f = CREAD | CLOCAL;
    switch (s.DataBits) {
    case 5: f |= CS5; break;
    case 6: f |= CS6; break;
    case 7: f |= CS7; break;
    default: f |= CS8; break;
    }
    // With 5 data bits the UART sends 1.5 stop bits for CSTOPB.
    if (s.StopBits != 10)
        f |= CSTOPB;
    switch (s.Parity) {
    case 'O': f |= PARENB | PARODD; break;
    case 'E': f |= PARENB; break;
    case 'M': f |= PARENB | CMSPAR | PARODD; break;
    case 'S': f |= PARENB | CMSPAR; break;
    default: break;
    }
    // 9600 finds B9600; 250000 is not in the table, so BOTHER remains and the rate travels in
    // c_ospeed.
    tcflag_t code = BOTHER;
    for (const StdRate& r : kStdRates)
        if (r.rate == s.BaudRate)
            code = r.code;
    return f | code;
}

int ApplyTtyLineSettings(int fd, const TSerialLineSettings& s)
{
    // Validation comes first, so an unsupported setting leaves the tty untouched.
    if (!UnsupportedLineSetting(s).empty())
        return EINVAL;
    termios2 t{};
    if (int e = Ioctl(fd, TCGETS2, &t))
        return e;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Every field TtyControlFlags sets is cleared first, including the input speed bits above
    // IBSHIFT, so no bit of an earlier setting survives; CRTSCTS is cleared and never set again.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= TtyControlFlags(s);
    t.c_ispeed = t.c_ospeed = s.BaudRate;
    // With VMIN and VTIME both 0, a read returns at once with whatever is queued, possibly
    // nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = s.XonChar;
    t.c_cc[VSTOP] = s.XoffChar;
    return Ioctl(fd, TCSETS2, &t);
}

int ReadTtyLineSettings(int fd, TSerialLineSettings& s)
{
    termios2 t{};
    if (int e = Ioctl(fd, TCGETS2, &t))
        return e;
    // A BOTHER rate is read from c_ospeed; a code missing from the table reads back as 0.
    if ((t.c_cflag & CBAUD) == BOTHER) {
        s.BaudRate = t.c_ospeed;
    } else {
        s.BaudRate = 0;
        for (const StdRate& r : kStdRates)
            if (r.code == (t.c_cflag & CBAUD))
                s.BaudRate = r.rate;
    }
    switch (t.c_cflag & CSIZE) {
    case CS5: s.DataBits = 5; break;
    case CS6: s.DataBits = 6; break;
    case CS7: s.DataBits = 7; break;
    default: s.DataBits = 8; break;
    }
    if (t.c_cflag & CSTOPB)
        s.StopBits = s.DataBits == 5 ? 15 : 20;
    else
        s.StopBits = 10;
    if (!(t.c_cflag & PARENB))
        s.Parity = 'N';
    else if (t.c_cflag & CMSPAR)
        s.Parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        s.Parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    s.XonChar = t.c_cc[VSTART];
    s.XoffChar = t.c_cc[VSTOP];
    return 0;
}

int TtyInputCount(int fd)
{
    int n = 0;
    // A failed ioctl gives a nonzero errno, which is mapped to -1.
    return Ioctl(fd, FIONREAD, &n) ? -1 : n;
}

int TtyOutputCount(int fd)
{
    int n = 0;
    return Ioctl(fd, TIOCOUTQ, &n) ? -1 : n;
}

void TtyFlushInput(int fd)
{
    ::ioctl(fd, TCFLSH, TCIFLUSH);
}

void TtyFlushOutput(int fd)
{
    ::ioctl(fd, TCFLSH, TCOFLUSH);
}

bool IsTtyDevice(int fd)
{
    termios2 t{};
    return Ioctl(fd, TCGETS2, &t) == 0;
}

void SetTtyExclusive(int fd)
{
    ::ioctl(fd, TIOCEXCL);
}

bool IsNoLineError(int err)
{
    // EINVAL is included, so a request the driver refuses as invalid also counts as a missing
    // line.
    return err == ENOTTY || err == EINVAL || err == ENOTSUP || err == ENOSYS;
}

namespace {

class TTtyLines final : public TSerialLines {
public:
    int SetLine(int fd, TLine line, bool on) override
    {
        // Break has its own set and clear ioctls; DTR and RTS are single bits set or cleared with
        // TIOCMBIS and TIOCMBIC, which leave the other lines alone.
        if (line == Break)
            return on ? Ioctl(fd, TIOCSBRK, nullptr) : Ioctl(fd, TIOCCBRK, nullptr);
        int bits = line == Dtr ? TIOCM_DTR : TIOCM_RTS;
        return Ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits);
    }

    int GetModemStatus(int fd, uint32_t& msBits) override
    {
        int bits = 0;
        if (int e = Ioctl(fd, TIOCMGET, &bits))
            return e;
        // msBits is written only after the ioctl has succeeded, so a failure leaves the caller's
        // value unchanged.
        msBits = 0;
        if (bits & TIOCM_CTS) msBits |= MS_CTS_ON;
        if (bits & TIOCM_DSR) msBits |= MS_DSR_ON;
        if (bits & TIOCM_RNG) msBits |= MS_RING_ON;
        if (bits & TIOCM_CAR) msBits |= MS_RLSD_ON;
        return 0;
    }

    int GetLineCounts(int fd, TSerialLineCounts& c) override
    {
        serial_icounter_struct ic{};
        if (int e = Ioctl(fd, TIOCGICOUNT, &ic))
            return e;
        // The kernel counters are narrowed to 32 bits.
        c.Break = uint32_t(ic.brk);
        c.Frame = uint32_t(ic.frame);
        c.Overrun = uint32_t(ic.overrun);
        c.Parity = uint32_t(ic.parity);
        c.BufOverrun = uint32_t(ic.buf_overrun);
        return 0;
    }
};

} // namespace

std::unique_ptr<TSerialLines> MakeTtyLines()
{
    return std::make_unique<TTtyLines>();
}

} // namespace vk
