#pragma once
// The meM-PIO control of the BMC meM-PIO and USB-PIO modules (24 lines like
// an 8255: ports A, B and C, C in two halves) as a library ("MEMPIO.dll",
// here "MEMPIO.so"): the vendor ships it only as a Windows ActiveX control,
// so a library with its members stands in for it. The program reads no
// result of these calls; errors are the control's own.
//
// Simulated values (ControlSim.h): "port" by port number 1..3 (read; a
// write stores there too), "card", "dir" by group 1..4 (A, B, C low, C high),
// "disableErrors" (slot 0).
#include <cstdint>

namespace vk::mempio {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
using SetCardId_t = void (*)(void* control, int32_t card);
// 0 input, 1 output.
using SetDirection_t = void (*)(void* control, int32_t direction);
using SetDisableErrors_t = void (*)(void* control, int32_t disable);
// Port 1 = A, 2 = B, 3 = C.
using PortWrite_t = void (*)(void* control, int16_t port, int32_t value);
using PortRead_t = int32_t (*)(void* control, int16_t port);
// The control's periodic service.
using Service_t = void (*)(void* control);

} // namespace vk::mempio
