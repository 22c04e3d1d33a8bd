/*
 * Moves bits to and from a module's shift registers through the SetRts, SetDtr, SetBreak and Cts
 * calls. RTS frames an output transfer, DTR carries each data bit, CTS is sampled for input, and a
 * break pulse clocks every bit. Each loop stops early once Ok() turns false, so the remaining bits
 * are neither sent nor read.
 */
#include "hardware/serial/VModulBits.h"

namespace vk {

void TVModulBits::ClockPulse(double ms)
{
    // Break is cleared before it is set, so each pulse has a rising edge even if break was left
    // on.
    L.SetBreak(false);
    L.SetBreak(true);
    L.Wait(ms);
    L.SetBreak(false);
}

void TVModulBits::DataBit(bool high)
{
    L.SetDtr(high);
    L.Wait(1);
}

void TVModulBits::SetRelais(uint16_t pattern)
{
    L.SetRts(true);
    L.Wait(5);
    for (int bit = 0; bit < 16 && L.Ok(); ++bit) {
        // Bits go out least significant first: the pattern 0x0005 sends 1, 0, 1, then thirteen
        // zeros.
        DataBit((pattern >> bit) & 1);
        ClockPulse(3);
    }
    L.SetRts(false);
    L.Wait(1);
}

void TVModulBits::LatchInputs()
{
    L.SetRts(false);
    L.SetDtr(true);
    L.Wait(1);
    L.SetDtr(false);
}

uint16_t TVModulBits::ReadInputs()
{
    LatchInputs();
    uint16_t bits = 0;
    for (int i = 0; i < 16 && L.Ok(); ++i) {
        if (L.Cts())
            bits = uint16_t(bits | 1u << i);
        ClockPulse(3);
    }
    return bits;
}

void TVModulBits::ADReset()
{
    L.SetBreak(false);
    L.SetDtr(false);
    L.SetRts(false);
    L.Sleep(5);
    // The loop repeats the same RTS pulse with DTR low eight times.
    for (int i = 0; i < 8 && L.Ok(); ++i) {
        L.SetDtr(false);
        L.SetRts(true);
        L.Sleep(3);
        L.SetDtr(false);
        L.SetRts(false);
    }
}

void TVModulBits::ADSendControl(uint8_t control)
{
    L.SetRts(true);
    L.Wait(2);
    for (int bit = 0; bit < 8 && L.Ok(); ++bit) {
        DataBit((control >> bit) & 1);
        ClockPulse(1);
    }
    L.SetRts(false);
}

uint16_t TVModulBits::ADRead16()
{
    L.SetDtr(true);
    L.Wait(1);
    L.SetDtr(false);
    uint16_t value = 0;
    for (int bit = 0; bit < 16 && L.Ok(); ++bit) {
        // Each bit is sampled before its clock pulse, least significant first, as in ReadInputs.
        const bool set = L.Cts();
        ClockPulse(1);
        if (set)
            value = uint16_t(value | 1u << bit);
    }
    return value;
}

} // namespace vk
