// UARTs with a converter module on their handshake lines, behind the
// simulated port space: the modem-control and line-control registers drive
// the module's lines, the modem-status register shows its answer.
#include "LineConverters.h"
#include "UartSim.h"
#include "UartSim_sim.h"

#include <memory>
#include <mutex>
#include <vector>

// Default visibility lets dlsym on the loaded library find these entries even when the build hides
// its other symbols.
#define PORTSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each placed UART has its base, the last line-control and modem-control bytes written to it, and
// its converter module. Every Uart is created by PortSim_AddUartConverter, which always sets
// module, so Drive and the control entries use it without a check.
struct Uart {
    uint16_t base = 0;
    uint8_t lcr = 0, mcr = 0;
    std::unique_ptr<portsim::LineConverter> module;

    // The module's three input lines are mcr bit 0, mcr bit 1 and lcr bit 6. Drive is called after
    // each change so the module sees every edge: mcr going from 0x01 to 0x03 raises only the
    // second line.
    void Drive() { module->Lines(mcr & 0x01, mcr & 0x02, lcr & 0x40); }
};

// The port hooks and the control entries take this lock; At and Owning do not, so they are only
// called with it held.
std::mutex g_lock;
// Uarts are stored by value, so the pointers from At and Owning are used only while g_lock is
// held.
std::vector<Uart> g_uarts;

Uart* At(uint16_t base)
{
    for (Uart& u : g_uarts)
        if (u.base == base)
            return &u;
    return nullptr;
}

// The first UART whose eight registers base..base+7 include port. u.base + 8 is computed in int,
// so a base such as 0xFFF8 still covers its top register.
Uart* Owning(uint16_t port)
{
    for (Uart& u : g_uarts)
        if (port >= u.base && port < u.base + 8)
            return &u;
    return nullptr;
}

} // namespace

namespace portsim {

int UartPortRead(uint16_t port)
{
    std::lock_guard<std::mutex> g(g_lock);
    Uart* u = Owning(port);
    if (!u)
        return -1;
    // Offset 0 reads 0. Offset 6 builds the modem status from the module, with CTS in bit 4 and
    // DSR in bit 5, so CTS alone reads 0x10.
    switch (port - u->base) {
    case 0: return 0;
    case 6: return (u->module->Cts() ? 0x10 : 0) | (u->module->Dsr() ? 0x20 : 0);
    default: return -1; // the register file keeps what was written
    }
}

void UartPortWritten(uint16_t port, uint8_t value)
{
    std::lock_guard<std::mutex> g(g_lock);
    Uart* u = Owning(port);
    if (!u)
        return;
    // Only line control (offset 3) and modem control (offset 4) reach the module; other offsets
    // return before Drive and never clock it.
    if (port == u->base + 3)
        u->lcr = value;
    else if (port == u->base + 4)
        u->mcr = value;
    else
        return;
    u->Drive();
}

// Clearing the vector destroys every module together with its log.
void UartReset()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_uarts.clear();
}

} // namespace portsim

// Placing a UART at a base already in use replaces its module, which drops the old log, and zeroes
// lcr and mcr. Drive is not called here, so the new module first sees its lines at the next
// register write.
PORTSIM_EXPORT void PortSim_AddUartConverter(uint16_t base, int kind)
{
    std::lock_guard<std::mutex> g(g_lock);
    Uart* u = At(base);
    if (!u) {
        g_uarts.emplace_back();
        u = &g_uarts.back();
        u->base = base;
    }
    u->lcr = u->mcr = 0;
    u->module = std::make_unique<portsim::LineConverter>(portsim::ConverterKind(kind));
}

PORTSIM_EXPORT void PortSim_UartConverterSetValue(uint16_t base, int channel, uint16_t raw)
{
    std::lock_guard<std::mutex> g(g_lock);
    // Channels outside 0..15, or a base without a UART, are ignored.
    if (Uart* u = At(base); u && channel >= 0 && channel < 16)
        u->module->value[channel] = raw;
}

PORTSIM_EXPORT void PortSim_UartConverterSetPattern(uint16_t base, int channel, int64_t pattern)
{
    std::lock_guard<std::mutex> g(g_lock);
    Uart* u = At(base);
    if (!u || channel < 0 || channel >= 16)
        return;
    // An LTC2400 module takes the pattern as its 32-bit word whatever the channel. Other kinds
    // keep the pattern per channel. Drive then presents the current lines again.
    if (u->module->kind == portsim::ConverterKind::LTC2400)
        u->module->word32 = uint32_t(pattern);
    else
        u->module->pattern[channel] = pattern;
    u->Drive();
}

PORTSIM_EXPORT void PortSim_UartConverterSetReady(uint16_t base, int ready)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (Uart* u = At(base)) {
        // ready and busy are always set to opposite values.
        u->module->ready = ready != 0;
        u->module->busy = ready == 0;
        u->Drive();
    }
}

PORTSIM_EXPORT int PortSim_UartConverterWordCount(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Uart* u = At(base);
    return u ? int(u->module->words.size()) : -1;
}

PORTSIM_EXPORT int64_t PortSim_UartConverterWord(uint16_t base, int index)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Uart* u = At(base);
    // Returns -1 both for a missing UART and for an index outside the log.
    return u && index >= 0 && size_t(index) < u->module->words.size() ? u->module->words[size_t(index)] : -1;
}

PORTSIM_EXPORT int PortSim_UartConverterBitCount(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Uart* u = At(base);
    return u ? int(u->module->bits.size()) : -1;
}

PORTSIM_EXPORT int PortSim_UartConverterBit(uint16_t base, int index)
{
    std::lock_guard<std::mutex> g(g_lock);
    const Uart* u = At(base);
    return u && index >= 0 && size_t(index) < u->module->bits.size() ? u->module->bits[size_t(index)] : -1;
}

PORTSIM_EXPORT void PortSim_UartConverterClearLog(uint16_t base)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (Uart* u = At(base)) {
        // Only the logs are cleared; values, patterns and the ready state stay.
        u->module->words.clear();
        u->module->bits.clear();
    }
}
