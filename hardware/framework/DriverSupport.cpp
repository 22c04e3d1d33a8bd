/*
 * Small helpers that drivers share: clamping and rounding values, reading and printing 16-bit
 * words as hex, one bitwise CRC step, a warning that a vendor driver is missing, and a reset done
 * by restarting the simulation.
 */
#include "hardware/framework/DriverSupport.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vk {

Extended ClampValue(Extended v, Extended min, Extended max)
{
    Extended r = v;
    if (v > max)
        r = max;
    // min is tested last, so it wins when min > max: v 4, min 5, max 3 gives 5.
    if (v < min)
        r = min;
    return r;
}

uint16_t HexToWord(const std::string& text)
{
    uint32_t result = 0, weight = 1;
    size_t n = text.size();
    // Only the last four characters count, and any non-hex character counts as 0: "12345" gives
    // 0x2345.
    for (size_t i = 0; i < 4 && i < n; ++i) {
        char c = char(std::toupper(static_cast<unsigned char>(text[n - 1 - i])));
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        result += d * weight;
        weight *= 16;
    }
    return uint16_t(result);
}

Extended RoundSignificant(int n, Extended x)
{
    if (n < 1 || n > 11 || x == 0 || !std::isfinite(x))
        return x;
    // For n=3 and x=1234.5: e=3, the scale is 0.1, nearbyint(123.45) is 123, and the result is
    // 1230.
    int e = int(std::floor(std::log10(std::fabs(x))));
    Extended scale = std::pow(10.0L, Extended(n - 1 - e));
    Extended r = std::nearbyint(x * scale) / scale;
    return r;
}

void Crc16Update(uint8_t b, uint16_t& crc)
{
    // Takes b least significant bit first and XORs the constant in when the low bits of crc and b
    // differ; call it once per byte, in order.
    for (int i = 0; i < 8; ++i) {
        if ((crc ^ b) & 1)
            crc = uint16_t((crc >> 1) ^ 0xA001);
        else
            crc = uint16_t(crc >> 1);
        b = uint8_t(b >> 1);
    }
}

std::string Hex4(int32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

void ShowDriverMissing(const std::string& caption)
{
    const char* text = ByLanguage(
        "Für dieses Gerät ist der (aktuelle) Treiber des Herstellers erforderlich.\r"
        "Installieren Sie die (aktuelle) Software des Geräteherstellers",
        "This device needs a (up-to-date) device driver.\r"
        "Install the (up-to-date) software delivered from the device manufacturer.",
        "Installez le logiciel (update) depuis le CD livré avec le module.");
    HwWarning(caption, text);
}

void ResetByRestart(TIOInterface& itf)
{
    // Stops first when running, so SimStart always starts from a stopped state; a simulation that
    // was stopped is stopped again afterwards.
    const bool wasRunning = itf.Running;
    if (wasRunning)
        itf.SimStop();
    itf.SimStart();
    itf.TIOInterface::Reset();
    if (!wasRunning)
        itf.SimStop();
}

} // namespace vk
