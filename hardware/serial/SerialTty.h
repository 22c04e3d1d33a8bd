#pragma once
// The tty layer under the serial-port object: line settings through termios2
// (any baud rate), queue counts and flushes, and the modem-line backend.
// Kept apart from DRV_Com because <asm/termbits.h> and <termios.h> cannot
// share a translation unit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

struct TSerialLineSettings {
    uint32_t BaudRate = 9600;
    int DataBits = 8;      // 4..8
    char Parity = 'N';     // 'N', 'O', 'E', 'M', 'S'
    int StopBits = 10;     // tenths: 10, 15 or 20
    uint8_t XonChar = 17;
    uint8_t XoffChar = 19;
};

// Why termios cannot express the settings, or empty when it can.
// 4 data bits have no encoding; 1.5 stop bits exist only with 5 data bits
// (CS5|CSTOPB on 16550-type UARTs), so 2 stop bits are refused with 5 data bits.
std::string UnsupportedLineSetting(const TSerialLineSettings& s);

// The c_cflag bits for the settings: size, stop bits, parity (mark and space
// through CMSPAR), the receiver on, modem control off, and the speed code
// (BOTHER for rates without a code of their own).
uint32_t TtyControlFlags(const TSerialLineSettings& s);

// Raw mode (no echo, no translation, no flow control, reads return at once)
// with the given line settings. Returns 0 or an errno value; EINVAL when the
// settings are unsupported.
int ApplyTtyLineSettings(int fd, const TSerialLineSettings& s);
// The settings the tty holds now (tests read them from a pty master).
int ReadTtyLineSettings(int fd, TSerialLineSettings& s);

int TtyInputCount(int fd);   // bytes in the kernel input queue, -1 on error
int TtyOutputCount(int fd);  // bytes in the kernel output queue, -1 on error
void TtyFlushInput(int fd);
void TtyFlushOutput(int fd);
bool IsTtyDevice(int fd);
void SetTtyExclusive(int fd);  // TIOCEXCL; harmless where refused

// Error bits as the comm error state reports them.
enum : uint32_t {
    CE_RXOVER = 0x0001,
    CE_OVERRUN = 0x0002,
    CE_RXPARITY = 0x0004,
    CE_FRAME = 0x0008,
    CE_BREAK = 0x0010,
};

// Modem-status bits as callers test them.
enum : uint32_t {
    MS_CTS_ON = 0x10,
    MS_DSR_ON = 0x20,
    MS_RING_ON = 0x40,
    MS_RLSD_ON = 0x80,
};

struct TSerialLineCounts {
    uint32_t Break = 0, Frame = 0, Overrun = 0, Parity = 0, BufOverrun = 0;
};

// The modem control and status lines and break. Pseudo-terminals have none
// of these (the ioctls answer ENOTTY), so tests install a recording backend.
// Calls come from the user-interface thread (set) and the port's event
// thread (status, counts): implementations must be thread-safe.
class TSerialLines {
public:
    enum TLine { Dtr, Rts, Break };
    virtual ~TSerialLines() = default;
    // 0 or an errno value.
    virtual int SetLine(int fd, TLine line, bool on) = 0;
    virtual int GetModemStatus(int fd, uint32_t& msBits) = 0;
    virtual int GetLineCounts(int fd, TSerialLineCounts& counts) = 0;
};

// The backend over the tty's modem ioctls.
std::unique_ptr<TSerialLines> MakeTtyLines();

// True for the errno values with which a device says it has no such line
// (a pseudo-terminal, a USB adapter without handshake lines).
bool IsNoLineError(int err);

} // namespace vk
