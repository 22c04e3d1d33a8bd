// Simulated port space behind the port-library entry points. Built twice:
// as "TVicPort.so" (plain entries) and, with PORTSIM_KLIBDRV, as "KlibDrv.so"
// (entries through a device handle). Deterministic: nothing changes except
// through the entries and the control back door.
#include "KlibDrv.h"
#include "LcdSim.h"
#include "TVicPort.h"
#include "TVicPort_sim.h"
#include "UartSim.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

// Simulates a 64K-byte port space behind the port-library entry points. Accesses of 8, 16 or 32
// bits are split into little-endian byte accesses on one Sim instance under its mutex, and each
// whole access is appended to a trace. A byte read asks the UART model first, then any K8000 card
// bus, then the first registered Device whose span covers the port, falling back to the last
// written register. A byte write feeds the card bus and the device, and writes no device consumes
// also reach the LCD and UART models. Until an open call, reads give all ones and writes are
// dropped untraced.
#define PORTSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum class Kind { Parallel, Chip8255, InputRegister, SerialConverter, CodeRegister };
// A peripheral at a base port. Its kind fixes its span in find and how read8 and write8 treat each
// offset.
struct Device {
    Kind kind;
    uint16_t base;
    uint8_t control = 0x9B; // 8255 after reset: every port an input
    // Serial converter: the result it shifts out and the clock edges seen.
    uint16_t result = 0;
    // Rising clock edges seen since read-out mode was last switched on.
    int edges = 0;
    // Parallel port with a shift register on status bit 6: the pattern a
    // load pulse (control bit 1) takes in, and what is left to shift out.
    bool shifter = false;
    uint8_t pattern = 0;
    uint8_t shift = 0;
    // Code register: the byte each written code makes it answer.
    std::vector<uint8_t> answers;
};
// One trace record: 'R' or 'W', the width in bits, the first port, and the value assembled
// little-endian.
struct Access {
    char op;
    int width;
    uint16_t port;
    uint32_t value;
};


// K8000 I/O cards on the I2C bus of a parallel port (the wiring the K8000
// driver uses): data latch bit 0 drives SDA and bit 1 drives SCL (1 releases
// the line), status bit 5 reads SDA. Up to four cards, each with two 8-bit
// I/O expanders (addresses 0x38 + card * 2 and + 1, quasi-bidirectional: a
// line reads its latch pulled low by its input), an eight-channel 6-bit DAC
// (0x20 + card; a pointer byte 0..7, then data bytes, the pointer counting on)
// and a four-channel 8-bit A/D converter with one 8-bit D/A output (0x48 +
// card; a control byte, channel in bits 0..1 and bit 6 = D/A on, then the D/A
// byte; a read gives the selected channel).
struct K8000Cards {
    uint16_t base = 0;
    int present = 0; // bit c: card c attached
    // The master's drive of both lines and the card's own SDA drive. The bus level is their wired
    // AND, as line() computes.
    bool scl = true, sda = true, slaveSda = true;
    // Address collects the byte after a start, Write and Read move data bytes, and Ignore waits
    // for the next start or stop after a not-acknowledged byte.
    enum class St { Idle, Address, Write, Read, Ignore } st = St::Idle;
    int bits = 0;
    uint8_t shift = 0, out = 0;
    bool acking = false, masterAck = false, readDir = false;
    // Selected 7-bit address, and the bytes written to it since its address was acknowledged;
    // index 0 is the pointer or control byte.
    int addr = -1, index = 0;
    // io holds the expanders' output latches and ioIn the levels tests apply; a read gives their
    // AND, and both start at all ones.
    uint8_t io[8], ioIn[8], dac[4][8] = {}, da[4] = {}, ad[4][4] = {}, adSel[4] = {}, dacPointer[4] = {};
    // Count of acknowledged write-direction addressings per 7-bit address.
    int writes[128] = {};

    K8000Cards() { reset(); }
    void reset()
    {
        std::fill(std::begin(io), std::end(io), 0xFF);
        std::fill(std::begin(ioIn), std::end(ioIn), 0xFF);
    }
    bool line() const { return sda && slaveSda; }
    bool responds(int a) const
    {
        // Example: 0x3B gives (0x3B - 0x38) / 2 = 1, card 1's second expander; 0x4A gives card 2.
        int card = a >= 0x48 && a < 0x4C ? a - 0x48 : a >= 0x20 && a < 0x24 ? a - 0x20 : a >= 0x38 && a < 0x40 ? (a - 0x38) / 2 : -1;
        return card >= 0 && (present >> card & 1);
    }
    uint8_t readByte()
    {
        if (addr >= 0x38 && addr < 0x40)
            return uint8_t(io[addr - 0x38] & ioIn[addr - 0x38]);
        if (addr >= 0x48 && addr < 0x4C)
            return ad[addr - 0x48][adSel[addr - 0x48] & 3];
        return 0xFF;
    }
    void writeByte(uint8_t b)
    {
        if (addr >= 0x38 && addr < 0x40) {
            io[addr - 0x38] = b;
        } else if (addr >= 0x20 && addr < 0x24) {
            uint8_t& ptr = dacPointer[addr - 0x20];
            // The first byte after the address sets the 3-bit pointer. Later bytes store 6-bit
            // values, with the pointer wrapping from 7 to 0.
            if (index == 0)
                ptr = b & 7;
            else {
                dac[addr - 0x20][ptr] = b & 0x3F;
                ptr = (ptr + 1) & 7;
            }
        } else if (addr >= 0x48 && addr < 0x4C) {
            // The A/D control byte is kept; later bytes set the D/A output only while its bit 6 is
            // set.
            if (index == 0)
                adSel[addr - 0x48] = b;
            else if (adSel[addr - 0x48] & 0x40)
                da[addr - 0x48] = b;
        }
        ++index;
    }
    // The master changed its drive of the two lines.
    void drive(bool newSda, bool newScl)
    {
        const bool oldLine = line(), oldScl = scl;
        sda = newSda;
        scl = newScl;
        const bool l = line();
        // Checked before clock edges, so a start or stop resets the transfer even in the middle of
        // a byte.
        if (oldScl && scl && oldLine != l) {
            // Start (falling SDA) or stop (rising SDA) while SCL is high.
            st = l ? St::Idle : St::Address;
            bits = 0;
            shift = 0;
            acking = false;
            slaveSda = true;
            return;
        }
        if (!oldScl && scl) { // rising: sample
            if ((st == St::Address || st == St::Write) && bits < 8) {
                shift = uint8_t(shift << 1 | (l ? 1 : 0));
                ++bits;
            } else if (st == St::Read) {
                // In a read, the first eight rising clocks are counted; the ninth samples the
                // master's acknowledge, where low means acknowledged.
                if (bits < 8)
                    ++bits;
                else if (bits == 8) {
                    masterAck = !l;
                    ++bits;
                }
            }
        } else if (oldScl && !scl) { // falling: drive
            if (st == St::Address || st == St::Write) {
                // After the eighth bit the byte is evaluated. Example: 0x71 selects address 0x38
                // for reading. If no card answers, SDA stays released so the master sees no
                // acknowledge, and the bus is ignored.
                if (bits == 8 && !acking) {
                    bool ack = true;
                    if (st == St::Address) {
                        addr = shift >> 1;
                        readDir = shift & 1;
                        ack = responds(addr);
                        if (ack) {
                            if (!readDir)
                                ++writes[addr];
                            index = 0;
                        }
                    } else {
                        writeByte(shift);
                    }
                    if (!ack) {
                        st = St::Ignore;
                        return;
                    }
                    acking = true;
                    slaveSda = false;
                } else if (bits == 8 && acking) {
                    acking = false;
                    slaveSda = true;
                    bits = 0;
                    shift = 0;
                    if (st == St::Address)
                        st = readDir ? St::Read : St::Write;
                    if (st == St::Read) {
                        out = readByte();
                        slaveSda = out & 0x80;
                    }
                }
            } else if (st == St::Read) {
                // bits counts the rising edges so far; after edge k (1..7) the falling edge
                // presents bit 7 - k, so bits = 1 shows bit 6.
                if (bits >= 1 && bits <= 7)
                    slaveSda = out >> (7 - bits) & 1;
                else if (bits == 8)
                    slaveSda = true; // the master acknowledges
                else if (bits == 9) {
                    bits = 0;
                    if (masterAck) {
                        out = readByte();
                        slaveSda = out & 0x80;
                    } else {
                        st = St::Ignore;
                    }
                }
            }
        }
    }
};

struct Sim {
    std::mutex lock;
    // Last byte written to each port; reads of ports no device claims return it.
    std::vector<uint8_t> reg = std::vector<uint8_t>(65536, 0);
    // Levels applied from outside through PortSim_SetInput.
    std::vector<uint8_t> input = std::vector<uint8_t>(65536, 0);
    std::vector<Device> devices;
    std::vector<Access> trace;
    std::vector<K8000Cards> k8000;
    int openCount = 0;
    bool open = false;

    Device* find(uint16_t port, int& offset)
    {
        for (auto& d : devices) {
            // Parallel spans data, status and control; the 8255 spans A, B, C and control. The
            // first device registered that covers the port wins.
            int span = d.kind == Kind::Parallel ? 3
                       : d.kind == Kind::InputRegister || d.kind == Kind::CodeRegister ? 1
                       : d.kind == Kind::SerialConverter ? 2
                                                         : 4;
            if (port >= d.base && port < d.base + span) {
                offset = port - d.base;
                return &d;
            }
        }
        return nullptr;
    }

    // 8255 port a (0 A, 1 B, 2 C) bits that are inputs.
    static uint8_t inputMask8255(const Device& d, int a)
    {
        switch (a) {
        // Mode bits: 0x10 port A, 0x02 port B, 0x08 upper C and 0x01 lower C are inputs. The reset
        // value 0x9B sets all four.
        case 0: return d.control & 0x10 ? 0xFF : 0x00;
        case 1: return d.control & 0x02 ? 0xFF : 0x00;
        default: return uint8_t((d.control & 0x08 ? 0xF0 : 0) | (d.control & 0x01 ? 0x0F : 0));
        }
    }

    K8000Cards* cardsAt(uint16_t base)
    {
        for (auto& c : k8000)
            if (c.base == base)
                return &c;
        return nullptr;
    }

    uint8_t read8(uint16_t port)
    {
        int off = 0;
        // A non-negative UART answer claims the port before any other model.
        if (int v = portsim::UartPortRead(port); v >= 0)
            return uint8_t(v);
        // The card bus is read on the status port, base + 1, with bit 5 replaced by the bus level.
        // Port 0 has no base below it.
        if (K8000Cards* c = port > 0 ? cardsAt(uint16_t(port - 1)) : nullptr)
            return uint8_t((input[port] & ~0x20) | (c->line() ? 0x20 : 0));
        if (Device* d = find(port, off)) {
            if (d->kind == Kind::Parallel && off == 1 && d->shifter)
                return uint8_t((input[port] & ~0x40) | (d->shift & 0x80 ? 0 : 0x40));
            if ((d->kind == Kind::Parallel && off == 1) || d->kind == Kind::InputRegister)
                return input[port];
            // The answer is keyed by the last byte written to this port.
            if (d->kind == Kind::CodeRegister)
                return d->answers[reg[port]];
            if (d->kind == Kind::Chip8255 && off < 3) {
                uint8_t m = inputMask8255(*d, off);
                // Input bits come from the applied levels and output bits read back the latch.
                // Example: with mode 0x90, port A reads input while B and C read their latches.
                return uint8_t((input[port] & m) | (reg[port] & ~m));
            }
            if (d->kind == Kind::Chip8255 && off == 3)
                return 0xFF; // the control register cannot be read back
            if (d->kind == Kind::SerialConverter && off == 0) {
                // From the second clock edge of a read-out on, one result
                // bit per edge, the most significant first.
                if (d->edges >= 2 && d->edges < 18)
                    return (d->result >> (17 - d->edges)) & 1 ? 0xFF : 0xFE;
                return input[port];
            }
        }
        return reg[port];
    }

    void write8(uint16_t port, uint8_t v)
    {
        int off = 0;
        // Every data-latch byte drives the bus, bit 0 SDA and bit 1 SCL. The write still falls
        // through to the register and the other models.
        if (K8000Cards* c = cardsAt(port))
            c->drive(v & 1, v & 2);
        if (Device* d = find(port, off)) {
            if (d->kind == Kind::SerialConverter && off == 1) {
                // Bit 0 set: read-out mode, bit 1 the shift clock.
                if (!(v & 1))
                    d->edges = 0;
                else if ((v & 2) && !(reg[port] & 2))
                    ++d->edges;
                reg[port] = v;
                return;
            }
            // Status writes change nothing: no register update and no LCD or UART notice.
            if (d->kind == Kind::Parallel && off == 1)
                return; // status lines are inputs
            if (d->kind == Kind::Parallel && off == 2 && d->shifter) {
                // Edges are relative to the previous control byte. When both bits rise together,
                // the load happens before the shift.
                const uint8_t rising = uint8_t(v & ~reg[port]);
                if (rising & 0x02)
                    d->shift = d->pattern;
                if (rising & 0x01)
                    d->shift = uint8_t(d->shift << 1);
            }
            if (d->kind == Kind::Chip8255 && off == 3) {
                // Bit 7 set writes the mode and clears the A, B and C latches. Otherwise bits 1..3
                // pick a port C bit and bit 0 gives its value, so 0x07 sets bit 3.
                if (v & 0x80) {
                    d->control = v;
                    reg[d->base] = reg[d->base + 1] = reg[d->base + 2] = 0;
                } else {
                    uint8_t bit = uint8_t(1u << ((v >> 1) & 7));
                    uint8_t& c = reg[d->base + 2];
                    c = v & 1 ? uint8_t(c | bit) : uint8_t(c & ~bit);
                }
                reg[port] = v;
                return;
            }
        }
        // The register is stored before the LCD model sees it, so its latch array already includes
        // this byte.
        reg[port] = v;
        portsim::LcdPortWritten(port, v, reg.data());
        portsim::UartPortWritten(port, v);
    }

    uint32_t read(uint16_t port, int width)
    {
        std::lock_guard<std::mutex> g(lock);
        // Closed: all ones for the width, e.g. 0xFF for 8 bits, with no trace entry.
        if (!open)
            return 0xFFFFFFFFu >> (32 - width);
        uint32_t v = 0;
        // Byte i comes from port + i into bits 8i..8i+7, so a 16-bit read at 0x378 reads 0x378 and
        // 0x379.
        for (int i = 0; i < width / 8; ++i)
            v |= uint32_t(read8(uint16_t(port + i))) << (8 * i);
        trace.push_back({'R', width, port, v});
        return v;
    }

    void write(uint16_t port, uint32_t v, int width)
    {
        std::lock_guard<std::mutex> g(lock);
        if (!open)
            return;
        for (int i = 0; i < width / 8; ++i)
            write8(uint16_t(port + i), uint8_t(v >> (8 * i)));
        trace.push_back({'W', width, port, v});
    }

    void doOpen()
    {
        std::lock_guard<std::mutex> g(lock);
        // Every open is counted, and closing clears only the flag; the count stays until
        // PortSim_Reset.
        ++openCount;
        open = true;
    }
    void doClose()
    {
        std::lock_guard<std::mutex> g(lock);
        open = false;
    }
};

// Created on first use and shared by both entry sets and the back door.
Sim& sim()
{
    static Sim s;
    return s;
}

} // namespace

#ifndef PORTSIM_KLIBDRV
PORTSIM_EXPORT void OpenTVicPort() { sim().doOpen(); }
PORTSIM_EXPORT void CloseTVicPort() { sim().doClose(); }
PORTSIM_EXPORT uint8_t ReadPort(uint16_t port) { return uint8_t(sim().read(port, 8)); }
PORTSIM_EXPORT uint16_t ReadPortW(uint16_t port) { return uint16_t(sim().read(port, 16)); }
PORTSIM_EXPORT uint32_t ReadPortL(uint16_t port) { return sim().read(port, 32); }
PORTSIM_EXPORT void WritePort(uint16_t port, uint8_t v) { sim().write(port, v, 8); }
#ifndef PORTSIM_WITHOUT_WRITEPORTW
PORTSIM_EXPORT void WritePortW(uint16_t port, uint16_t v) { sim().write(port, v, 16); }
static_assert(std::is_same_v<decltype(&::WritePortW), vk::tvicport::WritePortW_t>);
#endif
PORTSIM_EXPORT void WritePortL(uint16_t port, uint32_t v) { sim().write(port, v, 32); }
// Exported under the names the driver binds, with the types it binds them to.
#define PORTSIM_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&::name), vk::tvicport::name##_t>, #name)
PORTSIM_SAME_TYPE(OpenTVicPort);
PORTSIM_SAME_TYPE(CloseTVicPort);
PORTSIM_SAME_TYPE(ReadPort);
PORTSIM_SAME_TYPE(ReadPortW);
PORTSIM_SAME_TYPE(ReadPortL);
PORTSIM_SAME_TYPE(WritePort);
PORTSIM_SAME_TYPE(WritePortL);
#else
namespace {
constexpr intptr_t kHandle = 0x4B4C; // the one device this library opens
// A handle is honoured only while the simulation is open.
bool valid(intptr_t h) { return h == kHandle && sim().open; }
} // namespace
PORTSIM_EXPORT intptr_t OpenTVicHW32(intptr_t, const char* driver, const char* device)
{
    // A null name gives handle 0 and leaves the simulation unchanged.
    if (!driver || !device)
        return 0;
    sim().doOpen();
    return kHandle;
}
PORTSIM_EXPORT void CloseTVicHW32(intptr_t h)
{
    if (h == kHandle)
        sim().doClose();
}
PORTSIM_EXPORT uint8_t GetPortByte(intptr_t h, uint16_t port)
{
    // An invalid handle yields all ones without a read or trace entry.
    return valid(h) ? uint8_t(sim().read(port, 8)) : 0xFF;
}
PORTSIM_EXPORT void SetPortByte(intptr_t h, uint16_t port, uint8_t v)
{
    if (valid(h))
        sim().write(port, v, 8);
}
PORTSIM_EXPORT uint16_t GetPortWord(intptr_t h, uint16_t port)
{
    return valid(h) ? uint16_t(sim().read(port, 16)) : 0xFFFF;
}
PORTSIM_EXPORT void SetPortWord(intptr_t h, uint16_t port, uint16_t v)
{
    if (valid(h))
        sim().write(port, v, 16);
}
PORTSIM_EXPORT uint32_t GetPortLong(intptr_t h, uint16_t port)
{
    return valid(h) ? sim().read(port, 32) : 0xFFFFFFFFu;
}
PORTSIM_EXPORT void SetPortLong(intptr_t h, uint16_t port, uint32_t v)
{
    if (valid(h))
        sim().write(port, v, 32);
}
#define PORTSIM_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&::name), vk::klibdrv::name##_t>, #name)
PORTSIM_SAME_TYPE(OpenTVicHW32);
PORTSIM_SAME_TYPE(CloseTVicHW32);
PORTSIM_SAME_TYPE(GetPortByte);
PORTSIM_SAME_TYPE(SetPortByte);
PORTSIM_SAME_TYPE(GetPortWord);
PORTSIM_SAME_TYPE(SetPortWord);
PORTSIM_SAME_TYPE(GetPortLong);
PORTSIM_SAME_TYPE(SetPortLong);
#endif

// ---- control back door ----

PORTSIM_EXPORT void PortSim_Reset()
{
    Sim& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    // Clears registers, inputs, devices, card buses, LCD and UART models and the trace, and leaves
    // the port closed.
    std::fill(s.reg.begin(), s.reg.end(), 0);
    std::fill(s.input.begin(), s.input.end(), 0);
    s.devices.clear();
    s.k8000.clear();
    portsim::LcdReset();
    portsim::UartReset();
    s.trace.clear();
    s.openCount = 0;
    s.open = false;
}

PORTSIM_EXPORT void PortSim_AddParallelPort(uint16_t base)
{
    std::lock_guard<std::mutex> g(sim().lock);
    // Devices are searched in registration order, so an earlier overlapping one shadows a later
    // one.
    sim().devices.push_back({Kind::Parallel, base});
}

PORTSIM_EXPORT void PortSim_Add8255(uint16_t base)
{
    std::lock_guard<std::mutex> g(sim().lock);
    sim().devices.push_back({Kind::Chip8255, base});
}

PORTSIM_EXPORT void PortSim_AddInputRegister(uint16_t port)
{
    std::lock_guard<std::mutex> g(sim().lock);
    sim().devices.push_back({Kind::InputRegister, port});
}

PORTSIM_EXPORT void PortSim_AddSerialConverter(uint16_t base, uint16_t result)
{
    std::lock_guard<std::mutex> g(sim().lock);
    // Read out most significant bit first, one bit per clock edge.
    Device d{Kind::SerialConverter, base};
    d.result = result;
    sim().devices.push_back(d);
}

PORTSIM_EXPORT void PortSim_SetParallelShiftInput(uint16_t base, uint8_t pattern)
{
    std::lock_guard<std::mutex> g(sim().lock);
    // Applies to every parallel device at that base; without one it does nothing.
    for (auto& d : sim().devices)
        if (d.kind == Kind::Parallel && d.base == base) {
            d.shifter = true;
            d.pattern = pattern;
        }
}

PORTSIM_EXPORT void PortSim_SetCodeAnswer(uint16_t port, uint8_t code, uint8_t answer)
{
    std::lock_guard<std::mutex> g(sim().lock);
    Device* found = nullptr;
    // The last matching code register is reused; a new one starts with 256 zero answers, so every
    // code has an entry.
    for (auto& d : sim().devices)
        if (d.kind == Kind::CodeRegister && d.base == port)
            found = &d;
    if (!found) {
        sim().devices.push_back({Kind::CodeRegister, port});
        found = &sim().devices.back();
        found->answers.assign(256, 0);
    }
    found->answers[code] = answer;
}

PORTSIM_EXPORT void PortSim_SetInput(uint16_t port, uint8_t value)
{
    std::lock_guard<std::mutex> g(sim().lock);
    sim().input[port] = value;
}

PORTSIM_EXPORT uint8_t PortSim_GetRegister(uint16_t port)
{
    std::lock_guard<std::mutex> g(sim().lock);
    return sim().reg[port];
}

PORTSIM_EXPORT void PortSim_SetRegister(uint16_t port, uint8_t value)
{
    std::lock_guard<std::mutex> g(sim().lock);
    sim().reg[port] = value;
}

PORTSIM_EXPORT int PortSim_TraceCount()
{
    std::lock_guard<std::mutex> g(sim().lock);
    return int(sim().trace.size());
}

// Null output pointers are skipped. An out-of-range index returns 0 and writes nothing.
PORTSIM_EXPORT int PortSim_TraceEntry(int index, char* op, int* width, uint16_t* port, uint32_t* value)
{
    std::lock_guard<std::mutex> g(sim().lock);
    auto& t = sim().trace;
    if (index < 0 || size_t(index) >= t.size())
        return 0;
    const Access& a = t[size_t(index)];
    if (op) *op = a.op;
    if (width) *width = a.width;
    if (port) *port = a.port;
    if (value) *value = a.value;
    return 1;
}

PORTSIM_EXPORT void PortSim_ClearTrace()
{
    std::lock_guard<std::mutex> g(sim().lock);
    sim().trace.clear();
}

PORTSIM_EXPORT int PortSim_OpenCount()
{
    std::lock_guard<std::mutex> g(sim().lock);
    return sim().openCount;
}

PORTSIM_EXPORT int PortSim_IsOpen()
{
    std::lock_guard<std::mutex> g(sim().lock);
    return sim().open ? 1 : 0;
}

// ---- K8000 cards on a parallel port ----

namespace {
K8000Cards* k8000At(uint16_t base) { return sim().cardsAt(base); }
} // namespace

PORTSIM_EXPORT void PortSim_AddK8000(uint16_t base, int cards)
{
    std::lock_guard<std::mutex> g(sim().lock);
    // A parallel device is registered too, so the status and control offsets behave as a parallel
    // port. Only mask bits 0..3 count, bit c for card c.
    sim().devices.push_back({Kind::Parallel, base});
    K8000Cards c;
    c.base = base;
    c.present = cards & 15;
    sim().k8000.push_back(c);
}

PORTSIM_EXPORT void PortSim_K8000SetIOInputs(uint16_t base, int chip, uint8_t lines)
{
    std::lock_guard<std::mutex> g(sim().lock);
    // Chip c is expander address 0x38 + c, which belongs to card c / 2.
    if (K8000Cards* c = k8000At(base); c && chip >= 0 && chip < 8)
        c->ioIn[chip] = lines;
}

PORTSIM_EXPORT void PortSim_K8000SetAD(uint16_t base, int card, int input, uint8_t value)
{
    std::lock_guard<std::mutex> g(sim().lock);
    if (K8000Cards* c = k8000At(base); c && card >= 0 && card < 4 && input >= 0 && input < 4)
        c->ad[card][input] = value;
}

PORTSIM_EXPORT int PortSim_K8000GetIO(uint16_t base, int chip)
{
    std::lock_guard<std::mutex> g(sim().lock);
    K8000Cards* c = k8000At(base);
    // -1 for an unknown base or an index out of range.
    return c && chip >= 0 && chip < 8 ? c->io[chip] : -1;
}

PORTSIM_EXPORT int PortSim_K8000GetDAC(uint16_t base, int card, int output)
{
    std::lock_guard<std::mutex> g(sim().lock);
    K8000Cards* c = k8000At(base);
    return c && card >= 0 && card < 4 && output >= 0 && output < 8 ? c->dac[card][output] : -1;
}

PORTSIM_EXPORT int PortSim_K8000GetDA(uint16_t base, int card)
{
    std::lock_guard<std::mutex> g(sim().lock);
    K8000Cards* c = k8000At(base);
    return c && card >= 0 && card < 4 ? c->da[card] : -1;
}

PORTSIM_EXPORT int PortSim_K8000Writes(uint16_t base, int address)
{
    std::lock_guard<std::mutex> g(sim().lock);
    K8000Cards* c = k8000At(base);
    // Counts since the cards were added or last cleared; any 7-bit address is accepted.
    return c && address >= 0 && address < 128 ? c->writes[address] : -1;
}

PORTSIM_EXPORT void PortSim_K8000ClearWrites(uint16_t base)
{
    std::lock_guard<std::mutex> g(sim().lock);
    if (K8000Cards* c = k8000At(base))
        std::fill(std::begin(c->writes), std::end(c->writes), 0);
}
