#pragma once
// The Wasco simulation's own control entry, beside those of SimControl.h.
#include <cstdint>

extern "C" {

// The name board n reports; terminated 0 fills the whole record with the
// name's characters and no terminating zero, as a damaged record would.
void Sim_SetBoardName(int32_t board, const char* name, int32_t terminated);

} // extern "C"
