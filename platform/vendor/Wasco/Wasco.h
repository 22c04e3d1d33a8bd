#pragma once
// The API of the Wasco card library ("Wasco.dll", here "Wasco.so") as the
// driver calls it: the boards are numbered from 1; a board's information
// record (336 bytes, its name first as zero-terminated text) opens it, and
// the 16-bit handle then reads and writes its registers by offset.
//
// Simulated registers (SimControl.h): "reg", one byte per slot = register
// offset 0..255 (words and double words little-endian). Boards 1 and 2 are
// present after a reset; Wasco_sim.h names a board.
#include <cstdint>

namespace vk::wasco {

constexpr int kBoardInfoSize = 336;

// 0 when the board exists; fills the record.
using GetBoardInfo_t = int32_t (*)(int32_t board, uint8_t* record);
// 0 when the board opened; the handle is never 0.
using OpenBoard_t = int32_t (*)(uint16_t* handle, const uint8_t* record);
using InportB_t = uint8_t (*)(uint16_t handle, uint16_t offset);
using InportW_t = uint16_t (*)(uint16_t handle, uint16_t offset);
using InportD_t = uint32_t (*)(uint16_t handle, uint16_t offset);
using OutportB_t = void (*)(uint16_t handle, uint16_t offset, uint8_t value);
using OutportW_t = void (*)(uint16_t handle, uint16_t offset, uint16_t value);
using OutportD_t = void (*)(uint16_t handle, uint16_t offset, uint32_t value);

} // namespace vk::wasco
