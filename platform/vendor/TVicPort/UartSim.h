#pragma once
// Inside the simulated port libraries: 16550-type UARTs whose handshake lines
// lead to a converter module (LineConverters.h). A driver that clocks the
// module through the UART's registers sees it answer in the modem status.
#include <cstdint>

namespace portsim {
// A read of port: the register's value, or -1 when no UART answers there
// (the receive buffer reads 0, the modem status shows CTS and DSR).
int UartPortRead(uint16_t port);
// A byte was written to port (line control or modem control change the lines).
void UartPortWritten(uint16_t port, uint8_t value);
void UartReset();
} // namespace portsim
