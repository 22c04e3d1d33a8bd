#include "hardware/ports/DLL_Velleman_K8D.h"

#include "hardware/ports/PortIO.h"

#include <QLoggingCategory>

#include <initializer_list>

namespace vk::k8d {

Q_LOGGING_CATEGORY(lcK8D, "velmarok.driver.k8000")

namespace {

constexpr uint8_t kSda = 0x01;   // data latch
constexpr uint8_t kScl = 0x02;   // data latch
constexpr uint8_t kSdaIn = 0x20; // status

struct TBus {
    uint16_t base = 0x378;
    bool started = false;
    bool checked = false;
    bool ready = false;
    int nacks = 0;
};
TBus bus;

void Lines(bool sda, bool scl) { WritePortByte(bus.base, uint8_t((sda ? kSda : 0) | (scl ? kScl : 0))); }
bool SdaHigh() { return ReadPortByte(uint16_t(bus.base + 1)) & kSdaIn; }

// The bus of the selected port is checked at its first use in a run, so that
// no port but the chosen one is ever written.
bool Ready()
{
    if (!bus.started)
        return false;
    if (!bus.checked) {
        bus.checked = true;
        Lines(true, true);
        // Nothing pulls SDA up: no port access, or no card on this port.
        bus.ready = SdaHigh();
        if (!bus.ready)
            qCWarning(lcK8D) << "no I2C bus on port" << Qt::hex << bus.base;
    }
    return bus.ready;
}

void StartCondition()
{
    Lines(true, true);
    Lines(false, true);
    Lines(false, false);
}

void StopCondition()
{
    Lines(false, false);
    Lines(false, true);
    Lines(true, true);
}

// Clocks a byte out, most significant bit first; true when acknowledged.
bool SendByte(uint8_t b)
{
    for (int i = 7; i >= 0; --i) {
        const bool bit = b >> i & 1;
        Lines(bit, false);
        Lines(bit, true);
        Lines(bit, false);
    }
    Lines(true, false);
    Lines(true, true);
    const bool ack = !SdaHigh();
    Lines(true, false);
    return ack;
}

uint8_t ReceiveByte(bool ack)
{
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
        Lines(true, true);
        v = uint8_t(v << 1 | (SdaHigh() ? 1 : 0));
        Lines(true, false);
    }
    Lines(!ack, false);
    Lines(!ack, true);
    Lines(!ack, false);
    Lines(true, false);
    return v;
}

void Nack(int address)
{
    if (bus.nacks++ == 0)
        qCWarning(lcK8D) << "no answer from I2C address" << Qt::hex << address << "on port" << bus.base;
}

bool Write(int address, std::initializer_list<uint8_t> bytes)
{
    if (!Ready())
        return false;
    StartCondition();
    bool ok = SendByte(uint8_t(address << 1));
    for (uint8_t b : bytes)
        ok = ok && SendByte(b);
    StopCondition();
    if (!ok)
        Nack(address);
    return ok;
}

int32_t Read(int address)
{
    if (!Ready())
        return 0;
    StartCondition();
    int32_t v = 0;
    const bool ok = SendByte(uint8_t(address << 1 | 1));
    if (ok)
        v = ReceiveByte(false);
    StopCondition();
    if (!ok)
        Nack(address);
    return v;
}

} // namespace

void Start_K8000()
{
    bus.nacks = 0;
    bus.started = true;
    bus.checked = false;
    bus.ready = false;
}

void Stop_K8000()
{
    if (bus.ready)
        Lines(true, true);
    bus.started = false;
    bus.checked = false;
    bus.ready = false;
}

void SelectI2CprinterPort(int32_t code)
{
    switch (code) {
    case 1: SetI2CprinterPortAddress(0x378); break;
    case 2: SetI2CprinterPortAddress(0x278); break;
    case 0: SetI2CprinterPortAddress(0x3BC); break;
    default: break;
    }
}

void SetI2CprinterPortAddress(int32_t address)
{
    const uint16_t base = uint16_t(address);
    if (base == bus.base)
        return;
    // Another port: its bus is checked at its first use.
    bus.base = base;
    bus.checked = false;
    bus.ready = false;
}

void ConfigAllIOasOutput()
{
    for (int chip = 0; chip < 8; ++chip)
        if (Ready()) {
            StartCondition();
            // Quietly: a card that is not there does not answer.
            if (SendByte(uint8_t((0x38 + chip) << 1)))
                SendByte(0);
            StopCondition();
        }
}

int32_t ReadADchannel(int32_t channel)
{
    if (channel < 1 || channel > 16)
        return 0;
    const int card = (channel - 1) / 4;
    if (!Write(0x48 + card, {uint8_t((channel - 1) % 4 | 0x40)}))
        return 0;
    return Read(0x48 + card);
}

void OutputDACchannel(int32_t channel, int32_t data)
{
    if (channel >= 1 && channel <= 32)
        Write(0x20 + (channel - 1) / 8, {uint8_t((channel - 1) % 8), uint8_t(data & 0x3F)});
}

void OutputDAchannel(int32_t channel, int32_t data)
{
    // The control byte keeps the D/A output on; the input pointer stays at 0.
    if (channel >= 1 && channel <= 4)
        Write(0x48 + channel - 1, {0x40, uint8_t(data)});
}

void IOoutput(int32_t chip, int32_t data)
{
    if (chip >= 0 && chip < 8)
        Write(0x38 + chip, {uint8_t(data)});
}

int32_t ReadIOchip(int32_t chip) { return chip >= 0 && chip < 8 ? Read(0x38 + chip) : 0; }

uint16_t PortAddress() { return bus.base; }
bool BusReady() { return Ready(); }
int NackCount() { return bus.nacks; }

} // namespace vk::k8d
