// HD44780-type character LCDs behind simulated parallel ports: the
// controller decodes the bus from the writes to the port's latches and keeps
// its display memory, so tests compare what a driver meant to show with what
// the display would show.
#include "Hd44780_sim.h"
#include "LcdSim.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Models HD44780-style character displays wired to simulated parallel ports. Each display is
// registered by its base port. Every byte the port simulation writes to base + 2 reaches Control,
// which on a falling E edge with the write line asserted takes the data latch at base as either a
// command or a character. Commands and character counts are logged for the exported PortSim_Lcd
// queries, and one mutex guards the whole list.
#define PORTSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Lcd {
    uint16_t base = 0;
    uint8_t ddram[128];
    uint8_t address = 0;
    bool increment = true;
    bool displayOn = false;
    bool eightBit = false;
    bool e = false; // the E line's level
    bool backlightOn = false;
    std::vector<uint8_t> commands;
    int data = 0;

    Lcd() { std::fill(std::begin(ddram), std::end(ddram), uint8_t(' ')); }

    // The counter in two-line mode: 0x00..0x27, then 0x40..0x67.
    void Step()
    {
        // Example: incrementing from 0x27 gives 0x40 and from 0x67 gives 0x00, and decrementing
        // reverses both jumps, so text flows between the two lines.
        if (increment)
            address = address == 0x27 ? 0x40 : address == 0x67 ? 0x00 : uint8_t(address + 1);
        else
            address = address == 0x40 ? 0x27 : address == 0x00 ? 0x67 : uint8_t(address - 1);
    }

    void Command(uint8_t c)
    {
        commands.push_back(c);
        // The byte is logged first. Decoding then takes the first matching bit from the top, so
        // 0xC0 sets the address to 0x40 and 0x38 selects 8-bit mode.
        if (c & 0x80) {
            address = c & 0x7F;
        } else if (c & 0x20) {
            eightBit = c & 0x10;
        } else if (c & 0x08) {
            displayOn = c & 0x04;
        } else if (c & 0x04) {
            increment = c & 0x02;
        } else if (c & 0x02) {
            address = 0;
        } else if (c & 0x01) {
            std::fill(std::begin(ddram), std::end(ddram), uint8_t(' '));
            address = 0;
            increment = true;
        }
    }

    void Control(uint8_t control, uint8_t dataLatch)
    {
        // E is high while control bit 0 is clear. The data latch must already hold the byte before
        // the control write that drops E, because that edge is when it is sampled.
        const bool newE = !(control & 0x01);
        const bool write = control & 0x02; // R/W low
        const bool rs = control & 0x04;
        backlightOn = !(control & 0x08);
        if (e && !newE && write) {
            if (rs) {
                // The mask keeps any address a command set inside the 128 bytes.
                ddram[address & 0x7F] = dataLatch;
                ++data;
                Step();
            } else {
                Command(dataLatch);
            }
        }
        e = newE;
    }
};

std::mutex g_lock;
std::vector<Lcd> g_lcds;

Lcd* At(uint16_t base)
{
    for (Lcd& l : g_lcds)
        if (l.base == base)
            return &l;
    return nullptr;
}

} // namespace

namespace portsim {

void LcdPortWritten(uint16_t port, uint8_t value, const uint8_t* latches)
{
    std::lock_guard<std::mutex> g(g_lock);
    // latches is the register array already holding this write, so latches[base] is the current
    // data latch.
    for (Lcd& l : g_lcds)
        if (port == uint16_t(l.base + 2))
            l.Control(value, latches[l.base]);
}

void LcdReset()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_lcds.clear();
}

} // namespace portsim

PORTSIM_EXPORT void PortSim_AddLcd(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    // A repeated base is ignored, so each base has at most one display.
    if (!At(base)) {
        g_lcds.emplace_back();
        g_lcds.back().base = base;
    }
}

PORTSIM_EXPORT int PortSim_LcdMemory(uint16_t base, uint8_t address)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? l->ddram[address & 0x7F] : -1;
}

// Copies count bytes starting at address, wrapping at 128, and adds no terminating NUL. Returns 0
// for an unknown base, a null buffer or a non-positive count.
PORTSIM_EXPORT int PortSim_LcdRow(uint16_t base, uint8_t address, int count, char* out)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    if (!l || !out || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        out[i] = char(l->ddram[(address + i) & 0x7F]);
    return count;
}

PORTSIM_EXPORT int PortSim_LcdCommandCount(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? int(l->commands.size()) : -1;
}

PORTSIM_EXPORT int PortSim_LcdCommand(uint16_t base, int index)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l && index >= 0 && size_t(index) < l->commands.size() ? l->commands[size_t(index)] : -1;
}

PORTSIM_EXPORT int PortSim_LcdDataCount(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? l->data : -1;
}

PORTSIM_EXPORT void PortSim_LcdClearLog(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    // Display memory and mode flags stay as they are; only the log and the character count reset.
    if (Lcd* l = At(base)) {
        l->commands.clear();
        l->data = 0;
    }
}

PORTSIM_EXPORT int PortSim_LcdDisplayOn(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? int(l->displayOn) : -1;
}

PORTSIM_EXPORT int PortSim_LcdBacklight(uint16_t base)
{
    // The backlight switch is the port's control bit 3, inverted.
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? int(l->backlightOn) : -1;
}

PORTSIM_EXPORT int PortSim_LcdEightBit(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Lcd* l = At(base);
    return l ? int(l->eightBit) : -1;
}
