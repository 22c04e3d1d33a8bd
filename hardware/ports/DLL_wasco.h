#pragma once
// The Wasco card library, "Wasco.dll" ("Wasco.so" here), loaded at run time
// by file name with every entry the driver calls, and the program-wide
// table of the boards it opened. The library exists only for Windows: the
// driver needs a library with the same entry points.
#include "platform/vendor/Wasco/Wasco.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TWascoEntries {
    wasco::GetBoardInfo_t getBoardInfo = nullptr;
    wasco::OpenBoard_t openBoard = nullptr;
    wasco::InportB_t inportB = nullptr;
    wasco::InportW_t inportW = nullptr;
    wasco::InportD_t inportD = nullptr;
    wasco::OutportB_t outportB = nullptr;
    wasco::OutportW_t outportW = nullptr;
    wasco::OutportD_t outportD = nullptr;
};

extern bool WascoLoaded;
extern TWascoEntries Wasco;
TVendorLibrary& WascoLibrary();

// Boards 1..255 by number; 0: not open. Cleared when the library goes.
constexpr int kWascoBoards = 256;
std::array<uint16_t, kWascoBoards>& WascoHandles();

// Board n's information record into record; false when the library has no
// such board. name: the board's name, read within the record.
bool WascoBoardInfo(int32_t board, uint8_t (&record)[wasco::kBoardInfoSize], std::string* name = nullptr);

} // namespace vk
