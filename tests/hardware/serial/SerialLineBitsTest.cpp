// Line settings as termios bits; a pseudo-terminal keeps only the speed and
// the stop bits, so size and parity are checked here.
#include "hardware/serial/SerialTty.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

using vk::TSerialLineSettings;
using vk::TtyControlFlags;

TEST(SerialLineBits, SizeParityStopBitsAndSpeedCode)
{
    struct Case {
        uint32_t baud;
        int data;
        char parity;
        int stop;
        uint32_t bits;  // without CREAD | CLOCAL
    };
    const Case cases[] = {
        {9600, 8, 'N', 10, CS8 | B9600},
        {19200, 7, 'E', 20, CS7 | PARENB | CSTOPB | B19200},
        {2400, 7, 'O', 10, CS7 | PARENB | PARODD | B2400},
        {1200, 8, 'M', 10, CS8 | PARENB | CMSPAR | PARODD | B1200},
        {1200, 8, 'S', 10, CS8 | PARENB | CMSPAR | B1200},
        {110, 5, 'N', 15, CS5 | CSTOPB | B110},
        {14400, 6, 'N', 10, CS6 | BOTHER},
        {56000, 8, 'N', 10, CS8 | BOTHER},
        {128000, 8, 'N', 10, CS8 | BOTHER},
        {256000, 8, 'N', 20, CS8 | CSTOPB | BOTHER},
        {921600, 8, 'N', 10, CS8 | B921600},
    };
    for (const Case& k : cases) {
        TSerialLineSettings s;
        s.BaudRate = k.baud;
        s.DataBits = k.data;
        s.Parity = k.parity;
        s.StopBits = k.stop;
        EXPECT_EQ(TtyControlFlags(s), k.bits | CREAD | CLOCAL) << k.baud << " " << k.data << k.parity << k.stop;
    }
}
